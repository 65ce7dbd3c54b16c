// The built bundle through the test host against the product's graph alone
// (the graph host), in the same run: 48 kHz stereo, the default preset,
// noise in, blocks of 32, 256 and 1024. The two run in turns per block size.
// "audio_s_per_cpu_s" is the real-time factor; after the runs the module's
// overhead over the graph is printed per block size, in percent of the
// graph's CPU time (the aim: at most 5 at blocks of 256), from the medians
// when --benchmark_repetitions asks for several runs. Then, at blocks of
// 256: the block that applies a program change, for every ordered pair of
// programs selected through the edit controller, against a steady block (the
// aim: every change under 1 ms), and what one more instance takes after a
// second of processing (the system allocator's bytes in use).

#include "Sources/Core/Runtime/MokHash.h"
#include "bench/CollectingReporter.h"
#include "bench/RealTimeFactor.h"
#include "tools/graphhost/GraphHost.h"
#include "tools/graphhost/ProductRuntime.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "tools/vst3host/Render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kRate = 48000.0;
constexpr int32_t kLargestBlock = 1024;
constexpr int32_t kBlocks[] = {32, 256, 1024};

std::vector<double> noise(uint64_t seed)
{
  zan::CMokHash hash;
  hash.start(seed);
  std::vector<double> samples(static_cast<size_t>(kLargestBlock));
  for (double& s : samples)
    s = (double(hash.step() >> 11) * 0x1p-53 - 0.5) * 0.5;
  return samples;
}

// The bundle loaded, its effect processing 32-bit blocks.
struct Module
{
  Module()
  {
    zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
    if (!e)
      e = zan::startFirstEffect(module, host->unknownCast(), instance, plan());
    if (e) {
      std::fprintf(stderr, "bench_module: %s\n", zan::takeFirstLine(e).c_str());
      return;
    }
    buffers.configure(kSample32, kLargestBlock, {2}, {2});
    for (int32_t c = 0; c < 2; ++c) {
      const std::vector<double> in = noise(uint64_t(c + 7));
      float* to = buffers.input32(0, c);
      for (int32_t i = 0; i < kLargestBlock; ++i)
        to[i] = float(in[size_t(i)]);
    }
    ok = true;
  }
  ~Module()
  {
    instance.destroy();
    module.unload();
  }

  static zan::CRenderPlan plan()
  {
    zan::CRenderPlan p;
    p.rate = kRate;
    p.block = kLargestBlock;
    return p;
  }

  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CVst3Instance instance;
  zan::CProcessBuffers buffers;
  // A host hands over its (here empty) changes with every block.
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(1, 1));
  bool ok = false;
};

// The graph alone, built as the module builds it.
struct Graph
{
  Graph()
  {
    zan::CGraphHost::COptions options;
    options.sampleRate = kRate;
    options.program = -1;
    if (zan::CError* e = host.init(options)) {
      std::fprintf(stderr, "bench_module: %s\n", zan::takeFirstLine(e).c_str());
      return;
    }
    for (int32_t c = 0; c < 2; ++c) {
      input[c] = noise(uint64_t(c + 7));
      output[c].resize(size_t(kLargestBlock));
    }
    ok = true;
  }

  zan::CGraphHost host;
  std::vector<double> input[2];
  std::vector<double> output[2];
  bool ok = false;
};

Module* gModule = nullptr;
Graph* gGraph = nullptr;

using zan::bench::threadCpuSeconds;

void setRate(benchmark::State& state, int32_t block, double cpuSeconds)
{
  zan::bench::setRealTimeFactor(state, double(state.iterations()) * double(block) / kRate, cpuSeconds);
}

void BM_Module(benchmark::State& state)
{
  const int32_t block = int32_t(state.range(0));
  if (!gModule || !gModule->ok) {
    state.SkipWithError("the bundle did not load");
    return;
  }
  IAudioProcessor* processor = gModule->instance.processor();
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    ProcessData& data = gModule->buffers.data(block, gModule->changes.get());
    benchmark::DoNotOptimize(processor->process(data));
    benchmark::ClobberMemory();
  }
  setRate(state, block, threadCpuSeconds() - start);
}

void BM_Graph(benchmark::State& state)
{
  const int32_t block = int32_t(state.range(0));
  if (!gGraph || !gGraph->ok) {
    state.SkipWithError("the graph host did not start");
    return;
  }
  const double* in[2] = {gGraph->input[0].data(), gGraph->input[1].data()};
  double* out[2] = {gGraph->output[0].data(), gGraph->output[1].data()};
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    gGraph->host.process(in, out, uint32_t(block));
    benchmark::ClobberMemory();
  }
  setRate(state, block, threadCpuSeconds() - start);
}

double median(std::vector<double> v)
{
  if (v.empty())
    return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds of one host block.
double timeBlock(Module& m, int32_t block)
{
  ProcessData& data = m.buffers.data(block, m.changes.get());
  const auto start = std::chrono::steady_clock::now();
  m.instance.processor()->process(data);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every ordered pair of programs, three times: the block that applies the
// change, timed, after eight blocks at the first program.
void reportProgramChanges(Module& m)
{
  constexpr int32_t kBlock = 256;
  constexpr int kRepeats = 3;
  constexpr int kSettle = 8;
  IEditController* controller = m.instance.controller();
  const ParamID programTag = 999;
  ParameterInfo info = {};
  int32_t steps = 0;
  for (int32_t i = 0; i < controller->getParameterCount(); ++i)
    if (controller->getParameterInfo(i, info) == kResultOk && info.id == programTag)
      steps = info.stepCount;
  if (steps < 1) {
    std::printf("program change: no program list\n");
    return;
  }
  const int32_t programs = steps + 1;
  std::map<std::pair<int32_t, int32_t>, std::vector<double>> changes;
  std::vector<double> steady;
  for (int r = 0; r < kRepeats; ++r)
    for (int32_t from = 0; from < programs; ++from)
      for (int32_t to = 0; to < programs; ++to) {
        if (to == from)
          continue;
        controller->setParamNormalized(programTag, double(from) / steps);
        for (int i = 0; i < kSettle; ++i)
          steady.push_back(timeBlock(m, kBlock));
        controller->setParamNormalized(programTag, double(to) / steps);
        changes[{from, to}].push_back(timeBlock(m, kBlock));
      }
  std::pair<int32_t, int32_t> worst{0, 0};
  double worstTime = -1.0;
  std::vector<double> medians;
  for (const auto& c : changes) {
    const double t = median(c.second);
    medians.push_back(t);
    if (t > worstTime) {
      worstTime = t;
      worst = c.first;
    }
  }
  controller->setParamNormalized(programTag, 0.0);
  std::printf("program change at 48 kHz, blocks of 256 (median of %d per pair, %zu pairs): worst %.3f ms "
              "(program %d to %d), median pair %.3f ms; steady block %.3f ms; aim: under 1 ms\n",
              kRepeats, changes.size(), worstTime, worst.first, worst.second, median(medians), median(steady));
}

size_t systemBytesInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One more instance, set up and processing for a second of noise.
void reportInstanceMemory(zan::CVst3Module& module, IPtr<zan::CHostApplication>& host)
{
  const size_t before = systemBytesInUse();
  {
    zan::CVst3Instance instance;
    if (zan::CError* e = zan::startFirstEffect(module, host->unknownCast(), instance, Module::plan())) {
      std::printf("instance memory: %s\n", zan::takeFirstLine(e).c_str());
      return;
    }
    zan::CProcessBuffers buffers;
    buffers.configure(kSample32, 256, {2}, {2});
    const std::vector<double> in = noise(11);
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < 256; ++i)
        buffers.input32(0, c)[i] = float(in[size_t(i)]);
    IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(1, 1));
    for (int32_t done = 0; done < int32_t(kRate); done += 256)
      instance.processor()->process(buffers.data(256, changes.get()));
    const size_t after = systemBytesInUse();
    std::printf("one more instance after a second of processing: %.2f MB\n",
                double(after > before ? after - before : 0) / (1024.0 * 1024.0));
    instance.destroy();
  }
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  zan::CProductRuntime runtime;
  if (!runtime.started()) {
    std::fprintf(stderr, "bench_module: the product did not start\n");
    return 1;
  }
  Graph graph;
  Module module;
  gGraph = &graph;
  gModule = &module;
  // In turns, so a machine that changes speed treats both alike.
  for (int32_t block : kBlocks) {
    benchmark::RegisterBenchmark("BM_Module", BM_Module)->Arg(block)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Graph", BM_Graph)->Arg(block)->Unit(benchmark::kMicrosecond);
  }
  zan::bench::CCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int32_t block : kBlocks) {
    const std::string suffix = "/" + std::to_string(block);
    const double moduleTime = reporter.cpuTime("BM_Module" + suffix);
    const double graphTime = reporter.cpuTime("BM_Graph" + suffix);
    if (moduleTime <= 0.0 || graphTime <= 0.0)
      continue;
    std::printf("module overhead over the graph at blocks of %d: %+.1f %%\n", block,
                (moduleTime / graphTime - 1.0) * 100.0);
  }
  if (module.ok) {
    reportProgramChanges(module);
    reportInstanceMemory(module.module, module.host);
  }
  std::fflush(stdout);
  gModule = nullptr;
  gGraph = nullptr;
  benchmark::Shutdown();
  return 0;
}
