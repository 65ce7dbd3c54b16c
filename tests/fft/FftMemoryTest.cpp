#include "FakeCpu.h"
#include "FftBuilds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace zan;
using zan::test::FakeCpu;
using zan::test::FftBuildFns;
using zan::test::kFftBuilds;

using FftMemory = zan::test::FftBuildCase;

namespace {

constexpr int32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

void fillPattern(uint8_t* p, size_t n, uint32_t seed)
{
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    p[i] = uint8_t(x >> 24);
  }
}

// A 4096-aligned block, so offsets inside it decide every alignment the kernels test.
// Sized exactly, so under AddressSanitizer a read past the end is caught.
struct Block
{
  std::unique_ptr<uint8_t, decltype(&std::free)> mem{nullptr, &std::free};
  explicit Block(size_t bytes)
  {
    void* p = nullptr;
    if (posix_memalign(&p, 4096, bytes) == 0)
      mem.reset(static_cast<uint8_t*>(p));
  }
  uint8_t* get() const { return mem.get(); }
};

// A source of n pattern bytes at offset off of a block that ends right after them.
struct Source
{
  Block block;
  Source(int32_t n, int off, uint32_t seed)
    : block(size_t(off) + size_t(n))
  {
    fillPattern(block.get() + off, size_t(n), seed);
  }
};

::testing::AssertionResult guardsIntact(const uint8_t* dst, int32_t n)
{
  for (int32_t i = -kGuard; i < 0; ++i)
    if (dst[i] != kGuardByte)
      return ::testing::AssertionFailure() << "byte " << i << " before the range written";
  for (int32_t i = n; i < n + kGuard; ++i)
    if (dst[i] != kGuardByte)
      return ::testing::AssertionFailure() << "byte " << i - n << " after the range written";
  return ::testing::AssertionSuccess();
}

// dst needs kGuard bytes of room on either side.
::testing::AssertionResult copiesExactly(const FftBuildFns& build, const uint8_t* src, uint8_t* dst, int32_t n)
{
  std::memset(dst - kGuard, kGuardByte, size_t(n) + 2 * kGuard);
  if (FftStatus status = build.copy(src, dst, n); status != 0)
    return ::testing::AssertionFailure() << "status " << status;
  if (std::memcmp(dst, src, size_t(n)) != 0) {
    int32_t i = 0;
    while (dst[i] == src[i])
      ++i;
    return ::testing::AssertionFailure() << "first wrong byte at " << i;
  }
  return guardsIntact(dst, n);
}

::testing::AssertionResult zeroesExactly(const FftBuildFns& build, uint8_t* dst, int32_t n, bool asDoubles)
{
  std::memset(dst - kGuard, kGuardByte, size_t(n) + 2 * kGuard);
  FftStatus status = asDoubles ? build.zeroDoubles(reinterpret_cast<double*>(dst), n / 8) : build.zeroBytes(dst, n);
  if (status != 0)
    return ::testing::AssertionFailure() << "status " << status;
  for (int32_t i = 0; i < n; ++i)
    if (dst[i] != 0)
      return ::testing::AssertionFailure() << "byte " << i << " not zeroed";
  return guardsIntact(dst, n);
}

std::string where(const FftBuildFns& build, int32_t n, int srcOff, int dstOff)
{
  return std::string(build.name) + " n=" + std::to_string(n) + " src+" + std::to_string(srcOff) + " dst+" +
         std::to_string(dstOff);
}

// Sizes next to every threshold of the four walks.
const int32_t kLargeSizes[] = {16383,  16384,  16385,  32767,  32768,   32769,   262159,  524287,
                               524288, 524289, 786449, 1048575, 1048576, 1048577, 2097152, 2097153,
                               2359333};

} // namespace

TEST_P(FftMemory, EntriesCheckPointersBeforeCountsAndWriteNothingOnFailure)
{
  uint8_t buffer[16];
  std::memset(buffer, kGuardByte, sizeof buffer);
  EXPECT_EQ(build.zeroBytes(nullptr, 0), -8) << build.name;
  EXPECT_EQ(build.zeroBytes(nullptr, 5), -8) << build.name;
  EXPECT_EQ(build.zeroBytes(buffer, 0), -6) << build.name;
  EXPECT_EQ(build.zeroBytes(buffer, -1), -6) << build.name;
  EXPECT_EQ(build.zeroDoubles(nullptr, 0), -8) << build.name;
  EXPECT_EQ(build.zeroDoubles(reinterpret_cast<double*>(buffer), 0), -6) << build.name;
  EXPECT_EQ(build.copy(nullptr, buffer, 4), -8) << build.name;
  EXPECT_EQ(build.copy(buffer, nullptr, 0), -8) << build.name;
  EXPECT_EQ(build.copy(buffer + 8, buffer, 0), -6) << build.name;
  for (uint8_t b : buffer)
    EXPECT_EQ(b, kGuardByte) << build.name;
}

TEST_P(FftMemory, ZeroDoublesGivesPositiveZeros)
{
  double v[5] = {-1.0, -2.0, -3.0, -4.0, 7.0};
  ASSERT_EQ(build.zeroDoubles(v + 1, 3), 0);
  EXPECT_EQ(v[0], -1.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(v[i], 0.0);
    EXPECT_FALSE(std::signbit(v[i])) << build.name;
  }
  EXPECT_EQ(v[4], 7.0);
}

TEST_P(FftMemory, ShortCopiesWriteExactlyTheirRangeAtEveryAlignment)
{
  Block dst(4096);
  for (int32_t n = 1; n <= 300; ++n)
    for (int srcOff = 0; srcOff < 32; ++srcOff) {
      Source src(n, srcOff, uint32_t(n));
      for (int dstOff = 0; dstOff < 32; ++dstOff)
        ASSERT_TRUE(copiesExactly(build, src.block.get() + srcOff, dst.get() + kGuard + dstOff, n))
          << where(build, n, srcOff, dstOff);
    }
}

TEST_P(FftMemory, ShortZeroFillsWriteExactlyTheirRangeAtEveryAlignment)
{
  Block dst(4096);
  for (int32_t n = 1; n <= 300; ++n)
    for (int off = 0; off < 32; ++off) {
      ASSERT_TRUE(zeroesExactly(build, dst.get() + kGuard + off, n, false)) << where(build, n, 0, off);
      if (n % 8 == 0 && off % 8 == 0) {
        ASSERT_TRUE(zeroesExactly(build, dst.get() + kGuard + off, n, true)) << where(build, n, 0, off);
      }
    }
}

// The Ssse3 and Sse41 copies pick their direction from the 4 KiB distance of
// two aligned pointers; both directions must give the same bytes.
TEST_P(FftMemory, AlignedCopiesAgreeInBothDirections)
{
  const int32_t distances[] = {16, 160, 176, 0, -16, -3936, -3952, 3072, -2048};
  const int32_t sizes[] = {64, 100, 1000, 5000, 70001};
  Block src(4 * 4096 + 70001), dst(4 * 4096 + 70001);
  fillPattern(src.get(), 4 * 4096 + 70001, 3);
  for (int32_t distance : distances)
    for (int32_t n : sizes) {
      // Offsets within a page, so that their difference is the distance.
      int32_t dstOff = distance < 0 ? -distance : 0, srcOff = dstOff + distance;
      ASSERT_TRUE(copiesExactly(build, src.get() + 4096 + srcOff, dst.get() + 4096 + dstOff, n))
        << where(build, n, srcOff, dstOff);
    }
}

// Sizes around the cache thresholds, on this processor and on a played one
// whose caches are small enough that the non-temporal paths run.
namespace {

void expectLargeCopiesAndFillsExact(const FftBuildFns& build)
{
  Block dst(2359333 + 4096);
  for (int32_t n : kLargeSizes) {
    Source src(n + 32, 0, uint32_t(n));
    for (int i = 0; i < 16; ++i) {
      // The source ends where the block does for one of the two offsets.
      int dstOff = i, srcOff = i == 0 ? 32 : (i * 11 + 5) % 32;
      ASSERT_TRUE(copiesExactly(build, src.block.get() + srcOff, dst.get() + kGuard + dstOff, n))
        << where(build, n, srcOff, dstOff);
      ASSERT_TRUE(copiesExactly(build, src.block.get() + i, dst.get() + kGuard + i, n)) << where(build, n, i, i);
      ASSERT_TRUE(zeroesExactly(build, dst.get() + kGuard + dstOff, n, false)) << where(build, n, 0, dstOff);
    }
  }
}

} // namespace

TEST_P(FftMemory, LargeCopiesAndFillsWriteExactlyTheirRangeOnThisProcessor)
{
  expectLargeCopiesAndFillsExact(build);
}

TEST_P(FftMemory, LargeCopiesAndFillsWriteExactlyTheirRangeOnAPlayedOne)
{
  FakeCpu cpu;
  cpu.setDescriptors({0x7C}); // 1 MiB
  cpu.addCache(3, 1048576, 2);
  expectLargeCopiesAndFillsExact(build);
  // The 128-bit kernels ask leaf 2 for the cache; Avx keeps the engine's probe.
  if (build.index != 4) {
    EXPECT_GT(cpu.leaf2Calls, 0);
  }
}

ZAN_FFT_BUILD_CASES(FftMemory, kFftBuilds);
