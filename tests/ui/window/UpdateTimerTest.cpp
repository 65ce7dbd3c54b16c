/*
 * Tests of "ui:update-timer" and its period groups. A timer's "fps" or "interval" gives a
 * whole-millisecond period, and timers with the same period join one group kept in the window's
 * shared data under that period. Each group owns a "system-timer" whose tick runs one pass, firing
 * "tick" on its members by "order-asc". A group leaves the map with its last member, and the group
 * object itself goes once the bridge delivers its release. The fixture's helpers create timers
 * under "main", look groups up by period, and read back in order which probes heard "tick".
 */
#include "tests/ui/window/WindowTestUtil.h"

#include <algorithm>

namespace {

using namespace windowtest;
using zan::CUpdateTimer;
using zan::CUpdateTimerGroup;

class UpdateTimerTest : public WindowWorld
{
protected:
  // Passes true to make, so the timer is set up at once; a failure report goes to failure when
  // given.
  CUpdateTimer* timer(const char* name, Attrs attrs, std::string* failure = nullptr)
  {
    return static_cast<CUpdateTimer*>(make(main, "ui:update-timer", name, attrs, true, failure));
  }

  CUpdateTimerGroup* group(int32_t ms)
  {
    // Keyed by the period in milliseconds, as interval() returns it.
    auto* node = shared->timerGroups.find(ms);
    return node ? node->value : nullptr;
  }

  // Who heard "tick" since the last call, in order.
  std::vector<std::string> ticks()
  {
    std::vector<std::string> out;
    for (const zantest::Call& c : zantest::recorder().take())
      out.push_back(c.listener.substr(c.listener.rfind('.') + 1));
    return out;
  }

  zantest::Probe* listener(CUpdateTimer* t, const char* name)
  {
    zantest::Probe* p = probe(ui, name);
    p->listenObject(t->getFullName(), "tick", "poke");
    return p;
  }
};

TEST_F(UpdateTimerTest, PeriodsFromFpsAndInterval)
{
  struct Case
  {
    const char* attr;
    const char* value;
    int32_t ms;
  };
  // Periods are rounded to whole milliseconds and clamped to 1 through 1,000,000: fps 60 gives
  // 1000 / 60 = 16.67, so 17; interval 0.0015 s gives 1.5, so 2; fps 5000 gives 0.2, so 1. Rates
  // that are zero, negative, not numbers or too slow give the upper bound.
  const Case cases[] = {
      {"fps", "60", 17},        {"fps", "30", 33},         {"fps", "0", 1000000},  {"fps", "abc", 1000000},
      {"fps", "5000", 1},       {"fps", "1000", 1},        {"fps", "0.001", 1000000},
      // A period beyond i32 milliseconds would be undefined: "1e999" reads as infinite.
      {"fps", "1e999", 1},      {"fps", "nan", 1000000},   {"fps", "-3", 1000000},
      {"interval", "0.0166", 17}, {"interval", "0", 1},    {"interval", "-2", 1},
      {"interval", "0.0015", 2}, {"interval", "1e999", 1000000}, {"interval", "5000", 1000000},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "t" + std::to_string(n++);
    CUpdateTimer* t = timer(name.c_str(), {{c.attr, c.value}});
    SCOPED_TRACE(std::string(c.attr) + "=" + c.value);
    EXPECT_EQ(t->interval(), c.ms);
    ASSERT_NE(group(c.ms), nullptr);
    EXPECT_EQ(group(c.ms)->getAttrInt("interval"), c.ms);
    // Destroying each timer before the next case also checks that its group goes with it.
    zan::CObject::destroyObject(t);
  }
  // Every group went with its last timer.
  EXPECT_TRUE(shared->timerGroups.isEmpty());
  EXPECT_EQ(shared->findChild("group-timer"), nullptr);
}

TEST_F(UpdateTimerTest, SamePeriodsShareOneGroupAndItsSystemTimer)
{
  CUpdateTimer* a = timer("a", {{"fps", "60"}});
  CUpdateTimerGroup* g = group(17);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getFullName(), zan::CString("ui.window-shared-data.group-timer"));
  auto* system = dynamic_cast<zan::CTimerQueued*>(g->findChild("system-timer"));
  ASSERT_NE(system, nullptr);
  EXPECT_DOUBLE_EQ(system->getInterval(), 0.017);

  // "fps" 60 again finds the same interval; "interval" 0.017 shares the group.
  EXPECT_EQ(setAttr(a, "fps", "60"), "");
  // 0.017 s is 17 ms, the same key fps 60 gives, so no second group is made.
  CUpdateTimer* b = timer("b", {{"interval", "0.017"}});
  EXPECT_EQ(group(17), g);
  EXPECT_EQ(g->memberCount(), 2);
  EXPECT_EQ(shared->timerGroups.count(), 1u);
  (void)b;
}

TEST_F(UpdateTimerTest, PassFiresByOrderAndSkipsTimersGoneMeanwhile)
{
  CUpdateTimer* t2 = timer("t2", {{"order-asc", "2"}, {"fps", "60"}});
  CUpdateTimer* t0 = timer("t0", {{"order-asc", "0"}, {"fps", "60"}});
  CUpdateTimer* t1 = timer("t1", {{"order-asc", "1"}, {"fps", "60"}});
  CUpdateTimer* t1b = timer("t1b", {{"order-asc", "1"}, {"fps", "60"}});
  listener(t2, "l2");
  listener(t0, "l0");
  listener(t1, "l1");
  listener(t1b, "l1b");

  // The group's system timer drives the pass on the main loop (its "tick"
  // comes through the bridge): one per 17 ms.
  loop.runFor(17000000);
  ASSERT_EQ(bridge.posts.size(), 1u);
  EXPECT_EQ(zantest::param(bridge.posts[0], "listener-proc"), "system-timer-tick");
  // The pass runs only when the post is delivered, and order-asc decides the order; t1 and t1b,
  // both at 1, fire in the order they were made.
  deliverPosts();
  EXPECT_EQ(ticks(), (std::vector<std::string>{"l0", "l1", "l1b", "l2"}));
  loop.runFor(16000000);
  EXPECT_TRUE(bridge.posts.empty());

  // A handler that destroys a timer later in the pass: that one stays silent.
  zantest::Probe* killer = probe(ui, "killer");
  killer->listenObject(t0->getFullName(), "tick", "ping");
  killer->onPing = [&](zantest::Probe*, zan::CAttrList&) -> zan::CError* {
    zan::CObject::destroyObject(t1);
    return nullptr;
  };
  // Calls the group's handler directly, without the loop or the bridge.
  EXPECT_EQ(firstLine(group(17)->onSystemTimerTick()), "");
  std::vector<std::string> heard = ticks();
  std::sort(heard.begin(), heard.begin() + 2); // the two listeners of t0 in either order
  EXPECT_EQ(heard, (std::vector<std::string>{"killer", "l0", "l1b", "l2"}));
  // The destroyed t1 has left the group.
  EXPECT_EQ(group(17)->memberCount(), 3);
}

TEST_F(UpdateTimerTest, ATimerEndingItselfLeavesItsGroupAfterThePass)
{
  CUpdateTimer* once = timer("once", {{"fps", "10"}});
  zantest::Probe* p = probe(ui, "p");
  p->listenObject(once->getFullName(), "tick", "ping");
  p->onPing = [&](zantest::Probe*, zan::CAttrList&) -> zan::CError* {
    zan::CObject::destroyObject(once);
    return nullptr;
  };
  // fps 10 is a 100 ms period.
  CUpdateTimerGroup* g = group(100);
  EXPECT_EQ(firstLine(g->onSystemTimerTick()), "");
  // The group leaves the map during the pass, but the object waits for its release on the bridge.
  EXPECT_EQ(group(100), nullptr);
  // The group's release waits on the bridge; delivering it destroys the group.
  EXPECT_EQ(shared->findChild("group-timer"), g);
  deliverPosts();
  EXPECT_EQ(shared->findChild("group-timer"), nullptr);
}

TEST_F(UpdateTimerTest, FailingTickEndsThePassAndTheNextPassStartsOver)
{
  CUpdateTimer* a = timer("a", {{"fps", "30"}, {"order-asc", "0"}});
  CUpdateTimer* b = timer("b", {{"fps", "30"}, {"order-asc", "1"}});
  zantest::Probe* la = probe(ui, "la");
  la->listenObject(a->getFullName(), "tick", "ping");
  listener(b, "lb");
  bool fail = true;
  la->onPing = [&](zantest::Probe*, zan::CAttrList&) -> zan::CError* {
    return fail ? ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_tick_Fail Tick failed.") : nullptr;
  };
  // A's error stops the pass before b; the next pass starts again from the first timer, not from
  // where the last one stopped.
  EXPECT_EQ(firstLine(group(33)->onSystemTimerTick()), "Tick failed.");
  EXPECT_EQ(ticks(), std::vector<std::string>{"la"});
  fail = false;
  EXPECT_EQ(firstLine(group(33)->onSystemTimerTick()), "");
  EXPECT_EQ(ticks(), (std::vector<std::string>{"la", "lb"}));
}

TEST_F(UpdateTimerTest, ChangingThePeriodMovesTheTimerAndDropsTheEmptyGroup)
{
  CUpdateTimer* t = timer("t", {{"fps", "30"}});
  CUpdateTimer* other = timer("other", {{"fps", "60"}});
  ASSERT_NE(group(33), nullptr);
  EXPECT_EQ(setAttr(t, "fps", "60"), "");
  EXPECT_EQ(t->interval(), 17);
  // Moving t to 17 ms leaves the 33 ms group empty, so it is dropped.
  EXPECT_EQ(group(33), nullptr);
  EXPECT_EQ(group(17)->memberCount(), 2);
  // Only the 17 ms group's system timer is left on the loop.
  EXPECT_EQ(loop.timerCount(), 1);
  (void)other;
}

TEST_F(UpdateTimerTest, MissingTemplateOrSharedDataLeavesTheTimerUnregistered)
{
  // With the group template gone, creating a timer reports the missing template and makes no
  // group.
  root->templates.removeKey("ui:update-timer-group");
  std::string failure;
  CUpdateTimer* t = timer("t", {{"fps", "60"}}, &failure);
  EXPECT_EQ(failure, "Run-time template 'ui:update-timer-group' does not exist.");
  EXPECT_TRUE(shared->timerGroups.isEmpty());
  EXPECT_EQ(shared->findChild("group-timer"), nullptr);
  zan::CObject::destroyObject(t); // leaves no group it was never in

  // Outside a window tree: the checked find's report, and no interval kept,
  // so a later rate tries again.
  zan::CObject* other = zan::CObject::createObject();
  other->initRoot(zan::CObjectTree::create());
  auto* u = static_cast<CUpdateTimer*>(make(other, "ui:update-timer", "u", {{"fps", "60"}}, true, &failure));
  EXPECT_EQ(failure.rfind("Unable to find object 'ui.window-shared-data'", 0), 0u) << failure;
  // No interval is stored after the failed lookup, so a later rate change tries to register again.
  EXPECT_EQ(u->interval(), CUpdateTimer::kUnregistered);
  zan::CObject::destroyObject(other);
}

} // namespace
