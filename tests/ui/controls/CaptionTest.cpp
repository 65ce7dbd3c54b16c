// The caption: compact sizes from the measured title (rounded up in height,
// following the window scale), alignments, the right gap, the colour slots
// of text and shadow, "title-changed", and bad font names.

#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;
using zan::CCaption;

class CaptionTest : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    // Ascent and descent 7.1 points: 14.2 device pixels at scale 2.
    font.reset(texttest::makeFont(256, 10, 5.1, 2.0));
    fontPath = addFont("plain", *font);
    ASSERT_EQ(setAttr(rootView, "width", "300"), "");
    ASSERT_EQ(setAttr(rootView, "height", "100"), "");
  }

  CCaption* caption(const char* name, std::vector<std::pair<const char*, const char*>> attrs)
  {
    attrs.insert(attrs.begin(), {{"font-name", fontPath.c_str()}, {"placement", "overlay"}});
    return control<CCaption>("ui:caption", name, attrs);
  }

  void lay() { ASSERT_EQ(firstLine(rootView->updateLayout()), ""); }

  std::unique_ptr<zan::CFont> font;
  std::string fontPath;
};

// 14.2 device pixels of text height at scale 2 make 7.5 points (15 pixels
// rounded up); the width is not rounded. Back at scale 1 the compact size
// follows without a new title.
TEST_F(CaptionTest, CompactSizeRoundsTheHeightUpAndFollowsTheScale)
{
  setScale(2.0);
  CCaption* c = caption("title", {{"title", "ab"}, {"width", "compact"}, {"height", "compact"}});
  lay();
  EXPECT_DOUBLE_EQ(c->getAttrDouble("compact-height"), 7.5);
  EXPECT_DOUBLE_EQ(c->getAttrDouble("compact-width"), 20.0);
  EXPECT_DOUBLE_EQ(c->area()->totalRect().height, 15.0);
  EXPECT_DOUBLE_EQ(c->area()->totalRect().width, 40.0);

  viewtest::setWindowScale(rootView, 1.0);
  lay();
  EXPECT_DOUBLE_EQ(c->getAttrDouble("compact-height"), 8.0);
  EXPECT_DOUBLE_EQ(c->area()->totalRect().height, 8.0);
  EXPECT_DOUBLE_EQ(c->area()->totalRect().width, 20.0);
}

// A fixed size is the compact size too, and measuring keeps it.
TEST_F(CaptionTest, FixedSizeIsTheCompactSize)
{
  CCaption* c = caption("fixed", {{"title", "abc"}, {"width", "80"}, {"height", "compact"}});
  lay();
  EXPECT_EQ(text(c->getAttrString("compact-width")), "80");
  ASSERT_EQ(firstLine(c->setAttribute("title", "abcdef", true)), "");
  lay();
  EXPECT_EQ(text(c->getAttrString("compact-width")), "80");
  EXPECT_DOUBLE_EQ(c->area()->totalRect().width, 80.0);
}

TEST_F(CaptionTest, AlignmentTextsAreExact)
{
  struct Case
  {
    const char* text;
    int32_t h;
    int32_t v;
  };
  const Case cases[] = {{"", -1, -1},     {"left", -1, -1},  {"justify", -1, -1}, {"Right", -1, -1},
                        {"right", 1, -1}, {"center", 0, 0},  {"bottom", -1, 1},   {"Center", -1, -1}};
  CCaption* c = caption("aligned", {{"title", "a"}});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    ASSERT_EQ(firstLine(c->setAttribute("text-alignment", k.text, true)), "");
    ASSERT_EQ(firstLine(c->setAttribute("text-alignment-v", k.text, true)), "");
    EXPECT_EQ(c->captionText().alignH, k.h);
    EXPECT_EQ(c->captionText().alignV, k.v);
  }
}

// At scale 1.5 the right gap of 2 points leaves 3 device pixels, and the
// inner border of 4 points 6 more, right of the text.
TEST_F(CaptionTest, RightAlignmentLeavesTheGapAndTheInnerBorder)
{
  setScale(1.5);
  CCaption* c = caption("right", {{"title", "ab"},
                                  {"text-alignment", "right"},
                                  {"right-side-gap", "2"},
                                  {"inner-border", "R4"},
                                  {"outer-border", "l10 t4"},
                                  {"width", "100"},
                                  {"height", "20"}});
  lay();
  ASSERT_TRUE(c->prepare());
  const zan::CCaptionText& t = c->captionText();
  ASSERT_EQ(t.entries.count(), 2);
  EXPECT_DOUBLE_EQ(t.textWidth, 30.0);
  const zan::CLayoutRect& r = c->area()->totalRect();
  EXPECT_EQ(t.entries[0].x + 30, int32_t(r.x + r.width) - 3 - 6);
  shared->runPreparePass(0);
}

// Text and shadow take the colours the view's slots name; the shadow's
// passes come first.
TEST_F(CaptionTest, TextAndShadowUseTheirColourSlots)
{
  const zan::CColor* ink = paint("Ink", 1.0, 200, 210, 220);
  const zan::CColor* dusk = paint("Dusk", 0.5, 1, 2, 3);
  setScale(1.0);
  CCaption* c = caption("coloured", {{"title", "a"}, {"text-color", "/Ink"}, {"shadow-color", "/Dusk"}});
  lay();
  EXPECT_EQ(c->captionText().textSlot, 0);
  EXPECT_EQ(c->captionText().shadowSlot, 1);
  ASSERT_TRUE(c->prepare());
  const auto& entries = c->captionText().entries;
  ASSERT_EQ(entries.count(), 6); // four outline passes, one shadow copy, the text
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(entries[i].job->info.requestedColor, i < 5 ? dusk : ink) << i;
  shared->runPreparePass(0);

  // "text-color" names slot 0 again; without "shadow-color" there is no shadow.
  ASSERT_EQ(firstLine(c->setAttribute("text-color", "/Dusk", true)), "");
  ASSERT_TRUE(c->prepare());
  EXPECT_EQ(entries[entries.count() - 1].job->info.requestedColor, dusk);
  CCaption* plain = caption("plain", {{"title", "a"}});
  EXPECT_EQ(plain->captionText().shadowSlot, -1);
  shared->runPreparePass(0);
}

// A frame following the caption hears of a new title only: setting the
// title it has raises nothing.
TEST_F(CaptionTest, OnlyANewTitleRaisesTitleChanged)
{
  zan::CFrame* frame = control<zan::CFrame>("ui:frame-base", "panel",
                                            {{"placement", "overlay"}, {"width", "200"}, {"height", "50"},
                                             {"has-borders", "true"}, {"path-caption", "^label"}});
  CCaption* c = caption("label", {{"title", "Hall"}, {"width", "compact"}, {"height", "compact"}});
  lay();
  frame->prepare();
  ASSERT_FALSE(frame->needsLayout());
  ASSERT_EQ(firstLine(c->setAttribute("title", "Hall", true)), "");
  EXPECT_FALSE(frame->needsLayout());
  ASSERT_EQ(firstLine(c->setAttribute("title", "Room", true)), "");
  EXPECT_TRUE(frame->needsLayout());
  shared->runPreparePass(0);
}

TEST_F(CaptionTest, BadFontNamesKeepTheFont)
{
  CCaption* c = caption("named", {{"title", "ab"}, {"width", "compact"}});
  const zan::CFontObject* before = c->captionText().font;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(firstLine(c->setAttribute("font-name", "", true)), "Attribute 'font-name' is empty");
  EXPECT_EQ(firstLine(c->setAttribute("font-name", "shared::font.none", true)), "Font 'shared::font.none' not found.");
  // An object that is no font is refused the same way.
  EXPECT_EQ(firstLine(c->setAttribute("font-name", "shared::is", true)), "Font 'shared::is' not found.");
  EXPECT_EQ(c->captionText().font, before);

  // A caption that never got a font measures 0 x 0 and draws nothing.
  std::string failure;
  CCaption* bare = control<CCaption>("ui:caption", "bare",
                                     {{"title", "ab"}, {"width", "compact"}, {"height", "compact"},
                                      {"placement", "overlay"}},
                                     nullptr, &failure);
  lay();
  EXPECT_EQ(bare->getAttrDouble("compact-width"), 0.0);
  EXPECT_EQ(bare->getAttrDouble("compact-height"), 0.0);
  EXPECT_FALSE(bare->prepare());
}

} // namespace
