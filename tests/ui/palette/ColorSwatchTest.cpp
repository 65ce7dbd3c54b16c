/*
 * Checks that a ui:color-swatch reads its entries from child objects whose "is-color" attribute is
 * "true". Each entry is keyed by its "index" attribute, which counts as 0 when absent, and a later
 * child replaces an earlier one at the same index. The steps run in a fixed order: init and
 * initAttrs, then the children are made, then initChilds builds the entries.
 */
#include "tests/ui/palette/PaletteTestUtil.h"

namespace {

using zantest::firstLine;
using zantest::text;

using ColorSwatchTest = palettetest::PaletteWorld;

TEST_F(ColorSwatchTest, EntriesComeFromColourChildrenLaterOnesWinning)
{
  zan::CObject* holder = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(holder, "ui:color-swatch", "swatch", false)), "");
  auto* swatch = dynamic_cast<zan::CColorSwatch*>(holder);
  ASSERT_NE(swatch, nullptr);
  ASSERT_EQ(firstLine(swatch->init()), "");
  ASSERT_EQ(firstLine(swatch->initAttrs()), "");
  struct Child
  {
    const char* name;
    viewtest::Attrs attrs;
  };
  // Both "b" and "c" claim index 3, so "c" must win. "f" has no index and so replaces "a" at 0.
  // That leaves two entries, at 0 and 3.
  const Child children[] = {
      {"a", {{"is-color", "true"}, {"index", "0"}, {"color", "Panel"}}},
      {"b", {{"is-color", "true"}, {"index", "3"}, {"color", "Border"}}},
      {"c", {{"is-color", "true"}, {"index", "3"}, {"color", "Custom1"}}},
      {"d", {{"index", "5"}, {"color", "Fixed"}}},                       // no "is-color"
      {"e", {{"is-color", "false"}, {"index", "6"}, {"color", "Fixed"}}}, // "is-color" false
      {"f", {{"is-color", "true"}, {"color", "Gradient"}}},              // no index: 0
  };
  for (const Child& c : children)
    make(swatch, "core:object", c.name, c.attrs);
  ASSERT_EQ(firstLine(swatch->initChilds()), "");

  struct Case
  {
    int32_t index;
    const char* name;
  } cases[] = {{0, "Gradient"}, {3, "Custom1"}, {5, ""}, {6, ""}, {-1, ""}, {7, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(text(swatch->nameAt(c.index)), c.name) << c.index;
  EXPECT_EQ(swatch->entries().count(), 2u);

  // An index without a colour reaches the palette as the empty name.
  EXPECT_EQ(palette->getColor(swatch->nameAt(5), 0.0), &palette->fallbackColor());
  // The single lookup of the empty name yields exactly one not-found line.
  EXPECT_EQ(notFoundLines(), 1);
}

} // namespace
