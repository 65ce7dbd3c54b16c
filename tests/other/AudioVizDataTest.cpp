/*
 * Tests the visualization packets' record format. Each record is a u32 kind, a u32 body size, and
 * then a body that starts with 24 bytes of common fields. The tests cover round trips through
 * writeRecord and readFromStream, the vector scope's cell layout, clones, records that are passed
 * over, and reference counting. They also check that bad records fail or are skipped without large
 * allocations and without touching the caller's packet. CMemPool::countLiveBlocks before and after
 * shows that nothing is left alive, and swapping CMemPool::sSystemAlloc records the largest
 * allocation a read makes.
 */
#include "Sources/Other/Interface/AudioVizData.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using zan::CAudioVizData;
using zan::CAudioVizDataInfo;
using zan::CAudioVizDataMeter;
using zan::CAudioVizDataSpectrum;
using zan::CAudioVizDataVScope;
using zantest::firstLine;

namespace {

// Raw record bytes, for records no writer would make.
struct Bytes
{
  std::vector<uint8_t> data;
  // Appends the value's bytes as they lie in memory, so numbers go in host byte order; it returns
  // *this so records can be built in one chained expression.
  template <class T>
  Bytes& put(T value)
  {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    data.insert(data.end(), p, p + sizeof(T));
    return *this;
  }
  // Writes 24 bytes: a u32 channel, the u32 values 3 and 4, a double time and an int32 -1. That is
  // the common part every body begins with, which is why bodies shorter than 24 are not built
  // here.
  Bytes& common(uint32_t channel = 1, double time = 2.5)
  {
    return put(channel).put(uint32_t(3)).put(uint32_t(4)).put(time).put(int32_t(-1));
  }
  Bytes& append(const std::vector<uint8_t>& more)
  {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
};

// Any report from writeRecord shows up as a non-empty first line. The scratch buffer must be left
// empty after each write.
std::vector<uint8_t> recordOf(CAudioVizData& packet)
{
  zan::CWriteSeqBuffer stream, scratch;
  EXPECT_EQ(firstLine(packet.writeRecord(stream, scratch)), "");
  EXPECT_EQ(scratch.getSize(), 0u);
  std::vector<uint8_t> bytes(stream.getSize());
  stream.copyTo(bytes.data());
  return bytes;
}

// memcpy rather than a cast, because offsets into the byte vector need not be aligned for a u32.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t offset)
{
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Distinct non-zero values, so a field that is dropped or swapped in a round trip shows as a
// mismatch.
void fillCommon(CAudioVizData& p)
{
  p.channel = 1;
  p.group = 7;
  p.band = 2;
  p.time = 12.25;
  p.exportSlot = 5;
}

// Besides the written fields, a read or cloned packet must start with one reference and no release
// link, whatever the source packet held.
void expectCommon(const CAudioVizData& p)
{
  EXPECT_EQ(p.channel, 1u);
  EXPECT_EQ(p.group, 7u);
  EXPECT_EQ(p.band, 2u);
  EXPECT_EQ(p.time, 12.25);
  EXPECT_EQ(p.exportSlot, 5);
  EXPECT_EQ(p.refCount, 1);
  EXPECT_EQ(p.releaseLink, nullptr);
}

// Reads one record from bytes into packet; the report's first line.
std::string readRecord(const std::vector<uint8_t>& bytes, CAudioVizData*& packet)
{
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  return firstLine(CAudioVizData::readFromStream(reader, packet));
}

// A kind of its own with no class in the reader.
struct OddPacket : CAudioVizData
{
  // Kind 7 has no class in the reader, so a record of this kind is skipped and a clone falls back
  // to the plain kind.
  OddPacket() : CAudioVizData(7) {}
};

TEST(AudioVizData, RecordsHaveTheirBodySizesAndReadBack)
{
  CAudioVizDataMeter meter;
  meter.value1 = 0.5;
  meter.value2 = -3.0;
  CAudioVizDataInfo info;
  info.text = "ab";
  info.number = 9;
  CAudioVizDataSpectrum bare;
  CAudioVizDataSpectrum spectrum;
  for (double v : {1.0, 2.0, 3.0})
    spectrum.values.add(v);
  spectrum.scalar1 = 0.25;
  spectrum.scalar2 = 2;
  spectrum.scalar3 = 3;
  spectrum.scalar4 = 4.5;
  spectrum.scalar5 = 5;
  CAudioVizDataVScope emptyScope;
  CAudioVizDataVScope scope;
  scope.sides.add(2);
  scope.sides.add(3);
  scope.updateLayout(true);
  for (int32_t i = 0; i < scope.cells.count(); ++i)
    scope.cells[i] = float(i) / 2;

  struct Case
  {
    CAudioVizData* packet;
    uint32_t bodySize;
  };
  // Worked sizes: meter 40 = 24 common + two doubles. info 34 = 24 + a 4-byte length + 2 text
  // bytes + 4. Bare spectrum 56 = 24 + a 4-byte count + 28; with three values it is 56 + 24 = 80.
  // Empty scope 32 = 24 + two u32 counts. Scope with sides 2 and 3 = 32 + 13 float cells (52) +
  // two u32 sides (8) = 92.
  const Case cases[] = {{&meter, 40}, {&info, 34}, {&bare, 56}, {&spectrum, 80}, {&emptyScope, 32}, {&scope, 92}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet->type);
    fillCommon(*c.packet);
    const std::vector<uint8_t> bytes = recordOf(*c.packet);
    ASSERT_EQ(bytes.size(), 8u + c.bodySize);
    EXPECT_EQ(u32At(bytes, 0), c.packet->type);
    EXPECT_EQ(u32At(bytes, 4), c.bodySize);
    CAudioVizData* back = nullptr;
    ASSERT_EQ(readRecord(bytes, back), "");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, c.packet->type);
    expectCommon(*back);
    // Writing the read-back packet again must give the same bytes, which covers the kind-specific
    // fields without checking them one by one.
    EXPECT_EQ(recordOf(*back), bytes); // every field came back
    CAudioVizData::release(back);
  }
}

TEST(AudioVizData, VectorScopeLayout)
{
  CAudioVizDataVScope scope;
  scope.sides.add(2);
  scope.sides.add(3);
  scope.updateLayout(true);
  // The cells are the squares of the sides laid end to end: 2×2 + 3×3 = 13, so plane 1 starts at
  // offset 4.
  ASSERT_EQ(scope.cells.count(), 13);
  ASSERT_EQ(scope.planes.count(), 2);
  EXPECT_EQ(scope.planes[0], scope.cells.data());
  EXPECT_EQ(scope.planes[1], scope.cells.data() + 4);
  EXPECT_EQ(scope.layoutSides.count(), 2);
  EXPECT_EQ(scope.layoutSides[1], 3u);
  for (float cell : scope.cells)
    EXPECT_EQ(cell, 0.0f);
  scope.cells[4] = 1.5f;

  // A clone points into its own cells.
  CAudioVizData* copy = scope.clone();
  // A clone must rebuild its plane pointers into its own cells array; pointers still aimed at the
  // source's cells would fail the offset check.
  auto* copied = static_cast<CAudioVizDataVScope*>(copy);
  ASSERT_EQ(copied->cells.count(), 13);
  EXPECT_EQ(copied->planes[1], copied->cells.data() + 4);
  EXPECT_EQ(copied->planes[1][0], 1.5f);
  CAudioVizData::release(copy);

  // Without allocating, the cells stay as they are.
  scope.sides.add(1);
  // With false, only the plane pointers are rebuilt from the sides and the cells keep their 13
  // entries, so the third plane starts at offset 13.
  scope.updateLayout(false);
  EXPECT_EQ(scope.cells.count(), 13);
  EXPECT_EQ(scope.planes.count(), 3);
  EXPECT_EQ(scope.planes[2], scope.cells.data() + 13);
}

TEST(AudioVizData, ClonesCopyTheKindAndTheCommonFields)
{
  CAudioVizDataMeter meter;
  meter.value2 = 6.0;
  CAudioVizDataInfo info;
  info.text = "peak";
  info.number = 3;
  CAudioVizDataSpectrum spectrum;
  spectrum.values.add(8.0);
  spectrum.scalar5 = 11;
  OddPacket odd;
  for (CAudioVizData* original : std::vector<CAudioVizData*>{&meter, &info, &spectrum, &odd}) {
    SCOPED_TRACE(original->type);
    fillCommon(*original);
    // A reference count of 3 and a self link on the original must not carry over; expectCommon
    // requires 1 and null on the copy.
    original->refCount = 3;
    original->releaseLink = original;
    CAudioVizData* copy = original->clone();
    expectCommon(*copy);
    if (original == &odd) {
      EXPECT_EQ(copy->type, uint32_t(CAudioVizData::kPlain));
    } else {
      EXPECT_EQ(copy->type, original->type);
      EXPECT_EQ(recordOf(*copy), recordOf(*original));
    }
    CAudioVizData::release(copy);
  }
}

TEST(AudioVizData, PlainAndUnknownRecordsArePassedOver)
{
  CAudioVizDataMeter meter;
  meter.value1 = 4.0;
  const std::vector<uint8_t> meterRecord = recordOf(meter);
  Bytes bytes;
  // A plain record (kind 2) whose body holds only the common fields, then kind 7 with a 5-byte
  // body, then a real meter. The reader must step over the first two exactly by their size fields
  // to land on the meter.
  bytes.put(uint32_t(2)).put(uint32_t(24)).common();
  bytes.put(uint32_t(7)).put(uint32_t(5)).put(uint32_t(0)).put(uint8_t(1));
  bytes.append(meterRecord);

  const uint64_t before = zan::CMemPool::countLiveBlocks();
  zan::CMemoryReader reader(bytes.data.data(), int32_t(bytes.data.size()));
  CAudioVizData* packet = new CAudioVizDataInfo(); // released by the first skip
  ASSERT_EQ(firstLine(CAudioVizData::readFromStream(reader, packet)), "");
  // A record that is passed over gives a null packet. The live block count at the end shows that
  // the info packet passed in was released.
  EXPECT_EQ(packet, nullptr);
  ASSERT_EQ(firstLine(CAudioVizData::readFromStream(reader, packet)), "");
  EXPECT_EQ(packet, nullptr);
  ASSERT_EQ(firstLine(CAudioVizData::readFromStream(reader, packet)), "");
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->type, uint32_t(CAudioVizData::kMeter));
  EXPECT_EQ(static_cast<CAudioVizDataMeter*>(packet)->value1, 4.0);
  CAudioVizData::release(packet);
  packet = nullptr;
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);

  // A body longer than its kind reads is passed over to its end.
  Bytes padded;
  // Body 44 = 24 common + two doubles + 4 stray bytes. The meter reads 40 bytes and the reader
  // skips the other 4, so the following record starts where it should.
  padded.put(uint32_t(CAudioVizData::kMeter)).put(uint32_t(44)).common().put(1.0).put(2.0).put(uint32_t(0xEEEEEEEE));
  padded.append(meterRecord);
  zan::CMemoryReader paddedReader(padded.data.data(), int32_t(padded.data.size()));
  ASSERT_EQ(firstLine(CAudioVizData::readFromStream(paddedReader, packet)), "");
  EXPECT_EQ(static_cast<CAudioVizDataMeter*>(packet)->value2, 2.0);
  ASSERT_EQ(firstLine(CAudioVizData::readFromStream(paddedReader, packet)), "");
  EXPECT_EQ(static_cast<CAudioVizDataMeter*>(packet)->value1, 4.0);
  CAudioVizData::release(packet);
}

TEST(AudioVizData, ReferencesDeleteOnTheLastRelease)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  CAudioVizData* packet = new CAudioVizDataSpectrum();
  // retain raises the count to 2. The first release only lowers it, and the second frees the
  // packet, so the pool's live block count returns to its start.
  packet->retain();
  CAudioVizData::release(packet);
  EXPECT_EQ(packet->refCount, 1);
  CAudioVizData::release(packet);
  packet = nullptr;
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
  // Releasing null must be a no-op.
  CAudioVizData::release(nullptr);
}

// The largest request that reached the system allocator while installed.
std::size_t gLargestRequest = 0;
// Passes the request on to malloc and only keeps the maximum size, so the test can bound what a
// read asks the system for.
void* watchingAlloc(std::size_t n)
{
  if (n > gLargestRequest)
    gLargestRequest = n;
  return std::malloc(n);
}

TEST(AudioVizData, BadRecordsFailOrPassOverWithoutLargeAllocations)
{
  const Bytes vscopeTail = Bytes().put(uint32_t(2)).put(uint32_t(2)).put(uint32_t(1));
  struct Case
  {
    const char* what;
    Bytes bytes;
    const char* line; // "" for a record passed over
  };
  // Worked example: 2^30 doubles are 8589934592 bytes, plus 28 bytes of scalars gives 8589934620
  // needed. The body of 64 minus 24 common bytes and the 4-byte count leaves 36. For the scope,
  // 2^30 floats plus a 4-byte side count gives 4294967300 needed against 12 bytes left.
  const Case cases[] = {
      {"spectrum claiming 2^30 values", Bytes().put(uint32_t(3)).put(uint32_t(64)).common().put(uint32_t(1) << 30),
       "Count 1073741824 needs 8589934620 bytes, 36 are left."},
      {"spectrum with a 4 GB body and 2^28 values",
       Bytes().put(uint32_t(3)).put(uint32_t(0xFFFFFFFF)).common().put(uint32_t(1) << 28).put(1.0),
       "Premature end of memory resource while reading (pos 36, count 512, size 44)."},
      {"vector scope claiming 2^30 cells", Bytes().put(uint32_t(4)).put(uint32_t(40)).common().put(uint32_t(1) << 30),
       "Count 1073741824 needs 4294967300 bytes, 12 are left."},
      {"vector scope whose sides need more cells",
       Bytes().put(uint32_t(4)).put(uint32_t(52)).common().put(uint32_t(3)).put(0.0f).put(0.0f).put(0.0f).append(
           vscopeTail.data),
       "Cell count 3 differs from the planes' cells (4 counted)."},
      {"vector scope with a side whose square wraps",
       Bytes().put(uint32_t(4)).put(uint32_t(40)).common().put(uint32_t(0)).put(uint32_t(2)).put(uint32_t(0x10000)).put(
           uint32_t(0x10000)),
       "Cell count 0 differs from the planes' cells (4294967296 counted)."},
      {"meter body shorter than a meter", Bytes().put(uint32_t(0)).put(uint32_t(30)).common().put(1.0).put(2.0),
       "Packet body of 30 bytes ends before a read of 8 bytes at 24."},
      {"information whose text runs past the body",
       Bytes().put(uint32_t(1)).put(uint32_t(30)).common().put(uint32_t(8)).put(uint64_t(0)).put(uint32_t(0)),
       "Packet body of 30 bytes ends before a read of 8 bytes at 28."},
      {"plain record claiming 4 GB", Bytes().put(uint32_t(2)).put(uint32_t(0xFFFFFFFF)).common(),
       "Positioning beyond memory resource end (newpos 4294967303, size 32)."},
      {"unknown record claiming 4 GB", Bytes().put(uint32_t(99)).put(uint32_t(0xFFFFFFFF)).common(),
       "Positioning beyond memory resource end (newpos 4294967303, size 32)."},
      {"record cut in its header", Bytes().put(uint32_t(0)).put(uint16_t(40)),
       "Premature end of memory resource while reading (pos 4, count 4, size 6)."},
  };
  // Saved so that the watcher is installed only around readRecord; test bookkeeping and the
  // releases are not counted.
  void* (*const systemAlloc)(std::size_t) = zan::CMemPool::sSystemAlloc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed read must neither replace nor free nor modify this packet, which is why its value1
    // is checked after each case.
    CAudioVizDataMeter* previous = new CAudioVizDataMeter();
    previous->value1 = 42.0;
    CAudioVizData* packet = previous;
    gLargestRequest = 0;
    zan::CMemPool::sSystemAlloc = &watchingAlloc;
    const std::string line = readRecord(c.bytes.data, packet);
    zan::CMemPool::sSystemAlloc = systemAlloc;
    EXPECT_EQ(line, c.line);
    // Every case claims gigabytes, so staying under 1 MB shows that claims are checked against the
    // bytes left before anything is allocated.
    EXPECT_LT(gLargestRequest, size_t(1) << 20);
    // A failed read leaves the caller's packet as it was.
    ASSERT_EQ(packet, previous);
    EXPECT_EQ(previous->value1, 42.0);
    CAudioVizData::release(packet);
  }
}

} // namespace
