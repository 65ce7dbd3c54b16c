// How long the audio thread waits for the locks it may take while another
// thread sets host parameters flat out: the two on one core and on two, the
// audio thread at normal priority and at SCHED_FIFO where the machine allows
// it. Per lock, the longest wait of one process() call, printed and recorded
// as test properties: figures to read, not limits (the machine's load sets
// them as much as the code). The case checks what the probe saw.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "tests/LackingSkip.h"
#include "tests/audio/EffectTestUtil.h"
#include "tests/audio/RealtimeAudioLocks.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RandomAutomationBlocks.h"
#include "tests/audio/RealtimeProducer.h"
#include "tests/tools/ProductTestUtil.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/helpers/IPtr.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zantest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using RealtimeLockWaits = ProductWorld;

bool pinThisThread(int cpu)
{
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

TEST_F(RealtimeLockWaits, LongestWaitPerCallWithAProducerOnTheSameCoreAndAnother)
{
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed))
      cpus.push_back(c);
  ASSERT_FALSE(cpus.empty());

  ProcessingEffects effects;
  zan::CAudioWrapperVST3* effect = effects.make(48000.0, kSample32);
  ASSERT_NE(effect, nullptr);
  zan::CAudioExtParamList* list = effect->extParamList;
  const int32 params = list->count();
  RandomAutomationBlocks blocks(effect, 11);
  auto call = [&] { return blocks.play(); };
  ASSERT_EQ(call(), kResultOk);

  struct Scenario
  {
    const char* name;
    bool sameCore;
    bool fifo;
  };
  const Scenario scenarios[] = {{"same_core", true, false},
                                {"other_core", false, false},
                                {"same_core_fifo", true, true},
                                {"other_core_fifo", false, true}};
  constexpr int kCalls = 3000;
  auto waits = std::make_unique<RealtimeWaitLog>();
  bool oneProcessor = false, fifoRefused = false;
  std::string leftOut;
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    if (!s.sameCore && cpus.size() < 2) {
      std::printf("lock waits, %s: one processor only, left out\n", s.name);
      RecordProperty(std::string(s.name) + "_left_out", "one processor only");
      oneProcessor = true;
      leftOut += std::string(leftOut.empty() ? "" : ", ") + s.name;
      continue;
    }
    const int audioCpu = cpus[0];
    const int producerCpu = s.sameCore ? cpus[0] : cpus[1];
    std::mt19937 values(3);
    RealtimeProducer producer(1 << 24, [&](int i) {
      if (i == 1)
        pinThisThread(producerCpu);
      list->at(1 + i % (params - 1))->setNormalized(std::uniform_real_distribution<double>(0.0, 1.0)(values));
      return true;
    }, true);
    ASSERT_TRUE(producer.stepUntilProduced(100, [] { std::this_thread::yield(); }, "the producer's start"));

    bool pinned = false;
    int fifoError = 0;
    int calls = 0;
    RealtimeViolations seen;
    std::thread audio([&] {
      pinned = pinThisThread(audioCpu);
      if (s.fifo) {
        sched_param priority{};
        priority.sched_priority = 10;
        fifoError = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
      }
      for (int i = 0; i < 16; ++i)
        call();
      const RealtimeDeadline deadline(std::chrono::seconds(20));
      RealtimeProbe probe(waits.get());
      for (; calls < kCalls && !deadline.passed(); ++calls) {
        call();
        realtimeCallEnded();
      }
      seen = probe.stop();
    });
    audio.join();
    producer.stop();
    EXPECT_TRUE(pinned);
    if (s.fifo && fifoError != 0) {
      std::printf("lock waits, %s: SCHED_FIFO not allowed here (%s)\n", s.name, std::strerror(fifoError));
      RecordProperty(std::string(s.name) + "_left_out", "SCHED_FIFO not allowed");
      fifoRefused = true;
      leftOut += std::string(leftOut.empty() ? "" : ", ") + s.name + " (" + std::strerror(fifoError) + ")";
      continue;
    }
    EXPECT_EQ(seen.allocations, 0);
    expectOnlyAudioThreadLocks(seen, s.name);
    std::printf("lock waits, %s: %d calls of 256 samples, %d changes by the other thread\n", s.name, calls,
                producer.produced());
    for (const AudioThreadLock& lock : kAudioThreadLocks) {
      const RealtimeWaitFigures f = waitFigures(seen, *waits, lock.name);
      if (f.count == 0)
        continue;
      std::printf("  %s: %lld waits, longest per call %.1f us, longest %.1f us, 99.9th percentile %.1f us\n",
                  lock.name, static_cast<long long>(f.count), double(f.longestPerCallNs) / 1000.0,
                  double(f.longestNs) / 1000.0, double(f.p999Ns) / 1000.0);
      std::string key = std::string(s.name) + "." + lock.name;
      for (char& c : key)
        if (c == ' ')
          c = '_';
      RecordProperty(key + ".longest_per_call_us", std::to_string(double(f.longestPerCallNs) / 1000.0));
      RecordProperty(key + ".longest_us", std::to_string(double(f.longestNs) / 1000.0));
      RecordProperty(key + ".waits", std::to_string(f.count));
    }
    const std::vector<std::string> names = lockNames(seen);
    EXPECT_NE(std::find(names.begin(), names.end(), "parameter mutex"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "collector update spin lock"), names.end());
  }
  if (const std::string lacking = lackingNames({{fifoRefused, "SCHED_FIFO"}, {oneProcessor, "a second processor"}});
      !lacking.empty())
    ZAN_SKIP_LACKING(lacking) << "left out: " << leftOut;
}

} // namespace
} // namespace zantest
