// The wrapper's per-sub-block step on the audio thread: the queue taken
// under the environment's spin lock, applied after it, destroyed there,
// while another thread keeps changing the parameter. Once the audio values
// have their size, nothing comes from the system and no mutex is waited on.

#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"

#include <atomic>
#include <thread>

namespace zantest {
namespace {

using RealtimeParamQueue = CollectorWorld;

TEST_F(RealtimeParamQueue, SubBlocksApplyChangesQueuedByAnotherThread)
{
  zan::CAudioParam* p = floatParam("p", "0");
  const zan::CAudioParamStorage* values = nullptr;
  uint8_t changed = 0;
  uint32_t mask = 0;
  p->addAudioWatch(&values, &changed, &mask, -1, -1);
  UpdateRecorder listener(collector, p); // a listener, as a host parameter would be
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }

  RealtimeProducer producer(1 << 22, [&](int i) {
    p->setValue(0, nullptr, nullptr, double(i));
    if (listener.seen.size() > 64) {
      zan::CAudioParamLock lock(p, nullptr);
      listener.seen.clear();
    }
    return true;
  });

  int records = 0;
  double last = 0;
  bool inOrder = true;
  auto subBlock = [&] {
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      env->positionTime = env->processedTime;
      list = collector->takeAudioQueue();
    }
    if (list)
      for (const zan::CAudioParamQueuedChange* r = list->head; r; r = r->next) {
        inOrder = inOrder && r->set.values[0] > last;
        last = r->set.values[0];
        ++records;
      }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
    changed = 0;
    mask = 0;
    zan::CUnfairLockGuard spin(env->lock);
    env->processedTime += 64 / env->sampleRate;
  };

  ASSERT_TRUE(producer.stepUntilProduced(100, subBlock, "sub-blocks before the probe"));
  // A loaded machine may starve the producer: keep going until enough
  // records arrived while the probe watches.
  RealtimeProbe probe;
  for (int i = 0; i < 10000 || (records <= 100 && i < 10000000); ++i)
    subBlock();
  const RealtimeViolations seen = probe.stop();
  producer.stop();
  subBlock();

  expectNoViolations(seen, "sub-blocks applying queued changes");
  EXPECT_TRUE(inOrder);
  EXPECT_GT(records, 100);
  EXPECT_EQ(values->getGroupValues(0)[0], double(producer.produced()));
}

} // namespace
} // namespace zantest
