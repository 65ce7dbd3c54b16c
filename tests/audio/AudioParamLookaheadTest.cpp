// Look-aheads: the work for a change runs on the changing thread before the
// audio side can see the change, reading its own copies of the watched
// parameters; changes collected in a batch run it once, at the batch's
// hand-over.

#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamLookahead.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace zantest {
namespace {

// Notes, at each run, the mirrors' values and how many changes the audio
// queue held then.
class RecordingLookahead : public zan::CAudioParamLookahead
{
public:
  RecordingLookahead(zan::CAudioParamCollector* collector, zan::CAudioEnv* env)
      : zan::CAudioParamLookahead(collector), mCollector(collector), mEnv(env)
  {
  }
  ~RecordingLookahead() override { stopWatching(); }

  struct Run
  {
    std::vector<double> values;
    int queued;
  };
  std::vector<Run> runs;

protected:
  void prepareAhead() override
  {
    Run run;
    for (int32_t i = 0; i < watchedCount(); ++i)
      run.values.push_back(mirrorValue(i, 0, 0, -1.0));
    // The queue as the audio thread would take it now (the changes taken
    // here are dropped: the cases look at the order only).
    run.queued = 0;
    zan::CAudioParamChangeList* queue;
    {
      zan::CUnfairLockGuard spin(mEnv->lock);
      queue = mCollector->takeAudioQueue();
    }
    if (queue)
      for (const zan::CAudioParamQueuedChange* r = queue->head; r; r = r->next)
        ++run.queued;
    zan::CAudioParamChangeList::destroy(queue);
    runs.push_back(run);
  }

private:
  zan::CAudioParamCollector* mCollector;
  zan::CAudioEnv* mEnv;
};

using Lookahead = CollectorWorld;

// One value of a float parameter into context's batch.
void setIn(zan::CAudioParam* p, double v, zan::CAudioParamChangeContext& context)
{
  zan::CAudioParamValueSet set;
  set.count = 1;
  set.truncate = true;
  set.layout = p->getValues().getLayout();
  set.values = &v;
  p->setValues(set, nullptr, &context);
}

TEST_F(Lookahead, ASingleChangeRunsTheWorkBeforeItsCopyIsQueued)
{
  zan::CAudioParam* a = floatParam("plugin.a", "1");
  zan::CAudioParam* b = floatParam("plugin.b", "2");
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }
  RecordingLookahead lookahead(collector, env);
  EXPECT_EQ(lookahead.watch(a), 0);
  EXPECT_EQ(lookahead.watch(b), 1);
  EXPECT_EQ(lookahead.watch(a), 0) << "watched once";

  a->setValue(0, nullptr, nullptr, 5.0);
  b->setValue(0, nullptr, nullptr, 7.0);
  ASSERT_EQ(lookahead.runs.size(), 2u);
  EXPECT_EQ(lookahead.runs[0].values, (std::vector<double>{5.0, 2.0}));
  EXPECT_EQ(lookahead.runs[0].queued, 0) << "the work ran before the change left";
  EXPECT_EQ(lookahead.runs[1].values, (std::vector<double>{5.0, 7.0}));
  EXPECT_EQ(lookahead.runs[1].queued, 1) << "the first change was out, the second not yet";
}

TEST_F(Lookahead, ABatchRunsTheWorkOnceAtItsHandOver)
{
  zan::CAudioParam* a = floatParam("plugin.a", "1");
  zan::CAudioParam* b = floatParam("plugin.b", "2");
  zan::CAudioParam* other = floatParam("plugin.other", "3");
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }
  RecordingLookahead lookahead(collector, env);
  lookahead.watch(a);
  lookahead.watch(b);

  zan::CAudioParamChangeList* batch = zan::CAudioParamChangeList::create();
  zan::CAudioParamChangeContext context;
  context.batch = batch;
  setIn(a, 10.0, context);
  setIn(b, 11.0, context);
  setIn(other, 30.0, context);
  setIn(a, 12.0, context);
  EXPECT_TRUE(lookahead.runs.empty()) << "nothing before the hand-over";
  collector->queueChangeList(&batch);
  zan::CAudioParamChangeList::destroy(batch);
  ASSERT_EQ(lookahead.runs.size(), 1u);
  EXPECT_EQ(lookahead.runs[0].values, (std::vector<double>{12.0, 11.0}));
  EXPECT_EQ(lookahead.runs[0].queued, 0) << "the batch was not out yet";

  // A later hand-over without changes of its parameters runs nothing.
  zan::CAudioParamChangeList* unrelated = zan::CAudioParamChangeList::create();
  context.batch = unrelated;
  setIn(other, 4.0, context);
  collector->queueChangeList(&unrelated);
  zan::CAudioParamChangeList::destroy(unrelated);
  EXPECT_EQ(lookahead.runs.size(), 1u);
}

TEST_F(Lookahead, NothingReachesALookaheadThatStoppedWatching)
{
  zan::CAudioParam* a = floatParam("plugin.a", "1");
  auto lookahead = std::make_unique<RecordingLookahead>(collector, env);
  lookahead->watch(a);
  // Deferred by a batch, then gone before the hand-over.
  zan::CAudioParamChangeList* batch = zan::CAudioParamChangeList::create();
  zan::CAudioParamChangeContext context;
  context.batch = batch;
  setIn(a, 9.0, context);
  lookahead.reset();
  collector->queueChangeList(&batch);
  zan::CAudioParamChangeList::destroy(batch);
  a->setValue(0, nullptr, nullptr, 3.0);
  runSubBlock();
  EXPECT_EQ(zan::CAudioParam::readValue(a->getAudioValues(), 0, 0), 3.0);
}

} // namespace
} // namespace zantest
