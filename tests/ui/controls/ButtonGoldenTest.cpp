// Golden pictures of the buttons painted by the window renderer with the
// generated "button", "checkbox", "buttonab" and "shadow" sets: a push
// button idle, hovered, pushed and active, a checkbox off and on, the A/B
// button showing A and B, at scales 1 and 2. The looks come from the view
// states the product's buttons carry. Within 1 a channel.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/Views/ViewState.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// The limits used for both scales' comparison at the end.
const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

using AttrPairs = std::vector<std::pair<const char*, const char*>>;

// Runs once per scale given to the instantiation below.
class ButtonGolden : public ControlsWorld, public testing::WithParamInterface<double>
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    // Lets node() make "ui:button-base" and "ui:button-ab" objects. The table ends with an entry
    // that has an empty name and null functions.
    static const zan::CCreatorEntry table[] = {
        {"ui:button-base", &zan::CButton::createObject, &zan::CButton::initObjectClass},
        {"ui:button-ab", &zan::CButtonAB::createObject, &zan::CButtonAB::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // The scene's colours come first, then the palette entries the buttons, shadows, checkboxes,
    // A/B frames and captions name.
    paintSceneColours();
    paint("Button", 1.0, 96, 104, 118);
    // A state's colour is the palette entry "<colour>_<state colour>".
    paint("Button_Active", 1.0, 214, 140, 48);
    paint("Button_Hover", 1.0, 126, 136, 152);
    paint("ShadowLight", 0.3, 255, 255, 255);
    paint("Checkbox", 1.0, 150, 160, 176);
    paint("Checkbox_Active", 1.0, 214, 140, 48);
    paint("ButtonAB", 1.0, 80, 88, 100);
    paint("Selection", 1.0, 214, 140, 48);
    paint("Text", 1.0, 235, 235, 225);
    // The font stays owned by the fixture for the whole test. Its path from addFont is what
    // captions give as "font-name".
    pattern.reset(texttest::patternFont());
    fontPath = addFont("pattern", *pattern);
    buttonSet = generatedSet("button");
    checkboxSet = generatedSet("checkbox");
    abSet = generatedSet("buttonab");
    shadowSet = generatedSet("shadow");
  }

  // Made as the definition data makes a node: attributes, init, its
  // children (states first), then initChilds.
  zan::CObject* node(zan::CObject* parent, const char* type, const char* name, const AttrPairs& attrs,
                     const std::function<void(zan::CObject*)>& children = nullptr)
  {
    // Attributes, then init, then initAttrs, then the children, then initChilds. Each failure is
    // tagged with the node's name, and the object is returned even when a step reported.
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "") << name << " " << a.first;
    EXPECT_EQ(firstLine(made->init()), "") << name;
    EXPECT_EQ(firstLine(made->initAttrs()), "") << name;
    if (children)
      children(made);
    EXPECT_EQ(firstLine(made->initChilds()), "") << name;
    return made;
  }

  void state(zan::CObject* parent, const char* name, const char* attrs, const AttrPairs& values)
  {
    // "state-attrs" lists which attributes the state overrides; their values follow. For example,
    // hover sets "color-state" to "Hover", which with colour "Button" selects the palette entry
    // "Button_Hover".
    AttrPairs all = {{"state-name", name}, {"state-attrs", attrs}};
    all.insert(all.end(), values.begin(), values.end());
    node(parent, "ui:view-state", (std::string("state-") + name).c_str(), all);
  }

  void shadows(zan::CObject* button)
  {
    // Two decorative shadow layers that differ only in outer border and colour. Both are drawn
    // from the generated shadow set with borders and no centre.
    for (const auto& s : {std::make_pair("shadow", "L-3 T-2 R-3 B-4"), std::make_pair("shadow-light", "L-1 T-1 R-1 B-2")})
      node(button, "ui:shadow", s.first,
           {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"outer-border", s.second},
            {"z-index", "-1 ^"}, {"is-decorative", "1"}, {"image-set", shadowSet.c_str()},
            {"color", std::string(s.first) == "shadow" ? "Shadow" : "ShadowLight"}, {"has-borders", "true"},
            {"has-center", "false"}, {"is-hidden", "{*/^ is-shadow-hidden}"}});
  }

  void caption(zan::CObject* parent, const char* name, const AttrPairs& attrs)
  {
    AttrPairs all = {{"font-name", fontPath.c_str()}, {"text-color", "Text"}, {"text-alignment", "center"},
                     {"text-alignment-v", "center"}, {"is-click-through", "true"}, {"is-decorative", "1"}};
    // The caller's attributes are appended after the shared ones.
    all.insert(all.end(), attrs.begin(), attrs.end());
    node(parent, "ui:caption", name, all);
  }

  // A push button as the product's "ui:button" template spells it.
  zan::CButton* pushButton(const char* name, int x, int y)
  {
    // The outer border's left and top values place each button at x, y inside the root view.
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    return dynamic_cast<zan::CButton*>(node(
        rootView, "ui:button-base", name,
        {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", "44"}, {"height", "18"},
         {"image-set", buttonSet.c_str()}, {"color", "Button"}, {"has-borders", "true"}, {"has-center", "true"},
         {"title", "Hall"}},
        [&](zan::CObject* b) {
          // Active changes both the colour, to "Button_Active", and the image range. Pushed
          // changes only the image range and the spread.
          state(b, "active", "color-state image-set-range", {{"color-state", "Active"}, {"image-set-range", "Active"}});
          state(b, "hover", "color-state", {{"color-state", "Hover"}});
          state(b, "pushed", "image-set-range spread", {{"image-set-range", "Pushed"}, {"spread", "0 *LT-0.9 *RB0.9"}});
          shadows(b);
          // The caption fills the button, and its title is the expression the template uses for
          // the button's title, which here is "Hall".
          caption(b, "caption", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                 {"title", "{*/^ title}"}, {"color", "Button"}});
        }));
  }

  zan::CButton* checkbox(const char* name, int x, int y)
  {
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    // Compact size and picture only: the checkbox draws its image set at the top left, with no
    // caption and no shadows.
    return dynamic_cast<zan::CButton*>(node(
        rootView, "ui:button-base", name,
        {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", "compact"}, {"height", "compact"},
         {"image-set", checkboxSet.c_str()}, {"color", "Checkbox"}, {"is-picture", "true"}, {"is-checkbox", "true"},
         {"pic-alignment-h", "left"}, {"pic-alignment-v", "top"}},
        [&](zan::CObject* b) {
          state(b, "active", "color-state image-set-range", {{"color-state", "Active"}, {"image-set-range", "Active"}});
          state(b, "hover", "color-state", {{"color-state", "Hover"}});
          state(b, "pushed", "image-set-range", {{"image-set-range", "Pushed"}});
        }));
  }

  zan::CButtonAB* abButton(const char* name, int x, int y)
  {
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    // The A/B button has no active state; "b-state" changes only its tip. Which letter is lit
    // comes from the labels below.
    return dynamic_cast<zan::CButtonAB*>(node(
        rootView, "ui:button-ab", name,
        {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", "compact"}, {"height", "compact"},
         {"is-picture", "true"}, {"image-set", abSet.c_str()}, {"color", "ButtonAB"}, {"pic-alignment-h", "left"},
         {"pic-alignment-v", "top"}},
        [&](zan::CObject* b) {
          state(b, "hover", "color-state", {{"color-state", "Hover"}});
          state(b, "pushed", "image-set-range", {{"image-set-range", "Pushed"}});
          state(b, "b-state", "tip", {{"tip", "B"}});
          // As the product spells them: two small frames filled with the
          // colour the button writes, each holding its letter.
          node(b, "ui:view", "labels",
               {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"inner-border", "L2 T2 R2 B2"},
                {"is-click-through", "true"}, {"is-decorative", "1"}},
               [&](zan::CObject* l) {
                 // Two half-width frames placed from the left: "a" in "Selection" and "b" in
                 // "ButtonAB", each with a centred letter caption.
                 for (const char* letter : {"a", "b"})
                   node(l, "ui:frame-base", letter,
                        {{"placement", "left"}, {"width", "50%"}, {"height", "100%"}, {"image-set", buttonSet.c_str()},
                         {"color", *letter == 'a' ? "Selection" : "ButtonAB"}, {"has-borders", "true"},
                         {"has-center", "true"}, {"is-click-through", "true"}, {"is-decorative", "1"}},
                        [&](zan::CObject* f) {
                          caption(f, "caption", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                 {"title", *letter == 'a' ? "A" : "B"}});
                        });
               });
        }));
  }

  std::unique_ptr<zan::CFont> pattern;
  std::string fontPath;
  std::string buttonSet;
  std::string checkboxSet;
  std::string abSet;
  std::string shadowSet;
};

TEST_P(ButtonGolden, ButtonStatesCheckboxesAndAB)
{
  const double s = GetParam();
  setScale(s);
  renderer->paintCount = 1; // past the first paint, which takes the native view's scale
  // The panel face under all the controls fills the root view.
  control<zan::CFrame>("ui:frame-base", "face", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                 {"color", "Panel"}, {"image-set", generatedSet("framex1").c_str()}});
  // The push buttons are 44 wide and placed 52 apart, leaving 8-pixel gaps. The last ends at 164 +
  // 44 = 208, which with an 8-pixel margin gives the scene width of 216.
  zan::CButton* idle = pushButton("idle", 8, 8);
  zan::CButton* hovered = pushButton("hovered", 60, 8);
  zan::CButton* pushed = pushButton("pushed", 112, 8);
  zan::CButton* active = pushButton("active", 164, 8);
  zan::CButton* off = checkbox("off", 8, 36);
  zan::CButton* on = checkbox("on", 36, 36);
  zan::CButtonAB* a = abButton("a", 64, 36);
  zan::CButtonAB* b = abButton("b", 136, 36);
  for (zan::CObject* made : std::vector<zan::CObject*>{idle, hovered, pushed, active, off, on, a, b})
    ASSERT_NE(made, nullptr);
  ASSERT_EQ(firstLine(hovered->onMouseEnterTop()), "");
  zan::CAttrList press;
  // An empty attribute list is enough to press the button, and it stays pushed for the paint.
  ASSERT_EQ(firstLine(pushed->onMousePress(press)), "");
  ASSERT_TRUE(pushed->isPushed());
  ASSERT_EQ(firstLine(active->setActive(true, false)), "");
  ASSERT_EQ(firstLine(on->setActive(true, false)), "");
  // Passing false selects B, which the "b-state" check below confirms.
  ASSERT_EQ(firstLine(b->setABState(false, false)), "");
  EXPECT_TRUE(hovered->isStateActive("hover"));
  EXPECT_TRUE(active->isStateActive("active"));
  EXPECT_TRUE(on->isStateActive("active"));
  EXPECT_TRUE(b->isStateActive("b-state"));
  // The idle button is left in none of the states, so it shows the plain look.
  EXPECT_FALSE(idle->isStateActive("hover") || idle->isStateActive("active") || idle->isPushed());
  layout(216, 64);
  ASSERT_EQ(paintEvent(0, 0, 216, 64), "");
  // Four bytes per pixel, as the row stride of width · 4 passed below assumes.
  const std::vector<uint8_t> picture = frame();
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "buttons_scale1" : "buttons_scale2", picture.data(), width,
                                           height, width * 4, kWithinOne));
}

// Each scale compares against its own golden picture.
INSTANTIATE_TEST_SUITE_P(Scales, ButtonGolden, testing::Values(1.0, 2.0));

} // namespace
