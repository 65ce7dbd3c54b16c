// SQZR: the compressor's exact output, both decoders, and the block reader
// and writer around them.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/Sqzr.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/StreamTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::CMemoryReader;
using zan::CMemoryReaderStatic;
using zantest::bufferOf;
using zantest::bytesOf;
using zantest::RecordingOutput;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes repeat(uint8_t value, size_t n)
{
  return Bytes(n, value);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes compress(const Bytes& input)
{
  Bytes out(size_t(zan::boundSQZR(int64_t(input.size()))));
  const int32_t n = zan::compressSQZR(input.data(), int32_t(input.size()), out.data(), int32_t(out.size()));
  out.resize(size_t(n));
  return out;
}

// Decodes from a heap copy of exactly the stream's size, so the address
// sanitizer sees any read past it.
int32_t decode3(const Bytes& stream, int32_t capacity, Bytes* output = nullptr)
{
  Bytes exact(stream);
  Bytes out(static_cast<size_t>(capacity));
  int32_t written = 0;
  const int32_t r = zan::decodeSQZRFormat3(exact.data(), out.data(), int32_t(exact.size()), capacity, &written);
  if (output)
    *output = out;
  return r;
}

void putU32(Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}

// A whole block: ID, sizes, their check value, the packed stream.
Bytes block(uint32_t id, uint32_t size, const Bytes& packed, uint32_t packedSize)
{
  Bytes b;
  putU32(b, id);
  putU32(b, size);
  putU32(b, packedSize);
  putU32(b, uint32_t(adler32(adler32(0, nullptr, 0), b.data() + 4, 8)));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

Bytes block(uint32_t id, uint32_t size, const Bytes& packed)
{
  return block(id, size, packed, uint32_t(packed.size()));
}

Bytes written(zan::CWriteSeqBuffer& out)
{
  Bytes b(out.getSize());
  out.copyTo(b.data());
  return b;
}

constexpr uint32_t kId = 0x7A717273;

TEST(SqzrCompressor, ExactStreams)
{
  Bytes abcdefgh8;
  for (int i = 0; i < 8; ++i)
    for (char c : std::string("abcdefgh"))
      abcdefgh8.push_back(uint8_t(c));
  const Bytes a9 = repeat(0x61, 9);
  struct Case
  {
    const char* label;
    Bytes input;
    Bytes packed;
  };
  const std::vector<Case> cases = {
      {"3 bytes padded", {0x61, 0x62, 0x63}, {0x35, 0x03, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0}},
      {"10 bytes", {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39},
       {0x35, 0x0A, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39}},
      {"16 bytes, count extension", repeat(0x61, 16), concat({{0x35, 0x00, 0x00}, repeat(0x61, 16)})},
      {"40 bytes, two references", repeat(0x61, 40), concat({{0x35, 0x49}, a9, {0x95, 0x00, 0x99, 0x04, 0x09}, a9})},
      {"long reference at offset 32", abcdefgh8,
       {0x35, 0x08, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x95, 0x00, 0x1D, 0x04,
        0x10, 0x08, 0x01, 0x09, 0x68, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes packed = compress(c.input);
    EXPECT_EQ(packed, c.packed);
    Bytes back;
    EXPECT_EQ(decode3(packed, int32_t(c.input.size()), &back), int32_t(c.input.size()));
    EXPECT_EQ(back, c.input);
  }
}

TEST(SqzrCompressor, BoundAndRefusals)
{
  EXPECT_EQ(zan::boundSQZR(0), 16);
  EXPECT_EQ(zan::boundSQZR(1), 19);
  EXPECT_EQ(zan::boundSQZR(100), 122);
  EXPECT_EQ(zan::boundSQZR(1000), 1065);
  const Bytes input = repeat(7, 100);
  Bytes out(200);
  EXPECT_EQ(zan::compressSQZR(input.data(), 100, out.data(), 121), 0) << "capacity below the bound";
  EXPECT_EQ(zan::compressSQZR(input.data(), 0, out.data(), 200), 0);
}

TEST(SqzrDecoder, FormatsAndFailureCodes)
{
  const Bytes a9 = repeat(0x61, 9);
  const Bytes format2 = concat({{0x25, 0x49}, a9, {0x95, 0x00, 0x09}, a9});
  Bytes out(27);
  int32_t written = 0;
  EXPECT_EQ(zan::decodeSQZRFormat2(format2.data(), out.data(), int32_t(format2.size()), 27, &written), 27);
  EXPECT_EQ(out, repeat(0x61, 27));
  Bytes format3 = format2;
  format3[0] = 0x35;
  EXPECT_EQ(zan::decodeSQZR(format3.data(), int32_t(format3.size()), out.data(), 27), 27);
  EXPECT_EQ(out, repeat(0x61, 27));

  // Literal block of 9 then a reference whose offset is 7 (field 1, carry 3).
  const Bytes offset7 = concat({{0x35, 0xC9}, a9, {0x55, 0x00, 0x09}, a9});
  struct Case
  {
    const char* label;
    Bytes stream;
    int32_t capacity;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"offset 7", offset7, 27, zan::kSqzrBadOffset},
      {"offset before the output", concat({{0x35, 0x09}, a9, {0x95, 0x08, 0x09}, a9}), 27, zan::kSqzrBadOffset},
      {"too short", {0x35, 0x01, 0x61, 0, 0, 0, 0, 0, 0}, 1, zan::kSqzrShortStream},
      {"ten bytes hold nothing", {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"ten bytes for one byte", {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, zan::kSqzrShortOutput},
      {"literal past the stream", {0x35, 0x0F, 0x61, 0, 0, 0, 0, 0, 0, 0, 0}, 15, zan::kSqzrShortStream},
      {"literal past the capacity", {0x35, 0x03, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0}, 2, zan::kSqzrOverflow},
      {"reference past the capacity", format3, 20, zan::kSqzrOverflow},
      {"stream ends early", format3, 28, zan::kSqzrShortOutput},
      {"trailing zeros in the margin", concat({{0x35, 0x49}, a9, {0x95, 0x00, 0x09}, a9, {0, 0, 0}}), 27, 27},
      // Five-byte extensions: the fifth adds bits 28 and up; nothing wraps.
      {"huge literal count", concat({{0x35, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, repeat(0, 12)}), 100,
       zan::kSqzrShortStream},
      {"huge reference length", concat({{0x35, 0x09}, a9, {0x90, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, a9}), 1 << 20,
       zan::kSqzrOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode3(c.stream, c.capacity), c.result);
  }
  Bytes unknown = format3;
  unknown[0] = 0x45;
  EXPECT_EQ(zan::decodeSQZR(unknown.data(), int32_t(unknown.size()), out.data(), 27), zan::kSqzrUnknownFormat);
}

TEST(SqzrDecoder, Format2OverlapRules)
{
  // 80 literal bytes, then a reference of length 20 at offset 10 (overlapping).
  Bytes lits;
  for (int i = 0; i < 80; ++i)
    lits.push_back(uint8_t('A' + i % 26));
  // The literal header's top bits carry offset bits 0-1, the reference's
  // field the rest (shifted by 2).
  auto stream = [&](uint8_t literalHead, uint8_t head, Bytes refTail) {
    return concat({{0x25, literalHead, 80 - 16}, lits, {head}, refTail, {0x09}, repeat(0x61, 9)});
  };
  Bytes out(300);
  auto run = [&](const Bytes& s, int32_t capacity) {
    Bytes exact(s);
    return zan::decodeSQZRFormat2(exact.data(), out.data(), int32_t(exact.size()), capacity, nullptr);
  };
  // Short reference of length 19 at offset 10.
  const Bytes shortRef = stream(0x80, uint8_t(0x80 | 0x10 | 15), {0x00});
  EXPECT_EQ(run(shortRef, 80 + 19 + 9 + 64), zan::kSqzrShortOutput) << "far from the end: decoded";
  EXPECT_EQ(run(shortRef, 80 + 19 + 9), zan::kSqzrBadOffset) << "overlap near the end";
  // Long references of length 25: never overlapping below offset 16.
  EXPECT_EQ(run(stream(0x80, uint8_t(0x80 | 0x10), {0x00, 0x05}), 80 + 25 + 9 + 100), zan::kSqzrBadOffset);
  const Bytes long16 = stream(0x00, 0x10, {0x01, 0x05});
  EXPECT_EQ(run(long16, 80 + 25 + 9), zan::kSqzrBadOffset) << "ends near the end";
  EXPECT_EQ(run(long16, 80 + 25 + 9 + 64), zan::kSqzrShortOutput);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(out[size_t(80 + i)], lits[size_t(64 + i % 16)]);
}

TEST(SqzrDecoder, TruncatedStreamsStayInside)
{
  std::mt19937 random(5);
  Bytes input(3000);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = uint8_t(i % 97 < 50 ? 'x' : random() % 4);
  const Bytes packed = compress(input);
  ASSERT_GT(packed.size(), 0u);
  for (size_t n = 0; n < packed.size(); ++n) {
    const Bytes cut(packed.begin(), packed.begin() + long(n));
    EXPECT_LT(decode3(cut, int32_t(input.size())), 0) << n;
  }
}

TEST(SqzrBlock, EmptyAndHeaderFailures)
{
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(out.writeCompressedDataSQZR(CByteBuffer(), kId), nullptr);
  const Bytes empty = written(out);
  EXPECT_EQ(empty, block(kId, 0, {}));
  CByteBuffer data = bufferOf({1, 2, 3});
  CMemoryReader reader(empty.data(), int32_t(empty.size()));
  ASSERT_EQ(reader.readCompressedDataSQZR(data, kId), nullptr);
  EXPECT_EQ(data.size(), 0u);

  struct Case
  {
    const char* label;
    Bytes bytes;
    std::string message;
  };
  Bytes badCheck = block(kId, 3, compress({1, 2, 3}));
  badCheck[4] = 4;
  const uint32_t altered = uint32_t(adler32(adler32(0, nullptr, 0), badCheck.data() + 4, 8));
  Bytes stored(badCheck.begin() + 12, badCheck.begin() + 16);
  uint32_t storedValue;
  std::memcpy(&storedValue, stored.data(), 4);
  const std::vector<Case> cases = {
      {"other ID", block(0x01020304, 3, compress({1, 2, 3})),
       "Invalid ID encountered when reading compressed data (expected " + std::to_string(int32_t(kId)) + ", read " +
           std::to_string(0x01020304) + ")."},
      {"sizes altered", badCheck,
       "Invalid CRC encountered when reading compressed data (expected " + std::to_string(int32_t(storedValue)) +
           ", read " + std::to_string(int32_t(altered)) + ")."},
      {"N = 5 with P = 0", block(kId, 5, {}), "Invalid uncompressed data (expected 5 bytes, read -1)."},
      {"offset 7",
       block(kId, 27, concat({{0x35, 0xC9}, repeat(0x61, 9), {0x55, 0x00, 0x09}, repeat(0x61, 9)})),
       "Invalid uncompressed data (expected 27 bytes, read -4)."},
      {"format 4", block(kId, 3, {0x45, 0x03, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0}),
       "Invalid uncompressed data (expected 3 bytes, read -6)."},
      {"packed size of 2 GB", block(kId, 3, {}, 0x80000000u), "Invalid uncompressed data (expected 3 bytes, read -1)."},
      {"N of 2 GB", block(kId, 0x80000000u, {}),
       "Compressed block too large (2147483648 bytes, 0 packed; at most 268435456 and 281218114)."},
      {"N above 256 MiB", block(kId, (256u << 20) + 1, {}),
       "Compressed block too large (268435457 bytes, 0 packed; at most 268435456 and 281218114)."},
      {"P above its cap", block(kId, 3, {}, 0x7FFFFFFFu),
       "Compressed block too large (3 bytes, 2147483647 packed; at most 268435456 and 281218114)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CByteBuffer target = bufferOf({9, 9});
    CMemoryReaderStatic inPlace(c.bytes.data(), int32_t(c.bytes.size()));
    EXPECT_EQ(takeMessage(inPlace.readCompressedDataSQZR(target, kId)), c.message);
  }
  // Every refusal, a stream that cannot give the size it claims included,
  // leaves the buffer untouched (nothing is sized before the packed bytes
  // are tried); each is a message with its one location line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CByteBuffer target = bufferOf({9, 9});
    CMemoryReader reader(c.bytes.data(), int32_t(c.bytes.size()));
    EXPECT_EQ(takeLines(reader.readCompressedDataSQZR(target, kId)).size(), 2u);
    EXPECT_EQ(bytesOf(target), Bytes({9, 9}));
  }
  // A header cut short: the reader's report and one location line.
  const Bytes cut(cases[0].bytes.begin(), cases[0].bytes.begin() + 10);
  CMemoryReader cutReader(cut.data(), int32_t(cut.size()));
  CByteBuffer target;
  const std::vector<std::string> lines = takeLines(cutReader.readCompressedDataSQZR(target, 0x01020304));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Premature end of memory resource while reading (pos 4, count 8, size 10).");
}

TEST(SqzrBlock, InPlaceReaderStaysInsideItsBytes)
{
  const Bytes input = repeat(0x33, 300);
  Bytes whole = block(kId, 300, compress(input));
  // Every cut of the packed bytes: the block claims more than the reader
  // holds and fails without decoding past its end.
  for (size_t keep = 16; keep < whole.size(); ++keep) {
    SCOPED_TRACE(keep);
    Bytes cut(whole.begin(), whole.begin() + long(keep));
    CByteBuffer data;
    CMemoryReaderStatic inPlace(cut.data(), int32_t(cut.size()));
    EXPECT_NE(takeMessage(inPlace.readCompressedDataSQZR(data, kId)), "");
    CMemoryReader copying(cut.data(), int32_t(cut.size()));
    EXPECT_NE(takeMessage(copying.readCompressedDataSQZR(data, kId)), "");
  }
}

TEST(SqzrBlock, PackedBytesPastTheEndAreRefusedBeforeReading)
{
  // Held in memory (a static reader's bytes), the packed bytes would be
  // decoded where they lie: the reader's skip reports the end. A stream that
  // knows its size but gives no bytes in memory (a plain memory reader, or a
  // static one whose header ends it) is refused before the packed bytes are
  // copied. Either way the buffer keeps its content.
  const Bytes whole = block(kId, 300, compress(repeat(0x33, 300)));
  const uint32_t packed = uint32_t(whole.size() - 16);
  const std::string count = std::to_string(packed);
  struct Case
  {
    size_t keep;
    bool inPlace;
    std::string message;
  };
  const Case cases[] = {
      {16, true, "Packed length " + count + " beyond the 0 bytes left."},
      {20, true, "Premature end of memory resource while skipping (pos 16, count " + count + ", size 20)."},
      {16, false, "Packed length " + count + " beyond the 0 bytes left."},
      {20, false, "Packed length " + count + " beyond the 4 bytes left."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keep) + (c.inPlace ? " in place" : " copied"));
    const Bytes cut(whole.begin(), whole.begin() + long(c.keep));
    CByteBuffer data = bufferOf({9, 9});
    CMemoryReaderStatic inPlace(cut.data(), int32_t(cut.size()));
    CMemoryReader copying(cut.data(), int32_t(cut.size()));
    CMemoryReader& reader = c.inPlace ? inPlace : copying;
    const std::vector<std::string> lines = takeLines(reader.readCompressedDataSQZR(data, kId));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(bytesOf(data), Bytes({9, 9}));
  }
}

TEST(SqzrBlock, WriterPassesTargetFailures)
{
  for (int failAt : {0, 1, 2, 3}) {
    SCOPED_TRACE(failAt);
    RecordingOutput target;
    target.failAt = failAt;
    const std::vector<std::string> lines = takeLines(target.writeCompressedDataSQZR(bufferOf(repeat(7, 100)), kId));
    ASSERT_EQ(lines.size(), 3u) << "the target's report and one location line";
    EXPECT_EQ(lines[0], "Target full.");
    EXPECT_NE(lines[2].find("Sources/Core/Streams/OutputStream.cpp( "), std::string::npos);
  }
}

TEST(SqzrBlock, WriterReportsAMissingHashTable)
{
  const auto saved = zan::gSqzrTableAlloc;
  zan::gSqzrTableAlloc = [](std::size_t) -> void* { return nullptr; };
  zan::CWriteSeqBuffer out;
  const std::string message = takeMessage(out.writeCompressedDataSQZR(bufferOf(repeat(1, 100)), kId));
  zan::gSqzrTableAlloc = saved;
  EXPECT_EQ(message, "Unable to compress 100 bytes.");
  EXPECT_EQ(out.getSize(), 0u) << "no partial block";
  // Short inputs need no table.
  zan::CWriteSeqBuffer small;
  zan::gSqzrTableAlloc = [](std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(small.writeCompressedDataSQZR(bufferOf(repeat(1, 15)), kId), nullptr);
  zan::gSqzrTableAlloc = saved;
}

// Inputs of several kinds and sizes written as blocks and read back both in
// place and through a copy.
TEST(SqzrBlock, RoundTrips)
{
  std::mt19937 random(42);
  std::vector<std::pair<std::string, Bytes>> inputs;
  for (size_t n : {1u, 8u, 9u, 15u, 16u, 17u, 300u, 4096u, 65537u, 1u << 20}) {
    Bytes noise(n);
    for (auto& b : noise)
      b = uint8_t(random());
    inputs.emplace_back("random " + std::to_string(n), noise);
    Bytes text;
    const char* words[] = {"reverb ", "decay ", "early ", "late ", "diffusion ", "size ", "\n"};
    while (text.size() < n) {
      const char* w = words[random() % 7];
      text.insert(text.end(), w, w + std::strlen(w));
    }
    text.resize(n);
    inputs.emplace_back("text " + std::to_string(n), text);
    Bytes image(n);
    for (size_t i = 0; i < n; ++i)
      image[i] = uint8_t((i % 256) < 128 ? (i / 1024) * 3 : 255 - (i % 7)); // rows of gradients
    inputs.emplace_back("image " + std::to_string(n), image);
  }
  inputs.emplace_back("one value, 300", repeat(0xAB, 300));
  inputs.emplace_back("zeros, 1 MB", repeat(0, 1u << 20));
  // Far offsets: a block repeated after more than 2^18 bytes of noise.
  Bytes far(700000);
  for (auto& b : far)
    b = uint8_t(random());
  std::memcpy(far.data() + 600000, far.data() + 1000, 5000);
  inputs.emplace_back("far repeat", far);

  for (const auto& input : inputs) {
    SCOPED_TRACE(input.first);
    zan::CWriteSeqBuffer out;
    ASSERT_EQ(out.writeCompressedDataSQZR(bufferOf(input.second), kId), nullptr);
    const Bytes bytes = written(out);
    EXPECT_LE(int64_t(bytes.size()) - 16, zan::boundSQZR(int64_t(input.second.size())));
    CByteBuffer back;
    CMemoryReaderStatic inPlace(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(takeMessage(inPlace.readCompressedDataSQZR(back, kId)), "");
    EXPECT_TRUE(bytesOf(back) == input.second);
    uint64_t position = 0;
    ASSERT_EQ(inPlace.getPosition(position), nullptr);
    EXPECT_EQ(position, bytes.size());
    CMemoryReader copying(bytes.data(), int32_t(bytes.size()));
    CByteBuffer again;
    ASSERT_EQ(takeMessage(copying.readCompressedDataSQZR(again, kId)), "");
    EXPECT_TRUE(bytesOf(again) == input.second);
  }
}

} // namespace
