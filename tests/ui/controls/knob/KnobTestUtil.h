/*
 * Sets up a window where knob tests can build knobs and knob labels from attribute lists. SetUp
 * registers the creators, then builds the settings, the swatch, the palette colours, the image
 * sets and the font. It fills the shared scaleTexts() and only then installs the two templates.
 * knob() merges caller attributes over fixed defaults and runs the object's init steps in order.
 * at() and move() drive time and the pointer, so animations and hover follow what the test sets.
 */
#pragma once
// A window for the knob tests: the controls' world with the knob types,
// global settings at "ui.global-settings", a colour swatch, the colours the
// knob's slots name, the generated "knob4" and "knoblabels" sets, and the
// labels template "ui:knob-labels" whose ".scale" holds the texts that
// scaleTexts() gives (a manual value list instead of the audio one).

#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/KnobLabels.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <string>
#include <vector>

namespace knobtest {

using zantest::firstLine;
using zantest::text;
using AttrVector = std::vector<std::pair<const char*, const char*>>;

// A function-local static shared by every test; SetUp resets it each time, and LabelsBody reads it
// only when a labels template reads its children, so later edits do not reach lists already built.
inline std::vector<std::string>& scaleTexts()
{
  static std::vector<std::string> texts;
  return texts;
}

// The labels template: its attributes, then a "scale" list holding
// scaleTexts().
struct LabelsBody : windowtest::AttrBody
{
  using AttrBody::AttrBody;
  // Each step returns its error at once, so a failed addChild, init or initChilds leaves the
  // "scale" list without values.
  zan::CError* readChildren(zan::CObject* o) override
  {
    zan::CObject* made = nullptr;
    if (zan::CError* e = o->addChild(made, "ui:value-list-manual", "scale", false))
      return e;
    if (zan::CError* e = made->init())
      return e;
    if (zan::CError* e = made->initChilds())
      return e;
    zan::CStringArray values;
    for (const std::string& t : scaleTexts())
      values.add(t.c_str());
    // The cast relies on "ui:value-list-manual" having been registered with CValueList's creator,
    // as SetUp's table does.
    return static_cast<zan::CValueList*>(made)->setValues(values);
  }
};

class KnobWorld : public controlstest::ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    // The table ends with an empty name and null creators; it is static, so its entries outlive
    // this call.
    static const zan::CCreatorEntry table[] = {
        {"ui:color-swatch", &zan::CColorSwatch::createObject, &zan::CObject::initObjectClass},
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"ui:knob", &zan::CKnob::createObject, &zan::CKnob::initObjectClass},
        {"ui:knob-labels", &zan::CKnobLabels::createObject, &zan::CKnobLabels::initObjectClass},
        {"ui:ui-param-controller", &zan::CUIParamController::createObject,
         &zan::CUIParamController::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    settings = static_cast<zan::CGlobalSettings*>(make(ui, "ui:global-settings", "global-settings", {}));
    swatch = make(ui, "ui:color-swatch", "color-swatch", {}, false);
    const char* names[] = {"Knob1", "Knob2"};
    for (int i = 0; i < 2; ++i) {
      // Entries c0 and c1 map swatch index 0 to "Knob1" and 1 to "Knob2"; a knob with
      // "color-index" 7 finds no entry there.
      zan::CObject* entry = add(swatch, (std::string("c") + char('0' + i)).c_str());
      EXPECT_EQ(setAttr(entry, "is-color", "true"), "");
      EXPECT_EQ(setAttr(entry, "index", std::to_string(i).c_str()), "");
      EXPECT_EQ(setAttr(entry, "color", names[i]), "");
    }
    ASSERT_EQ(firstLine(swatch->initChilds()), "");
    paint("Back", 1.0, 30, 32, 36);
    paint("Knob", 1.0, 150, 156, 168);
    paint("KnobIndicator", 1.0, 250, 250, 250);
    paint("Knob1", 1.0, 240, 150, 40);
    paint("Knob2", 1.0, 60, 170, 240);
    paint("RulerLabelText", 1.0, 200, 200, 190);
    // Kept for its opacity of 0.8: at a fade level of 0.5 the hover layer's opacity is 0.5 × 0.8 =
    // 0.4.
    glow = paint("KnobHoverGlow", 0.8, 120, 200, 255);
    paint("KnobLabels", 1.0, 20, 22, 26);
    paint("Text", 1.0, 230, 230, 220);
    knobSet = generatedSet("knob4");
    labelSet = generatedSet("knoblabels");
    pattern.reset(texttest::patternFont());
    fontPath = addFont("pattern", *pattern);
    // This must come before labelTemplates() and any knob labels, since LabelsBody copies these
    // texts when it builds each "scale" list.
    scaleTexts() = {"-18", "-14", "-10", "-6", "-2", "2", "6"};
    labelTemplates();
  }

  void labelTemplates()
  {
    zan::CObject* t = add(root, "ui:knob-labels", "template");
    t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(LabelsBody))) LabelsBody(
        "ui:knob-labels", {{"image-set", labelSet.c_str()}, {"image-set-range", "LabelBG"},
                           {"pic-alignment-target", "^"}, {"pic-alignment-h", "center"},
                           {"pic-alignment-v", "center"}, {"crop", "0"}, {"label-radius", "38.5"},
                           {"label-tag", "ui:knob-labels-label"}, {"color", "KnobLabels"},
                           {"font-name", fontPath.c_str()}, {"width", "compact"}, {"height", "compact"},
                           {"placement", "overlay"}}));
    // Registering under the tag lets "knob-labels-tag" and createChild with "ui:knob-labels" find
    // this body; the label template follows the same pattern.
    root->templates.findOrAdd("ui:knob-labels")->value = t;
    zan::CObject* l = add(root, "ui:knob-labels-label", "template");
    l->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody))) windowtest::AttrBody(
        "ui:caption", {{"text-alignment", "left"}, {"text-alignment-v", "top"}, {"width", "compact"},
                       {"height", "compact"}, {"text-color", "/Text"}, {"font-name", fontPath.c_str()},
                       {"placement", "overlay"}}));
    root->templates.findOrAdd("ui:knob-labels-label")->value = l;
  }

  // A 74 x 74 knob at (x, y) with the product's geometry and its
  // controller child (no parameter here: it drives nothing); attrs add to
  // the settings or replace them.
  zan::CKnob* knob(const char* name, int x, int y, const AttrVector& attrs = {})
  {
    // AttrVector holds only pointers, so the border text is kept in the member borders to stay
    // alive for the whole call.
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    borders.push_back(border);
    AttrVector all = {{"placement", "overlay"},
                      {"outer-border", borders.back().c_str()},
                      {"width", "74"},
                      {"height", "74"},
                      {"image-set", knobSet.c_str()},
                      {"color", "Knob"},
                      {"color-swatch", "ui.color-swatch"},
                      {"color-index", "0"},
                      {"center-x", "0.5"},
                      {"center-y", "0.4527027027027027"},
                      {"inner-radius", "0.27"},
                      {"outer-radius", "0.44"},
                      {"zone-start", "0.89"},
                      {"zone-end", "0.60"},
                      {"is-knob-labels", "true"},
                      {"knob-labels-tag", "ui:knob-labels"},
                      {"knob-label-count", "7"}};
    // Each override replaces every default of the same name in place; an unknown name is appended.
    // For example, {"image-set", ""} blanks knobSet rather than adding a second entry.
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
    zan::CObject* made = nullptr;
    // Attributes are set before init and initAttrs so those steps see them. The controller child
    // is added before initChilds so it is initialised with the knob's other children.
    EXPECT_EQ(firstLine(rootView->addChild(made, "ui:knob", name, false)), "");
    for (const auto& a : all)
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "") << a.first;
    EXPECT_EQ(firstLine(made->init()), "") << name;
    EXPECT_EQ(firstLine(made->initAttrs()), "") << name;
    make(made, "ui:ui-param-controller", "ui-param-controller", {{"ui-param", "^ui-param"}});
    EXPECT_EQ(firstLine(made->initChilds()), "") << name;
    return dynamic_cast<zan::CKnob*>(made);
  }

  // Lays out the window at 200 × 120 unless a test needs room for labels, as the labels tests do
  // with 240 × 160.
  void lay(int w = 200, int h = 120) { layout(w, h); }

  // The view time every animation reads.
  void at(double seconds) { rootView->sharedData()->frameTime = seconds; }

  // The coordinates are in the knob's own pixels: (37, 33.5) is its centre whatever its outer
  // border. The result is the error's first line, empty on success.
  std::string move(zan::CKnob* k, double x, double y)
  {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    return firstLine(k->onMouseMove(list));
  }

  // These pointers stay null until SetUp fills them.
  zan::CGlobalSettings* settings = nullptr;
  zan::CObject* swatch = nullptr;
  const zan::CColor* glow = nullptr;
  std::string knobSet;
  std::string labelSet;
  // Owns the pattern font; fontPath is the name addFont gave it, which the templates and captions
  // pass as "font-name".
  std::unique_ptr<zan::CFont> pattern;
  std::string fontPath;
  std::vector<std::string> borders;
};

} // namespace knobtest
