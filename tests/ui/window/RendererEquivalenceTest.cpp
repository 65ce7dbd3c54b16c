// A 1200 x 800 editor scene of panels, overlapping layers, covers and
// dynamic views painted with 2, 8 and 24 processors (no worker, two, up to
// eight): the same frame every time. Paints after seeded random changes,
// which redraw only dirty parts over background copies, equal a full
// repaint of the same state.

#include "tests/ui/window/PaintTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace painttest;

class RendererEquivalenceTest : public PaintWorld
{
protected:
  void build(double p)
  {
    renderer->nativeView = nullptr; // the frames are read from the tiles
    setScale(p);
    box("back", 0, 0, 1200, 800, "Back");
    for (int i = 0; i < 12; ++i) {
      const int x = (i % 4) * 300, y = (i / 4) * 266;
      PaintView* panel = box(("panel" + std::to_string(i)).c_str(), x + 4, y + 4, 292, 258, i % 3 ? "Blue" : "Green",
                             nullptr, {{"opaque-border", "0"}});
      panel->content = 1.0;
      views.push_back(panel);
      views.push_back(box(("knob" + std::to_string(i)).c_str(), x + 30, y + 30, 90, 90, "Red"));
      PaintView* meter = box(("meter" + std::to_string(i)).c_str(), x + 150, y + 40, 40, 180, "Green", nullptr,
                             {{"is-dynamic", "1"}});
      meter->setOpacity(0.7);
      views.push_back(meter);
      views.push_back(box(("label" + std::to_string(i)).c_str(), x + 20, y + 200, 250, 30, "Back"));
    }
    // Full-window layers: enough work for every worker the limit allows.
    for (int i = 0; i < 4; ++i) {
      PaintView* veil = box(("veil" + std::to_string(i)).c_str(), 0, 0, 1200, 800, i % 2 ? "Red" : "Blue");
      veil->setOpacity(0.1);
      views.push_back(veil);
    }
    layout(1200, 800);
  }

  void checkProcessorCounts(double p);

  std::vector<PaintView*> views;
};

void RendererEquivalenceTest::checkProcessorCounts(double p)
{
  build(p);
  const std::vector<uint8_t> alone = paintAll(2);
  EXPECT_EQ(renderer->lastPaintWorkers, 0);
  EXPECT_EQ(fullRepaint(8), alone);
  EXPECT_EQ(renderer->lastPaintWorkers, 2);
  EXPECT_EQ(fullRepaint(24), alone);
  EXPECT_GT(renderer->lastPaintWorkers, 2);
}

TEST_F(RendererEquivalenceTest, ProcessorCountsGiveTheSameFrame)
{
  checkProcessorCounts(1.0);
}

TEST_F(RendererEquivalenceTest, ProcessorCountsGiveTheSameFrameAtPixelScale2)
{
  checkProcessorCounts(2.0);
}

TEST_F(RendererEquivalenceTest, PartialPaintsEqualAFullRepaint)
{
  build(1.0);
  paintAll(8);
  std::mt19937 random(53);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (int change = 0; change < 5; ++change) {
      PaintView* v = views[random() % views.size()];
      if (random() % 2) {
        v->setOpacity(0.2 + 0.1 * double(random() % 8));
      } else {
        const double x = double(random() % 200), y = double(random() % 200);
        v->invalidateRect(zan::CLayoutRect{x, y, 1.0 + double(random() % 60), 1.0 + double(random() % 60)});
      }
    }
    ASSERT_EQ(firstLine(renderer->runEvent("render-timer")), "");
    const std::vector<uint8_t> partial = paintAll(round % 2 ? 24 : 2);
    ASSERT_EQ(fullRepaint(8), partial);
  }
}

} // namespace
