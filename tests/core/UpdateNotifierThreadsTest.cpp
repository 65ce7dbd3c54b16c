// Listeners linked, notified and destroyed on different threads at once.

#include "Sources/Core/Objects/UpdateNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using zan::CUpdate;
using zan::CUpdateListener;
using zan::CUpdateNotifier;

namespace {

// A derived listener with state of its own that onUpdate uses: a notify
// reaching it while its destructor runs would use freed state or call the
// pure slot of the base.
struct OwningListener : zan::COwnedUpdateListener<std::atomic<int>>
{
  explicit OwningListener(std::atomic<int>* owner) : COwnedUpdateListener(owner), name(64, 'x') {}
  ~OwningListener() override { detach(); }
  void onUpdate(const CUpdate*) override
  {
    if (name.size() == 64)
      getOwner()->fetch_add(1, std::memory_order_relaxed);
  }
  std::string name;
};

TEST(UpdateNotifierThreads, ListenersComeAndGoWhileOthersNotify)
{
  zan::createLiveNotifierTable();
  {
    CUpdateNotifier notifier;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> notifiers;
    for (int t = 0; t < 2; ++t)
      notifiers.emplace_back([&] {
        const CUpdate update{nullptr, 1};
        while (!stop.load(std::memory_order_relaxed))
          notifier.notify(&update);
      });
    std::vector<std::thread> churn;
    for (int t = 0; t < 2; ++t)
      churn.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          auto listener = std::make_unique<OwningListener>(&calls);
          listener->setNotifier(&notifier, 1);
          if (i % 3 == 0)
            listener->setNotifier(&notifier, 2);
        }
      });
    for (auto& t : churn)
      t.join();
    stop = true;
    for (auto& t : notifiers)
      t.join();
    EXPECT_EQ(notifier.countListeners(1), 0u);
    EXPECT_EQ(notifier.countListeners(2), 0u);
  }
  zan::destroyLiveNotifierTable();
}

TEST(UpdateNotifierThreads, NotifiersDestroyedWhileListenersRelink)
{
  zan::createLiveNotifierTable();
  std::atomic<int> calls{0};
  OwningListener listener(&calls);
  for (int i = 0; i < 500; ++i) {
    auto notifier = std::make_unique<CUpdateNotifier>();
    CUpdateNotifier* target = notifier.get();
    listener.setNotifier(target, 3);
    std::thread relink([&listener, target] {
      for (int k = 0; k < 20; ++k)
        listener.setNotifier(target, uint64_t(k % 4));
    });
    const CUpdate update{nullptr, 3};
    notifier->notify(&update);
    notifier.reset(); // while the other thread may be relinking
    relink.join();
    // Whatever the relinking saw, the destroyed notifier left the live table,
    // so a late link to it files nothing.
    EXPECT_FALSE(CUpdateNotifier::isLive(target)) << "round " << i;
    listener.detach();
  }
  zan::destroyLiveNotifierTable();
}

} // namespace
