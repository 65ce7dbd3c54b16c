/*
 * Tests a style object whose derived attributes follow its four switch attributes and the
 * brightness of palette colours such as FlatPanels, LargerPanelBorder and MeterInnerBorder. SetUp
 * adds an open window below the root view, texts and numbers read the fourteen derived attributes
 * in a fixed order so a whole set compares as one vector, and productStyle gives the switch values
 * the tests start from. The tests cover the defaults, a table of switch combinations, a missing
 * FlatPanels colour, and colour edits that redraw open windows and move the frame values.
 */
#include "tests/ui/palette/PaletteTestUtil.h"

namespace {

using zantest::firstLine;
using zantest::text;

class StyleTest : public palettetest::PaletteWorld
{
protected:
  void SetUp() override
  {
    PaletteWorld::SetUp();
    // An open window: a renderer below the root view, in the window list.
    add(main, "renderer");
    // inner is a child of main; the redraw test expects a full redraw pending on both main and
    // this inner view.
    inner = view(main, "inner");
    // The redraw test's expectations on main and inner rest on this path being in the window list.
    shared->windowList.add("ui.main.renderer");
  }

  // The style is made below ui as "style"; the cast gives null for any other type, which every
  // test checks with ASSERT_NE.
  zan::CStyle* makeStyle(viewtest::Attrs attrs = {})
  {
    return dynamic_cast<zan::CStyle*>(make(ui, "ui:style", "style", attrs));
  }

  // The fourteen derived attributes in their order: texts, then ints and
  // doubles as numbers.
  std::vector<std::string> texts(zan::CStyle* style)
  {
    std::vector<std::string> values;
    // The order matters: tests compare the whole vector, so entry i is always the i-th name listed
    // here.
    for (const char* name : {"frame-spread", "title-frame-caption-border", "title-frame-overlay-spread",
                             "meter-inner-border", "meter-inner-border-spread", "meter-inner-border-spread2",
                             "panel-color", "panel-gradient-color"})
      values.push_back(text(style->getAttrString(name)));
    return values;
  }
  std::vector<double> numbers(zan::CStyle* style)
  {
    std::vector<double> values;
    // The two is-…-hidden attributes are read as numbers too, so 1 means hidden and 0 shown, as
    // the switch table expects.
    for (const char* name : {"is-global-light-hidden", "is-shadow-hidden", "overlay-gradient-opacity",
                             "scroller-shadow-opacity", "overlay-texture-opacity", "overlay-texture-opacity-bg"})
      values.push_back(style->getAttrDouble(name));
    return values;
  }

  // The switches as the product's definition sets them.
  zan::CStyle* productStyle()
  {
    return makeStyle({{"ui-shadows", "false"}, {"ui-spotlight", "false"}, {"ui-textures", "false"},
                      {"ui-flat-meters", "false"}});
  }

  std::string value(zan::CStyle* style, const char* name) { return text(style->getAttrString(name)); }

  viewtest::TestView* inner = nullptr;
};

// No applyDefaults here, so the values come from the fixture palette as loaded; the style must
// also print nothing to the console.
TEST_F(StyleTest, ProductDefaultsGiveTheFlatShadowlessStyle)
{
  zan::CStyle* style = productStyle();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(texts(style), (std::vector<std::string>{"1", "B5.5", "-1", "0", "2", "4", "Panel",
                                                    "RealisticPanelGradient"}));
  // Both hidden flags are 1, matching spotlight and shadows off, and all four opacities are 0.
  EXPECT_EQ(numbers(style), (std::vector<double>{1, 1, 0.0, 0.0, 0.0, 0.0}));
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(StyleTest, SwitchesTable)
{
  // Every colour is reset and computed first, so the brightness edits below act on computed
  // colours.
  applyDefaults();
  zan::CStyle* style = productStyle();
  ASSERT_NE(style, nullptr);
  // Each row sets FlatPanels brightness and the three switches, then checks only the attributes it
  // lists; rows run in order on one style, and ui-flat-meters stays false from productStyle
  // throughout.
  struct Case
  {
    const char* what;
    // Rows use -5 for a panel that is not flat and 60 for a flat one.
    double flatBrightness;
    const char* spotlight;
    const char* textures;
    const char* shadows;
    std::vector<std::pair<const char*, double>> numbers;
    std::vector<std::pair<const char*, const char*>> texts;
  } cases[] = {
      {"not flat, spotlight on, no textures", -5, "true", "false", "false",
       {{"overlay-gradient-opacity", 0.66}, {"overlay-texture-opacity", 0.33}, {"is-global-light-hidden", 0}},
       {{"panel-color", "RealisticPanel"}}},
      {"not flat, spotlight off", -5, "false", "false", "false",
       {{"overlay-gradient-opacity", 1.0}, {"is-global-light-hidden", 1}}, {}},
      {"textures, flat", 60, "false", "true", "false",
       {{"overlay-texture-opacity-bg", 1.0}, {"overlay-texture-opacity", 0.75}},
       {{"panel-gradient-color", "PanelGradient"}, {"panel-color", "Panel"}}},
      {"textures, not flat, shadows", -5, "true", "true", "true",
       {{"overlay-texture-opacity-bg", 1.0}, {"overlay-texture-opacity", 1.0}, {"is-shadow-hidden", 0},
        {"scroller-shadow-opacity", 0.33}},
       {{"panel-gradient-color", "PanelGradient"}, {"panel-color", "Panel"}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(firstLine(color("FlatPanels")->setAttrDouble("brightness", c.flatBrightness, true)), "") << c.what;
    ASSERT_EQ(setAttr(style, "ui-spotlight", c.spotlight), "") << c.what;
    ASSERT_EQ(setAttr(style, "ui-textures", c.textures), "") << c.what;
    ASSERT_EQ(setAttr(style, "ui-shadows", c.shadows), "") << c.what;
    for (const auto& e : c.numbers)
      EXPECT_EQ(style->getAttrDouble(e.first), e.second) << c.what << ": " << e.first;
    for (const auto& e : c.texts)
      EXPECT_EQ(value(style, e.first), e.second) << c.what << ": " << e.first;
  }
}

// With spotlight on, a missing FlatPanels gives opacity 0 and "Panel", as the flat row does, not
// the 0.66 and "RealisticPanel" of the not-flat spotlight row.
TEST_F(StyleTest, AMissingFlatPanelsColourCountsAsFlat)
{
  zan::CObject::destroyObject(color("FlatPanels"));
  zan::CStyle* style = makeStyle({{"ui-spotlight", "true"}});
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.0);
  EXPECT_EQ(value(style, "panel-color"), "Panel");
}

TEST_F(StyleTest, ALargerPanelBorderEditRedrawsEveryOpenWindow)
{
  applyDefaults();
  zan::CStyle* style = productStyle();
  ASSERT_NE(style, nullptr);
  // Both views start with no redraw requests, so a pending full redraw can only come from the
  // colour edit below.
  main->clearRedrawRequests();
  inner->clearRedrawRequests();
  ASSERT_EQ(firstLine(color("LargerPanelBorder")->setAttrDouble("brightness", 60, true)), "");
  // Brightness 60 moves the frame values from the defaults "1", "B5.5" and "-1" to these.
  EXPECT_EQ(value(style, "frame-spread"), "0.25");
  EXPECT_EQ(value(style, "title-frame-caption-border"), "B4 R0.5");
  EXPECT_EQ(value(style, "title-frame-overlay-spread"), "-1.75");
  EXPECT_TRUE(main->isFullRedrawPending());
  EXPECT_TRUE(inner->isFullRedrawPending());

  // The meter values move from the defaults "0", "2" and "4" to "1", "3" and "5".
  ASSERT_EQ(firstLine(color("MeterInnerBorder")->setAttrDouble("brightness", 60, true)), "");
  EXPECT_EQ(value(style, "meter-inner-border"), "1");
  EXPECT_EQ(value(style, "meter-inner-border-spread"), "3");
  EXPECT_EQ(value(style, "meter-inner-border-spread2"), "5");
}

} // namespace
