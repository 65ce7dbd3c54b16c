#pragma once
// A window for the views that draw straight into the tile: a background that
// fills the root (left and right halves flat, or a grey ramp across it) and
// the overlay types registered as the product registers them. render() lays
// the tree out and paints every tile as the renderer does.

#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/GradientBase.h"
#include "Sources/UI/Controls/SpotlightBase.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <string>
#include <vector>

namespace overlaytest {

using viewtest::firstLine;

// Its visible part: left half `left`, right half `right` (each channel), or
// a grey ramp from 0 at the left edge to 255 at the right; the fourth byte
// `fourth`, so that overlays show they leave it alone.
struct BackView : zan::CView
{
  uint8_t left = 200;
  uint8_t right = 255;
  uint8_t fourth = 77;
  bool ramp = false;

  static zan::CObject* createObject() { return createInPool<BackView>(); }
  void draw(zan::CSector* context) override
  {
    zan::CIntRect r;
    if (!clipSlotToContext(clipSlot(0), context, r))
      return;
    const zan::CLayoutRect& box = area()->totalRect();
    for (int32_t y = r.y; y < r.bottom(); ++y)
      for (int32_t x = r.x; x < r.right(); ++x) {
        const double wx = x + context->originX - box.x;
        const uint8_t value = ramp ? uint8_t(wx * 255 / (box.width - 1) + 0.5) : wx < box.width / 2 ? left : right;
        context->target->row(y)[x] = zan::CPixel{value, value, value, fourth};
      }
  }
};

class OverlayWorld : public viewtest::ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:back", &BackView::createObject, &zan::CView::initObjectClass},
        {"ui:color-fill", &zan::CColorFill::createObject, &zan::CView::initObjectClass},
        {"ui:gradient-base", &zan::CGradientBase::createObject, &zan::CView::initObjectClass},
        {"ui:spotlight-base", &zan::CSpotlightBase::createObject, &zan::CView::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  // The root of w x h units at the scale, with the background over it.
  void window(int32_t w, int32_t h, double scale = 1.0)
  {
    this->scale = scale;
    viewtest::setWindowScale(rootView, scale);
    ASSERT_EQ(setAttr(rootView, "width", std::to_string(w).c_str()), "");
    ASSERT_EQ(setAttr(rootView, "height", std::to_string(h).c_str()), "");
    back = static_cast<BackView*>(make(rootView, "test:back", "back", full()));
  }

  // Overlay placement over the whole parent, plus more.
  static std::vector<std::pair<const char*, const char*>> full(std::vector<std::pair<const char*, const char*>> more = {})
  {
    std::vector<std::pair<const char*, const char*>> attrs = {
        {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return attrs;
  }

  // A box of the root at (x, y) units, w x h.
  static std::vector<std::pair<const char*, const char*>> box(std::string& border, int32_t x, int32_t y,
                                                              const char* w, const char* h)
  {
    border = "l" + std::to_string(x) + " t" + std::to_string(y);
    return {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", w}, {"height", h}};
  }

  void render()
  {
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    const zan::CLayoutRect& r = rootView->area()->clipRect();
    width = int32_t(r.width);
    height = int32_t(r.height);
    rootView->sectorMap()->resize(rootView, r.width, r.height, scale);
    picture = viewtest::paintTiles(rootView, shared, 0, scale, width, height);
  }

  zan::CPixel pixel(int32_t x, int32_t y) const
  {
    const uint8_t* p = &picture[(size_t(y) * width + x) * 4];
    return zan::CPixel{p[0], p[1], p[2], p[3]};
  }

  BackView* back = nullptr;
  double scale = 1.0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> picture;
};

} // namespace overlaytest
