#pragma once
// Sums of products of spectra for the convolver's stages: one output spectrum
// from many (spectrum, partition) pairs in one pass, the sums kept in
// registers. Complex values are interleaved (re, im). The products and their
// additions are those of the engine's multiply-accumulate for the FFT build in
// use, and the terms are added in the order given, so a sum has the bits of
// one accumulator that received the same products one after another.
//
// Any thread; no state.

#include <cstdint>

namespace zan {

// dst[b] = start[b] + x[0][b] h[0][b] + x[1][b] h[1][b] + ... for len complex
// values b, added left to right; without start, the first product starts the
// sum. dst may be start; count 0 copies start (or leaves dst when there is
// none).
void sumPartitionProducts(double* dst, const double* start, const double* const* x, const double* const* h,
                         int32_t count, int32_t len);

// The AVX build of the above (its own file, compiled for AVX alone).
void sumPartitionProductsAvx(double* dst, const double* start, const double* const* x, const double* const* h,
                            int32_t count, int32_t len);

} // namespace zan
