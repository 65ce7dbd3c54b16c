#pragma once
#include "fft/FftBuild.h"

namespace zan {
// The suffix a build was compiled with; shows that each build links.
ZAN_FFT_DECLARE_BUILDS(const char*, fftBuildName, ())
} // namespace zan
