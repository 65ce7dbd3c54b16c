#pragma once
// The surface world with a small image set of its own (sizes the geometry
// can be counted from; the goldens load the product's "csurface" into it)
// and a sink counting "slider-count-changed", the brush cache, and palette
// colours by name. Unit sizes; the world draws at scale 2. The plain
// images are white blocks at their top-left corner; shaped() draws a
// picture centred as the product's images are.

#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"

#include <functional>
#include <memory>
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

// The hairlines view as the product's template makes it: its attributes,
// then "ruler1" on the left and "ruler2" on the right drawing hairlines
// only, over 0..1 and in the colour "Hair". The template leaves the width
// to the surface (a template's own attributes would override it).
struct HairlinesBody : windowtest::AttrBody
{
  using AttrBody::AttrBody;
  zan::CError* readChildren(zan::CObject* o) override
  {
    for (const char* side : {"left", "right"}) {
      zan::CObject* made = nullptr;
      if (zan::CError* e = o->addChild(made, "ui:ruler", std::string(side) == "left" ? "ruler1" : "ruler2", false))
        return e;
      const std::pair<const char*, const char*> attrs[] = {
          {"placement", side},           {"height", "100%"},          {"ruled-view", "^"},
          {"hairline-lengths", "2 3 3 4"}, {"is-show-hairlines", "true"}, {"is-show-labels", "false"},
          {"ruler-size", "8"},           {"color", "Hair"}};
      for (const auto& a : attrs)
        if (zan::CError* e = made->setAttribute(a.first, a.second, false))
          return e;
      // Beside the track, where the hairlines are drawn, clipped by the
      // surface rather than by the narrow view.
      if (zan::CError* e = made->setAttribute("outer-border", std::string(side) == "left" ? "l-8" : "r-8", false))
        return e;
      if (zan::CError* e = made->setAttribute("unclip-level", "1", false))
        return e;
      if (zan::CError* e = made->setAttribute("ruler-stepping", o->getAttrString("ruler-stepping"), false))
        return e;
      if (zan::CError* e = made->init())
        return e;
      auto* ruler = static_cast<zan::CRuler*>(made);
      ruler->scale().minValue = 0.0;
      ruler->scale().maxValue = 1.0;
      if (zan::CError* e = made->initAttrs())
        return e;
      if (zan::CError* e = made->initChilds())
        return e;
    }
    return nullptr;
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
    ownsBrushes = zan::gBrushCache == nullptr;
    if (ownsBrushes)
      zan::createBrushCache();
  }

  void TearDown() override
  {
    SurfaceWorld::TearDown();
    if (ownsBrushes)
      zan::destroyBrushCache();
  }

  // A palette colour by name, kept by the world.
  const zan::CColor* paint(const char* name, double opacity, int r, int g, int b)
  {
    colours.push_back(std::make_unique<zan::CColor>());
    colours.back()->setLinear(r, g, b);
    colours.back()->setOpacity(opacity);
    static_cast<zan::CDynamicPalette*>(editor.top->findChild("palette"))->registerColor(colours.back().get(), name, "");
    return colours.back().get();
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

  // "test:point-num" (a hidden 20 x 20 overlay) and "test:hairlines".
  void childTemplates()
  {
    templ("test:point-num", new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody))) windowtest::AttrBody(
                                "ui:view", {{"placement", "overlay"}, {"width", "20"}, {"height", "20"},
                                            {"is-hidden", "1"}}));
    templ("test:hairlines", new (zan::CMemPool::allocateOrAbort(sizeof(HairlinesBody))) HairlinesBody(
                                "ui:view", {{"placement", "overlay"}, {"height", "100%"}}));
  }

  void templ(const char* name, zan::CTemplateBody* body)
  {
    zan::CObject* t = add(root, name, "template");
    t->templateBody.reset(body);
    root->templates.findOrAdd(name)->value = t;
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
  std::vector<std::unique_ptr<zan::CColor>> colours;
  bool ownsBrushes = false;
};

} // namespace surfacetest
