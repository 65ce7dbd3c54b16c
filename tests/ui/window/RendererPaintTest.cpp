// The renderer's render tick and paint on a small window: dirty bounds in
// whole points, the redraw request, the first paint, the copy to the native
// view, which views are prepared and drawn, covers, rectangle subtraction
// and a paint whose workers cannot start.

#include "tests/ui/window/PaintTestUtil.h"

#include "Sources/Core/Runtime/Thread.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace painttest;
using zan::CIntRect;
using zan::CWindowRenderer;

std::string rectText(const CIntRect& r)
{
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

std::string rectText(const zan::CPresentRect& r)
{
  return rectText(CIntRect{r.x, r.y, r.width, r.height});
}

class RendererPaintTest : public PaintWorld
{
};

TEST_F(RendererPaintTest, DirtyBoundsGrowToWholePointsInsideTheGrid)
{
  setScale(2.0);
  layout(480, 288);
  zan::CSectorMap* map = rootView->sectorMap();
  // The grid's area in window pixels.
  const double W = width, H = height;
  auto text = [](double x, double y, double w, double h) {
    return rectText(CIntRect{int32_t(x), int32_t(y), int32_t(w), int32_t(h)});
  };
  struct Case
  {
    zan::CLayoutRect dirty;
    std::string bounds;
    std::string redraw; // "" when none is asked for
  };
  const Case cases[] = {
      {{3.2, 5, 0.5, 1}, "2,4,2,2", "1,2,1,1"},
      // Cut at the grid's right and bottom edges.
      {{W - 9.5, H - 8, 40, 40}, text(W - 10, H - 8, 10, 8), text((W - 10) / 2, (H - 8) / 2, 5, 4)},
      // Wholly outside: nothing to draw, the unclamped corner kept.
      {{W + 120, H + 112, 10, 10}, text(W + 120, H + 112, 0, 0), ""},
  };
  for (const Case& c : cases) {
    map->clearDirtyRect();
    map->invalidateRect(c.dirty, nullptr);
    const CIntRect bounds = CWindowRenderer::getDirtySectorBounds(*map);
    EXPECT_EQ(rectText(bounds), c.bounds);
    surface.redraws.clear();
    renderer->requestNativeRedraw(bounds);
    EXPECT_EQ(surface.redraws.empty() ? "" : rectText(surface.redraws[0]), c.redraw);
  }
  // Under one point at pixel scale 3, or empty: no redraw.
  setScale(3.0);
  surface.redraws.clear();
  renderer->requestNativeRedraw(CIntRect{0, 0, 1, 1});
  renderer->requestNativeRedraw(CIntRect{9, 9, 0, 6});
  EXPECT_TRUE(surface.redraws.empty());
}

// A root of 105 x 45 points unrounded at pixel scale 1.1 is 115.5 x 49.5
// pixels: the tile grid rounds that to 116 x 50, and the picture read back
// is that size.
TEST_F(RendererPaintTest, AFractionalPixelSizeReadsBackAtTheGridsRoundedSize)
{
  setScale(1.1);
  renderer->paintCount = 1; // the scale set here stays
  box("back", 0, 0, 105, 45, "Back");
  box("edge", 90, 0, 15, 45, "Green");
  layout(105, 45);
  rootView->area()->setQuantity(zan::CViewArea::kWidth, false, false, 105.0);
  rootView->area()->setQuantity(zan::CViewArea::kHeight, false, false, 45.0);
  fit();
  ASSERT_DOUBLE_EQ(rootView->area()->clipRect().width, 115.5);
  EXPECT_EQ(width, 116);
  EXPECT_EQ(height, 50);
  const std::vector<uint8_t> picture = paintAll(1);
  ASSERT_EQ(picture.size(), size_t(width) * size_t(height) * 4);
  // The last row and column are half covered; the rest is whole.
  for (int32_t y = 0; y + 1 < height; ++y) {
    EXPECT_EQ(picture[size_t(y) * size_t(width) * 4 + 1], 44) << "back's green at the left, row " << y;
    EXPECT_EQ(picture[(size_t(y) * size_t(width) + size_t(width) - 2) * 4 + 1], 200) << "the edge, row " << y;
  }
}

TEST_F(RendererPaintTest, TickBeforeTheFirstPaintOnlyRefreshesTheClock)
{
  layout(480, 288);
  PaintView* red = box("red", 10, 20, 30, 40, "Red");
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  zan::CWindowSharedData::sClock = [] { return 7.5; };
  red->invalidate();
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
  EXPECT_EQ(shared->frameTime, 7.5);
  EXPECT_TRUE(red->isFullRedrawPending()); // the redraw requests were not collected
  EXPECT_TRUE(surface.redraws.empty());
  EXPECT_EQ(red->prepares, 0);
}

TEST_F(RendererPaintTest, TickAfterAPaintAsksForTheDirtyViewsBounds)
{
  box("back", 0, 0, 480, 288, "Back");
  PaintView* red = box("red", 10, 20, 30, 40, "Red");
  layout(480, 288);
  ASSERT_EQ(paintEvent(0, 0, 480, 288), "");
  surface.redraws.clear();
  red->invalidate();
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  ASSERT_EQ(surface.redraws.size(), 1u);
  EXPECT_EQ(rectText(surface.redraws[0]), "10,20,30,40");
  EXPECT_FALSE(red->isFullRedrawPending());

  // A pending frame update takes the tick: the size first, the redraw next time.
  surface.redraws.clear();
  renderer->frameUpdatePending = true;
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  EXPECT_TRUE(surface.redraws.empty());
  EXPECT_FALSE(renderer->frameUpdatePending);
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  ASSERT_EQ(surface.redraws.size(), 1u); // the area is asked for again until painted
  EXPECT_EQ(rectText(surface.redraws[0]), "10,20,30,40");
}

TEST_F(RendererPaintTest, ZeroSizePaintDrawsButShowsNothing)
{
  PaintView* red = box("red", 0, 0, 480, 288, "Red");
  layout(480, 288);
  ASSERT_EQ(paintEvent(0, 0, 0, 0), "");
  EXPECT_GT(red->draws.load(), 0);
  EXPECT_TRUE(surface.shown.presentations().empty());
  EXPECT_EQ(rootView->sectorMap()->dirtyKeys().count(), 0);
  const std::vector<uint8_t> picture = frame();
  EXPECT_EQ(picture[0], 230); // red's red channel
}

TEST_F(RendererPaintTest, PaintShowsTheUnionOnlyFromTilesUnderThePaintRectangle)
{
  box("back", 0, 0, 480, 288, "Back");
  layout(480, 288);
  ASSERT_EQ(paintEvent(0, 0, 480, 288), "");
  surface.shown.clear();
  PaintView* far = box("far", 300, 200, 20, 20, "Green");
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  far->invalidate();
  surface.redraws.clear();
  // The paint asks for tile (0, 0) only; the dirty bounds lie in tile (1, 1).
  ASSERT_EQ(paintEvent(0, 0, 10, 10), "");
  ASSERT_EQ(surface.shown.presentations().size(), 1u);
  // Union of (0,0,10,10) and (300,200,20,20), cut to tile (0,0)'s 240 x 144.
  EXPECT_EQ(rectText(surface.shown.presentations()[0].destination), "0,0,240,144");
  // Tile (1, 1) was drawn but not shown: the next tick asks for its part
  // (not the paint itself, which would paint again at once), and the paint
  // of it shows it without drawing anew.
  EXPECT_TRUE(surface.redraws.empty());
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  ASSERT_EQ(surface.redraws.size(), 1u);
  EXPECT_EQ(rectText(surface.redraws[0]), "300,200,20,20");
  surface.shown.clear();
  const int32_t draws = far->draws.load();
  ASSERT_EQ(paintEvent(300, 200, 20, 20), "");
  ASSERT_EQ(surface.shown.presentations().size(), 1u);
  EXPECT_EQ(rectText(surface.shown.presentations()[0].destination), "300,200,20,20");
  EXPECT_EQ(far->draws.load(), draws);
  surface.redraws.clear();
  EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
  EXPECT_TRUE(surface.redraws.empty()) << "nothing more is asked for";
}

// A tile drawn again without its cache starts from transparent pixels: a
// translucent view (a window's rounded corner) shows the same at every
// repaint instead of blending over its last picture.
TEST_F(RendererPaintTest, RepaintsOfATranslucentViewGiveTheSamePixels)
{
  paint("Glass", 0.5, 200, 180, 160);
  box("glass", 0, 0, 100, 100, "Glass");
  layout(100, 100);
  const std::vector<uint8_t> first = paintAll(1);
  EXPECT_EQ(fullRepaint(1), first);
  EXPECT_EQ(fullRepaint(1), first);
  EXPECT_EQ(fullRepaint(2), first);
}

TEST_F(RendererPaintTest, FirstRenderLineAtTheFirstPaintOfEveryOpening)
{
  box("back", 0, 0, 100, 100, "Back");
  layout(100, 100);
  auto firstRenderLines = [&] {
    int n = 0;
    for (const std::string& line : console.lines)
      if (line.rfind("First render time: ", 0) == 0) {
        ++n;
        EXPECT_NE(line.find(" s @ "), std::string::npos) << line;
        EXPECT_NE(line.find(" s // ui.renderer"), std::string::npos) << line;
      }
    return n;
  };
  ASSERT_EQ(paintEvent(0, 0, 100, 100), "");
  ASSERT_EQ(paintEvent(0, 0, 100, 100), "");
  EXPECT_EQ(firstRenderLines(), 1);
  EXPECT_EQ(renderer->paintCount, 2);
  renderer->paintCount = 0; // closed and opened again
  ASSERT_EQ(paintEvent(0, 0, 100, 100), "");
  EXPECT_EQ(firstRenderLines(), 2);
  EXPECT_FALSE(renderer->layerSetupPending);
}

// Each paint keeps the pointer position it finds as the previous one; moves
// in between leave it alone.
TEST_F(RendererPaintTest, EveryPaintKeepsThePointerAsThePreviousPosition)
{
  box("back", 0, 0, 100, 100, "Back");
  layout(100, 100);
  zan::CHIDInfo& hid = shared->hidInfo;
  hid.x = 12.0;
  hid.y = 34.0;
  ASSERT_EQ(paintEvent(0, 0, 100, 100), "");
  EXPECT_EQ(hid.previousX, 12.0);
  EXPECT_EQ(hid.previousY, 34.0);
  hid.x = 50.0;
  hid.y = 60.5;
  EXPECT_EQ(hid.previousX, 12.0);
  EXPECT_EQ(hid.previousY, 34.0);
  ASSERT_EQ(paintEvent(0, 0, 10, 10), "");
  EXPECT_EQ(hid.previousX, 50.0);
  EXPECT_EQ(hid.previousY, 60.5);
}

TEST(RendererWorkers, CountFollowsWorkAndProcessors)
{
  struct Case
  {
    uint32_t processors;
    int32_t limit;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{8, 2}, Case{24, 8}, Case{128, 8}})
    EXPECT_EQ(zan::CWindowSharedData::prepareLimit(c.processors), c.limit) << c.processors;
  EXPECT_EQ(CWindowRenderer::paintWorkers(150, 900000, 2), 2);  // 960,000 / 600,000 = 1.6
  EXPECT_EQ(CWindowRenderer::paintWorkers(150, 900000, 8), 2);
  EXPECT_EQ(CWindowRenderer::paintWorkers(150, 900000, 0), 0);
  EXPECT_EQ(CWindowRenderer::paintWorkers(10, 290000, 8), 0);   // 294,000: under half a worker
  EXPECT_EQ(CWindowRenderer::paintWorkers(10, 296000, 8), 1);   // 300,000 rounds up
  EXPECT_EQ(CWindowRenderer::paintWorkers(1000, 9000000, 8), 8);
}

TEST_F(RendererPaintTest, FaintThinAndRefusingViewsAreLeftOut)
{
  box("back", 0, 0, 480, 288, "Back");
  PaintView* faint = box("faint", 10, 10, 50, 50, "Red");
  faint->setOpacity(0.004);
  PaintView* thin = box("thin", 70, 10, 50, 50, "Red");
  PaintView* refusing = box("refusing", 200, 100, 100, 100, "Blue"); // crosses four tiles
  refusing->drawn = false;
  PaintView* wide = box("wide", 0, 150, 480, 20, "Green"); // crosses two tiles
  ASSERT_EQ(setAttr(thin, "width", "0.1"), "");
  layout(480, 288);
  ASSERT_EQ(paintEvent(0, 0, 480, 288), "");
  EXPECT_EQ(faint->prepares, 0);
  EXPECT_EQ(faint->draws.load(), 0);
  EXPECT_EQ(thin->prepares, 0);
  EXPECT_EQ(thin->draws.load(), 0);
  EXPECT_EQ(refusing->prepares, 1); // asked once, left out of all four tiles
  EXPECT_EQ(refusing->draws.load(), 0);
  EXPECT_EQ(wide->prepares, 1);
  EXPECT_EQ(wide->draws.load(), 2);
}

TEST_F(RendererPaintTest, CoversHideStaticViewsUpToTheFirstDynamicView)
{
  // One tile: back, a static view under a later opaque static cover, and a
  // static view whose only cover lies above a dynamic view.
  PaintView* back = box("back", 0, 0, 200, 100, "Back");
  PaintView* hidden = box("hidden", 10, 10, 40, 40, "Red");
  PaintView* partly = box("partly", 100, 10, 60, 40, "Red");
  PaintView* cover = box("cover", 0, 0, 80, 80, "Green", nullptr, {{"opaque-border", "0"}});
  cover->content = 1.0;
  box("moving", 170, 70, 10, 10, "Blue", nullptr, {{"is-dynamic", "1"}});
  PaintView* late = box("late", 120, 0, 80, 80, "Green", nullptr, {{"opaque-border", "0"}});
  late->content = 1.0;
  layout(200, 100);
  ASSERT_EQ(paintEvent(0, 0, 200, 100), "");
  EXPECT_EQ(hidden->prepares, 1);
  EXPECT_EQ(hidden->draws.load(), 0);
  // Only the cover, not the later one beyond the dynamic view, is taken
  // away from the back: what stays of it is drawn piece by piece.
  EXPECT_EQ(partly->draws.load(), 1);
  ASSERT_EQ(back->clips.size(), 2u);
  EXPECT_EQ(rectText(back->clips[0]), "80,0,120,100"); // right of the cover
  EXPECT_EQ(rectText(back->clips[1]), "0,80,80,20");   // below it
}

TEST(RendererSubtractRect, PiecesLeftRightTopBottom)
{
  struct Case
  {
    CIntRect b;
    std::vector<std::string> pieces;
  };
  const CIntRect a{10, 10, 100, 50};
  const Case cases[] = {
      {{200, 10, 20, 20}, {"10,10,100,50"}},                  // disjoint
      {{110, 10, 20, 20}, {"10,10,100,50"}},                  // touching is disjoint
      {{0, 0, 200, 100}, {}},                                 // covering
      {{40, 20, 30, 10}, {"10,10,30,50", "70,10,40,50", "40,10,30,10", "40,30,30,30"}},
      {{0, 30, 200, 100}, {"10,10,100,20"}},                  // lower half
      {{60, 0, 100, 100}, {"10,10,50,50"}},                   // right half
  };
  for (const Case& c : cases) {
    zan::CArray<CIntRect, 4> out;
    CWindowRenderer::subtractRect(a, c.b, out);
    std::vector<std::string> got;
    for (const CIntRect& r : out)
      got.push_back(rectText(r));
    EXPECT_EQ(got, c.pieces) << rectText(c.b);
  }
}

int refuseThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
  return EAGAIN;
}

TEST_F(RendererPaintTest, PaintWhoseWorkersCannotStartQueuesItsTilesAgain)
{
  // Enough layers over 1200 x 800 pixels for several workers.
  for (int i = 0; i < 4; ++i)
    box(("layer" + std::to_string(i)).c_str(), 0, 0, 1200, 800, i % 2 ? "Red" : "Blue");
  PaintView* top = box("top", 0, 0, 1200, 800, "Green");
  layout(1200, 800);
  zan::CWindowRenderer::sProcessorCount = 8;
  zan::CWorkerThreadPool::releaseIdleThreads();
  const zan::CThread::CreateFunction saved = zan::CThread::sCreateThread;
  zan::CThread::sCreateThread = &refuseThread;
  const std::string failure = paintEvent(0, 0, 1200, 800);
  zan::CThread::sCreateThread = saved;
  EXPECT_NE(failure, "");
  EXPECT_TRUE(surface.shown.presentations().empty());
  zan::CSectorMap* map = rootView->sectorMap();
  EXPECT_EQ(map->dirtyKeys().count(), map->rows() * map->columns());
  EXPECT_EQ(map->paintQueue.count(), 0);

  // Nothing else changes: the next paint draws every tile all the same.
  const int before = top->draws.load();
  ASSERT_EQ(paintEvent(0, 0, 1200, 800), "");
  EXPECT_EQ(top->draws.load() - before, map->rows() * map->columns());
  EXPECT_EQ(renderer->lastPaintWorkers, 2);
  const std::vector<uint8_t> picture = frame();
  EXPECT_EQ(picture[(size_t(799) * 1200 + 1199) * 4 + 1], 200); // green everywhere
}

} // namespace
