/*
 * Tests how the transform build is chosen from what a faked processor reports, how the feature
 * mask and cache-size record are kept, and the 64-byte aligned allocators. Each test sets a
 * FakeCpu's vendor string, leaf values and extended control register, then calls the library's
 * identification queries; fftInitEntry turns those answers into the build index that the public
 * entry points dispatch through. The fixtures read the index when constructed and restore it in
 * their destructors, so a forced or dispatched index does not reach later tests. The parameterised
 * cases run once for each build in kFftBuilds and compare the public entries with that build's own
 * functions.
 */
#include "FakeCpu.h"
#include "FftBuilds.h"

#include "fft/Fft.h"
#include "fft/FftAlloc.h"
#include "fft/FftCpu.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zan;
using zan::test::FakeCpu;

namespace {

// Leaf 1 ECX bits the fake reports; kEcxAll sets all five, and each case clears the bits it wants
// absent.
constexpr uint32_t kEcxSse3 = 1u << 0;
constexpr uint32_t kEcxSsse3 = 1u << 9;
constexpr uint32_t kEcxSse41 = 1u << 19;
constexpr uint32_t kEcxOsXsave = 1u << 27;
constexpr uint32_t kEcxAvx = 1u << 28;
constexpr uint32_t kEcxAll = kEcxSse3 | kEcxSsse3 | kEcxSse41 | kEcxOsXsave | kEcxAvx;

// Every test leaves the build index as it found it.
class FftDispatch : public ::testing::Test
{
protected:
  // The member initialiser runs before the test body, so saved holds the index as it was on entry.
  int32_t saved = fftBuildIndex();
  ~FftDispatch() override { fftForceBuildIndex(saved); }
};

class FftDispatchTo : public zan::test::FftBuildCase
{
protected:
  int32_t saved = fftBuildIndex();
  ~FftDispatchTo() override { fftForceBuildIndex(saved); }
};

using FftWorkAllocation = zan::test::FftBuildCase;

} // namespace

TEST_F(FftDispatch, ChoosesTheHighestLevelTheProcessorAndSystemAllow)
{
  struct Case
  {
    const char* what;
    const char* vendor;
    uint32_t ecx;
    uint64_t xcr0;
    int32_t index;
    int32_t status;
  };
  // Index 4 needs the AVX bit, OSXSAVE and xcr0 6; xcr0 2 or a cleared OSXSAVE drops it to 3.
  // Another vendor still gets the index its features allow, but the status is 20, even where Intel
  // without SSE3 would give 36.
  const Case cases[] = {
    {"everything, AVX state saved", "GenuineIntel", kEcxAll, 6, 4, 0},
    {"AVX, system saves no AVX state", "GenuineIntel", kEcxAll, 2, 3, 0},
    {"AVX, XSAVE not enabled by the system", "GenuineIntel", kEcxAll & ~kEcxOsXsave, 6, 3, 0},
    {"SSSE3 but not SSE4.1", "GenuineIntel", kEcxSse3 | kEcxSsse3, 0, 2, 0},
    {"SSE3 only", "GenuineIntel", kEcxSse3, 0, 1, 0},
    {"no SSE3", "GenuineIntel", 0, 0, 0, 36},
    {"another vendor with AVX", "AuthenticAMD", kEcxAll, 6, 4, 20},
    {"another vendor with SSSE3", "AuthenticAMD", kEcxSse3 | kEcxSsse3, 0, 2, 20},
    {"another vendor without SSE3", "AuthenticAMD", 0, 0, 0, 20},
  };
  for (const Case& c : cases) {
    // A fresh FakeCpu per case, so no answer carries over from the previous row.
    FakeCpu cpu;
    cpu.vendor = c.vendor;
    cpu.leaf1Ecx = c.ecx;
    cpu.xcr0 = c.xcr0;
    EXPECT_EQ(fftInitEntry(), c.status) << c.what;
    EXPECT_EQ(fftBuildIndex(), c.index) << c.what;
  }
}

// The mask still lists AVX, but without OSXSAVE xgetbv is never issued and fftCpuHasAvxState stays
// false, which is why the OSXSAVE case above stops at index 3.
TEST_F(FftDispatch, AsksTheExtendedControlRegisterOnlyWhenTheSystemEnabledXsave)
{
  FakeCpu cpu;
  cpu.leaf1Ecx = kEcxAll & ~kEcxOsXsave;
  cpu.xcr0 = 6;
  uint64_t mask = 0;
  EXPECT_EQ(fftGetCpuFeatures(&mask), 0);
  EXPECT_EQ(cpu.xgetbvCalls, 0);
  EXPECT_EQ(mask, kFftCpuSse3 | kFftCpuSsse3 | kFftCpuSse41 | kFftCpuAvx);
  EXPECT_FALSE(fftCpuHasAvxState());
}

TEST_F(FftDispatch, FeatureMaskIsComputedOnceAndKept)
{
  FakeCpu cpu;
  cpu.leaf1Ecx = kEcxSse3;
  uint64_t mask = 0;
  // The first query fixes the mask; the fake's later answers no longer change what
  // fftGetCpuFeatures reports, and a null output gives -8.
  EXPECT_EQ(fftQueryCpuFeatures(&mask), 1);
  EXPECT_EQ(mask, kFftCpuSse3);
  cpu.leaf1Ecx = kEcxAll;
  cpu.xcr0 = 6;
  EXPECT_EQ(fftGetCpuFeatures(&mask), 0);
  EXPECT_EQ(mask, kFftCpuSse3);
  EXPECT_EQ(fftGetCpuFeatures(nullptr), -8);
}

TEST_F(FftDispatch, VendorAndMaxLeafComeFromLeafZero)
{
  FakeCpu cpu;
  cpu.maxLeaf = 13;
  EXPECT_TRUE(fftCpuIsGenuineIntel());
  EXPECT_EQ(fftCpuMaxLeaf(), 13u);
  cpu.vendor = "GenuineIntex";
  EXPECT_FALSE(fftCpuIsGenuineIntel());
}

// Index 0 before the dispatch reaches the Sse3 build (order 17 tells it by its
// setup bytes); after a dispatch that found no SSE3 every entry refuses.
TEST_F(FftDispatch, IndexZeroReachesSse3UnlessTheProcessorLacksIt)
{
  // A forced index 0 with no dispatch still reaches Sse3, but after a dispatch that found no SSE3
  // the entries return 36 and leave every output untouched: the sizes stay 7 and out stays null.
  fftForceBuildIndex(0);
  uint32_t setup = 7, init = 7, work = 7;
  EXPECT_EQ(fftGetSize(17, 8, 1, &setup, &init, &work), 0);
  EXPECT_EQ(setup, 1704320u);

  zan::test::dispatchWithoutSse3();
  EXPECT_EQ(fftBuildIndex(), 0);
  setup = init = work = 7;
  EXPECT_EQ(fftGetSize(11, 8, 1, &setup, &init, &work), 36);
  EXPECT_EQ(setup, 7u);
  alignas(64) uint8_t memory[512];
  FftSpec* out = nullptr;
  EXPECT_EQ(fftInitSpec(&out, 4, 8, 1, memory, nullptr), 36);
  EXPECT_EQ(out, nullptr);
}

// Order 18 tells the builds apart by their setup bytes.
TEST_P(FftDispatchTo, PublicOperationsReachTheBuildOfTheIndex)
{
  // Setup bytes for build indices 1 to 4, so index - 1 picks the row.
  const uint32_t setupBytes[4] = {1331584, 1233280, 3309952, 2249088};
  fftForceBuildIndex(build.index);
  uint32_t viaEntry[3], direct[3];
  ASSERT_EQ(fftGetSize(18, 8, 1, &viaEntry[0], &viaEntry[1], &viaEntry[2]), 0);
  ASSERT_EQ(build.getSize(18, 8, 1, &direct[0], &direct[1], &direct[2]), 0);
  // All three sizes from the entry must match the build's own getSize byte for byte.
  EXPECT_EQ(std::memcmp(viaEntry, direct, sizeof direct), 0);
  EXPECT_EQ(viaEntry[0], setupBytes[build.index - 1]);

  alignas(64) uint8_t memory[512];
  FftSpec* setup = nullptr;
  EXPECT_EQ(fftInitSpec(&setup, 3, 2, 5, memory, nullptr), 0);
  // The spec is placed at the start of the caller's memory.
  EXPECT_EQ(setup, reinterpret_cast<FftSpec*>(memory));
}

TEST_F(FftDispatch, ThisProcessorGetsABuildItCanRun)
{
  // A null source makes the real processor answer; the expected index follows the same priority
  // using the compiler's feature builtins, and the status may be 20 on another vendor.
  fftSetCpuSource(nullptr);
  FftStatus status = fftInitEntry();
  EXPECT_TRUE(status == 0 || status == 20) << status;
  int32_t expected = __builtin_cpu_supports("avx") ? 4 : __builtin_cpu_supports("sse4.1") ? 3
                     : __builtin_cpu_supports("ssse3")                                  ? 2
                     : __builtin_cpu_supports("sse3")                                   ? 1
                                                                                         : 0;
  EXPECT_EQ(fftBuildIndex(), expected);
}

TEST(FftCacheSize, Leaf2DescriptorsGiveTheLargestListedCache)
{
  struct Case
  {
    std::initializer_list<uint8_t> descriptors;
    int32_t status;
    uint32_t size;
  };
  // The largest listed cache wins whatever the order, as the second and third rows show; the last
  // row gives 37 and a zeroed size.
  const Case cases[] = {
    {{0x2C, 0x7D}, 0, 2097152},
    {{0x43, 0x49}, 0, 4194304},
    {{0x49, 0x43}, 0, 4194304},
    {{0x41}, 0, 131072},
    {{0xEC, 0x7D}, 0, 25165824},
    {{0x2C, 0x30}, 37, 0},
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.maxLeaf = 2;
    cpu.setDescriptors(c.descriptors);
    uint32_t size = 99;
    EXPECT_EQ(fftGetCacheSize(&size), c.status);
    EXPECT_EQ(size, c.size);
  }
}

TEST(FftCacheSize, Leaf2RegistersWithBit31HoldNoDescriptors)
{
  FakeCpu cpu;
  cpu.maxLeaf = 3;
  cpu.leaf2[0] = 0x00004301; // 0x43 in eax's second byte counts, the low byte never does
  cpu.leaf2[1] = 0x8000007D; // would be 2 MiB, but the register is marked empty
  uint32_t size = 0;
  EXPECT_EQ(fftGetCacheSize(&size), 0);
  EXPECT_EQ(size, 524288u);
}

TEST(FftCacheSize, Leaf2NotAnsweringOnceIsUnusable)
{
  FakeCpu cpu;
  cpu.maxLeaf = 2;
  cpu.setDescriptors({0x7D});
  // A low byte other than 1 in the first register makes the whole leaf unusable: 37, with the size
  // zeroed.
  cpu.leaf2[0] = 2;
  uint32_t size = 5;
  EXPECT_EQ(fftGetCacheSize(&size), 37);
  EXPECT_EQ(size, 0u);
}

TEST(FftCacheSize, Leaf4TakesTheLargestDataOrUnifiedCache)
{
  FakeCpu cpu;
  // Only types 1 and 3 count, and only before the type 0 entry, so 8388608 wins over the larger
  // type 2 cache and the cache listed after the end.
  cpu.addCache(1, 32768);
  cpu.addCache(2, 67108864); // instruction cache: skipped however large
  cpu.addCache(3, 1048576);
  cpu.addCache(3, 8388608);
  cpu.addCache(0, 0);
  cpu.addCache(3, 33554432); // after the end marker
  uint32_t size = 0;
  EXPECT_EQ(fftGetCacheSize(&size), 0);
  EXPECT_EQ(size, 8388608u);
}

TEST(FftCacheSize, Leaf4WithoutCachesReportsNone)
{
  FakeCpu cpu;
  cpu.setDescriptors({0x7D}); // leaf 2 is not consulted when leaf 4 exists
  uint32_t size = 3;
  EXPECT_EQ(fftGetCacheSize(&size), 37);
  EXPECT_EQ(size, 0u);
}

TEST(FftCacheSize, UnusableIdentificationIsKeptAs36)
{
  FakeCpu cpu;
  cpu.vendor = "AuthenticAMD";
  cpu.addCache(3, 8388608);
  uint32_t size = 1;
  // The first result, 36, is kept: switching the vendor back or installing a new fake with too few
  // leaves still gives 36.
  EXPECT_EQ(fftGetCacheSize(&size), 36);
  EXPECT_EQ(size, 0u);
  cpu.vendor = "GenuineIntel";
  EXPECT_EQ(fftGetCacheSize(&size), 36);

  FakeCpu fewLeaves;
  fewLeaves.maxLeaf = 1;
  EXPECT_EQ(fftGetCacheSize(&size), 36);
}

TEST(FftCacheSize, NullPointerLeavesTheRecordUnprobed)
{
  FakeCpu cpu;
  cpu.maxLeaf = 2;
  cpu.setDescriptors({0x7D});
  // A null pointer returns -8 before any probe, so leaf2Calls stays 0 and the next call is the one
  // that probes.
  EXPECT_EQ(fftGetCacheSize(nullptr), -8);
  EXPECT_EQ(cpu.leaf2Calls, 0);
  uint32_t size = 0;
  EXPECT_EQ(fftGetCacheSize(&size), 0);
  EXPECT_EQ(size, 2097152u);
  // Kept: a later change of the processor's answers is not seen.
  cpu.setDescriptors({0x4D});
  EXPECT_EQ(fftGetCacheSize(&size), 0);
  EXPECT_EQ(size, 2097152u);
  EXPECT_EQ(cpu.leaf2Calls, 1);
}

TEST(FftAllocation, BlocksAre64ByteAlignedAndFullyUsable)
{
  // Zero and negative sizes give null, and fftFree accepts null.
  EXPECT_EQ(fftMalloc(0), nullptr);
  EXPECT_EQ(fftMalloc(-5), nullptr);
  fftFree(nullptr);
  for (int32_t size = 1; size <= 300; ++size) {
    auto* block = static_cast<uint8_t*>(fftMalloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    // Every byte of each size from 1 to 300 is written, so a short block would show up here.
    std::memset(block, 0x5A, size_t(size));
    fftFree(block);
  }
}

TEST(FftAllocation, SystemFailureGivesNull)
{
  auto saved = gFftSystemAlloc;
  // gFftSystemAlloc is the replaceable hook under the allocators; it is restored so later tests
  // allocate normally.
  gFftSystemAlloc = [](std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(fftMalloc(64), nullptr);
  gFftSystemAlloc = saved;
}

TEST_P(FftWorkAllocation, WorkAreasAre64ByteAlignedAndNullWhenTheSystemFails)
{
  // Each build's work allocator also refuses a zero size.
  EXPECT_EQ(build.allocWork(0), nullptr);
  void* work = build.allocWork(4096);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(work) % 64, 0u);
  std::memset(work, 0x5A, 4096);
  build.freeWork(work);

  auto saved = gFftSystemAlloc;
  gFftSystemAlloc = [](std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(build.allocWork(64), nullptr);
  gFftSystemAlloc = saved;
}

// Instantiates both parameterised suites once for each build in kFftBuilds.
ZAN_FFT_BUILD_CASES(FftDispatchTo, zan::test::kFftBuilds);
ZAN_FFT_BUILD_CASES(FftWorkAllocation, zan::test::kFftBuilds);
