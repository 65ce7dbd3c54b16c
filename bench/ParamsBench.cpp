// Parameter changes on their way to the audio thread. setValues: one float
// element, one listener, into a running queue (every change kept), the
// queue drained by the audio side's step every 256 changes; beside it the
// least a locked hand-over costs: a mutex-guarded vector push of the value.
// applyAudioChanges: 128 records of 128 parameters, each parameter watched
// twice, as a sub-block applies them; the figure is ns per record.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Number of parameters in applyRecordsWithTwoWatches: one record and two watches each, so 256
// watcher slots, and the items figure is iterations times 128.
constexpr int kRecords = 128;

// One instance: an environment and a collector in a tree of their own.
struct Instance
{
  // The notifier table, the object class and the registered creators are set up before the root
  // and its children are created by type name; each call that returns an error goes through check,
  // so a failed step aborts instead of timing a half-built tree.
  Instance()
  {
    zan::createLiveNotifierTable();
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(zan::CCreatorRegistry::registerCreators(table));
    root = zan::CObject::createObject();
    root->initRoot(zan::CObjectTree::create());
    zan::CObject* e = nullptr;
    check(root->addChild(e, "audio:audio-env", "audio-env", false));
    zan::CObject* c = nullptr;
    check(root->addChild(c, "audio:param-collector", "param-collector", false));
    // The collector's "env" attribute is set before c->init(), so init runs with it already in
    // place.
    check(c->setAttribute("env", "^audio-env", false));
    check(c->init());
    env = static_cast<zan::CAudioEnv*>(e);
    collector = dynamic_cast<zan::CAudioParamCollector*>(c);
    // The shared info's defaults get one value, kZero, across the whole storage with truncate set;
    // every parameter handed this info by param() points at these same defaults.
    zan::CAudioParamValueSet whole;
    whole.group = zan::CAudioParamValueSet::kWholeStorage;
    whole.count = 1;
    whole.truncate = true;
    whole.values = &kZero;
    info.defaults().applyValues(whole);
    env->processingActive = true;
  }
  // Tears down in the reverse order of the constructor: the tree first, then the creator registry,
  // then the notifier table.
  ~Instance()
  {
    zan::CObject::destroyObject(root);
    zan::CCreatorRegistry::reset();
    zan::destroyLiveNotifierTable();
  }

  // A null error means success; any other error is printed and the process aborts.
  static void check(zan::CError* e)
  {
    if (!e)
      return;
    zan::CError::print(e);
    std::abort();
  }

  // Looks the parameter up by name and attaches the shared info through a context with applyNow
  // set and no batch.
  zan::CAudioParam* param(const std::string& name)
  {
    zan::CAudioParam* p = collector->findParam(name.c_str());
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    p->setInfo(&info, nullptr, &context);
    return p;
  }

  // Only the take of the queued list happens under the environment's unfair lock; the list is
  // applied and destroyed after the guard's scope ends, so that work runs outside the lock.
  void drain()
  {
    zan::CAudioParamChangeList* list;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
  }

  // Static storage so its address can serve as the one-element value array in the constructor.
  static constexpr double kZero = 0.0;
  zan::CAudioParamInfo info;
  zan::CObject* root = nullptr;
  zan::CAudioEnv* env = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
};

struct Counting : zan::CUpdateListener
{
  // Detaches on destruction, so the notifier is not left pointing at a destroyed listener.
  ~Counting() override { detach(); }
  void onUpdate(const zan::CUpdate*) override { ++calls; }
  uint64_t calls = 0;
};

void setValuesRunningQueue(benchmark::State& state)
{
  Instance instance;
  zan::CAudioParam* p = instance.param("plugin.level");
  Counting listener;
  // The listener's key is the parameter's address, widened to uint64_t.
  listener.setNotifier(instance.collector, uint64_t(uintptr_t(p)));
  double v = 0;
  int pending = 0;
  for (auto _ : state) {
    // v grows by one on each call (1, 2, 3, ...), so no set repeats the value before it.
    p->setValue(0, nullptr, nullptr, v += 1);
    // Drains every 256 sets: after 1000 iterations the drains ran at 256, 512 and 768, and the
    // drain after the loop takes the last 232.
    if (++pending == 256) {
      instance.drain();
      pending = 0;
    }
  }
  instance.drain();
  state.SetItemsProcessed(int64_t(state.iterations()));
  // The call count is marked as used, so the listener's work cannot be dropped.
  benchmark::DoNotOptimize(listener.calls);
}

void lockedVectorReference(benchmark::State& state)
{
  std::mutex mutex;
  std::vector<double> queue;
  // Reserved at 256 and cleared at 256, so push_back never reallocates; clear keeps the capacity.
  queue.reserve(256);
  double v = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      queue.push_back(v += 1);
    }
    if (queue.size() == 256)
      queue.clear();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void applyRecordsWithTwoWatches(benchmark::State& state)
{
  Instance instance;
  struct Watcher
  {
    const zan::CAudioParamStorage* values;
    uint8_t changed;
    uint32_t mask;
  };
  // Sized once for all 256 watchers and never resized, so the addresses passed to addAudioWatch
  // stay valid.
  std::vector<Watcher> watchers(2 * kRecords);
  std::vector<zan::CAudioParam*> params;
  for (int i = 0; i < kRecords; ++i) {
    params.push_back(instance.param("plugin.p" + std::to_string(i)));
    for (int w = 0; w < 2; ++w) {
      Watcher& x = watchers[size_t(2 * i + w)];
      // The two watches on each parameter differ only in the last two arguments: -1, -1 for the
      // first and 0, 0 for the second.
      params.back()->addAudioWatch(&x.values, &x.changed, &x.mask, w == 0 ? -1 : 0, w == 0 ? -1 : 0);
    }
  }
  // Whatever the setup queued goes through first, so the timed list holds only the records built
  // below.
  instance.drain();
  zan::CAudioParamChangeList* list = zan::CAudioParamChangeList::create();
  zan::CAudioParamChangeContext context;
  // With the list as the context's batch, each of the 128 setValues calls below goes into list.
  context.batch = list;
  for (int i = 0; i < kRecords; ++i) {
    // Parameter i gets 0.5 + i; parameter 3, for example, gets 3.5.
    const double value = 0.5 + i;
    zan::CAudioParamValueSet s;
    s.count = 1;
    s.layout = instance.info.getLayout();
    s.values = &value;
    params[size_t(i)]->setValues(s, nullptr, &context);
  }
  for (auto _ : state) {
    // The same list is applied on every iteration and only destroyed after the loop.
    zan::CAudioParamCollector::applyAudioChanges(list);
    benchmark::ClobberMemory();
  }
  zan::CAudioParamChangeList::destroy(list);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
  // Seconds per record, printed with its SI prefix (n).
  state.counters["per_record"] = benchmark::Counter(
      double(kRecords), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(setValuesRunningQueue);
BENCHMARK(lockedVectorReference);
BENCHMARK(applyRecordsWithTwoWatches);
BENCHMARK_MAIN();
