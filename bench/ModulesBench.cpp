// The utility modules in their terminals, stereo, blocks of 256 samples:
// a gain of -6 dB (a scaling pass) and a bypass passing its input (a
// reference handed on), beside a plain multiply loop over the same buffers.
// Targets: the gain within 1.3 times the loop, the bypass within 0.1 times.
// Also the diffusor's impulse rebuilt for 16 bands at 48 kHz as the
// product's program 0 has them (target: 1.3 ms, a quarter of a 256-sample
// block), alone and with the load into the convolver.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/FFTConvolver.h"
#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Audio/Params/AudioParamFilterMB.h"
#include "Sources/Audio/Processes/ModDiffusor.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/ProcessSeed.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBlock = 256;
constexpr uint32_t kChannels = 2;
constexpr double kMinus6dB = 0.5011872336272722;

void check(zan::CError* e)
{
  if (!e)
    return;
  zan::CError::printStdout(e);
  std::fflush(stdout);
  std::abort();
}

// A tree holding one module definition whose parameters are local, so its
// process reads the definition's values without a collector.
struct ModuleWorld
{
  ModuleWorld(const char* type, const char* paramName, const char* value)
  {
    zan::createLiveNotifierTable();
    zan::initProcessSeed();
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(zan::CCreatorRegistry::registerCreators(table));
    shared = zan::CObject::createObject();
    shared->initRoot(nullptr);
    zan::CObject::setSharedObject(shared);
    zan::CObject* real = nullptr;
    check(shared->addChild(real, "audio:cvt-real", "real", false));
    check(real->init());
    check(real->initChilds());
    root = zan::CObject::createObject();
    root->initRoot(zan::CObjectTree::create());
    zan::CObject* def = nullptr;
    check(root->addChild(def, type, "mod", false));
    zan::CObject* param = nullptr;
    check(def->addChild(param, "audio:param", paramName, false));
    check(param->setAttribute("element-size", "1", false));
    check(param->setAttribute("def-values", value, false));
    check(param->setAttribute("converter", "shared::real", false));
    check(param->setAttribute("min-values", "-1000", false));
    check(param->setAttribute("max-values", "1000", false));
    zan::CObject* alloc = nullptr;
    check(def->addChild(alloc, "audio:param-alloc", "a0", false));
    check(alloc->setAttribute("index", "0", false));
    check(alloc->setAttribute("param-name", paramName, false));
    for (zan::CObject* o : {param, alloc, def}) {
      check(o->init());
      check(o->initChilds());
    }
    context.poolSet = &poolSet;
    pool = poolSet.getPool(0);
    check(zan::CAudioProcessDefBase::createProcess(dynamic_cast<zan::CAudioProcessDefBase*>(def), process,
                                                   "plugin.mod", &context, 0, 0, pool, false, false));
    in = process->addInputLink(0, 0);
    const zan::CAudioChannelRecord layout[kChannels] = {{0, 0, 0, nullptr}, {1, 0, 0, nullptr}};
    in->setLayout(layout, kChannels, 48000.0);
    for (uint32_t c = 0; c < kChannels; ++c) {
      inputs[c] = static_cast<double*>(pool->alloc(kBlock * sizeof(double)));
      for (uint32_t i = 0; i < kBlock; ++i)
        inputs[c][i] = double(c) + double(i) * 1e-3;
    }
  }

  ~ModuleWorld()
  {
    for (double* b : inputs)
      zan::CAudioBufferPool::release(b);
    delete process;
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::releaseProcessSeed();
    zan::destroyLiveNotifierTable();
  }

  // One block: the same input blocks, one more reference each, as a source
  // publishing them would give.
  void block()
  {
    for (uint32_t c = 0; c < kChannels; ++c) {
      zan::CAudioBufferPool::addRef(inputs[c]);
      in->record(c).buffer = inputs[c];
    }
    in->blockLength = kBlock;
    process->process();
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = nullptr;
  zan::CAudioProcessContext context;
  zan::CAudioProcessBase* process = nullptr;
  zan::CAudioProcessLink* in = nullptr;
  double* inputs[kChannels] = {};
};

void BM_GainMinus6dB(benchmark::State& state)
{
  ModuleWorld world("audio:modGain", "gain", "0.5011872336272722");
  for (auto _ : state)
    world.block();
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * kChannels);
}
BENCHMARK(BM_GainMinus6dB);

void BM_BypassPassingItsInput(benchmark::State& state)
{
  ModuleWorld world("audio:modBypass", "enable", "0");
  for (auto _ : state)
    world.block();
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * kChannels);
}
BENCHMARK(BM_BypassPassingItsInput);

// The reference: the same two input blocks multiplied into two others.
void BM_PlainMultiplyLoop(benchmark::State& state)
{
  std::vector<double> in(kBlock * kChannels), out(kBlock * kChannels);
  for (uint32_t i = 0; i < in.size(); ++i)
    in[i] = double(i) * 1e-3;
  for (auto _ : state) {
    for (uint32_t c = 0; c < kChannels; ++c) {
      const double* a = in.data() + c * kBlock;
      double* b = out.data() + c * kBlock;
      for (uint32_t i = 0; i < kBlock; ++i)
        b[i] = a[i] * kMinus6dB;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * kChannels);
}
BENCHMARK(BM_PlainMultiplyLoop);

// Program 0's diffusor: 16 bands of the multiband layout, its noise lengths,
// "Close", seed 5000, "R1".
std::unique_ptr<zan::CModDiffusorModule::CSettings> programZero()
{
  auto s = std::make_unique<zan::CModDiffusorModule::CSettings>();
  zan::CMultibandLayout layout;
  layout.compute(16, 20.0, 21000.0, 0, false);
  const double times[16] = {42, 39, 39, 39, 45, 53, 77, 96, 128, 158, 141, 98, 51, 17, 10, 8};
  s->sampleRate = 48000.0;
  s->bandCount = 16;
  s->bandwidth = layout.bandwidth;
  s->gain = layout.postGain;
  s->type = 2;
  s->seed = 5000;
  for (int i = 0; i < 16; ++i) {
    s->freqs[i] = layout.frequencies[i];
    s->times[i] = times[i] * 0.001;
    s->drymix[i] = 0.0;
  }
  return s;
}

void BM_DiffusorImpulse(benchmark::State& state)
{
  const auto s = programZero();
  const int32_t m = zan::CModDiffusorModule::impulseLength(*s);
  std::vector<double> impulse(static_cast<size_t>(m)), noise(static_cast<size_t>(m));
  int32_t length = 0;
  for (auto _ : state) {
    length = zan::CModDiffusorModule::buildImpulse(*s, impulse.data(), noise.data());
    benchmark::DoNotOptimize(impulse.data());
  }
  state.counters["taps"] = double(length);
}
BENCHMARK(BM_DiffusorImpulse)->Unit(benchmark::kMicrosecond);

void BM_DiffusorImpulseAndLoad(benchmark::State& state)
{
  zan::setupFFTSetupCache();
  const auto s = programZero();
  const int32_t m = zan::CModDiffusorModule::impulseLength(*s);
  std::vector<double> impulse(static_cast<size_t>(m)), noise(static_cast<size_t>(m));
  zan::CAudioBufferPoolSet poolSet;
  {
    zan::CFFTConvolver convolver(poolSet.getPool(0));
    for (auto _ : state) {
      const int32_t length = zan::CModDiffusorModule::buildImpulse(*s, impulse.data(), noise.data());
      check(convolver.setImpulse(impulse.data(), length, 1.0));
    }
  }
  zan::teardownFFTSetupCache();
}
BENCHMARK(BM_DiffusorImpulseAndLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
