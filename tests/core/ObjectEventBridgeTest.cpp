/*
 * Tests the UI event bridge on the BridgeWorld fixture, where the ui object owns a bridge bound to
 * the loop and Probe children record the calls they receive. Events raised off the loop thread, or
 * with the tick flag set, are posted and delivered only when the loop runs, always on the loop
 * thread. Posted entries for destroyed listeners, or for listeners replaced under the same name,
 * are dropped. The tests also cover deferred release, reporting of delivery errors to the console,
 * the sequence counter shared by every bridge, detached and freed bridges, and the ending of idle
 * workers when a bridge object is destroyed.
 */
#include "tests/core/BridgeTestUtil.h"

#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/UI/UIEventBridge.h"

#include <thread>

using zan::CAttrList;
using zan::CError;
using zan::CObject;
using zan::CString;
using zantest::Call;
using zantest::firstLine;
using zantest::Probe;
using zantest::recorder;
using zantest::text;

namespace {

class EventBridge : public zantest::BridgeWorld
{
protected:
  // Runs the loop until n calls were recorded (or a generous time-out).
  bool runUntilCalls(size_t n)
  {
    // The predicate gets the target count through the void* argument; the time-out is built in
    // int64_t because 20 * 1000000000 overflows a 32-bit int.
    return loop.runUntil([](void* c) { return recorder().count() >= *static_cast<size_t*>(c); }, &n,
                         int64_t(20) * 1000000000);
  }
};

TEST_F(EventBridge, TheBridgeObjectBindsItsSubtreeToTheCreatingThread)
{
  Probe* p = probe(ui, "p");
  pthread_t thread{};
  zan::CObjectEventBridge* bridge = nullptr;
  // An object below ui reports ui as its bridge owner, and thread as the thread that created it;
  // root lies above any bridge and gets nullptr.
  EXPECT_EQ(p->getEventBridge(thread, bridge), ui);
  EXPECT_EQ(bridge, ui->getBridge());
  EXPECT_TRUE(pthread_equal(thread, pthread_self()));
  EXPECT_EQ(ui->getBridge()->getLoop(), &loop);
  EXPECT_EQ(root->getEventBridge(thread, bridge), nullptr);
}

TEST_F(EventBridge, AnEventRaisedOnAWorkerReachesTheListenerOnTheLoopThread)
{
  Probe* p = probe(ui, "p");
  CObject* sender = add(root, "engine");
  p->listenObject("engine", "changed", "ping");
  std::thread worker([&] {
    CAttrList params;
    params.findOrInsert("value")->value.setText("from-worker");
    EXPECT_EQ(firstLine(sender->runEventBridged("changed", params, false)), "");
  });
  worker.join();
  // Raised on another thread, the event is only queued; the probe runs when the loop is run.
  EXPECT_EQ(recorder().count(), 0u); // posted, not run
  ASSERT_TRUE(runUntilCalls(1));
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  const Call& c = calls[0];
  EXPECT_TRUE(pthread_equal(c.thread, pthread_self()));
  EXPECT_EQ(c.listener, "ui.p");
  EXPECT_EQ(c.sender, "engine");
  EXPECT_EQ(c.eventName, "changed");
  EXPECT_EQ(c.paramListener, "ui.p");
  // listenerId carries the listener's objectId as decimal text, which lets delivery tell apart
  // objects that share a name.
  EXPECT_EQ(c.listenerId, std::to_string(p->objectId));
  EXPECT_EQ(c.listenerProc, "ping");
  EXPECT_EQ(c.value, "from-worker");
}

TEST_F(EventBridge, TickIsPostedOnTheListenersOwnThreadAndRunsLater)
{
  Probe* p = probe(ui, "p");
  CObject* timer = add(ui, "timer");
  p->listenObject("ui.timer", "tick", "poke");
  // The true flag queues the event even on the loop thread; runPending returns how many entries it
  // processed.
  EXPECT_EQ(firstLine(timer->runEventBridged("tick", true)), "");
  EXPECT_EQ(recorder().count(), 0u);
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(recorder().take().size(), 1u);
  // Without the flag the same listener runs at once.
  EXPECT_EQ(firstLine(timer->runEventBridged("tick", false)), "");
  EXPECT_EQ(recorder().take().size(), 1u);
  EXPECT_EQ(loop.runPending(), 0);
}

TEST_F(EventBridge, PostedEventsForDestroyedOrReplacedListenersAreDropped)
{
  Probe* p = probe(ui, "p");
  Probe* gone = probe(ui, "gone");
  CObject* timer = add(ui, "timer");
  p->listenObject("ui.timer", "tick", "ping");
  gone->listenObject("ui.timer", "tick", "ping");
  const uint32_t oldId = p->objectId;
  EXPECT_EQ(firstLine(timer->runEventBridged("tick", true)), "");
  CObject::destroyObject(p);
  CObject::destroyObject(gone);
  Probe* again = probe(ui, "p");
  ASSERT_EQ(text(again->getFullName()), "ui.p");
  EXPECT_NE(again->objectId, oldId);
  // Both entries are processed, but neither is delivered: the new "ui.p" has a different objectId
  // from the one the entry was posted for.
  EXPECT_EQ(loop.runPending(), 2);
  EXPECT_EQ(recorder().count(), 0u);
}

TEST_F(EventBridge, ReleaseBridgedDestroysTheChildLaterOnTheLoopThread)
{
  CObject* child = add(ui, "child");
  add(child, "grandchild");
  CObject* other = add(ui, "other");
  // Destruction is deferred to the loop, so the child can still be found right afterwards.
  child->releaseBridged();
  EXPECT_EQ(ui->findObject("ui.child"), child);
  other->releaseBridged();
  // The entry queued for other is still processed by runPending but finds nothing to destroy.
  CObject::destroyObject(other); // gone before the loop runs: ignored
  EXPECT_EQ(loop.runPending(), 2);
  EXPECT_EQ(ui->findObject("ui.child"), nullptr);
  EXPECT_EQ(ui->children.count(), 0);

  // A root, or an object whose parent has no bridge: nothing happens.
  CObject* plain = add(root, "plain");
  // plain sits under root, which has no bridge, so nothing is queued.
  plain->releaseBridged();
  root->releaseBridged();
  EXPECT_EQ(loop.runPending(), 0);
  EXPECT_EQ(root->findObject("plain"), plain);
}

TEST_F(EventBridge, AHandlerFailureAtDeliveryReachesTheConsole)
{
  Probe* p = probe(ui, "p");
  p->onPing = [](Probe*, CAttrList&) -> CError* { return ZAN_ERROR_NEW(zan::gEmptyString, "Refused."); };
  CAttrList params;
  p->postEventBridged("someone", "ping", params);
  p->postEventBridged("someone", "no-such-event", params);
  console.lines.clear();
  // Both the handler's error and the unknown event are printed to the console; the last line names
  // the bridge source file.
  EXPECT_EQ(loop.runPending(), 2);
  ASSERT_GE(console.lines.size(), 2u);
  EXPECT_EQ(console.lines[0], "Refused.");
  bool unknown = false;
  for (const std::string& line : console.lines)
    unknown = unknown || line == "Unknown event 'no-such-event'.";
  EXPECT_TRUE(unknown);
  EXPECT_NE(console.lines.back().find("Sources/UI/UIEventBridge.cpp"), std::string::npos);
}

TEST_F(EventBridge, NumbersAreSharedAndADetachedBridgeTakesNoneAndDeliversNothing)
{
  Probe* p = probe(ui, "p");
  // A second bridge object, so the test can show that both bridges draw from one sequence counter.
  CObject* second = add(root, "second-ui", "ui:ui-event-bridge");
  Probe* q = probe(second, "q");
  CAttrList params;
  const uint32_t before = zan::CUIEventBridge::peekSequence();
  p->postEventBridged("x", "poke", params);
  q->postEventBridged("x", "poke", params);
  // Each post takes one number, whichever bridge it went to.
  EXPECT_EQ(zan::CUIEventBridge::peekSequence(), before + 2);

  // Pending events of a destroyed bridge object are dropped; its queued
  // numbers arrive later and find nothing.
  CObject::destroyObject(second);
  EXPECT_EQ(loop.runPending(), 2);
  // Both queued numbers are processed, yet only p's is delivered, because q's entry left with its
  // bridge.
  ASSERT_EQ(recorder().take().size(), 1u);

  ui->detachListeners();
  // Once detached, a post still succeeds but takes no number and queues nothing.
  EXPECT_EQ(firstLine(ui->getBridge()->postEvent(params)), "");
  EXPECT_EQ(zan::CUIEventBridge::peekSequence(), before + 2);
  EXPECT_EQ(loop.runPending(), 0);
}

TEST_F(EventBridge, FreeingThePostedEventsDropsWhatWaitsAndLaterPosts)
{
  Probe* p = probe(ui, "p");
  CAttrList params;
  p->postEventBridged("x", "poke", params);
  const uint32_t next = zan::CUIEventBridge::peekSequence();
  // Discards the waiting entry and unregisters the bridge, so the later post below takes no
  // number.
  zan::CUIEventBridge::freePostedEvents();
  // The queued number finds nothing; the bridge, no longer registered, takes
  // no number for a new post.
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_TRUE(recorder().take().empty());
  EXPECT_EQ(firstLine(ui->getBridge()->postEvent(params)), "");
  EXPECT_EQ(zan::CUIEventBridge::peekSequence(), next);
  EXPECT_EQ(loop.runPending(), 0);
}

} // namespace

namespace {

// Does nothing, so its thread goes idle as soon as it runs.
struct IdleJob : zan::CWorkerThread
{
  zan::CError* run() override { return nullptr; }
};

TEST_F(EventBridge, DestroyingABridgeEndsTheIdleWorkers)
{
  {
    zan::CWorkerThreadPool pool;
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(pool.runJob(new IdleJob), nullptr);
    pool.startAll();
    ASSERT_EQ(pool.waitAll(true), nullptr);
  }
  ASSERT_GE(zan::CWorkerThreadPool::countIdleThreads(), 2);
  CObject::destroyObject(add(root, "second-ui", "ui:ui-event-bridge"));
  // Destroying any bridge object ends every idle worker.
  EXPECT_EQ(zan::CWorkerThreadPool::countIdleThreads(), 0);
}

} // namespace
