#pragma once
// The surface world with an image set of its own (the surface's indices
// are not in a generated set yet) and a sink counting
// "slider-count-changed". Unit sizes; the world draws at scale 2. The plain
// images are white blocks at their top-left corner; shaped() draws a
// picture centred as the set's real images will be.

#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "Sources/Other/Raster/ImageSet.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace surfacetest {

inline int& sliderCountChanges()
{
  static int count = 0;
  return count;
}

// Counts "slider-count-changed".
struct CountSink : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<CountSink>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("slider-count-changed", [](zan::CObject*) -> zan::CError* {
      ++sliderCountChanges();
      return nullptr;
    });
  }
};

class SurfaceImageWorld : public SurfaceWorld
{
protected:
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:count-sink", &CountSink::createObject, &CountSink::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    sliderCountChanges() = 0;
    sink = makeIn(editor.top, "sink", "test:count-sink", {});
    describedParam("plugin.modMain.modes", "Modes", "0", "4", "0,2,0,1", "shared::real", false);
    bridge("modes-bridge", "plugin.modMain.modes");
    image(0, 8, 8);
    image(30, 6, 6);
    image(100, 10, 14);
    image(102, 6, 4);
    image(103, 6, 4);
    image(104, 6, 8);
    image(200, 14, 10);
    image(202, 4, 6);
    image(204, 8, 6);
  }

  void image(uint32_t n, int32_t w, int32_t h)
  {
    auto* made = new zan::CImage;
    zan::CImageLayer* layer = made->layers.addNew();
    zantest::Bytes px(size_t(w * h * 4), 255);
    zantest::setEncoded(*layer, w, h, 4, zantest::encodePixels(px, w, h, 4));
    ASSERT_EQ(firstLine(set.setImage(n, made)), "");
  }

  // Image n of w x h units drawn with its origin at (originX, originY) of
  // the picture; alpha(x, y) at pixel centres, the shade 255 (the colour
  // the painting gives it).
  void shaped(uint32_t n, int32_t w, int32_t h, int32_t originX, int32_t originY,
              const std::function<double(double, double)>& alpha)
  {
    auto* made = new zan::CImage;
    zan::CImageLayer* layer = made->layers.addNew();
    zantest::Bytes px;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const double a = std::max(0.0, std::min(1.0, alpha(x + 0.5, y + 0.5)));
        px.push_back(255);
        px.push_back(uint8_t(std::lround(a * 255.0)));
      }
    zantest::setEncoded(*layer, w, h, 2, zantest::encodePixels(px, w, h, 2), -originX, -originY);
    ASSERT_EQ(firstLine(set.setImage(n, made)), "");
  }

  zan::CControlSurface* surface(const Attrs& attrs, const Attrs& layerAttrs, bool withLayer = true)
  {
    zan::CControlSurface* s = makeSurface(attrs);
    s->setImageSet(&set);
    sink->listenObject(s->getFullName(), "slider-count-changed", "slider-count-changed");
    if (withLayer)
      makeLayer(s, "layer", layerAttrs, {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge")});
    return s;
  }

  zan::CControlSurface* sliders(const Attrs& layerAttrs = {{"is-editable", "true"}}, const Attrs& surfaceAttrs = {})
  {
    Attrs all = {{"is-vertical", "true"}, {"is-balanced", "true"}};
    all.insert(all.end(), layerAttrs.begin(), layerAttrs.end());
    Attrs own = {{"is-slider-mode", "true"}};
    own.insert(own.end(), surfaceAttrs.begin(), surfaceAttrs.end());
    return surface(own, all);
  }

  static std::string layout(zan::CControlSurface* s, double w, double h)
  {
    const zan::CLayoutRect r{0.0, 0.0, w, h};
    return firstLine(s->handleViewAreaUpdate(r, r));
  }

  zan::CImageSet set;
  zan::CObject* sink = nullptr;
};

} // namespace surfacetest
