// The shared stream encodings and the default stream operations.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::CError;
using zan::CMemoryReader;
using zan::CString;
using zantest::RecordingOutput;
using zantest::takeLines;
using zantest::takeMessage;
using zantest::unitsOf;
using zantest::wideOf;
using zantest::ZeroInput;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes lengthField(uint32_t n)
{
  return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

CString narrowOf(std::initializer_list<uint8_t> units)
{
  std::string text(units.begin(), units.end());
  return CString(text.c_str());
}

struct StringCase
{
  const char* label;
  CString text;
  Bytes encoded;
  std::u32string readBack;
  bool readWide;
};

TEST(StreamEncoding, StringsAreByteLengthAndUtf8)
{
  const std::vector<StringCase> cases = {
      {"empty", CString(), {0, 0, 0, 0}, U"", false},
      {"8-bit above 0x7F", narrowOf({0x41, 0xE9}), {3, 0, 0, 0, 0x41, 0xC3, 0xA9}, U"A\u00E9", false},
      {"euro sign", wideOf({0x20AC}), {3, 0, 0, 0, 0xE2, 0x82, 0xAC}, U"\u20AC", true},
      {"wide text below 256 reads narrow", wideOf({0x41, 0xFF}), {3, 0, 0, 0, 0x41, 0xC3, 0xBF}, U"A\u00FF", false},
      {"four bytes", wideOf({0x1F600}), {4, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600", true},
      {"stops at a zero unit", wideOf({0x42, 0, 0x43}), {1, 0, 0, 0, 0x42}, U"B", false},
      {"drops surrogates and units beyond U+10FFFF", wideOf({0x41, 0xD800, 0x110000, 0x42}), {2, 0, 0, 0, 0x41, 0x42},
       U"AB", false},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingOutput out;
    ASSERT_EQ(out.writeString(c.text), nullptr);
    EXPECT_EQ(out.bytes(), c.encoded);

    const Bytes bytes = out.bytes();
    CMemoryReader in(bytes.data(), int32_t(bytes.size()));
    CString back("not empty");
    ASSERT_EQ(in.readString(back), nullptr);
    EXPECT_EQ(unitsOf(back), c.readBack);
    EXPECT_EQ(back.isWide(), c.readWide);
  }
}

TEST(StreamEncoding, StringLengthLimit)
{
  Bytes accepted = lengthField(61440);
  accepted.resize(4 + 61440, 'a');
  CMemoryReader atLimit(accepted.data(), int32_t(accepted.size()));
  CString text;
  ASSERT_EQ(atLimit.readString(text), nullptr);
  EXPECT_EQ(text.length(), 61440);

  Bytes refused = lengthField(61441);
  refused.resize(4 + 61441, 'a');
  CMemoryReader overLimit(refused.data(), int32_t(refused.size()));
  text = "kept?";
  const std::vector<std::string> lines = takeLines(overLimit.readString(text));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "String length 61441 too long in readString().");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/InputStream.cpp( "), std::string::npos);
  EXPECT_TRUE(text.isEmpty());

  // A length that is negative as a signed number is an empty string, read
  // quietly: damaged outside bytes are no fault of this program.
  for (uint32_t field : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(field);
    const Bytes negative = lengthField(field);
    CMemoryReader negativeLength(negative.data(), 4);
    text = "kept?";
    ConsoleCapture console;
    EXPECT_EQ(negativeLength.readString(text), nullptr);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(console.texts().empty()) << console.texts().front();
  }
}

TEST(StreamEncoding, FixedValuesAreLittleEndian)
{
  RecordingOutput out;
  ASSERT_EQ(out.writeValue(uint32_t(0x11223344)), nullptr);
  ASSERT_EQ(out.writeValue(int16_t(-2)), nullptr);
  ASSERT_EQ(out.writeValue(2.5), nullptr);
  const Bytes bytes = out.bytes();
  ASSERT_EQ(bytes.size(), 14u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF}));

  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  uint32_t u = 0;
  int16_t s = 0;
  double d = 0;
  ASSERT_EQ(in.readValue(u), nullptr);
  ASSERT_EQ(in.readValue(s), nullptr);
  ASSERT_EQ(in.readValue(d), nullptr);
  EXPECT_EQ(u, 0x11223344u);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(d, 2.5);
  uint8_t past = 0;
  EXPECT_EQ(takeLines(in.readValue(past)).size(), 3u); // message, the reader's location, the value read's
}

TEST(StreamEncoding, TypedFieldsReadTheirStatedByteOrder)
{
  const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  uint16_t u16 = 0;
  uint32_t le = 0;
  uint32_t be = 0;
  ASSERT_EQ(in.readU16LE(u16), nullptr);
  ASSERT_EQ(in.readU32LE(le), nullptr);
  ASSERT_EQ(in.readU32BE(be), nullptr);
  EXPECT_EQ(u16, 0x0201u);
  EXPECT_EQ(le, 0x06050403u);
  EXPECT_EQ(be, 0x0708090Au);

  // Two bytes left: each read fails untouched, adding its own line after
  // the reader's.
  CMemoryReader shortIn(bytes.data(), 3);
  ASSERT_EQ(shortIn.skip(1), nullptr);
  uint32_t kept = 77;
  std::vector<std::string> lines = takeLines(shortIn.readU32LE(kept));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("Sources/Core/Streams/InputStream.h( "), std::string::npos);
  EXPECT_EQ(takeLines(shortIn.readU32BE(kept)).size(), 3u);
  EXPECT_EQ(kept, 77u);
  double rate = 5.0;
  EXPECT_EQ(takeLines(shortIn.readFloat80BE(rate)).size(), 3u);
  EXPECT_EQ(rate, 5.0);
}

TEST(StreamEncoding, ExtendedPrecisionNumbers)
{
  const double inf = std::numeric_limits<double>::infinity();
  const struct
  {
    const char* label;
    Bytes bytes;
    double value;
  } cases[] = {
      {"44100", {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
      {"-44100", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100.0},
      {"one", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {"low word counts", {0x3F, 0xFF, 0x80, 0, 0, 0, 0x80, 0, 0, 0}, 1.0 + std::ldexp(1.0, -32)},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"largest exponent with a mantissa", {0x7F, 0xFF, 0x12, 0x34, 0, 0, 0, 0, 0, 1}, inf},
      {"negative infinity", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, -inf},
      {"unnormal at exponent 0", {0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}, std::ldexp(1.0, -16383)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CMemoryReader in(c.bytes.data(), int32_t(c.bytes.size()));
    double value = 0.0;
    ASSERT_EQ(in.readFloat80BE(value), nullptr);
    EXPECT_EQ(value, c.value);
  }
  const Bytes negativeZero = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CMemoryReader in(negativeZero.data(), 10);
  double value = 1.0;
  ASSERT_EQ(in.readFloat80BE(value), nullptr);
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(std::signbit(value));
}

TEST(StreamEncoding, FixedStringEndsAtFirstZero)
{
  const Bytes field = {0x41, 0x42, 0x00, 0x43, 0x44, 0x45, 0x46, 0x47, 0x99};
  CMemoryReader in(field.data(), int32_t(field.size()));
  CString text;
  ASSERT_EQ(in.readFixedString(8, text), nullptr);
  EXPECT_EQ(unitsOf(text), U"AB");
  EXPECT_FALSE(text.isWide());
  uint64_t position = 0;
  ASSERT_EQ(in.getPosition(position), nullptr);
  EXPECT_EQ(position, 8u);

  ASSERT_EQ(in.readFixedString(1, text), nullptr); // no zero: the whole field
  EXPECT_EQ(unitsOf(text), U"\u0099");
  EXPECT_NE(takeMessage(in.readFixedString(1, text)), "");
  EXPECT_TRUE(text.isEmpty());
}

TEST(StreamEncoding, BufferRoundTrip)
{
  CByteBuffer buffer;
  buffer.setSize(100);
  for (uint32_t i = 0; i < 100; ++i)
    buffer.data()[i] = uint8_t(i * 7);
  RecordingOutput out;
  ASSERT_EQ(out.writeBuffer(buffer), nullptr);
  const Bytes bytes = out.bytes();
  ASSERT_EQ(bytes.size(), 104u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), lengthField(100));

  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  CByteBuffer back;
  ASSERT_EQ(in.readBuffer(back), nullptr);
  ASSERT_EQ(back.size(), 100u);
  EXPECT_EQ(Bytes(back.data(), back.data() + 100), Bytes(bytes.begin() + 4, bytes.end()));

  CMemoryReader skipping(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(skipping.skipBuffer(), nullptr);
  uint64_t position = 0;
  ASSERT_EQ(skipping.getPosition(position), nullptr);
  EXPECT_EQ(position, 104u);

  const Bytes emptyBuffer = lengthField(0);
  CMemoryReader none(emptyBuffer.data(), 4);
  ASSERT_EQ(none.readBuffer(back), nullptr);
  EXPECT_EQ(back.size(), 0u);
}

// A buffer count comes from outside: it must be refused before anything is
// allocated for it.
TEST(StreamEncoding, BufferCountsAreCheckedBeforeAllocating)
{
  struct Case
  {
    uint32_t count;
    uint32_t payload;
    const char* message;
  };
  const Case cases[] = {
      {0x80000000u, 0, "Buffer length 2147483648 too long."},
      {0xFFFFFFFFu, 0, "Buffer length 4294967295 too long."},
      {9, 8, "Buffer length 9 beyond the 8 bytes left."},
      {0x7FFFFFFFu, 8, "Buffer length 2147483647 beyond the 8 bytes left."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes bytes = lengthField(c.count);
    bytes.resize(4 + c.payload, 0x5A);
    CMemoryReader in(bytes.data(), int32_t(bytes.size()));
    CByteBuffer buffer;
    buffer.setSize(3);
    EXPECT_EQ(takeMessage(in.readBuffer(buffer)), c.message);
    EXPECT_EQ(buffer.size(), 3u); // untouched
  }

  // A stream without a known end still refuses counts a signed count cannot hold.
  CByteBuffer buffer;
  const Bytes huge = lengthField(0x80000000u);
  struct Replay : ZeroInput
  {
    const Bytes& field;
    explicit Replay(const Bytes& f) : field(f) {}
    CError* read(void* out, int32_t count) override
    {
      std::memcpy(out, field.data(), size_t(count));
      return nullptr;
    }
  } hugeCount(huge);
  EXPECT_EQ(takeMessage(hugeCount.readBuffer(buffer)), "Buffer length 2147483648 too long.");
  EXPECT_EQ(takeMessage(hugeCount.skipBuffer()), "Buffer length 2147483648 too long.");
  EXPECT_EQ(buffer.size(), 0u);

  // A count the stream cannot skip: the skip's report with one location line.
  Bytes shortPayload = lengthField(9);
  shortPayload.resize(4 + 8, 0x5A);
  CMemoryReader skipping(shortPayload.data(), int32_t(shortPayload.size()));
  const std::vector<std::string> lines = takeLines(skipping.skipBuffer());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Premature end of memory resource while skipping (pos 4, count 9, size 12).");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/InputStream.cpp( "), std::string::npos);
}

TEST(StreamDefaults, SkipReadsInChunks)
{
  ZeroInput in;
  ASSERT_EQ(in.skip(0), nullptr);
  ASSERT_EQ(in.skip(-5), nullptr);
  EXPECT_TRUE(in.reads.empty());
  ASSERT_EQ(in.skip(70000), nullptr);
  EXPECT_EQ(in.reads, (std::vector<int32_t>{32768, 32768, 4464}));
  in.reads.clear();
  ASSERT_EQ(in.skip(10), nullptr);
  EXPECT_EQ(in.reads, (std::vector<int32_t>{10}));
}

TEST(StreamDefaults, LongSkipsBeyondFourGigabytes)
{
  // Without a position the bytes are read away in the largest counts skip
  // takes.
  struct SkipCounter : zan::CInputStream
  {
    std::vector<int32_t> skips;
    CError* read(void*, int32_t) override { return nullptr; }
    CError* skip(int32_t count) override
    {
      skips.push_back(count);
      return nullptr;
    }
  } plain;
  ASSERT_EQ(plain.skipLong(0), nullptr);
  ASSERT_EQ(plain.skipLong(-3), nullptr);
  EXPECT_TRUE(plain.skips.empty());
  ASSERT_EQ(plain.skipLong(5000000000), nullptr);
  EXPECT_EQ(plain.skips, (std::vector<int32_t>{0x7FFFFFFF, 0x7FFFFFFF, 705032706}));

  // A positioned stream moves, and its setPosition finds the end.
  const Bytes bytes(10, 0);
  CMemoryReader in(bytes.data(), 10);
  ASSERT_EQ(in.skip(2), nullptr);
  ASSERT_EQ(in.skipLong(7), nullptr);
  uint64_t position = 0;
  ASSERT_EQ(in.getPosition(position), nullptr);
  EXPECT_EQ(position, 9u);
  const std::vector<std::string> lines = takeLines(in.skipLong(2));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Positioning beyond memory resource end (newpos 11, size 10).");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/InputStream.cpp( "), std::string::npos);

  struct Far : zan::CPosInputStream
  {
    uint64_t at = 12;
    CError* read(void*, int32_t) override { return nullptr; }
    CError* getPosition(uint64_t& position) override
    {
      position = at;
      return nullptr;
    }
    CError* setPosition(uint64_t position) override
    {
      at = position;
      return nullptr;
    }
    CError* getSize(uint64_t& size) override
    {
      size = uint64_t(1) << 40;
      return nullptr;
    }
  } far;
  ASSERT_EQ(far.skipLong(int64_t(1) << 32), nullptr);
  EXPECT_EQ(far.at, (uint64_t(1) << 32) + 12);
}

TEST(StreamDefaults, ReadAvailableReadsExactly)
{
  const uint8_t bytes[3] = {1, 2, 3};
  struct Plain : zan::CInputStream
  {
    CMemoryReader inner;
    explicit Plain(const uint8_t* b) : inner(b, 3) {}
    CError* read(void* out, int32_t count) override { return inner.read(out, count); }
  } in(bytes);
  uint8_t out[4] = {};
  int32_t count = 2;
  ASSERT_EQ(in.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, 2);
  count = 2; // only one byte left: the default fails where read fails
  EXPECT_NE(takeMessage(in.readAvailable(out, count)), "");
  EXPECT_EQ(count, 2);
}

TEST(StreamDefaults, WriteTextStagesPiecesOf512)
{
  RecordingOutput out;
  const std::string as(600, 'A');
  ASSERT_EQ(out.writeText(as.c_str(), false), nullptr);
  EXPECT_EQ(out.sizes(), (std::vector<size_t>{512, 88}));

  RecordingOutput empty;
  ASSERT_EQ(empty.writeText("", false), nullptr);
  EXPECT_TRUE(empty.pieces.empty());
  ASSERT_EQ(empty.writeText("", true), nullptr);
  EXPECT_EQ(empty.bytes(), (Bytes{0}));

  // A sequence of several bytes never straddles two pieces.
  std::string narrow(511, 'B');
  narrow += '\xE9';
  RecordingOutput narrowOut;
  ASSERT_EQ(narrowOut.writeText(narrow.c_str(), true), nullptr);
  EXPECT_EQ(narrowOut.sizes(), (std::vector<size_t>{511, 3}));
  EXPECT_EQ(narrowOut.pieces[1], (Bytes{0xC3, 0xA9, 0}));

  std::vector<uint32_t> wide(509, 'C');
  wide.push_back(0x1F600);
  wide.push_back(0);
  RecordingOutput wideOut;
  ASSERT_EQ(wideOut.writeText(wide.data(), false), nullptr);
  EXPECT_EQ(wideOut.sizes(), (std::vector<size_t>{509, 4}));

  std::vector<uint32_t> dropped = {0x41, 0xDFFF, 0x42, 0};
  RecordingOutput droppedOut;
  ASSERT_EQ(droppedOut.writeText(dropped.data(), false), nullptr);
  EXPECT_EQ(droppedOut.bytes(), (Bytes{0x41, 0x42}));
}

TEST(StreamDefaults, WriteFailuresArePassedOn)
{
  RecordingOutput full;
  full.failAt = 1; // the length goes through, the bytes do not
  const std::vector<std::string> lines = takeLines(full.writeString(CString("abc")));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Target full.");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/WriteSeqBuffer.cpp( "), std::string::npos);

  RecordingOutput none;
  none.failAt = 0;
  CByteBuffer buffer;
  const std::vector<std::string> bufferLines = takeLines(none.writeBuffer(buffer));
  ASSERT_EQ(bufferLines.size(), 3u);
  EXPECT_NE(bufferLines[2].find("Sources/Core/Streams/OutputStream.cpp( "), std::string::npos);
}

struct SizedStream : zan::CPosStream
{
  uint64_t size;
  explicit SizedStream(uint64_t s) : size(s) {}
  CError* getPosition(uint64_t& position) override
  {
    position = size;
    return nullptr;
  }
  CError* setPosition(uint64_t) override { return nullptr; }
  CError* getSize(uint64_t& out) override
  {
    out = size;
    return nullptr;
  }
};

TEST(PosStream, IntegerReadsRefuseTwoGigabytes)
{
  SizedStream below((uint64_t(1) << 31) - 1);
  int32_t value = 0;
  ASSERT_EQ(below.getSizeInt(value), nullptr);
  EXPECT_EQ(value, 0x7FFFFFFF);
  value = 0;
  ASSERT_EQ(below.getPositionInt(value), nullptr);
  EXPECT_EQ(value, 0x7FFFFFFF);

  SizedStream at(uint64_t(1) << 31);
  value = 7;
  EXPECT_EQ(takeMessage(at.getSizeInt(value)), "The size of the stream is above allowed 2 GB.");
  EXPECT_EQ(takeMessage(at.getPositionInt(value)), "The size of the stream is above allowed 2 GB.");
  EXPECT_EQ(value, 7);
}

} // namespace
