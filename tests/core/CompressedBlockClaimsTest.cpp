// The sizes a compressed block claims come from outside: truncated and forged
// blocks, read from a file, copied from memory and decoded in place, must
// fail without the system being asked for more than the bytes the stream
// holds can give.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/Sqzr.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/LargestAllocation.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// Block tag written at the start of each built block and passed to the reader as the expected one.
constexpr uint32_t kId = 0x73727061;
// Pool chunks and the zip stream's input buffer: allocations any read makes.
constexpr uint64_t kReaderOwn = 1u << 20;
// 256 MiB, the largest size any case claims; its SQZR bound is the largest packed size used.
constexpr uint32_t kMostClaimed = 256u << 20;

// Appends v little-endian: 0x01020304 becomes 04 03 02 01.
void putU32(Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t adlerOf(const uint8_t* bytes, size_t n)
{
  return uint32_t(adler32(adler32(0, nullptr, 0), bytes, uInt(n)));
}

// Twelve-byte header (tag, claimed size, Adler-32 of the size's four bytes) then the deflate
// stream; a matching checksum leaves the claim and the stream as each case's only defects.
Bytes zlibBlock(uint32_t size, const Bytes& stream)
{
  Bytes b;
  putU32(b, kId);
  putU32(b, size);
  putU32(b, adlerOf(b.data() + 4, 4));
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

// Sixteen-byte header: tag, unpacked size, packed size and an Adler-32 over the two sizes, then
// the packed bytes.
Bytes sqzrBlock(uint32_t size, uint32_t packedSize, const Bytes& packed)
{
  Bytes b;
  putU32(b, kId);
  putU32(b, size);
  putU32(b, packedSize);
  putU32(b, adlerOf(b.data() + 4, 8));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// zlib format at level 5 in a buffer of compressBound bytes, trimmed to what compress2 wrote.
Bytes deflated(const Bytes& input)
{
  uLongf n = compressBound(uLong(input.size()));
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, input.data(), uLong(input.size()), 5), Z_OK);
  out.resize(n);
  return out;
}

Bytes squeezed(const Bytes& input)
{
  Bytes out(size_t(zan::boundSQZR(int64_t(input.size()))));
  out.resize(size_t(zan::compressSQZR(input.data(), int32_t(input.size()), out.data(), int32_t(out.size()))));
  return out;
}

// First n bytes of b; n must not exceed b.size().
Bytes head(const Bytes& b, size_t n)
{
  return Bytes(b.begin(), b.begin() + long(n));
}

enum class Reader
{
  file,
  copying,
  inPlace
};

const char* nameOf(Reader r)
{
  return r == Reader::file ? "file" : r == Reader::copying ? "copying memory" : "memory in place";
}

struct Case
{
  const char* label;
  Bytes bytes;
};

} // namespace

class CompressedBlockClaims : public ::testing::Test
{
protected:
  // Reads one block through the chosen reader, watching the system
  // allocator; the report's message comes back ("" on success).
  std::string readThrough(Reader reader, const Bytes& bytes, bool sqzr, size_t& largest)
  {
    zan::CByteBuffer data;
    zan::CFileReader file;
    if (reader == Reader::file) {
      // The file reader needs the bytes on disk; the temp folder holds them.
      const std::string path = mFolder.writeFile("block", std::string(bytes.begin(), bytes.end()));
      EXPECT_EQ(file.open(zan::CString(path.c_str()), false), nullptr);
    }
    // Both memory readers are built each call, but only the selected one is read.
    zan::CMemoryReader copying(bytes.data(), int32_t(bytes.size()));
    zan::CMemoryReaderStatic inPlace(bytes.data(), int32_t(bytes.size()));
    zan::CInputStream& stream = reader == Reader::file      ? static_cast<zan::CInputStream&>(file)
                                : reader == Reader::copying ? static_cast<zan::CInputStream&>(copying)
                                                            : static_cast<zan::CInputStream&>(inPlace);
    // Watches only the read itself, so writing the file and building the readers stay out of the
    // largest allocation.
    zantest::LargestAllocation watch;
    const std::string message =
        takeMessage(sqzr ? stream.readCompressedDataSQZR(data, kId) : stream.readCompressedData(data, kId));
    largest = watch.largest();
    if (reader == Reader::file) {
      EXPECT_EQ(file.close(), nullptr);
    }
    return message;
  }

  zantest::TempFolder mFolder;
};

TEST_F(CompressedBlockClaims, ZlibBlocksAllocateWhatTheirBytesCanInflateTo)
{
  // 8 MiB of zeros deflates to under 64 KiB, so the 8 MiB claim is true for the whole stream but
  // far beyond what a cut part can inflate to.
  const Bytes zeros(8u << 20, 0);
  const Bytes stream = deflated(zeros);
  ASSERT_LT(stream.size(), 64u << 10);
  const std::vector<Case> cases = {
      {"cut after 200 bytes of its stream", head(zlibBlock(uint32_t(zeros.size()), stream), 12 + 200)},
      {"cut after its header", zlibBlock(uint32_t(zeros.size()), {})},
      {"256 MiB claimed by a stream of 3 bytes", zlibBlock(kMostClaimed, deflated({1, 2, 3}))},
  };
  for (const Case& c : cases) {
    for (Reader r : {Reader::file, Reader::copying, Reader::inPlace}) {
      SCOPED_TRACE(std::string(c.label) + ", " + nameOf(r));
      size_t largest = 0;
      EXPECT_NE(readThrough(r, c.bytes, false, largest), "");
      // Deflate expands by at most about 1032 to 1, so the stream bytes after the 12-byte header
      // bound the output: the 200-byte cut allows 206400 bytes plus kReaderOwn, a header-only
      // block kReaderOwn alone.
      EXPECT_LE(largest, (c.bytes.size() - 12) * 1032 + kReaderOwn);
    }
  }
  // The whole block still reads, through every reader.
  for (Reader r : {Reader::file, Reader::copying, Reader::inPlace}) {
    SCOPED_TRACE(nameOf(r));
    size_t largest = 0;
    EXPECT_EQ(readThrough(r, zlibBlock(uint32_t(zeros.size()), stream), false, largest), "");
  }
}

TEST_F(CompressedBlockClaims, SqzrBlocksAllocateNothingTheirPackedBytesCannotGive)
{
  // Seeded noise is the same every run and does not compress, so packed is larger than its input
  // and its claimed sizes are real.
  std::mt19937 random(7);
  Bytes noise(4u << 20);
  for (auto& b : noise)
    b = uint8_t(random());
  const Bytes packed = squeezed(noise);
  ASSERT_GT(packed.size(), noise.size());
  const Bytes small = squeezed({'a', 'b', 'c'});
  const uint32_t packedCap = uint32_t(zan::boundSQZR(kMostClaimed));
  const std::vector<Case> cases = {
      {"cut after 100 packed bytes", head(sqzrBlock(uint32_t(noise.size()), uint32_t(packed.size()), packed), 16 + 100)},
      {"cut after its header", sqzrBlock(uint32_t(noise.size()), uint32_t(packed.size()), {})},
      {"both sizes at their caps", sqzrBlock(kMostClaimed, packedCap, head(packed, 20))},
      {"256 MiB claimed by 11 packed bytes", sqzrBlock(kMostClaimed, uint32_t(small.size()), small)},
      {"256 MiB claimed by 100 packed bytes of noise", sqzrBlock(kMostClaimed, 100, head(noise, 100))},
  };
  for (const Case& c : cases) {
    for (Reader r : {Reader::file, Reader::copying, Reader::inPlace}) {
      SCOPED_TRACE(std::string(c.label) + ", " + nameOf(r));
      size_t largest = 0;
      EXPECT_NE(readThrough(r, c.bytes, true, largest), "");
      // Nothing may be sized from a claim: the largest allocation stays within the block's own
      // bytes plus kReaderOwn.
      EXPECT_LE(largest, c.bytes.size() + kReaderOwn);
    }
  }
  for (Reader r : {Reader::file, Reader::copying, Reader::inPlace}) {
    SCOPED_TRACE(nameOf(r));
    size_t largest = 0;
    EXPECT_EQ(readThrough(r, sqzrBlock(uint32_t(noise.size()), uint32_t(packed.size()), packed), true, largest), "");
  }
}

// Decoding without output gives the decoder's own result for every stream,
// its cut-short and altered forms included: the reader refuses a claim by it
// before sizing anything.
TEST(SqzrMeasure, AgreesWithTheDecoder)
{
  std::mt19937 random(11);
  std::vector<Bytes> streams;
  // Text drawn from the 13 characters of a fixed phrase gives compressible streams of four
  // lengths.
  for (size_t n : {3u, 40u, 300u, 5000u}) {
    Bytes text(n);
    for (size_t i = 0; i < n; ++i)
      text[i] = uint8_t("reverb decay "[random() % 13]);
    streams.push_back(squeezed(text));
  }
  // A format-2 stream, and one with an offset below the smallest.
  streams.push_back({0x25, 0x49, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x95, 0x00, 0x09,
                     0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61});
  streams.push_back({0x35, 0xC9, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x55, 0x00, 0x09,
                     0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61});
  Bytes out(size_t(1) << 20);
  for (const Bytes& whole : streams) {
    // The step grows with the cut (1 below 16, 2 from 16 to 31, and so on), testing every short
    // prefix and a spread of long ones.
    for (size_t cut = 0; cut <= whole.size(); cut += 1 + cut / 16) {
      Bytes stream = head(whole, cut);
      // Odd cuts above 2 also flip one bit of the middle byte, bit cut % 8: cut 5 flips bit 5 of
      // byte 2.
      if (cut > 2 && (cut & 1))
        stream[cut / 2] ^= uint8_t(1 << (cut % 8));
      // Output limits range from none to the whole 1 MiB buffer; for each, measureSQZR must return
      // exactly what decodeSQZR does.
      for (int32_t size : {0, 3, 27, 40, 300, 5000, 1 << 20}) {
        const int32_t decoded = zan::decodeSQZR(stream.data(), int32_t(stream.size()), out.data(), size);
        ASSERT_EQ(zan::measureSQZR(stream.data(), int32_t(stream.size()), size), decoded)
            << "stream " << whole.size() << " cut " << cut << " size " << size;
      }
    }
  }
}
