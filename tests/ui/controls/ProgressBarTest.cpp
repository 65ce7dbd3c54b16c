// The progress window on a real renderer of the headless screen: opened
// from its template at the opener's window, bar widths in percent, and the
// event pump that lets the user pause and close it.

#include "tests/core/AppDataTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/ProgressBar.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <memory>
#include <string>

namespace {

using zan::CWindowRenderer;
using zantest::firstLine;
using zantest::text;

class ProgressBarTest : public windowtest::WindowWorld
{
protected:
  void SetUp() override
  {
    // The app data world is made before WindowWorld::SetUp and released only after
    // WindowWorld::TearDown, so the window world lives entirely inside it.
    appData = std::make_unique<zantest::AppDataWorld>();
    WindowWorld::SetUp();
    // Creator table for the types these tests build, ended by the entry with an empty name and
    // null functions; "ui:window-drag" creates a CWinDrag but uses CFrame's class initialiser.
    static const zan::CCreatorEntry table[] = {
        {"test:progress-bar", &zan::CProgressBar::createObject, &zan::CProgressBar::initObjectClass},
        {"ui:window-drag", &zan::CWinDrag::createObject, &zan::CFrame::initObjectClass},
        {"ui:window-renderer", &CWindowRenderer::createObject, &CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // Headless windows are reset here and again in TearDown, so each test starts and ends with
    // none left over from another test.
    zan::headlessWindows().reset();
    // Template the progress window is opened from: its fill paths ".current" and ".overall" name
    // the children that progress() adds as "current" and "overall", whose "width" attributes the
    // bar writes.
    templ("ui:progress-bar", "test:progress-bar",
          {{"is-root-view", "1"},
           {"is-window-draggable", "1"},
           {"window", ""},
           {"window-alignment", "bottom"},
           {"path-current-bar-fill", ".current"},
           {"path-overall-bar-fill", ".overall"}});
    // Every test gets the opener before its first assertion; progress() and the error cases all
    // open from it.
    opener = openWindow();
  }

  void TearDown() override
  {
    WindowWorld::TearDown();
    zan::headlessWindows().reset();
    appData.reset();
  }

  // The opener: the root of a window at (300, 200).
  zan::CWinDrag* openWindow()
  {
    zan::CObject* made = nullptr;
    // Built in the same order as the loader: attributes before init and initAttrs, children made
    // before initChilds, with the renderer and its two timers added before the root's initChilds
    // runs.
    EXPECT_EQ(firstLine(ui->addChild(made, "ui:window-drag", "win", false)), "");
    auto* root = static_cast<zan::CWinDrag*>(made);
    for (const auto& a : viewtest::Attrs{{"is-root-view", "1"}, {"width", "200"}, {"height", "100"},
                                         {"window-alignment", "bottom"}, {"window-x", "300"}, {"window-y", "200"}})
      set(root, a.first, a.second, false);
    EXPECT_EQ(firstLine(root->init()), "");
    EXPECT_EQ(firstLine(root->initAttrs()), "");
    EXPECT_EQ(firstLine(root->addChild(made, "ui:window-renderer", "window-renderer", false)), "");
    renderer = static_cast<CWindowRenderer*>(made);
    EXPECT_EQ(firstLine(renderer->init()), "");
    EXPECT_EQ(firstLine(renderer->initAttrs()), "");
    make(renderer, "ui:update-timer", "render-timer", {});
    make(renderer, "ui:interval-timer", "update-actual-pos-timer", {});
    EXPECT_EQ(firstLine(renderer->initChilds()), "");
    EXPECT_EQ(firstLine(root->initChilds()), "");
    // Runs the renderer's origin update once, so the window position set above (300, 200) is in
    // place before any progress window is opened from it.
    EXPECT_EQ(firstLine(renderer->runEvent("update-window-origin")), "");
    // Cleared so that a test only sees console lines written after the opener was built.
    console.lines.clear();
    return root;
  }

  // The window with its two fill views.
  zan::CProgressBar* progress(bool pause = true, bool overall = true)
  {
    zan::CProgressBar* p = nullptr;
    // open takes the opener, an out pointer, the title and the two flags; the first test checks
    // them as "do-show-pause-button" and "do-show-overall-progress".
    EXPECT_EQ(firstLine(zan::CProgressBar::open(opener, p, zan::CString("Analysing"), pause, overall)), "");
    // If open fails, p stays null and no fill views are added; the caller's ASSERT_NE then stops
    // the test.
    if (p) {
      current = make(p, "test:rec-view", "current", {});
      overallFill = make(p, "test:rec-view", "overall", {});
    }
    return p;
  }

  std::unique_ptr<zantest::AppDataWorld> appData;
  zan::CWinDrag* opener = nullptr;
  CWindowRenderer* renderer = nullptr;
  zan::CObject* current = nullptr;
  zan::CObject* overallFill = nullptr;
};

TEST_F(ProgressBarTest, OpensAtTheOpenersWindowWithItsParameters)
{
  zan::CProgressBar* p = progress(true, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text(p->getName()), "progress-bar");
  EXPECT_EQ(attr(p, "title"), "Analysing");
  EXPECT_EQ(attr(p, "opener"), text(opener->getFullName()));
  // The new window takes its position from the opener's root, which openWindow placed at (300,
  // 200).
  EXPECT_EQ(p->getAttrDouble("window-x"), 300.0);
  EXPECT_EQ(p->getAttrDouble("window-y"), 200.0);
  EXPECT_EQ(p->getAttrInt("do-show-pause-button"), 1);
  EXPECT_EQ(p->getAttrInt("do-show-overall-progress"), 0);
  EXPECT_FALSE(p->cancelled());
  EXPECT_FALSE(p->paused());
  EXPECT_TRUE(p->isDragEnabled());

  // An opener whose root names no window, or the wrong kind of object.
  zan::CProgressBar* none = nullptr;
  set(opener, "window", "", false);
  // With "window" empty, open fails with "cannot be empty"; with "ui", which names an object of
  // another kind, it fails with "incompatible type", and in both cases none stays null.
  EXPECT_NE(firstLine(zan::CProgressBar::open(opener, none, zan::CString(), false, false)).find("cannot be empty"),
            std::string::npos);
  set(opener, "window", "ui", false);
  EXPECT_NE(firstLine(zan::CProgressBar::open(opener, none, zan::CString(), false, false)).find("incompatible type"),
            std::string::npos);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ProgressBarTest, BarsAreWidthsInPercentWithFourDecimals)
{
  zan::CProgressBar* p = progress();
  ASSERT_NE(p, nullptr);
  struct Case
  {
    double fraction;
    const char* width;
  };
  // The width is the fraction times 100 printed with four decimals and no clamping: 0.123456789
  // gives "12.3457%", 1.2 gives "120.0000%" and -0.25 gives "-25.0000%".
  for (const Case& c : {Case{0.123456789, "12.3457%"}, Case{0.5, "50.0000%"}, Case{1.2, "120.0000%"},
                        Case{0.0, "0.0000%"}, Case{-0.25, "-25.0000%"}}) {
    ASSERT_EQ(firstLine(p->setProgress(c.fraction)), "");
    EXPECT_EQ(attr(current, "width"), c.width);
    // The overall bar gets half of each fraction; the last case, -0.25, leaves -0.125, which is
    // "-12.5000%" below.
    ASSERT_EQ(firstLine(p->setOverallProgress(c.fraction / 2)), "");
  }
  EXPECT_EQ(attr(overallFill, "width"), "-12.5000%");
  ASSERT_EQ(firstLine(p->setCurrentCaption(zan::CString("Step 3"))), "");
  EXPECT_EQ(attr(p, "current-caption"), "Step 3");
  EXPECT_FALSE(p->cancelled());
}

TEST_F(ProgressBarTest, PausedUntilTheWindowsCloseThenCancelled)
{
  zan::CProgressBar* p = progress();
  ASSERT_NE(p, nullptr);
  // Pauses the window, so the next setProgress waits in the event pump instead of returning at
  // once.
  ASSERT_EQ(firstLine(p->runEvent("progress-toggle-pause")), "");
  EXPECT_TRUE(p->paused());
  // What the user does meanwhile: the window is closed.
  ASSERT_TRUE(loop.post([](void* r, uint64_t) { static_cast<CWindowRenderer*>(r)->isClosing = true; }, renderer, 0));
  // While paused, setProgress runs the posted callback; the closing renderer ends the wait as a
  // cancel, clears the pause, and the width is still written.
  ASSERT_EQ(firstLine(p->setProgress(0.3)), "");
  EXPECT_TRUE(p->cancelled());
  EXPECT_FALSE(p->paused());
  EXPECT_EQ(attr(current, "width"), "30.0000%");
}

TEST_F(ProgressBarTest, ResumeAndCancelComeThroughTheEventPump)
{
  zan::CProgressBar* p = progress();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(firstLine(p->runEvent("progress-toggle-pause")), "");
  // The user resumes: setProgress returns, not cancelled.
  ASSERT_TRUE(loop.post([](void* o, uint64_t) { (void)static_cast<zan::CObject*>(o)->runEvent("progress-toggle-pause"); },
                        p, 0));
  ASSERT_EQ(firstLine(p->setProgress(0.4)), "");
  EXPECT_FALSE(p->paused());
  EXPECT_FALSE(p->cancelled());
  // A cancel button's event, handled by the next step's pump.
  ASSERT_TRUE(loop.post([](void* o, uint64_t) { (void)static_cast<zan::CObject*>(o)->runEvent("progress-cancel"); }, p,
                        0));
  ASSERT_EQ(firstLine(p->setOverallProgress(0.5)), "");
  EXPECT_FALSE(p->cancelled()); // the overall bar never runs events
  ASSERT_EQ(firstLine(p->setProgress(0.5)), "");
  EXPECT_TRUE(p->cancelled());
  // close asks the progress window's own window, which it does not have here.
  EXPECT_EQ(firstLine(p->close()), "");
}

} // namespace
