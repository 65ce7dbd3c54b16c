#pragma once
// Complex transform kernels, one family per build: unscaled DFTs of n = 2^m
// interleaved complex doubles (forward e^(-2 pi i t k / n), inverse e^(+...)).
// Internal steps: they check nothing, allocate nothing and never scale.
//
// twiddles and bitRevTable are the setup record's tables of the same build for
// complex order m (fftInitCplxTwiddles, fftInitBitRevTable). work holds 16 n
// bytes, aligned to 16 (SSE builds) or 32 (Avx) bytes.

#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

// Out of place, natural order in and out; dst may equal src, otherwise they are
// disjoint. n from 8 (Avx: 16; n = 8 works there too) up to the build's direct
// range. work is the intermediate buffer only when dst is src or dst is not
// vector aligned; n = 8 reads neither table nor work.
ZAN_FFT_DECLARE_BUILDS(void, fftCplxFwd,
                       (const double* src, double* dst, int64_t n, const double* twiddles,
                        const uint32_t* bitRevTable, double* work))
ZAN_FFT_DECLARE_BUILDS(void, fftCplxInv,
                       (const double* src, double* dst, int64_t n, const double* twiddles,
                        const uint32_t* bitRevTable, double* work))

// In place on data already in bit-reversed order (data[i] = x[rev(i)]); data
// ends in natural order, interleaved when flag is 1, otherwise in the build's
// split layout (SSE builds: pairs re re im im; Avx: quads of four re, four im).
// n from 16 (Avx: 2048); smaller n leave data untouched. work (16 n bytes) is
// used only when data is not vector aligned, and may be null otherwise.
ZAN_FFT_DECLARE_BUILDS(void, fftCplxFwdInPlace,
                       (double* data, int64_t n, const double* twiddles, double* work, int32_t flag))
ZAN_FFT_DECLARE_BUILDS(void, fftCplxInvInPlace,
                       (double* data, int64_t n, const double* twiddles, double* work, int32_t flag))

} // namespace zan
