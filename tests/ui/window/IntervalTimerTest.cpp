#include "tests/ui/window/WindowTestUtil.h"

namespace {

using namespace windowtest;

class IntervalTimerTest : public WindowWorld
{
protected:
  zan::CIntervalTimer* timer(zan::CObject* parent, const char* interval)
  {
    return static_cast<zan::CIntervalTimer*>(make(parent, "ui:interval-timer", "clock", {{"interval", interval}}));
  }

  // One frame of the renderer at t seconds; how many ticks it caused.
  size_t frame(double t)
  {
    sNow = t;
    EXPECT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
    return zantest::recorder().take().size();
  }
};

TEST_F(IntervalTimerTest, TicksOnTheFirstFrameOneIntervalOn)
{
  zan::CView* v = cview(rootView, "list");
  zan::CIntervalTimer* t = timer(v, "0.065");
  EXPECT_DOUBLE_EQ(t->interval(), 0.065);
  probe(ui, "l")->listenObject(t->getFullName(), "tick", "poke");
  std::vector<int> ticked;
  for (int f = 1; f <= 15; ++f)
    if (frame(f * 0.016))
      ticked.push_back(f);
  // Every fifth frame (80 ms), not every 65 ms: lost time is not made up.
  EXPECT_EQ(ticked, (std::vector<int>{5, 10, 15}));
  EXPECT_TRUE(console.lines.empty());

  // 0 or no number: every frame.
  EXPECT_EQ(setAttr(t, "interval", "x"), "");
  EXPECT_EQ(t->interval(), 0.0);
  EXPECT_EQ(frame(0.241), 1u);
  EXPECT_EQ(frame(0.242), 1u);
}

TEST_F(IntervalTimerTest, WithoutARendererAboveItStaysSilent)
{
  // No view above: nothing, not even a line.
  zan::CObject* plain = add(ui, "plain");
  zan::CIntervalTimer* quiet = timer(plain, "0");
  probe(ui, "l")->listenObject(quiet->getFullName(), "tick", "poke");
  EXPECT_TRUE(console.lines.empty());

  // A view without a window renderer: one line, at initChilds.
  zan::CView* bare = cview(ui, "bare", {{"is-root-view", "1"}});
  timer(bare, "0");
  EXPECT_EQ(console.lines, std::vector<std::string>{"No parent CView for the interval timer! // ui.bare.clock"});
  console.lines.clear();
  EXPECT_EQ(frame(1.0), 0u);
  EXPECT_TRUE(console.lines.empty());
}

} // namespace
