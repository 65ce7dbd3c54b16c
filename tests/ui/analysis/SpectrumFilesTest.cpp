// Spectra from files: CSV import (header forms, data rows, the rate of a
// file without a header), spectrum files both ways, and the offline
// analysis of audio files written by the audio-file writer (window scaling,
// frame layout, modes, names, progress and cancelling, bad arguments).

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Analysis/SpectrumFiles.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "tests/core/FileSizeLimit.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/ui/analysis/WaveFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using testing::HasSubstr;
using zan::CAudioVizDataSpectrum;
using zan::CByteBuffer;
using zan::CSpectrumAnalysisSettings;
using zan::CSpectrumData;
using zan::CSpectrumFiles;
using zan::CString;
using zan::CWaveFile;
using zantest::takeMessage;

using zantest::text;

namespace {

using Bytes = std::vector<uint8_t>;
using Channels = std::vector<std::vector<double>>;

constexpr double kRms = 0.70710678118654752;

CString path(const std::string& p)
{
  return CString(p.c_str());
}

Bytes bytesOf(const CByteBuffer& b)
{
  return Bytes(b.data(), b.data() + b.size());
}

// Gives a three-byte buffer holding 1, 2, 3. Outputs are filled with it before a call, so an
// unchanged sentinel afterwards shows that a failing call left its output alone.
CByteBuffer sentinel()
{
  CByteBuffer b;
  b.setSize(3);
  b.data()[0] = 1;
  b.data()[1] = 2;
  b.data()[2] = 3;
  return b;
}

// A data set decoded from bytes, together with the packet, name and channel it converts back into.
struct Loaded
{
  CSpectrumData data;
  CAudioVizDataSpectrum packet;
  CString name, channel;
};

// An ASSERT in a void helper returns only from this helper, so the calling test goes on with
// whatever got holds.
void load(const CByteBuffer& bytes, Loaded& out)
{
  ASSERT_EQ(takeMessage(out.data.loadFromMemory(bytes)), "");
  out.data.toVizData(out.packet, out.name, out.channel);
}

// Gives count rows that each hold a single level cell: the header-less data form that the CSV
// tests build on.
std::string levelRows(int count, const std::string& level = "-20")
{
  std::string rows;
  for (int i = 0; i < count; ++i)
    rows += level + "\n";
  return rows;
}

// Each import writes the text to s.csv in a fresh temporary folder and reads it into result.
class SpectrumCSV : public testing::Test
{
protected:
  // Imports text; the message of a failure, "" on success.
  std::string import(const std::string& csv)
  {
    // Reset before every import, so a failing import can be checked for leaving result untouched.
    result = sentinel();
    return takeMessage(CSpectrumFiles::readCSV(path(folder.writeFile("s.csv", csv)), result));
  }

  zantest::TempFolder folder;
  CByteBuffer result;
};

TEST_F(SpectrumCSV, SixteenValuesImportFifteenAreTooShort)
{
  // Fifteen level rows are one short of the minimum, so the import fails and result keeps the
  // sentinel.
  EXPECT_THAT(import(levelRows(15)), HasSubstr("The CSV file is too short."));
  EXPECT_EQ(bytesOf(result), bytesOf(sentinel()));

  ASSERT_EQ(import(levelRows(16, "0")), "");
  Loaded got;
  load(result, got);
  ASSERT_EQ(got.packet.values.count(), 16);
  // 0 dB is a magnitude of 1.0, which the packet's first value reads back within 0.01.
  EXPECT_EQ(got.data.codeAt(0), 3839); // 0 dB over -300..20
  EXPECT_NEAR(got.packet.values[0], 1.0, 0.01);
  // No header, no frequencies.
  EXPECT_EQ(got.packet.scalar1, 48000.0);
  // The defaults fill in where no header is given: 48000 Hz, FFT size 2048, and zero for the other
  // scalars and the name.
  EXPECT_EQ(got.packet.scalar2, 2048u);
  EXPECT_EQ(got.packet.scalar3, 0u);
  EXPECT_EQ(got.packet.scalar4, 0.0);
  EXPECT_EQ(got.packet.scalar5, 0u);
  EXPECT_EQ(text(got.name), "");
}

TEST_F(SpectrumCSV, HeaderRowsGiveTheirFields)
{
  struct Case
  {
    const char* what;
    const char* header;
    double rate;
    uint32_t fftSize, mode;
    double span;
    uint32_t tag;
    const char* channel;
  };
  // Five or six cells are read from cell 0 and seven or eight from cell 2, and a sixth or eighth
  // cell names the channel. 0x800 reads as 2048, $2 as 2 and 1e1 as 10. An FFT size of 0 or of
  // text falls back to 2048.
  const Case cases[] = {
    {"5 cells from cell 0", "96000;1024;1;2.5;9", 96000.0, 1024, 1, 2.5, 9, ""},
    {"6 cells: a channel name", "96000;1024;1;2.5;9;Mid", 96000.0, 1024, 1, 2.5, 9, "Mid"},
    {"7 cells from cell 2", "a;b;44100;4096;3;12.5;7", 44100.0, 4096, 3, 12.5, 7, ""},
    {"8 cells: a channel name", "a;b;44100;4096;3;12.5;7;Left", 44100.0, 4096, 3, 12.5, 7, "Left"},
    {"hexadecimal and exponents", "x;y;44100.5;0x800;$2;1e1;0", 44100.5, 2048, 2, 10.0, 0, ""},
    {"FFT size 0", "x;y;44100;0;1;1;1", 44100.0, 2048, 1, 1.0, 1, ""},
    {"FFT size text", "x;y;44100;many;1;1;1", 44100.0, 2048, 1, 1.0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The header row is not counted as data, so exactly the 20 level rows arrive as values.
    ASSERT_EQ(import(std::string(c.header) + "\n" + levelRows(20)), "");
    Loaded got;
    load(result, got);
    EXPECT_EQ(got.packet.values.count(), 20);
    EXPECT_DOUBLE_EQ(got.packet.scalar1, c.rate);
    EXPECT_EQ(got.packet.scalar2, c.fftSize);
    EXPECT_EQ(got.packet.scalar3, c.mode);
    EXPECT_DOUBLE_EQ(got.packet.scalar4, c.span);
    EXPECT_EQ(got.packet.scalar5, c.tag);
    EXPECT_EQ(text(got.channel), c.channel);
  }
}

TEST_F(SpectrumCSV, RowsThatAreNeitherHeaderNorDataAreLeftOut)
{
  // A 4-cell row with cell 2 is ignored; so is a level that does not parse.
  const std::string csv = "1;2;3;4\n" + levelRows(8) + "-20 dB\nnone\n" + levelRows(8);
  ASSERT_EQ(import(csv), "");
  Loaded got;
  load(result, got);
  // Only the 8 + 8 level rows count. The rate stays at the 48000 default, which shows the 4-cell
  // row was not taken as a header.
  EXPECT_EQ(got.packet.values.count(), 16);
  EXPECT_EQ(got.packet.scalar1, 48000.0);
}

TEST_F(SpectrumCSV, WithoutAHeaderRateTheLargestFrequencyIsHalfTheRate)
{
  std::string csv;
  // Frequency;level rows from 0 to 20000 Hz in steps of 1 kHz, giving 21 rows.
  for (int i = 0; i <= 20; ++i)
    csv += std::to_string(i * 1000) + ";-30\n";
  ASSERT_EQ(import(csv), "");
  Loaded got;
  load(result, got);
  EXPECT_EQ(got.packet.values.count(), 21);
  // The largest frequency, 20000 Hz, doubled gives the rate: 40000.
  EXPECT_EQ(got.packet.scalar1, 40000.0);

  // A header whose rate is 0 gives no rate either.
  ASSERT_EQ(import("x;y;0;4096;0;0;0\n" + csv), "");
  load(result, got);
  EXPECT_EQ(got.packet.scalar1, 40000.0);
  // The header's FFT size is still taken even though its rate of 0 is not.
  EXPECT_EQ(got.packet.scalar2, 4096u);
}

TEST_F(SpectrumCSV, OversizedAndMissingFilesFailAndChangeNothing)
{
  std::string big = levelRows(16);
  // Sixteen valid rows padded with newlines to one byte over kMaxCSVBytes. The size alone is
  // refused, even though the content would import.
  big.resize(size_t(CSpectrumFiles::kMaxCSVBytes) + 1, '\n');
  EXPECT_THAT(import(big), HasSubstr("too large"));
  EXPECT_EQ(bytesOf(result), bytesOf(sentinel()));

  result = sentinel();
  // A missing file also fails with a message and leaves result as it was.
  EXPECT_NE(takeMessage(CSpectrumFiles::readCSV(path(folder.path() + "/missing.csv"), result)), "");
  EXPECT_EQ(bytesOf(result), bytesOf(sentinel()));
}

// Builds a packet of count magnitudes. Levels drawn uniformly from -200..10 dB become magnitudes
// through exp(dB × ln10 / 20). The fixed seed 3 gives the same values on every run.
CAudioVizDataSpectrum randomPacket(int32_t count)
{
  CAudioVizDataSpectrum packet;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> level(-200.0, 10.0);
  for (int32_t i = 0; i < count; ++i)
    packet.values.add(std::exp(level(random) * 0.11512925464970228));
  packet.scalar1 = 48000.0;
  // The FFT size that matches count bins, for example 1025 bins give 2048.
  packet.scalar2 = uint32_t(2 * (count - 1));
  packet.scalar3 = 2;
  packet.scalar4 = 3.5;
  packet.scalar5 = 1;
  return packet;
}

TEST(SpectrumFile, WrittenFilesReadBackAsTheSameDataSet)
{
  zantest::TempFolder folder;
  const std::string file = folder.path() + "/a.aspc";
  const CAudioVizDataSpectrum packet = randomPacket(1025);
  ASSERT_EQ(takeMessage(CSpectrumFiles::writeFile(path(file), packet, CString("Stereo"), CString("L+R"))), "");
  CByteBuffer bytes;
  ASSERT_EQ(takeMessage(CSpectrumFiles::readFile(path(file), bytes)), "");

  // The file read back must match, byte for byte, what CSpectrumData saves from the same packet,
  // name and channel.
  CSpectrumData expected;
  expected.fromVizData(packet, CString("Stereo"), CString("L+R"), true);
  CByteBuffer expectedBytes;
  ASSERT_EQ(takeMessage(expected.saveToBuffer(expectedBytes)), "");
  EXPECT_EQ(bytesOf(bytes), bytesOf(expectedBytes));
  Loaded got;
  load(bytes, got);
  EXPECT_EQ(text(got.name), "Stereo");
  EXPECT_EQ(got.packet.scalar4, 3.5);
}

TEST(SpectrumFile, CutOrForeignFilesFailAndChangeNothing)
{
  zantest::TempFolder folder;
  const std::string good = folder.path() + "/good.aspc";
  ASSERT_EQ(takeMessage(CSpectrumFiles::writeFile(path(good), randomPacket(65), CString("1"), CString("C"))), "");
  std::ifstream in(good, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A well-formed four-byte block file written by the preset writer under the id apst. readFile
  // has to refuse it just as it refuses the damaged files.
  CByteBuffer record;
  record.setSize(4);
  ASSERT_EQ(takeMessage(zan::CPresetFiles::writeBlockFile(path(folder.path() + "/other.bin"), record,
                                                          zan::makeBlockId("apst"))),
            "");
  // Half a file, its first six bytes, an empty file, the block file of another id, and a path that
  // does not exist.
  const std::string cases[] = {
    folder.writeFile("cut.aspc", whole.substr(0, whole.size() / 2)),
    folder.writeFile("head.aspc", whole.substr(0, 6)),
    folder.writeFile("empty.aspc", ""),
    folder.path() + "/other.bin",
    folder.path() + "/missing.aspc",
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    CByteBuffer bytes = sentinel();
    EXPECT_NE(takeMessage(CSpectrumFiles::readFile(path(file), bytes)), "");
    EXPECT_EQ(bytesOf(bytes), bytesOf(sentinel()));
  }
}

// A data set or a CSV import picked in a dialog may be no file: each is
// refused before a byte is read, naming what it is, and nothing changes.
TEST(SpectrumFile, NodesThatAreNoFilesAreRefusedAtOnceAndChangeNothing)
{
  const zantest::HangAlarm alarm(10, "SpectrumFile.NodesThatAreNoFilesAreRefusedAtOnceAndChangeNothing");
  zantest::TempFolder folder;
  zantest::NodeMaker maker;
  for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
    SCOPED_TRACE(kind.what);
    const std::string node = folder.path() + "/node" + std::to_string(int(kind.node));
    ASSERT_EQ(maker.make(kind.node, node), "");
    // Both readers must give exactly this refusal, naming the node's kind.
    const std::string refusal = "Unable to read '" + node + "': it is " + kind.named + ", not a file.";
    // readFile and readCSV share one signature, so one loop drives both through function pointers.
    for (auto read : {&CSpectrumFiles::readFile, &CSpectrumFiles::readCSV}) {
      CByteBuffer bytes = sentinel();
      EXPECT_EQ(takeMessage(read(path(node), bytes)), refusal);
      EXPECT_EQ(bytesOf(bytes), bytesOf(sentinel()));
    }
  }
}

TEST(SpectrumFile, AFailedWriteKeepsTheEarlierFile)
{
  zantest::TempFolder folder;
  const std::string file = folder.writeFile("kept.aspc", "earlier");
  std::string failure;
  // Under a 4096-byte file size limit, a packet of 40001 values cannot be written.
  ASSERT_TRUE(zantest::withFileSizeLimit(4096, [&] {
    failure = takeMessage(CSpectrumFiles::writeFile(path(file), randomPacket(40001), CString("1"), CString("C")));
  }));
  EXPECT_NE(failure, "");
  std::ifstream again(file, std::ios::binary);
  // The failed write leaves the earlier content in place.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "earlier");
}

// Audio fixtures ------------------------------------------------------------

using analysistest::writeWave;

// The result of opening and analysing one audio file: the packet, whether the analysis finished,
// and the first failure message.
struct Analysis
{
  CAudioVizDataSpectrum packet;
  bool isDone = false;
  std::string message;
};

// The analysis runs only if the file opened, so message holds whichever of the two steps failed,
// or "" if both succeeded.
Analysis analyze(const std::string& file, const CSpectrumAnalysisSettings& settings,
                 zan::CSpectrumAnalysisProgress* progress = nullptr, const uint8_t* cancel = nullptr)
{
  Analysis out;
  CWaveFile reader;
  out.message = takeMessage(reader.openFile(path(file)));
  if (out.message.empty())
    out.message = takeMessage(CSpectrumFiles::analyze(reader, settings, progress, cancel, out.packet, out.isDone));
  return out;
}

CSpectrumAnalysisSettings settingsOf(uint32_t mode, int32_t fftSize, int32_t window, double overlap)
{
  CSpectrumAnalysisSettings s;
  s.mode = mode;
  s.fftSize = fftSize;
  s.windowType = window;
  s.overlap = overlap;
  return s;
}

TEST(SpectrumAnalysis, BinCentredSineReadsItsRmsUnderEveryWindow)
{
  // Frames do not overlap and the file ends one sample short of the fourth
  // frame, so every frame holds the sine whole: the last one's newest
  // sample is a zero the sine has there anyway (phase n + 1), or one the
  // window weighs 0 (the root of a sine). That window leaks a few 1e-6 of
  // bin 2k into bin k unless k is an eighth of the size and the phase 0.
  constexpr int32_t kN = 4096;
  struct Case
  {
    int32_t window;
    int32_t bin;
    int phase;
  };
  // Windows 0 to 2 use bin N/4 at phase 1. Window 3 needs bin N/8 at phase 0 to stay within 1e-6.
  const Case cases[] = {{0, kN / 4, 1}, {1, kN / 4, 1}, {2, kN / 4, 1}, {3, kN / 8, 0}};
  zantest::TempFolder folder;
  for (const Case& c : cases) {
    std::vector<double> sine(4 * kN - 1);
    for (size_t i = 0; i < sine.size(); ++i)
      sine[i] = std::sin(2.0 * M_PI * c.bin * double(i + size_t(c.phase)) / kN);
    const std::string file = writeWave(folder, "sine" + std::to_string(c.window) + ".wav", {sine});
    // Modes 0 and 1 must both read the same RMS, because every frame holds the same sine.
    for (uint32_t mode : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "window " << c.window << ", mode " << mode);
      const Analysis a = analyze(file, settingsOf(mode, kN, c.window, 0.0));
      ASSERT_EQ(a.message, "");
      ASSERT_TRUE(a.isDone);
      ASSERT_EQ(a.packet.values.count(), kN / 2 + 1);
      EXPECT_NEAR(a.packet.values[c.bin], kRms, 1e-6);
      // A bin an octave below the sine stays under 1e-3, so little of its energy leaks that far.
      EXPECT_LT(a.packet.values[c.bin / 2], 1e-3);
      // scalar5 records the window type that was used.
      EXPECT_EQ(a.packet.scalar5, uint32_t(c.window));
    }
  }
}

TEST(SpectrumAnalysis, HopAndModeFollowTheirArguments)
{
  // The hop is the size times (1 − overlap): 0.5 gives 512, 0.75 gives 256, and 0 gives the full
  // 1024.
  EXPECT_EQ(CSpectrumFiles::hopFor(0.5, 1024), 512);
  EXPECT_EQ(CSpectrumFiles::hopFor(0.75, 1024), 256);
  EXPECT_EQ(CSpectrumFiles::hopFor(0.0, 1024), 1024);
  // Pairs of an analysis mode and the mode stored in the packet: 0, 2 and 4 store 2, 1 and 3 store
  // 1, and 5 stays 5.
  const uint32_t stored[][2] = {{0, 2}, {1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 5}};
  for (const auto& m : stored)
    EXPECT_EQ(CSpectrumFiles::storedMode(m[0]), m[1]) << m[0];
}

TEST(SpectrumAnalysis, AShortFileGivesOneFrameOfZerosSamplesAndZeros)
{
  // 100 samples of 1.0 under a hop of 512: one frame of 512 zeros, the
  // samples and 412 zeros; its DC bin is the window's sum over the samples.
  zantest::TempFolder folder;
  const std::string file = writeWave(folder, "short.wav", {std::vector<double>(100, 1.0)});
  // With the samples at frame positions 512..611, the expected DC is the sum of the window over
  // just those positions.
  std::vector<double> w(1024);
  CSpectrumFiles::makeWindow(0, 1024, w.data());
  double dc = 0.0;
  for (int i = 512; i < 612; ++i)
    dc += w[size_t(i)];
  const Analysis a = analyze(file, settingsOf(0, 1024, 0, 0.5));
  ASSERT_EQ(a.message, "");
  EXPECT_NEAR(a.packet.values[0], dc, 1e-6 * dc);
  // Mode 0 is stored as 2, following storedMode.
  EXPECT_EQ(a.packet.scalar3, 2u);
  // scalar4 is the duration in seconds: 100 samples at 48000 Hz.
  EXPECT_NEAR(a.packet.scalar4, 100.0 / 48000.0, 1e-15);
}

TEST(SpectrumAnalysis, AHopLongerThanAFrameKeepsTheLatestSamples)
{
  // Overlap -1: a hop of 2N, so each frame holds the second half of what
  // the hop read. Zeros then ones: the first frame is all ones (its DC the
  // window's sum), the second (in the block of zeros) all zeros.
  constexpr int32_t kN = 256;
  std::vector<double> samples(2 * kN, 0.0);
  std::fill(samples.begin() + kN, samples.end(), 1.0);
  zantest::TempFolder folder;
  const std::string file = writeWave(folder, "halves.wav", {samples});
  std::vector<double> w(kN);
  CSpectrumFiles::makeWindow(0, kN, w.data());
  double sum = 0.0;
  for (double v : w)
    sum += v;
  const Analysis a = analyze(file, settingsOf(0, kN, 0, -1.0));
  ASSERT_EQ(a.message, "");
  // Mode 0 averages the all-ones frame and the all-zeros frame, giving half the window's sum.
  EXPECT_NEAR(a.packet.values[0], sum / 2.0, 1e-12);
  const Analysis p = analyze(file, settingsOf(1, kN, 0, -1.0));
  // Mode 1 keeps the larger frame, so it gives the window's full sum.
  EXPECT_NEAR(p.packet.values[0], sum, 1e-12);
}

TEST(SpectrumAnalysis, PeakKeepsTheLargestFrameAverageTheMean)
{
  // A loud first half and a quiet second half, over two channels.
  zantest::TempFolder folder;
  std::vector<double> loud(8192), quiet(8192);
  for (int i = 0; i < 8192; ++i) {
    // 64 cycles per 1024 samples puts the sine exactly on bin 64 of a 1024-point frame. Phase i +
    // 1 keeps it whole in every frame, as in the sine test above.
    const double s = std::sin(2.0 * M_PI * 64 * (i + 1) / 1024.0);
    loud[size_t(i)] = i < 4096 ? s : 0.1 * s;
    quiet[size_t(i)] = 0.1 * s;
  }
  const std::string file = writeWave(folder, "halves.wav", {loud, quiet});
  // Mode 3 is stored as 1 and mode 0 as 2, which scalar3 checks below.
  const Analysis peak = analyze(file, settingsOf(3, 1024, 0, 0.0));
  const Analysis mean = analyze(file, settingsOf(0, 1024, 0, 0.0));
  ASSERT_EQ(peak.message + mean.message, "");
  EXPECT_EQ(peak.packet.scalar3, 1u);
  EXPECT_EQ(mean.packet.scalar3, 2u);
  // Peak keeps the full-scale frame, whose bin reads the sine's RMS.
  EXPECT_NEAR(peak.packet.values[64], kRms, 1e-5);
  // 8 frames of each channel and one of zeros: 4 loud and 12 quiet among
  // 18 spectra.
  EXPECT_NEAR(mean.packet.values[64], kRms * (4 + 12 * 0.1) / 18.0, 1e-5);
}

TEST(SpectrumAnalysis, DataSetsAreNamedByTheirChannelCount)
{
  struct Case
  {
    int channels;
    const char* name;
    const char* channel;
  };
  // One channel is Mono/L and two are Stereo/L+R. Three or more are Multi, with the channels from
  // the third on listed by number.
  const Case cases[] = {{1, "Mono", "L"}, {2, "Stereo", "L+R"}, {3, "Multi", "L+R+3"}, {4, "Multi", "L+R+3+4"}};
  zantest::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    const std::string file =
        writeWave(folder, std::to_string(c.channels) + ".wav", Channels(size_t(c.channels), std::vector<double>(300, 0.25)));
    CWaveFile reader;
    ASSERT_EQ(takeMessage(reader.openFile(path(file))), "");
    CByteBuffer bytes = sentinel();
    bool isDone = false;
    // analyzeToDataSet writes the result as data-set bytes, replacing the sentinel.
    ASSERT_EQ(takeMessage(CSpectrumFiles::analyzeToDataSet(reader, settingsOf(0, 256, 1, 0.5), nullptr, nullptr,
                                                           bytes, isDone)),
              "");
    ASSERT_TRUE(isDone);
    Loaded got;
    load(bytes, got);
    EXPECT_EQ(text(got.name), c.name);
    EXPECT_EQ(text(got.channel), c.channel);
    // A 256-point frame gives 256 / 2 + 1 = 129 bins.
    EXPECT_EQ(got.packet.values.count(), 129);
    EXPECT_EQ(got.packet.scalar2, 256u);
  }
}

// Records every reported fraction. Once cancelAfter fractions have been recorded, it reports
// cancelled; SIZE_MAX never cancels.
struct RecordingProgress : zan::CSpectrumAnalysisProgress
{
  std::vector<double> fractions;
  size_t cancelAfter = SIZE_MAX;
  bool isCancelled() override { return fractions.size() >= cancelAfter; }
  zan::CError* setProgress(double fraction) override
  {
    fractions.push_back(fraction);
    return nullptr;
  }
};

TEST(SpectrumAnalysis, ProgressMovesInWholeBlocksAndStepsAndCancelsWithoutResult)
{
  zantest::TempFolder folder;
  // Five blocks of 16384 frames plus 1000 more, so the sixth read reaches the end.
  const int frames = 5 * 16384 + 1000;
  const std::string file = writeWave(folder, "long.wav", {std::vector<double>(size_t(frames), 0.5)});
  RecordingProgress progress;
  const Analysis a = analyze(file, settingsOf(0, 512, 0, 0.5), &progress);
  ASSERT_EQ(a.message, "");
  ASSERT_TRUE(a.isDone);
  // After each block read: 16384 / frames, 2 × … and the block that
  // reaches the end; the block of zeros ends the analysis first.
  ASSERT_EQ(progress.fractions.size(), 6u);
  for (size_t i = 0; i + 1 < progress.fractions.size(); ++i)
    EXPECT_DOUBLE_EQ(progress.fractions[i], 16384.0 * double(i + 1) / frames);
  EXPECT_DOUBLE_EQ(progress.fractions.back(), 1.0);

  RecordingProgress cancelling;
  // Cancelling after the second report ends the analysis with no message, not done, an empty
  // packet, and no further reports.
  cancelling.cancelAfter = 2;
  const Analysis stopped = analyze(file, settingsOf(0, 512, 0, 0.5), &cancelling);
  EXPECT_EQ(stopped.message, "");
  EXPECT_FALSE(stopped.isDone);
  EXPECT_EQ(stopped.packet.values.count(), 0);
  EXPECT_EQ(cancelling.fractions.size(), 2u);

  // Blocks of half a percent: one call for every percent.
  const int manyFrames = 200 * 16384 + 5;
  const std::string longer = writeWave(folder, "longer.wav", {std::vector<double>(size_t(manyFrames), 0.5)});
  RecordingProgress steps;
  ASSERT_EQ(analyze(longer, settingsOf(0, 512, 0, 0.0), &steps).message, "");
  EXPECT_EQ(steps.fractions.size(), 101u);
  for (size_t i = 1; i < steps.fractions.size(); ++i)
    EXPECT_GE(steps.fractions[i], 0.01 * double(i) - 1e-6) << i;

  // A cancel flag that is already set stops the analysis before it finishes: no message, and
  // isDone stays false.
  const uint8_t cancel = 1;
  const Analysis before = analyze(file, settingsOf(0, 512, 0, 0.5), nullptr, &cancel);
  EXPECT_EQ(before.message, "");
  EXPECT_FALSE(before.isDone);
}

TEST(SpectrumAnalysis, BadArgumentsAndEmptyFilesAreRefused)
{
  zantest::TempFolder folder;
  const std::string file = writeWave(folder, "a.wav", {std::vector<double>(1000, 0.5)});
  const std::string empty = writeWave(folder, "empty.wav", {std::vector<double>()});
  struct Case
  {
    const char* what;
    std::string file;
    CSpectrumAnalysisSettings settings;
  };
  // Each case is refused with a message, without finishing, and with an empty packet. Size 1 << 30
  // is beyond the engine, an overlap of 1 leaves a hop of 0, and the empty file has no frames.
  const Case cases[] = {
    {"size not a power of two", file, settingsOf(0, 1000, 0, 0.5)},
    {"size 1", file, settingsOf(0, 1, 0, 0.0)},
    {"size beyond the engine", file, settingsOf(0, 1 << 30, 0, 0.5)},
    {"overlap 1", file, settingsOf(0, 1024, 0, 1.0)},
    {"no frames", empty, settingsOf(0, 1024, 0, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Analysis a = analyze(c.file, c.settings);
    EXPECT_NE(a.message, "");
    EXPECT_FALSE(a.isDone);
    EXPECT_EQ(a.packet.values.count(), 0);
  }
  CWaveFile unreadable;
  // A RIFF header followed by junk fails when opened, before any analysis could run.
  EXPECT_NE(takeMessage(unreadable.openFile(path(folder.writeFile("bad.wav", "RIFF....WAVEjunk")))), "");
}

} // namespace
