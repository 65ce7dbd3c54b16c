// Audio files on hand-built fixtures: recognising the containers, the chunk
// walks and their byte budget, the format chunks, positioning, and sample
// conversion.

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/other/WaveTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using zan::CError;
using zan::CMemoryReader;
using zan::CWaveFile;
using zantest::aiffChunk;
using zantest::aiffFile;
using zantest::aiffPcm;
using zantest::be16;
using zantest::be32;
using zantest::Bytes;
using zantest::cat;
using zantest::commBody;
using zantest::ds64Body;
using zantest::fmtBody;
using zantest::fmtExtensibleBody;
using zantest::le16;
using zantest::le32;
using zantest::le64;
using zantest::pcmWave;
using zantest::riffChunk;
using zantest::riffFile;
using zantest::ssndBody;
using zantest::takeLines;
using zantest::takeMessage;
using zantest::text;
using zantest::w64Chunk;
using zantest::w64File;

namespace {

// Sentinel that readSamples and skipSamples put in the count when nothing is left to give. Reading
// zero frames in the middle of the data reports 0 instead, so a test can tell "asked for nothing"
// from "at the end".
constexpr uint32_t kEnd = 0xFFFFFFFFu;

// Opens the internals the tests need to reach.
class TestWaveFile : public CWaveFile
{
public:
  using CWaveFile::writeGUID;
  // Exposes the reader that openFile(path) uses, so a test can see its descriptor drop to -1 after
  // close.
  zan::CFileReader& ownReader() { return mFileReader; }
  // Exposes the writer that writeGUID needs; writeGUID fails until a test opens this writer
  // itself.
  zan::CFileWriter& ownWriter() { return mFileWriter; }
};

// A fixture in memory with the file object reading it.
struct MemoryWave
{
  // Members are built in declaration order, so bytes is already moved in when reader takes
  // bytes.data(). Swapping the bytes and reader fields would point the reader at an empty buffer.
  // The size is narrowed to int32_t, so fixtures must stay below 2^31 bytes.
  explicit MemoryWave(Bytes fileBytes) : bytes(std::move(fileBytes)), reader(bytes.data(), int32_t(bytes.size()))
  {
    // The file is opened in the constructor. takeLines turns the returned error into its lines, so
    // an empty list means openFile returned nullptr.
    lines = takeLines(file.openFile(&reader));
  }
  // First line of the failure report, which is the cause; empty after a successful open.
  std::string message() const { return lines.empty() ? std::string() : lines[0]; }
  // Success is judged only by the absence of error lines, not by any state of the file object.
  bool opened() const { return lines.empty(); }

  // Reads up to count frames of every channel; delivered as the call gave it.
  std::vector<std::vector<double>> read(uint32_t count, uint32_t& delivered)
  {
    // One array per channel the file reports, each prefilled with -99.0 so entries the call never
    // wrote stand out against real samples.
    std::vector<std::vector<double>> channels(size_t(file.channelCount()), std::vector<double>(count, -99.0));
    std::vector<double*> out;
    for (auto& channel : channels)
      out.push_back(channel.data());
    // Seeded with a value no call returns, so a call that leaves the count unset shows up in the
    // test's comparison.
    delivered = 12345;
    // A failed read is a non-fatal expectation here, so the arrays are still returned for
    // inspection.
    EXPECT_EQ(file.readSamples(out.data(), count, delivered), nullptr);
    return channels;
  }

  // Byte offset of the caller's memory reader, compared against dataOffset to see where opening or
  // skipping left the stream.
  uint64_t position()
  {
    uint64_t at = 0;
    EXPECT_EQ(reader.getPosition(at), nullptr);
    return at;
  }

  Bytes bytes;
  CMemoryReader reader;
  TestWaveFile file;
  std::vector<std::string> lines;
};

// A 16-bit mono file whose frame k holds the value k.
Bytes countingWave(uint32_t frames)
{
  Bytes samples;
  for (uint32_t k = 0; k < frames; ++k) {
    // Frame k is stored as 16-bit little-endian k, so frames past 65535 would wrap to small values
    // again.
    const Bytes sample = le16(uint16_t(k));
    samples.insert(samples.end(), sample.begin(), sample.end());
  }
  // Mono with two bytes per frame, so frame k starts 2·k bytes into the data chunk.
  return pcmWave(1, 16, samples);
}

double frameValue(uint32_t k)
{
  // Mirrors the 16-bit conversion: the stored bits are read as signed and divided by 32768. For k
  // = 5 that gives 5/32768; for k = 40000 the signed value is -25536, giving about -0.779.
  return double(int16_t(uint16_t(k))) / 32768.0;
}

// Opening failures -------------------------------------------------------------

TEST(WaveFileOpen, RefusalsNameTheirCause)
{
  // A mono 16-bit format body, also cut to 12 or 14 bytes to test how short the format reader may
  // go.
  const Bytes oneChannel = fmtBody(1, 1, 44100, 2, 16);
  // A complete stereo format chunk shared by the RF64 cases, so their only differences lie in ds64
  // and data.
  const Bytes ds64Fmt = riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16));
  // Each case pairs a fixture with the exact first line of the refusal. In "body beyond the
  // budget" the RIFF size 4 + 8 + 40 leaves 40 bytes after the form id and the chunk header,
  // against a body claiming 100. A 12-byte fmt falls short of the 14 bytes read first, and a
  // 14-byte PCM fmt then lacks the 2-byte bit depth.
  const struct
  {
    const char* label;
    Bytes file;
    const char* message;
  } cases[] = {
      {"unknown magic", cat({{0x4F, 0x67, 0x67, 0x53}, Bytes(12, 0)}), "Unrecognized file type '1399285583'."},
      {"RIFF of another form", cat({text("RIFF"), le32(4), {0x41, 0x56, 0x49, 0x20}}), "Invalid WAVE header ('541677121')."},
      {"FORM of another form", cat({text("FORM"), be32(4), {0x38, 0x53, 0x56, 0x58}}), "Invalid AIFF header ('1482052408')."},
      {"riff without the WAVE64 GUID", cat({text("riff"), Bytes(36, 0)}), "File lacks recognized PCM sound data."},
      {"WAVE64 of another form", w64File({}, zantest::kW64Other), "Invalid WAVE64 header."},
      {"format without data", riffFile(riffChunk("fmt ", oneChannel)), "File lacks recognized PCM sound data."},
      {"data without format", riffFile(riffChunk("data", Bytes(4, 0))), "File lacks recognized PCM sound data."},
      {"AIFF without SSND", aiffFile(aiffChunk("COMM", commBody(1, 4, 16))), "File lacks recognized PCM sound data."},
      {"body beyond the budget", riffFile(riffChunk("abcd", Bytes(100, 0)), "RIFF", 4 + 8 + 40),
       "Data composition error (left 40, required 100)."},
      {"tag 2 with 0 channels", pcmWave(0, 16, Bytes(4, 0), 2), "Unsupported channel count '0'."},
      {"257 channels", riffFile(riffChunk("fmt ", fmtBody(1, 257, 44100, 514, 16))), "Unsupported channel count '257'."},
      {"tag 2", pcmWave(1, 16, Bytes(4, 0), 2), "Unsupported format tag '2'."},
      {"tag 0xFFFF", pcmWave(1, 16, Bytes(4, 0), 0xFFFF), "Unsupported format tag '65535'."},
      {"12-byte fmt", riffFile(riffChunk("fmt ", Bytes(oneChannel.begin(), oneChannel.begin() + 12))),
       "Data composition error (left 12, required 14)."},
      {"14-byte PCM fmt", riffFile(riffChunk("fmt ", Bytes(oneChannel.begin(), oneChannel.begin() + 14))),
       "Data composition error (left 0, required 2)."},
      {"extensible with 0 bits",
       riffFile(riffChunk("fmt ", fmtExtensibleBody(1, 44100, 2, 0, 16, 0, CWaveFile::kSubFormatPCM, 0))),
       "Unsupported extensible WAVE format."},
      {"extensible extension 0", riffFile(riffChunk("fmt ", cat({fmtBody(0xFFFE, 1, 44100, 2, 16), le16(0)}))),
       "Unsupported extensible WAVE format (block size '0')."},
      {"extensible of another sub-format",
       riffFile(riffChunk("fmt ", fmtExtensibleBody(1, 44100, 2, 16, 16, 0, zantest::kW64Other))),
       "Unsupported extensible WAVE format."},
      {"extensible float of 24 bits",
       riffFile(riffChunk("fmt ", fmtExtensibleBody(1, 44100, 3, 24, 24, 3, CWaveFile::kSubFormatFloat))),
       "Unsupported IEEE floating point bit depth '24'."},
      {"12-bit container", riffFile(riffChunk("fmt ", fmtBody(1, 2, 44100, 3, 12))),
       "Unsupported physical bit depth '12'."},
      {"0 real bits", riffFile(riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 0))),
       "Unsupported real bit depth '0' (physical '16')."},
      {"more real bits than the container", riffFile(riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 24))),
       "Unsupported real bit depth '24' (physical '16')."},
      {"float of 32 in 64", riffFile(riffChunk("fmt ", fmtBody(3, 1, 44100, 8, 32))),
       "Real bit depth '32' is not equal to physical bit depth '64'."},
      {"AIFF-C twos", aiffPcm(1, 16, Bytes(4, 0), "AIFC", "twos"), "Unsupported AIFF file format."},
      {"AIFF-C FL64", aiffPcm(1, 64, Bytes(8, 0), "AIFC", "FL64"), "Unsupported AIFF file format."},
      {"COMM of 12 bits", aiffPcm(1, 12, Bytes(4, 0)), "Unsupported AIFF file format, bits 12."},
      {"COMM of 64-bit integers", aiffPcm(1, 64, Bytes(8, 0), "AIFC", "NONE"), "Unsupported physical bit depth '64'."},
      {"SSND offset beyond its chunk",
       aiffFile(cat({aiffChunk("COMM", commBody(1, 4, 16)), aiffChunk("SSND", cat({be32(64), be32(0)}))})),
       "Data composition error (left 0, required 64)."},
      {"COMM of 0 channels", aiffFile(aiffChunk("COMM", commBody(0, 4, 16))), "Unsupported channel count '0'."},
      {"COMM of 16 bytes", aiffFile(aiffChunk("COMM", Bytes(16, 0))), "Data composition error (left 16, required 18)."},
      {"AIFF-C COMM of 20 bytes", aiffFile(aiffChunk("COMM", cat({commBody(1, 4, 16), {'N', 'O'}})), "AIFC"),
       "Data composition error (left 2, required 4)."},
      {"RF64 data without ds64", riffFile(cat({ds64Fmt, riffChunk("data", Bytes(4, 0))}), "RF64", 0xFFFFFFFF),
       "The required 'ds64' chunk not found when loading sample data."},
      {"RF64 data before ds64",
       riffFile(cat({ds64Fmt, riffChunk("data", Bytes(4, 0)), riffChunk("ds64", ds64Body(100, 4))}), "RF64", 0xFFFFFFFF),
       "The required 'ds64' chunk not found when loading sample data."},
      // Sizes that wrap below zero: each once walked the reader backwards
      // for ever (the WAVE64 one in a 64-byte file).
      {"WAVE64 chunk smaller than its header", w64File(w64Chunk(zantest::kW64Other, {}, 0)),
       "Data composition error (left 0, required -24)."},
      {"ds64 data size of 2^63",
       riffFile(cat({riffChunk("ds64", ds64Body(1000, uint64_t(1) << 63)), ds64Fmt, riffChunk("data", Bytes(4, 0))}),
                "RF64", 0xFFFFFFFF),
       "Data composition error (left 928, required -9223372036854775808)."},
      {"ds64 RIFF size of 2^63 ends the walk",
       riffFile(cat({ds64Fmt, riffChunk("ds64", ds64Body(uint64_t(1) << 63, 4)), riffChunk("data", Bytes(4, 0))}), "RF64",
                0xFFFFFFFF),
       "File lacks recognized PCM sound data."},
  };
  // Every refusal goes through a watched reader, and a fresh file object per case keeps state from
  // leaking between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    zantest::WatchedReader reader(c.file);
    CWaveFile file;
    // The refusal text must match exactly, including the numbers it quotes.
    EXPECT_EQ(takeMessage(file.openFile(&reader)), c.message);
    // Beyond the message, no case may leave the watched reader's exhausted flag set, which covers
    // the wrapped-size cases noted in the table.
    EXPECT_FALSE(reader.exhausted);
  }
}

TEST(WaveFileOpen, ReportsListTheFailingSteps)
{
  // A format refusal: the reader's line, the walk's and the open's.
  MemoryWave badChannels(aiffFile(aiffChunk("COMM", commBody(300, 4, 16))));
  // A format refusal reports four lines: the cause, then one location line each for the reader,
  // the walk and the open.
  ASSERT_EQ(badChannels.lines.size(), 4u);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_NE(badChannels.lines[i].find("Sources/Other/AudioFiles/WaveFile.cpp( "), std::string::npos) << i;

  // A stream failure: its own message first, then the typed read's line.
  MemoryWave cut(Bytes{'R', 'I', 'F', 'F', 8, 0});
  // Here the cause comes from the memory stream, and the next lines add the stream header's typed
  // read and then the wave code.
  ASSERT_EQ(cut.lines.size(), 4u);
  EXPECT_EQ(cut.lines[0], "Premature end of memory resource while reading (pos 4, count 4, size 6).");
  EXPECT_NE(cut.lines[2].find("Sources/Core/Streams/InputStream.h( "), std::string::npos);
  EXPECT_NE(cut.lines[3].find("Sources/Other/AudioFiles/WaveFile.cpp( "), std::string::npos);

  // A RIFF size promising more than the file holds reads a header past the
  // end.
  MemoryWave promised(riffFile(riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 16)), "RIFF", 400));
  EXPECT_EQ(promised.message(), "Premature end of memory resource while reading (pos 36, count 4, size 36).");
}

// Opening: what the walks and format readers find ----------------------------

struct Found
{
  // Expected value of each accessor checked after a successful open, in the order the loop
  // compares them.
  int32_t channels;
  uint32_t physical;
  uint32_t real;
  bool isFloat;
  // Channel mask from an extensible format; plain formats leave it 0.
  uint64_t mask;
  int64_t frames;
  int64_t dataOffset;
  int64_t dataSize;
  // True for every WAVE fixture and for AIFF-C sowt, false for plain AIFF and the AIFF-C floats.
  bool little;
  // In this table it is true for every WAVE fixture and false for every AIFF one, whatever the bit
  // depth.
  bool unsigned8;
};

TEST(WaveFileOpen, ContainersAndFormatsAreRecognised)
{
  // COMM and SSND chunks followed by only a four-byte chunk id with no size.
  Bytes cutAiff = aiffFile(cat({aiffChunk("COMM", commBody(1, 2, 16)), aiffChunk("SSND", ssndBody(Bytes(4, 0))),
                                text("ABCD")}));
  // Byte 7 is the low byte of the big-endian FORM size. Raising it by 20 makes the walk go on to
  // the truncated header after SSND, and the open must still succeed with the chunks already
  // found.
  cutAiff[7] = uint8_t(cutAiff[7] + 20); // the last header is promised but cut short

  // Data offsets count the headers before the samples. A plain WAVE gives 12 + 8 + 16 + 8 = 44,
  // and extensible gives 12 + 8 + 40 + 8 = 68. The RF64 ds64 chunk adds 36, giving 80. Frames are
  // the data size divided by the block size, rounded down: 10 bytes in 4-byte frames gives 2,
  // while dataSize stays 10.
  const struct
  {
    const char* label;
    Bytes file;
    Found found;
  } cases[] = {
      {"24 bits in 3 bytes", riffFile(cat({riffChunk("fmt ", fmtBody(1, 2, 44100, 6, 24)), riffChunk("data", Bytes(12, 0))})),
       {2, 24, 24, false, 0, 2, 44, 12, true, true}},
      {"24 bits in 4 bytes", riffFile(cat({riffChunk("fmt ", fmtBody(1, 2, 44100, 8, 24)), riffChunk("data", Bytes(16, 0))})),
       {2, 32, 24, false, 0, 2, 44, 16, true, true}},
      {"256 channels", riffFile(cat({riffChunk("fmt ", fmtBody(1, 256, 44100, 512, 16)), riffChunk("data", Bytes(1024, 0))})),
       {256, 16, 16, false, 0, 2, 44, 1024, true, true}},
      {"extensible PCM",
       riffFile(cat({riffChunk("fmt ", fmtExtensibleBody(2, 48000, 6, 24, 20, 3, CWaveFile::kSubFormatPCM)),
                     riffChunk("data", Bytes(6, 0))})),
       {2, 24, 20, false, 3, 1, 68, 6, true, true}},
      {"extensible float",
       riffFile(cat({riffChunk("fmt ", fmtExtensibleBody(1, 48000, 8, 64, 64, 4, CWaveFile::kSubFormatFloat)),
                     riffChunk("data", Bytes(8, 0))})),
       {1, 64, 64, true, 4, 1, 68, 8, true, true}},
      {"data first, the last data wins",
       riffFile(cat({riffChunk("data", Bytes(8, 0)), riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 16)),
                     riffChunk("data", Bytes(4, 0))})),
       {1, 16, 16, false, 0, 2, 60, 4, true, true}},
      {"a partial frame is dropped",
       riffFile(cat({riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16)), riffChunk("data", Bytes(10, 0))})),
       {2, 16, 16, false, 0, 2, 44, 10, true, true}},
      {"odd last chunk without its pad byte",
       riffFile(cat({riffChunk("fmt ", fmtBody(1, 1, 8000, 1, 8)), riffChunk("data", Bytes(3, 0), false)})),
       {1, 8, 8, false, 0, 3, 44, 3, true, true}},
      {"18-byte PCM fmt",
       riffFile(cat({riffChunk("fmt ", cat({fmtBody(1, 1, 44100, 2, 16), le16(0)})), riffChunk("data", Bytes(2, 0))})),
       {1, 16, 16, false, 0, 1, 46, 2, true, true}},
      {"RF64 whose RIFF size is its own keeps the header sizes",
       riffFile(cat({riffChunk("ds64", ds64Body(999, 999)), riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 16)),
                     riffChunk("data", Bytes(4, 0))}),
                "RF64"),
       {1, 16, 16, false, 0, 2, 80, 4, true, true}},
      {"RF64 sizes from ds64",
       riffFile(cat({riffChunk("ds64", ds64Body(4 + 36 + 24 + 8 + 6, 6)), riffChunk("fmt ", fmtBody(1, 1, 44100, 2, 16)),
                     text("data"), le32(0xFFFFFFFF), Bytes(6, 0)}),
                "RF64", 0xFFFFFFFF),
       {1, 16, 16, false, 0, 3, 80, 6, true, true}},
      // 24 + 13 + 3 bytes for the unknown chunk, 40 for "fmt ", then the
      // data header.
      {"WAVE64",
       w64File(cat({w64Chunk(zantest::kW64Other, text("thirteen byte")), w64Chunk(zantest::kW64Fmt, fmtBody(1, 2, 44100, 4, 16)),
                    w64Chunk(zantest::kW64Data, Bytes(8, 0))})),
       {2, 16, 16, false, 0, 2, 40 + 40 + 40 + 24, 8, true, true}},
      // 24 + 16 for "fmt ", then the data header; the file ends with the
      // last sample, or after two of its five alignment bytes.
      {"WAVE64 without alignment after its last chunk",
       w64File(cat({w64Chunk(zantest::kW64Fmt, fmtBody(1, 1, 8000, 1, 8)), w64Chunk(zantest::kW64Data, Bytes(3, 0), -1, false)})),
       {1, 8, 8, false, 0, 3, 40 + 40 + 24, 3, true, true}},
      {"WAVE64 with part of its alignment after its last chunk",
       w64File(cat({w64Chunk(zantest::kW64Fmt, fmtBody(1, 1, 8000, 2, 16)), w64Chunk(zantest::kW64Data, Bytes(6, 0), -1, false),
                    Bytes(1, 0)})),
       {1, 16, 16, false, 0, 3, 40 + 40 + 24, 6, true, true}},
      {"empty data chunk last", riffFile(cat({riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16)), riffChunk("data", {})})),
       {2, 16, 16, false, 0, 0, 44, 0, true, true}},
      {"SSND at offset 0", aiffFile(cat({aiffChunk("COMM", commBody(1, 999, 16)), aiffChunk("SSND", ssndBody(Bytes(1000, 0)))})),
       {1, 16, 16, false, 0, 500, 38 + 16, 1000, false, false}},
      {"SSND at offset 8",
       aiffFile(cat({aiffChunk("COMM", commBody(1, 999, 16)), aiffChunk("SSND", ssndBody(Bytes(992, 0), 8))})),
       {1, 16, 16, false, 0, 496, 38 + 24, 992, false, false}},
      {"AIFF whose last header is cut short", cutAiff, {1, 16, 16, false, 0, 2, 38 + 16, 4, false, false}},
      {"AIFF-C sowt", aiffPcm(2, 24, Bytes(12, 0), "AIFC", "sowt"), {2, 24, 24, false, 0, 2, 12 + 32 + 16, 12, true, false}},
      {"AIFF-C FL32", aiffPcm(1, 32, Bytes(8, 0), "AIFC", "FL32"), {1, 32, 32, true, 0, 2, 12 + 32 + 16, 8, false, false}},
      {"AIFF-C fl64", aiffPcm(1, 64, Bytes(8, 0), "AIFC", "fl64"), {1, 64, 64, true, 0, 1, 12 + 32 + 16, 8, false, false}},
  };
  // For AIFF the frame count follows from the SSND data, not from the count in COMM. A COMM
  // claiming 999 frames next to 1000 data bytes gives 500 frames, and an SSND offset of 8 moves
  // the data 8 bytes later and leaves 992 bytes, or 496 frames.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryWave wave(c.file);
    // ASSERT stops the case at once, so the accessors are never checked on a file that failed to
    // open.
    ASSERT_TRUE(wave.opened()) << wave.message();
    const CWaveFile& f = wave.file;
    EXPECT_EQ(f.channelCount(), c.found.channels);
    EXPECT_EQ(f.physicalBits(), c.found.physical);
    EXPECT_EQ(f.realBits(), c.found.real);
    EXPECT_EQ(f.isFloat(), c.found.isFloat);
    EXPECT_EQ(f.channelMask(), c.found.mask);
    EXPECT_EQ(f.frameCount(), c.found.frames);
    EXPECT_EQ(f.dataOffset(), c.found.dataOffset);
    EXPECT_EQ(f.dataSize(), c.found.dataSize);
    EXPECT_EQ(f.isLittleEndian(), c.found.little);
    EXPECT_EQ(f.isUnsigned8(), c.found.unsigned8);
    // Both chunks must have been seen for any accepted file, including the one whose last header
    // is cut short.
    EXPECT_TRUE(f.hasFormat() && f.hasData());
    // Opening leaves the stream at the first sample byte, so the first read needs no seek.
    EXPECT_EQ(wave.position(), uint64_t(c.found.dataOffset));
  }
}

TEST(WaveFileOpen, HeaderFlagsAndRate)
{
  MemoryWave aiff(aiffPcm(1, 16, Bytes(4, 0)));
  ASSERT_TRUE(aiff.opened());
  // The AIFF rate comes from the fixture's COMM chunk; the WAVE64 seed below carries 48000.
  EXPECT_EQ(aiff.file.sampleRate(), 44100.0);
  EXPECT_FALSE(aiff.file.isRF64() || aiff.file.isWave64());

  // The seed file comes from the test helpers; only the flags it sets are checked here.
  MemoryWave rf64(zantest::seedFile("rf64"));
  ASSERT_TRUE(rf64.opened()) << rf64.message();
  // A seeded RF64 file must report all three: the RF64 form, that it needs ds64, and that it found
  // one.
  EXPECT_TRUE(rf64.file.isRF64() && rf64.file.needsDS64() && rf64.file.hasDS64());

  MemoryWave w64(zantest::seedFile("w64"));
  ASSERT_TRUE(w64.opened()) << w64.message();
  EXPECT_TRUE(w64.file.isWave64());
  EXPECT_EQ(w64.file.sampleRate(), 48000.0);
}

// A file of five billion bytes: the header in memory, zeros after it.
class HugeRF64 : public zan::CPosInputStream
{
public:
  // More than 2^32 bytes, so the data size cannot fit the 32-bit size fields and must come from
  // ds64.
  static constexpr uint64_t kDataBytes = 5000000000;

  HugeRF64()
  {
    // The ds64 RIFF size counts the form id (4), the 36-byte ds64 chunk, the 24-byte fmt chunk,
    // the 8-byte data header and the data. The data chunk's own 32-bit size is 0xFFFFFFFF, so only
    // ds64 gives the real sizes.
    const Bytes chunks = cat({riffChunk("ds64", ds64Body(4 + 36 + 24 + 8 + kDataBytes, kDataBytes)),
                              riffChunk("fmt ", fmtBody(1, 2, 44100, 4, 16)), text("data"), le32(0xFFFFFFFF)});
    // Only the header is stored; the five billion data bytes are produced on demand as zeros.
    mHeader = riffFile(chunks, "RF64", 0xFFFFFFFF);
  }
  uint64_t headerSize() const { return mHeader.size(); }

  zan::CError* read(void* buffer, int32_t count) override
  {
    // Reads that would pass the virtual end fail with an error, as a real file would.
    if (mAt + uint64_t(count) > headerSize() + kDataBytes)
      return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_read_End Beyond the end.");
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < count; ++i, ++mAt)
      out[i] = mAt < headerSize() ? mHeader[mAt] : 0;
    return nullptr;
  }
  zan::CError* getPosition(uint64_t& position) override
  {
    position = mAt;
    return nullptr;
  }
  // Any position is accepted without checks, so the file object's own bounds are what keep reads
  // sensible.
  zan::CError* setPosition(uint64_t position) override
  {
    mAt = position;
    return nullptr;
  }
  zan::CError* getSize(uint64_t& size) override
  {
    // The reported size includes the virtual data, so size-based budgets see the whole five
    // billion bytes.
    size = headerSize() + kDataBytes;
    return nullptr;
  }

private:
  Bytes mHeader;
  uint64_t mAt = 0;
};

TEST(WaveFileOpen, RF64BeyondFourGigabytes)
{
  HugeRF64 input;
  CWaveFile file;
  ASSERT_EQ(file.openFile(&input), nullptr);
  EXPECT_EQ(file.dataSize(), 5000000000);
  // Stereo 16-bit frames take 4 bytes: 5000000000 / 4 = 1250000000 frames, beyond what 32 bits of
  // bytes could describe.
  EXPECT_EQ(file.frameCount(), 1250000000);
  EXPECT_EQ(file.dataOffset(), int64_t(input.headerSize()));

  uint32_t skipped = 0;
  // 2^30 frames of 4 bytes move 2^32 bytes, one past the largest 32-bit offset.
  ASSERT_EQ(file.skipSamples(1073741824, skipped), nullptr);
  EXPECT_EQ(skipped, 1073741824u);
  uint64_t at = 0;
  ASSERT_EQ(input.getPosition(at), nullptr);
  // After the skip the stream must sit exactly 4294967296 bytes into the data, with no 32-bit
  // truncation.
  EXPECT_EQ(at, input.headerSize() + 4294967296u);

  std::vector<double> left(4, 1.0);
  std::vector<double> right(4, 1.0);
  double* out[2] = {left.data(), right.data()};
  uint32_t delivered = 0;
  ASSERT_EQ(file.readSamples(out, 4, delivered), nullptr);
  EXPECT_EQ(delivered, 4u);
  EXPECT_EQ(left, std::vector<double>(4, 0.0));
  // framePos counts frames loaded from the file, not frames handed out. The read of 4 frames pulls
  // in a whole block, so the position is the skip plus kBlockFrames.
  EXPECT_EQ(file.framePos(), 1073741824 + int64_t(CWaveFile::kBlockFrames));

  // Seeking to frameCount itself is allowed and puts the file at the end, so the next read gives
  // kEnd.
  ASSERT_EQ(file.setSamplePos(file.frameCount()), nullptr);
  ASSERT_EQ(file.readSamples(out, 4, delivered), nullptr);
  EXPECT_EQ(delivered, kEnd);
}

// Samples -------------------------------------------------------------------------

TEST(WaveFileSamples, EveryStoredFormatConverts)
{
  // Scales for 24-bit and 32-bit integers. Any 32-bit container is scaled by 2^31 even when it
  // holds only 24 real bits.
  const double twoTo23 = 8388608.0;
  const double twoTo31 = 2147483648.0;
  const struct
  {
    const char* label;
    Bytes file;
    std::vector<double> values;
  } cases[] = {
      {"unsigned 8-bit WAVE", pcmWave(1, 8, {0x00, 0x80, 0xFF}), {-1.0, 0.0, 0.9921875}},
      {"signed 8-bit AIFF", aiffPcm(1, 8, {0x00, 0x80, 0xFF}), {0.0, -1.0, -0.0078125}},
      {"16-bit little-endian", pcmWave(1, 16, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00}), {-1.0, 32767 / 32768.0, 1 / 32768.0}},
      {"16-bit big-endian", aiffPcm(1, 16, {0x80, 0x00, 0x7F, 0xFF}), {-1.0, 32767 / 32768.0}},
      {"16-bit sowt", aiffPcm(1, 16, {0x00, 0x80, 0x01, 0x00}, "AIFC", "sowt"), {-1.0, 1 / 32768.0}},
      {"24-bit little-endian", pcmWave(1, 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}),
       {-1.0, 0.99999988079071044921875, 1 / twoTo23}},
      {"24-bit big-endian", aiffPcm(1, 24, {0x80, 0x00, 0x00, 0x00, 0x00, 0x01}), {-1.0, 1 / twoTo23}},
      {"24 bits left-aligned in 32",
       riffFile(cat({riffChunk("fmt ", fmtBody(1, 1, 44100, 4, 24)), riffChunk("data", {0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x00})})),
       {-1.0, 256 / twoTo31}},
      {"32-bit little-endian", pcmWave(1, 32, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}),
       {-1.0, 2147483647 / twoTo31}},
      {"32-bit big-endian", aiffPcm(1, 32, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}), {-1.0, 1 / twoTo31}},
      {"float little-endian, not clipped", pcmWave(1, 32, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x40, 0xC0}, 3), {1.5, -3.0}},
      {"float big-endian", aiffPcm(1, 32, {0x3F, 0xC0, 0x00, 0x00}, "AIFC", "fl32"), {1.5}},
      {"double little-endian", pcmWave(1, 64, {0, 0, 0, 0, 0, 0, 0xF4, 0xBF}, 3), {-1.25}},
      {"double big-endian", aiffPcm(1, 64, {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, "AIFC", "fl64"),
       {3.141592653589793}},
  };
  // Each fixture is read in one call asking for exactly as many frames as it holds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryWave wave(c.file);
    ASSERT_TRUE(wave.opened()) << wave.message();
    uint32_t delivered = 0;
    const auto channels = wave.read(uint32_t(c.values.size()), delivered);
    EXPECT_EQ(delivered, c.values.size());
    // Exact equality: each conversion must land on these doubles with no rounding difference.
    EXPECT_EQ(channels[0], c.values);
  }
}

TEST(WaveFileSamples, ChannelsSitAtTheirOffsetInEachFrame)
{
  // 16 channels in 17-byte frames hold 8-bit samples: channel c at byte c.
  Bytes frames;
  // Two frames of 17 bytes, byte b of frame k holding 128 + 16·k + b. As unsigned 8-bit, channel c
  // of frame 0 converts to c/128 and of frame 1 to (16 + c)/128; byte 16 of each frame belongs to
  // no channel.
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 17; ++b)
      frames.push_back(uint8_t(128 + 16 * k + b));
  MemoryWave wave(riffFile(cat({riffChunk("fmt ", fmtBody(1, 16, 8000, 17, 8)), riffChunk("data", frames)})));
  ASSERT_TRUE(wave.opened()) << wave.message();
  // The block size of 17 does not change the 8-bit container; the extra byte is just skipped.
  ASSERT_EQ(wave.file.physicalBits(), 8u);
  uint32_t delivered = 0;
  auto channels = wave.read(1, delivered);
  ASSERT_EQ(delivered, 1u);
  // Each call fills the arrays from their start.
  const auto second = wave.read(1, delivered);
  ASSERT_EQ(delivered, 1u);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(channels[size_t(c)][0], c / 128.0) << c;
    EXPECT_EQ(second[size_t(c)][0], (16 + c) / 128.0) << c;
  }
}

TEST(WaveFileSamples, CountsAndTheEndOfTheData)
{
  // Two channels of 16 bits in 12 bytes give 3 frames.
  MemoryWave three(pcmWave(2, 16, Bytes(12, 0)));
  ASSERT_TRUE(three.opened());
  uint32_t delivered = 0;
  three.read(10, delivered);
  // Asking for more than is left delivers what remains: 3 of 10.
  EXPECT_EQ(delivered, 3u);
  three.read(10, delivered);
  EXPECT_EQ(delivered, kEnd);
  three.read(0, delivered);
  // At the end even a request for zero frames reports kEnd, not 0.
  EXPECT_EQ(delivered, kEnd);

  // Back inside the data, a request for zero frames reports 0.
  ASSERT_EQ(three.file.setSamplePos(1), nullptr);
  three.read(0, delivered);
  EXPECT_EQ(delivered, 0u);
  // Counts beyond 2^31 - 1 ask for nothing.
  double left[1] = {-99.0};
  double right[1] = {-99.0};
  double* out[2] = {left, right};
  // A count of 2^31 or more is treated as a request for nothing: 0 is reported and the buffers
  // stay untouched.
  ASSERT_EQ(three.file.readSamples(out, 0x80000000u, delivered), nullptr);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(left[0], -99.0);
  // From frame 1 only frames 1 and 2 remain, so 5 requested gives 2.
  three.read(5, delivered);
  EXPECT_EQ(delivered, 2u);
}

TEST(WaveFileSamples, FilesAreReadInBlocks)
{
  // 20000 frames span more than one 16384-frame block.
  zantest::WatchedReader reader(countingWave(20000));
  CWaveFile file;
  ASSERT_EQ(file.openFile(&reader), nullptr);
  // The reads made while opening are dropped, so only the sample reads are counted.
  reader.reads.clear();
  std::vector<double> values(16384);
  double* out[1] = {values.data()};
  uint32_t delivered = 0;
  // Using up the first block reads the second before the call returns.
  ASSERT_EQ(file.readSamples(out, 16384, delivered), nullptr);
  EXPECT_EQ(delivered, 16384u);
  // The log holds byte counts: one full block of 16384·2 bytes, then the remaining 3616·2 bytes
  // (20000 − 16384 frames), read ahead once the first block is used up.
  EXPECT_EQ(reader.reads, (std::vector<int32_t>{16384 * 2, 3616 * 2}));
  EXPECT_EQ(values[16383], frameValue(16383));
  ASSERT_EQ(file.readSamples(out, 1, delivered), nullptr);
  // The next frame comes from the loaded block without another file read.
  EXPECT_EQ(reader.reads.size(), 2u);
  EXPECT_EQ(values[0], frameValue(16384));
  // All 20000 frames are loaded even though only 16385 have been delivered.
  EXPECT_EQ(file.framePos(), 20000);
}

TEST(WaveFileSamples, PositioningAndSkipping)
{
  MemoryWave wave(countingWave(1000));
  ASSERT_TRUE(wave.opened());
  CWaveFile& file = wave.file;
  uint32_t n = 0;
  // With nothing buffered the skip moves the stream itself: 5 frames of 2 bytes put it 10 bytes
  // past the data start.
  ASSERT_EQ(file.skipSamples(5, n), nullptr); // from an empty buffer: in the file
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(wave.position(), uint64_t(file.dataOffset() + 10));
  EXPECT_EQ(wave.read(1, n)[0][0], frameValue(5));
  // Reading frame 5 loaded a block, so this skip only moves within the buffer, from frame 6 to
  // frame 16.
  ASSERT_EQ(file.skipSamples(10, n), nullptr); // inside the buffer
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(wave.read(1, n)[0][0], frameValue(16));
  // A negative skip moves nothing and reports 0.
  ASSERT_EQ(file.skipSamples(-4, n), nullptr);
  EXPECT_EQ(n, 0u);
  // After reading frame 16 the file is at 17, so only 1000 − 17 = 983 frames can be skipped.
  ASSERT_EQ(file.skipSamples(2000, n), nullptr);
  EXPECT_EQ(n, 983u);
  ASSERT_EQ(file.skipSamples(1, n), nullptr);
  EXPECT_EQ(n, kEnd);
  wave.read(1, n);
  EXPECT_EQ(n, kEnd);

  ASSERT_EQ(file.setSamplePos(500), nullptr);
  EXPECT_EQ(wave.read(1, n)[0][0], frameValue(500));
  // Position 1000 equals the frame count and is allowed; one more is refused.
  ASSERT_EQ(file.setSamplePos(1000), nullptr);
  wave.read(1, n);
  EXPECT_EQ(n, kEnd);
  EXPECT_EQ(takeMessage(file.setSamplePos(-1)),
            "Changing read position (-1) beyond available sample data (1000) is not allowed.");
  EXPECT_EQ(takeMessage(file.setSamplePos(1001)),
            "Changing read position (1001) beyond available sample data (1000) is not allowed.");
  ASSERT_EQ(file.setSamplePos(0), nullptr);
  ASSERT_EQ(file.skipSamples(999, n), nullptr);
  // After skipping 999 of 1000 frames a request for 3 gives the last frame and a count of 1.
  EXPECT_EQ(wave.read(3, n)[0][0], frameValue(999));
  EXPECT_EQ(n, 1u);
}

TEST(WaveFileSamples, NothingIsReadWithoutAnOpenFile)
{
  CWaveFile fresh;
  uint32_t n = 0;
  // A null output pointer is safe to pass here only because nothing can be delivered.
  double* none[1] = {nullptr};
  // Without an open file, reading and skipping are not errors; they report kEnd. Seeking, though,
  // fails.
  ASSERT_EQ(fresh.readSamples(none, 10, n), nullptr);
  EXPECT_EQ(n, kEnd);
  ASSERT_EQ(fresh.skipSamples(10, n), nullptr);
  EXPECT_EQ(n, kEnd);
  EXPECT_EQ(takeMessage(fresh.setSamplePos(0)), "No audio file is open for reading.");

  // A failed open leaves format fields that must not be read by: this COMM
  // promises 1000 frames of 64 channels that were never accepted.
  MemoryWave failed(aiffFile(aiffChunk("COMM", commBody(64, 1000, 24))));
  ASSERT_FALSE(failed.opened());
  // The refused COMM still left its frame count in the object.
  ASSERT_EQ(failed.file.frameCount(), 1000);
  // Even so, reads must report kEnd instead of writing 64 channels into a one-pointer array.
  ASSERT_EQ(failed.file.readSamples(none, 10, n), nullptr);
  EXPECT_EQ(n, kEnd);
  EXPECT_NE(takeMessage(failed.file.setSamplePos(0)), "");
}

// Files, closing, GUIDs --------------------------------------------------------------

void writeFile(const std::string& path, const Bytes& bytes)
{
  // Binary mode keeps the fixture bytes exactly as built.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(WaveFileFiles, OpenReadFailAndClose)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string missing = folder.path() + "/missing.wav";
  TestWaveFile none;
  // The open failure quotes the path and the system error number.
  EXPECT_EQ(takeMessage(none.openFile(zan::CString(missing.c_str()))),
            "Unable to open file '" + missing + "' for reading (error 2).");

  // The data chunk claims 20000 frames; the file ends inside the second
  // block.
  Bytes cut = countingWave(20000);
  // Dropping the last 100 bytes leaves the first block whole and shortens the second.
  cut.resize(cut.size() - 100);
  const std::string path = folder.path() + "/cut.wav";
  writeFile(path, cut);
  TestWaveFile file;
  ASSERT_EQ(file.openFile(zan::CString(path.c_str())), nullptr);
  std::vector<double> values(20000);
  double* out[1] = {values.data()};
  uint32_t n = 7;
  const std::vector<std::string> lines = takeLines(file.readSamples(out, 20000, n));
  ASSERT_EQ(lines.size(), 3u);
  // The second block needs 3616 frames of 2 bytes, 7232 bytes, but only 7132 remain.
  EXPECT_EQ(lines[0], "Unable to read from file '" + path + "' (required 7232 bytes, read 7132 bytes).");
  EXPECT_NE(lines[2].find("Sources/Other/AudioFiles/WaveFile.cpp( "), std::string::npos);
  // On a failed read the count keeps its prior value.
  EXPECT_EQ(n, 7u);
  // The first block was already copied out before the failure.
  EXPECT_EQ(values[16383], frameValue(16383));
  // Reading goes on from a new position.
  ASSERT_EQ(file.setSamplePos(3), nullptr);
  ASSERT_EQ(file.readSamples(out, 2, n), nullptr);
  EXPECT_EQ(values[0], frameValue(3));

  ASSERT_EQ(file.close(), nullptr);
  // Closing a file opened by path releases its descriptor.
  EXPECT_EQ(file.ownReader().descriptor(), -1);
  ASSERT_EQ(file.readSamples(out, 2, n), nullptr);
  EXPECT_EQ(n, kEnd);
}

TEST(WaveFileFiles, CloseLeavesTheCallersStream)
{
  MemoryWave wave(countingWave(10));
  ASSERT_TRUE(wave.opened());
  // After opening, the caller's stream sits at the data offset.
  const uint64_t at = wave.position();
  // Closing a file opened on a caller's stream neither moves that stream nor stops it from being
  // read.
  ASSERT_EQ(wave.file.close(), nullptr);
  EXPECT_EQ(wave.position(), at);
  uint16_t sample = 99;
  ASSERT_EQ(wave.reader.readU16LE(sample), nullptr);
  // The first sample of the counting file is 0, read straight from the caller's stream.
  EXPECT_EQ(sample, 0u);
  // The format fields outlive close.
  EXPECT_EQ(wave.file.frameCount(), 10);
  // An object opens again once closed.
  MemoryWave other(aiffPcm(1, 8, {1, 2}));
  // The other object's open left its reader at that file's data, so it is rewound before the
  // closed object reuses it.
  ASSERT_EQ(other.reader.setPosition(0), nullptr);
  ASSERT_EQ(wave.file.openFile(&other.reader), nullptr);
  EXPECT_EQ(wave.file.frameCount(), 2);
}

TEST(WaveFileFiles, GUIDsAreWrittenInTheirStoredLayout)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/guid";
  TestWaveFile file;
  // Without an open writer, writeGUID returns an error.
  EXPECT_NE(takeLines(file.writeGUID(CWaveFile::kSubFormatFloat)).size(), 0u); // no output file yet
  ASSERT_EQ(file.ownWriter().open(zan::CString(path.c_str()), false), nullptr);
  ASSERT_EQ(file.writeGUID(CWaveFile::kSubFormatFloat), nullptr);
  ASSERT_EQ(file.ownWriter().close(), nullptr);
  std::ifstream in(path, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sub-format must come out as these 16 bytes, the layout it has inside a format chunk.
  EXPECT_EQ(written, (Bytes{0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}));
  // isGUIDEqual compares two identifiers by value: the same one is equal and different sub-formats
  // are not.
  EXPECT_TRUE(CWaveFile::isGUIDEqual(CWaveFile::kSubFormatPCM, CWaveFile::kSubFormatPCM));
  EXPECT_FALSE(CWaveFile::isGUIDEqual(CWaveFile::kSubFormatPCM, CWaveFile::kSubFormatFloat));
}

} // namespace
