// Writing audio files: the layout of what is written, the trailing metadata
// chunks, the RF64 size patch, sample storing with dither, format checks,
// the metadata copy, and that a target survives a write that fails or is
// never finished.

#include "Sources/Core/Runtime/ProcessSeed.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/StringTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/other/WaveTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zan::CString;
using zan::CWaveFile;
using zantest::Bytes;
using zantest::cat;
using zantest::fmtBody;
using zantest::fmtExtensibleBody;
using zantest::le16;
using zantest::le32;
using zantest::takeMessage;
using zantest::text;
using zantest::zText;

namespace {

// Opens the internals the tests reach.
class TestWaveFile : public CWaveFile
{
public:
  using CWaveFile::addCodingHistory;
  using CWaveFile::initDither;
  using CWaveFile::storeSamples;
  using CWaveFile::writeFixedString;
  using CWaveFile::writeSizes;
  // Gives read access to one channel's dither generator, so a test can compare its seed and hash
  // with a generator started by hand; the channel must be below the channel count the dither was
  // set up for.
  const zan::CMokHash& ditherState(int32_t channel) const { return mDitherStates[channel]; }
};

// Reads the whole file as bytes; a path that cannot be opened gives an empty result, since both
// iterators then stand at the end.
Bytes readBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian 32-bit value at a byte offset; the caller keeps at + 4 within the bytes.
uint32_t u32At(const Bytes& bytes, size_t at)
{
  return zan::loadU32LE(bytes.data() + at);
}

// Copies n bytes from at without a bounds check, so at + n must not pass the end.
Bytes slice(const Bytes& bytes, size_t at, size_t n)
{
  return Bytes(bytes.begin() + long(at), bytes.begin() + long(at + n));
}

// Where the chunk with this id starts in a written file, from offset 12.
size_t chunkAt(const Bytes& file, const char* id)
{
  // Offset 12 skips "RIFF", its size and "WAVE". Each step passes the 8-byte chunk header, the
  // body and a pad byte when the body size is odd: the 28-byte junk chunk at 12 leads to 48, and a
  // 16-byte "fmt " there leads to 72. The walk stops once fewer than 8 bytes are left.
  for (size_t at = 12; at + 8 <= file.size();) {
    if (std::memcmp(file.data() + at, id, 4) == 0)
      return at;
    const uint32_t size = u32At(file, at + 4);
    at += 8 + size + size % 2;
  }
  // No chunk with this id: the caller compares against npos.
  return std::string::npos;
}

// The body of a chunk of a written file.
Bytes chunkBody(const Bytes& file, const char* id)
{
  const size_t at = chunkAt(file, id);
  // A missing chunk gives an empty body, so a test can expect {} to check that a chunk was not
  // written at all.
  if (at == std::string::npos)
    return {};
  // The body is cut by its size field alone, so a pad byte after it is not part of the result.
  return slice(file, at + 8, u32At(file, at + 4));
}

// Writes frames of each channel (all of one length) and finishes.
std::string writeWave(CWaveFile& file, const std::string& path, const std::vector<std::vector<double>>& channels)
{
  // Stops at the first stage that fails and returns its message; an empty string means creating,
  // writing and finishing all succeeded.
  if (std::string m = takeMessage(file.createFile(CString(path.c_str()))); !m.empty())
    return m;
  // The writer takes planar input: one pointer per channel, each to that channel's frames.
  std::vector<const double*> in;
  for (const auto& channel : channels)
    in.push_back(channel.data());
  // The frame count comes from the first channel; with no channels nothing is written, but the
  // file is still created and finished.
  const int32_t frames = channels.empty() ? 0 : int32_t(channels[0].size());
  if (std::string m = takeMessage(file.writeSamples(in.data(), frames)); !m.empty())
    return m;
  return takeMessage(file.finishFile());
}

// All-zero planes; written as integers they still come out dithered, as SmallFileLayout checks.
std::vector<std::vector<double>> silence(int channels, int frames)
{
  return std::vector<std::vector<double>>(size_t(channels), std::vector<double>(size_t(frames), 0.0));
}

// Names only, in the order the directory gives them; the tests compare with one name or a count,
// so the order does not matter.
std::vector<std::string> filesIn(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Layout -------------------------------------------------------------------------

TEST(WaveFileWriter, SmallFileLayout)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/small.wav";
  CWaveFile file;
  file.setFormat(44100, 2, 16, 16, false);
  // Three stereo 16-bit frames: 3 × 2 × 2 = 12 data bytes.
  ASSERT_EQ(writeWave(file, path, silence(2, 3)), "");
  const Bytes bytes = readBytes(path);
  // 80 header bytes (12 RIFF, 8 + 28 junk, 8 + 16 fmt, 8 data header) plus 12 data bytes; the RIFF
  // size 84 is 92 − 8.
  ASSERT_EQ(bytes.size(), 92u);
  const Bytes header = cat({text("RIFF"), le32(84), text("WAVE"), text("junk"), le32(28), Bytes(28, 0), text("fmt "),
                            le32(16), fmtBody(1, 2, 44100, 4, 16), text("data"), le32(12)});
  EXPECT_EQ(slice(bytes, 0, 80), header);
  // The writer reports 72, where the "data" chunk's header begins, not its body at 80.
  EXPECT_EQ(file.dataOffset(), 72);
  EXPECT_EQ(file.framePos(), 3);
  // Silence is dithered: -1, 0 or 1.
  for (size_t at = 80; at < 92; at += 2) {
    const int16_t sample = int16_t(zan::loadU16LE(bytes.data() + at));
    EXPECT_TRUE(sample >= -1 && sample <= 1) << sample;
  }
  // Only the target is left, so no temporary file stays behind after finishFile.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"small.wav"});

  // Frames go nowhere once the file is finished, or before one is created.
  const std::vector<double> one(1, 0.0);
  const double* in[2] = {one.data(), one.data()};
  // After finishFile, both writeSamples and a second finishFile report that no file is open.
  EXPECT_EQ(takeMessage(file.writeSamples(in, 1)), "No audio file is open for writing.");
  EXPECT_EQ(takeMessage(file.finishFile()), "No audio file is open for writing.");
  // An object that never called createFile refuses frames the same way.
  CWaveFile fresh;
  fresh.setFormat(44100, 2, 16, 16, false);
  EXPECT_EQ(takeMessage(fresh.writeSamples(in, 1)), "No audio file is open for writing.");
}

TEST(WaveFileWriter, FormatChunks)
{
  // A nonzero mask asks for the extensible fmt body; with mask 0 even six channels keep the plain
  // one. The rate is rounded to the nearest whole number for the 32-bit field, so 44100.4 gives
  // 44100 and 44100.5 gives 44101.
  const struct
  {
    const char* label;
    double rate;
    int32_t channels;
    uint32_t physical;
    uint32_t real;
    bool isFloat;
    uint64_t mask;
    Bytes body;
  } cases[] = {
      {"channel mask 3: extensible", 44100, 2, 16, 16, false, 3,
       fmtExtensibleBody(2, 44100, 4, 16, 16, 3, CWaveFile::kSubFormatPCM)},
      {"extensible float", 48000, 1, 32, 32, true, 4, fmtExtensibleBody(1, 48000, 4, 32, 32, 4, CWaveFile::kSubFormatFloat)},
      {"six channels without a mask", 48000, 6, 24, 24, false, 0, fmtBody(1, 6, 48000, 18, 24)},
      {"float", 44100, 1, 64, 64, true, 0, fmtBody(3, 1, 44100, 8, 64)},
      {"24 bits in 32", 44100, 2, 32, 24, false, 0, fmtBody(1, 2, 44100, 8, 24)},
      {"20 bits in 24, extensible", 96000, 2, 24, 20, false, 3, fmtExtensibleBody(2, 96000, 6, 20, 20, 3, CWaveFile::kSubFormatPCM)},
      {"44100.4 Hz", 44100.4, 1, 16, 16, false, 0, fmtBody(1, 1, 44100, 2, 16)},
      {"44100.5 Hz", 44100.5, 1, 16, 16, false, 0, fmtBody(1, 1, 44101, 2, 16)},
  };
  zantest::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder.path() + "/format.wav";
    CWaveFile file;
    file.setFormat(c.rate, c.channels, c.physical, c.real, c.isFloat, c.mask);
    // Every case writes the same path; each write replaces the previous file.
    ASSERT_EQ(writeWave(file, path, silence(c.channels, 2)), "");
    const Bytes bytes = readBytes(path);
    // With no bext chunk, "fmt " follows the 36-byte junk chunk at 12 in every case, the
    // extensible body included.
    EXPECT_EQ(chunkAt(bytes, "fmt "), 48u);
    EXPECT_EQ(chunkBody(bytes, "fmt "), c.body);
  }
}

TEST(WaveFileWriter, OddDataGetsAPadByte)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/u8.wav";
  CWaveFile file;
  // 8-bit mono with three frames gives a data body of 3 bytes, which is odd.
  file.setFormat(8000, 1, 8, 8, false);
  file.setInfoString("INAM", "x");
  ASSERT_EQ(writeWave(file, path, silence(1, 3)), "");
  const Bytes bytes = readBytes(path);
  // The data header is at 72, so its size field is at 76; the body runs from 80 to 82 and the pad
  // byte is at 83.
  EXPECT_EQ(u32At(bytes, 76), 3u);
  EXPECT_EQ(bytes[83], 0u);
  // The INFO list follows the pad byte.
  EXPECT_EQ(chunkAt(bytes, "LIST"), 84u);
  // The RIFF size counts the pad byte and the trailing LIST chunk: it is the file size less 8.
  EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
}

TEST(WaveFileWriter, AFileWithoutFramesReadsBack)
{
  zantest::TempFolder folder;
  const struct
  {
    const char* label;
    int32_t channels;
    uint32_t bits;
    bool isFloat;
    bool withInfo;
  } cases[] = {
      // Nothing after the empty "data" chunk: it is the file's last 8 bytes.
      {"16-bit stereo", 2, 16, false, false},
      {"float mono", 1, 32, true, false},
      {"with an INFO list after the data", 1, 24, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder.path() + "/empty.wav";
    CWaveFile file;
    // The real bits equal the container bits in every case here.
    file.setFormat(48000, c.channels, c.bits, c.bits, c.isFloat);
    if (c.withInfo)
      file.setInfoString("INAM", "Nothing");
    ASSERT_EQ(writeWave(file, path, silence(c.channels, 0)), "");
    const Bytes bytes = readBytes(path);
    // Even with no frames the RIFF size field matches the file length.
    EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
    if (!c.withInfo) {
      EXPECT_EQ(slice(bytes, bytes.size() - 8, 8), cat({text("data"), le32(0)}));
    }

    CWaveFile back;
    ASSERT_EQ(takeMessage(back.openFile(CString(path.c_str()))), "");
    EXPECT_EQ(back.frameCount(), 0);
    EXPECT_EQ(back.channelCount(), c.channels);
    EXPECT_EQ(back.physicalBits(), c.bits);
    // The reader's data offset is where the data body starts: the file end when nothing follows,
    // otherwise the file end less the LIST body and its 8-byte header.
    EXPECT_EQ(back.dataOffset(), int64_t(bytes.size()) - (c.withInfo ? int64_t(chunkBody(bytes, "LIST").size()) + 8 : 0));
    EXPECT_EQ(back.infoName(), CString(c.withInfo ? "Nothing" : ""));
    // Every channel pointer aliases one plane filled with -9, so any write by readSamples would
    // show; with no frames the test expects 0xFFFFFFFF delivered and the plane left unchanged.
    std::vector<double> plane(4, -9.0);
    std::vector<double*> out(size_t(c.channels), plane.data());
    uint32_t delivered = 0;
    ASSERT_EQ(back.readSamples(out.data(), 4, delivered), nullptr);
    EXPECT_EQ(delivered, 0xFFFFFFFFu);
    EXPECT_EQ(plane, std::vector<double>(4, -9.0));
  }
}

// The rename replaces a link's target, never the link (a chain of links,
// one naming no file yet, relative to its folder); a FIFO is refused before
// anything is made, since the rename would replace the node, and so is a
// link to a file without a path.
TEST(WaveFileWriter, ALinkIsWrittenThroughAndAFifoRefused)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string base = folder.path();
  // The relative link "sub/target.wav" resolves against the folder holding inner.wav, and
  // outer.wav points at inner.wav by its full path, giving a chain of two links.
  std::filesystem::create_directory(base + "/sub");
  std::filesystem::create_symlink("sub/target.wav", base + "/inner.wav");
  std::filesystem::create_symlink(base + "/inner.wav", base + "/outer.wav");
  // Round 0 makes sub/target.wav through the chain; round 1 replaces it with 11 frames, and the
  // frame count read back tells which write landed.
  for (int round = 0; round < 2; ++round) { // made, then replaced
    SCOPED_TRACE(round);
    CWaveFile file;
    file.setFormat(48000, 1, 16, 16, false);
    ASSERT_EQ(writeWave(file, base + "/outer.wav", silence(1, 10 + round)), "");
    // Both links are still links after the replace, so the write went to the final target.
    EXPECT_TRUE(std::filesystem::is_symlink(base + "/outer.wav"));
    EXPECT_TRUE(std::filesystem::is_symlink(base + "/inner.wav"));
    CWaveFile back;
    ASSERT_EQ(takeMessage(back.openFile(CString((base + "/sub/target.wav").c_str()))), "");
    EXPECT_EQ(back.frameCount(), 10 + round);
  }
  const std::string fifo = base + "/fifo.wav";
  // A named pipe takes the place of the target before createFile is called.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CWaveFile file;
  file.setFormat(48000, 1, 16, 16, false);
  EXPECT_EQ(takeMessage(file.createFile(CString(fifo.c_str()))),
            "'" + fifo + "' is a FIFO, socket or device, not a file.");
    // The FIFO is still a FIFO, so createFile neither replaced nor removed it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // sub, inner.wav, outer.wav and fifo.wav: four entries, so the refused create left no temporary
  // file in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base), std::filesystem::directory_iterator()), 4);
  // A link to a file without a path: following it would write elsewhere.
  const int memory = memfd_create("zan-test", 0);
  ASSERT_GE(memory, 0);
  const std::string memoryPath = "/proc/self/fd/" + std::to_string(memory);
  EXPECT_EQ(takeMessage(file.createFile(CString(memoryPath.c_str()))),
            "'" + memoryPath + "' leads to a file without a path to replace.");
  ::close(memory);
}

// Trailing chunks ------------------------------------------------------------------

TEST(WaveFileWriter, CuePointsAndAdtl)
{
  zantest::TempFolder folder;
  // Three markers over 500 stereo frames: the first clamps up to position 0, the second down to
  // the last frame, 499, and the third has a negative length.
  const std::string path = folder.path() + "/markers.wav";
  CWaveFile file;
  file.setFormat(44100, 2, 16, 16, false);
  const struct
  {
    uint64_t id;
    int64_t position;
    int64_t blockStart;
    int64_t sampleOffset;
    int64_t length;
    const char* label;
  } markers[] = {{1, -5, 0, 7, 0, "a"}, {2, 1000, 3, 0, 250, "bc"}, {3, 20, 0, 0, -4, ""}};
  for (const auto& m : markers) {
    // addMarker returns a marker owned by the file, filled in place here.
    CWaveFile::CMarker* marker = file.addMarker();
    marker->id = m.id;
    marker->position = m.position;
    // Each cue point names the data chunk as the one holding it.
    marker->chunkId = zan::makeBlockId("data");
    marker->blockStart = m.blockStart;
    marker->sampleOffset = m.sampleOffset;
    marker->length = m.length;
    marker->label = m.label;
  }
  // Each cue point is six u32 fields in the order the markers were added: id, position, chunk id,
  // a zero, block start and sample offset, both of the last two in bytes.
  ASSERT_EQ(writeWave(file, path, silence(2, 500)), "");
  const Bytes bytes = readBytes(path);
  // Block start 3 becomes 3 × 4 = 12 and sample offset 7 becomes 28, since a 16-bit stereo frame
  // is 4 bytes.
  const uint32_t data = zan::makeBlockId("data");
  // Positions clamp to the frames written; block start and offset become
  // bytes of frames of 4.
  EXPECT_EQ(chunkBody(bytes, "cue "), cat({le32(3), le32(1), le32(0), le32(data), le32(0), le32(0), le32(28),
                                           le32(2), le32(499), le32(data), le32(0), le32(12), le32(0),
                                           le32(3), le32(20), le32(data), le32(0), le32(0), le32(0)}));
  // Regions for every length but 0 (a negative one too), then a label per
  // marker: sizes 6, 7 and 5, the second padded.
  EXPECT_EQ(chunkBody(bytes, "LIST"),
            cat({text("adtl"), text("ltxt"), le32(20), le32(2), le32(250), text("rgn "), Bytes(8, 0), text("ltxt"),
                 le32(20), le32(3), le32(0xFFFFFFFC), text("rgn "), Bytes(8, 0), text("labl"), le32(6), le32(1),
                 zText("a"), text("labl"), le32(7), le32(2), zText("bc"), Bytes{0}, text("labl"), le32(5), le32(3),
                 Bytes{0}, Bytes{0}}));
}

TEST(WaveFileWriter, MarkerEdges)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/edges.wav";
  // No frames: the last frame is -1, which the u32 field shows as
  // 0xFFFFFFFF. No region: labels only.
  CWaveFile file;
  // A marker left at its defaults but for its position: the id and label written are 0 and empty.
  file.setFormat(44100, 1, 16, 16, false);
  file.addMarker()->position = 10;
  ASSERT_EQ(writeWave(file, path, silence(1, 0)), "");
  const Bytes bytes = readBytes(path);
  // Offset 8 of the cue body is the first point's position, after the count and the id.
  EXPECT_EQ(u32At(chunkBody(bytes, "cue "), 8), 0xFFFFFFFFu);
  // A label with empty text is 4 bytes of id plus the terminator, size 5, so a pad byte follows.
  EXPECT_EQ(chunkBody(bytes, "LIST"), cat({text("adtl"), text("labl"), le32(5), le32(0), Bytes{0, 0}}));
}

TEST(WaveFileWriter, InfoList)
{
  const struct
  {
    const char* label;
    // Each pair is an INFO id and its text, set in this order.
    std::vector<std::pair<const char*, CString>> texts;
    Bytes list; // empty: none written
  } cases[] = {
      {"a four-letter name", {{"INAM", "Name"}}, cat({text("INFO"), text("INAM"), le32(5), zText("Name"), Bytes{0}})},
      {"no texts", {}, {}},
      {"wide and empty texts are left out", {{"ICMT", zantest::wideOf({0x20AC})}, {"ISFT", ""}}, {}},
      {"fields first, then the others by id",
       {{"IZZZ", "z"}, {"ISFT", "s"}, {"IAAA", "ab"}, {"INAM", "n"}},
       cat({text("INFO"), text("INAM"), le32(2), zText("n"), text("ISFT"), le32(2), zText("s"), text("IAAA"), le32(3),
            zText("ab"), Bytes{0}, text("IZZZ"), le32(2), zText("z")})},
  };
  zantest::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder.path() + "/info.wav";
    CWaveFile file;
    file.setFormat(44100, 1, 16, 16, false);
    for (const auto& t : c.texts)
      file.setInfoString(CString(t.first), t.second);
    ASSERT_EQ(writeWave(file, path, silence(1, 2)), "");
    EXPECT_EQ(chunkBody(readBytes(path), "LIST"), c.list);
  }
}

TEST(WaveFileWriter, FixedStringFields)
{
  const struct
  {
    const char* label;
    CString text;
    int32_t width;
    Bytes bytes;
  } cases[] = {
      {"shorter: zeros after", "abcd", 10, cat({text("abcd"), Bytes(6, 0)})},
      {"longer: cut, no terminator", CString(std::string(300, 'q').c_str()), 256, Bytes(256, 'q')},
      {"wide: the low bytes", zantest::wideOf({'A', 0x142}), 3, Bytes{'A', 0x42, 0}},
      {"empty", "", 2, Bytes{0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    zantest::RecordingOutput out;
    // A null result means the write succeeded; RecordingOutput keeps every byte it is given.
    ASSERT_EQ(TestWaveFile::writeFixedString(out, c.text, c.width), nullptr);
    EXPECT_EQ(out.bytes(), c.bytes);
  }
}

TEST(WaveFileWriter, CodingHistoryLines)
{
  const struct
  {
    const char* label;
    double rate;
    int32_t channels;
    uint32_t physical;
    const char* software;
    const char* line;
  } cases[] = {
      {"stereo with software", 48000, 2, 24, "Tool", "A=PCM,F=48000,W=24,M=stereo,T=Tool\r\n"},
      {"stereo without", 48000, 2, 24, "", "A=PCM,F=48000,W=24,M=stereo\r\n"},
      {"mono, rounded rate", 44100.5, 1, 16, "", "A=PCM,F=44101,W=16,M=mono\r\n"},
      {"more channels", 96000, 6, 32, "x", "A=PCM,F=96000,W=32,M=multi,T=x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestWaveFile file;
    file.setFormat(c.rate, c.channels, c.physical, c.physical, false);
    file.setInfoString("ISFT", c.software);
    CWaveFile::CBroadcastInfo info;
    info.codingHistory = "old\r\n";
    // The new line is appended after the existing history, which is kept as it was.
    file.addCodingHistory(info);
    EXPECT_EQ(std::string(info.codingHistory.narrow()), std::string("old\r\n") + c.line);
  }
}

// Sizes ------------------------------------------------------------------------------

TEST(WaveFileWriter, SizePatchTurnsRF64BeyondFourGigabytes)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/sizes";
  // A 72-byte header whose "data" header starts at 72; the junk body is 28 bytes, as long as a
  // ds64 body, and the 24 bytes of 0x11 after it must come through every patch untouched.
  const Bytes before = cat({text("RIFF"), le32(0), text("WAVE"), text("junk"), le32(28), Bytes(28, 0xEE),
                            Bytes(24, 0x11), text("data"), le32(0)});
  const struct
  {
    const char* label;
    uint64_t fileSize;
    Bytes after;
  } cases[] = {
      {"RIFF size 0xFFFFFFFE stays RIFF", 4294967302ull,
       cat({text("RIFF"), le32(0xFFFFFFFE), text("WAVE"), text("junk"), le32(28), Bytes(28, 0xEE), Bytes(24, 0x11),
            text("data"), le32(0xFFFFFFF0)})},
      {"RIFF size 0xFFFFFFFF is RF64", 4294967303ull,
       cat({text("RF64"), le32(0xFFFFFFFF), text("WAVE"), text("ds64"), le32(28), le32(0xFFFFFFFF), le32(0),
            le32(0xFFFFFFF0), le32(0), le32(0x3FFFFFFC), le32(0), le32(0), Bytes(24, 0x11), text("data"),
            le32(0xFFFFFFFF)})},
      {"a data size beyond 32 bits", 10000000000ull,
       cat({text("RF64"), le32(0xFFFFFFFF), text("WAVE"), text("ds64"), le32(28), zantest::le64(9999999992ull),
            zantest::le64(9999999000ull), zantest::le64(2499999750ull), le32(0), Bytes(24, 0x11), text("data"),
            le32(0xFFFFFFFF)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    zan::CFileWriter out;
    ASSERT_EQ(out.open(CString(path.c_str()), false), nullptr);
    ASSERT_EQ(out.write(before.data(), int32_t(before.size())), nullptr);
    // Only the third case is above 5e9 and gets a data size beyond 32 bits; the others use
    // 0xFFFFFFF0.
    const uint64_t dataSize = c.fileSize > 5000000000ull ? 9999999000ull : 0xFFFFFFF0ull;
    // The sizes are passed in, not measured: the file itself is only 80 bytes long.
    ASSERT_EQ(TestWaveFile::writeSizes(out, c.fileSize, 72, dataSize, dataSize / 4), nullptr);
    ASSERT_EQ(out.close(), nullptr);
    EXPECT_EQ(readBytes(path), c.after);
  }
}

// Failures and the target ----------------------------------------------------------

TEST(WaveFileWriter, RefusedFormatsCreateNothing)
{
  const struct
  {
    const char* label;
    double rate;
    int32_t channels;
    uint32_t physical;
    uint32_t real;
    bool isFloat;
    // setFormat derives the block align; a value of 0 or more replaces it afterwards.
    int64_t blockAlign; // -1: as setFormat makes it
    const char* message;
  } cases[] = {
      {"no channels", 44100, 0, 16, 16, false, -1, "Unsupported channel count '0'."},
      {"257 channels", 44100, 257, 16, 16, false, -1, "Unsupported channel count '257'."},
      {"a 12-bit container", 44100, 1, 12, 12, false, -1, "Unsupported physical bit depth '12'."},
      {"0 real bits", 44100, 1, 16, 0, false, -1, "Unsupported real bit depth '0' (physical '16')."},
      {"more real bits than the container", 44100, 1, 16, 24, false, -1, "Unsupported real bit depth '24' (physical '16')."},
      {"24-bit float", 44100, 1, 24, 24, true, -1, "Unsupported IEEE floating point bit depth '24'."},
      {"frames too narrow", 44100, 2, 16, 16, false, 2, "Unsupported block align '2' for 2 channels of 16 bits."},
      {"frames beyond the u16 field", 44100, 1, 16, 16, false, 65536,
       "Unsupported block align '65536' for 1 channels of 16 bits."},
      {"rate 0", 0.0, 1, 16, 16, false, -1, "Unsupported sample rate '0'."},
      {"rate NaN", std::nan(""), 1, 16, 16, false, -1, "Unsupported sample rate '0'."},
      {"rate beyond 32 bits", 5e9, 1, 16, 16, false, -1, "Unsupported sample rate '5000000000'."},
  };
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/refused.wav";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CWaveFile file;
    file.setFormat(c.rate, c.channels, c.physical, c.real, c.isFloat);
    if (c.blockAlign >= 0)
      file.setBlockAlign(uint32_t(c.blockAlign));
    // All cases share one path; the checks run in createFile, before any file is made.
    EXPECT_EQ(takeMessage(file.createFile(CString(path.c_str()))), c.message);
    // The folder stays empty, so no temporary file or target is ever made for a refused format.
    EXPECT_TRUE(filesIn(folder.path()).empty());
  }
}

// The contents each target holds before the test writes over it.
const Bytes kOldTarget = {'o', 'l', 'd'};

TEST(WaveFileWriter, AnUnfinishedFileLeavesTheTarget)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/target.wav";
  // The target exists with three bytes before any write.
  std::ofstream(path, std::ios::binary) << "old";
  {
    CWaveFile file;
    file.setFormat(44100, 2, 16, 16, false);
    ASSERT_EQ(file.createFile(CString(path.c_str())), nullptr);
    const auto frames = silence(2, 40000);
    const double* in[2] = {frames[0].data(), frames[1].data()};
    // 40000 stereo 16-bit frames go to the temporary file, not to the target.
    ASSERT_EQ(file.writeSamples(in, 40000), nullptr);
    // While writing, the folder holds the target and the temporary file.
    EXPECT_EQ(filesIn(folder.path()).size(), 2u);
    EXPECT_EQ(readBytes(path), kOldTarget);
  }
  // Destroying the object without finishFile removes the temporary file and leaves the target as
  // it was.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"target.wav"});
  EXPECT_EQ(readBytes(path), kOldTarget);

  // A second createFile abandons the first file.
  CWaveFile twice;
  twice.setFormat(44100, 1, 16, 16, false);
  // This first file is abandoned when writeWave calls createFile again on the same object.
  ASSERT_EQ(twice.createFile(CString(path.c_str())), nullptr);
  ASSERT_EQ(writeWave(twice, path, silence(1, 5)), "");
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"target.wav"});
  // 80 header bytes plus 5 mono 16-bit frames = 90: only the second file reached the target.
  EXPECT_EQ(readBytes(path).size(), 90u);
}

TEST(WaveFileWriter, AFailedWriteLeavesTheTarget)
{
  // The child may write no more than limit bytes to any file: a block of
  // samples fails on the way, or the headers do. A file whose headers
  // failed stays, holding what reached it, until the object goes, and takes
  // no samples.
  struct Case
  {
    const char* what;
    rlim_t limit;
    bool headersFail;
  };
  // 40000 stereo 16-bit frames are 160000 bytes, past a limit of 100000, while an 80-byte header
  // fits; a limit of 10 already stops the header.
  const Case cases[] = {{"samples past the limit", 100000, false}, {"headers past the limit", 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zantest::TempFolder folder;
    const std::string path = folder.path() + "/target.wav";
    std::ofstream(path, std::ios::binary) << "old";
    // The file size limit is set in a child process only, so the parent and the rest of the tests
    // are not bound by it.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      const rlimit limit = {c.limit, c.limit};
      // RLIMIT_FSIZE caps the size of any file the child writes to.
      setrlimit(RLIMIT_FSIZE, &limit);
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
      // child.
      std::signal(SIGXFSZ, SIG_IGN);
      int answer = 0;
      {
        CWaveFile file;
        file.setFormat(44100, 2, 16, 16, false);
        zan::CError* created = file.createFile(CString(path.c_str()));
        const auto frames = silence(2, 40000);
        const double* in[2] = {frames[0].data(), frames[1].data()};
        // createFile must fail exactly when the headers pass the limit.
        if ((created != nullptr) != c.headersFail)
          answer = 3;
        struct stat kept{};
        // A file whose headers failed holds the 10 bytes that reached it, at the temporary path.
        if (c.headersFail && (::stat(file.temporaryPath().toUTF8().chars(), &kept) != 0 || kept.st_size != 10))
          answer = 5;
        // Both cases expect writeSamples to fail: past the limit, or because the headers failed.
        zan::CError* e = file.writeSamples(in, 40000);
        if (e == nullptr)
          answer = 4;
        // Frees both errors before the object goes.
        zan::CError::destroy(created);
        zan::CError::destroy(e);
      }
      // _exit leaves the child without running the test framework's exit handlers in it.
      _exit(answer);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 0 is success; each other code names the check that failed in the child.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: createFile, 4: writeSamples, 5: the file whose headers failed";
    // Whatever failed in the child, only the target remains, with its old contents.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"target.wav"});
    EXPECT_EQ(readBytes(path), kOldTarget);
  }
}

// A folder in the target's place, there from the start (refused before
// anything is made) or put there once the file was made (the rename over
// it fails): either way only the folder is left.
TEST(WaveFileWriter, ARefusedRenameRemovesTheFile)
{
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "put there after createFile" : "there from the start");
    zantest::TempFolder folder;
    const std::string path = folder.path() + "/target";
    // A folder that is not empty, so a rename over it cannot replace it.
    const auto makeFolder = [&path] {
      std::filesystem::create_directory(path);
      std::ofstream(path + "/inside") << "x";
    };
    if (!late)
      makeFolder();
    CWaveFile file;
    file.setFormat(44100, 1, 16, 16, false);
    // Refused at once when the folder is there from the start.
    std::string message = takeMessage(file.createFile(CString(path.c_str())));
    if (late) {
      ASSERT_EQ(message, "");
      makeFolder();
      const std::vector<std::vector<double>> channels = silence(1, 3);
      const double* in[] = {channels[0].data()};
      // With the folder put there after createFile, the error comes from writeSamples or, failing
      // that, from finishFile, which does the rename.
      message = takeMessage(file.writeSamples(in, 3));
      if (message.empty())
        message = takeMessage(file.finishFile());
    }
    // rfind at position 0 tests that the message starts with this text; the error number after it
    // may vary.
    EXPECT_EQ(message.rfind("Unable to replace file '" + path + "' (error ", 0), 0u) << message;
    // The temporary file is gone and only the folder is left, still holding its one file.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(filesIn(path), std::vector<std::string>{"inside"});
  }
}

// Storing and dither ------------------------------------------------------------------

int64_t storedValue(const uint8_t* p, uint32_t physical)
{
  // Turns one stored sample into its integer: 8-bit stays unsigned, so its midpoint is 128.
  switch (physical) {
  case 8:
    return p[0];
  case 16:
    return int16_t(zan::loadU16LE(p));
  case 24:
    // The three bytes fill the top of a 32-bit word and the shift by 8 brings the sign down: 00 00
    // 80 reads as -8388608.
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
  default:
    return int32_t(zan::loadU32LE(p));
  }
}

TEST(WaveFileDither, IntegerStoresAndTheirLimits)
{
  const double inf = std::numeric_limits<double>::infinity();
  const struct
  {
    const char* label;
    uint32_t physical;
    uint32_t real;
    double x;
    // The set must match exactly, so each listed value has to turn up among the 3000 stores and no
    // other.
    std::set<int64_t> stored; // every one of them occurs
  } cases[] = {
      {"16-bit 0.5", 16, 16, 0.5, {16383, 16384, 16385}},
      {"16-bit 1.0", 16, 16, 1.0, {32767}},
      {"16-bit -1.0", 16, 16, -1.0, {-32768, -32767}},
      {"16-bit 2.0", 16, 16, 2.0, {32767}},
      {"16-bit -3.0", 16, 16, -3.0, {-32768}},
      {"16-bit 10^6", 16, 16, 1e6, {32767}},
      {"16-bit -10^300", 16, 16, -1e300, {-32768}},
      {"16-bit infinity", 16, 16, inf, {32767}},
      {"16-bit -infinity", 16, 16, -inf, {-32768}},
      {"16-bit NaN", 16, 16, std::nan(""), {0}},
      {"8-bit 0", 8, 8, 0.0, {127, 128, 129}},
      {"8-bit -1.0", 8, 8, -1.0, {0, 1}},
      {"8-bit NaN", 8, 8, std::nan(""), {128}},
      {"24-bit -1.0", 24, 24, -1.0, {-8388608, -8388607}},
      {"24-bit 10^20", 24, 24, 1e20, {8388607}},
      {"24 bits in 32 at 0.5", 32, 24, 0.5, {4194303 * 256, 4194304 * 256, 4194305 * 256}},
      {"24 bits in 32 at 1.0", 32, 24, 1.0, {8388607 * 256, 2147483647}},
      {"32-bit 1.0", 32, 32, 1.0, {2147483647}},
      {"32-bit -1.0", 32, 32, -1.0, {-2147483647LL - 1, -2147483647}},
      {"12 bits in 16 at 0", 16, 12, 0.0, {-16, 0, 16}},
  };
  constexpr int kCount = 3000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestWaveFile file;
    file.setFormat(44100, 1, c.physical, c.real, false);
    file.initDither();
    std::vector<uint8_t> frames(size_t(kCount) * c.physical / 8);
    const std::vector<double> x(kCount, c.x);
    // In two calls: the generator goes on across them.
    file.storeSamples(0, x.data(), frames.data(), kCount / 2);
    file.storeSamples(0, x.data(), frames.data() + kCount / 2 * c.physical / 8, kCount - kCount / 2);
    std::set<int64_t> seen;
    for (int i = 0; i < kCount; ++i)
      seen.insert(storedValue(frames.data() + size_t(i) * c.physical / 8, c.physical));
    EXPECT_EQ(seen, c.stored);
  }
}

TEST(WaveFileDither, ChannelsInterleaveAndFloatsPassUnclipped)
{
  TestWaveFile file;
  file.setFormat(44100, 3, 32, 32, true);
  file.initDither();
  const double values[] = {0.1, -7.5, 1e30};
  // Three channels of 32-bit floats: frames are 12 bytes, and channel c sits at c × 4 within each.
  std::vector<uint8_t> frames(3 * 12, 0xAA);
  for (int32_t c = 0; c < 3; ++c) {
    const double x[3] = {values[c], values[c], values[c]};
    // Each call fills only its own channel's slots in all three frames; the others keep what is
    // there.
    file.storeSamples(c, x, frames.data(), 3);
  }
  for (int frame = 0; frame < 3; ++frame)
    for (int c = 0; c < 3; ++c) {
      float stored = 0;
      std::memcpy(&stored, frames.data() + frame * 12 + c * 4, 4);
      // -7.5 and 1e30 pass unclipped; 1e30 still fits a float.
      EXPECT_EQ(stored, float(values[c])) << frame << " " << c;
    }

  TestWaveFile doubles;
  doubles.setFormat(44100, 1, 64, 64, true);
  doubles.initDither();
  const double x[2] = {0.1, -1e300};
  uint8_t stored[16];
  doubles.storeSamples(0, x, stored, 2);
  // 64-bit floats are stored as the very bytes of the input doubles, -1e300 included.
  EXPECT_EQ(std::memcmp(stored, x, 16), 0);
}

TEST(WaveFileDither, ChannelsTakeConsecutiveProcessSeeds)
{
  TestWaveFile file;
  file.setFormat(44100, 3, 16, 16, false);
  // The test takes one seed itself, so the dither must take the next three, one for each channel
  // in order.
  const uint64_t before = zan::takeProcessSeed();
  file.initDither();
  for (int32_t c = 0; c < 3; ++c) {
    zan::CMokHash expected;
    expected.start(before + 1 + uint64_t(c));
    EXPECT_EQ(file.ditherState(c).seed, expected.seed) << c;
    EXPECT_EQ(file.ditherState(c).hash, expected.hash) << c;
  }
}

// Round trips and copies -------------------------------------------------------------

TEST(WaveFileWriter, BlocksAcrossCallsReadBackExactly)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/blocks.wav";
  // 32773 frames written in blocks of 7001: four full blocks and 4769 frames after them.
  constexpr int32_t kFrames = 2 * 16384 + 5;
  std::vector<std::vector<double>> channels(2, std::vector<double>(kFrames));
  for (int32_t i = 0; i < kFrames; ++i) {
    // Both ramps are exact in doubles, so equality after reading back is exact, not approximate.
    channels[0][size_t(i)] = i / 65536.0;
    channels[1][size_t(i)] = -i * 3.0;
  }
  CWaveFile file;
  file.setFormat(48000, 2, 64, 64, true);
  ASSERT_EQ(file.createFile(CString(path.c_str())), nullptr);
  for (int32_t done = 0; done < kFrames;) {
    const int32_t n = std::min(kFrames - done, 7001);
    const double* in[2] = {channels[0].data() + done, channels[1].data() + done};
    ASSERT_EQ(file.writeSamples(in, n), nullptr);
    done += n;
  }
  const double* none[2] = {nullptr, nullptr};
  // A write of zero frames is accepted and does not touch the pointers.
  ASSERT_EQ(file.writeSamples(none, 0), nullptr);
  ASSERT_EQ(file.finishFile(), nullptr);
  EXPECT_EQ(file.framePos(), kFrames);

  CWaveFile reader;
  ASSERT_EQ(reader.openFile(CString(path.c_str())), nullptr);
  ASSERT_EQ(reader.frameCount(), kFrames);
  std::vector<std::vector<double>> back(2, std::vector<double>(kFrames));
  double* out[2] = {back[0].data(), back[1].data()};
  uint32_t delivered = 0;
  ASSERT_EQ(reader.readSamples(out, kFrames, delivered), nullptr);
  // All frames are delivered in one call, matching the count written.
  EXPECT_EQ(delivered, uint32_t(kFrames));
  EXPECT_EQ(back, channels);
}

// Metadata of every kind, set by hand.
void fillMetadata(CWaveFile& file)
{
  file.setInfoString("INAM", "Title");
  file.setInfoString("IENG", "Engineer");
  file.setInfoString("ICOP", "(C) 2024");
  file.setInfoString("ICMT", "Comment");
  file.setInfoString("ISFT", "Tool");
  file.setInfoString("IART", "Artist");
  // Three markers at 0, 100 and 200; only the second has a length and so a region, and the third
  // has an empty label.
  for (int k = 0; k < 3; ++k) {
    CWaveFile::CMarker* marker = file.addMarker();
    marker->id = uint64_t(k + 1);
    marker->position = 100 * k;
    marker->chunkId = zan::makeBlockId("data");
    marker->sampleOffset = 100 * k;
    marker->length = k == 1 ? 50 : 0;
    marker->label = k == 2 ? "" : (k == 0 ? "Start" : "Loop");
  }
  CWaveFile::CSamplerInfo* sampler = file.createSampler();
  sampler->midiUnityNote = 60;
  sampler->samplePeriod = 22675;
  sampler->setLoopCount(1);
  // The third and fourth values are the loop's start and end, as CopyMetadataConvertsPositions
  // reads them back.
  sampler->loop(0) = {7, 0, 100, 150, 0, 0};
  // Three bytes of sampler data, set after the size so the buffer can hold them.
  sampler->setDataSize(3);
  std::memcpy(sampler->samplerData(), "abc", 3);
  CWaveFile::CBroadcastInfo* info = file.createBroadcastInfo();
  info->description = "Description";
  info->originator = "Originator";
  info->originatorReference = "Reference";
  info->originationDate = "2024-05-06";
  info->originationTime = "07:08:09";
  // A time reference above 32 bits, so both halves must be written and read back.
  info->timeReference = 0x100000002ull;
  info->umid[0] = 42;
}

TEST(WaveFileWriter, MetadataReadsBackAsWritten)
{
  zantest::TempFolder folder;
  const std::string path = folder.path() + "/tagged.wav";
  CWaveFile file;
  file.setFormat(44100, 2, 24, 24, false);
  fillMetadata(file);
  ASSERT_EQ(writeWave(file, path, silence(2, 1000)), "");

  CWaveFile back;
  ASSERT_EQ(back.openFile(CString(path.c_str())), nullptr);
  EXPECT_TRUE(back.infoName() == "Title");
  EXPECT_TRUE(back.infoAuthor() == "Engineer");
  EXPECT_TRUE(back.infoCopyright() == "(C) 2024");
  EXPECT_TRUE(back.infoComment() == "Comment");
  EXPECT_TRUE(back.infoSoftware() == "Tool");
  EXPECT_TRUE(back.infoOther().find(CString("IART"))->value == "Artist");
  ASSERT_EQ(back.markers().count(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const CWaveFile::CMarker& written = file.markers()[k];
    const CWaveFile::CMarker& read = back.markers()[k];
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.sampleOffset, written.sampleOffset);
    EXPECT_EQ(read.length, written.length);
    EXPECT_TRUE(read.label == written.label);
  }
  ASSERT_NE(back.sampler(), nullptr);
  EXPECT_EQ(back.sampler()->midiUnityNote, 60u);
  ASSERT_EQ(back.sampler()->loopCount(), 1);
  EXPECT_EQ(back.sampler()->loop(0).end, 150);
  ASSERT_EQ(back.sampler()->samplerDataSize(), 3);
  EXPECT_EQ(std::memcmp(back.sampler()->samplerData(), "abc", 3), 0);
  const CWaveFile::CBroadcastInfo* info = back.broadcastInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->description == "Description");
  EXPECT_TRUE(info->originationTime == "07:08:09");
  EXPECT_EQ(info->timeReference, 0x100000002ull);
  // The version reads back as 1 although fillMetadata never set it.
  EXPECT_EQ(info->version, 1u);
  EXPECT_EQ(info->umid[0], 42u);
  // The writer appended one coding-history line built from the format and the ISFT text.
  EXPECT_TRUE(info->codingHistory == "A=PCM,F=44100,W=24,M=stereo,T=Tool\r\n");
  // The bext chunk stands before "fmt ", its coding history after the 602
  // fixed bytes.
  const Bytes bytes = readBytes(path);
  EXPECT_EQ(chunkAt(bytes, "bext"), 48u);
  // That one line is 36 bytes, so the bext body is 602 + 36.
  EXPECT_EQ(u32At(bytes, 52), 602u + 36u);

  // Written again from what was read: the same bytes but one more line.
  const std::string again = folder.path() + "/again.wav";
  CWaveFile copy;
  // The copy takes format, INFO texts and metadata from what was read, the coding history
  // included.
  copy.copyFormat(back);
  copy.copyInfo(back);
  copy.copyMetadata(back);
  ASSERT_EQ(writeWave(copy, again, silence(2, 1000)), "");
  CWaveFile twice;
  ASSERT_EQ(twice.openFile(CString(again.c_str())), nullptr);
  EXPECT_TRUE(twice.broadcastInfo()->codingHistory ==
              "A=PCM,F=44100,W=24,M=stereo,T=Tool\r\nA=PCM,F=44100,W=24,M=stereo,T=Tool\r\n");
  // The second line is another 36 bytes, an even count, so the file grows by exactly 36 and
  // nothing else changes.
  EXPECT_EQ(readBytes(again).size(), bytes.size() + 36);
}

TEST(WaveFileWriter, CopyMetadataConvertsPositions)
{
  CWaveFile source;
  source.setFormat(48000, 1, 16, 16, false);
  // From 48000 Hz to 44100 Hz every position scales by 0.91875: 48000 becomes 44100.
  const int64_t positions[] = {48000, 1, -3};
  for (int64_t position : positions) {
    CWaveFile::CMarker* marker = source.addMarker();
    marker->position = position;
    marker->blockStart = position;
    marker->sampleOffset = position;
    marker->length = position;
    marker->label = "m";
  }
  CWaveFile::CSamplerInfo* sampler = source.createSampler();
  sampler->setLoopCount(1);
  sampler->loop(0) = {1, 0, 48000, 96000, 0, 0};
  source.createBroadcastInfo()->timeReference = 480000;

  CWaveFile target;
  target.setFormat(44100, 1, 16, 16, false);
  // The five old markers are replaced, not added to: three remain after the copy.
  for (int k = 0; k < 5; ++k)
    target.addMarker()->label = "old";
  target.copyMetadata(source);
  ASSERT_EQ(target.markers().count(), 3);
  // 0.91875 rounds to 1, -2.75625 to -3.
  const int64_t converted[] = {44100, 1, -3};
  for (int k = 0; k < 3; ++k) {
    const CWaveFile::CMarker& m = target.markers()[k];
    EXPECT_EQ(m.position, converted[k]) << k;
    EXPECT_EQ(m.blockStart, converted[k]) << k;
    EXPECT_EQ(m.sampleOffset, converted[k]) << k;
    EXPECT_EQ(m.length, converted[k]) << k;
  }
  // The loop's start and end scale too: 48000 to 44100 and 96000 to 88200; the time reference goes
  // from 480000 to 441000.
  EXPECT_EQ(target.sampler()->loop(0).start, 44100);
  EXPECT_EQ(target.sampler()->loop(0).end, 88200);
  EXPECT_EQ(target.broadcastInfo()->timeReference, 441000u);
  // The copies are the target's own.
  source.addMarker();
  sampler->loop(0).end = 1;
  EXPECT_EQ(target.markers().count(), 3);
  EXPECT_TRUE(target.markers()[0].label == "m");
  EXPECT_EQ(target.sampler()->loop(0).end, 88200);

  // Positions beyond 64 bits after the conversion saturate.
  CWaveFile slow;
  slow.setFormat(1.0, 1, 16, 16, false);
  // From 1 Hz to 96000 Hz the largest position would overflow, so it stays at the maximum, as does
  // the unsigned time reference.
  slow.addMarker()->position = std::numeric_limits<int64_t>::max();
  slow.createBroadcastInfo()->timeReference = ~uint64_t(0);
  CWaveFile fast;
  fast.setFormat(96000, 1, 16, 16, false);
  fast.copyMetadata(slow);
  EXPECT_EQ(fast.markers()[0].position, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(fast.broadcastInfo()->timeReference, ~uint64_t(0));

  // A rate of 0 (or any but a finite one above 0) converts nothing.
  CWaveFile zeroRate;
  // The zero-rate source has a marker but no sampler and no broadcast info.
  zeroRate.setFormat(0.0, 1, 16, 16, false);
  zeroRate.addMarker()->position = 12345;
  CWaveFile kept;
  kept.setFormat(44100, 1, 16, 16, false);
  kept.copyMetadata(zeroRate);
  EXPECT_EQ(kept.markers()[0].position, 12345);
  // Without records of its own the source leaves the target's.
  EXPECT_EQ(kept.sampler(), nullptr);
  // The target keeps its own sampler and broadcast info, while its markers are replaced by the
  // source's one.
  target.copyMetadata(zeroRate);
  ASSERT_NE(target.sampler(), nullptr);
  ASSERT_NE(target.broadcastInfo(), nullptr);
  EXPECT_EQ(target.markers().count(), 1);
}

} // namespace
