#pragma once
// The numbers that tell the builds apart in method choice, table forms and sizes.
// Included only by sources compiled once per build.

#include <cstdint>

namespace zan::fftparams {

#if ZAN_FFT_BUILD_SSE3
constexpr int32_t kRealCodeletMax = 5;  // real codelet for n <= this
constexpr int32_t kCplxCodeletMax = 6;  // complex codelet up to this
constexpr int32_t kHalfLengthMax = 14;  // half-length transform for complex orders up to this
constexpr int32_t kTwoLevelOrder = 18;  // recombination tables two-level from this real order
constexpr int32_t kTiledBitRevOrder = 19;
constexpr int32_t kTileOrder = 6;
constexpr uint32_t kPairAreaBytes = 4160;
constexpr uint32_t kTiledWorkBytes = 131072;
// Split orders of the large-size transform, indexed by complex order 9 ... 32.
constexpr int32_t kSplitOuter[24] = {0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
constexpr int32_t kSplitGather[24] = {0, 0, 0, 0, 0, 0, 8, 10, 10, 10, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0, 0};
#elif ZAN_FFT_BUILD_SSSE3
constexpr int32_t kRealCodeletMax = 5;
constexpr int32_t kCplxCodeletMax = 6;
constexpr int32_t kHalfLengthMax = 16;
constexpr int32_t kTwoLevelOrder = 17;
constexpr int32_t kTiledBitRevOrder = 18;
constexpr int32_t kTileOrder = 5;
constexpr uint32_t kPairAreaBytes = 1088;
constexpr uint32_t kTiledWorkBytes = 32768;
constexpr int32_t kSplitOuter[24] = {0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
constexpr int32_t kSplitGather[24] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 11, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0, 0};
#elif ZAN_FFT_BUILD_SSE41
constexpr int32_t kRealCodeletMax = 5;
constexpr int32_t kCplxCodeletMax = 6;
constexpr int32_t kHalfLengthMax = 16;
constexpr int32_t kTwoLevelOrder = 19;
constexpr int32_t kTiledBitRevOrder = 18;
constexpr int32_t kTileOrder = 5;
constexpr uint32_t kPairAreaBytes = 1088;
constexpr uint32_t kTiledWorkBytes = 32768;
constexpr int32_t kSplitOuter[24] = {0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
constexpr int32_t kSplitGather[24] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0, 0};
#elif ZAN_FFT_BUILD_AVX
constexpr int32_t kRealCodeletMax = 4;
constexpr int32_t kCplxCodeletMax = 7;
constexpr int32_t kHalfLengthMax = 17;
constexpr int32_t kTwoLevelOrder = 17;
constexpr int32_t kTiledBitRevOrder = 18;
constexpr int32_t kTileOrder = 5;
constexpr uint32_t kPairAreaBytes = 1088;
constexpr uint32_t kTiledWorkBytes = 32768;
constexpr int32_t kSplitOuter[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
constexpr int32_t kSplitGather[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0, 0};
#else
#error "compiled outside an FFT build"
#endif

// Large-size transform: the whole-array permuting copy serves complex orders up
// to kBitRevCopyMax (above it, below the tiled orders, a plain copy comes
// first); out of place and tiled, tiles go straight from the source up to
// kTileCopyMax (0: never), above it the source is copied in chunks of
// 2^kCopyChunkOrder values first.
#if ZAN_FFT_BUILD_SSE3
constexpr int32_t kBitRevCopyMax = 16;
constexpr int32_t kTileCopyMax = 0;
constexpr int32_t kCopyChunkOrder = 19;
#elif ZAN_FFT_BUILD_SSSE3
constexpr int32_t kBitRevCopyMax = 17;
constexpr int32_t kTileCopyMax = 21;
constexpr int32_t kCopyChunkOrder = 22;
#else
constexpr int32_t kBitRevCopyMax = 17;
constexpr int32_t kTileCopyMax = 22;
constexpr int32_t kCopyChunkOrder = 23;
#endif

constexpr int32_t kSplitFirstOrder = 9;

// Internal linkage, like the tables they read: each build has its own.
namespace {
inline int32_t splitOuter(int32_t m)
{
  return kSplitOuter[m - kSplitFirstOrder];
}
inline int32_t splitGather(int32_t m)
{
  return kSplitGather[m - kSplitFirstOrder];
}
} // namespace

} // namespace zan::fftparams
