// The equaliser's three bands (low shelf at 121 Hz, peak at 641 Hz, high
// shelf at 3.3 kHz, +6 dB) on stereo at 48 kHz in blocks of 256, run as the
// filter module runs them: through the block calls, each band filtering into
// a new pooled buffer. Beside it, the same sections as a plain direct-form
// loop over plain arrays. Ours is measured twice: in steady state, and with
// every band fading all the time (an update each block; the blocks queue it
// and start the next fade when one ends). Each iteration is one audio
// second; the figure is CPU time per audio second.

#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"
#include "Sources/Audio/Filters/KELDABiquad.h"
#include "bench/RealTimeFactor.h"
#include "tests/audio/SignalTestUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSampleRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int kChannels = 2;
constexpr int kBands = 3;

using zantest::noise;

enum Side { kPlain, kSteady, kFading };
std::map<Side, double> gResults; // CPU ms per audio second, least of the repetitions

void report(benchmark::State& state, Side side, double seconds)
{
  const double perAudioSecond = seconds / double(state.iterations()) * 1e3;
  state.counters["cpu_ms_per_audio_s"] = perAudioSecond;
  auto [at, added] = gResults.emplace(side, perAudioSecond);
  if (!added && perAudioSecond < at->second)
    at->second = perAudioSecond;
}

// The bands' coefficients (b0, b1, b2, a1, a2) at two gains, from the
// product's generators.
struct Bands
{
  std::vector<std::vector<double>> coefficients[2];
  Bands()
  {
    auto* low = static_cast<zan::CAudioFilterRBJGen*>(zan::CAudioFilterRBJGen::createObject());
    auto* high = static_cast<zan::CAudioFilterRBJGen*>(zan::CAudioFilterRBJGen::createObject());
    auto* peak = static_cast<zan::CAudioFilterMagnusGen*>(zan::CAudioFilterMagnusGen::createObject());
    zan::CAudioFilterGen* gens[kBands] = {low, peak, high};
    const char* types[kBands] = {"7", "1", "8"};
    const double freqs[kBands] = {121, 641, 3300}, widths[kBands] = {2.62, 4.82, 2.62};
    zan::CFilterNameMap names;
    names.findOrAdd("freq")->value = 0;
    names.findOrAdd("gain")->value = 1;
    names.findOrAdd("bw")->value = 2;
    for (int b = 0; b < kBands; ++b) {
      zan::CError* failure = gens[b]->setAttribute("type", types[b], true);
      if (!failure)
        failure = gens[b]->init();
      if (failure) {
        zan::CError::print(failure);
        zan::CError::destroy(failure);
      }
      for (int g = 0; g < 2; ++g) {
        const double values[3] = {freqs[b], g ? 1.5 : 2.0, widths[b]};
        zan::CFilterPoints points;
        gens[b]->generateFilter(points, {&names, 3, values}, nullptr, kSampleRate);
        std::vector<double> c(5);
        points[0].copyCoefficients(c.data());
        coefficients[g].push_back(c);
      }
    }
    for (zan::CAudioFilterGen* gen : gens)
      zan::CObject::destroyObject(gen);
  }
};

void plain(benchmark::State& state, const Bands& bands)
{
  std::vector<std::vector<double>> in;
  for (int c = 0; c < kChannels; ++c)
    in.push_back(noise(size_t(kSampleRate), uint32_t(20 + c)));
  std::vector<double> out(kBlock);
  double s[kChannels][kBands][4] = {};
  const std::vector<std::vector<double>>& k = bands.coefficients[0];
  const double start = zan::bench::threadCpuSeconds();
  for (auto _ : state) {
    for (int32_t t = 0; t + kBlock <= kSampleRate; t += kBlock)
      for (int c = 0; c < kChannels; ++c) {
        const double* x = in[size_t(c)].data() + t;
        for (int b = 0; b < kBands; ++b) {
          const double b0 = k[size_t(b)][0], b1 = k[size_t(b)][1], b2 = k[size_t(b)][2];
          const double a1 = k[size_t(b)][3], a2 = k[size_t(b)][4];
          double x1 = s[c][b][0], x2 = s[c][b][1], y1 = s[c][b][2], y2 = s[c][b][3];
          for (int32_t i = 0; i < kBlock; ++i) {
            const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x[i], y2 = y1, y1 = y;
            out[size_t(i)] = y;
          }
          s[c][b][0] = x1, s[c][b][1] = x2, s[c][b][2] = y1, s[c][b][3] = y2;
          x = out.data();
        }
      }
    benchmark::ClobberMemory();
  }
  report(state, kPlain, zan::bench::threadCpuSeconds() - start);
}

void ours(benchmark::State& state, const Bands& bands, bool fading)
{
  zan::CAudioBufferPoolSet context;
  zan::CAudioBufferPool* pool = context.getPool(0);
  zan::CKELDAFilterWorkspace* workspace = zan::CKELDAFilterWorkspace::get(&context);
  const zan::CKELDABlockSet* set = zan::biquadBlockSet(workspace, zan::kBiquadGeneral);
  void* states[kChannels][kBands];
  double* coefficients[2][kBands];
  for (int g = 0; g < 2; ++g)
    for (int b = 0; b < kBands; ++b) {
      coefficients[g][b] = static_cast<double*>(pool->alloc(5 * sizeof(double)));
      std::copy(bands.coefficients[g][size_t(b)].begin(), bands.coefficients[g][size_t(b)].end(), coefficients[g][b]);
    }
  for (auto& channel : states)
    for (int b = 0; b < kBands; ++b) {
      channel[b] = pool->alloc(int32_t(set->stateSize));
      zan::runKELDABlock(&context, set->init, 0, channel[b], coefficients[0][b], kSampleRate);
    }
  // The module's input arrives in pooled buffers of the block, cut before
  // the clock runs.
  constexpr int32_t kBlocks = kSampleRate / kBlock;
  std::vector<void*> in[kChannels];
  for (int c = 0; c < kChannels; ++c) {
    const std::vector<double> x = noise(size_t(kSampleRate), uint32_t(20 + c));
    for (int32_t t = 0; t < kBlocks; ++t) {
      auto* buffer = static_cast<double*>(pool->alloc(kBlock * int32_t(sizeof(double))));
      std::copy(x.begin() + t * kBlock, x.begin() + (t + 1) * kBlock, buffer);
      in[c].push_back(buffer);
    }
  }
  int flip = 1;
  const double start = zan::bench::threadCpuSeconds();
  for (auto _ : state) {
    for (int32_t t = 0; t < kBlocks; ++t) {
      if (fading) {
        for (int b = 0; b < kBands; ++b)
          for (auto& channel : states)
            zan::runKELDABlock(&context, set->update, 0, channel[b], coefficients[flip][b], 0);
        flip ^= 1;
      }
      for (int c = 0; c < kChannels; ++c) {
        void* const input = in[c][size_t(t)];
        void* previous = input;
        for (int b = 0; b < kBands; ++b) {
          void* out = pool->alloc(kBlock * int32_t(sizeof(double)));
          zan::runKELDABlock3(&context, set->process, kBlock, out, states[c][b], previous);
          if (previous != input)
            zan::CAudioBufferPool::release(previous);
          previous = out;
        }
        benchmark::DoNotOptimize(previous);
        zan::CAudioBufferPool::release(previous);
      }
    }
    benchmark::ClobberMemory();
  }
  report(state, fading ? kFading : kSteady, zan::bench::threadCpuSeconds() - start);
  for (auto& channel : in)
    for (void* buffer : channel)
      zan::CAudioBufferPool::release(buffer);
  for (auto& channel : states)
    for (void* s : channel)
      zan::CAudioBufferPool::release(s);
  for (auto& gain : coefficients)
    for (double* c : gain)
      zan::CAudioBufferPool::release(c);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  static const Bands bands;
  const std::string suffix = "/3bands/stereo/48k/block256";
  for (int repetition = 0; repetition < 5; ++repetition) {
    // Interleaved, so that a busy spell of the machine hits every side.
    benchmark::RegisterBenchmark(("biquad/plain" + suffix).c_str(), plain, bands)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("biquad/steady" + suffix).c_str(), ours, bands, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("biquad/fading" + suffix).c_str(), ours, bands, true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto p = gResults.find(kPlain), s = gResults.find(kSteady), f = gResults.find(kFading);
  if (p != gResults.end() && s != gResults.end() && f != gResults.end()) {
    std::printf("\nCPU per audio second (ms, least of 5), 3 bands, stereo, 48 kHz, block 256\n");
    std::printf("%-10s %8.3f\n%-10s %8.3f  %5.2fx the plain loop (target 1.2x)\n"
                "%-10s %8.3f  %5.2fx the plain loop (target 3x)\n",
                "plain", p->second, "steady", s->second, s->second / p->second, "fading", f->second,
                f->second / p->second);
  }
  return 0;
}
