#include "tests/core/EventTestUtil.h"

#include <algorithm>

using zan::CAttrList;
using zan::CError;
using zan::CObject;
using zan::CString;
using zantest::Call;
using zantest::firstLine;
using zantest::param;
using zantest::Probe;
using zantest::recorder;
using zantest::text;

namespace {

class ObjectEvents : public zantest::EventWorld
{
protected:
  // Two probes under the hub in ascending address order.
  void makePair(const char* a, const char* b)
  {
    first = probe(hub, a);
    second = probe(hub, b);
    if (second < first)
      std::swap(first, second);
  }

  Probe* first = nullptr;
  Probe* second = nullptr;
};

TEST_F(ObjectEvents, RunEventRunsOwnHandlersAndReportsUnknownNames)
{
  Probe* p = probe(hub, "p");
  CAttrList params;
  params.findOrInsert("value")->value.setText("x");
  EXPECT_EQ(firstLine(p->runEvent("ping", params)), "");
  EXPECT_EQ(firstLine(p->runEvent("poke")), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].value, "x");
  EXPECT_EQ(calls[1].proc, "poke");

  // Both forms add one location line with the object's name, no more.
  p->onPing = [](Probe*, CAttrList&) -> CError* { return ZAN_ERROR_NEW(zan::gEmptyString, "Refused."); };
  struct Case
  {
    const char* event;
    bool withParams;
    const char* message;
    size_t lineCount;
  };
  for (const Case& c : {Case{"nope", true, "Unknown event 'nope'.", 2}, Case{"nope", false, "Unknown event 'nope'.", 2},
                        Case{"ping", true, "Refused.", 3}, Case{"ping", false, "Refused.", 3}}) {
    CAttrList none;
    CError* report = c.withParams ? p->runEvent(c.event, none) : p->runEvent(c.event);
    ASSERT_NE(report, nullptr) << c.event;
    const auto lines = zantest::linesOf(report);
    ASSERT_EQ(lines.size(), c.lineCount) << c.event << " " << c.withParams;
    EXPECT_NE(lines.back().find("// hub.p"), std::string::npos);
    EXPECT_EQ(firstLine(report), c.message);
  }
  recorder().take();
}

TEST_F(ObjectEvents, ListenerOnTheRaisingThreadRunsBeforeReturnInAddressOrder)
{
  makePair("a", "b");
  CObject* sender = add(root, "sender");
  second->listenObject("sender", "changed", "ping");
  first->listenObject("sender", "changed", "ping");
  EXPECT_EQ(raise(sender, "changed", "one"), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].listener, text(first->getFullName()));
  EXPECT_EQ(calls[1].listener, text(second->getFullName()));
  for (const Call& c : calls) {
    EXPECT_EQ(c.sender, "sender");
    EXPECT_EQ(c.eventName, "changed");
    EXPECT_EQ(c.value, "one");
    EXPECT_EQ(c.paramListener, "<none>"); // a direct call is not posted
  }
  EXPECT_TRUE(bridge.posts.empty());
}

TEST_F(ObjectEvents, AlwaysPostPostsEvenOnTheListenersOwnThread)
{
  Probe* p = probe(hub, "p");
  CObject* timer = add(root, "timer");
  p->listenObject("timer", "tick", "poke");
  EXPECT_EQ(raise(timer, "tick", "v", true), "");
  EXPECT_EQ(recorder().count(), 0u);
  ASSERT_EQ(bridge.posts.size(), 1u);
  CAttrList& posted = bridge.posts[0];
  EXPECT_EQ(param(posted, "sender"), "timer");
  EXPECT_EQ(param(posted, "event-name"), "tick");
  EXPECT_EQ(param(posted, "listener"), "hub.p");
  EXPECT_EQ(posted.find("listener-id")->value.getInt(), int32_t(p->objectId));
  EXPECT_EQ(param(posted, "listener-proc"), "poke");
}

TEST_F(ObjectEvents, RaisingWithoutListenersLeavesTheParametersAlone)
{
  CObject* sender = add(root, "sender");
  CAttrList p;
  EXPECT_EQ(firstLine(sender->runEventBridged("changed", p, false)), "");
  EXPECT_TRUE(p.isEmpty());
}

TEST_F(ObjectEvents, ListenersWithoutBridgeAreSkipped)
{
  Probe* outside = probe(root, "outside"); // no bridge above it
  Probe* inside = probe(hub, "inside");
  CObject* sender = add(root, "sender");
  outside->listenObject("sender", "changed", "ping");
  inside->listenObject("sender", "changed", "ping");
  EXPECT_EQ(raise(sender, "changed"), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].listener, "hub.inside");
}

TEST_F(ObjectEvents, SubscriptionRules)
{
  Probe* p = probe(hub, "p");
  CObject* sender = add(root, "sender");

  // A second subscription of the pair keeps the first handler.
  p->listenObject("sender", "changed", "poke");
  p->listenObject("sender", "changed", "ping");
  EXPECT_EQ(raise(sender, "changed"), "");
  auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].proc, "poke");

  // An unknown handler is a console line and no subscription.
  console.lines.clear();
  p->listenObject("sender", "other", "missing");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Event handler 'missing' not found in listenObject(). // hub.p");
  EXPECT_EQ(raise(sender, "other"), "");
  EXPECT_EQ(recorder().count(), 0u);

  // Ending a pair never subscribed changes nothing; ending the real one stops it.
  p->unlistenObject("sender", "never");
  p->unlistenObject("nobody", "changed");
  EXPECT_EQ(raise(sender, "changed"), "");
  EXPECT_EQ(recorder().take().size(), 1u);
  p->unlistenObject("sender", "changed");
  EXPECT_EQ(raise(sender, "changed"), "");
  EXPECT_EQ(recorder().count(), 0u);
  EXPECT_EQ(root->tree->countSenders(), 0u);
  EXPECT_EQ(p->listenMap.count(), 0u);
}

TEST_F(ObjectEvents, ConsoleLineWithoutFullNameHasNoContext)
{
  CObject* loose = CObject::createObject();
  loose->initRoot(nullptr);
  loose->listenObject("x", "y", "missing");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Event handler 'missing' not found in listenObject().");
  CObject::destroyObject(loose);
}

TEST_F(ObjectEvents, ObjectsOutsideAnyTreeSubscribeAndRaiseWithoutEffect)
{
  CObject* loose = CObject::createObject();
  loose->initRoot(nullptr);
  loose->listenObject("x", "y", "release-child-bridged");
  EXPECT_EQ(loose->listenMap.count(), 1u);
  CAttrList p;
  EXPECT_EQ(firstLine(loose->runEventBridged("y", p, false)), "");
  EXPECT_TRUE(p.isEmpty());
  CObject::destroyObject(loose);
}

TEST_F(ObjectEvents, SubscriptionsOutliveTheSender)
{
  Probe* p = probe(hub, "p");
  p->listenObject("sender", "changed", "ping");
  CObject::destroyObject(add(root, "sender"));
  CObject* again = add(root, "sender");
  EXPECT_EQ(raise(again, "changed"), "");
  EXPECT_EQ(recorder().take().size(), 1u);
}

TEST_F(ObjectEvents, DestroyingAListenerEndsItsSubscriptions)
{
  const uint64_t blocks = zan::CMemPool::countLiveBlocks();
  Probe* p = probe(hub, "p");
  CObject* sender = add(root, "sender");
  p->listenObject("sender", "changed", "ping");
  p->listenObject("sender", "other", "poke");
  p->listenObject("elsewhere", "changed", "poke");
  EXPECT_EQ(root->tree->countSenders(), 2u);
  CObject::destroyObject(p);
  EXPECT_EQ(root->tree->countSenders(), 0u);
  EXPECT_EQ(raise(sender, "changed"), "");
  EXPECT_EQ(recorder().count(), 0u);
  CObject::destroyObject(sender);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks);
}

TEST_F(ObjectEvents, AHandlerRemovingALaterListenerStopsOnlyThatCall)
{
  Probe* third = nullptr;
  makePair("a", "b");
  third = probe(hub, "c");
  Probe* order[3] = {first, second, third};
  std::sort(order, order + 3);
  CObject* sender = add(root, "sender");
  for (Probe* p : order)
    p->listenObject("sender", "changed", "ping");
  Probe* victim = order[1];
  order[0]->onPing = [victim](Probe*, CAttrList&) -> CError* {
    victim->unlistenObject("sender", "changed");
    return nullptr;
  };
  EXPECT_EQ(raise(sender, "changed"), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].listener, text(order[0]->getFullName()));
  EXPECT_EQ(calls[1].listener, text(order[2]->getFullName()));
}

// A handler raising another event of the same sender on the same thread: the
// inner dispatch runs only its own calls, with its own parameters, and the
// outer one's remaining calls keep the outer parameters.
TEST_F(ObjectEvents, NestedDispatchOfTheSameSenderKeepsEachDispatchsParameters)
{
  makePair("a", "b");
  Probe* inner = probe(hub, "inner");
  CObject* sender = add(root, "sender");
  first->listenObject("sender", "outer", "ping");
  second->listenObject("sender", "outer", "ping");
  inner->listenObject("sender", "inner", "pong");
  first->onPing = [this, sender](Probe*, CAttrList&) -> CError* {
    EXPECT_EQ(raise(sender, "inner", "inner-value"), "");
    return nullptr;
  };
  EXPECT_EQ(raise(sender, "outer", "outer-value"), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].listener, text(first->getFullName()));
  EXPECT_EQ(calls[1].listener, "hub.inner");
  EXPECT_EQ(calls[1].eventName, "inner");
  EXPECT_EQ(calls[1].value, "inner-value");
  EXPECT_EQ(calls[2].listener, text(second->getFullName()));
  EXPECT_EQ(calls[2].eventName, "outer");
  EXPECT_EQ(calls[2].value, "outer-value");
  EXPECT_EQ(calls[2].sender, "sender");
}

TEST_F(ObjectEvents, AFailingHandlerEndsTheDrainAndLeavesNothingQueued)
{
  makePair("a", "b");
  CObject* sender = add(root, "sender");
  first->listenObject("sender", "changed", "ping");
  second->listenObject("sender", "changed", "ping");
  first->onPing = [](Probe*, CAttrList&) -> CError* { return ZAN_ERROR_NEW(zan::gEmptyString, "Refused."); };
  CError* report = [&] {
    CAttrList p;
    return sender->runEventBridged("changed", p, false);
  }();
  ASSERT_NE(report, nullptr);
  const auto lines = zantest::linesOf(report);
  EXPECT_EQ(firstLine(report), "Refused.");
  EXPECT_NE(lines.back().find("// sender"), std::string::npos); // raised by sender
  EXPECT_EQ(recorder().take().size(), 1u);

  // The call that did not run is not handed to a later dispatch.
  first->onPing = nullptr;
  EXPECT_EQ(raise(sender, "changed"), "");
  EXPECT_EQ(recorder().take().size(), 2u);
}

// Raised without a parameter list, the names are made only for listeners
// that read them; every listener that reads them still finds them, beside
// plain listeners of the same event, directly and posted alike.
TEST_F(ObjectEvents, RaisingWithoutAListStillNamesSenderAndEventToListenersThatReadThem)
{
  makePair("a", "b");
  CObject* sender = add(root, "sender");
  first->listenObject("sender", "changed", "poke");
  second->listenObject("sender", "changed", "ping");
  for (const bool alwaysPost : {false, true}) {
    EXPECT_EQ(firstLine(sender->runEventBridged("changed", alwaysPost)), "") << alwaysPost;
    std::vector<Call> calls = recorder().take();
    if (alwaysPost) {
      ASSERT_EQ(calls.size(), 0u);
      ASSERT_EQ(bridge.posts.size(), 2u);
      for (CAttrList& posted : bridge.posts) {
        EXPECT_EQ(param(posted, "sender"), "sender");
        EXPECT_EQ(param(posted, "event-name"), "changed");
      }
      bridge.posts.clear();
      continue;
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].proc, "poke");
    EXPECT_EQ(calls[1].proc, "ping");
    EXPECT_EQ(calls[1].sender, "sender");
    EXPECT_EQ(calls[1].eventName, "changed");
  }
}

TEST_F(ObjectEvents, RunEventWithoutParametersPassesAnEmptySet)
{
  Probe* p = probe(hub, "p");
  EXPECT_EQ(firstLine(p->runEvent("ping")), "");
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "<none>");
}

} // namespace
