#pragma once
// A window for the ruler tests: the controls' world with the ruler types, a
// ruled view "ui.root.grid" at (100, 50) of 400 x 200 pixels, strips the
// rulers dock into on each side of it, a ruler area and a synthetic font.
// Label read-outs come from "test:label-readout", a text-view template.

#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Ruler/RulerArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Text/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace rulertest {

using controlstest::Attrs;
using zantest::firstLine;
using zantest::text;

using AttrVector = std::vector<std::pair<const char*, const char*>>;

class RulerWorld : public controlstest::ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:min-max", &zan::CMinMax::createObject, &zan::CMinMax::initObjectClass},
        {"ui:ruler", &zan::CRuler::createObject, &zan::CRuler::initObjectClass},
        {"ui:ruler-area", &zan::CRulerArea::createObject, &zan::CView::initObjectClass},
        {"ui:textview", &zan::CTextView::createObject, &zan::CTextView::initObjectClass},
        {"ui:ui-param", &zan::CUIParam::createObject, &zan::CUIParam::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    font.reset(labelFont());
    ASSERT_NE(font, nullptr);
    fontPath = addFont("labels", *font);
    paint("Hair", 1.0, 250, 250, 250);
    paint("Label", 1.0, 240, 200, 60);
    ASSERT_EQ(setAttr(rootView, "width", "600"), "");
    ASSERT_EQ(setAttr(rootView, "height", "320"), "");
    // A face under everything, so every paint starts from it.
    box("back", 0, 0, 600, 320, "Back");
    grid = cview(rootView, "grid",
                 {{"placement", "overlay"}, {"outer-border", "l100 t50"}, {"width", "400"}, {"height", "200"}});
    // Strips beside each edge, each as wide as the ruler that docks into it.
    strip("top-strip", "l100 t30", "400", "20");
    strip("bottom-strip", "l100 t250", "400", "20");
    strip("left-strip", "l70 t50", "30", "200");
    strip("right-strip", "l500 t50", "30", "200");
    area = control<zan::CRulerArea>("ui:ruler-area", "labels",
                                    {{"placement", "window-overlay"}, {"text-color", "/Label"}});
    readoutTemplate();
    console.lines.clear();
  }

  // A ruler resizing itself in its own layout must not keep the layout
  // loop going.
  void TearDown() override
  {
    for (const std::string& line : console.lines)
      EXPECT_EQ(line.find("Layout update stopped"), std::string::npos) << line;
    ControlsWorld::TearDown();
  }

  // The labels' font; a synthetic one unless a fixture wants another.
  virtual zan::CFont* labelFont() { return texttest::makeFont(256, 6, 9.0, 3.0); }

  zan::CView* strip(const char* name, const char* border, const char* w, const char* h)
  {
    return cview(rootView, name, {{"placement", "overlay"}, {"outer-border", border}, {"width", w}, {"height", h}});
  }

  // A text view per label: its title is the label's text.
  void readoutTemplate()
  {
    zan::CObject* t = add(root, "test:label-readout", "template");
    t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody))) windowtest::AttrBody(
        "ui:textview", {{"placement", "window-overlay"}, {"font-name", fontPath.c_str()}, {"text-color", "/Label"},
                        {"value-list-manual-tag", "ui:value-list-manual"}}));
    root->templates.findOrAdd("test:label-readout")->value = t;
  }

  // A ruler docked into strip with the settings the tests share; attrs add
  // to them or replace them. Not laid out.
  zan::CRuler* ruler(const char* name, const char* placement, const AttrVector& attrs, const char* strip = nullptr,
                     std::string* failure = nullptr)
  {
    const bool vertical = std::string(placement) == "left" || std::string(placement) == "right";
    AttrVector all = {{"placement", placement},
                      {vertical ? "height" : "width", "100%"},
                      {"ruled-view", "ui.root.grid"},
                      {"hairline-lengths", "4 5 6 8"},
                      {"is-show-hairlines", "true"},
                      {"is-show-labels", "true"},
                      {"ruler-size", vertical ? "30" : "20"},
                      {"label-size", "40"},
                      {"label-format", "%.0f"},
                      {"ruler-stepping", "1/2/5"},
                      {"font-name", fontPath.c_str()},
                      {"label-area-path", "ui.root.labels"},
                      {"color", "Hair"}};
    for (const auto& a : attrs) {
      bool replaced = false;
      for (auto& b : all)
        if (std::string(b.first) == a.first) {
          b.second = a.second;
          replaced = true;
        }
      if (!replaced)
        all.push_back(a);
    }
    const std::string parent = std::string(strip ? strip : placement) + "-strip";
    zan::CObject* under = rootView->findChild(parent.c_str());
    return control<zan::CRuler>("ui:ruler", name, all, under ? under : rootView, failure);
  }

  // A ruler's scale over lo..hi before its first layout, for rulers without
  // a min-max object.
  static void range(zan::CRuler* r, double lo, double hi, bool log = false)
  {
    r->scale().minValue = lo;
    r->scale().maxValue = hi;
    r->scale().isLog = log ? 1 : 0;
  }

  zan::CValueList* valueList(zan::CObject* parent, const char* name, const std::vector<const char*>& items)
  {
    auto* list = static_cast<zan::CValueList*>(make(parent, "ui:value-list-manual", name, {}));
    setValues(list, items);
    return list;
  }

  static void setValues(zan::CValueList* list, const std::vector<const char*>& items)
  {
    zan::CStringArray texts;
    for (const char* t : items)
      texts.add(t);
    EXPECT_EQ(firstLine(list->setValues(texts)), "");
  }

  void lay() { ASSERT_EQ(firstLine(rootView->updateLayout()), ""); }

  // Every caption of the area, ruler by ruler: its text and box.
  struct Caption
  {
    std::string text;
    double x, y, w, h;
  };
  std::vector<Caption> captions() const
  {
    std::vector<Caption> out;
    for (int32_t i = 0; i < area->captionCount(); ++i) {
      const zan::CCaptionText* c = area->captionAt(i);
      out.push_back({text(c->text), c->x, c->y, c->width, c->height});
    }
    return out;
  }

  std::vector<std::pair<int32_t, int32_t>> points(zan::CRuler* r, int32_t level)
  {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (const auto* node = r->hairlinePoints().find(level))
      for (const zan::CRulerPoint& p : node->value)
        out.emplace_back(p.x, p.y);
    return out;
  }

  std::unique_ptr<zan::CFont> font;
  std::string fontPath;
  zan::CView* grid = nullptr;
  zan::CRulerArea* area = nullptr;
};

} // namespace rulertest
