// The update notifier and listener: stripes of the live table, filing by key,
// and destruction in either order.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/UpdateNotifier.h"

#include <gtest/gtest.h>

#include <vector>

using zan::CUpdate;
using zan::CUpdateListener;
using zan::CUpdateNotifier;

namespace {

// Records each update pointer in delivery order. Its destructor detaches, so no notify reaches it
// once it is gone.
struct RecordingListener : CUpdateListener
{
  std::vector<const CUpdate*> seen;
  ~RecordingListener() override { detach(); }
  void onUpdate(const CUpdate* update) override { seen.push_back(update); }
};

// Files every listener under twice the key it asks for.
struct DoublingNotifier : CUpdateNotifier
{
  ~DoublingNotifier() override { retire(); }
  // setNotifier files the listener under the value returned here, not under the key it asked for.
  uint64_t getUpdateKey(uint64_t requested) override { return requested * 2; }
};

class UpdateNotifierTest : public ::testing::Test
{
protected:
  // Every test needs the live-notifier table, and a notifier that is not in it files nothing; the
  // table is destroyed after each test.
  void SetUp() override { zan::createLiveNotifierTable(); }
  void TearDown() override { zan::destroyLiveNotifierTable(); }
};

TEST(UpdateNotifierStripe, HashOfTheAddressPicksOneOf64)
{
  // Fixed values pin the hash, so a change to its mixing shows up here.
  EXPECT_EQ(zan::getNotifierStripe(0), 57u);
  EXPECT_EQ(zan::getNotifierStripe(0x1000), 17u);
  // Neighbouring blocks spread over the stripes.
  std::vector<int> used(64, 0);
  // This walks 1024 addresses 64 bytes apart, and each of the 64 stripes must get at least one of
  // them.
  for (uintptr_t p = 0x10000; p < 0x10000 + 64 * 1024; p += 64)
    ++used[zan::getNotifierStripe(p)];
  for (int count : used)
    EXPECT_GT(count, 0);
}

TEST_F(UpdateNotifierTest, NotifyReachesTheListenersOfTheKeyOnly)
{
  CUpdateNotifier notifier;
  RecordingListener zero, five, otherFive;
  zero.setNotifier(&notifier, 0);
  five.setNotifier(&notifier, 5);
  otherFive.setNotifier(&notifier, 5);

  notifier.notify(nullptr); // a null record is key 0
  ASSERT_EQ(zero.seen.size(), 1u);
  EXPECT_EQ(zero.seen[0], nullptr);
  EXPECT_TRUE(five.seen.empty());

  // Key 5 reaches both listeners filed under 5 and not the one under 0.
  const CUpdate update{&zero, 5};
  notifier.notify(&update);
  ASSERT_EQ(five.seen.size(), 1u);
  EXPECT_EQ(five.seen[0], &update);
  EXPECT_EQ(otherFive.seen.size(), 1u);
  EXPECT_EQ(zero.seen.size(), 1u);

  // Key 9 has no listeners, so nothing is delivered and the total stays at three.
  const CUpdate nobody{nullptr, 9};
  notifier.notify(&nobody);
  EXPECT_EQ(zero.seen.size() + five.seen.size() + otherFive.seen.size(), 3u);
}

TEST_F(UpdateNotifierTest, LinkingFilesOnceAndMovesBetweenKeysAndNotifiers)
{
  CUpdateNotifier first, second;
  RecordingListener listener;
  listener.setNotifier(&first, 3);
  // Linking again with the same notifier and key files nothing new.
  listener.setNotifier(&first, 3);
  EXPECT_EQ(first.countListeners(3), 1u);

  // Changing the key moves the entry, and the count under the old key drops to zero.
  listener.setNotifier(&first, 4);
  EXPECT_EQ(first.countListeners(3), 0u);
  EXPECT_EQ(first.countListeners(4), 1u);

  listener.setNotifier(&second, 4);
  EXPECT_EQ(first.countListeners(4), 0u);
  EXPECT_EQ(second.countListeners(4), 1u);
  EXPECT_EQ(listener.getNotifier(), &second);

  listener.detach();
  EXPECT_EQ(second.countListeners(4), 0u);
  EXPECT_EQ(listener.getNotifier(), nullptr);
}

TEST_F(UpdateNotifierTest, TheNotifierChoosesTheFilingKey)
{
  DoublingNotifier notifier;
  RecordingListener listener;
  listener.setNotifier(&notifier, 21);
  // Asked for 21, filed under 42.
  EXPECT_EQ(listener.getKey(), 42u);
  EXPECT_EQ(notifier.countListeners(42), 1u);
  const CUpdate update{nullptr, 42};
  notifier.notify(&update);
  EXPECT_EQ(listener.seen.size(), 1u);
}

TEST_F(UpdateNotifierTest, EitherSideMayBeDestroyedFirst)
{
  // Both orders of destruction must give back every pool block they took.
  const uint64_t blocksBefore = zan::CMemPool::countLiveBlocks();
  {
    // Notifier first: the listener is unlinked and its destructor leaves the
    // freed notifier alone.
    auto* notifier = new DoublingNotifier();
    RecordingListener listener;
    listener.setNotifier(notifier, 1);
    delete notifier;
    EXPECT_EQ(listener.getNotifier(), nullptr);
    // Setting null after the notifier went must leave the freed notifier untouched.
    listener.setNotifier(nullptr, 0);
  }
  {
    // Listener first: it leaves the notifier's set, and the key entry goes.
    CUpdateNotifier notifier;
    auto* listener = new RecordingListener();
    listener->setNotifier(&notifier, 7);
    delete listener;
    EXPECT_EQ(notifier.countListeners(7), 0u);
    // Notifying key 0 and the departed listener's key 7 reaches nothing that was freed.
    notifier.notify(nullptr);
    const CUpdate update{nullptr, 7};
    notifier.notify(&update);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocksBefore);
}

TEST_F(UpdateNotifierTest, ANotifierThatIsNotLiveFilesNothing)
{
  RecordingListener listener;
  alignas(CUpdateNotifier) unsigned char storage[sizeof(CUpdateNotifier)];
  // Placement new followed by an explicit destructor call gives an address that held a notifier
  // but is no longer live.
  auto* gone = new (storage) CUpdateNotifier();
  gone->~CUpdateNotifier();
  EXPECT_FALSE(CUpdateNotifier::isLive(gone));
  // Only the address is compared; the notifier is neither asked nor touched.
  listener.setNotifier(gone, 5);
  EXPECT_EQ(listener.getNotifier(), gone);
  EXPECT_EQ(listener.getKey(), 0u);
  listener.clearNotifier();
  EXPECT_EQ(listener.getNotifier(), nullptr);
}

} // namespace
