#pragma once
// The large-size complex transform (complex orders above the build's direct
// kernels, up to 27) and its pieces, one family per build: bit-reversal
// permutations and block copies, the table set-up, the outer radix passes and
// the four-step transform itself. Internal steps: they check nothing, allocate
// nothing and report nothing. Counts and offsets are in complex values (16
// bytes) unless they say doubles.

#include "fft/Fft.h"
#include "fft/FftBuild.h"

#include <cstdint>

namespace zan {

// Whole-array bit reversal of n = 2^m values (n >= 16), driven by the
// bit-reverse table of order m: afterwards the value from x stands at rev_m(x).
ZAN_FFT_DECLARE_BUILDS(void, fftBitRevInPlace, (double* data, uint64_t n, const uint32_t* table))
// dst[rev_m(x)] = src[x]; src and dst do not overlap, src is not changed.
ZAN_FFT_DECLARE_BUILDS(void, fftBitRevCopy, (const double* src, double* dst, uint64_t n, const uint32_t* table))
// Bit reversal of one contiguous block by its swap-pair list (fftInitBitRevPairs
// of order log2 n); nothing for n < 4.
ZAN_FFT_DECLARE_BUILDS(void, fftBitRevBlock, (double* block, int64_t n, const uint32_t* pairs))

// rows rows of rowLen values, rowStride apart in src, to consecutive rows of dst
// (16-byte aligned). rowLen a multiple of 4 (Avx: 8).
ZAN_FFT_DECLARE_BUILDS(void, fftGatherBlock,
                       (const double* src, double* dst, int64_t rowStride, int64_t rows, int32_t rowLen))
// The way back: consecutive rows of src (16-byte aligned) to rows rowStride apart
// in dst. mode 1 turns the build's split groups (pairs; Avx: quads) into
// interleaved values, mode 0 copies as is.
ZAN_FFT_DECLARE_BUILDS(void, fftScatterBlock,
                       (double* dst, const double* src, int64_t rowStride, int64_t rows, int32_t rowLen,
                        int32_t mode))

// Tile table of complex order p with tiles of 2^s x 2^s values (entry k =
// rev_(p-2s)(k) << s), the swap-pair list of order 2s directly behind it;
// answers the first 64-byte boundary behind the list.
ZAN_FFT_DECLARE_BUILDS(uint32_t*, fftInitLargeBitRev, (int32_t p, int32_t s, uint32_t* table))
// The tables of one level of order p (deeper levels first) from mem on; sets
// the record's complex twiddles, the level's table pointer and raises the work
// bytes. Answers the address behind the level's outer-pass table.
ZAN_FFT_DECLARE_BUILDS(uint8_t*, fftInitLargeLevel,
                       (FftSpec* setup, int32_t p, const double* sine, int32_t sineOrder, int32_t level,
                        uint8_t* mem))

// Twiddled radix-4 and radix-8 passes of the outer stage, in place on a batch
// in the build's split layout: cnt groups of radix * span values. The second
// pointer is not used. A radix-4 pass with cnt 1 is the last pass and reads
// records for the first half of its positions only.
ZAN_FFT_DECLARE_BUILDS(void, fftFwdRadix4Pass,
                       (double* batch, double* unused, int32_t span, int32_t cnt, const double* twiddles))
ZAN_FFT_DECLARE_BUILDS(void, fftFwdRadix8Pass,
                       (double* batch, double* unused, int32_t span, int32_t cnt, const double* twiddles))
ZAN_FFT_DECLARE_BUILDS(void, fftInvRadix4Pass,
                       (double* batch, double* unused, int32_t span, int32_t cnt, const double* twiddles))
ZAN_FFT_DECLARE_BUILDS(void, fftInvRadix8Pass,
                       (double* batch, double* unused, int32_t span, int32_t cnt, const double* twiddles))

// The unscaled (unless the setup record asks) DFT of 2^m interleaved values,
// natural order in and out; dst may equal src. work: the record's work bytes,
// 64-byte aligned.
ZAN_FFT_DECLARE_BUILDS(void, fftFwdLarge, (const FftSpec* setup, const double* src, double* dst, int32_t m, double* work))
ZAN_FFT_DECLARE_BUILDS(void, fftInvLarge, (const FftSpec* setup, const double* src, double* dst, int32_t m, double* work))
// One inner block of order m (already bit-reversed by the caller) at level >= 1,
// in place; left in the split layout.
ZAN_FFT_DECLARE_BUILDS(void, fftFwdLargeLevel, (const FftSpec* setup, double* data, int32_t m, int32_t level, double* work))
ZAN_FFT_DECLARE_BUILDS(void, fftInvLargeLevel, (const FftSpec* setup, double* data, int32_t m, int32_t level, double* work))

} // namespace zan
