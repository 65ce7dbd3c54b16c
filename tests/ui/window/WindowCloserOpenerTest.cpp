#include "tests/ui/window/WindowTestUtil.h"

namespace {

using namespace windowtest;

class CloserTest : public WindowWorld
{
protected:
  void SetUp() override
  {
    WindowWorld::SetUp();
    win = window("win");
    a = rview(win, "a");
    b = rview(win, "b");
    takeEvents();
  }

  uint32_t queue(std::initializer_list<zan::CView*> views)
  {
    const uint32_t id = closer->beginQueue(rendererOf(win)->getFullName());
    for (zan::CView* v : views)
      closer->addQueueWindow(id, v->getFullName());
    return id;
  }

  std::string answer(uint32_t id, zan::CView* v, bool confirm)
  {
    zan::CAttrList p;
    p.findOrInsert("queue-id")->value.setInt(int32_t(id));
    p.findOrInsert("window")->value.setText(v->getFullName());
    return firstLine(closer->runEvent(confirm ? "confirm-close-window" : "deny-close-window", p));
  }

  RecView* win = nullptr;
  RecView* a = nullptr;
  RecView* b = nullptr;
};

TEST_F(CloserTest, LaterAnswersDecide)
{
  // Both views answer later: B denies while A is still out.
  uint32_t id = queue({a, b});
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(firstLine(closer->runQueue(id)), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"a:pre-close-window", "b:pre-close-window"}));
  EXPECT_EQ(answer(id, b, false), "");
  EXPECT_TRUE(closer->hasQueue(id));
  EXPECT_EQ(answer(id, a, true), ""); // still waits: B said no
  EXPECT_TRUE(closer->hasQueue(id));
  EXPECT_EQ(answer(id, a, false), ""); // now the deny comes first: dropped
  EXPECT_FALSE(closer->hasQueue(id));
  EXPECT_TRUE(takeEvents().empty());

  // Both confirm: performed once, by the last answer.
  id = queue({a, b});
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(firstLine(closer->runQueue(id)), "");
  EXPECT_EQ(answer(id, b, true), "");
  EXPECT_EQ(answer(id, a, true), "");
  EXPECT_EQ(answer(id, a, true), ""); // a late repeat finds no queue
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"a:pre-close-window", "b:pre-close-window",
                                                    "win:perform-close-window"}));
}

TEST_F(CloserTest, ImmediateAnswersVetoesAndEmptyQueues)
{
  // Answers inside "pre-close-window": performed within the last request, once.
  for (RecView* v : {a, b})
    v->hook = [](RecView* self, const char* event, zan::CAttrList* p) -> zan::CError* {
      return std::string(event) == "pre-close-window" ? answerClose(self, *p, true) : nullptr;
    };
  EXPECT_EQ(firstLine(closer->runQueue(queue({a, b}))), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"a:pre-close-window", "b:pre-close-window",
                                                    "win:perform-close-window"}));

  // A failing pre-close handler vetoes silently; later views are not asked.
  a->hook = [](RecView*, const char*, zan::CAttrList*) -> zan::CError* {
    return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_close_Busy Busy.");
  };
  const uint32_t id = queue({a, b});
  EXPECT_EQ(firstLine(closer->runQueue(id)), "");
  EXPECT_FALSE(closer->hasQueue(id));
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"a:pre-close-window"});

  // No views: performed at once.
  EXPECT_EQ(firstLine(closer->runQueue(queue({}))), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"win:perform-close-window"});

  // A view that is gone: the queue stays, the report comes back.
  zan::CObject* gone = rview(win, "gone");
  const uint32_t stuck = queue({static_cast<zan::CView*>(gone)});
  zan::CObject::destroyObject(gone);
  EXPECT_EQ(firstLine(closer->runQueue(stuck)),
            "Unable to find object 'ui.win.gone' ('ui.win.gone') at ui.window-shared-data.window-closer.");
  EXPECT_TRUE(closer->hasQueue(stuck));
}

class OpenerTest : public WindowWorld
{
protected:
  void SetUp() override
  {
    WindowWorld::SetUp();
    win = window("win");
    anchor = rview(win, "anchor");
    templ("menu-tag", "test:rec-view", {{"is-popup-window", "1"}, {"window", "ui.menu-window"}});
    templ("panel-tag", "test:rec-view", {});
    takeEvents();
  }

  std::string request(const char* tag, const char* name, const char* waitFor, const char* value = "1")
  {
    zan::CAttrList p;
    p.findOrInsert("note")->value.setText(value);
    return firstLine(shared->openWindow("ui.win.anchor", tag, name, p, waitFor, false));
  }

  RecView* win = nullptr;
  RecView* anchor = nullptr;
};

TEST_F(OpenerTest, OpensAtOnceWhenNothingIsWaitedFor)
{
  std::vector<std::string> created;
  anchor->hook = [&](RecView*, const char* event, zan::CAttrList* p) -> zan::CError* {
    if (std::string(event) == "popup-created")
      for (const char* key : {"is-local-popup", "window", "window-tag"})
        created.push_back(zantest::param(*p, key));
    return nullptr;
  };
  EXPECT_EQ(request("menu-tag", "menu", "ui.nothing"), "");
  zan::CObject* menu = anchor->findChild("menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(text(menu->getAttrString("note")), "1");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"win:popup-changed", "anchor:popup-created"}));
  EXPECT_EQ(created, (std::vector<std::string>{"1", "ui.menu-window", "menu-tag"}));
  EXPECT_EQ(opener->requestCount(), 0);
  EXPECT_EQ(opener->updateTimer(), nullptr);
}

TEST_F(OpenerTest, WaitsForTheOldWindowAndGivesUpAfterTheTimeout)
{
  zan::CObject* old = rview(win, "old");
  sNow = 10.0;
  EXPECT_EQ(request("panel-tag", "panel", "ui.win.old", "first"), "");
  EXPECT_EQ(opener->requestCount(), 1);
  ASSERT_NE(opener->updateTimer(), nullptr);
  // The same parent and tag again: one request, the newer parameters, the wait restarted.
  sNow = 11.0;
  EXPECT_EQ(request("panel-tag", "panel", "ui.win.old", "second"), "");
  EXPECT_EQ(opener->requestCount(), 1);
  sNow = 12.4;
  EXPECT_EQ(firstLine(opener->onUpdateTimer()), "");
  EXPECT_EQ(opener->requestCount(), 1);

  // The old window goes: the next pass opens with the newer parameters.
  zan::CObject::destroyObject(old);
  EXPECT_EQ(firstLine(opener->onUpdateTimer()), "");
  zan::CObject* panel = anchor->findChild("panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(text(panel->getAttrString("note")), "second");
  EXPECT_EQ(opener->updateTimer(), nullptr);
  zan::CObject::destroyObject(panel);

  // Still there after "wait-timeout": dropped unopened.
  rview(win, "old2");
  EXPECT_EQ(request("panel-tag", "panel", "ui.win.old2"), "");
  sNow = 14.0;
  EXPECT_EQ(firstLine(opener->onUpdateTimer()), "");
  EXPECT_EQ(opener->requestCount(), 0);
  EXPECT_EQ(anchor->findChild("panel"), nullptr);
  EXPECT_EQ(opener->updateTimer(), nullptr);
}

TEST_F(OpenerTest, CreationFailures)
{
  // Shown errors go to the console and the request is done.
  zan::CAttrList p;
  EXPECT_EQ(firstLine(shared->openWindow("ui.win.anchor", "no-such-tag", "x", p, "", true)), "");
  EXPECT_EQ(opener->requestCount(), 0);
  // Otherwise the report comes back and the failed pass leaves its list as it was.
  EXPECT_EQ(request("no-such-tag", "x", ""), "Run-time template 'no-such-tag' does not exist.");
  EXPECT_EQ(opener->requestCount(), 1);
}

} // namespace
