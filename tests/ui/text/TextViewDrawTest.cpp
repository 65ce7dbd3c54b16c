// The text view's area updates, content size, scroll ratios, prepare and
// draw: the height that follows the text, the compact sizes, ratios of
// small content, unavailable paragraphs at their opacity, and golden
// pictures of a list and a focused text at scales 1 and 2.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/text/TextViewTestUtil.h"

#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

namespace {

using namespace textviewtest;
using Strings = std::vector<std::string>;

// Fixture whose helpers build views that read their paragraphs from a value list named after the
// view, so that the list can later be refilled to change the text.
class TextViewDraw : public TextViewWorld
{
protected:
  // A view of n paragraphs from a value list of its own.
  zan::CTextView* lines(const char* name, int n, Attrs extra)
  {
    // The strings live in texts and are never changed after items is built, so the c_str pointers
    // pushed into items stay valid until values() and tvWith() have used them.
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i)
      texts.push_back("line " + std::to_string(i));
    std::vector<const char*> items;
    for (const std::string& t : texts)
      items.push_back(t.c_str());
    // The list is named "<name>-items" and the view reads it as "ui.<name>-items"; setItems looks
    // it up under the same name, so the two helpers must build it the same way.
    const std::string listName = std::string(name) + "-items";
    values(listName.c_str(), items);
    const std::string source = "ui." + listName;
    // The text source comes first and the caller's extra attributes follow it; source must outlive
    // the tvWith call because attrs only holds its pointer.
    std::vector<std::pair<const char*, const char*>> attrs = {{"text-source", source.c_str()}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    return tvWith(name, attrs);
  }

  void setItems(const char* name, int n)
  {
    auto* list = dynamic_cast<zan::CValueList*>(ui->findObject(("ui." + std::string(name) + "-items").c_str()));
    ASSERT_NE(list, nullptr);
    zan::CStringArray texts;
    for (int i = 0; i < n; ++i)
      texts.add(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(firstLine(list->setValues(texts)), "");
  }
};

// Lines of 30 pixels at scale 2 (15 points): a text of 150, 300 and 210
// pixels against "max-text-height" 100.
TEST_F(TextViewDraw, HeightFollowsTheTextUpToTheLimitWithItsMargin)
{
  // At scale 2 this font's 15-point lines are 30 pixels, so n lines give a TextHeight of 30 * n
  // pixels.
  scale(2.0);
  std::unique_ptr<zan::CFont> big(texttest::makeFont(256, 10, 12.0, 3.0));
  texttest::fontObject(*this, ui, "big", *big, folder);
  zan::CTextView* v = lines("grow", 5, {{"font-name", "ui.big"}, {"max-text-height", "100"}, {"width", "90"}});
  struct Case
  {
    int lines;
    double height;
  };
  // The cases share one view and run in order. With 5 lines the text is 150 pixels, or 75 points,
  // and the expected 75.3 adds the view's margin. With 10 lines the text is 300 pixels, and the
  // height stops at the 100 limit.
  for (const Case& c : {Case{5, 75.3}, Case{10, 100.0}, Case{7, 105.3}}) {
    SCOPED_TRACE(c.lines);
    setItems("grow", c.lines);
    lay();
    // TextHeight is in pixels and keeps counting every line, whatever the limit does to the view's
    // height.
    EXPECT_DOUBLE_EQ(v->layout()->TextHeight, 30.0 * c.lines);
    EXPECT_DOUBLE_EQ(v->getAttrDouble("height"), c.height);
  }
  // Without a limit above 1 the height never follows.
  zan::CTextView* fixed = lines("fixed", 5, {{"font-name", "ui.big"}, {"max-text-height", "1"}});
  lay();
  // An empty string means the layout never wrote "height" at all.
  EXPECT_TRUE(fixed->getAttrString("height").isEmpty());
}

TEST_F(TextViewDraw, CompactWidthLeavesRoomForTheCaretUnlessWrapped)
{
  // Each case pairs the flags with the compact width the layout should write.
  struct Case
  {
    const char* name;
    const char* readOnly;
    const char* wrapped;
    double width; // -1: never set
  };
  // The read-only label gets 30 and the editable view gets 32, so the editable view has 2 more for
  // the caret. The wrapped view has no compact width at all. All three get the same compact height
  // of 20.
  for (const Case& c : {Case{"label", "1", "0", 30.0}, Case{"editable", "0", "0", 32.0},
                        Case{"wrapped", "0", "1", -1.0}}) {
    SCOPED_TRACE(c.name);
    zan::CTextView* v = tv(c.name, {{"title", "abc"}, {"is-read-only", c.readOnly}, {"is-text-wrapped", c.wrapped}});
    lay();
    if (c.width < 0) {
      EXPECT_TRUE(v->getAttrString("compact-width").isEmpty());
    } else {
      EXPECT_DOUBLE_EQ(v->getAttrDouble("compact-width"), c.width);
    }
    EXPECT_DOUBLE_EQ(v->getAttrDouble("compact-height"), 20.0);
  }
}

TEST_F(TextViewDraw, SmallContentOfAScrollableViewGetsRatiosOfExactlyOne)
{
  // Two short lines fit easily in 150 by 100, while the preset "offset-y" of 0.4 would scroll past
  // content that has nowhere to scroll.
  zan::CTextView* v = lines("scroll", 2, {{"is-scrollable", "1"}, {"placement", "overlay"}, {"width", "150"},
                                           {"height", "100"}, {"offset-y", "0.4"}});
  lay();
  // Called again after lay() to check that a direct update gives the same ratios.
  ASSERT_EQ(firstLine(v->updateCompactSize()), "");
  // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, because the ratios must be exactly 1 and not just
  // close to it.
  EXPECT_EQ(v->getAttrDouble("ratio-x"), 1.0);
  EXPECT_EQ(v->getAttrDouble("ratio-y"), 1.0);
  // With nothing to scroll, the offset goes back to 0.
  EXPECT_EQ(v->getAttrDouble("offset-y"), 0.0);
}

// Every layer of an unavailable paragraph is prepared at the view's
// "disabled-paragraph-opacity", invisible when the view has none.
TEST_F(TextViewDraw, UnavailableParagraphsDrawAtTheirOpacity)
{
  // The empty string sets "disabled-paragraph-opacity" to nothing, and the test then expects
  // opacity 0. Each pass uses its own list and view names, so the first pass leaves nothing that
  // could satisfy the second.
  for (const char* opacity : {"0.35", ""}) {
    SCOPED_TRACE(opacity);
    TestDynList* list = dynList(*opacity ? "dyn1" : "dyn2");
    list->lists[0] = {"ok", "gone"};
    list->unavailable = {{0, 1}};
    const std::string source = list->getFullName().narrow();
    zan::CTextView* v = tv(*opacity ? "with" : "without",
                           {{"text-source", source.c_str()}, {"dynamic-list-parent-id", "-1"},
                            {"disabled-paragraph-opacity", opacity}, {"placement", "overlay"}, {"width", "150"},
                            {"height", "100"}});
    lay();
    // prepare() fills lineDrawList; without it the list holds no records to check.
    ASSERT_TRUE(v->prepare());
    ASSERT_EQ(v->lineDrawList().count(), 2);
    const double expected = *opacity ? 0.35 : 0.0;
    for (int32_t line = 0; line < 2; ++line) {
      const zan::CTextLineDraw& record = v->lineDrawList()[line];
      // A line with no character records would let the loop below pass without checking anything.
      ASSERT_GT(record.Chars.count(), 0);
      for (int32_t k = 0; k < record.Chars.count(); ++k)
        EXPECT_DOUBLE_EQ(record.Chars[k].Layers[0]->info.requestedOpacity, line == 1 ? expected : 1.0);
    }
  }
}

// Runs the golden test once per scale given to INSTANTIATE_TEST_SUITE_P.
class TextViewGolden : public TextViewDraw, public testing::WithParamInterface<double>
{
protected:
  // Adds a 6 by 9 one-channel image of a right-pointing triangle to the shared "is.button" set at
  // slot 9 and names it with the range "DynListArrow".
  void addArrow()
  {
    auto* holder = dynamic_cast<zan::CImageSetObject*>(zan::CObject::getSharedObject()->findObject("is.button"));
    ASSERT_NE(holder, nullptr);
    const int32_t w = 6;
    const int32_t h = 9;
    // Each row y is filled for x <= min(y, 8 - y): a single pixel on rows 0 and 8, and 5 pixels on
    // row 4, the widest.
    zantest::Bytes pixels(size_t(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (x <= (y < h / 2 ? y : h - 1 - y))
          pixels[size_t(y) * w + x] = 255;
    auto* image = new zan::CImage;
    zantest::setEncoded(*image->layers.addNew(), w, h, 1, zantest::encodePixels(pixels, w, h, 1));
    zan::CImageSet* set = holder->getImageSet();
    ASSERT_EQ(firstLine(set->setImage(9, image)), "");
    // The range is added after setImage has succeeded, so the name always points at an image that
    // is present.
    set->insertRange("DynListArrow").firstSlot = 9;
  }

  // Held by the fixture so the font lasts for the whole test.
  std::unique_ptr<zan::CFont> pattern;
};

TEST_P(TextViewGolden, ListAndFocusedTextMatchTheirGoldens)
{
  const double s = GetParam();
  scale(s);
  addArrow();
  pattern.reset(texttest::patternFont());
  texttest::fontObject(*this, ui, "pattern", *pattern, folder);
  // The root is set to 180 by 150, which leaves room for the menu at t8 and the edit view at t115.
  ASSERT_EQ(setAttr(troot, "width", "180"), "");
  ASSERT_EQ(setAttr(troot, "height", "150"), "");
  TestDynList* list = dynList("menu");
  // "Recent" (item 1) opens sub-list 3, so it should draw the arrow added above. "Gone" (item 2)
  // is unavailable and draws at opacity 0.4.
  list->lists[0] = {"Open", "Recent", "Gone", "Save", "Quit"};
  list->subLists[{0, 1}] = 3;
  list->unavailable = {{0, 2}};
  zan::CTextView* menu = tv("menu", {{"font-name", "ui.pattern"},
                                     {"text-source", "ui.menu"},
                                     {"dynamic-list-parent-id", "-1"},
                                     {"is-read-only", "1"},
                                     {"is-paragraph-hoverable", "1"},
                                     {"is-paragraph-selectable", "1"},
                                     {"selected-paragraph", "0"},
                                     {"text-alignment", "left"},
                                     {"text-alignment-v", "top"},
                                     {"paragraph-hover-color", "/Hover"},
                                     {"paragraph-select-color", "/Select"},
                                     {"paragraph-select-text-color", "/SelectText"},
                                     {"disabled-paragraph-opacity", "0.4"},
                                     {"placement", "overlay"},
                                     {"outer-border", "l10 t8"},
                                     {"width", "120"},
                                     {"height", "100"}});
  zan::CTextView* edit = tv("edit", {{"font-name", "ui.pattern"},
                                     {"title", "Selected text"},
                                     {"text-color", "/Text1"},
                                     {"text-alignment", "left"},
                                     {"placement", "overlay"},
                                     {"outer-border", "l10 t115"},
                                     {"width", "160"},
                                     {"height", "24"}});
  lay();
  // The point lies 2 below the top of paragraph 3, "Save", at x 4, which puts it inside that
  // paragraph's row.
  const std::string y = std::to_string(menu->layout()->paragraphAt(3).StartY + 2);
  ASSERT_EQ(run(menu, "mouse-move", {{"x", "4"}, {"y", y.c_str()}}), "");
  // Focus with is-tab selects the whole title, so the golden shows the highlight.
  ASSERT_EQ(run(edit, "focus", {{"is-tab", "1"}}), "");
  // The second layout applies the hover and the focus before the picture is painted.
  lay();
  const zan::CLayoutRect& r = troot->area()->clipRect();
  const int32_t width = int32_t(r.width);
  const int32_t height = int32_t(r.height);
  // The sector map has to match the clip rect at scale s, or the tiles would be painted at the
  // wrong size.
  troot->sectorMap()->resize(troot, r.width, r.height, s);
  ASSERT_EQ(menu->layout()->HoverParagraph, 3);
  ASSERT_TRUE(edit->isHighlightShown());
  const std::vector<uint8_t> picture = viewtest::paintTiles(troot, shared, 0, s, width, height);
  // The stride of width * 4 means four bytes for each pixel.
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 2.0 ? "textview_scale2" : "textview_scale1", picture.data(), width,
                                           height, width * 4));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextViewGolden, testing::Values(1.0, 2.0));

} // namespace
