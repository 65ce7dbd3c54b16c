// The memory readers: bounds, positions and in-place data.

#include "Sources/Core/Streams/MemoryReader.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using zan::CMemoryReader;
using zan::CMemoryReaderStatic;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

const uint8_t kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Fails the running case without stopping it if getPosition reports an error, and returns the
// position read, which stays 0 in that case.
uint64_t positionOf(CMemoryReader& reader)
{
  uint64_t position = 0;
  EXPECT_EQ(reader.getPosition(position), nullptr);
  return position;
}

// Reading the whole block succeeds, and one byte more is refused. An empty readAvailable at the
// end lowers count to 0 with no error, and the size stays 10.
TEST(MemoryReader, ReadsToTheEndAndNoFurther)
{
  CMemoryReader reader(kTen, 10);
  uint8_t out[16] = {};
  ASSERT_EQ(reader.read(out, 10), nullptr);
  EXPECT_EQ(out[9], 9);
  EXPECT_EQ(positionOf(reader), 10u);

  // The report has two lines: the message with the position, count and size, then the place in
  // MemoryReader.cpp that made it.
  const std::vector<std::string> lines = takeLines(reader.read(out, 1));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Premature end of memory resource while reading (pos 10, count 1, size 10).");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/MemoryReader.cpp( "), std::string::npos);

  int32_t count = 4;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, 0);
  uint64_t size = 0;
  ASSERT_EQ(reader.getSize(size), nullptr);
  EXPECT_EQ(size, 10u);
}

// readAvailable asks for 5 bytes at position 8, gets the 2 that remain and moves to 10. A skip
// that would end at 11 is refused and leaves the position at 8.
TEST(MemoryReader, NearTheEnd)
{
  CMemoryReader reader(kTen, 10);
  ASSERT_EQ(reader.skip(8), nullptr);
  uint8_t out[8] = {};
  int32_t count = 5;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(positionOf(reader), 10u);

  ASSERT_EQ(reader.setPosition(8), nullptr);
  EXPECT_EQ(takeMessage(reader.skip(3)), "Premature end of memory resource while skipping (pos 8, count 3, size 10).");
  EXPECT_EQ(positionOf(reader), 8u);
  // The 0xEE marker shows whether a refused read copied any bytes before failing.
  uint8_t untouched[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_NE(takeMessage(reader.read(untouched, 3)), "");
  EXPECT_EQ(untouched[0], 0xEE); // a read delivers all or nothing
}

// Bounds are 64-bit: huge counts cannot wrap past the end, negative counts
// and positions are refused, and nothing is copied for them (ASan would see
// a stray copy).
TEST(MemoryReader, RefusesCountsOutsideTheBlock)
{
  // Each start and count goes through read, skip and readAvailable on a fresh reader over kTen.
  struct Case
  {
    int32_t start;
    int32_t count;
    const char* readMessage;
    const char* skipMessage;
  };
  // Start 5 plus INT_MAX ends at 2147483652 in 64 bits, far past size 10. A 32-bit sum would wrap
  // negative and could look like it was in bounds.
  const Case cases[] = {
      {5, INT_MAX, "Premature end of memory resource while reading (pos 5, count 2147483647, size 10).",
       "Premature end of memory resource while skipping (pos 5, count 2147483647, size 10)."},
      {1, INT_MAX, "Premature end of memory resource while reading (pos 1, count 2147483647, size 10).",
       "Premature end of memory resource while skipping (pos 1, count 2147483647, size 10)."},
      {4, -1, "Premature end of memory resource while reading (pos 4, count -1, size 10).",
       "Premature end of memory resource while skipping (pos 4, count -1, size 10)."},
      {0, INT_MIN, "Premature end of memory resource while reading (pos 0, count -2147483648, size 10).",
       "Premature end of memory resource while skipping (pos 0, count -2147483648, size 10)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CMemoryReader reader(kTen, 10);
    ASSERT_EQ(reader.setPosition(uint64_t(c.start)), nullptr);
    uint8_t out[16] = {};
    EXPECT_EQ(takeMessage(reader.read(out, c.count)), c.readMessage);
    EXPECT_EQ(takeMessage(reader.skip(c.count)), c.skipMessage);
    EXPECT_EQ(positionOf(reader), uint64_t(c.start));
    // A negative count also makes readAvailable fail with the read message. A huge positive one is
    // cut to what remains: start 5 gives 5 bytes, start 1 gives 9.
    if (c.count < 0) {
      int32_t count = c.count;
      EXPECT_EQ(takeMessage(reader.readAvailable(out, count)), c.readMessage);
      EXPECT_EQ(positionOf(reader), uint64_t(c.start));
    } else {
      int32_t count = c.count;
      ASSERT_EQ(reader.readAvailable(out, count), nullptr);
      EXPECT_EQ(count, 10 - c.start);
    }
  }
}

// A zero count succeeds at the end, with a null buffer, and on a reader over no data at all.
TEST(MemoryReader, CountZeroSucceedsEverywhere)
{
  CMemoryReader reader(kTen, 10);
  ASSERT_EQ(reader.setPosition(10), nullptr);
  EXPECT_EQ(reader.read(nullptr, 0), nullptr);
  EXPECT_EQ(reader.skip(0), nullptr);
  int32_t count = 0;
  EXPECT_EQ(reader.readAvailable(nullptr, count), nullptr);
  EXPECT_EQ(count, 0);

  CMemoryReader empty(nullptr, 0);
  EXPECT_EQ(empty.read(nullptr, 0), nullptr);
}

// A position equal to the size is allowed. Each refused position leaves the reader at 3.
TEST(MemoryReader, PositionsUpToTheEnd)
{
  CMemoryReader reader(kTen, 10);
  ASSERT_EQ(reader.setPosition(10), nullptr);
  EXPECT_EQ(positionOf(reader), 10u);
  ASSERT_EQ(reader.setPosition(3), nullptr);

  struct Case
  {
    uint64_t position;
    const char* message;
  };
  const Case cases[] = {
      {11, "Positioning beyond memory resource end (newpos 11, size 10)."},
      // Its low 32 bits alone would be position 1.
      {(uint64_t(1) << 32) + 1, "Positioning beyond memory resource end (newpos 4294967297, size 10)."},
      {uint64_t(-1), "Positioning beyond memory resource end (newpos -1, size 10)."},
      {uint64_t(0x80000000u), "Positioning beyond memory resource end (newpos 2147483648, size 10)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takeMessage(reader.setPosition(c.position)), c.message);
    EXPECT_EQ(positionOf(reader), 3u);
  }
}

// The static reader gives a pointer into its bytes at the current position, and null once at the
// end. The plain reader always gives null here.
TEST(MemoryReader, StaticReaderHandsOutItsBytes)
{
  CMemoryReaderStatic fixed(kTen, 10);
  EXPECT_EQ(fixed.getData(), kTen);
  ASSERT_EQ(fixed.setPosition(4), nullptr);
  EXPECT_EQ(fixed.getData(), kTen + 4);
  ASSERT_EQ(fixed.setPosition(10), nullptr);
  EXPECT_EQ(fixed.getData(), nullptr);

  CMemoryReader plain(kTen, 10);
  EXPECT_EQ(plain.getData(), nullptr);
}

} // namespace
