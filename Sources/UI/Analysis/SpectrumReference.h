#pragma once
// The reference spectra a spectrum container can put into a static slot:
// flat, -3, -6 and -4.5 dB per octave, the A, B and C weightings and a
// weighted -4.5 dB slope, each about -45 dB at 1 kHz, as the levels of an
// FFT of 4096 at 44.1 kHz (2049 bins, bin 0 taking bin 1's level).

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"

#include <cstdint>

namespace zan {

class CAudioVizDataSpectrum;

class CSpectrumReference
{
public:
  static constexpr int32_t kShapeCount = 8;

  // The levels in dB of shape 0 .. 7 into packet (rate 44100, FFT size
  // 4096, combination mode 2, time span 60 s, tag 0); false, and packet
  // untouched, for any other shape.
  static bool makePacket(int32_t shape, CAudioVizDataSpectrum& packet);
  // The shape as a serialised data set named "1", channel "C"; isMade is
  // false, and dataSet untouched, for a shape that is none.
  [[nodiscard]] static CError* makeDataSet(int32_t shape, CByteBuffer& dataSet, bool& isMade);
};

} // namespace zan
