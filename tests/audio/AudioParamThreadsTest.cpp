// Producers on several threads and the audio thread's sub-blocks share the
// change queue: while processing runs nothing is lost and each parameter's
// changes arrive in the order they were made.

#include "tests/audio/ParamCollectorTestUtil.h"

#include <atomic>
#include <thread>

namespace zantest {
namespace {

using ParamQueueThreads = CollectorWorld;

TEST_F(ParamQueueThreads, ProducersAndTheConsumerLoseNothing)
{
  constexpr int kProducers = 4;
  constexpr int kChanges = 2000;
  zan::CAudioParam* params[kProducers];
  for (int i = 0; i < kProducers; ++i)
    params[i] = floatParam(("p" + std::to_string(i)).c_str(), "0");
  {
    // The flag is set under env->lock, the same lock the consumer loop below holds around
    // takeAudioQueue.
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int i = 0; i < kProducers; ++i)
    producers.emplace_back([&, i] {
      // Batches and single changes mix on the same queue.
      for (int v = 1; v <= kChanges; ++v) {
        // Every tenth value goes through a one-change batch handed to queueChangeList, and the
        // rest go through setValue. Each producer sends the values 1 to 2000 once each, in rising
        // order.
        if (v % 10 == 0) {
          zan::CAudioParamChangeList* batch = zan::CAudioParamChangeList::create();
          zan::CAudioParamChangeContext context;
          context.batch = batch;
          const double value = v;
          zan::CAudioParamValueSet s;
          // A default set writes group 0 from element 0. With truncate and count 1 it leaves
          // exactly this value.
          s.count = 1;
          s.truncate = true;
          s.layout = params[i]->getDefaults().getLayout();
          s.values = &value;
          params[i]->setValues(s, nullptr, &context);
          // The batch goes in by address, and destroy then runs on the pointer as queueChangeList
          // left it.
          collector->queueChangeList(&batch);
          zan::CAudioParamChangeList::destroy(batch);
        } else {
          params[i]->setValue(0, nullptr, nullptr, v);
        }
      }
      done.fetch_add(1);
    });

  // last holds each producer's last value seen. A record counts as in order only if it is exactly
  // one more than the last, so a lost, doubled or reordered change fails the check.
  int last[kProducers] = {};
  int records = 0;
  bool inOrder = true;
  for (;;) {
    // finished is read before the queue is taken. The pass that breaks out therefore still drains
    // everything queued before the last producer counted itself done.
    const bool finished = done.load() == kProducers;
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    if (list)
      for (const zan::CAudioParamQueuedChange* r = list->head; r; r = r->next) {
        for (int i = 0; i < kProducers; ++i)
          if (r->param == params[i]) {
            // Records of a parameter that belongs to no producer are counted but not checked.
            inOrder = inOrder && int(r->set.values[0]) == last[i] + 1;
            last[i] = int(r->set.values[0]);
          }
        ++records;
      }
    // The list is null when nothing was queued since the last pass.
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
    if (finished)
      break;
    std::this_thread::yield();
  }
  for (std::thread& t : producers)
    t.join();

  EXPECT_TRUE(inOrder);
  // 4 producers times 2000 changes gives 8000 records.
  EXPECT_EQ(records, kProducers * kChanges);
  for (int i = 0; i < kProducers; ++i) {
    EXPECT_EQ(last[i], kChanges) << i;
    // Applying the lists in the order they were taken leaves each audio-side value at 2000, the
    // last one sent.
    EXPECT_EQ(params[i]->getAudioValues().getGroupValues(0)[0], kChanges) << i;
  }
}

} // namespace
} // namespace zantest
