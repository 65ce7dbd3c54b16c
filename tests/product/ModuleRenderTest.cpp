// The built bundle rendered by vst3host as the main command renders it:
// clicks through the default preset at 48 kHz stereo in blocks of 256, the
// tail until the output stays quiet, and at random block sizes in 64 bits
// with the tail the effect reports; the two sample sizes agree; bus
// arrangements asked on the command line; any program, by number or by a
// saved state, rendered as the graph host renders it, to the same end; the
// files a user names wrongly, each named in one line by both tools; with
// the dry path muted, two fresh processes render each program to the same
// bytes; a NaN, an infinity or a 64-bit sample beyond the float range from
// the host renders as a 0 there; after a reset the effect plays the last
// value it received.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/other/WaveTestUtil.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Render.h"
#include "tools/vst3host/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;

constexpr int64_t kRate = 48000;
// "plugin-tail" of the product's data, 10.4 s.
constexpr int64_t kTail = 499200;
// The default tail ends once 100 ms stayed 96 dB below the peak.
constexpr int64_t kQuietFrames = 4800;
const double kQuietRatio = std::pow(10.0, -96.0 / 20.0);

// The latency the started effect reports at 48 kHz.
int64_t latency()
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CVst3Instance instance;
  zan::CRenderPlan plan;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  if (!e)
    e = zan::startFirstEffect(module, host->unknownCast(), instance, plan);
  EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
  const int64_t frames = e ? 0 : int64_t(instance.processor()->getLatencySamples());
  instance.destroy();
  module.unload();
  return frames;
}

std::vector<std::vector<double>> readWave(const std::string& path, double rate = double(kRate))
{
  double fileRate = 0.0;
  std::string why;
  const auto samples = zantest::readWholeFile(path, fileRate, why);
  EXPECT_EQ(why, "") << path;
  EXPECT_EQ(fileRate, rate) << path;
  return samples;
}

double peakOf(const std::vector<std::vector<double>>& samples, int64_t from, int64_t to)
{
  double peak = 0.0;
  for (const auto& channel : samples)
    for (int64_t i = from; i < to && i < int64_t(channel.size()); ++i)
      peak = std::max(peak, std::fabs(channel[size_t(i)]));
  return peak;
}

// The render ends at the first frame where its last 100 ms all lie 96 dB
// below its peak, after the input.
void expectQuietEnd(const std::vector<std::vector<double>>& samples, int64_t input)
{
  ASSERT_FALSE(samples.empty());
  const int64_t frames = int64_t(samples[0].size());
  ASSERT_GT(frames, input + kQuietFrames);
  const double peak = peakOf(samples, 0, frames);
  EXPECT_LE(peakOf(samples, frames - kQuietFrames, frames), peak * kQuietRatio);
  EXPECT_GT(peakOf(samples, frames - kQuietFrames - 1, frames - kQuietFrames), peak * kQuietRatio)
      << "it could have ended a frame sooner";
}

TEST(ProductModuleRender, ClicksThroughTheDefaultPresetRingOnAndDecay)
{
  zantest::TempFolder folder;
  struct Case
  {
    const char* name;
    std::vector<std::string> words;
    int64_t tail; // 0: until quiet
  };
  const Case cases[] = {
      {"the main command's render", {"--block=256"}, 0},
      {"random blocks, 64-bit, offline, the effect's tail",
       {"--block=random", "--seed=5", "--bits=64", "--mode=offline", "--tail=auto"},
       kTail + latency()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.path() + "/out.wav";
    std::vector<std::string> words = {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=clicks", "--length=3", "--rate=48000"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const zantest::ProgramRun run = zantest::runProgram(ZAN_VST3HOST_PATH, words);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto samples = readWave(out);
    ASSERT_EQ(samples.size(), 2u);
    const int64_t frames = int64_t(samples[0].size());
    EXPECT_NE(run.out.find("Rendered " + std::to_string(frames) + " frames (144000 of input, " +
                           std::to_string(frames - 3 * kRate) + " of tail)"),
              std::string::npos)
        << run.out;
    if (c.tail > 0) {
      EXPECT_EQ(frames, 3 * kRate + c.tail);
    } else {
      expectQuietEnd(samples, 3 * kRate);
    }
    for (const auto& channel : samples)
      for (double x : channel)
        ASSERT_TRUE(std::isfinite(x));
    // Both channels answer the clicks; the reverberation goes on after the
    // input and dies away by the end of the tail.
    EXPECT_GT(peakOf({samples[0]}, 0, 3 * kRate), 1e-3);
    EXPECT_GT(peakOf({samples[1]}, 0, 3 * kRate), 1e-3);
    const double ringing = peakOf(samples, 3 * kRate, 3 * kRate + kRate / 2);
    EXPECT_GT(ringing, 1e-4);
    EXPECT_LT(peakOf(samples, frames - kQuietFrames, frames), ringing / 10.0);
  }
}

// The 64-bit render of an impulse, rounded to 32 bits as the file stores
// it, is the 32-bit render to the bit.
TEST(ProductModuleRender, SixtyFourBitsRoundToTheThirtyTwoBitRender)
{
  zantest::TempFolder folder;
  std::vector<std::vector<double>> renders[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = folder.path() + "/out" + std::to_string(i) + ".wav";
    const zantest::ProgramRun run =
        zantest::runProgram(ZAN_VST3HOST_PATH, {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=impulse", "--length=1",
                                                "--tail=0", "--rate=48000", i ? "--bits=64" : "--bits=32"});
    ASSERT_EQ(run.status, 0) << run.err;
    renders[i] = readWave(out);
  }
  ASSERT_EQ(renders[0].size(), 2u);
  EXPECT_GT(peakOf(renders[0], 1, kRate), 1e-3) << "the reverberation answers the impulse";
  EXPECT_EQ(renders[0], renders[1]);
}

// Noise bursts on the left and clicks on the right, half a second, as
// floats.
std::vector<std::vector<double>> burstsAndClicks(double rate = double(kRate))
{
  const size_t frames = size_t(rate) / 2;
  std::vector<std::vector<double>> samples(2, std::vector<double>(frames, 0.0));
  uint32_t x = 12345;
  for (size_t i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    const double burst = (i / 4800) % 2 == 0 ? 0.25 : 0.0;
    samples[0][i] = double(float(burst * (double(x >> 8) / 8388608.0 - 1.0)));
    samples[1][i] = i % 6000 == 0 ? 0.5 : 0.0;
  }
  return samples;
}

// Planar samples as a float WAV file of 32 or 64 bits.
void writeWave(const std::string& path, const std::vector<std::vector<double>>& samples, double rate = double(kRate),
               uint32_t bits = 32)
{
  const size_t frames = samples[0].size();
  zan::CWaveFile file;
  file.setFormat(rate, 2, bits, bits, true);
  zan::CError* e = file.createFile(zan::CString(path.c_str()));
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  const double* channels[2] = {samples[0].data(), samples[1].data()};
  e = file.writeSamples(channels, int32_t(frames));
  if (!e)
    e = file.finishFile();
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
}

// burstsAndClicks at rate as a file.
void writeInput(const std::string& path, double rate = double(kRate))
{
  writeWave(path, burstsAndClicks(rate), rate);
}

// How far two renders are apart: samples that differ at all, and the
// largest difference in float steps.
struct Apart
{
  size_t differing = 0;
  int64_t steps = 0;
};

Apart apart(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
  Apart r;
  EXPECT_EQ(a.size(), b.size());
  for (size_t c = 0; c < a.size() && c < b.size(); ++c) {
    EXPECT_EQ(a[c].size(), b[c].size());
    for (size_t i = 0; i < a[c].size() && i < b[c].size(); ++i) {
      if (a[c][i] == b[c][i])
        continue;
      ++r.differing;
      int32_t ia, ib;
      const float fa = float(a[c][i]), fb = float(b[c][i]);
      std::memcpy(&ia, &fa, 4);
      std::memcpy(&ib, &fb, 4);
      // Float bits in order of value, so steps count across zero too.
      const int64_t oa = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
      const int64_t ob = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
      r.steps = std::max(r.steps, oa > ob ? oa - ob : ob - oa);
    }
  }
  return r;
}

} // namespace

// The programs listed by number; the number given to render selects that
// program through the program-change parameter, and the render equals the
// graph host's render of the same program; a state saved with that program
// and given to render plays the same.
TEST(ProductModuleRender, AnyProgramByNumberOrState)
{
  zantest::TempFolder folder;
  const zantest::ProgramRun listed = zantest::runProgram(ZAN_VST3HOST_PATH, {"programs", ZAN_PRODUCT_BUNDLE});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < listed.out.size();) {
    const size_t end = listed.out.find('\n', at);
    lines.push_back(listed.out.substr(at, end - at));
    at = end == std::string::npos ? listed.out.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 18u) << listed.out;
  for (size_t p = 0; p < lines.size(); ++p)
    EXPECT_EQ(lines[p].rfind(std::to_string(p) + ": ", 0), 0u) << lines[p];
  EXPECT_EQ(lines[0], "0: Default");
  EXPECT_EQ(lines[5], "5: Grand Hall");

  const std::string input = folder.path() + "/in.wav";
  writeInput(input);
  std::string lastLine; // the last render's success line
  auto vst3Render = [&](const std::string& name, const std::string& choice, const std::string& from = "",
                        double rate = double(kRate)) {
    const std::string out = folder.path() + "/" + name + ".wav";
    const zantest::ProgramRun run = zantest::runProgram(
        ZAN_VST3HOST_PATH,
        {"render", ZAN_PRODUCT_BUNDLE, out, "--input=" + (from.empty() ? input : from), "--tail=1", choice});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    lastLine = run.out;
    return readWave(out, rate);
  };
  const auto fifth = vst3Render("fifth", "--program=5");
  // The line names what played.
  EXPECT_NE(lastLine.find(", with program 5 \"Grand Hall\", to "), std::string::npos) << lastLine;
  const auto first = vst3Render("first", "--program=0");
  const std::string graphOut = folder.path() + "/graph.wav";
  const zantest::ProgramRun graph = zantest::runProgram(
      ZAN_RENDER_PATH, {"--input=" + input, "--program=5", "--block=256", "--tail=1", graphOut});
  ASSERT_EQ(graph.status, 0) << graph.err;
  const auto byGraph = readWave(graphOut);
  ASSERT_EQ(fifth.size(), 2u);
  ASSERT_EQ(fifth[0].size(), size_t(kRate) * 3 / 2);
  EXPECT_GT(apart(fifth, first).steps, 1000) << "program 5 is not program 0";
  // Two instances may still round a rare sample to the next float.
  const Apart fromGraph = apart(fifth, byGraph);
  EXPECT_LE(fromGraph.steps, 1);
  EXPECT_LE(fromGraph.differing, fifth[0].size() / 1000);

  const std::string state = folder.path() + "/fifth.state";
  const zantest::ProgramRun saved =
      zantest::runProgram(ZAN_VST3HOST_PATH, {"state", "save", ZAN_PRODUCT_BUNDLE, state, "--program=5"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const auto fromState = vst3Render("state", "--state=" + state);
  EXPECT_NE(lastLine.find(", with the state in " + state + ", to "), std::string::npos) << lastLine;
  const Apart stateApart = apart(fromState, fifth);
  EXPECT_LE(stateApart.steps, 1);
  EXPECT_LE(stateApart.differing, fifth[0].size() / 1000);
  // The same program by its name as programs lists it, letter case ignored.
  const auto byName = vst3Render("byName", "--program=grand HALL");
  const Apart nameApart = apart(byName, fifth);
  EXPECT_LE(nameApart.steps, 1);
  EXPECT_LE(nameApart.differing, fifth[0].size() / 1000);

  // At 44.1 kHz, the rate the effect is made at, set-up changes no rate:
  // the program chosen before it is there from the first sample all the
  // same, nothing faded in from the one the effect started with.
  const std::string input44 = folder.path() + "/in44.wav";
  writeInput(input44, 44100.0);
  const auto fifth44 = vst3Render("fifth44", "--program=5", input44, 44100.0);
  const std::string graph44 = folder.path() + "/graph44.wav";
  const zantest::ProgramRun graphRun44 = zantest::runProgram(
      ZAN_RENDER_PATH, {"--input=" + input44, "--program=5", "--block=256", "--tail=1", graph44});
  ASSERT_EQ(graphRun44.status, 0) << graphRun44.err;
  const Apart apart44 = apart(fifth44, readWave(graph44, 44100.0));
  EXPECT_LE(apart44.steps, 1);
  EXPECT_LE(apart44.differing, fifth44[0].size() / 1000);

  // Sound where the effect's input bus would not take it: on the last two
  // of four channels, and on the right of two under a mono input bus.
  auto writeChannels = [&folder](const char* name, int32_t count, int32_t sounding) {
    const std::string path = folder.path() + "/" + name;
    std::vector<std::vector<double>> samples(size_t(count), std::vector<double>(4800, 0.0));
    for (int32_t c = sounding; c < count; ++c)
      samples[size_t(c)].assign(4800, 0.25);
    std::vector<const double*> planes;
    for (const auto& channel : samples)
      planes.push_back(channel.data());
    zan::CWaveFile file;
    file.setFormat(double(kRate), count, 32, 32, true);
    EXPECT_EQ(file.createFile(zan::CString(path.c_str())), nullptr);
    EXPECT_EQ(file.writeSamples(planes.data(), 4800), nullptr);
    EXPECT_EQ(file.finishFile(), nullptr);
    return path;
  };
  const std::string fourChannels = writeChannels("four.wav", 4, 2);
  const std::string rightOnly = writeChannels("right.wav", 2, 1);

  // Refused with one line before anything is written.
  struct Wrong
  {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string says;
  };
  const Wrong wrong[] = {
      {"a program past the list", {"--program=18"}, 2, "vst3host: --program 18 does not exist; the programs are 0\u201317\n"},
      {"a negative program", {"--program=-2"}, 2, "--program"},
      {"a name no program has", {"--program=Grand"}, 2, "No program is named \"Grand\""},
      {"program and state together", {"--program=5", "--state=" + state}, 2, "give one"},
      {"a parameter the effect lacks", {"--param=99@0=0.5"}, 2, "the effect has no parameter 99"},
      {"a point past the render", {"--param=3@99999999=0.5"}, 2, "frame 99999999 lies past the render's end"},
      {"the program parameter", {"--param=999@0=1"}, 2, "the program change, which process() does not take; use --program"},
      {"four channels", {"--input=" + fourChannels}, 1, "the input has 4 channels; the effect's input bus takes 2"},
      {"stereo into mono", {"--input=" + rightOnly, "--arrangement=1,2"}, 1,
       "the input has 2 channels; the effect's input bus takes 1"},
  };
  const std::string wrongOut = folder.path() + "/wrong.wav";
  for (const Wrong& w : wrong) {
    std::vector<std::string> words = {"render", ZAN_PRODUCT_BUNDLE, wrongOut, "--signal=impulse", "--length=0.1",
                                      "--tail=0"};
    words.insert(words.end(), w.words.begin(), w.words.end());
    const zantest::ProgramRun run = zantest::runProgram(ZAN_VST3HOST_PATH, words);
    EXPECT_EQ(run.status, w.status) << w.what << ": " << run.err;
    EXPECT_NE(run.err.find(w.says), std::string::npos) << w.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << w.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(wrongOut)) << w.what;
  }
}

std::string fileBytes(const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  std::string bytes;
  if (!file)
    return bytes;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    bytes.append(chunk, n);
  std::fclose(file);
  return bytes;
}

// With the dry path muted its gain module writes anti-denormal noise, which
// reaches the output: the noise starts from the same seeds in every fresh
// process, so each program renders to the same bytes twice.
TEST(ProductModuleRender, DryMuteRendersRepeatToTheBitInFreshProcesses)
{
  constexpr int kPrograms = 18;
  constexpr const char* kDryMuteOn = "--param=12@0=1"; // "DryMute", host id 12
  zantest::TempFolder folder;
  auto render = [&](const std::string& name, std::vector<std::string> choice) {
    const std::string out = folder.path() + "/" + name + ".wav";
    std::vector<std::string> words = {"render",        ZAN_PRODUCT_BUNDLE, out,         "--signal=clicks",
                                      "--length=0.05", "--tail=0.05",      "--rate=48000"};
    words.insert(words.end(), choice.begin(), choice.end());
    const zantest::ProgramRun run = zantest::runProgram(ZAN_VST3HOST_PATH, words);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    return fileBytes(out);
  };
  // The switch takes effect: the dry clicks are gone.
  EXPECT_NE(render("open", {"--program=0"}), render("muted", {"--program=0", kDryMuteOn}));
  for (int p = 0; p < kPrograms; ++p) {
    SCOPED_TRACE(p);
    const std::string program = "--program=" + std::to_string(p);
    const std::string first = render("first", {program, kDryMuteOn});
    const std::string second = render("second", {program, kDryMuteOn});
    EXPECT_GT(first.size(), 44u);
    EXPECT_TRUE(first == second) << "the renders differ";
  }
}

// --arrangement asks the effect for its busses before set-up; one it adapts
// is asked again as proposed, and the render follows what was taken.
TEST(ProductModuleRender, ArrangementsAreNegotiatedBeforeSetUp)
{
  zantest::TempFolder folder;
  struct Case
  {
    const char* arrangement;
    int status;
    const char* adapted;  // the line's counts, or null for no such line
    size_t channels;
  };
  const Case cases[] = {
      {"2,2", 0, nullptr, 2}, {"1,2", 0, nullptr, 2}, {"2,1", 0, "1,2", 2}, {"5,2", 0, "2,2", 2},
      {"2,2,2", 1, nullptr, 0},  // the product has no side-chain bus
      {"0,2", 2, nullptr, 0},    {"2", 2, nullptr, 0},   {"2,2,2,2", 2, nullptr, 0}, {"33,2", 2, nullptr, 0},
      {"a,b", 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrangement);
    const std::string out = folder.path() + "/out.wav";
    const zantest::ProgramRun run =
        zantest::runProgram(ZAN_VST3HOST_PATH, {"render", ZAN_PRODUCT_BUNDLE, out, "--signal=impulse", "--length=0.2",
                                                "--tail=0.1", std::string("--arrangement=") + c.arrangement});
    ASSERT_EQ(run.status, c.status) << run.err;
    const bool saysAdapted = run.out.find("adapted the arrangement to") != std::string::npos;
    EXPECT_EQ(saysAdapted, c.adapted != nullptr) << run.out;
    if (c.adapted) {
      EXPECT_NE(run.out.find(std::string("adapted the arrangement to ") + c.adapted + "\n"), std::string::npos)
          << run.out;
    }
    if (c.status != 0)
      continue;
    const auto samples = readWave(out);
    ASSERT_EQ(samples.size(), c.channels);
    // The impulse reaches both outputs whatever the input's width.
    EXPECT_GT(peakOf({samples[0]}, 0, kRate / 5), 1e-3);
    EXPECT_GT(peakOf({samples[1]}, 0, kRate / 5), 1e-3);
    remove(out.c_str());
  }
}

// Without --tail both tools render until the output stays quiet: the
// longest program (17, "Deep Reverb") and a hall end where their last
// 100 ms lie 96 dB below the peak, and at the same frame in both tools, so
// the README's two renders of a file are the same file.
TEST(ProductModuleRender, BothToolsRenderTheTailUntilItIsQuiet)
{
  zantest::TempFolder folder;
  const std::string input = folder.path() + "/in.wav";
  writeInput(input);
  for (const char* program : {"17", "5"}) {
    SCOPED_TRACE(program);
    const std::string viaBundle = folder.path() + "/bundle.wav";
    const std::string viaGraph = folder.path() + "/graph.wav";
    const zantest::ProgramRun bundle = zantest::runProgram(
        ZAN_VST3HOST_PATH,
        {"render", ZAN_PRODUCT_BUNDLE, viaBundle, "--input=" + input, std::string("--program=") + program});
    ASSERT_EQ(bundle.status, 0) << bundle.err;
    const zantest::ProgramRun graph =
        zantest::runProgram(ZAN_RENDER_PATH, {"--input=" + input, std::string("--program=") + program, viaGraph});
    ASSERT_EQ(graph.status, 0) << graph.err;
    const auto samples = readWave(viaBundle);
    expectQuietEnd(samples, kRate / 2);
    const Apart fromGraph = apart(samples, readWave(viaGraph));
    EXPECT_LE(fromGraph.steps, 1);
  }
}

// A NaN or an infinity from the host, or a 64-bit sample beyond the float
// range, enters the effect as 0: the render stays finite and equals the
// render of the same input with that sample set to 0, to the bit, in both
// sample sizes, on either channel or both, and with the effect bypassed at
// the bad sample and switched on again later (the bypass fades inside the
// graph). The input's end and the tail show that nothing stays behind. A
// sample just inside the float range is heard, and stays finite.
TEST(ProductModuleRender, SamplesThatAreNotFiniteEnterTheEffectAsZeros)
{
  constexpr Vst::ParamID kBypass = 0;
  constexpr int64_t kBad = 1000; // inside a host block, not at its start
  const int64_t frames = kRate; // half a second of input, as much of tail
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  auto render = [&](const std::vector<std::vector<double>>& input, int32 sampleSize, bool bypass) {
    zan::CRenderPlan plan;
    plan.sampleSize = sampleSize;
    if (bypass)
      plan.points = {{kBypass, kBad, 1.0}, {kBypass, kBad + kRate / 10, 0.0}};
    zan::CVst3Instance instance;
    zan::CError* failed = zan::startFirstEffect(module, host->unknownCast(), instance, plan);
    zan::CMemorySource source(input);
    zan::CMemorySink sink;
    if (!failed)
      failed = zan::renderThroughInstance(instance, plan, source, frames, sink);
    EXPECT_EQ(failed, nullptr) << zan::takeFirstLine(failed);
    instance.destroy();
    return sink.samples;
  };
  std::vector<std::vector<double>> clean = burstsAndClicks();
  clean[0][kBad] = 0.0;
  clean[1][kBad] = 0.0;
  const double inf = std::numeric_limits<double>::infinity();
  struct Sample
  {
    double value;
    bool zeroed;
    // Beyond the float range, or so near its end that the output passes
    // it: 64 bits only.
    bool wideOnly;
  };
  const Sample samples[] = {{std::nan(""), true, false}, {inf, true, false},     {-inf, true, false},
                            {1e300, true, true},         {-1e300, true, true},   {1e39, true, true},
                            {DBL_MAX, true, true},       {3e38, false, true}};
  for (bool bypass : {false, true})
    for (int32 sampleSize : {Vst::kSample32, Vst::kSample64}) {
      const auto expected = render(clean, sampleSize, bypass);
      ASSERT_EQ(expected.size(), 2u);
      ASSERT_EQ(int64_t(expected[0].size()), frames);
      EXPECT_GT(peakOf(expected, kBad, kBad + kRate / 10), 1e-3) << "the effect answers the input";
      for (const Sample& sample : samples)
        for (const std::vector<size_t>& channels : {std::vector<size_t>{0}, {1}, {0, 1}}) {
          if (sample.wideOnly && sampleSize != Vst::kSample64)
            continue;
          const double bad = sample.value;
          SCOPED_TRACE(::testing::Message() << bad << " on channel(s) from " << channels[0] << " of "
                                            << channels.size() << ", " << (sampleSize == Vst::kSample64 ? 64 : 32)
                                            << "-bit" << (bypass ? ", bypassed at it" : ""));
          std::vector<std::vector<double>> poisoned = clean;
          for (size_t c : channels)
            poisoned[c][kBad] = bad;
          const auto got = render(poisoned, sampleSize, bypass);
          ASSERT_EQ(got.size(), 2u);
          int64_t notFinite = 0;
          for (const auto& channel : got)
            notFinite += std::count_if(channel.begin(), channel.end(), [](double x) { return !std::isfinite(x); });
          EXPECT_EQ(notFinite, 0);
          const bool same = std::memcmp(got[0].data(), expected[0].data(), got[0].size() * sizeof(double)) == 0 &&
                            std::memcmp(got[1].data(), expected[1].data(), got[1].size() * sizeof(double)) == 0;
          EXPECT_EQ(same, sample.zeroed) << (same ? "taken as 0" : "not taken as 0");
        }
    }
  module.unload();
}

// Both tools render a file holding a NaN, or in 64 bits a sample beyond
// the float range, as the file with 0 there, and say so as a success.
TEST(ProductModuleRender, BothToolsRenderAFileWithANaNAsWithAZero)
{
  zantest::TempFolder folder;
  struct Row
  {
    const char* name;
    double bad;
    uint32_t bits; // of the file, and of the effect's samples
  };
  for (const Row& row : {Row{"nan", std::nan(""), 32}, Row{"huge", 1e300, 64}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<double>> samples = burstsAndClicks();
    samples[0][1000] = 0.0;
    const std::string clean = folder.path() + "/in-zero.wav";
    writeWave(clean, samples, double(kRate), row.bits);
    samples[0][1000] = row.bad;
    const std::string poisoned = folder.path() + "/in-" + row.name + ".wav";
    writeWave(poisoned, samples, double(kRate), row.bits);
    for (const char* tool : {ZAN_VST3HOST_PATH, ZAN_RENDER_PATH}) {
      SCOPED_TRACE(tool);
      auto render = [&](const std::string& input, const std::string& name) {
        const std::string out = folder.path() + "/" + name + ".wav";
        std::vector<std::string> words = {"--input=" + input, "--tail=0.5", out};
        if (tool == std::string(ZAN_VST3HOST_PATH))
          words = {"render", ZAN_PRODUCT_BUNDLE, out, "--input=" + input, "--tail=0.5",
                   "--bits=" + std::to_string(row.bits)};
        const zantest::ProgramRun run = zantest::runProgram(tool, words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Rendered ", 0), 0u) << run.out;
        return fileBytes(out);
      };
      const std::string expected = render(clean, "clean");
      EXPECT_GT(expected.size(), 44u);
      EXPECT_TRUE(render(poisoned, row.name) == expected) << "the renders differ";
    }
  }
}

// What a user names wrongly, for both tools where both take it: one line
// naming the file as given with the reason in words, the status, and no
// output or temporary file left beside it.
TEST(ProductModuleRender, BadFilesAreOneLineNamingTheFile)
{
  zantest::TempFolder folder;
  const std::string dir = folder.path();
  const std::string input = dir + "/in.wav";
  writeInput(input);
  const std::string empty = folder.writeFile("empty.state", "");
  const std::string text = folder.writeFile("notes.txt", "not a sound\n");
  std::filesystem::create_directory(dir + "/folder");
  const std::vector<std::string> fixtures = {"empty.state", "folder", "in.wav", "notes.txt"};
  const std::string out = dir + "/out.wav";
  const std::string vst3host = ZAN_VST3HOST_PATH;
  const std::string graph = ZAN_RENDER_PATH;
  const std::string bundle = ZAN_PRODUCT_BUNDLE;
  struct Case
  {
    const char* what;
    std::string program;
    std::vector<std::string> words;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"empty state", vst3host, {"render", bundle, out, "--state=" + empty}, 1,
       "vst3host: the state file " + empty + " is empty"},
      {"empty state, loaded", vst3host, {"state", "load", bundle, empty}, 1,
       "vst3host: the state file " + empty + " is empty"},
      {"refused state", vst3host, {"render", bundle, out, "--state=" + text}, 1,
       "vst3host: the plug-in refused the state in " + text},
      {"refused state, loaded", vst3host, {"state", "load", bundle, text}, 1,
       "vst3host: the plug-in refused the state in " + text},
      {"missing state", vst3host, {"render", bundle, out, "--state=" + dir + "/none.state"}, 1,
       "vst3host: cannot read " + dir + "/none.state: No such file or directory"},
      {"non-audio input", vst3host, {"render", bundle, out, "--input=" + text}, 1,
       "vst3host: " + text + " is not a WAV, RF64, WAVE64, AIFF or AIFF-C file"},
      {"non-audio input", graph, {"--input=" + text, out}, 1,
       "render: " + text + " is not a WAV, RF64, WAVE64, AIFF or AIFF-C file"},
      {"missing input", vst3host, {"render", bundle, out, "--input=" + dir + "/none.wav"}, 1,
       "vst3host: cannot read " + dir + "/none.wav: No such file or directory"},
      {"missing input", graph, {"--input=" + dir + "/none.wav", out}, 1,
       "render: cannot read " + dir + "/none.wav: No such file or directory"},
      {"a folder as input", graph, {"--input=" + dir + "/folder", out}, 1,
       "render: cannot read " + dir + "/folder: Is a directory"},
      {"output in a missing folder", vst3host, {"render", bundle, dir + "/none/out.wav", "--input=" + input}, 1,
       "vst3host: cannot write " + dir + "/none/out.wav: No such file or directory"},
      {"output in a missing folder", graph, {"--input=" + input, dir + "/none/out.wav"}, 1,
       "render: cannot write " + dir + "/none/out.wav: No such file or directory"},
      {"a folder as output", vst3host, {"render", bundle, dir + "/folder", "--input=" + input}, 1,
       "vst3host: cannot write " + dir + "/folder: Is a directory"},
      {"a folder as output", graph, {"--input=" + input, dir + "/folder"}, 1,
       "render: cannot write " + dir + "/folder: Is a directory"},
      {"state saved into a missing folder", vst3host, {"state", "save", bundle, dir + "/none/x.state"}, 1,
       "vst3host: cannot write " + dir + "/none/x.state: No such file or directory"},
      // Written whole in one go: the write comes back short, with no signal.
      {"state past the file-size limit", "/usr/bin/prlimit",
       {"--fsize=512", vst3host, "state", "save", bundle, dir + "/limited.state"}, 1,
       "vst3host: cannot write " + dir + "/limited.state: the output reached the file-size limit (ulimit -f) of 512 bytes"},
      {"the help", graph, {"--help"}, 0, ""},
      {"the help", vst3host, {"render", "--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (" + c.program.substr(c.program.rfind('/') + 1) + ")");
    const zantest::ProgramRun run = zantest::runProgram(c.program, c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err.empty() ? "" : c.err + "\n");
    if (c.status == 0) {
      EXPECT_NE(run.out.find("--tail"), std::string::npos) << "the help: " << run.out;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, fixtures);
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/folder"));
  }
}

namespace {

// Host parameter ids of the product.
constexpr Vst::ParamID kBypassId = 0;
constexpr Vst::ParamID kTimeId = 3;
constexpr Vst::ParamID kEqLoId = 7;
constexpr Vst::ParamID kRevGainId = 10;
constexpr Vst::ParamID kDryGainId = 11;

// The normalised value the controller reads from text.
double normalisedOf(Vst::IEditController* controller, Vst::ParamID id, const std::string& text)
{
  Vst::String128 units{};
  for (size_t i = 0; i < text.size() && i < 127; ++i)
    units[i] = Vst::TChar(text[i]);
  Vst::ParamValue value = -1.0;
  EXPECT_EQ(controller->getParamValueByString(id, units, value), kResultTrue) << text;
  return value;
}

std::vector<uint8_t> stateOf(Vst::IComponent* component)
{
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  EXPECT_EQ(component->getState(stream.get()), kResultOk);
  return stream->bytes();
}

} // namespace

// A change that comes while the previous change of the same parameter still
// fades, then the processor reset as hosts reset it (setProcessing(false),
// setActive(false), setActive(true), setProcessing(true)): afterwards the
// effect plays the last value it received, the one its controller reports
// and its state saves. The render after the reset, a click at frame 1000,
// equals that of a fresh instance given that state before it started,
// within 1e-8: one instance at a time they agree to the bit, but two
// instances of one process may differ in the last bits (about -161 dB).
// The gains and the bypass fade between two prepared copies of their
// module; Time and the EQ gains glide inside one module, and guard that
// path.
TEST(ProductModuleRender, AfterAResetTheLastValueReceivedPlays)
{
  struct Change
  {
    const char* value; // as the controller reads text
    int64_t frames;    // processed after it
  };
  struct Row
  {
    Vst::ParamID id;
    const char* name;
    std::vector<Change> changes;
  };
  // The sequences hosts sent both gains (three of them cut a fade short),
  // then the bypass and the guards.
  std::vector<Row> rows;
  for (const auto& [id, name] : {std::pair<Vst::ParamID, const char*>{kDryGainId, "DryGain"}, {kRevGainId, "RevGain"}})
    for (const std::vector<Change>& changes : std::vector<std::vector<Change>>{
             {{"6", 256}},
             {{"6", 44100}, {"3", 256}},
             {{"6", 256}, {"3", 44100}},
             {{"6", 256}, {"3", 256}},
             {{"6", 256}, {"3", 256}, {"-6", 256}},
             {{"6", 44100}, {"3", 256}, {"-6", 256}},
         })
      rows.push_back({id, name, changes});
  rows.push_back({kBypassId, "Bypass", {{"1", 256}, {"0", 256}}});
  rows.push_back({kBypassId, "Bypass", {{"1", 256}, {"0", 256}, {"1", 256}}});
  rows.push_back({kTimeId, "Time", {{"1000", 256}, {"6000", 256}}});
  rows.push_back({kEqLoId, "EQLo", {{"12", 256}, {"-12", 256}}});

  constexpr int64_t kClick = 1000;
  constexpr int64_t kAfter = kRate / 4;
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  TUID cid{};
  e = zan::findFirstEffectClass(module.factory(), cid);
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  std::vector<std::vector<double>> click(2, std::vector<double>(size_t(kAfter), 0.0));
  click[0][kClick] = 0.5;
  click[1][kClick] = 0.5;
  struct Heard
  {
    std::vector<std::vector<double>> samples;
    double reported = -1.0;
    std::vector<uint8_t> state;
  };
  for (int32 sampleSize : {Vst::kSample32, Vst::kSample64})
    for (const Row& row : rows) {
      std::string trace = std::string(row.name) + " (" + std::to_string(sampleSize == Vst::kSample64 ? 64 : 32) +
                          "-bit):";
      for (const Change& c : row.changes)
        trace += std::string(" (") + c.value + ", " + std::to_string(c.frames) + ")";
      SCOPED_TRACE(trace);
      zan::CRenderPlan plan;
      plan.sampleSize = sampleSize;
      // One instance at a time: two living at once take different phase
      // slots in their convolvers.
      auto heard = [&](zan::CVst3Instance& instance) {
        Heard h;
        zan::CMemorySource source(click);
        zan::CMemorySink sink;
        zan::CRenderPlan after = plan;
        after.points.clear();
        zan::CError* failed = zan::renderThroughInstance(instance, after, source, kAfter, sink);
        EXPECT_EQ(failed, nullptr) << zan::takeFirstLine(failed);
        h.samples = sink.samples;
        h.reported = instance.controller()->getParamNormalized(row.id);
        h.state = stateOf(instance.component());
        instance.destroy();
        return h;
      };
      double last = -1.0;
      Heard reset;
      {
        zan::CVst3Instance instance;
        ASSERT_EQ(e = instance.create(module.factory(), cid, host->unknownCast()), nullptr) << zan::takeFirstLine(e);
        int64_t frames = 0;
        for (const Change& c : row.changes) {
          last = normalisedOf(instance.controller(), row.id, c.value);
          plan.points.push_back({row.id, frames, last});
          frames += c.frames;
        }
        ASSERT_EQ(e = zan::startRendering(instance, plan), nullptr) << zan::takeFirstLine(e);
        zan::CMemorySource silent(std::vector<std::vector<double>>(2, std::vector<double>(size_t(frames), 0.0)));
        zan::CMemorySink ignored;
        ASSERT_EQ(e = zan::renderThroughInstance(instance, plan, silent, frames, ignored), nullptr)
            << zan::takeFirstLine(e);
        EXPECT_EQ(instance.processor()->setProcessing(false), kResultOk);
        EXPECT_EQ(instance.component()->setActive(false), kResultOk);
        EXPECT_EQ(instance.component()->setActive(true), kResultOk);
        EXPECT_EQ(instance.processor()->setProcessing(true), kResultOk);
        reset = heard(instance);
      }
      // The fresh instance takes the state the other saved, as a host
      // restores a project: what it plays is what that state holds.
      Heard fresh;
      {
        zan::CVst3Instance instance;
        ASSERT_EQ(e = instance.create(module.factory(), cid, host->unknownCast()), nullptr) << zan::takeFirstLine(e);
        EXPECT_EQ(zan::giveStateFile(instance, reset.state, "the saved state"), "");
        ASSERT_EQ(e = zan::startRendering(instance, plan), nullptr) << zan::takeFirstLine(e);
        fresh = heard(instance);
      }
      EXPECT_EQ(reset.reported, last);
      EXPECT_EQ(fresh.reported, last) << "the state saves another value";
      ASSERT_EQ(reset.samples.size(), 2u);
      ASSERT_EQ(fresh.samples.size(), 2u);
      double worst = 0.0;
      size_t at = 0;
      size_t channel = 0;
      for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < reset.samples[c].size() && i < fresh.samples[c].size(); ++i)
          if (std::fabs(reset.samples[c][i] - fresh.samples[c][i]) > worst) {
            worst = std::fabs(reset.samples[c][i] - fresh.samples[c][i]);
            at = i;
            channel = c;
          }
      EXPECT_LE(worst, 1e-8) << "channel " << channel << " frame " << at << ": " << reset.samples[channel][at]
                             << " after the reset, " << fresh.samples[channel][at] << " fresh";
      EXPECT_GT(peakOf(fresh.samples, kClick, kAfter), 1e-3) << "the effect answers the click";
    }
  module.unload();
}
