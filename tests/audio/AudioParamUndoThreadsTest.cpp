// Moves through the undo history against a registry-like thread: the moves
// change parameters whose listener takes the "registry" mutex, while the
// other thread takes the undo mutex under that same mutex. Neither may wait
// on the other for good.

#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ParamUndoTestUtil.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace zantest {
namespace {

// A registry's name listener: takes the registry mutex inside the
// parameter's lock.
class RegistryListener : public zan::CUpdateListener
{
public:
  RegistryListener(zan::CAudioParam* param, std::mutex* registry) : mRegistry(registry)
  {
    setNotifier(param->getCollector(), uint64_t(uintptr_t(param)));
  }
  ~RegistryListener() override { detach(); }
  void onUpdate(const zan::CUpdate*) override
  {
    std::lock_guard<std::mutex> guard(*mRegistry);
    ++heard;
  }
  int heard = 0; // under the registry mutex

private:
  std::mutex* mRegistry;
};

using UndoThreads = CollectorWorld;

TEST_F(UndoThreads, MovesAndRegistryOperationsNeverWaitOnEachOther)
{
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kUndoTestTypes)), "");
  zan::CObject* child = nullptr;
  ASSERT_EQ(firstLine(root->findChild("plugin")->addChild(child, "test:param-undo", "undo", false)), "");
  set(child, "undo-count-max", "8", false);
  set(child, "param-collector", "^param-collector", false);
  ASSERT_EQ(firstLine(child->init()), "");
  auto* undo = dynamic_cast<TestUndo*>(child);
  zan::CAudioParam* p = floatParam("plugin.p", "0");
  infos.back()->setRegistryFlags(true, true, false);

  std::mutex registry;
  RegistryListener listener(p, &registry);
  auto submitStep = [&](double v) {
    zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("step", false, 0);
    zan::CAudioParamChangeContext context;
    context.undoData = entry;
    zan::CAudioParamValueSet set;
    set.count = 1;
    set.truncate = true;
    set.layout = p->getValues().getLayout();
    set.values = &v;
    set.changer = entry;
    p->setValues(set, nullptr, &context);
    std::lock_guard<std::mutex> guard(registry);
    undo->submitUndoData(entry);
  };
  for (int i = 1; i <= 8; ++i)
    submitStep(i);

  constexpr int kRounds = 1000;
  std::atomic<bool> moving{true};
  std::thread registryThread([&] {
    zan::CAudioParamUndo::CHistorySlot parked;
    zan::CStringArray names;
    int32_t position = 0;
    for (int i = 0; moving.load(); ++i) {
      std::lock_guard<std::mutex> guard(registry);
      std::this_thread::yield(); // a registry works a while under its mutex
      undo->getHistory(names, position);
      undo->copyHistory(parked);
      if (i % 50 == 0)
        undo->exchangeHistory(parked, parked);
    }
  });
  for (int i = 0; i < kRounds; ++i)
    undo->setHistoryPos(i % 2 ? 8 : 0, true);
  moving = false;
  registryThread.join();
  for (int i = 0; i < kRounds / 10; ++i)
    submitStep(100 + i);

  zan::CStringArray names;
  int32_t position = -1;
  undo->getHistory(names, position);
  EXPECT_EQ(names.count(), 9);
  EXPECT_EQ(position, 8);
  std::lock_guard<std::mutex> guard(registry);
  EXPECT_GT(listener.heard, 0);
}

} // namespace
} // namespace zantest
