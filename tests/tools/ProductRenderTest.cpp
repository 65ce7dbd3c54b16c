// The product end to end through the graph host: program 0's impulse
// response (no latency, the dry impulse alone until the reverberation
// arrives, the decay of its 1 kHz octave), "Bypass" after its crossfade,
// host block lengths that must not change a sample, and the render tool.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/LeaseHolder.h"
#include "tests/core/ProgramCopy.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/tools/FileNameCheck.h"
#include "tests/tools/InterruptCheck.h"
#include "tests/tools/LinkChainCheck.h"
#include "tests/tools/LongNameCheck.h"
#include "tests/tools/ProductTestUtil.h"
#include "tests/tools/StarStreamCheck.h"
#include "tools/common/Utf8Text.h"
#include "tools/render/Render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zantest {
namespace {

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deterministic noise of about -12 dBFS.
Stereo noise(size_t frames, uint64_t seed = 11)
{
  Stereo s = silence(frames);
  zan::CMokHash generator;
  generator.start(seed);
  for (auto& channel : s)
    for (double& v : channel)
      v = (double(generator.step() >> 11) * 0x1p-53 - 0.5) * 0.5;
  return s;
}

// Energy of both channels in the octave around 1 kHz (707 to 1414 Hz) of
// a Hann-windowed stretch of 4096 samples centred on `seconds`.
double octaveEnergy(const Stereo& s, double rate, double seconds)
{
  constexpr size_t kLength = 4096;
  const size_t start = size_t(seconds * rate) - kLength / 2;
  double energy = 0.0;
  for (const auto& channel : s) {
    for (size_t bin = size_t(std::ceil(707.0 * kLength / rate)); bin * rate / kLength <= 1414.0; ++bin) {
      double re = 0.0, im = 0.0;
      for (size_t i = 0; i < kLength; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kLength));
        const double phase = 2.0 * M_PI * double(bin) * double(i) / double(kLength);
        re += w * channel[start + i] * std::cos(phase);
        im -= w * channel[start + i] * std::sin(phase);
      }
      energy += re * re + im * im;
    }
  }
  return energy;
}

using ProductRender = ProductWorld;

TEST_F(ProductRender, ImpulseResponseOfProgramZero)
{
  constexpr double kRate = 44100.0;
  std::unique_ptr<zan::CGraphHost> host = makeHost(kRate, 0);
  ASSERT_TRUE(host);
  Stereo input = silence(size_t(2.6 * kRate));
  input[0][0] = 1.0;
  const Stereo out = render(*host, input, 512);

  EXPECT_EQ(host->latency(), 0u);
  EXPECT_EQ(out[0][0], 1.0);
  EXPECT_EQ(out[1][0], 0.0);
  size_t firstNonZero = 0;
  for (size_t i = 1; i < out[0].size() && !firstNonZero; ++i)
    if (out[0][i] != 0.0 || out[1][i] != 0.0)
      firstNonZero = i;
  EXPECT_GT(firstNonZero, 2204u) << "samples 1 to 2204 are silent";
  for (const auto& channel : out)
    for (double v : channel)
      ASSERT_TRUE(std::isfinite(v));

  const double fall = 10.0 * std::log10(octaveEnergy(out, kRate, 0.5) / octaveEnergy(out, kRate, 2.5));
  RecordProperty("octave_fall_db", std::to_string(fall));
  RecordProperty("first_reverberated_sample", std::to_string(firstNonZero));
  EXPECT_GE(fall, 40.0) << "the 1 kHz octave's fall from 0.5 s to 2.5 s in dB";
  EXPECT_LE(fall, 50.0) << "the 1 kHz octave's fall from 0.5 s to 2.5 s in dB";
}

TEST_F(ProductRender, BypassPassesTheInputAfterItsCrossfade)
{
  constexpr double kRate = 44100.0;
  constexpr size_t kSwitch = 40 * 256;
  constexpr size_t kCrossfade = 662;
  std::unique_ptr<zan::CGraphHost> host = makeHost(kRate, 0);
  ASSERT_TRUE(host);
  zan::CAudioExtParam* bypass = host->extParams()->at(0);
  ASSERT_EQ(zan::utf8Text(bypass->getExtName()), "Bypass");

  const Stereo input = noise(size_t(kRate));
  Stereo out = silence(input[0].size());
  for (size_t at = 0; at < input[0].size(); at += 256) {
    if (at == kSwitch)
      bypass->setNormalized(1.0);
    const double* in[2] = {input[0].data() + at, input[1].data() + at};
    double* o[2] = {out[0].data() + at, out[1].data() + at};
    host->process(in, o, uint32_t(std::min<size_t>(256, input[0].size() - at)));
  }
  EXPECT_NE(out[0][kSwitch - 1], input[0][kSwitch - 1]) << "the reverberation was on before";
  size_t firstDifferent = input[0].size();
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = kSwitch + kCrossfade; i < input[c].size(); ++i)
      if (out[c][i] != input[c][i] && i < firstDifferent)
        firstDifferent = i;
  EXPECT_EQ(firstDifferent, input[0].size()) << "the output differs from the input at sample " << firstDifferent;
}

TEST_F(ProductRender, HostBlockLengthsGiveTheSameSamples)
{
  constexpr double kRate = 44100.0;
  Stereo input = noise(size_t(0.5 * kRate));
  input[0][100] = 1.0;
  Stereo reference;
  for (size_t block : {size_t(1), size_t(256), size_t(4096)}) {
    std::unique_ptr<zan::CGraphHost> host = makeHost(kRate, 0);
    ASSERT_TRUE(host);
    const Stereo out = render(*host, input, block);
    if (reference.empty()) {
      reference = out;
      continue;
    }
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < out[c].size(); ++i)
        ASSERT_EQ(out[c][i], reference[c][i]) << "blocks of " << block << ", channel " << c << ", sample " << i;
  }
}

TEST_F(ProductRender, RenderToolWritesFloatFilesOfInputAndTail)
{
  char folder[] = "/tmp/zan_render_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = folder;

  // A generated signal; then a mono float file holding an impulse.
  zan::CRenderOptions options;
  options.output = (base + "/generated.wav").c_str();
  options.generateSeconds = 0.5;
  options.tailSeconds = 0.25;
  options.rate = 48000.0;
  zan::CRenderSummary summary;
  ASSERT_EQ(firstLine(zan::renderFile(options, &summary)), "");
  EXPECT_EQ(summary.frames, 36000);
  EXPECT_GT(summary.written.peak(), 0.0);

  zan::CWaveFile impulse;
  impulse.setFormat(44100.0, 1, 32, 32, true);
  ASSERT_EQ(firstLine(impulse.createFile((base + "/impulse.wav").c_str())), "");
  std::vector<double> samples(4410, 0.0);
  samples[0] = 0.5;
  const double* channels[1] = {samples.data()};
  ASSERT_EQ(firstLine(impulse.writeSamples(channels, 4410)), "");
  ASSERT_EQ(firstLine(impulse.finishFile()), "");
  options.input = (base + "/impulse.wav").c_str();
  options.output = (base + "/impulse-out.wav").c_str();
  options.tailSeconds = 0.1;
  ASSERT_EQ(firstLine(zan::renderFile(options, &summary)), "");

  zan::CWaveFile written;
  ASSERT_EQ(firstLine(written.openFile((base + "/impulse-out.wav").c_str())), "");
  EXPECT_TRUE(written.isFloat());
  EXPECT_EQ(written.channelCount(), 2);
  EXPECT_EQ(written.sampleRate(), 44100.0);
  EXPECT_EQ(written.frameCount(), 4410 + 4410);
  std::vector<double> left(4), right(4);
  double* out[2] = {left.data(), right.data()};
  uint32_t delivered = 0;
  ASSERT_EQ(firstLine(written.readSamples(out, 4, delivered)), "");
  // The mono input feeds both channels; program 0 passes the dry impulse.
  EXPECT_EQ(left[0], samples[0]);
  EXPECT_EQ(right[0], samples[0]);
  EXPECT_EQ(left[1], 0.0);

  options.program = 99;
  EXPECT_NE(firstLine(zan::renderFile(options, nullptr)).find("Program 99 does not exist"), std::string::npos);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

// The render tool's words for input into output with a short tail: the
// standard streams' cases.
std::vector<std::string> renderToolWords(const std::string& output, const std::string& input)
{
  return {"--input=" + input, "--tail=0.01", output};
}

// A short mono input of the test's own; its path.
std::string writeShortInput(const TempFolder& folder)
{
  const std::string in = folder.path() + "/in.wav";
  zan::CWaveFile file;
  file.setFormat(48000.0, 1, 32, 32, true);
  EXPECT_EQ(firstLine(file.createFile(in.c_str())), "");
  const std::vector<double> samples(480, 0.25);
  const double* channels[1] = {samples.data()};
  EXPECT_EQ(firstLine(file.writeSamples(channels, 480)), "");
  EXPECT_EQ(firstLine(file.finishFile()), "");
  return in;
}

// The program's command line: every number checked against the limits
// vst3host keeps before anything is allocated, an output that would replace
// its input or is no file, and unreadable inputs, each refused with one line
// naming the word or file as given; nothing is written.
TEST_F(ProductRender, RenderToolRefusesWithOneLine)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string base = folder.path();
  const std::string in = writeShortInput(folder);
  const std::string wholeIn = readFile(in);
  std::filesystem::create_symlink(in, base + "/link.wav");
  const std::string fifo = base + "/fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string cut = folder.writeFile("cut.wav", wholeIn.substr(0, wholeIn.size() - 400));
  const std::string out = base + "/out.wav";
  const std::string loop = base + "/loop.wav";
  zantest::makeLinkLoop(base, "loop.wav");
  const std::string chain = base + "/chain.wav";
  zantest::makeLinkChain(base, "chain.wav", 41, "end.wav");
  struct Case
  {
    std::vector<std::string> words;
    int status;
    std::string err; // the whole of standard error
  };
  const Case cases[] = {
      {{}, 2, "Usage: render [options] <output.wav>\nrender --help describes them\n"},
      {{"--length=1e9", out}, 2, "render: --length \"1e9\" is not a number of seconds above 0 and at most 3600\n"},
      {{"--length=-1", out}, 2, "render: --length \"-1\" is not a number of seconds above 0 and at most 3600\n"},
      {{"--length=0", out}, 2, "render: --length \"0\" is not a number of seconds above 0 and at most 3600\n"},
      {{"--length=5000", out}, 2, "render: --length \"5000\" is not a number of seconds above 0 and at most 3600\n"},
      {{"--rate=1e12", out}, 2, "render: --rate \"1e12\" is not a whole number of hertz from 8000 to 768000\n"},
      {{"--rate=4294967295", out}, 2,
       "render: --rate \"4294967295\" is not a whole number of hertz from 8000 to 768000\n"},
      {{"--rate=44100.5", out}, 2, "render: --rate \"44100.5\" is not a whole number of hertz from 8000 to 768000\n"},
      {{"--block=0", out}, 2, "render: --block \"0\" is not a size from 1 to 65536\n"},
      {{"--tail=-1", out}, 2, "render: --tail \"-1\" is neither quiet nor seconds from 0 to 3600\n"},
      {{"--program=18", "--length=0.1", out}, 2, "render: --program 18 does not exist; the programs are 0\u201317\n"},
      {{"--length=0.1", loop}, 2, "render: cannot write " + loop + ": Too many levels of symbolic links\n"},
      {{"--input=" + in, chain}, 2, "render: cannot write " + chain + ": Too many levels of symbolic links\n"},
      {{"--input=" + in, in}, 2,
       "render: cannot write " + in + ": it is the input " + in + " itself, which the output would replace\n"},
      {{"--input=" + in, base + "/link.wav"}, 2,
       "render: cannot write " + base + "/link.wav: it is the input " + in + " itself, which the output would replace\n"},
      {{fifo}, 2,
       "render: cannot write " + fifo +
           ": it is a FIFO, not a file (* writes to the standard output when it is a file)\n"},
      {{"--input=" + cut, out}, 1,
       "render: cannot read " + cut + " as audio: the file ends after 380 of the 480 frames its header claims\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "no words" : c.words[0]);
    const ProgramRun run = runProgram(ZAN_RENDER_PATH, c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(readFile(in), wholeIn);
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
    EXPECT_TRUE(std::filesystem::is_symlink(chain));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // A replaced file keeps its mode; one the user may not write is refused
  // with nothing written, as cp refuses it. Root may replace it (as cp
  // does): as root a copy of the program runs as nobody, in a folder nobody
  // may write.
  for (mode_t mode : {mode_t(0600), mode_t(0640)}) {
    const std::string kept = folder.writeFile("kept.wav", "x");
    ASSERT_EQ(::chmod(kept.c_str(), mode), 0);
    const ProgramRun run = runProgram(ZAN_RENDER_PATH, {"--length=0.1", "--tail=0", kept});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat status{};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_NE(readFile(kept), "x");
  }
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
  const std::string readOnly = folder.writeFile("read-only.wav", "x");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  if (root) {
    ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
  }
  const ProgramCopy render(ZAN_RENDER_PATH);
  ASSERT_FALSE(render.program().empty());
  const std::vector<std::string> words = {"--length=0.1", "--tail=0", readOnly};
  const std::string unreached = nobodyCannotEnter({base, render.folder()});
  if (unreached.empty()) {
    const ProgramRun refused = root ? runProgram(kSetpriv, wordsAsNobody(render.program(), words))
                                    : runProgram(render.program(), words);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "render: cannot write " + readOnly + ": Permission denied\n");
    EXPECT_TRUE(readFile(readOnly) == "x") << "the file was replaced";
  }

  const ProgramRun version = runProgram(ZAN_RENDER_PATH, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "render 1.7.0\n");
  if (!unreached.empty())
    ZAN_SKIP_LACKING(kLackingSharedTmpdir) << unreached << ": the row of nobody's read-only file was left out";
}

// An output behind a chain of links is written through or named with its
// reason, as vst3host's.
TEST_F(ProductRender, RenderToolWritesThroughAChainOfLinksOrNamesItsReason)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const ProgramCopy render(ZAN_RENDER_PATH);
  ASSERT_FALSE(render.program().empty());
  expectOutputsBehindLinkChains(
      render.program(), "render",
      [](const std::string& output) { return std::vector<std::string>{"--length=0.1", "--tail=0", output}; },
      "it is a FIFO, not a file (* writes to the standard output when it is a file)", folder.path());
}

// An output named with 255 bytes is written at that name, as cp writes it;
// one of 256 is refused, as vst3host's.
TEST_F(ProductRender, RenderToolWritesTheLongestNameTheSystemTakes)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectTheLongestNameWritten(
      ZAN_RENDER_PATH, "render",
      [](const std::string& output) { return std::vector<std::string>{"--length=0.1", "--tail=0", output}; },
      folder.path());
}

// "*" is the standard stream as a file the render seeks in, as vst3host's.
TEST_F(ProductRender, RenderToolTakesStarOnlyAsAFile)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectStarIsAStreamOnlyAsAFile(ZAN_RENDER_PATH, "render", renderToolWords, writeShortInput(folder), folder.path());
}

// Names in any characters, as the input's and the output's names and as
// the folder on the way: the input is found, the output replaced at exactly
// the bytes given, nothing else appears, and the line names it as given.
// A name that is not UTF-8 is refused before anything is read or made.
TEST_F(ProductRender, RenderToolUsesTheFilesNamedInAnyCharacters)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::vector<std::string> expected;
  for (const std::string& name : namesInAnyCharacters()) {
    SCOPED_TRACE(name);
    const std::string place = folder.path() + "/" + name;
    std::filesystem::create_directory(place);
    const std::string in = place + "/in " + name + ".wav";
    std::filesystem::rename(writeShortInput(folder), in);
    const std::string out = folder.writeFile(name + "/" + name + ".wav", "old");
    for (const std::string& made : {std::string(), "/in " + name + ".wav", "/" + name + ".wav"})
      expected.push_back(name + made);
    const ProgramRun run = runProgram(ZAN_RENDER_PATH, {"--input=" + in, "--tail=0", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Rendered 480 frames at 48000 Hz with program 0", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(") to " + out + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(out).rfind("RIFF", 0), 0u);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesUnder(folder.path()), expected);

  const std::string sub = folder.path() + "/sub";
  std::filesystem::create_directory(sub);
  std::filesystem::rename(writeShortInput(folder), sub + "/in.wav");
  expectNamesRefused(ZAN_RENDER_PATH, "render",
                     {{{"d\xC3/x.wav"}, "<output>", "d\\xC3/x.wav"},
                      {{"lat1-\xDF" "2.wav"}, "<output>", "lat1-\\xDF2.wav"},
                      {{"--input=in-\xE0\x80\xAF.wav", "out.wav"}, "--input", "in-\\xE0\\x80\\xAF.wav"},
                      {{"-i", "\xED\xA0\x80", "out.wav"}, "-i", "\\xED\\xA0\\x80"},
                      {{"-i\x80.wav", "out.wav"}, "-i", "\\x80.wav"},
                      {{"-iin.wav", "o\xF4\x90\x80\x80.wav"}, "<output>", "o\\xF4\\x90\\x80\\x80.wav"}},
                     sub);
}

// A standard stream closed at the start takes no file, as vst3host's.
TEST_F(ProductRender, RenderToolGivesAClosedStandardStreamNoFile)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectAClosedStandardStreamTakesNoFile(
      ZAN_RENDER_PATH, "render", renderToolWords,
      [](const std::string& out) { return std::vector<std::string>{ZAN_RENDER_PATH, "--length=3600", "--tail=0", out}; },
      writeShortInput(folder), folder.path());
}

TEST_F(ProductRender, RenderToolWithoutDevNullForAClosedStreamSaysSo)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectNoDevNullForAClosedStreamIsOneLine(ZAN_RENDER_PATH, "render", renderToolWords, writeShortInput(folder),
                                           folder.path());
}

// An input that is no file is refused before it is opened, as vst3host's.
TEST_F(ProductRender, RenderToolRefusesAnInputThatIsNoFileAtOnce)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectAnInputThatIsNoFileRefused(
      ZAN_RENDER_PATH, "render",
      [](const std::string& output, const std::string& input) {
        return std::vector<std::string>{"--input=" + input, "--tail=0", output};
      },
      writeShortInput(folder), folder.path());
}

// Signals end a render without its temporary file, as vst3host's; the
// product makes no thread of its own in a render.
TEST_F(ProductRender, SignalsEndARenderWithoutItsTemporaryFile)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectSignalsEndARenderWithoutItsTemporaryFile(
      [](const std::string& out) { return std::vector<std::string>{ZAN_RENDER_PATH, "--length=3600", "--tail=0", out}; },
      [](const std::string& out) { return std::vector<std::string>{ZAN_RENDER_PATH, "--length=30", "--tail=0", out}; },
      30 * 48000, folder.path(), false);
}

// An output a lease holder keeps (a file server's client) is written as cp
// writes it: the render waits until the holder lets go, here 0.3 s after it
// is asked, where it answered "Resource temporarily unavailable" at once.
// Ctrl-C ends a render waiting for a holder that never lets go, and the
// output stays as it was, with nothing beside it.
TEST_F(ProductRender, RenderToolWaitsForALeaseHolderAndEndsOnCtrlC)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string written = folder.writeFile("written.wav", "old");
  {
    LeaseHolder holder(written, std::chrono::milliseconds(300));
    if (!holder.refusal().empty())
      ZAN_SKIP_LACKING("leases") << "no read lease on " << written << ": " << holder.refusal();
    const ProgramRun run = runBounded(ZAN_RENDER_PATH, {"--length=0.1", "--tail=0", written});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(holder.letGo()) << "the holder was not asked to let go, or could not";
    EXPECT_EQ(readFile(written).substr(0, 4), "RIFF");
  }
  const std::string kept = folder.writeFile("kept.wav", "old");
  LeaseHolder holder(kept, LeaseHolder::kNever);
  ASSERT_EQ(holder.refusal(), "");
  const pid_t child = startRender({ZAN_RENDER_PATH, "--length=0.1", "--tail=0", kept}, folder.path(), RenderStart());
  ASSERT_GT(child, 0);
  EXPECT_EQ(ctrlCWhileWaiting(child, holder), "");
  EXPECT_EQ(readFile(kept), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.wav", "written.wav"}));
}

// An output that reaches the file-size limit is named so, as vst3host's.
TEST_F(ProductRender, RenderToolNamesTheFileSizeLimit)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  expectTheFileSizeLimitNamed(
      [](const std::string& out) { return std::vector<std::string>{ZAN_RENDER_PATH, "--length=10", "--tail=0", out}; },
      "render", folder.path());
}

// A full disk is named as such, with the output as the user gave it (never
// the temporary file), also where a link leads it onto the full disk: the
// line is made while the unfinished file still fills the disk. The disk is
// a tmpfs of 64 KiB in a mount namespace of the render's own; skipped where
// none can be made (no privilege).
TEST_F(ProductRender, RenderToolNamesAFullDisk)
{
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string in = writeShortInput(folder);
  std::filesystem::create_directory(folder.path() + "/small");
  std::filesystem::create_symlink("small/new.wav", folder.path() + "/link.wav");
  for (const char* out : {"small/new.wav", "link.wav"}) {
    SCOPED_TRACE(out);
    const ProgramRun run =
        runProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c",
                                        "mount -t tmpfs -o size=64k tmpfs \"$1/small\" || exit 77; cd \"$1\" && "
                                        "exec \"$2\" --input=\"$3\" --tail=1 \"$4\"",
                                        "sh", folder.path(), ZAN_RENDER_PATH, in, out});
    if (run.status == 77 || run.status < 0 || run.err.rfind("unshare:", 0) == 0)
      ZAN_SKIP_LACKING("a mount namespace") << "no tmpfs of the test's own: " << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "render: cannot write " + std::string(out) + ": No space left on device\n");
  }
}

} // namespace
} // namespace zantest
