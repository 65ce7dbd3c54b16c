// The sequential write buffer and the buffered output stream.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/OutputBufStream.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::COutputBufStream;
using zan::CString;
using zan::CWriteSeqBuffer;
using zantest::RecordingOutput;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// Capacity of each block (the current one's from the buffer) and the count
// of each closed one.
std::vector<uint32_t> blockSizes(const CWriteSeqBuffer& buffer)
{
  std::vector<uint32_t> sizes;
  const auto& blocks = buffer.blocks();
  // Every block but the last is closed and reports its filled count; the last reports the buffer's
  // capacity instead.
  for (int32_t i = 0; i + 1 < blocks.count(); ++i)
    sizes.push_back(blocks[i].count);
  sizes.push_back(buffer.capacity());
  return sizes;
}

Bytes pattern(size_t n)
{
  Bytes bytes(n);
  // Adding i/251 keeps the pattern from repeating every 256 bytes, so misplaced blocks show up in
  // comparisons.
  for (size_t i = 0; i < n; ++i)
    bytes[i] = uint8_t(i * 31 + i / 251);
  return bytes;
}

Bytes contentOf(const CWriteSeqBuffer& buffer)
{
  Bytes out(buffer.getSize());
  buffer.copyTo(out.data());
  return out;
}

TEST(WriteSeqBuffer, NewBufferIsEmpty)
{
  CWriteSeqBuffer buffer;
  EXPECT_EQ(buffer.getSize(), 0u);
  // Copied into an empty vector's null storage.
  EXPECT_EQ(contentOf(buffer), Bytes());
  RecordingOutput out;
  ASSERT_EQ(buffer.writeTo(&out), nullptr);
  // Even an empty buffer hands the output one zero-length write.
  EXPECT_EQ(out.sizes(), (std::vector<size_t>{0}));
  CByteBuffer moved;
  // Sized to 10 first, so the test shows that getData sets the size rather than leaving it.
  moved.setSize(10);
  buffer.getData(moved);
  EXPECT_EQ(moved.size(), 0u);
}

TEST(WriteSeqBuffer, BlocksGrowFromSmallToLarge)
{
  CWriteSeqBuffer singles;
  for (int i = 0; i < 1025; ++i) {
    const uint8_t byte = uint8_t(i);
    ASSERT_EQ(singles.write(&byte, 1), nullptr);
  }
  // The first block holds 1024 bytes; the 1025th byte opens a 2048-byte block with 2047 bytes
  // left.
  EXPECT_EQ(blockSizes(singles), (std::vector<uint32_t>{1024, 2048}));
  EXPECT_EQ(singles.freeBytes(), 2047u);

  CWriteSeqBuffer hundreds;
  const Bytes bytes = pattern(20000);
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(hundreds.write(bytes.data() + i * 100, 100), nullptr);
  // Blocks go 1024, then five of 2048, then one of 32768. That is 1024 + 5×2048 = 11264 bytes
  // before the last block, which holds 20000 − 11264 = 8736 and leaves 32768 − 8736 = 24032 free.
  EXPECT_EQ(blockSizes(hundreds), (std::vector<uint32_t>{1024, 2048, 2048, 2048, 2048, 2048, 32768}));
  EXPECT_EQ(hundreds.freeBytes(), 24032u);
  EXPECT_EQ(hundreds.getSize(), 20000u);
  EXPECT_EQ(contentOf(hundreds), bytes);

  RecordingOutput out;
  ASSERT_EQ(hundreds.writeTo(&out), nullptr);
  // Each closed block goes out as one piece, and the last block goes out as its filled part only.
  EXPECT_EQ(out.sizes(), (std::vector<size_t>{1024, 2048, 2048, 2048, 2048, 2048, 8736}));
  EXPECT_EQ(out.bytes(), bytes);
}

TEST(WriteSeqBuffer, LargeWriteGetsOneBlockForItsRest)
{
  CWriteSeqBuffer buffer;
  const Bytes bytes = pattern(5000);
  ASSERT_EQ(buffer.write(bytes.data(), 5000), nullptr);
  // The 5000 bytes fill the first 1024, and the remaining 3976 get one block of exactly that size,
  // leaving nothing free.
  EXPECT_EQ(blockSizes(buffer), (std::vector<uint32_t>{1024, 3976}));
  EXPECT_EQ(buffer.freeBytes(), 0u);
  EXPECT_EQ(contentOf(buffer), bytes);
  // Nothing fits any more: the next write starts a standard block.
  ASSERT_EQ(buffer.write(bytes.data(), 1), nullptr);
  EXPECT_EQ(blockSizes(buffer), (std::vector<uint32_t>{1024, 3976, 2048}));
}

TEST(WriteSeqBuffer, GetDataMovesEverythingOut)
{
  CWriteSeqBuffer buffer;
  const Bytes bytes = pattern(3000);
  ASSERT_EQ(buffer.write(bytes.data(), 3000), nullptr);
  CByteBuffer moved;
  buffer.getData(moved);
  ASSERT_EQ(moved.size(), 3000u);
  EXPECT_EQ(Bytes(moved.data(), moved.data() + 3000), bytes);
  EXPECT_EQ(buffer.getSize(), 0u);
  // One empty block remains after the move.
  EXPECT_EQ(buffer.blocks().count(), 1);

  ASSERT_EQ(buffer.write(bytes.data(), 10), nullptr);
  // After getData the buffer starts over with a 1024-byte first block.
  EXPECT_EQ(blockSizes(buffer), (std::vector<uint32_t>{1024}));
  EXPECT_EQ(contentOf(buffer), Bytes(bytes.begin(), bytes.begin() + 10));

  buffer.clear();
  EXPECT_EQ(buffer.getSize(), 0u);
  // clear leaves the first block's full 1024 bytes free.
  EXPECT_EQ(buffer.freeBytes(), 1024u);
}

// A sequence that does not fit the rest of a block goes whole into the next.
TEST(WriteSeqBuffer, TextNeverSplitsASequence)
{
  CWriteSeqBuffer buffer;
  // The 1021 bytes leave 3 free in the first block, too few for the 4-byte first sequence.
  const Bytes filler(1021, 'x');
  ASSERT_EQ(buffer.write(filler.data(), 1021), nullptr);
  const uint32_t text[] = {0x1F600, 0x20AC, 0};
  ASSERT_EQ(buffer.writeText(text, true), nullptr);
  // The closed block reports 1021, not 1024, because its unused tail is not counted.
  EXPECT_EQ(blockSizes(buffer), (std::vector<uint32_t>{1021, 2048}));
  const auto& blocks = buffer.blocks();
  // The 4-byte and 3-byte UTF-8 sequences and the terminator asked for by true sit at the start of
  // the new block.
  EXPECT_EQ(Bytes(blocks[1].data, blocks[1].data + 8), (Bytes{0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82, 0xAC, 0}));

  CWriteSeqBuffer narrow;
  const Bytes almost(1023, 'y');
  ASSERT_EQ(narrow.write(almost.data(), 1023), nullptr);
  // Narrow text is taken one byte per code point, so 0xE9 becomes two UTF-8 bytes. With one byte
  // left in the block, the pair moves to the next one, and the size is 1023 + 2 + 1 with no
  // terminator.
  ASSERT_EQ(narrow.writeText("\xE9Z", false), nullptr);
  EXPECT_EQ(blockSizes(narrow), (std::vector<uint32_t>{1023, 2048}));
  EXPECT_EQ(narrow.getSize(), 1026u);
  const Bytes all = contentOf(narrow);
  EXPECT_EQ(Bytes(all.end() - 3, all.end()), (Bytes{0xC3, 0xA9, 'Z'}));
}

TEST(WriteSeqBuffer, StringsEncodedHereReadBack)
{
  CWriteSeqBuffer buffer;
  const CString wide = zantest::wideOf({0x48, 0x20AC, 0x1F600});
  ASSERT_EQ(buffer.writeString(CString("first")), nullptr);
  ASSERT_EQ(buffer.writeString(wide), nullptr);
  const Bytes bytes = contentOf(buffer);
  // Read back with the memory reader, so whatever framing writeString adds must match readString.
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  CString a;
  CString b;
  ASSERT_EQ(reader.readString(a), nullptr);
  ASSERT_EQ(reader.readString(b), nullptr);
  EXPECT_EQ(a, CString("first"));
  EXPECT_EQ(zantest::unitsOf(b), U"H\u20AC\U0001F600");
}

TEST(WriteSeqBuffer, WriteToStopsAtTheFirstFailure)
{
  CWriteSeqBuffer buffer;
  const Bytes bytes = pattern(4000);
  ASSERT_EQ(buffer.write(bytes.data(), 4000), nullptr);
  RecordingOutput out;
  // The output fails on its piece at index 1, after the first 1024 bytes went out.
  out.failAt = 1;
  const std::vector<std::string> lines = takeLines(buffer.writeTo(&out));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Target full.");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/WriteSeqBuffer.cpp( "), std::string::npos);
  EXPECT_EQ(out.sizes(), (std::vector<size_t>{1024}));
  // writeTo does not consume the buffer, so all 4000 bytes stay.
  EXPECT_EQ(buffer.getSize(), 4000u);
}

TEST(OutputBufStream, PassesLargePiecesOn)
{
  RecordingOutput target;
  COutputBufStream stream;
  ASSERT_EQ(stream.open(&target), nullptr);
  const Bytes bytes = pattern(40100);
  ASSERT_EQ(stream.write(bytes.data(), 100), nullptr);
  // The 100 bytes stay in the stream's own buffer.
  EXPECT_TRUE(target.pieces.empty());
  ASSERT_EQ(stream.write(bytes.data() + 100, 40000), nullptr);
  // The 100 + 40000 bytes fill the 32768-byte buffer, which goes out, and the remaining 40100 −
  // 32768 = 7332 wait.
  EXPECT_EQ(target.sizes(), (std::vector<size_t>{32768}));
  EXPECT_EQ(stream.waitingBytes(), 7332);
  ASSERT_EQ(stream.flush(), nullptr);
  EXPECT_EQ(target.sizes(), (std::vector<size_t>{32768, 7332}));
  EXPECT_EQ(target.bytes(), bytes);

  // The rest of a write at least as large as the buffer goes straight on.
  RecordingOutput direct;
  COutputBufStream big;
  ASSERT_EQ(big.open(&direct), nullptr);
  const Bytes large = pattern(70000);
  ASSERT_EQ(big.write(large.data(), 70000), nullptr);
  // 32768 goes out as one piece and the remaining 70000 − 32768 = 37232 as a second, with nothing
  // left waiting.
  EXPECT_EQ(direct.sizes(), (std::vector<size_t>{32768, 37232}));
  EXPECT_EQ(big.waitingBytes(), 0);
}

TEST(OutputBufStream, OpenNeedsAFlushFirst)
{
  RecordingOutput first;
  RecordingOutput second;
  COutputBufStream stream;
  EXPECT_EQ(takeMessage(stream.write("x", 1)), "Output stream written before it was opened.");
  EXPECT_EQ(takeMessage(stream.writeText("x", false)), "Output stream written before it was opened.");
  ASSERT_EQ(stream.open(&first), nullptr);
  ASSERT_EQ(stream.write("abc", 3), nullptr);
  // Opening on another target while bytes wait is refused, and the three bytes stay for the first
  // target.
  EXPECT_EQ(takeMessage(stream.open(&second)), "A previously opened stream was not flushed.");
  ASSERT_EQ(stream.flush(), nullptr);
  ASSERT_EQ(stream.open(&second), nullptr);
  ASSERT_EQ(stream.write("de", 2), nullptr);
  EXPECT_EQ(first.bytes(), (Bytes{'a', 'b', 'c'}));
  // The second target gets nothing until a flush or a destruction.
  EXPECT_TRUE(second.pieces.empty());
  {
    COutputBufStream scoped;
    ASSERT_EQ(scoped.open(&second), nullptr);
    ASSERT_EQ(scoped.writeText("fg", true), nullptr);
  } // destruction flushes
  // writeText with true appended the terminator.
  EXPECT_EQ(second.bytes(), (Bytes{'f', 'g', 0}));
}

TEST(OutputBufStream, TextFlushesBeforeASequenceThatWouldNotFit)
{
  RecordingOutput target;
  COutputBufStream stream;
  ASSERT_EQ(stream.open(&target), nullptr);
  const Bytes filler = pattern(32765);
  ASSERT_EQ(stream.write(filler.data(), 32765), nullptr);
  const uint32_t text[] = {0x1F600, 0};
  ASSERT_EQ(stream.writeText(text, false), nullptr); // 3 bytes left: not enough
  // The 32765 waiting bytes were flushed, so the sequence stays whole in the next piece.
  EXPECT_EQ(target.sizes(), (std::vector<size_t>{32765}));
  EXPECT_EQ(stream.waitingBytes(), 4);
  ASSERT_EQ(stream.flush(), nullptr);
  EXPECT_EQ(target.pieces[1], (Bytes{0xF0, 0x9F, 0x98, 0x80}));
}

TEST(OutputBufStream, TargetFailuresArePassedOn)
{
  RecordingOutput target;
  // The very first piece written to the target fails.
  target.failAt = 0;
  COutputBufStream stream;
  ASSERT_EQ(stream.open(&target), nullptr);
  ASSERT_EQ(stream.write("abc", 3), nullptr);
  // The failure shows up at flush, because write only buffered the three bytes.
  const std::vector<std::string> lines = takeLines(stream.flush());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Target full.");
  EXPECT_NE(lines[2].find("Sources/Core/Streams/OutputBufStream.cpp( "), std::string::npos);
  EXPECT_EQ(stream.waitingBytes(), 0); // the bytes are dropped
}

} // namespace
