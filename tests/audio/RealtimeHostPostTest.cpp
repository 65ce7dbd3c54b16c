// Host notifications posted into the collector's pending list. The audio
// thread takes the list's spin lock too, so no thread may take memory while
// it holds that lock: off the audio thread a full list is replaced by a
// larger one made outside it, and the audio thread's own posts take nothing.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Platform/HeldLocks.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"

#include <atomic>
#include <thread>

namespace zantest {
namespace {

using RealtimeHostPost = CollectorWorld;

bool holdsFrameworkLock()
{
  return zan::CHeldLocks::count() > 0;
}

TEST_F(RealtimeHostPost, PostsOffTheAudioThreadTakeNoMemoryUnderTheSpinLock)
{
  FakeHostBridge bridge;
  collector->setHostThread(pthread_self());
  constexpr int kPosts = 3000;
  auto postAll = [&] {
    for (int i = 0; i < kPosts; ++i)
      collector->postHostNotification(&bridge, uint32_t(i % 7), double(i));
  };
  // A first round leaves the pool's classes stocked, so the second never
  // refills one under the pool's own lock; the lists' larger blocks come
  // from the system every time.
  collector->beginParamUpdate();
  postAll();
  collector->endUpdate(0);
  bridge.edits.clear();
  collector->closeHostNotifications();
  collector = makeInstance("plugin2", &env);
  collector->setHostThread(pthread_self());

  collector->beginParamUpdate();
  // This thread holds no other framework lock: what is counted was taken
  // under the collector's spin lock.
  RealtimeProbe probe(&holdsFrameworkLock);
  postAll();
  const RealtimeViolations seen = probe.stop();
  collector->endUpdate(0);

  EXPECT_EQ(seen.allocations, 0) << "memory taken under a framework lock";
  ASSERT_EQ(bridge.edits.size(), size_t(kPosts));
  for (int i = 0; i < kPosts; ++i)
    ASSERT_EQ(bridge.edits[size_t(i)], (std::pair<uint32_t, double>{uint32_t(i % 7), double(i)})) << i;
}

TEST_F(RealtimeHostPost, AudioThreadPostsWhileTheHostThreadPostsAndDelivers)
{
  FakeHostBridge bridge;
  collector->setHostThread(pthread_self());
  collector->reserveHostNotifications(64);

  std::atomic<bool> stop{false};
  std::atomic<int> posted{0};
  std::atomic<bool> started{false};
  RealtimeViolations seen;
  std::thread audio([&] {
    zan::CAudioThreadScope scope;
    RealtimeProbe probe;
    started = true;
    for (int i = 0; i < 20000 && !stop.load(std::memory_order_relaxed); ++i) {
      collector->beginParamUpdate();
      collector->postHostGesture(&bridge, 100, zan::CAudioParamCollector::EHostGesture::kBegin);
      collector->postHostNotification(&bridge, 100, double(i));
      collector->postHostGesture(&bridge, 100, zan::CAudioParamCollector::EHostGesture::kEnd);
      collector->endUpdate(0);
      posted.store(i + 1, std::memory_order_release);
    }
    seen = probe.stop();
  });
  // The host thread posts runs long enough to outgrow its lists, and
  // delivers between them, from when the audio thread runs: a thread slow
  // to start must not find the rounds already over.
  const RealtimeDeadline deadline(kRealtimeWaitBound);
  while (!started && !deadline.passed())
    std::this_thread::yield();
  for (int round = 0; (round < 200 || posted.load(std::memory_order_acquire) == 0) &&
                      posted.load(std::memory_order_acquire) < 20000;
       ++round) {
    if (posted.load(std::memory_order_acquire) == 0 && deadline.passed()) {
      ADD_FAILURE() << "the audio thread posted nothing in " << kRealtimeWaitBound.count() << " s";
      break;
    }
    collector->beginParamUpdate();
    for (int i = 0; i < 100 + round; ++i)
      collector->postHostNotification(&bridge, 1, double(i));
    collector->endUpdate(0);
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  collector->deliverHostNotifications();

  expectNoViolations(seen, "audio thread posting host notifications");
  EXPECT_GT(posted.load(), 0);
  EXPECT_FALSE(collector->hasPendingHostNotifications());
}

} // namespace
} // namespace zantest
