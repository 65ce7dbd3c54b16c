// The product's whole graph through the graph host: stereo, program 0,
// noise in, at 48 kHz in blocks of 32 and 256 and at 96 and 192 kHz in
// blocks of 256; the heaviest program (the one whose blocks of 256 cost the
// most in a trial of every program before the runs) at 48 kHz in blocks of 32
// and 256. "audio_s_per_cpu_s" is the real-time factor; after the runs
// the factors are printed again, with the cost per second of audio at 96 and
// 192 kHz over that at 48 kHz (medians when --benchmark_repetitions asks for
// several runs). The second benchmark times each module the main graph runs
// (inside containers and stacks) in blocks of 256 at 48, 96 and 192 kHz and
// reports each one's share of the graph's time in percent, its counters named
// after the processes, so that each module's part in the growth of the cost
// with the rate shows.

#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Graph/AudioProcessStack.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "bench/CollectingReporter.h"
#include "bench/RealTimeFactor.h"
#include "tools/common/Utf8Text.h"
#include "tools/graphhost/GraphHost.h"
#include "tools/graphhost/ProductRuntime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
constexpr size_t kNoiseBlocks = 64;

struct Product
{
  explicit Product(double rate = kRate, uint32_t block = kBlock, int32_t program = 0)
    : block(block)
  {
    zan::CGraphHost::COptions options;
    options.sampleRate = rate;
    options.program = program;
    if (zan::CError* e = host.init(options)) {
      zan::CError::printStdout(e);
      zan::CError::destroy(e);
      ok = false;
    }
    zan::CMokHash noise;
    noise.start(7);
    for (auto& channel : input) {
      channel.resize(block * kNoiseBlocks);
      for (double& s : channel)
        s = (double(noise.step() >> 11) * 0x1p-53 - 0.5) * 0.5;
    }
    for (auto& channel : output)
      channel.resize(block);
  }

  // Block b of the input.
  void pointers(size_t b, const double* in[2], double* out[2])
  {
    const size_t at = (b % kNoiseBlocks) * block;
    in[0] = input[0].data() + at;
    in[1] = input[1].data() + at;
    out[0] = output[0].data();
    out[1] = output[1].data();
  }

  const uint32_t block;
  zan::CGraphHost host;
  bool ok = true;
  std::vector<double> input[2];
  std::vector<double> output[2];
};

using zan::bench::threadCpuSeconds;

void setAudioRate(benchmark::State& state, size_t blocks, uint32_t block, double rate, double cpuSeconds)
{
  zan::bench::setRealTimeFactor(state, double(blocks) * block / rate, cpuSeconds);
}

// Arguments: the rate in Hz, the block and the program.
void BM_ProductGraph(benchmark::State& state)
{
  const double rate = double(state.range(0));
  const uint32_t block = uint32_t(state.range(1));
  Product product(rate, block, int32_t(state.range(2)));
  if (!product.ok) {
    state.SkipWithError("the instance was not built");
    return;
  }
  size_t blocks = 0;
  const double* in[2];
  double* out[2];
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    product.pointers(blocks++, in, out);
    product.host.process(in, out, block);
    benchmark::DoNotOptimize(out[0][block - 1]);
  }
  setAudioRate(state, blocks, block, rate, threadCpuSeconds() - start);
}
void registerGraphRuns(int32_t heaviest)
{
  auto* runs = benchmark::RegisterBenchmark("BM_ProductGraph", BM_ProductGraph)
                   ->Args({48000, 32, 0})
                   ->Args({48000, 256, 0})
                   ->Args({96000, 256, 0})
                   ->Args({192000, 256, 0});
  if (heaviest > 0)
    runs->Args({48000, 32, heaviest})->Args({48000, 256, heaviest});
  runs->ArgNames({"rate", "block", "program"})->Unit(benchmark::kMicrosecond);
}

// The program whose blocks of 256 at 48 kHz cost the most: every program
// warmed up for a second, then five rounds that play half a second of each
// in turn, each program's least time counting (two programs close in cost
// would otherwise trade places with the load); -1 when none could be built.
int32_t heaviestProgram(int32_t& programs)
{
  int32_t count = 0;
  {
    Product first;
    if (!first.ok || !first.host.registry())
      return -1;
    count = first.host.registry()->getProgramCount();
  }
  constexpr size_t kWarm = 188, kTimed = 94, kRounds = 5;
  std::vector<std::unique_ptr<Product>> products;
  std::vector<size_t> played(size_t(count), 0);
  std::vector<double> least(size_t(count), 0.0);
  for (int32_t program = 0; program < count; ++program)
    products.push_back(std::make_unique<Product>(kRate, kBlock, program));
  auto play = [&](int32_t program, size_t blocks) {
    Product& product = *products[size_t(program)];
    const double* in[2];
    double* out[2];
    const double start = threadCpuSeconds();
    for (size_t b = 0; b < blocks; ++b) {
      product.pointers(played[size_t(program)]++, in, out);
      product.host.process(in, out, kBlock);
    }
    return threadCpuSeconds() - start;
  };
  for (size_t round = 0; round <= kRounds; ++round)
    for (int32_t program = 0; program < count; ++program) {
      if (!products[size_t(program)]->ok)
        continue;
      if (round == 0) {
        play(program, kWarm);
        continue;
      }
      const double seconds = play(program, kTimed);
      double& best = least[size_t(program)];
      best = round == 1 ? seconds : std::min(best, seconds);
    }
  int32_t heaviest = -1;
  for (int32_t program = 0; program < count; ++program)
    if (products[size_t(program)]->ok && (heaviest < 0 || least[size_t(program)] > least[size_t(heaviest)]))
      heaviest = program;
  programs = count;
  return heaviest;
}

// A block as the containers and stacks run it, each process that is neither
// timed on its own under its full name (a stack's copies share theirs).
void runTimed(zan::CAudioProcessBase* process, std::map<std::string, double>& seconds)
{
  if (auto* container = dynamic_cast<zan::CAudioProcess*>(process)) {
    if (container->collectInputs())
      container->releaseInputs();
    for (zan::CAudioProcessBase* child : container->runOrder())
      runTimed(child, seconds);
    return;
  }
  if (auto* stack = dynamic_cast<zan::CAudioProcessStack*>(process)) {
    stack->routeInputs();
    for (zan::CAudioProcessBase* copy : stack->runList())
      runTimed(copy, seconds);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  process->process();
  seconds[zan::utf8Text(process->getFullName())] +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: the rate in Hz.
void BM_ProductGraphShares(benchmark::State& state)
{
  const double rate = double(state.range(0));
  Product product(rate);
  if (!product.ok) {
    state.SkipWithError("the instance was not built");
    return;
  }
  std::map<std::string, double> seconds;
  size_t blocks = 0;
  const double* in[2];
  double* out[2];
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    product.pointers(blocks++, in, out);
    zan::CFlushToZeroScope mode;
    product.host.runSubBlock(in, out, kBlock,
                             [&](zan::CAudioProcessBase* main) { runTimed(main, seconds); });
    benchmark::DoNotOptimize(out[0][kBlock - 1]);
  }
  const double cpuSeconds = threadCpuSeconds() - start;
  double total = 0.0;
  for (const auto& entry : seconds)
    total += entry.second;
  for (const auto& entry : seconds)
    state.counters[entry.first] = total > 0.0 ? 100.0 * entry.second / total : 0.0;
  setAudioRate(state, blocks, kBlock, rate, cpuSeconds);
}
BENCHMARK(BM_ProductGraphShares)->Arg(48000)->Arg(96000)->Arg(192000)->ArgName("rate")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  zan::CProductRuntime runtime;
  if (!runtime.started()) {
    std::fprintf(stderr, "bench_product: the product did not start\n");
    return 1;
  }
  int32_t programs = 0;
  const int32_t heaviest = heaviestProgram(programs);
  registerGraphRuns(heaviest);
  zan::bench::CCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto factor = [&](int rate, int block, int32_t program = 0) {
    return reporter.counter("BM_ProductGraph/rate:" + std::to_string(rate) + "/block:" + std::to_string(block) +
                                "/program:" + std::to_string(program),
                            "audio_s_per_cpu_s");
  };
  const double at32 = factor(48000, 32), at256 = factor(48000, 256);
  if (at32 > 0.0 && at256 > 0.0)
    std::printf("program 0 at 48 kHz: %.1fx real time at blocks of 32, %.1fx at blocks of 256\n", at32, at256);
  const double heavy32 = factor(48000, 32, heaviest), heavy256 = factor(48000, 256, heaviest);
  if (heaviest >= 0 && heavy32 > 0.0 && heavy256 > 0.0)
    std::printf("heaviest program (%d of %d) at 48 kHz: %.1fx real time at blocks of 32, %.1fx at blocks of 256\n",
                heaviest, programs, heavy32, heavy256);
  for (int rate : {96000, 192000}) {
    const double faster = factor(rate, 256);
    if (at256 > 0.0 && faster > 0.0)
      std::printf("cost per second of audio at %d kHz: %.2fx that at 48 kHz\n", rate / 1000, at256 / faster);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
