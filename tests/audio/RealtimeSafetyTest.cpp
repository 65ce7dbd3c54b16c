// What runs on the audio thread (pool blocks, work buffers, the spin lock, the
// convolution's transforms and kernels, delay lines and convolvers, filter
// regeneration and the biquad blocks, the converters' mappings, a block
// through the VST3 layer and the test host) takes nothing from the system
// allocator, waits on no mutex and does no I/O once its memory is in place.

#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"
#include "Sources/Audio/Filters/KELDABiquad.h"
#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/DSPModDelay.h"
#include "Sources/Audio/Graph/FFTConvolver.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "Sources/Platform/LockNames.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"
#include "fft/Fft.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/audio/PoolDrain.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/fft/PerBuild.h"
#include "tests/vst3/dummy/GainEffect.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/PluginFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using zantest::expectNoViolations;
using zantest::RealtimeProbe;
using zantest::PoolClassDrain;
using zantest::RealtimeViolations;

// Without this the other tests could pass by counting nothing.
TEST(RealtimeProbe, SeesAllocationsWaitsAndIo)
{
  std::mutex mutex;
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  RealtimeViolations v;
  {
    RealtimeProbe probe;
    int* volatile p = new int(1);
    delete p;
    mutex.lock();
    mutex.unlock();
    const char byte = 0;
    const ssize_t written = ::write(fd, &byte, 1);
    v = probe.stop();
    EXPECT_EQ(written, 1);
  }
  ::close(fd);
  EXPECT_GE(v.allocations, 2);
  EXPECT_EQ(v.waits, 1);
  EXPECT_EQ(v.io, 1);
}

// The list says whose each lock is, once per lock, spin locks and locks won
// without waiting included; what another thread takes is not on it.
TEST(RealtimeProbe, ListsEveryLockByItsName)
{
  zan::CUnfairLock spin("a spin lock");
  pthread_mutex_t recursive;
  zan::initRecursiveMutex(&recursive, "a recursive mutex");
  zan::CNamedMutex named("a named mutex");
  std::mutex unnamed;
  zan::CUnfairLock elsewhere("another thread's spin lock");
  RealtimeViolations v;
  {
    RealtimeProbe probe;
    for (int i = 0; i < 2; ++i) {
      zan::CUnfairLockGuard guard(spin);
      zan::CMutexGuard inner(&recursive);
    }
    named.lock();
    named.unlock();
    ASSERT_TRUE(named.try_lock());
    named.unlock();
    unnamed.lock();
    unnamed.unlock();
    std::thread([&] { zan::CUnfairLockGuard guard(elsewhere); }).join();
    v = probe.stop();
  }
  zan::destroyMutex(&recursive);
  EXPECT_EQ(zantest::lockNames(v),
            (std::vector<std::string>{"a spin lock", "a recursive mutex", "a named mutex", "unnamed mutex"}));
  ASSERT_EQ(v.lockCount, 4);
  EXPECT_EQ(v.locks[0].kind, zantest::RealtimeLock::kSpin);
  EXPECT_EQ(v.locks[0].times, 2);
  EXPECT_EQ(v.locks[2].kind, zantest::RealtimeLock::kMutex);
  EXPECT_EQ(v.locks[2].times, 2) << "the try-lock that won counts";
  EXPECT_EQ(v.waits, 4) << "two recursive, one named, one unnamed; neither spin nor try-lock waits";
}

TEST(RealtimeSafety, PoolBlocksOnceTheirClassesAreStocked)
{
  constexpr int kPerClass = 8;
  std::vector<void*> blocks;
  auto cycle = [&blocks] {
    for (uint64_t size = 16; size <= zan::CMemPool::kMaxClassSize; size += 16)
      for (int i = 0; i < kPerClass; ++i)
        blocks.push_back(zan::CMemPool::allocate(size));
    for (void* block : blocks)
      zan::CMemPool::free(block);
    blocks.clear();
  };
  blocks.reserve(size_t(kPerClass) * zan::CMemPool::kClassCount);
  cycle(); // stocks every class
  RealtimeProbe probe;
  cycle();
  expectNoViolations(probe.stop(), "memory pool");
}

TEST(RealtimeSafety, WorkBuffersAndTheSpinLock)
{
  zan::CAudioBufferPool pool;
  zan::CUnfairLock lock;
  for (int32_t bytes : {512, 4096, 65536})
    zan::CAudioBufferPool::release(pool.alloc(bytes));
  RealtimeProbe probe;
  for (int round = 0; round < 4; ++round)
    for (int32_t bytes : {512, 4096, 65536}) {
      lock.lock();
      void* buffer = pool.alloc(bytes);
      lock.unlock();
      zan::CAudioBufferPool::release(buffer);
    }
  expectNoViolations(probe.stop(), "work buffers");
}

// The convolution's sizes in every build: transforms with their work areas
// supplied, and the spectrum products.
TEST(RealtimeSafety, TransformsAndSpectrumKernels)
{
  zan::test::FftBuildRows rows;
  for (int32_t build = 1; build <= 4; ++build) {
    if (!rows.run(zan::test::kFftBuildNames[build - 1]))
      continue;
    zan::fftForceBuildIndex(build);
    for (int32_t order = 7; order <= 14; ++order) {
      const size_t n = size_t(1) << order;
      uint32_t setupBytes = 0, initBytes = 0, workBytes = 0;
      ASSERT_EQ(zan::fftGetSize(order, zan::kFftScaleInverse, 0, &setupBytes, &initBytes, &workBytes), zan::kFftOk);
      std::vector<uint8_t> setupMemory(setupBytes + 64), init(initBytes + 64), work(workBytes + 64);
      zan::FftSpec* setup = nullptr;
      ASSERT_EQ(zan::fftInitSpec(&setup, order, zan::kFftScaleInverse, 0, setupMemory.data(), init.data()),
                zan::kFftOk);
      SCOPED_TRACE("build " + std::to_string(build) + ", order " + std::to_string(order));
      std::vector<double> signal(n, 0.25), spectrum(n), filter(n, 0.5), sum(n);
      RealtimeProbe probe;
      zan::fftFwdReal(signal.data(), spectrum.data(), setup, work.data());
      zan::vecCplxMul(spectrum.data(), filter.data(), sum.data(), int32_t(n / 2));
      zan::vecCplxMulAdd(spectrum.data(), filter.data(), sum.data(), int32_t(n / 2));
      zan::fftInvReal(sum.data(), signal.data(), setup, work.data());
      expectNoViolations(probe.stop(), "transforms");
    }
  }
  zan::fftForceBuildIndex(0);
  ZAN_SKIP_FFT_ROWS_LEFT_OUT(rows);
}

// Fades start, queue, end and grow and shrink the ring; the same script run
// once before has stocked the pools with every block and table it needs.
TEST(RealtimeSafety, DelayLinesWithRunningAndQueuedFades)
{
  zan::CAudioBufferPool pool;
  zan::CDSPModDelay delay;
  delay.init(&pool, 512, 128, false, 0);
  delay.setDelay(300);
  delay.setFeedback(700, 0.4);
  std::vector<double> in(1024, 0.25), out(1024);
  auto script = [&] {
    delay.clear(); // each run starts from the same ring
    for (int32_t round = 0; round < 4; ++round) {
      delay.process(in.data(), out.data(), 1000);
      delay.setDelay(2000 + 1500 * round);
      delay.process(in.data(), out.data(), 50);
      delay.setDelay(6000 - 1000 * round); // queued behind the running fade
      delay.setFeedback(900 + 100 * round, 0.3);
      delay.process(in.data(), out.data(), 64);
      delay.setFeedback(500, 0.2);
      for (int32_t step : {1, 7, 256, 1024})
        delay.process(in.data(), out.data(), step);
      delay.process(in.data(), out.data(), 1000);
    }
    delay.setDelay(300);
    delay.setFeedback(700, 0.4);
    delay.process(in.data(), out.data(), 1000);
  };
  script();
  RealtimeProbe probe;
  script();
  expectNoViolations(probe.stop(), "delay lines");
}

// Blocks of 1 to 4096 samples and new impulses of the same first-stage size
// (stages added, dropped and resized), once the first load has taken the
// setups and a first run has stocked the pools.
TEST(RealtimeSafety, ConvolversWithNewImpulses)
{
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  auto impulse = [&](size_t n) {
    std::vector<double> h(n);
    for (double& v : h)
      v = uniform(random);
    return h;
  };
  struct Stream
  {
    std::vector<std::vector<double>> impulses;
  };
  const std::vector<Stream> streams = {
      {{impulse(20000), impulse(30000), impulse(5000), impulse(41)}},
      {{impulse(70000), impulse(66000), impulse(100000)}},
  };
  zan::CAudioBufferPool pool;
  std::vector<double> in(4096, 0.0), out(4096);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = uniform(random);
  for (const Stream& stream : streams) {
    zan::CFFTConvolver convolver(&pool);
    zan::CError* report = convolver.setImpulse(stream.impulses[0].data(), int32_t(stream.impulses[0].size()), 1.0);
    ASSERT_EQ(report, nullptr);
    auto script = [&] {
      zan::CError* failure = nullptr;
      for (const std::vector<double>& h : stream.impulses)
        for (int32_t step : {1, 7, 64, 512, 4096}) {
          for (int32_t done = 0; done < 9000; done += step)
            convolver.process(in.data(), out.data(), step);
          if (!failure)
            failure = convolver.setImpulse(h.data(), int32_t(h.size()), 0.5);
        }
      convolver.reset();
      convolver.process(in.data(), out.data(), 4096);
      return failure;
    };
    EXPECT_EQ(script(), nullptr);
    RealtimeProbe probe;
    zan::CError* failure = script();
    const RealtimeViolations v = probe.stop();
    EXPECT_EQ(failure, nullptr);
    expectNoViolations(v, "convolvers");
  }
}

// A program change that lengthens the impulse: the incoming convolver loads
// more stages than its last impulse had, after the main thread took every
// free block of the classes of the stage records and of the stages' nodes
// from the framework pool.
TEST(RealtimeSafety, ConvolverGainsStagesWithTheirClassDrained)
{
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> longer(60000), shorter(41), in(512), out(512);
  for (std::vector<double>* h : {&longer, &shorter, &in})
    for (double& v : *h)
      v = uniform(random);
  zan::CAudioBufferPool pool;
  zan::CFFTConvolver convolver(&pool);
  auto load = [&](const std::vector<double>& h) {
    zan::CError* failure = convolver.setImpulse(h.data(), int32_t(h.size()), 1.0);
    for (int i = 0; i < 8; ++i)
      convolver.process(in.data(), out.data(), int32_t(in.size()));
    return failure;
  };
  // Two rounds stock the buffer pool for the longer impulse after the shorter.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(load(longer), nullptr);
    ASSERT_EQ(load(shorter), nullptr);
  }
  ASSERT_EQ(convolver.stageCount(), 1);
  PoolClassDrain stages(sizeof(zan::CFFTConvStage)), nodes(zan::CAudioBufferPool::kRecordBytes);
  stages.drain();
  nodes.drain();
  RealtimeProbe probe;
  zan::CError* failure = load(longer);
  const RealtimeViolations v = probe.stop();
  EXPECT_EQ(failure, nullptr);
  EXPECT_EQ(convolver.stageCount(), 5);
  expectNoViolations(v, "a convolver gaining stages");
  const std::vector<std::string> locks = zantest::lockNames(v);
  EXPECT_TRUE(std::find(locks.begin(), locks.end(), "memory pool refill spin lock") == locks.end())
      << "the class of the stage records or of their nodes was refilled from the system";
}

// One block as the test host runs it through an effect on the VST3 layer:
// the host's point queues read and written by the plug-in, automation set
// through the layer's parameters, an edit reported to the host's handler.
TEST(RealtimeSafety, ATestHostBlockThroughTheLayer)
{
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  IPtr<CPluginFactory> factory = owned(new CPluginFactory(PFactoryInfo{}));
  PClassInfo gain{};
  std::memcpy(gain.cid, zantest::CGainEffect::kClassId, sizeof(TUID));
  ASSERT_TRUE(factory->registerClass(&gain, &zantest::CGainEffect::create));
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  zan::CVst3Instance instance;
  ASSERT_EQ(instance.create(factory.get(), gain.cid, nullptr, handler.get()), nullptr);
  ASSERT_EQ(instance.startProcessing({kRealtime, kSample32, 256, 48000.0}), nullptr);
  zan::CProcessBuffers buffers;
  buffers.configure(kSample32, 256, {2}, {2});
  IPtr<zan::CHostParameterChanges> in = owned(new zan::CHostParameterChanges(8, 64));
  IPtr<zan::CHostParameterChanges> out = owned(new zan::CHostParameterChanges(8, 64));
  auto block = [&](int round) {
    in->clear();
    out->clear();
    in->addPoint(zantest::CGainEffect::kGainId, 0, 0.2);
    in->addPoint(zantest::CGainEffect::kGainId, 100 + round, 0.6);
    in->addPoint(zantest::CGainEffect::kBypassId, 255, 0.0);
    int32 index = 0;
    out->addParameterData(zantest::CGainEffect::kGainId, index)->addPoint(7, 0.5, index);
    handler->performEdit(zantest::CGainEffect::kGainId, 0.6);
    return instance.processor()->process(buffers.data(256, in.get(), out.get()));
  };
  ASSERT_EQ(block(0), kResultOk);
  RealtimeProbe probe;
  for (int round = 1; round <= 4; ++round)
    block(round);
  expectNoViolations(probe.stop(), "test host block");
  EXPECT_EQ(instance.controller()->getParamNormalized(zantest::CGainEffect::kGainId), 0.6);
}

// Three equaliser bands on two channels as the filter module runs them: new
// values regenerate the points, whose coefficients start or queue fades in
// running sections; each band filters into a new pooled buffer. The first
// regeneration makes the workspace's block sets and the first run stocks the
// pools. In the watched run another thread might take whatever the framework
// pool gets back at any moment (every class is drained, again between
// dropping a band's points and generating new ones): regenerating takes
// nothing from that pool.
TEST(RealtimeSafety, FilterRegenerationUpdatesAndFades)
{
  constexpr int32_t kBlock = 256;
  zan::CAudioBufferPoolSet context;
  zan::CAudioBufferPool* pool = context.getPool(0);
  zan::CAudioFilterGen* gens[3];
  gens[0] = static_cast<zan::CAudioFilterGen*>(zan::CAudioFilterRBJGen::createObject());
  gens[1] = static_cast<zan::CAudioFilterGen*>(zan::CAudioFilterMagnusGen::createObject());
  gens[2] = static_cast<zan::CAudioFilterGen*>(zan::CAudioFilterRBJGen::createObject());
  const char* types[3] = {"7", "1", "8"};
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(gens[b]->setAttribute("type", types[b], true), nullptr);
    ASSERT_EQ(gens[b]->init(), nullptr);
  }
  zan::CFilterNameMap names;
  names.findOrAdd("freq")->value = 0;
  names.findOrAdd("gain")->value = 1;
  names.findOrAdd("bw")->value = 2;
  double values[3][3] = {{121, 1.5, 2.62}, {641, 0.5, 4.82}, {3300, 2, 2.62}};
  zan::CFilterPoints points[3];
  void* states[2][3] = {};
  PoolClassDrain drain;
  bool draining = false;
  auto* input = static_cast<double*>(pool->alloc(kBlock * 8));
  for (int32_t i = 0; i < kBlock; ++i)
    input[i] = (i % 17) / 17.0 - 0.5;

  auto regenerate = [&](int b) {
    zan::destroyFilterPoints(points[b], 0);
    if (draining)
      drain.drain();
    gens[b]->generateFilter(points[b], {&names, 3, values[b]}, &context, 48000);
    const zan::CKELDABlockSet* set = points[b][0].blockSet;
    auto* coefficients = static_cast<double*>(pool->alloc(5 * 8));
    points[b][0].copyCoefficients(coefficients);
    for (auto& channel : states) {
      if (!channel[b]) {
        channel[b] = pool->alloc(int32_t(set->stateSize));
        zan::runKELDABlock(&context, set->init, 0, channel[b], coefficients, 48000);
      } else {
        zan::runKELDABlock(&context, set->update, 0, channel[b], coefficients, 48000);
      }
    }
    zan::CAudioBufferPool::release(coefficients);
  };
  auto filter = [&](int32_t blocks) {
    for (int32_t k = 0; k < blocks; ++k)
      for (auto& channel : states) {
        void* previous = input;
        for (int b = 0; b < 3; ++b) {
          void* out = pool->alloc(kBlock * 8);
          zan::runKELDABlock3(&context, points[b][0].blockSet->process, kBlock, out, channel[b], previous);
          if (previous != input)
            zan::CAudioBufferPool::release(previous);
          previous = out;
        }
        zan::CAudioBufferPool::release(previous);
      }
  };
  auto script = [&] {
    for (int round = 0; round < 3; ++round) {
      for (int b = 0; b < 3; ++b) {
        values[b][0] *= 1.1; // a fade starts
        regenerate(b);
      }
      filter(2);
      for (int b = 0; b < 3; ++b) {
        values[b][1] *= 1.2; // queued behind it
        regenerate(b);
      }
      filter(12); // both fades run out, one of them inside a block
    }
  };
  for (int b = 0; b < 3; ++b)
    regenerate(b);
  script();
  drain.drain();
  draining = true;
  RealtimeProbe probe;
  script();
  const RealtimeViolations seen = probe.stop();
  drain.giveBack();
  expectNoViolations(seen, "filter regeneration and biquad blocks");

  zan::CAudioBufferPool::release(input);
  for (auto& channel : states)
    for (void* state : channel)
      zan::CAudioBufferPool::release(state);
  for (auto* gen : gens)
    zan::CObject::destroyObject(gen);
}

// Host automation reaches the parameters on the audio thread as normalised
// values, which the converters map.
using RealtimeConverters = zantest::ConverterWorld;

TEST_F(RealtimeConverters, MappingsOfEveryConverter)
{
  const zan::CAudioParamConverter* converters[] = {
      make("audio:cvt-bw", {}),
      make("audio:cvt-enum", {{"state-names", "Off;On"}}),
      make("audio:cvt-freq", {{"scale-power", "2"}}),
      make("audio:cvt-gain", {{"scale-threshold", "0.5"}}),
      make("audio:cvt-percent", {}),
      make("audio:cvt-real", {}),
      make("audio:cvt-text", {}),
      make("audio:cvt-time", {{"scale", "0.001"}}),
      make("audio:cvt-time", {{"scale", "1"}, {"is-log", "true"}}),
  };
  const zantest::Range desc(0.1, 20);
  double sum = 0;
  RealtimeProbe probe;
  for (const zan::CAudioParamConverter* cvt : converters)
    for (double n = 0; n <= 1; n += 0.125) {
      const double v = cvt->normalisedToValue(desc, 0, n);
      sum += cvt->valueToNormalised(desc, 0, v) + cvt->normalisedToDisplay(desc, 0, n) +
             cvt->displayToNormalised(desc, 0, v);
    }
  expectNoViolations(probe.stop(), "converter mappings");
  EXPECT_TRUE(sum == sum);
}

// The owner's side of an export slot: entries added and purged on the audio
// thread, under the slot's data mutex only (one lock per entry added, one
// per scan, one per entry released) once the name's queue exists.
TEST(RealtimeSafety, ExportSlotEntriesAddedAndPurged)
{
  constexpr int kEntries = 8;
  uint32_t id = 0;
  zan::CAudioVizSlotManager* manager = zan::CAudioVizSlotManager::acquireShared(id);
  zan::CAudioVizSlotManager::CSlot* slot = manager->acquireSlot(0, id);
  ASSERT_NE(slot, nullptr);
  zan::CAudioVizData* packets[kEntries];
  auto round = [&](double time) {
    for (zan::CAudioVizData* packet : packets)
      slot->addEntry("spectrum", packet, 1, time);
    slot->purge(time + 1.0);
  };
  for (zan::CAudioVizData*& packet : packets)
    packet = new zan::CAudioVizDataSpectrum();
  round(1.0); // makes the queue and stocks the pool
  for (zan::CAudioVizData*& packet : packets)
    packet = new zan::CAudioVizDataSpectrum();
  RealtimeProbe probe;
  round(2.0);
  const RealtimeViolations v = probe.stop();
  EXPECT_EQ(v.allocations, 0);
  EXPECT_EQ(v.io, 0);
  EXPECT_EQ(v.waits, 2 * kEntries + 1);
  manager->releaseSlot(0, id);
  zan::CAudioVizSlotManager::destroyShared();
}
