// Corners of the parameter ranges at the rates the host may run: the
// diffusor, the gain module and the IIR filter module give finite output (no
// NaN, no infinity) at 22.05 and 384 kHz, in blocks of 512 and of 1.

#include "tests/audio/EqualiserTestUtil.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zantest {
namespace {

struct Corner
{
  const char* name;
  std::vector<std::pair<const char*, const char*>> values; // parameter, value
};

class ModuleCornersTest : public TerminalWorld
{
protected:
  // Runs process for seconds in blocks of n at rate, calling beforeBlock
  // with the samples done so far; every output sample must be finite.
  void run(zan::CAudioProcessBase* process, double rate, uint32_t n, double seconds, const std::string& what,
           const std::function<void(uint64_t)>& beforeBlock = {})
  {
    zan::CAudioProcessLink* in = process->addInputLink(0, 0);
    setLanes(in, {{0}, {1}}, rate);
    TestLeaf* out = reader(process);
    const uint64_t total = uint64_t(rate * seconds);
    uint64_t bad = 0;
    uint32_t state = 1;
    for (uint64_t done = 0; done < total; done += n) {
      if (beforeBlock)
        beforeBlock(done);
      feedLink(in, pool, n, [&state](uint32_t, uint32_t) {
        state = state * 1664525u + 1013904223u;
        return double(int32_t(state)) / 2147483648.0;
      });
      process->process();
      if (!out->collectInputs())
        continue;
      for (uint32_t k = 0; k < out->port(0).laneCount; ++k) {
        const double* s = out->inputLane(0, int32_t(k));
        for (uint32_t i = 0; i < n; ++i)
          bad += !std::isfinite(s[i]);
      }
      out->releaseInputs();
    }
    EXPECT_EQ(bad, 0u) << what;
  }

  void runCorners(const char* type, const std::vector<std::pair<const char*, const char*>>& defaults,
                  const std::vector<Corner>& corners, const std::vector<double>& rates = {22050.0, 384000.0},
                  const std::vector<uint32_t>& blocks = {512u, 1u})
  {
    int made = 0;
    for (double rate : rates)
      for (uint32_t n : blocks)
        for (const Corner& c : corners) {
          const std::string what = std::string(type) + " " + c.name + " at " + std::to_string(int(rate)) +
                                   " Hz, blocks of " + std::to_string(n);
          const std::string name = "m" + std::to_string(made++);
          zan::CObject* def = definition(type, name.c_str(), {{"xfade-length", "0.015"}, {"is-smooth-update", "true"}});
          int32_t index = 0;
          for (const auto& d : defaults) {
            const char* value = d.second;
            for (const auto& v : c.values)
              if (std::string(v.first) == d.first)
                value = v.second;
            param(def, index++, d.first, value, {{"use-all-elements", "true"}});
          }
          run(create(def, ("plugin." + name).c_str()), rate, n, n == 1 ? 0.1 : 1.0, what);
          for (auto& p : processes)
            p->disconnect();
          processes.clear();
        }
  }
};

// One case per rate and block length: the diffusor's corners at 384 kHz
// take most of a minute under the sanitizers.
class DiffusorCornersTest : public ModuleCornersTest,
                            public ::testing::WithParamInterface<std::pair<double, uint32_t>>
{
};

TEST_P(DiffusorCornersTest, DiffusorStaysFinite)
{
  const std::vector<std::pair<const char*, const char*>> defaults = {
      {"band-count", "16"}, {"freqs", "1000"}, {"bw", "1"},          {"gain", "1"},           {"time", "0.042"},
      {"type", "2"},        {"seed", "5000"},  {"drymix", "0"},      {"channelseed", "0"},    {"rnd", "0"},
  };
  const std::vector<Corner> corners = {
      {"lowest", {{"band-count", "1"}, {"freqs", "20"}, {"bw", "0.01"}, {"gain", "0.12589"}, {"time", "0.001"},
                  {"type", "0"}, {"seed", "0"}}},
      {"highest", {{"band-count", "64"}, {"freqs", "21000"}, {"bw", "7"}, {"gain", "7.9433"}, {"time", "0.25"},
                   {"type", "5"}, {"seed", "9999"}, {"drymix", "1"}, {"channelseed", "1"}, {"rnd", "1"}}},
      {"low narrow long", {{"band-count", "64"}, {"freqs", "20"}, {"bw", "7"}, {"time", "0.25"}, {"rnd", "1"}}},
      {"low wide", {{"band-count", "64"}, {"freqs", "20"}, {"bw", "0.01"}, {"gain", "7.9433"}}},
      {"high wide dry", {{"freqs", "21000"}, {"bw", "0.01"}, {"drymix", "1"}, {"type", "3"}}},
  };
  runCorners("audio:modDiffusor", defaults, corners, {GetParam().first}, {GetParam().second});
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, DiffusorCornersTest,
                         ::testing::Values(std::make_pair(22050.0, 512u), std::make_pair(22050.0, 1u),
                                           std::make_pair(384000.0, 512u), std::make_pair(384000.0, 1u)));

TEST_F(ModuleCornersTest, GainStaysFinite)
{
  const std::vector<std::pair<const char*, const char*>> defaults = {
      {"gain", "1"}, {"mute", "0"}, {"phase-invert", "0"}};
  const std::vector<Corner> corners = {
      {"silent", {{"gain", "0"}}},
      {"loudest inverted", {{"gain", "7.9433"}, {"phase-invert", "1"}}},
      {"muted", {{"mute", "1"}, {"gain", "7.9433"}}},
  };
  runCorners("audio:modGain", defaults, corners);
}

// Every type of the equaliser's array (and the indexes beyond it) at every
// corner of the band's ranges: 20 Hz and 21 kHz, -48 and +48 dB (linear, as
// the generators read it), 0.01 and 7 octaves. A band starts from silence at
// the first corner and moves through the others, each held well past its
// 25 ms fade, so sections built at a corner, fades between corners and
// steady sections at each corner all run.
TEST_F(ModuleCornersTest, FilterIIRStaysFiniteAtEveryTypeAndCorner)
{
  ASSERT_EQ(addEqualiserGenerators(shared), "");
  struct Corner
  {
    double freq, gain, bw;
  };
  const double dB48 = std::pow(10.0, 48 / 20.0);
  std::vector<Corner> corners;
  for (double f : {20.0, 21000.0})
    for (double g : {1 / dB48, dB48})
      for (double bw : {0.01, 7.0})
        corners.push_back({f, g, bw});
  constexpr double kSecondsPerCorner = 0.06;
  int made = 0;
  for (double rate : {22050.0, 384000.0})
    for (uint32_t n : {512u, 1u})
      for (const char* type : {"0", "1", "2", "3", "4", "5", "6", "-1"}) {
        const std::string name = "iir" + std::to_string(made++);
        zan::CObject* def =
            definition("audio:modFilterIIR", name.c_str(), {{"gen-array", kEqualiserArray}, {"xfade-length", "0.015"}});
        const std::string freq = std::to_string(corners[0].freq), gain = std::to_string(corners[0].gain),
                          bw = std::to_string(corners[0].bw);
        param(def, 0, "index", type);
        param(def, 1, "freq", freq.c_str());
        param(def, 2, "gain", gain.c_str());
        param(def, 3, "bw", bw.c_str());
        const std::string full = "plugin." + name + ".";
        const uint64_t perCorner = uint64_t(rate * kSecondsPerCorner);
        size_t at = 0;
        run(create(def, ("plugin." + name).c_str()), rate, n, kSecondsPerCorner * double(corners.size()),
            "type " + std::string(type) + " at " + std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(n),
            [&](uint64_t done) {
              const size_t next = size_t(done / perCorner);
              if (next == at || next >= corners.size())
                return;
              at = next;
              setParam((full + "freq").c_str(), corners[at].freq);
              setParam((full + "gain").c_str(), corners[at].gain);
              setParam((full + "bw").c_str(), corners[at].bw);
            });
        EXPECT_EQ(at, corners.size() - 1) << "every corner ran";
        for (auto& p : processes)
          p->disconnect();
        processes.clear();
      }
}

} // namespace
} // namespace zantest
