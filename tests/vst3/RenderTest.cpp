// The render command and the process cases of check, through the gain test
// module: its gain points take effect exactly at their frames, so every
// sample of a render is known in advance, whatever the blocks.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/ProgramCopy.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/tools/FileNameCheck.h"
#include "tests/tools/InterruptCheck.h"
#include "tests/tools/LinkChainCheck.h"
#include "tests/tools/LongNameCheck.h"
#include "tests/tools/StarStreamCheck.h"
#include "tools/common/RenderedSamples.h"
#include "tools/common/Utf8Text.h"
#include "tools/vst3host/CheckProcess.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zan::CRenderPlan;
using zan::CRenderPoint;
using zantest::ProgramRun;
using zantest::temporaryFiles;

const std::string kBundles = ZAN_TEST_BUNDLES;
const std::string kGain = kBundles + "/Zan Gain.vst3";
const std::string kGainWorkerThread = kBundles + "/Zan Gain Worker Thread.vst3";
const std::string kGainForkedHelper = kBundles + "/Zan Gain Forked Helper.vst3";

// vst3host render of input through the gain into output, with a short tail:
// the standard streams' cases.
std::vector<std::string> renderThroughGain(const std::string& output, const std::string& input)
{
  return {"render", kGain, output, "--input=" + input, "--tail=0.01"};
}
const TUID kGainClass = ZAN_VST3_IID(0x5A414E47, 0x41494E00, 0x8000AB12, 0x0000C0DE);

ProgramRun runHost(const std::vector<std::string>& words)
{
  return zantest::runProgram(ZAN_VST3HOST_PATH, words);
}

using Planar = std::vector<std::vector<double>>;

// Planar samples as a float WAV file.
void writeFloatWave(const std::string& path, double rate, const Planar& channels)
{
  zan::CWaveFile file;
  file.setFormat(rate, int32_t(channels.size()), 32, 32, true);
  EXPECT_EQ(file.createFile(zan::utf8String(path)), nullptr);
  std::vector<const double*> planes;
  for (const auto& channel : channels)
    planes.push_back(channel.data());
  EXPECT_EQ(file.writeSamples(planes.data(), int32_t(channels[0].size())), nullptr);
  EXPECT_EQ(file.finishFile(), nullptr);
}

TEST(Vst3Render, PointsParseAsIdFrameValueAndNothingElse)
{
  struct Case
  {
    const char* text;
    bool ok;
    CRenderPoint point;
  };
  const Case cases[] = {
      {"0@0=0", true, {0, 0, 0.0}},
      {"7@48000=0.25", true, {7, 48000, 0.25}},
      {"4294967295@9000000000=1", true, {4294967295u, 9000000000ll, 1.0}},
      {"1@10=1e-3", true, {1, 10, 0.001}},
      {"4294967296@0=0", false, {}}, // id beyond 32 bits
      {"-1@0=0", false, {}},
      {"1@-5=0.5", false, {}},
      {"1@5=1.5", false, {}},
      {"1@5=-0.1", false, {}},
      {"1@5=nan", false, {}},
      {"1@5=", false, {}},
      {"1@=0.5", false, {}},
      {"@5=0.5", false, {}},
      {"1=0.5@5", false, {}},
      {"1@5=0.5x", false, {}},
      {"1@5", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    CRenderPoint point{99, 99, 0.5};
    EXPECT_EQ(zan::parseRenderPoint(c.text, point), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(point.id, c.point.id) << c.text;
      EXPECT_EQ(point.frame, c.point.frame) << c.text;
      EXPECT_EQ(point.value, c.point.value) << c.text;
    } else {
      EXPECT_EQ(point.id, 99u) << c.text << ": a refused point leaves the old one";
    }
  }
}

TEST(Vst3Render, BuiltInSignals)
{
  const double rate = 8000.0;
  const Planar impulse = zan::renderSignal(zan::ERenderSignal::kImpulse, 0.5, rate, 2);
  ASSERT_EQ(impulse.size(), 2u);
  for (const auto& channel : impulse) {
    ASSERT_EQ(channel.size(), 4000u);
    EXPECT_EQ(channel[0], 1.0);
    EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.0), 3999);
  }

  // Clicks alternate between the channels every quarter second.
  const Planar clicks = zan::renderSignal(zan::ERenderSignal::kClicks, 1.0, rate, 2);
  for (size_t i = 0; i < clicks[0].size(); ++i) {
    const bool click = i % 2000 == 0;
    EXPECT_EQ(clicks[0][i], click && i / 2000 % 2 == 0 ? 0.5 : 0.0) << i;
    EXPECT_EQ(clicks[1][i], click && i / 2000 % 2 == 1 ? 0.5 : 0.0) << i;
  }
  const Planar monoClicks = zan::renderSignal(zan::ERenderSignal::kClicks, 1.0, rate, 1);
  EXPECT_EQ(std::count(monoClicks[0].begin(), monoClicks[0].end(), 0.5), 4);

  // The sweep starts and ends silent, stays at half scale and rises: few
  // zero crossings in its first tenth, many in its last.
  const Planar sweep = zan::renderSignal(zan::ERenderSignal::kSweep, 2.0, rate, 1);
  const std::vector<double>& s = sweep[0];
  ASSERT_EQ(s.size(), 16000u);
  EXPECT_EQ(s.front(), 0.0);
  EXPECT_EQ(s.back(), 0.0);
  double peak = 0.0;
  for (double x : s)
    peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, 0.5);
  EXPECT_GT(peak, 0.49);
  auto crossings = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
      n += (s[i - 1] < 0.0) != (s[i] < 0.0);
    return n;
  };
  // 20 Hz to 3.6 kHz (0.45 of the rate) in 2 s: about 2 × 24 Hz × 0.2 s at
  // the start and 2 × 3 kHz × 0.2 s at the end.
  EXPECT_LT(crossings(0, 1600), 20);
  EXPECT_GT(crossings(14400, 16000), 900);
}

// The gain module loaded in process, one instance.
struct GainInstance
{
  GainInstance()
  {
    if (zan::CError* e = module.load(kGain, host->unknownCast()))
      ADD_FAILURE() << zan::takeFirstLine(e);
    else if (zan::CError* e2 = instance.create(module.factory(), kGainClass, host->unknownCast()))
      ADD_FAILURE() << zan::takeFirstLine(e2);
  }
  ~GainInstance()
  {
    instance.destroy();
    module.unload();
  }

  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CVst3Instance instance;
};

// Gain 2 × normalised from each point's frame on (points in any order, one
// per frame); 1.0 before the first.
double gainAt(const std::vector<CRenderPoint>& points, int64_t frame)
{
  double gain = 1.0;
  int64_t latest = -1;
  for (const CRenderPoint& p : points)
    if (p.frame <= frame && p.frame > latest) {
      gain = 2.0 * p.value;
      latest = p.frame;
    }
  return gain;
}

TEST(Vst3Render, PointsLandOnTheirFramesWhateverTheBlocksAndSampleSize)
{
  const double rate = 48000.0;
  const Planar input = zan::renderSignal(zan::ERenderSignal::kSweep, 0.25, rate, 2);
  const int64_t frames = int64_t(input[0].size()) + 700; // and a tail of silence
  // Points out of order, on block edges of 256 and 4096, at frame 0, past the end.
  const std::vector<CRenderPoint> points = {
      {0, 4096, 1.0}, {0, 0, 0.25}, {0, 1000, 0.75}, {0, 256, 0.4}, {0, 11999, 0.1}, {0, 1000000, 0.0}};
  struct Case
  {
    const char* name;
    int32_t block;
    int32_t sampleSize;
    int32_t mode;
  };
  const Case cases[] = {
      {"fixed 256, 32-bit", 256, kSample32, kRealtime}, {"fixed 1, 32-bit", 1, kSample32, kRealtime},
      {"fixed 4096, 64-bit", 4096, kSample64, kRealtime}, {"fixed 1000, 64-bit offline", 1000, kSample64, kOffline},
      {"random, 32-bit", 0, kSample32, kRealtime},     {"random, 64-bit offline", 0, kSample64, kOffline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GainInstance gain;
    CRenderPlan plan;
    plan.rate = rate;
    plan.block = c.block;
    plan.sampleSize = c.sampleSize;
    plan.processMode = c.mode;
    plan.seed = 11;
    plan.points = points;
    ASSERT_EQ(zan::startRendering(gain.instance, plan), nullptr);
    zan::CMemorySource source(input);
    zan::CMemorySink sink;
    zan::CRenderedSamples written;
    ASSERT_EQ(zan::renderThroughInstance(gain.instance, plan, source, frames, sink, &written), nullptr);
    ASSERT_EQ(sink.samples.size(), 2u);
    double loudest = 0.0;
    for (size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(int64_t(sink.samples[ch].size()), frames);
      for (int64_t i = 0; i < frames; ++i) {
        const double in = size_t(i) < input[ch].size() ? input[ch][size_t(i)] : 0.0;
        const double g = gainAt(points, i);
        const double expected = c.sampleSize == kSample64 ? in * g : double(float(double(float(in)) * g));
        ASSERT_EQ(sink.samples[ch][size_t(i)], expected) << "channel " << ch << " frame " << i;
        loudest = std::max(loudest, std::fabs(expected));
      }
    }
    EXPECT_EQ(written.peak(), loudest);
  }
}

// Tail and input frames of the command's file, its format and samples;
// wrong command lines answer 2 with one line, failures 1.
TEST(Vst3Render, TheCommandWritesInputAndTailAsFloatWave)
{
  zantest::TempFolder folder;
  // A mono 44.1 kHz input: it feeds both channels.
  const std::string in = folder.path() + "/in.wav";
  std::vector<double> ramp(441);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = double(i) / 1024.0;
  writeFloatWave(in, 44100.0, {ramp});
  const std::string out = folder.path() + "/out.wav";
  const ProgramRun run =
      runHost({"render", kGain, out, "--input=" + in, "--tail=0.01", "--block=random", "--param", "0@100=1",
               "--param=0@200=0.25", "--bits=64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Rendered 882 frames (441 of input, 441 of tail) at 44100 Hz, random blocks, 64-bit"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(out), std::string::npos) << run.out;

  zan::CWaveFile file;
  ASSERT_EQ(file.openFile(zan::CString(out.c_str())), nullptr);
  EXPECT_EQ(file.sampleRate(), 44100.0);
  EXPECT_EQ(file.channelCount(), 2);
  EXPECT_EQ(file.frameCount(), 882);
  std::vector<double> left(882);
  std::vector<double> right(882);
  double* targets[] = {left.data(), right.data()};
  uint32_t delivered = 0;
  ASSERT_EQ(file.readSamples(targets, 882, delivered), nullptr);
  ASSERT_EQ(delivered, 882u);
  for (size_t i = 0; i < 882; ++i) {
    const double x = i < 441 ? ramp[i] * (i < 100 ? 1.0 : i < 200 ? 2.0 : 0.5) : 0.0;
    ASSERT_EQ(left[i], double(float(x))) << i;
    ASSERT_EQ(right[i], double(float(x))) << i;
  }

  // Without --tail, until the output stays quiet: the gain's was quiet
  // 100 ms before its input ended.
  const ProgramRun untailed = runHost({"render", kGain, out, "--signal=impulse", "--length=0.5", "--rate=22050"});
  ASSERT_EQ(untailed.status, 0) << untailed.err;
  EXPECT_NE(untailed.out.find("Rendered 11025 frames (11025 of input, 0 of tail) at 22050 Hz, 256 blocks, 32-bit, "
                              "realtime, peak 1.000000"),
            std::string::npos)
      << untailed.out;

  struct Refused
  {
    std::vector<std::string> words;
    const char* says;
  };
  const Refused refused[] = {
      {{"render", kGain}, ""},
      {{"render", kGain, out, "--param=0@-1=0.5"}, "--param \"0@-1=0.5\" is not id@frame=value"},
      {{"render", kGain, out, "--param", "x"}, "--param \"x\""},
      {{"render", kGain, out, "--block=0"}, "--block \"0\" is neither random nor a size"},
      {{"render", kGain, out, "--block=65537"}, "--block"},
      {{"render", kGain, out, "--bits=24"}, "--bits must be 32 or 64"},
      {{"render", kGain, out, "--mode=prefetch"}, "--mode \"prefetch\""},
      {{"render", kGain, out, "--tail=-1"}, "--tail \"-1\""},
      {{"render", kGain, out, "--signal=noise"}, "--signal \"noise\""},
      // Every number as the user gave it, refused before anything is made.
      {{"render", kGain, out, "--rate=100"}, "--rate \"100\" is not a whole number of hertz from 8000 to 768000 (or 0)"},
      {{"render", kGain, out, "--rate=1e12"}, "--rate \"1e12\" is not a whole number"},
      {{"render", kGain, out, "--rate=4294967295"}, "--rate \"4294967295\" is not a whole number"},
      {{"render", kGain, out, "--rate=44100.5"}, "--rate \"44100.5\" is not a whole number"},
      {{"render", kGain, out, "--length=0"}, "--length \"0\" is not a number of seconds above 0 and at most 3600"},
      {{"render", kGain, out, "--length=-1"}, "--length \"-1\""},
      {{"render", kGain, out, "--length=1e9"}, "--length \"1e9\""},
      {{"render", kGain, out, "--block=1e3"}, "--block \"1e3\" is neither random nor a size from 1 to 65536"},
      {{"render", kGain, out, "--program=-2"}, "--program \"-2\""},
      {{"editor", kGain, "--screenshot="}, "vst3host: --screenshot needs a file name"},
  };
  for (const Refused& r : refused) {
    const ProgramRun wrong = runHost(r.words);
    EXPECT_EQ(wrong.status, 2) << r.says << wrong.err;
    EXPECT_NE(wrong.err.find(r.says), std::string::npos) << wrong.err;
    EXPECT_LE(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 1) << wrong.err;
    EXPECT_EQ(wrong.out, "") << r.says;
  }
  const ProgramRun version = runHost({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vst3host 1.7.0\n");
  // No words, for the program or a command: the usage, as an error; the
  // help only when asked for, on standard output.
  const ProgramRun bare = runHost({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.rfind("Usage: vst3host <command> <words>\n", 0), 0u) << bare.err;
  for (const char* command : {"info", "programs", "render", "check", "state", "editor"}) {
    SCOPED_TRACE(command);
    const ProgramRun alone = runHost({command});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    const std::string usage = std::string("Usage: vst3host ") + command + " ";
    EXPECT_EQ(alone.err.rfind(usage, 0), 0u) << alone.err;
    EXPECT_NE(alone.err.find("<bundle>"), std::string::npos) << alone.err;
    const ProgramRun help = runHost({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out, "");
    EXPECT_EQ(help.err, "");
  }

  struct Failed
  {
    std::vector<std::string> words;
    std::string says;
  };
  const Failed failed[] = {
      {{"render", kGain, out, "--input=" + in, "--rate=48000"}, "the input's rate is 44100 Hz; render does not resample"},
      {{"render", kGain, out, "--input=" + folder.path() + "/none.wav"},
       "vst3host: cannot read " + folder.path() + "/none.wav: No such file or directory"},
      {{"render", kBundles + "/Zan Gain Init Fails.vst3", out}, "initialize of class"},
      {{"render", kGain, folder.path() + "/no/such/folder/out.wav"},
       "vst3host: cannot write " + folder.path() + "/no/such/folder/out.wav: No such file or directory"},
  };
  for (const Failed& f : failed) {
    const ProgramRun failure = runHost(f.words);
    EXPECT_EQ(failure.status, 1) << f.says << failure.err;
    EXPECT_NE(failure.err.find(f.says), std::string::npos) << failure.err;
    EXPECT_EQ(std::count(failure.err.begin(), failure.err.end(), '\n'), 1) << failure.err;
  }
}

std::string fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A render whose output holds a sample that is not finite as the file
// stores it (32-bit float) is no success: one line naming the file, the
// count and the first frame, answer 1. The gain passes a NaN or an infinity
// through, and doubles a sample near the float range past it.
TEST(Vst3Render, AnOutputThatIsNotFiniteIsAFailedRender)
{
  zantest::TempFolder folder;
  const double inf = std::numeric_limits<double>::infinity();
  const double nearTop = 3.0e38; // a float; twice it is not
  struct Case
  {
    const char* what;
    double sample; // at frame `frame` of a mono input of 0.25s
    int64_t frame;
    std::vector<std::string> words;
    const char* says; // null: a success
  };
  const Case cases[] = {
      {"NaN, 32-bit", std::nan(""), 10, {"--bits=32"},
       "2 samples are not a finite number (NaN or infinite), the first at frame 10"},
      {"-inf, 64-bit", -inf, 5, {"--bits=64"},
       "2 samples are not a finite number (NaN or infinite), the first at frame 5"},
      {"doubled past the float range, 32-bit", nearTop, 7, {"--param=0@0=1"}, "the first at frame 7"},
      {"doubled past the float range, 64-bit", nearTop, 7, {"--param=0@0=1", "--bits=64"}, "the first at frame 7"},
      {"near the float range, unchanged", nearTop, 7, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = folder.path() + "/in.wav";
    std::vector<double> samples(64, 0.25);
    samples[size_t(c.frame)] = c.sample;
    writeFloatWave(in, 48000.0, {samples});
    const std::string out = folder.path() + "/out.wav";
    std::vector<std::string> words = {"render", kGain, out, "--input=" + in, "--tail=0"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ProgramRun run = runHost(words);
    if (!c.says) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.rfind("Rendered ", 0), 0u) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vst3host: the render in " + out + " is not usable: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// An output never replaces what the command reads, a link or a device:
// the same file as an input, however it is named, is refused before
// anything is read or written, as are FIFOs, sockets and devices; a link is
// written through.
TEST(Vst3Render, AnOutputNeverReplacesWhatTheCommandReads)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string base = folder.path();
  // A bundle of the test's own: a fault here must not replace the shared one.
  const std::string bundle = base + "/Zan Gain.vst3";
  std::filesystem::copy(kGain, bundle, std::filesystem::copy_options::recursive);
  const std::string module = bundle + "/Contents/x86_64-linux/Zan Gain.so";
  ASSERT_TRUE(std::filesystem::exists(module));
  const std::string in = base + "/in.wav";
  writeFloatWave(in, 48000.0, {{0.25, 0.5, 0.75}});
  const std::string state = base + "/state.bin";
  ASSERT_EQ(runHost({"state", "save", bundle, state}).status, 0);
  std::filesystem::create_directory(base + "/sub");
  std::filesystem::create_symlink(in, base + "/link.wav");
  std::filesystem::create_hard_link(in, base + "/hard.wav");
  std::filesystem::create_symlink(module, base + "/module-link.png");
  const std::string fifo = base + "/fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = base + "/socket.wav";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Files a streaming writer or a cut leave: refused, nothing written.
  const std::string streamed = folder.writeFile(
      "streamed.wav", std::string("RIFF\xff\xff\xff\xffWAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0"
                                  "\x10\0data\xff\xff\xff\xff",
                                  44) +
                          std::string(64, '\0'));
  const std::string wholeIn = fileBytes(in);
  const std::string cut = folder.writeFile("cut.wav", wholeIn.substr(0, wholeIn.size() - 4));
  const std::string out = base + "/out.wav";
  // Links no lookup gets through: two naming each other, and one more
  // than the system follows.
  const std::string loop = base + "/loop.wav";
  zantest::makeLinkLoop(base, "loop.wav");
  const std::string chain = base + "/chain.wav";
  zantest::makeLinkChain(base, "chain.wav", 41, "end.wav");
  const std::string tooMany = ": Too many levels of symbolic links\n";

  struct Case
  {
    std::vector<std::string> words;
    int status;
    std::string says;
  };
  const std::string clash = " itself, which the output would replace\n";
  const Case cases[] = {
      {{"render", bundle, in, "--input=" + in}, 2, "vst3host: cannot write " + in + ": it is the input " + in + clash},
      {{"render", bundle, base + "/sub/../in.wav", "--input=" + in}, 2, "it is the input " + in + clash},
      {{"render", bundle, base + "/link.wav", "--input=" + in}, 2, "it is the input " + in + clash},
      {{"render", bundle, base + "/hard.wav", "--input=" + in}, 2, "it is the input " + in + clash},
      {{"render", bundle, state, "--state=" + state}, 2, "it is the state file " + state + clash},
      {{"render", bundle, module}, 2, "it is the bundle's module " + module + clash},
      {{"state", "save", bundle, module}, 2, "it is the bundle's module " + module + clash},
      {{"editor", bundle, "--screenshot=" + module}, 2,
       "vst3host: cannot write " + module + ": it is the bundle's module " + module + clash},
      {{"editor", bundle, "--screenshot=" + base + "/module-link.png"}, 2,
       "it is the bundle's module " + module + clash},
      {{"render", bundle, fifo}, 2, "vst3host: cannot write " + fifo + ": it is a FIFO, not a file"},
      {{"render", bundle, socketPath}, 2, "vst3host: cannot write " + socketPath + ": it is a socket, not a file\n"},
      {{"render", bundle, "/dev/null"}, 2, "vst3host: cannot write /dev/null: it is a device, not a file"},
      {{"render", bundle, loop}, 2, "vst3host: cannot write " + loop + tooMany},
      {{"render", bundle, chain, "--input=" + in}, 2, "vst3host: cannot write " + chain + tooMany},
      {{"state", "save", bundle, loop}, 2, "vst3host: cannot write " + loop + tooMany},
      {{"render", bundle, out, "--input=" + streamed}, 1,
       "vst3host: cannot read " + streamed +
           " as audio: the header's sizes were not filled in (the file was written by a streaming program)\n"},
      {{"render", bundle, out, "--input=" + cut}, 1,
       "vst3host: cannot read " + cut + " as audio: the file ends after 2 of the 3 frames its header claims\n"},
  };
  const std::string wholeState = fileBytes(state);
  const std::string wholeModule = fileBytes(module);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[2]);
    const ProgramRun run = runHost(c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(fileBytes(in), wholeIn);
    EXPECT_EQ(fileBytes(state), wholeState);
    EXPECT_EQ(fileBytes(module), wholeModule);
    EXPECT_TRUE(std::filesystem::is_symlink(base + "/link.wav"));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
    EXPECT_TRUE(std::filesystem::is_symlink(chain));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(temporaryFiles(base), std::vector<std::string>());
  }
  // The editor's picture is checked as a render's output, before a display
  // is asked for: none is needed to refuse it (its FIFO and device:
  // StarIsAFileNameWhereNoStreamIsWritten).
  const std::string nowhere = base + "/none/editor.png";
  const Case pictures[] = {
      {{socketPath}, 2, "vst3host: cannot write " + socketPath + ": it is a socket, not a file\n"},
      {{nowhere}, 1, "vst3host: cannot write " + nowhere + ": No such file or directory\n"},
      {{loop}, 2, "vst3host: cannot write " + loop + tooMany},
  };
  for (const Case& c : pictures) {
    SCOPED_TRACE(c.words[0]);
    const ProgramRun run = zantest::runProgram(
        "/usr/bin/env", {"-u", "DISPLAY", ZAN_VST3HOST_PATH, "editor", bundle, "--screenshot=" + c.words[0]});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
  }
  ::close(listener);

  // A link is written through: its target becomes the file (made when it
  // is not there yet) and the link stays, for render and state save alike.
  std::filesystem::create_symlink("sub/made.wav", base + "/to-new.wav");
  const std::string other = folder.writeFile("other.bin", "x");
  std::filesystem::create_symlink(other, base + "/to-other.bin");
  const ProgramRun throughLink = runHost({"render", bundle, base + "/to-new.wav", "--length=0.1", "--tail=0"});
  ASSERT_EQ(throughLink.status, 0) << throughLink.err;
  EXPECT_TRUE(std::filesystem::is_symlink(base + "/to-new.wav"));
  zan::CWaveFile made;
  EXPECT_EQ(made.openFile(zan::CString((base + "/sub/made.wav").c_str())), nullptr);
  EXPECT_EQ(made.frameCount(), 4800);
  ASSERT_EQ(runHost({"state", "save", bundle, base + "/to-other.bin"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(base + "/to-other.bin"));
  EXPECT_EQ(fileBytes(other), wholeState);

  // A replaced file keeps its mode and its access ACL: a private one stays
  // private; a user the ACL names keeps access, its group gains none.
  const bool acls = zantest::aclRefusal(base).empty();
  const std::string namedUser = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";
  std::vector<std::pair<mode_t, std::string>> kinds = {{0600, ""}, {0640, ""}};
  if (acls)
    kinds.emplace_back(0640, namedUser);
  for (const auto& [mode, acl] : kinds)
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"render", bundle, base + "/kept.wav", "--length=0.1", "--tail=0"},
          std::vector<std::string>{"state", "save", bundle, base + "/kept.wav"}}) {
      SCOPED_TRACE(words[0] + " " + std::to_string(mode) + " " + acl);
      const std::string kept = folder.writeFile("kept.wav", "x");
      ASSERT_EQ(::chmod(kept.c_str(), mode), 0);
      if (!acl.empty()) {
        ASSERT_TRUE(zantest::setAccessAcl(kept, acl));
      }
      struct stat before{};
      ASSERT_EQ(::stat(kept.c_str(), &before), 0);
      const ProgramRun run = runHost(words);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(fileBytes(kept), "x");
      struct stat status{};
      ASSERT_EQ(::stat(kept.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, before.st_mode & 07777);
      if (acls) { // else reading one fails too
        EXPECT_EQ(zantest::accessAclOf(kept), acl);
      }
    }

  // A file the user may not write is refused before anything is written, as
  // cp refuses it. Root may replace it (as cp does): as root the commands run
  // as nobody, in a folder nobody may write, on a read-only file of nobody's;
  // and on root's file whose ACL lets nobody write: the new file would be
  // nobody's, which its ACL cannot follow (root only: nobody else's file).
  // Nobody runs a copy of the host: the build tree may be closed to it.
  {
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    const std::string open = base + "/open";
    std::filesystem::create_directory(open);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const zantest::ProgramCopy host(ZAN_VST3HOST_PATH);
    ASSERT_FALSE(host.program().empty());
    const std::string unreached = zantest::nobodyCannotEnter({open, host.folder()});
    const std::string readOnly = open + "/read-only.wav";
    std::ofstream(readOnly) << "x";
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    if (root) {
      ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
    }
    std::vector<std::pair<std::string, std::string>> refused = {{readOnly, "Permission denied"}};
    if (root && acls) {
      const std::string shared = open + "/shared.wav";
      std::ofstream(shared) << "x";
      ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
      ASSERT_TRUE(zantest::setAccessAcl(shared, namedUser));
      refused.emplace_back(shared, "its access ACL cannot be carried over to a file of another owner or group");
    }
    if (!unreached.empty()) // nobody would be refused on the way
      refused.clear();
    for (const auto& [file, reason] : refused)
      for (const std::vector<std::string>& words :
           {std::vector<std::string>{"render", bundle, file, "--length=0.1", "--tail=0"},
            std::vector<std::string>{"state", "save", bundle, file}}) {
        SCOPED_TRACE(words[0] + " " + file);
        struct stat before{};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const std::string acl = zantest::accessAclOf(file);
        const ProgramRun run = root ? zantest::runProgram(zantest::kSetpriv,
                                                          zantest::wordsAsNobody(host.program(), words))
                                    : zantest::runProgram(host.program(), words);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err, "vst3host: cannot write " + file + ": " + reason + "\n");
        EXPECT_TRUE(fileBytes(file) == "x") << "the file was replaced";
        struct stat status{};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(status.st_uid, before.st_uid);
        EXPECT_EQ(zantest::accessAclOf(file), acl);
        EXPECT_EQ(temporaryFiles(base), std::vector<std::string>());
      }
    std::filesystem::remove_all(open);
    if (const std::string lacking = zantest::lackingNames(
            {{!acls, "ACLs"}, {!root, "root"}, {!unreached.empty(), zantest::kLackingSharedTmpdir}});
        !lacking.empty())
      ZAN_SKIP_LACKING(lacking) << (unreached.empty() ? "rows of a file with a named user's ACL were left out"
                                                      : unreached + ": the rows run as nobody were left out");
  }
}

// An output behind a chain of links the system follows is written through,
// by render and state save alike; where the chain cannot be followed, the
// line gives the system's reason for the step that failed.
TEST(Vst3Render, AnOutputBehindAChainOfLinksIsWrittenOrNamedWithItsReason)
{
  const zantest::ProgramCopy host(ZAN_VST3HOST_PATH, {kGain});
  ASSERT_FALSE(host.program().empty());
  const std::string gain = host.bundle(kGain);
  const std::string fifo = "it is a FIFO, not a file";
  const std::pair<zantest::OutputWords, std::string> commands[] = {
      {[&gain](const std::string& output) {
         return std::vector<std::string>{"render", gain, output, "--length=0.1", "--tail=0"};
       },
       fifo + " (* writes to the standard output when it is a file)"},
      {[&gain](const std::string& output) { return std::vector<std::string>{"state", "save", gain, output}; }, fifo},
  };
  for (const auto& [words, fifoLine] : commands) {
    SCOPED_TRACE(words("out")[0]);
    zantest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    zantest::expectOutputsBehindLinkChains(host.program(), "vst3host", words, fifoLine, folder.path());
  }
}

// A state named with 255 bytes is saved at that name, as cp writes it; one
// of 256 is refused, as the render tool's output.
TEST(Vst3Render, AStateIsSavedAtTheLongestNameTheSystemTakes)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  zantest::expectTheLongestNameWritten(
      ZAN_VST3HOST_PATH, "vst3host",
      [](const std::string& output) { return std::vector<std::string>{"state", "save", kGain, output}; },
      folder.path());
}

// Where * is no stream (the state file, the editor's picture), it is a
// file of that name: a FIFO or a device there is refused without the
// renders' hint that * writes to the standard output, and a FIFO named *
// is refused as any other, before the module loads or a display is asked
// for.
TEST(Vst3Render, StarIsAFileNameWhereNoStreamIsWritten)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string base = folder.path();
  const std::string fifo = base + "/fifo.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((base + "/*").c_str(), 0600), 0);
  const std::string screenshot = "--screenshot=";
  struct Case
  {
    std::vector<std::string> words; // run in base, without DISPLAY
    std::string err;
  };
  const Case cases[] = {
      {{"state", "save", kGain, fifo}, "vst3host: cannot write " + fifo + ": it is a FIFO, not a file\n"},
      {{"state", "save", kGain, "/dev/null"}, "vst3host: cannot write /dev/null: it is a device, not a file\n"},
      {{"state", "save", kGain, "*"}, "vst3host: cannot write *: it is a FIFO, not a file\n"},
      {{"editor", kGain, screenshot + fifo}, "vst3host: cannot write " + fifo + ": it is a FIFO, not a file\n"},
      {{"editor", kGain, screenshot + "/dev/null"}, "vst3host: cannot write /dev/null: it is a device, not a file\n"},
      {{"editor", kGain, screenshot + "*"}, "vst3host: cannot write *: it is a FIFO, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words.back());
    std::vector<std::string> words = {"-c", "cd \"$1\" && shift && exec /usr/bin/env -u DISPLAY \"$@\"", "sh", base,
                                      ZAN_VST3HOST_PATH};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ProgramRun run = zantest::runProgram("/bin/sh", words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(std::filesystem::is_fifo(base + "/*"));
  }
}

// Each argument that names a file, with names in any characters, as a
// file's name and as the folder on the way: the bundle (its module linked
// under the name), the state saved over a file there and loaded, the
// render's input, state and new output. Every file is found or made at
// exactly the bytes given, nothing else appears, and the lines name them as
// given.
TEST(Vst3Render, FilesNamedInAnyCharactersAreTheFilesUsed)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string module = kGain + "/Contents/x86_64-linux/Zan Gain.so";
  std::vector<std::string> expected;
  for (const std::string& name : zantest::namesInAnyCharacters()) {
    SCOPED_TRACE(name);
    const std::string place = folder.path() + "/" + name;
    const std::string bundle = place + "/" + name + ".vst3";
    const std::string library = bundle + "/Contents/x86_64-linux";
    std::filesystem::create_directories(library);
    std::filesystem::create_symlink(module, library + "/" + name + ".so");
    const std::string in = place + "/in " + name + ".wav";
    writeFloatWave(in, 48000.0, {std::vector<double>(100, 0.25)});
    const std::string state = folder.writeFile(name + "/" + name + ".state", "old");
    const std::string out = place + "/" + name + ".wav";
    for (const std::string& made : {std::string(), "/" + name + ".vst3", "/" + name + ".vst3/Contents",
                                    "/" + name + ".vst3/Contents/x86_64-linux",
                                    "/" + name + ".vst3/Contents/x86_64-linux/" + name + ".so",
                                    "/in " + name + ".wav", "/" + name + ".state", "/" + name + ".wav"})
      expected.push_back(name + made);

    const ProgramRun saved = runHost({"state", "save", bundle, state});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, state + ": 16 bytes of state\n");
    EXPECT_EQ(zantest::bytesOf(state).size(), 16u);
    const ProgramRun loaded = runHost({"state", "load", bundle, state});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out, state + ": 16 bytes taken; saved again, the state is the same\n");
    const ProgramRun rendered = runHost({"render", bundle, out, "--input=" + in, "--state=" + state, "--tail=0"});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_NE(rendered.out.find("Rendered 100 frames (100 of input, 0 of tail)"), std::string::npos) << rendered.out;
    EXPECT_NE(rendered.out.find("with the state in " + state + ", to " + out + "\n"), std::string::npos)
        << rendered.out;
    // The module's own lines name a bundle as given too (a folder's name
    // with its "/").
    const std::string missing = place + "/no " + name + ".vst3";
    const ProgramRun none = runHost({"info", missing});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vst3host: " + missing + "/ is no VST3 bundle: no " + missing + "/Contents/x86_64-linux/no " +
                            name + ".so.\n");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(zantest::namesUnder(folder.path()), expected);
}

// A name that is not UTF-8, in each argument that names a file (a stray
// continuation byte, a lead byte without its continuation, which would eat
// the "/" after it, an overlong form, a surrogate, a character above
// U+10FFFF, a cut sequence): refused with one line before anything is read
// or made, whatever the other words.
TEST(Vst3Render, ANameThatIsNotUtf8IsRefusedBeforeAnythingIsMade)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string sub = folder.path() + "/sub";
  std::filesystem::create_directory(sub);
  const std::string in = sub + "/in.wav";
  writeFloatWave(in, 48000.0, {std::vector<double>(100, 0.25)});
  const std::vector<zantest::RefusedName> rows = {
      {{"render", kGain, "d\xC3/x.wav"}, "<output>", "d\\xC3/x.wav"},
      {{"render", kGain, "out.wav", "--input=in-\xDF" "2.wav"}, "--input", "in-\\xDF2.wav"},
      {{"render", kGain, "out.wav", "-i", "\xC0\xAF" "in.wav"}, "-i", "\\xC0\\xAFin.wav"},
      {{"render", kGain, "out.wav", "--input=in.wav", "--state=s\xED\xA0\x80"}, "--state", "s\\xED\\xA0\\x80"},
      {{"render", "G\xC1\xBF.vst3", "out.wav"}, "<bundle>", "G\\xC1\\xBF.vst3"},
      {{"state", "save", kGain, "s\xF4\x90\x80\x80.state"}, "<file>", "s\\xF4\\x90\\x80\\x80.state"},
      {{"state", "load", kGain, "s\xE2\x82"}, "<file>", "s\\xE2\\x82"},
      // Read leniently, as "s/": a name the parse of the words would refuse.
      {{"state", "load", kGain, "s\xC0\xAF"}, "<file>", "s\\xC0\\xAF"},
      {{"editor", kGain, "--screenshot=\x80.png"}, "--screenshot", "\\x80.png"},
      {{"info", "B\xE9.vst3"}, "<bundle>", "B\\xE9.vst3"},
      {{"programs", "\xF5.vst3"}, "<bundle>", "\\xF5.vst3"},
      {{"check", "\xED\xBF\xBF.vst3"}, "<bundle>", "\\xED\\xBF\\xBF.vst3"},
  };
  zantest::expectNamesRefused(ZAN_VST3HOST_PATH, "vst3host", rows, sub);
}

// Every signal that ends a program but a crash, in the middle of a render,
// to the process or to the plug-in's own thread: no temporary file, and the
// status the signal gives; ignored or blocked from the start, the render
// goes on; no thread has them blocked.
TEST(Vst3Render, SignalsEndARenderWithoutItsTemporaryFile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  zantest::expectSignalsEndARenderWithoutItsTemporaryFile(
      [](const std::string& out) {
        return std::vector<std::string>{ZAN_VST3HOST_PATH, "render", kGainWorkerThread, out, "--length=3600",
                                        "--tail=0"};
      },
      [](const std::string& out) {
        return std::vector<std::string>{ZAN_VST3HOST_PATH, "render", kGainWorkerThread, out, "--length=60",
                                        "--tail=0"};
      },
      60 * 48000, folder.path(), true);
}

// A plug-in's thread that writes to a pipe whose reader is gone gets EPIPE,
// as in a host that ignores SIGPIPE: the render goes on to its end.
TEST(Vst3Render, APlugInThreadsWriteToAClosedPipeLeavesTheRenderGoing)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string out = folder.path() + "/out.wav";
  const pid_t child = zantest::startRender(
      {ZAN_VST3HOST_PATH, "render", kGainWorkerThread, out, "--length=10", "--tail=0"}, folder.path(), {});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(zantest::waitUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(120), status))
      << "the render still ran after 120 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << zantest::describeStatus(status);
  zan::CWaveFile written;
  zan::CError* unread = written.openFile(zan::CString(out.c_str()));
  EXPECT_EQ(unread, nullptr);
  zan::CError::destroy(unread);
  EXPECT_EQ(written.frameCount(), 10 * 48000);
}

// An output that reaches the file-size limit is named so.
TEST(Vst3Render, AnOutputAtTheFileSizeLimitIsNamedSo)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  zantest::expectTheFileSizeLimitNamed(
      [](const std::string& out) {
        return std::vector<std::string>{ZAN_VST3HOST_PATH, "render", kGain, out, "--length=10", "--tail=0"};
      },
      "vst3host", folder.path());
}

// A plug-in's helper forked without exec ends by the signals sent to it;
// the render goes on (blocks of one frame: an hour takes minutes).
TEST(Vst3Render, APlugInsForkedHelperEndsByItsSignals)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  zantest::expectAForkedHelperEndsByItsSignals(
      [](const std::string& out) {
        return std::vector<std::string>{ZAN_VST3HOST_PATH, "render", kGainForkedHelper, out, "--length=3600",
                                        "--tail=0", "--block=1"};
      },
      folder.path());
}

// A state past the file-size limit is named so and leaves nothing, with
// SIGXFSZ at its default or ignored: ulimit -f 0 (the write starts at the
// limit) and a limit the write crosses (the state is 16 bytes).
TEST(Vst3Render, AStatePastTheFileSizeLimitIsNamedSo)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  for (rlim_t limit : {rlim_t(0), rlim_t(8)})
    for (bool ignored : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (ignored ? ", SIGXFSZ ignored" : ""));
      const std::string own = folder.path() + "/" + std::to_string(limit) + (ignored ? "-ignored" : "");
      ASSERT_TRUE(std::filesystem::create_directory(own));
      const std::string state = own + "/new.state";
      const zantest::LimitedRun run = zantest::runUnderFileSizeLimit(
          {ZAN_VST3HOST_PATH, "state", "save", kGain, state}, own, limit, ignored);
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << zantest::describeStatus(run.status);
      EXPECT_EQ(run.err, "vst3host: cannot write " + state +
                             ": the output reached the file-size limit (ulimit -f) of " + std::to_string(limit) +
                             " bytes\n");
      EXPECT_TRUE(std::filesystem::is_empty(own));
    }
}

// A state that a full disk stops below the file-size limit is named as the
// full disk: the limit is named only where the file reached it. The disk is
// a full tmpfs in a mount namespace of the command's own (skipped where none
// can be made); the command's errors go through a pipe, which the limit
// does not cut.
TEST(Vst3Render, AStateOnAFullDiskBelowTheLimitNamesTheDisk)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::filesystem::create_directory(folder.path() + "/small");
  zantest::ProgramStreams piped;
  piped.outputPipe = true;
  const ProgramRun run = zantest::runProgram(
      "/usr/bin/unshare",
      {"-m", "/bin/sh", "-c",
       "mount -t tmpfs -o size=4k tmpfs \"$1/small\" || exit 77; cat /dev/zero > \"$1/small/fill\" 2>/dev/null; "
       "exec /usr/bin/prlimit --fsize=8 \"$2\" state save \"$3\" \"$1/small/new.state\" 2>&1",
       "sh", folder.path(), ZAN_VST3HOST_PATH, kGain},
      piped);
  if (run.status == 77 || run.status < 0 || run.err.rfind("unshare:", 0) == 0)
    ZAN_SKIP_LACKING("a mount namespace") << "no tmpfs of the test's own: " << run.err;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "vst3host: cannot write " + folder.path() + "/small/new.state: No space left on device\n");
}

// "*" as the state is the standard input, read whole, so a pipe gives it;
// closed when the command starts, it is refused with one line and answer
// 2, as the renders refuse it, and nothing is made.
TEST(Vst3Render, StarAsTheStateIsTheStandardInput)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string saved = folder.path() + "/saved.state";
  const ProgramRun save = runHost({"state", "save", kGain, saved});
  ASSERT_EQ(save.status, 0) << save.err;
  const std::string out = folder.path() + "/out.wav";
  const std::vector<std::string> render = {"render", kGain, out, "--state=*", "--length=0.1", "--tail=0"};
  const std::vector<std::string> load = {"state", "load", kGain, "*"};
  for (const std::vector<std::string>& words : {render, load}) {
    SCOPED_TRACE(words[0]);
    zantest::ProgramStreams streams;
    streams.input = zantest::pipeHolding(zantest::bytesOf(saved));
    ASSERT_GE(streams.input, 0);
    const ProgramRun piped = zantest::runBounded(ZAN_VST3HOST_PATH, words, streams);
    ::close(streams.input);
    EXPECT_EQ(piped.status, 0) << piped.err;
    if (words == load) {
      EXPECT_EQ(piped.out, "*: 16 bytes taken; saved again, the state is the same\n");
    } else {
      EXPECT_NE(piped.out.find("with the state in *"), std::string::npos) << piped.out;
      EXPECT_TRUE(std::filesystem::exists(out));
    }
    std::filesystem::remove(out);

    const ProgramRun closed =
        zantest::runClosingStreams({}, zantest::kExecInFolder + "<&-", folder.path(), ZAN_VST3HOST_PATH, words);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "vst3host: the standard input is closed: * reads the state from it\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// "*" is the standard stream as a file the render seeks in: a pipe is
// refused before a byte moves, a file gives the bytes a named file gets.
TEST(Vst3Render, StarIsTheStandardStreamOnlyAsAFile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string in = folder.path() + "/in.wav";
  {
    zan::CWaveFile file;
    file.setFormat(48000.0, 2, 16, 16, false);
    ASSERT_EQ(file.createFile(zan::CString(in.c_str())), nullptr);
    const std::vector<double> ramp = {0.25, 0.5, 0.75, -0.5};
    const double* channels[] = {ramp.data(), ramp.data()};
    ASSERT_EQ(file.writeSamples(channels, int32_t(ramp.size())), nullptr);
    ASSERT_EQ(file.finishFile(), nullptr);
  }
  zantest::expectStarIsAStreamOnlyAsAFile(ZAN_VST3HOST_PATH, "vst3host", renderThroughGain, in, folder.path());
}

// A standard stream closed at the start takes no file; without /dev/null
// to put there, the command says so (a case of its own: it needs a mount
// namespace). check takes the input and the test's folder.
void checkClosedStreams(const std::function<void(const std::string&, const std::string&)>& check)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string in = folder.path() + "/in.wav";
  writeFloatWave(in, 48000.0, {{0.25, 0.5, 0.75}, {-0.25, -0.5, -0.75}});
  check(in, folder.path());
}

TEST(Vst3Render, AClosedStandardStreamTakesNoFile)
{
  checkClosedStreams([](const std::string& in, const std::string& folder) {
    zantest::expectAClosedStandardStreamTakesNoFile(
        ZAN_VST3HOST_PATH, "vst3host", renderThroughGain,
        [](const std::string& out) {
          return std::vector<std::string>{ZAN_VST3HOST_PATH, "render", kGain, out, "--length=3600", "--tail=0"};
        },
        in, folder);
  });
}

TEST(Vst3Render, WithoutDevNullAClosedStandardStreamIsOneLine)
{
  checkClosedStreams([](const std::string& in, const std::string& folder) {
    zantest::expectNoDevNullForAClosedStreamIsOneLine(ZAN_VST3HOST_PATH, "vst3host", renderThroughGain, in, folder);
  });
}

// An input that is no file is refused before it is opened; a state is read
// whole, so a pipe gives one as a file does.
TEST(Vst3Render, AnInputThatIsNoFileIsRefusedAtOnce)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string in = folder.path() + "/in.wav";
  writeFloatWave(in, 48000.0, {{0.25, 0.5, 0.75}});
  zantest::expectAnInputThatIsNoFileRefused(
      ZAN_VST3HOST_PATH, "vst3host",
      [](const std::string& output, const std::string& input) {
        return std::vector<std::string>{"render", kGain, output, "--input=" + input, "--tail=0"};
      },
      in, folder.path());

  const std::string state = folder.path() + "/state.bin";
  ASSERT_EQ(runHost({"state", "save", kGain, state}).status, 0);
  for (const char* name : {"/dev/fd/0", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    zantest::ProgramStreams piped;
    piped.input = zantest::pipeHolding(fileBytes(state));
    ASSERT_GE(piped.input, 0);
    const ProgramRun run = zantest::runProgram(
        ZAN_VST3HOST_PATH,
        {"render", kGain, folder.path() + "/out.wav", "--input=" + in, "--state=" + std::string(name)}, piped);
    ::close(piped.input);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// A state file the user names may be a FIFO whose writer comes later: the
// tool waits for it as the system's open does, and reads what it writes.
TEST(Vst3Render, AStateInAFifoIsReadOnceItsWriterComes)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string state = folder.path() + "/state.bin";
  ASSERT_EQ(runHost({"state", "save", kGain, state}).status, 0);
  const std::string bytes = fileBytes(state);
  const std::string fifo = folder.path() + "/state.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = folder.path() + "/out.wav";
  const std::vector<std::string> render = {"render", kGain, out, "--state=" + fifo, "--length=0.1", "--tail=0"};
  const std::vector<std::string> load = {"state", "load", kGain, fifo};
  for (const std::vector<std::string>& words : {render, load}) {
    SCOPED_TRACE(words[0]);
    zantest::LateFifoWriter writer(fifo, bytes, std::chrono::milliseconds(500), std::chrono::seconds(30));
    const ProgramRun run = zantest::runBounded(ZAN_VST3HOST_PATH, words);
    EXPECT_TRUE(writer.wrote()) << "no reader opened the FIFO";
    EXPECT_EQ(run.status, 0) << run.err;
    if (words == load)
      EXPECT_EQ(run.out,
                fifo + ": " + std::to_string(bytes.size()) + " bytes taken; saved again, the state is the same\n");
    else
      EXPECT_NE(run.out.find("with the state in " + fifo), std::string::npos) << run.out;
  }
}

// Points the render would not send, as the command judges them against the
// effect's parameters and the frames it renders.
TEST(Vst3Render, PointsTheRenderWouldNotSendAreNamed)
{
  ParameterInfo gain{};
  gain.id = 3;
  ParameterInfo program{};
  program.id = 999;
  program.flags = ParameterInfo::kIsProgramChange;
  program.stepCount = 17;
  const std::vector<ParameterInfo> parameters = {gain, program};
  struct Case
  {
    const char* word;
    CRenderPoint point;
    std::string says;
  };
  const Case cases[] = {
      {"3@0=0.5", {3, 0, 0.5}, ""},
      {"3@999=0.5", {3, 999, 0.5}, ""},
      {"99@0=0.5", {99, 0, 0.5}, "--param \"99@0=0.5\": the effect has no parameter 99"},
      {"3@1000=0.5", {3, 1000, 0.5}, "--param \"3@1000=0.5\": frame 1000 lies past the render's end (1000 frames)"},
      {"999@0=1", {999, 0, 1.0},
       "--param \"999@0=1\": parameter 999 is the program change, which process() does not take; use --program"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zan::refusedRenderPoint(c.word, c.point, parameters, 1000), c.says) << c.word;
}

// What the command cannot do it refuses with one line before it writes
// anything: 2 for words the effect cannot take, 1 for an input whose
// channels input bus 0 would drop.
TEST(Vst3Render, TheCommandRefusesWhatItCannotDo)
{
  zantest::TempFolder folder;
  auto wave = [&folder](const char* name, const Planar& channels) {
    const std::string path = folder.path() + "/" + name;
    writeFloatWave(path, 48000.0, channels);
    return path;
  };
  const std::vector<double> sound(480, 0.5);
  const std::vector<double> silence(480, 0.0);
  // Sound only where the effect's input would not take it.
  const std::string lastTwo = wave("four.wav", {silence, silence, sound, sound});
  const std::string right = wave("right.wav", {silence, sound});
  const std::string out = folder.path() + "/out.wav";

  struct Case
  {
    std::vector<std::string> words;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"--param=99@0=0.5"}, 2, "vst3host: --param \"99@0=0.5\": the effect has no parameter 99"},
      // 0.5 s at 48 kHz and the tail given: 24480 frames.
      {{"--length=0.5", "--tail=0.01", "--param=0@99999999=0.5"}, 2,
       "vst3host: --param \"0@99999999=0.5\": frame 99999999 lies past the render's end (24480 frames)"},
      // auto and quiet render at most 60 s after the input (the gain has no
      // latency).
      {{"--length=0.5", "--tail=auto", "--param=0@2904000=1"}, 2,
       "frame 2904000 lies past the render's end (2904000 frames)"},
      {{"--length=0.5", "--param", "0@2904000=1"}, 2, "frame 2904000 lies past the render's end (2904000 frames)"},
      {{"--program=nothing"}, 2,
       "vst3host: --program \"nothing\": No program is named \"nothing\". vst3host programs lists them"},
      {{"--program=-2"}, 2, "vst3host: --program \"-2\" is neither a program's number or name nor -1"},
      // Found by its name, letter case ignored: the gain lists programs but
      // has no parameter to switch them.
      {{"--program=qUIET"}, 1, "vst3host: The effect has no program-change parameter."},
      {{"--input=" + lastTwo}, 1, "vst3host: the input has 4 channels; the effect's input bus takes 2"},
      {{"--input=" + right, "--arrangement=1,2"}, 1, "vst3host: the input has 2 channels; the effect's input bus takes 1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"render", kGain, out};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(c.words.back());
    const ProgramRun run = runHost(words);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written";
  }
  // What the effect takes still renders.
  EXPECT_EQ(runHost({"render", kGain, out, "--input=" + right, "--tail=0"}).status, 0);
  EXPECT_EQ(runHost({"render", kGain, out, "--length=0.5", "--tail=auto", "--param=0@23999=1"}).status, 0);
  // The gain reports no tail and is quiet at once: auto and quiet go on to
  // the last point rather than drop it.
  for (const char* tail : {"--tail=auto", "--tail=quiet"}) {
    const ProgramRun pointed = runHost({"render", kGain, out, "--length=0.5", tail, "--param=0@30000=1"});
    EXPECT_EQ(pointed.status, 0) << pointed.err;
    EXPECT_NE(pointed.out.find("Rendered 30001 frames (24000 of input, 6001 of tail)"), std::string::npos)
        << tail << ": " << pointed.out;
  }

  // state save names its program the same way.
  const std::string stateFile = folder.path() + "/state.bin";
  const ProgramRun unnamed = runHost({"state", "save", kGain, stateFile, "--program=nothing"});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.err, "vst3host: --program \"nothing\": No program is named \"nothing\". vst3host programs lists them\n");
  const ProgramRun named = runHost({"state", "save", kGain, stateFile, "--program=Quiet"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "vst3host: The effect has no program-change parameter.\n");
  EXPECT_FALSE(std::filesystem::exists(stateFile));

  // A bundle path the shell split at its space.
  const std::string split = kBundles + "/Zan";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"info", split, "Gain.vst3"}, {"render", split, "Gain.vst3", out}}) {
    SCOPED_TRACE(words[0]);
    const ProgramRun run = runHost(words);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Too many arguments"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Quote a path that holds a space: \"" + kGain + "\""), std::string::npos) << run.err;
  }
  // Other extra words get no hint.
  const ProgramRun extra = runHost({"info", kGain, "more"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err.find("Quote"), std::string::npos) << extra.err;
}

TEST(Vst3Render, CheckRendersEveryRateBlockAndSampleSize)
{
  const ProgramRun run = runHost({"check", kGain});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
  for (const char* line : {"ok class 0 process with 0 samples\n", "ok class 0 process with 0 samples then a render\n",
                           "ok class 0 setActive and setProcessing toggled: a new set-up while inactive\n",
                           "ok class 0 setActive and setProcessing toggled: output\n", "ok class 0 rate 22050 Hz\n",
                           "ok class 0 rate 384000 Hz\n", "ok class 0 blocks of 1\n", "ok class 0 blocks of 4096\n",
                           "ok class 0 random blocks of 1 to 4096\n", "ok class 0 64-bit processing\n",
                           "ok class 0 64-bit processing agrees with 32-bit\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

TEST(Vst3Render, DecayJudgesFiniteBoundedFallingOutput)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto decaying = [](size_t n) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
      x[i] = std::exp(-double(i) / 100.0) * (i % 2 ? 1.0 : -1.0);
    return x;
  };
  std::vector<double> growing = decaying(800);
  std::reverse(growing.begin(), growing.end());
  std::vector<double> withNan = decaying(800);
  withNan[700] = nan;
  std::vector<double> withInf = decaying(800);
  withInf[3] = -inf;
  std::vector<double> loud = decaying(800);
  loud[10] = 17.0;
  struct Case
  {
    const char* name;
    Planar samples;
    bool ok;
    const char* says;
  };
  const Case cases[] = {
      {"decaying", {decaying(800), decaying(800)}, true, ""},
      {"silent", {std::vector<double>(800, 0.0)}, true, ""},
      {"an impulse then silence", {[] { std::vector<double> x(800); x[0] = 1.0; return x; }()}, true, ""},
      {"steady", {std::vector<double>(800, 0.25)}, false, "does not decay"},
      {"growing on the second channel", {decaying(800), growing}, false, "does not decay"},
      {"not a number", {decaying(800), withNan}, false, "channel 1 frame 700 is nan"},
      {"infinite", {withInf}, false, "channel 0 frame 3 is -inf"},
      {"beyond +24 dB", {loud}, false, "channel 0 frame 10 is 17"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(zan::renderDecays(c.samples, why), c.ok) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

} // namespace
