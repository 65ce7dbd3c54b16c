// The zip streams over recording targets and memory sources, and the zlib
// compressed blocks built on them.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Core/Streams/ZipStream.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::CInputZipStream;
using zan::CMemoryReader;
using zan::COutputZipStream;
using zantest::RecordingOutput;
using zantest::takeLines;
using zantest::bufferOf;
using zantest::bytesOf;
using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kAprs = 0x73727061;

Bytes randomBytes(size_t n, unsigned seed)
{
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& x : b)
    x = uint8_t(random());
  return b;
}

Bytes deflated(const Bytes& input)
{
  uLongf size = compressBound(uLong(input.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, input.data(), uLong(input.size()), 5), Z_OK);
  out.resize(size);
  return out;
}

Bytes concat(const Bytes& a, const Bytes& b)
{
  Bytes all(a);
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

Bytes written(zan::CWriteSeqBuffer& out)
{
  Bytes b(out.getSize());
  out.copyTo(b.data());
  return b;
}

uint64_t positionOf(CMemoryReader& reader)
{
  uint64_t position = 0;
  EXPECT_EQ(reader.getPosition(position), nullptr);
  return position;
}

// A memory source recording the counts asked of readAvailable.
struct CountingReader : CMemoryReader
{
  using CMemoryReader::CMemoryReader;
  std::vector<int32_t> requests;
  zan::CError* readAvailable(void* buffer, int32_t& count) override
  {
    requests.push_back(count);
    return CMemoryReader::readAvailable(buffer, count);
  }
};

TEST(OutputZipStream, FullBuffersDuringWriteTheRestOnClose)
{
  const Bytes input = randomBytes(100000, 1);
  RecordingOutput target;
  COutputZipStream zip;
  ASSERT_EQ(zip.open(&target, 5), nullptr);
  ASSERT_EQ(zip.write(input.data(), int32_t(input.size())), nullptr);
  const std::vector<size_t> duringWrite = target.sizes();
  EXPECT_EQ(duringWrite, std::vector<size_t>(3, 32768));
  ASSERT_EQ(zip.close(), nullptr);
  EXPECT_FALSE(zip.holdsZlibState());
  const Bytes stream = target.bytes();
  EXPECT_EQ(stream[0], 0x78);
  EXPECT_EQ(stream[1], 0x5E);
  Bytes back(input.size());
  uLongf size = uLongf(back.size());
  ASSERT_EQ(uncompress(back.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  EXPECT_EQ(back, input);
  EXPECT_EQ(zip.close(), nullptr) << "closing twice";
  COutputZipStream never;
  EXPECT_EQ(never.close(), nullptr);
  EXPECT_EQ(takeMessage(never.write("x", 1)), "Output stream not specified.");
}

TEST(OutputZipStream, FailingTargetStillReleasesZlib)
{
  const Bytes input = randomBytes(100000, 2);
  for (bool failInWrite : {true, false}) {
    SCOPED_TRACE(failInWrite);
    RecordingOutput target;
    COutputZipStream zip;
    ASSERT_EQ(zip.open(&target, 5), nullptr);
    if (failInWrite)
      target.failAt = 0;
    zan::CError* e = zip.write(input.data(), int32_t(input.size()));
    EXPECT_EQ(takeMessage(e), failInWrite ? "Target full." : "");
    target.failAt = 0;
    // After a failed write the buffer is still full: zlib's buffer error.
    EXPECT_EQ(takeMessage(zip.close()), failInWrite ? "zlib deflate error -5 (buffer error)." : "Target full.");
    EXPECT_FALSE(zip.isOpen());
    EXPECT_FALSE(zip.holdsZlibState());
  }
}

TEST(InputZipStream, ReadsWhatItIsAskedAndNoMore)
{
  const Bytes input = randomBytes(70000, 3);
  const Bytes stream = deflated(input);
  CountingReader source(stream.data(), int32_t(stream.size()));
  CInputZipStream zip;
  EXPECT_EQ(takeMessage(zip.read(nullptr, 1)), "Input stream not specified.");
  ASSERT_EQ(zip.open(&source), nullptr);
  EXPECT_EQ(source.requests, std::vector<int32_t>{32768});
  EXPECT_EQ(zip.read(nullptr, 0), nullptr);
  // Guard bytes after the requested count stay untouched.
  Bytes out(1000 + 16, 0xEE);
  ASSERT_EQ(zip.read(out.data(), 1000), nullptr);
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + 1000, out.begin()));
  EXPECT_EQ(Bytes(out.begin() + 1000, out.end()), Bytes(16, 0xEE));
  Bytes rest(input.size() - 1000);
  ASSERT_EQ(zip.read(rest.data(), int32_t(rest.size())), nullptr);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), input.begin() + 1000));
  ASSERT_EQ(zip.close(), nullptr);
  EXPECT_FALSE(zip.holdsZlibState());
  EXPECT_EQ(zip.close(), nullptr);

  CountingReader small(stream.data(), 1000);
  ASSERT_EQ(zip.open(&small), nullptr);
  EXPECT_EQ(positionOf(small), 1000u) << "a short source is read at once";
}

TEST(InputZipStream, Failures)
{
  const Bytes abc = {'a', 'b', 'c'};
  Bytes corrupt = deflated(randomBytes(500, 4));
  corrupt[1] ^= 0x01; // header check fails
  const Bytes cutShort = deflated(randomBytes(500, 5));
  struct Case
  {
    const char* label;
    Bytes source;
    int32_t count;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"corrupt", corrupt, 10, "zlib inflate error -3 (incorrect header check)."},
      {"source ends", Bytes(cutShort.begin(), cutShort.begin() + 100), 500, "Premature end of file."},
      // The zlib stream ends with input still held: failing, not looping.
      {"stream ends before the count", concat(deflated(abc), Bytes(100, 0x55)), 10, "Premature end of file."},
      {"stream ends at the source end", deflated(abc), 10, "Premature end of file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMemoryReader source(c.source.data(), int32_t(c.source.size()));
    CInputZipStream zip;
    ASSERT_EQ(zip.open(&source), nullptr);
    Bytes out(size_t(c.count));
    EXPECT_EQ(takeMessage(zip.read(out.data(), c.count)), c.message);
  }
}

TEST(ZlibBlock, WritesTheHeaderAndReadsBack)
{
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(out.writeCompressedData(bufferOf({'a', 'b', 'c'}), kAprs), nullptr);
  const Bytes block = written(out);
  const Bytes head = {0x61, 0x70, 0x72, 0x73, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x10, 0x00, 0x78, 0x5E};
  ASSERT_GT(block.size(), head.size());
  EXPECT_EQ(Bytes(block.begin(), block.begin() + long(head.size())), head);
  // Followed by other data, which the zip stream may read past.
  const Bytes withTail = concat(block, Bytes(40000, 0x11));
  CMemoryReader reader(withTail.data(), int32_t(withTail.size()));
  CByteBuffer data;
  ASSERT_EQ(reader.readCompressedData(data, kAprs), nullptr);
  EXPECT_EQ(bytesOf(data), Bytes({'a', 'b', 'c'}));
  EXPECT_GE(positionOf(reader), block.size());
  EXPECT_LT(positionOf(reader), block.size() + 32768);

  zan::CWriteSeqBuffer emptyOut;
  ASSERT_EQ(emptyOut.writeCompressedData(CByteBuffer(), kAprs), nullptr);
  const Bytes empty = written(emptyOut);
  EXPECT_EQ(Bytes(empty.begin() + 4, empty.begin() + 12), Bytes({0, 0, 0, 0, 0x01, 0x00, 0x04, 0x00}));
  CMemoryReader emptyReader(empty.data(), int32_t(empty.size()));
  data = bufferOf({1, 2});
  ASSERT_EQ(emptyReader.readCompressedData(data, kAprs), nullptr);
  EXPECT_EQ(data.size(), 0u);
}

TEST(ZlibBlock, RoundTripsLargeData)
{
  for (size_t n : {1u, 32768u, 100001u, 1u << 20}) {
    SCOPED_TRACE(n);
    Bytes input = randomBytes(n, unsigned(n));
    for (size_t i = 0; i < n; i += 3)
      input[i] = 0; // partly compressible
    zan::CWriteSeqBuffer out;
    ASSERT_EQ(out.writeCompressedData(bufferOf(input), kAprs), nullptr);
    const Bytes block = written(out);
    CMemoryReader reader(block.data(), int32_t(block.size()));
    CByteBuffer data;
    ASSERT_EQ(takeMessage(reader.readCompressedData(data, kAprs)), "");
    EXPECT_TRUE(bytesOf(data) == input);
  }
}

Bytes header(uint32_t id, uint32_t size)
{
  Bytes b(12);
  std::memcpy(b.data(), &id, 4);
  std::memcpy(b.data() + 4, &size, 4);
  const uint32_t check = uint32_t(adler32(adler32(0, nullptr, 0), b.data() + 4, 4));
  std::memcpy(b.data() + 8, &check, 4);
  return b;
}

TEST(ZlibBlock, RefusedHeadersLeaveTheBufferAlone)
{
  const Bytes stream = deflated({'a', 'b', 'c'});
  Bytes badCheck = concat(header(kAprs, 3), stream);
  std::memset(badCheck.data() + 8, 0xFF, 4); // stored as -1
  const uint32_t computed = uint32_t(adler32(adler32(0, nullptr, 0), badCheck.data() + 4, 4));
  struct Case
  {
    const char* label;
    Bytes block;
    std::string message;
    uint64_t positionAfter;
    size_t lineCount = 2; // the message and its one location line
  };
  const std::vector<Case> cases = {
      {"other ID", concat(header(0x6B6E6261, 3), stream),
       "Invalid ID encountered when reading compressed data (expected 1936879713, read 1802396257).", 4},
      {"check value", badCheck,
       "Invalid CRC encountered when reading compressed data (expected -1, read " + std::to_string(int32_t(computed)) +
           ").",
       12},
      {"2 GB", concat(header(kAprs, 0x80000000u), stream),
       "Uncompressed size 2147483648 beyond the limit of 268435456 bytes.", 12},
      {"above 256 MiB", concat(header(kAprs, (256u << 20) + 1), stream),
       "Uncompressed size 268435457 beyond the limit of 268435456 bytes.", 12},
      {"cut in the size field", Bytes{0x61, 0x70, 0x72, 0x73, 3, 0},
       "Premature end of memory resource while reading (pos 4, count 4, size 6).", 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMemoryReader reader(c.block.data(), int32_t(c.block.size()));
    CByteBuffer data = bufferOf({7, 7, 7});
    const std::vector<std::string> lines = takeLines(reader.readCompressedData(data, kAprs));
    ASSERT_EQ(lines.size(), c.lineCount);
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(bytesOf(data), Bytes({7, 7, 7}));
    EXPECT_EQ(positionOf(reader), c.positionAfter);
  }
}

TEST(ZlibBlock, PayloadLongerOrShorterThanItsSize)
{
  const Bytes six = {'a', 'b', 'c', 'd', 'e', 'f'};
  // Output beyond N is passed over, but the stream is still read to its
  // trailer: the same stream cut by its last trailer byte is refused.
  const Bytes longer = concat(header(kAprs, 3), deflated(six));
  CMemoryReader reader(longer.data(), int32_t(longer.size()));
  CByteBuffer data;
  ASSERT_EQ(reader.readCompressedData(data, kAprs), nullptr);
  EXPECT_EQ(bytesOf(data), Bytes({'a', 'b', 'c'}));
  const Bytes longerCut(longer.begin(), longer.end() - 1);
  CMemoryReader cutReader(longerCut.data(), int32_t(longerCut.size()));
  EXPECT_EQ(takeMessage(cutReader.readCompressedData(data, kAprs)), "Premature end of file.");
  // Fewer than N bytes fail with the end-of-data report, also when the zlib
  // stream ends before the source does.
  for (const Bytes& tail : {Bytes(), Bytes(50, 0x33)}) {
    const Bytes shorter = concat(concat(header(kAprs, 10), deflated(six)), tail);
    CMemoryReader shortReader(shorter.data(), int32_t(shorter.size()));
    const std::vector<std::string> lines = takeLines(shortReader.readCompressedData(data, kAprs));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Premature end of file.");
    EXPECT_EQ(data.size(), 10u);
    EXPECT_EQ(Bytes(data.data(), data.data() + 6), six);
  }
}

TEST(ZlibBlock, StreamsEndWithTheirTrailer)
{
  // Every byte of the stream counts: cut the 4-byte Adler-32 trailer (or
  // more) and all N bytes may still come out, yet the block is damaged.
  const Bytes text(2000, 'q');
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(out.writeCompressedData(bufferOf(text), kAprs), nullptr);
  const Bytes whole = written(out);
  Bytes flipped = whole;
  flipped.back() ^= 0x01;
  struct Case
  {
    const char* label;
    Bytes block;
    std::string message;
  };
  const Case cases[] = {
      {"last byte cut", Bytes(whole.begin(), whole.end() - 1), "Premature end of file."},
      {"trailer cut", Bytes(whole.begin(), whole.end() - 4), "Premature end of file."},
      {"trailer and a byte cut", Bytes(whole.begin(), whole.end() - 5), "Premature end of file."},
      {"trailer altered", flipped, "zlib inflate error -3 (incorrect data check)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMemoryReader reader(c.block.data(), int32_t(c.block.size()));
    CByteBuffer data;
    EXPECT_EQ(takeMessage(reader.readCompressedData(data, kAprs)), c.message);
  }
  // The whole block, also followed by other bytes, reads as before.
  for (const Bytes& block : {whole, concat(whole, Bytes(40, 0x77))}) {
    CMemoryReader reader(block.data(), int32_t(block.size()));
    CByteBuffer data;
    ASSERT_EQ(reader.readCompressedData(data, kAprs), nullptr);
    EXPECT_EQ(bytesOf(data), text);
  }
}

TEST(ZlibBlock, WriterPassesTargetFailures)
{
  // Header words get the block writer's line; the zlib stream's write also
  // the zip stream's.
  const std::pair<int, size_t> cases[] = {{0, 3u}, {1, 3u}, {2, 3u}, {3, 4u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    RecordingOutput target;
    target.failAt = c.first;
    const std::vector<std::string> lines =
        takeLines(target.writeCompressedData(bufferOf(randomBytes(100, 6)), kAprs));
    ASSERT_EQ(lines.size(), c.second);
    EXPECT_EQ(lines[0], "Target full.");
    EXPECT_NE(lines.back().find("Sources/Core/Streams/OutputStream.cpp( "), std::string::npos);
  }
}

} // namespace
