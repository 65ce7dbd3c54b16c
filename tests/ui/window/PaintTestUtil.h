#pragma once
// A window for the paint tests: the view world's renderer ("ui.renderer")
// given the root view "ui.root" and a native view that records the redraws
// it is asked for and keeps what it is shown. Boxes are views that fill
// themselves with one palette colour and count their prepares and draws.

#include "tests/ui/views/ViewTestUtil.h"
#include "tests/ui/window/FakeSurface.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Layout/ViewAreaScale.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace painttest {

using viewtest::Attrs;
using windowtest::FakeSurface;
using zantest::firstLine;

// Fills its box with the colour of slot 0. prepare answers `drawn`;
// getContentOpacity answers `content`. Draws may come from several workers.
struct PaintView : zan::CView
{
  std::atomic<int> draws{0};
  int prepares = 0;
  bool drawn = true;
  double content = 0.0;
  std::mutex clipsLock;
  std::vector<zan::CIntRect> clips; // the tile clip of every draw

  static zan::CObject* createObject() { return createInPool<PaintView>(); }
  bool prepare() override
  {
    ++prepares;
    return drawn;
  }
  double getContentOpacity() override { return content; }
  void draw(zan::CSector* context) override
  {
    ++draws;
    {
      std::lock_guard<std::mutex> guard(clipsLock);
      clips.push_back(context->clip);
    }
    fillRect(context, 0, slotColorIn(context, 0), 255);
  }
};

class PaintWorld : public viewtest::ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:paint", &PaintView::createObject, &zan::CView::initObjectClass},
                                               {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    savedProcessors = zan::CWindowRenderer::sProcessorCount;
    zan::CWindowRenderer::sProcessorCount = 1;
    renderer->setRootView(rootView);
    renderer->nativeView = &surface;
    paint("Back", 1.0, 40, 44, 52);
    paint("Red", 1.0, 230, 40, 30);
    paint("Green", 1.0, 40, 200, 80);
    paint("Blue", 1.0, 50, 90, 240);
  }

  void TearDown() override
  {
    zan::CWindowRenderer::sProcessorCount = savedProcessors;
    renderer->nativeView = nullptr;
    ViewObjectWorld::TearDown();
  }

  void setScale(double p)
  {
    zan::CViewAreaScale* record = rootView->area()->scaleRecord();
    record->pixelScale = p;
    record->invPixelScale = 1.0 / p;
    record->drawingScale = p;
    record->invDrawingScale = 1.0 / p;
    rootView->area()->setPixelScale(p, p);
    scale = p;
  }

  // Extra attributes are set before init, as a definition gives them.
  PaintView* box(const char* name, int x, int y, int w, int h, const char* colour, zan::CObject* parent = nullptr,
                 Attrs extra = {})
  {
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    std::vector<std::pair<const char*, const char*>> attrs = {
        {"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", ws.c_str()}, {"height", hs.c_str()},
        {"color", colour}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    zan::CObject* made = make(parent ? parent : rootView, "test:paint", name, attrs);
    return static_cast<PaintView*>(made);
  }

  // Lays the root out at width x height and sizes its tile grid.
  void layout(int w, int h)
  {
    ASSERT_EQ(setAttr(rootView, "width", std::to_string(w).c_str()), "");
    ASSERT_EQ(setAttr(rootView, "height", std::to_string(h).c_str()), "");
    fit();
  }

  // Lays the root out at the size its area holds and sizes its tile grid.
  void fit()
  {
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    const zan::CLayoutRect& r = rootView->area()->clipRect();
    // Rounded as the grid rounds them: its tiles cover exactly this.
    width = int32_t(zan::roundHalfAwayToInt64(r.width));
    height = int32_t(zan::roundHalfAwayToInt64(r.height));
    rootView->sectorMap()->resize(rootView, r.width, r.height, scale);
  }

  std::string paintEvent(double x, double y, double w, double h)
  {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    list.findOrInsert("width")->value.setDouble(w);
    list.findOrInsert("height")->value.setDouble(h);
    return firstLine(renderer->runEvent("paint", list));
  }

  // A paint of the whole window with the processor count given (so the
  // renderer's worker limit), read back from the tiles.
  std::vector<uint8_t> paintAll(uint32_t processors)
  {
    zan::CWindowRenderer::sProcessorCount = processors;
    EXPECT_EQ(paintEvent(0, 0, width / scale, height / scale), "");
    return frame();
  }

  // Everything drawn again from scratch: caches dropped, the whole grid dirty.
  std::vector<uint8_t> fullRepaint(uint32_t processors)
  {
    zan::CSectorMap* map = rootView->sectorMap();
    for (int32_t r = 0; r < map->rows(); ++r)
      for (int32_t c = 0; c < map->columns(); ++c)
        map->tileAt(c, r)->staticList.clear();
    map->invalidateRect(zan::CLayoutRect{0, 0, double(width), double(height)}, nullptr);
    return paintAll(processors);
  }

  // The window as the tiles hold it, as wide and high as the tiles reach
  // (width x height once laid out by fit).
  std::vector<uint8_t> frame()
  {
    zan::CSectorMap* map = rootView->sectorMap();
    size_t w = 0, h = 0;
    for (int32_t r = 0; r < map->rows(); ++r)
      for (int32_t c = 0; c < map->columns(); ++c) {
        const zan::CSector* tile = map->tileAt(c, r);
        w = std::max(w, size_t(tile->originX) + size_t(std::max(tile->local.width, 0)));
        h = std::max(h, size_t(tile->originY) + size_t(std::max(tile->local.height, 0)));
      }
    std::vector<uint8_t> out(w * h * 4, 0);
    for (int32_t r = 0; r < map->rows(); ++r)
      for (int32_t c = 0; c < map->columns(); ++c) {
        zan::CSector* tile = map->tileAt(c, r);
        const uint8_t* pixels = tile->bitmap.getPixels();
        for (int32_t y = 0; y < tile->local.height; ++y)
          std::memcpy(&out[((size_t(tile->originY) + size_t(y)) * w + size_t(tile->originX)) * 4],
                      pixels + size_t(y) * tile->bitmap.getStride(), size_t(tile->local.width) * 4);
      }
    return out;
  }

  FakeSurface surface;
  uint32_t savedProcessors = 1;
  double scale = 1.0;
  int32_t width = 0;
  int32_t height = 0;
};

} // namespace painttest
