/*
 * Tests the size query and setup initialisation of every FFT build, with builds indexed 1 to 4 as
 * sse3, ssse3, sse41 and avx. getSize reports the setup, init and work bytes for an order and
 * flag, and initSpec lays a record and its tables into caller memory of at least that size.
 * SpecMemory places that memory at chosen misalignments with a marked tail, so any write past the
 * reported bytes shows up. The table checks rebuild each table with the build's own builders and
 * compare bytes. Other cases pin down which argument check runs first and that a failing call
 * leaves its outputs alone.
 */
#include "FftBuilds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zan;
using zan::test::FftBuildFns;
using zan::test::kFftBuilds;

using FftSpecSizes = zan::test::FftBuildCase;
using FftSpecInit = zan::test::FftBuildCase;

namespace {

struct Sizes
{
  uint32_t setup, init, work;
  bool operator==(const Sizes& o) const { return setup == o.setup && init == o.init && work == o.work; }
};

std::ostream& operator<<(std::ostream& os, const Sizes& s)
{
  return os << s.setup << " / " << s.init << " / " << s.work;
}

// Fields start at 1, so one left unwritten cannot pass for a reported 0. Flag 8 is the default
// because it sets no scaling (both scale fields 0, factor 0).
Sizes sizesOf(const FftBuildFns& build, int32_t order, int32_t flag = 8)
{
  Sizes s{1, 1, 1};
  EXPECT_EQ(build.getSize(order, flag, 1, &s.setup, &s.init, &s.work), 0) << build.name << " order " << order;
  return s;
}

// Largest real order served without the large-size method.
int32_t halfLengthLimit(const FftBuildFns& build)
{
  return build.index == 1 ? 15 : build.index == 4 ? 18 : 17;
}

// Fill byte for the guard tail; tailIntact assumes the buffer was built with this fill.
constexpr uint8_t kMarker = 0x5B;

// Memory for one setup: the reported bytes at a chosen misalignment, then a
// marked tail that the initialisation must not reach.
struct SpecMemory
{
  std::vector<uint8_t> raw;
  uint8_t* start;
  size_t bytes;
  static constexpr size_t kTail = 256;
  // The 128 spare bytes cover rounding up to 64 (at most 63) plus a misalignment of up to 64, so
  // the tail always lies inside raw.
  SpecMemory(size_t bytes, int misalign, uint8_t fill = kMarker)
    : raw(bytes + 128 + kTail, fill)
    , bytes(bytes)
  {
    auto p = reinterpret_cast<uintptr_t>(raw.data());
    // start sits exactly misalign bytes past a 64-byte boundary; with misalign 9 the next boundary
    // is 55 bytes on.
    start = reinterpret_cast<uint8_t*>(((p + 63) & ~uintptr_t(63)) + uintptr_t(misalign));
  }
  // Checks only the kTail bytes after the reported size, not the slack before start.
  bool tailIntact() const
  {
    for (size_t i = 0; i < kTail; ++i)
      if (start[bytes + i] != kMarker)
        return false;
    return true;
  }
};

} // namespace

TEST_P(FftSpecSizes, TellingRowsByteForByte)
{
  struct Row
  {
    int32_t order;
    Sizes sse3, ssse3, sse41, avx;
  };
  // Work bytes, where nonzero below order 16, are 16 << (order - 1) plus 64: order 8 gives 2048 +
  // 64 = 2112. Avx reports no work at order 7 because it serves it with a codelet.
  const Row rows[] = {
    {0, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}},
    {4, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}},
    {5, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {512, 0, 0}},
    {6, {768, 0, 0}, {768, 0, 0}, {768, 0, 0}, {768, 0, 0}},
    {7, {2496, 0, 1088}, {2496, 0, 1088}, {2496, 0, 1088}, {1280, 0, 0}},
    {8, {4608, 0, 2112}, {4608, 0, 2112}, {4608, 0, 2112}, {4608, 0, 2112}},
    {10, {17280, 0, 8256}, {17280, 0, 8256}, {17280, 0, 8256}, {17280, 0, 8256}},
    {11, {34176, 4224, 16448}, {34176, 4224, 16448}, {34176, 4224, 16448}, {34176, 4224, 16448}},
    {15, {541056, 65664, 262208}, {541056, 65664, 262208}, {541056, 65664, 262208}, {541056, 65664, 262208}},
    {16, {852352, 131200, 32832}, {1081728, 131200, 524352}, {1081728, 131200, 524352}, {1081728, 131200, 524352}},
    {17, {1704320, 262272, 65600}, {1132928, 262272, 1048640}, {2163072, 262272, 1048640}, {1132928, 262272, 1048640}},
    {18, {1331584, 524416, 131136}, {1233280, 524416, 32832}, {3309952, 524416, 32832}, {2249088, 524416, 2097216}},
    {19, {2646400, 1048704, 262208}, {2189696, 1048704, 65600}, {2189696, 1048704, 65600}, {2386304, 1048704, 262208}},
    {20, {4363136, 2097280, 131136}, {4361600, 2097280, 131136}, {4263296, 2097280, 131136}, {4754816, 2097280, 524352}},
    {24,
     {67694976, 33554560, 262208},
     {67945856, 33554560, 524352},
     {67945856, 33554560, 524352},
     {67945856, 33554560, 524352}},
    {28,
     {1082413440, 536871040, 262208},
     {1082803584, 536871040, 131136},
     {1082705280, 536871040, 131136},
     {1083196800, 536871040, 524352}},
  };
  for (const Row& row : rows) {
    const Sizes expected[4] = {row.sse3, row.ssse3, row.sse41, row.avx};
    // Rows are picked by build.index - 1, so the column order must follow the build indices.
    EXPECT_EQ(sizesOf(build, row.order), expected[build.index - 1]) << build.name << " order " << row.order;
  }
  // Orders 1 to 3 and the scaling flag change nothing.
  for (int32_t order = 0; order <= kFftMaxOrder; ++order) {
    // Flags 1, 2 and 4 must report the same sizes as 8 at every order.
    Sizes none = sizesOf(build, order);
    for (int32_t flag : {1, 2, 4})
      EXPECT_EQ(sizesOf(build, order, flag), none) << build.name << " order " << order;
    if (order <= 4) {
      EXPECT_EQ(none, (Sizes{200, 0, 0})) << build.name;
    }
  }
}

TEST_P(FftSpecSizes, ChecksRunInTheirOrderAndWriteNothingOnFailure)
{
  struct Case
  {
    int32_t order, flag;
    bool nullOut;
    int32_t status;
  };
  // Traced, the statuses fix the check order: order below 0 or above 30 gives -15, then a null
  // output -8, then a flag outside 1, 2, 4, 8 gives -16, and only then are orders 29 and 30
  // rejected with -15. So 29 with a null output gives -8, and 29 with flag 3 gives -16.
  const Case cases[] = {
    {-1, 8, true, -15}, {-1, 3, false, -15}, {31, 8, true, -15},  {29, 8, false, -15}, {30, 8, false, -15},
    {29, 8, true, -8},  {29, 3, false, -16}, {11, 0, false, -16}, {11, 3, false, -16}, {11, 8, true, -8},
    {11, 16, false, -16},
  };
  for (const Case& c : cases) {
    uint32_t setup = 7, init = 7, work = 7;
    FftStatus status = build.getSize(c.order, c.flag, 1, c.nullOut ? nullptr : &setup, &init, &work);
    EXPECT_EQ(status, c.status) << build.name << " order " << c.order << " flag " << c.flag;
    // A sum of 21 means all three outputs kept their 7.
    EXPECT_EQ(setup + init + work, 21u);
  }
}

TEST_P(FftSpecInit, ChecksRunInTheirOrder)
{
  SpecMemory memory(sizesOf(build, 10).setup, 0);
  FftSpec* const before = reinterpret_cast<FftSpec*>(uintptr_t(0x1234));
  FftSpec* out = before;
  // A null output is caught even before the out-of-range order 99, and memory is checked after the
  // order but before the flag. Order 11 fails with -8 because it reports init bytes and none are
  // passed.
  EXPECT_EQ(build.initSpec(nullptr, 99, 3, 1, nullptr, nullptr), -8);
  EXPECT_EQ(build.initSpec(&out, 29, 8, 1, memory.start, nullptr), -15);
  EXPECT_EQ(build.initSpec(&out, -1, 8, 1, nullptr, nullptr), -15);
  EXPECT_EQ(build.initSpec(&out, 5, 3, 1, nullptr, nullptr), -8);
  EXPECT_EQ(build.initSpec(&out, 11, 8, 1, memory.start, nullptr), -8);
  // No failing call may touch the returned pointer.
  EXPECT_EQ(out, before) << build.name;
  EXPECT_EQ(build.initSpec(&out, 10, 8, 1, memory.start, nullptr), 0) << build.name;
  EXPECT_EQ(out, reinterpret_cast<FftSpec*>(memory.start));
}

TEST_P(FftSpecInit, RejectedFlagLeavesAZeroIdentifier)
{
  // A rejected flag still leaves the record's order and hint written, with id 0, while out stays
  // null.
  for (int32_t flag : {0, 3, 5}) {
    SpecMemory memory(512, 0, 0xFF);
    FftSpec* out = nullptr;
    EXPECT_EQ(build.initSpec(&out, 4, flag, 7, memory.start, nullptr), -16);
    EXPECT_EQ(out, nullptr);
    auto* record = reinterpret_cast<FftSpec*>(memory.start);
    EXPECT_EQ(record->id, 0u) << build.name;
    EXPECT_EQ(record->order, 4);
    EXPECT_EQ(record->hint, 7u);
  }
}

TEST_P(FftSpecInit, ScalingFlagsSetTheRecord)
{
  struct Case
  {
    int32_t order, flag;
    uint32_t forward, inverse;
    double factor;
  };
  // Flag 4 scales both directions by 1/sqrt(n): order 10 gives 1/32. Flag 1 scales only forward
  // and flag 2 only inverse, by 1/n (1/64 at order 6). Flag 8 leaves both off with factor 0.
  const Case cases[] = {
    {10, 4, 1, 1, 1.0 / 32}, {9, 4, 1, 1, 1.0 / std::sqrt(512.0)}, {6, 1, 1, 0, 1.0 / 64},
    {6, 2, 0, 1, 1.0 / 64},  {12, 8, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    Sizes sizes = sizesOf(build, c.order, c.flag);
    // The 0xEE fill makes sure each checked field is actually written, not merely left zero.
    SpecMemory memory(sizes.setup, 0, 0xEE);
    std::vector<uint8_t> init(sizes.init);
    FftSpec* setup = nullptr;
    ASSERT_EQ(build.initSpec(&setup, c.order, c.flag, 1, memory.start, init.data()), 0);
    EXPECT_EQ(setup->id, 9u);
    EXPECT_EQ(setup->order, c.order);
    EXPECT_EQ(setup->scaleForward, c.forward) << build.name << " flag " << c.flag;
    EXPECT_EQ(setup->scaleInverse, c.inverse) << build.name << " flag " << c.flag;
    EXPECT_EQ(setup->factor, c.factor) << build.name << " flag " << c.flag;
  }
}

TEST_P(FftSpecInit, CodeletOrdersWriteOnlyTheRecord)
{
  // Avx serves up to order 4 with a codelet, the others up to 5.
  for (int32_t order = 0; order <= (build.index == 4 ? 4 : 5); ++order) {
    SpecMemory memory(200, 9);
    FftSpec* setup = nullptr;
    ASSERT_EQ(build.initSpec(&setup, order, 8, 3, memory.start, nullptr), 0);
    const uint8_t* record = reinterpret_cast<uint8_t*>(setup);
    // Misalignment 9 puts the record at the next 64-byte boundary, 64 - 9 = 55 bytes in.
    EXPECT_EQ(record - memory.start, 55);
    for (const uint8_t* p = memory.start; p < memory.start + memory.bytes + SpecMemory::kTail; ++p) {
      bool inRecord = p >= record && p < record + kFftRecordBytes;
      if (!inRecord) {
        ASSERT_EQ(*p, kMarker) << build.name << " order " << order << " byte " << (p - record);
      }
    }
    EXPECT_EQ(setup->workBytes, 0u);
    EXPECT_EQ(setup->bitRev, nullptr);
    EXPECT_EQ(setup->postTwiddles, nullptr);
  }
}

// Every order a build serves without the large-size method, at misaligned setup
// memory and init buffer: the tables are where the record says, built as their
// builders build them, and nothing is written beyond the reported bytes.
TEST_P(FftSpecInit, TablesFitTheReportedBytesAtAnyAddress)
{
  for (int32_t order = 0; order <= halfLengthLimit(build); ++order) {
    // Misalignment runs from 1 to 63, and init takes the complement: order 10 gives 8 and 56.
    const int misalign = 1 + (order * 7) % 63;
    Sizes sizes = sizesOf(build, order);
    SpecMemory memory(sizes.setup, misalign);
    SpecMemory init(sizes.init, 64 - misalign);
    FftSpec* setup = nullptr;
    // Init memory is passed only when the build reports some.
    ASSERT_EQ(build.initSpec(&setup, order, 8, 1, memory.start, sizes.init ? init.start : nullptr), 0);
    const std::string at = std::string(build.name) + " order " + std::to_string(order);
    const auto R = reinterpret_cast<uint8_t*>(setup);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(R) % 64, 0u) << at;
    EXPECT_LT(R - memory.start, 64) << at;
    EXPECT_TRUE(memory.tailIntact()) << at;
    EXPECT_TRUE(init.tailIntact()) << at;
    if (order <= (build.index == 4 ? 4 : 5))
      continue;

    const int32_t m = order - 1;
    const int32_t sineOrder = order > 10 ? order : 10;
    // Orders up to 10 use the fixed 257-entry table, which is 2^10/4 + 1; larger orders get one of
    // 2^order/4 + 1 entries from the build.
    std::vector<double> sine(kFftSineTable10, kFftSineTable10 + 257);
    if (order > 10) {
      sine.resize((size_t(1) << order) / 4 + 1);
      build.sineTable(order, sine.data());
    }
    // The thresholds match the orders where each build's twiddles switch to two levels. A
    // single-level table takes 4 << order bytes (16384 at order 12); a two-level one 8192 +
    // 2^order/128 bytes (9216 at order 17).
    const size_t tableBytes = order >= (build.index == 1 ? 18 : build.index == 3 ? 19 : 17)
                                ? 8192 + (size_t(1) << order) / 128
                                : size_t(4) << order;
    // The 64 spare bytes allow e to be rounded up to a boundary.
    std::vector<uint8_t> expected(tableBytes + 64);
    auto* e = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(expected.data()) + 63) & ~uintptr_t(63));

    EXPECT_EQ(reinterpret_cast<uintptr_t>(setup->postTwiddles) % 64, 0u) << at;
    build.postTwiddles(order, sine.data(), sineOrder, e);
    EXPECT_EQ(std::memcmp(setup->postTwiddles, e, tableBytes), 0) << at;
    // The inverse table must follow the forward one with no gap.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(setup->preTwiddles),
              reinterpret_cast<uint8_t*>(setup->postTwiddles) + tableBytes)
      << at;
    build.preTwiddles(order, sine.data(), sineOrder, e);
    EXPECT_EQ(std::memcmp(setup->preTwiddles, e, tableBytes), 0) << at;

    // Orders up to 7 on avx and 6 elsewhere keep only the two recombination tables, starting 192
    // bytes into the record.
    const bool codelet = order <= (build.index == 4 ? 7 : 6);
    if (codelet) {
      EXPECT_EQ(reinterpret_cast<uint8_t*>(setup->postTwiddles), R + 192) << at;
      EXPECT_EQ(setup->workBytes, 0u) << at;
      EXPECT_EQ(setup->bitRev, nullptr) << at;
      continue;
    }
    EXPECT_EQ(reinterpret_cast<uint8_t*>(setup->bitRev), R + kFftRecordBytes) << at;
    // Work holds 2^m complex doubles of 16 bytes each; getSize adds 64 more.
    EXPECT_EQ(setup->workBytes, uint32_t(16) << m) << at;
    EXPECT_EQ(sizes.work, (uint32_t(16) << m) + 64) << at;
    // Only the first 2^(m-2) + 1 entries are compared; the buffer has 16 spare for the builder.
    std::vector<uint32_t> bitRev((size_t(1) << (m - 2)) + 16);
    build.bitRevTable(m, bitRev.data());
    EXPECT_EQ(std::memcmp(setup->bitRev, bitRev.data(), ((size_t(1) << (m - 2)) + 1) * 4), 0) << at;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(setup->cplxTwiddles) % 64, 0u) << at;
    std::vector<double> twiddles((size_t(2) << m) + 8);
    build.cplxTwiddles(m, sine.data(), sineOrder, twiddles.data());
    int32_t first = 0, radices[16];
    build.stagePlan(m, &first, radices);
    // Only the twiddles of stages from order first up to m are filled, 16 bytes per complex value,
    // so the comparison stops there.
    const size_t filled = 16 * ((size_t(1) << m) - (size_t(1) << first));
    EXPECT_EQ(std::memcmp(setup->cplxTwiddles, twiddles.data(), filled), 0) << at;
  }
}

// Until the large-size tables exist, the orders above stay inside their
// reported bytes too and get their recombination tables and work bytes.
TEST_P(FftSpecInit, LargeOrdersKeepToTheReportedBytes)
{
  // Orders beyond each build's limit up to 20, at the extreme misalignments 63 and 1, with forward
  // scaling, are checked for bounds, work bytes and table alignment only.
  for (int32_t order = halfLengthLimit(build) + 1; order <= 20; ++order) {
    Sizes sizes = sizesOf(build, order);
    SpecMemory memory(sizes.setup, 63);
    SpecMemory init(sizes.init, 1);
    FftSpec* setup = nullptr;
    ASSERT_EQ(build.initSpec(&setup, order, 1, 1, memory.start, init.start), 0);
    const std::string at = std::string(build.name) + " order " + std::to_string(order);
    EXPECT_TRUE(memory.tailIntact()) << at;
    EXPECT_TRUE(init.tailIntact()) << at;
    EXPECT_EQ(setup->workBytes + 64, sizes.work) << at;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(setup->preTwiddles) % 64, 0u) << at;
  }
}

ZAN_FFT_BUILD_CASES(FftSpecSizes, kFftBuilds);
ZAN_FFT_BUILD_CASES(FftSpecInit, kFftBuilds);
