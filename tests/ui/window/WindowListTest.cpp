#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Objects/Application.h"

namespace {

using namespace windowtest;
using zan::CWindowRenderer;

class WindowListTest : public WindowWorld
{
protected:
  void addAll(std::initializer_list<zan::CView*> roots)
  {
    for (zan::CView* r : roots)
      EXPECT_EQ(firstLine(shared->addWindow(rendererOf(r))), "");
  }

  std::vector<int> blocked(std::initializer_list<zan::CView*> roots)
  {
    std::vector<int> out;
    for (zan::CView* r : roots)
      out.push_back(r->getAttrInt("is-blocked"));
    return out;
  }
};

TEST_F(WindowListTest, ModalWindowsBlockAllButTheLatestAndWhatLiesInside)
{
  RecView* a = window("a");
  RecView* m1 = window("m1", {{"is-modal-window", "1"}});
  RecView* m2 = window("m2", {{"is-modal-window", "1"}});
  RecView* inner = window("inner", {}, 50, 50, m2); // a popup opened inside m2
  RecView* m2x = window("m2x");                      // a name that only starts like m2
  addAll({a, m1, m2, inner, m2x});
  EXPECT_EQ(blocked({a, m1, m2, inner, m2x}), (std::vector<int>{1, 1, 0, 0, 1}));

  // Removing the last modal window: everything open again, hover untouched.
  EXPECT_EQ(firstLine(shared->removeWindow(rendererOf(m2))), "");
  EXPECT_EQ(blocked({a, m1, inner, m2x}), (std::vector<int>{1, 0, 1, 1}));
  shared->hoverChain.add("ui.a");
  EXPECT_EQ(firstLine(shared->removeWindow(rendererOf(m1))), "");
  EXPECT_EQ(blocked({a, inner, m2x}), (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(shared->hoverChain.count(), 1);
  EXPECT_EQ(text(shared->hoverChain[0]), "ui.a");

  // A modal window's arrival clears the hover (nothing hovered resolves to an exit).
  EXPECT_EQ(firstLine(shared->addWindow(rendererOf(m1))), "");
  EXPECT_TRUE(shared->hoverChain.isEmpty());
}

TEST_F(WindowListTest, DestroyedWindowsStopResolving)
{
  RecView* a = window("a");
  RecView* b = window("b");
  addAll({a, b});
  shared->setMainWindow(rendererOf(b));
  shared->setActivePopup(a, rendererOf(b));
  shared->setLastPressWindow(rendererOf(b));
  rendererOf(b)->uniqueName = "bee";
  EXPECT_EQ(shared->findWindowByUniqueName("bee"), rendererOf(b));
  zan::CObject::destroyObject(b);

  EXPECT_EQ(shared->getMainWindow(), nullptr);
  EXPECT_EQ(shared->getActivePopupWindow(), nullptr);
  EXPECT_EQ(shared->getActivePopupRootView(), nullptr);
  EXPECT_EQ(shared->getLastPressWindow(), nullptr);
  EXPECT_EQ(shared->findWindowByUniqueName("bee"), nullptr);
  EXPECT_EQ(firstLine(shared->updateWindowBlocking()),
            "Unable to find object 'ui.b.window-renderer' ('ui.b.window-renderer') at ui.window-shared-data.");
  EXPECT_EQ(firstLine(shared->closeWindow(rendererOf(a))),
            "Unable to find object 'ui.b.window-renderer' ('ui.b.window-renderer') at ui.window-shared-data.");
  EXPECT_TRUE(shared->processEvents(false, 1)); // a is still open
  rendererOf(a)->isClosing = true;
  EXPECT_FALSE(shared->processEvents(false, 0));
}

TEST_F(WindowListTest, LeavingTheMainWindowEndsOnlyAStandAloneProgram)
{
  RecView* a = window("a");
  addAll({a});
  shared->setMainWindow(rendererOf(a));
  rendererOf(a)->isEmbedded = true;
  EXPECT_EQ(firstLine(shared->removeWindow(rendererOf(a))), "");
  EXPECT_EQ(shared->getMainWindow(), nullptr);
  EXPECT_TRUE(shared->windowList.isEmpty());

  // Stand-alone: our own run() ends, no one else's loop.
  addAll({a});
  shared->setMainWindow(rendererOf(a));
  rendererOf(a)->isEmbedded = false;
  EXPECT_EQ(firstLine(shared->removeWindow(rendererOf(a))), "");
  zan::CApplication::run(); // returns at once: the end was requested
}

TEST_F(WindowListTest, KeyFocus)
{
  RecView* w1 = window("w1");
  RecView* w2 = window("w2");
  addAll({w1, w2});
  RecView* edit = rview(w1, "edit", {{"is-focusable", "1"}});
  RecView* label = rview(w2, "label");
  RecView* frozen = rview(w2, "frozen", {{"is-focusable", "1"}, {"is-disabled", "1"}});
  takeEvents();

  EXPECT_EQ(firstLine(shared->setKeyFocus(edit, true)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"edit:focus"});
  EXPECT_EQ(text(shared->keyFocusViewPath), "ui.w1.edit");
  EXPECT_EQ(text(shared->keyFocusWindowPath), "ui.w1.window-renderer");
  EXPECT_EQ(zan::gKeyWindowHolder.get(), rendererOf(w1));
  EXPECT_EQ(zan::headlessPointer().focusCalls, 1);

  // Again: nothing.
  EXPECT_EQ(firstLine(shared->setKeyFocus(edit, false)), "");
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(zan::headlessPointer().focusCalls, 1);

  // A view that cannot take the focus: focus cleared, its window noted, blur only.
  EXPECT_EQ(firstLine(shared->setKeyFocus(label, false)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"edit:blur"});
  EXPECT_EQ(text(shared->keyFocusViewPath), "");
  EXPECT_EQ(text(shared->keyFocusWindowPath), "ui.w2.window-renderer");
  EXPECT_EQ(zan::gKeyWindowHolder.get(), nullptr);
  EXPECT_EQ(zan::headlessPointer().focused, nullptr); // back to the host

  // Disabled views neither take the focus nor get a blur.
  EXPECT_EQ(firstLine(shared->setKeyFocus(frozen, false)), "");
  EXPECT_EQ(firstLine(shared->setKeyFocus(edit, false)), "");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"edit:focus"});
  EXPECT_EQ(setAttr(edit, "is-disabled", "1"), "");
  takeEvents();
  EXPECT_EQ(firstLine(shared->setKeyFocus(nullptr, false)), "");
  EXPECT_TRUE(takeEvents().empty());

  // The focus window left the list: no blur either.
  EXPECT_EQ(setAttr(edit, "is-disabled", "0"), "");
  EXPECT_EQ(firstLine(shared->setKeyFocus(edit, false)), "");
  EXPECT_EQ(firstLine(shared->removeWindow(rendererOf(w1))), "");
  takeEvents();
  EXPECT_EQ(firstLine(shared->setKeyFocus(nullptr, false)), "");
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(WindowListTest, CloseWindowAsksModalChildrenFirst)
{
  RecView* main = window("win");
  RecView* tool = window("tool", {}, 50, 50, main);
  RecView* dialog = window("dialog", {{"is-modal-window", "1"}}, 50, 50, main);
  RecView* other = window("other");
  addAll({main, dialog, tool, other});
  for (RecView* v : {main, tool, dialog, other})
    v->hook = [](RecView* self, const char* event, zan::CAttrList* p) -> zan::CError* {
      return std::string(event) == "pre-close-window" ? answerClose(self, *p, true) : nullptr;
    };
  takeEvents();
  EXPECT_EQ(firstLine(shared->closeWindow(rendererOf(main))), "");
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{"dialog:pre-close-window", "tool:pre-close-window",
                                                    "win:pre-close-window", "win:perform-close-window"}));
}

TEST_F(WindowListTest, ProcessEventsRunsOnlyOurLoop)
{
  RecView* a = window("a");
  addAll({a});
  static int ran;
  ran = 0;
  for (int i = 0; i < 15; ++i)
    loop.post([](void*, uint64_t) { ++ran; }, nullptr, 0);
  EXPECT_TRUE(shared->processEvents(false, 10));
  EXPECT_EQ(ran, 10);
  EXPECT_TRUE(shared->processEvents(false, 10));
  EXPECT_EQ(ran, 15);
  EXPECT_TRUE(shared->processEvents(false, 10)); // nothing queued: no wait

  // Waiting: the virtual clock jumps to the next due timer, which alone runs.
  zan::CMainLoop::CTimerId id = 0;
  ASSERT_EQ(loop.addTimer(id, [](void*, uint64_t) { ran += 100; }, nullptr, 0, 5000000, 5000000), 0);
  loop.post([](void*, uint64_t) { ++ran; }, nullptr, 0);
  EXPECT_TRUE(shared->processEvents(true, 1));
  EXPECT_EQ(ran, 16);
  EXPECT_TRUE(shared->processEvents(true, 1));
  EXPECT_EQ(ran, 116);
  EXPECT_EQ(clock.nowNs(), 5000000);
  loop.removeTimer(id);
  EXPECT_FALSE(shared->processEvents(true, 1)); // nothing will ever come

  // From inside a dispatched event: true at once, nothing dispatched.
  static zan::CWindowSharedData* data;
  static bool nested;
  data = shared;
  loop.post([](void*, uint64_t) { nested = data->processEvents(true, 5); }, nullptr, 0);
  loop.post([](void*, uint64_t) { ++ran; }, nullptr, 0);
  EXPECT_TRUE(shared->processEvents(false, 1));
  EXPECT_TRUE(nested);
  EXPECT_EQ(ran, 116);
  EXPECT_FALSE(shared->isInEventLoop);
  loop.runPending();
}

TEST_F(WindowListTest, HitTestPrefersTheActivePopup)
{
  RecView* main = window("win", {}, 200, 100);
  RecView* button = rview(main, "button", {{"width", "50"}, {"height", "40"}});
  RecView* popup = window("popup", {{"is-popup-window", "1"}}, 80, 60);
  RecView* item = rview(popup, "item", {{"width", "80"}, {"height", "60"}});
  lay(main);
  lay(popup);
  addAll({main, popup});
  rendererOf(main)->setContentOrigin(100, 100);
  rendererOf(popup)->setContentOrigin(110, 110);

  shared->hidInfo.x = 120;
  shared->hidInfo.y = 120;
  EXPECT_EQ(shared->hitTestView(rendererOf(main), false, false), button); // no active popup yet
  shared->setActivePopup(button, rendererOf(popup));
  EXPECT_EQ(shared->hitTestView(rendererOf(main), false, false), item);
  EXPECT_EQ(shared->hitTestView(nullptr, false, false), item);

  // Outside the popup: the window named, unless blocked or on its border.
  shared->hidInfo.x = 105;
  shared->hidInfo.y = 105;
  EXPECT_EQ(shared->hitTestView(rendererOf(main), false, false), button);
  EXPECT_EQ(shared->hitTestView(nullptr, false, false), nullptr);
  EXPECT_EQ(setAttr(rendererOf(main), "is-blocked", "1"), "");
  EXPECT_EQ(shared->hitTestView(rendererOf(main), false, false), nullptr);
  EXPECT_EQ(setAttr(rendererOf(main), "is-blocked", "0"), "");
  EXPECT_EQ(setAttr(main, "inner-border", "10"), "");
  lay(main);
  EXPECT_EQ(shared->hitTestView(rendererOf(main), false, false), nullptr);
}

} // namespace
