// The caption renderer: measuring, malformed tags, glyph fallback, the
// outline and shadow passes, image colours and blitting into a tile.

#include "Sources/UI/Text/CaptionText.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/text/TextTestUtil.h"
#include "tests/ui/views/ViewTestUtil.h"

#include <cstring>
#include <memory>

using texttest::wide;
using zan::CCaptionText;
using zantest::firstLine;

namespace {

// Every caption draws into a 200 x 40 rectangle at (10, 20) in a 300 x 100 root view, with the
// body colour taken from the view's "White" slot.
class CaptionTest : public viewtest::ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    sets.addSets(*this, zan::CObject::getSharedObject());
    ASSERT_EQ(setAttr(rootView, "width", "300"), "");
    ASSERT_EQ(setAttr(rootView, "height", "100"), "");
    text = paint("White", 1.0, 255, 255, 255);
    shadow = paint("Black", 0.5, 1, 2, 3);
    icon = paint("HIDIcon", 1.0, 0, 200, 0);
    view = cview(rootView, "caption", {{"color", "White"}});
    ASSERT_NE(view, nullptr);
    font.reset(texttest::makeFont(256, 10));
    // Slot 164 stands out by its advance.
    ASSERT_EQ(firstLine(font->setImage(164, texttest::newImage(9, 4, 9))), "");
    // fontObject is made after slot 164 is set, so the fallback glyph is part of the font the
    // caption uses.
    fontObject = texttest::fontObject(*this, root, "base", *font, folder);
    ASSERT_NE(fontObject, nullptr);
    caption.font = fontObject;
    caption.view = view;
    caption.x = 10;
    caption.y = 20;
    caption.width = 200;
    caption.height = 40;
    // Set-up reports are dropped, so each test counts only the console lines its own captions
    // print.
    console.lines.clear();
  }

  // The width and height are written back into the caption's own fields, which later tests read
  // and draw() uses.
  void setText(const zan::CString& value)
  {
    caption.text = value;
    caption.layout(caption.textWidth, caption.textHeight, false);
  }

  texttest::ImageSetFixtures sets;
  zantest::TempFolder folder;
  std::unique_ptr<zan::CFont> font;
  zan::CFontObject* fontObject = nullptr;
  zan::CView* view = nullptr;
  const zan::CColor* text = nullptr;
  const zan::CColor* shadow = nullptr;
  const zan::CColor* icon = nullptr;
  CCaptionText caption;
};

TEST_F(CaptionTest, MeasuresWholeOrPreciseAdvances)
{
  std::unique_ptr<zan::CFont> fractional(texttest::makeFont(256, 8));
  for (int32_t c = 32; c < 256; ++c)
    fractional->getImage(c)->layers[0].advance = 7.6;
  caption.font = texttest::fontObject(*this, root, "fractional", *fractional, folder);
  struct Case
  {
    const char* text;
    bool precise;
    double width;
  };
  // Without precise, the summed advance is rounded, not each glyph: one 7.6 gives 8, and two give
  // 15.2, rounded to 15. Empty text has neither width nor height.
  const Case cases[] = {{"a", false, 8}, {"a", true, 7.6}, {"aa", false, 15}, {"aa", true, 14.6}, {"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.precise ? " precise" : ""));
    double w = -1, h = -1;
    caption.text = c.text;
    caption.layout(w, h, c.precise);
    EXPECT_NEAR(w, c.width, 1e-9);
    EXPECT_EQ(h, *c.text ? 20 : 0);
  }
  // At scale 2, "a" takes 15.2, rounded to 15, and the icon adds 18. The height is the icon's 60,
  // because that exceeds the font's 40.
  caption.scale = 2;
  double w, h;
  caption.text = "a[IMG=is.button#IconRMB]";
  caption.layout(w, h, false);
  EXPECT_EQ(w, 15 + 18);
  EXPECT_EQ(h, 60); // the icon is taller than the font's 40

  // Without a font, layout gives 0 x 0 and draw() refuses.
  caption.font = nullptr;
  caption.layout(w, h, false);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(caption.draw());
}

TEST_F(CaptionTest, MalformedTagsAreReportedAndSkipped)
{
  // Each bad tag is reported once with the whole text, and the tags take no room: 11 characters at
  // 10 each give 110.
  setText("[B]Factory ROM[/B]");
  EXPECT_EQ(caption.textWidth, 110);
  EXPECT_EQ(console.lines, std::vector<std::string>(2, "Errors in caption: [B]Factory ROM[/B]"));
  console.lines.clear();
  // The unclosed tag yields one report and no width beyond "ab".
  setText("ab[IMG=x");
  EXPECT_EQ(caption.textWidth, 20);
  EXPECT_EQ(console.lines.size(), 1u);
  // A missing set takes no room.
  setText("[IMG=none#x]a");
  EXPECT_EQ(caption.textWidth, 10);
}

TEST_F(CaptionTest, MissingGlyphsFallBackToSlot164)
{
  // Character 300 lies past the font's 256 slots, so it draws slot 164 (advance 9), and 9 + 10 =
  // 19. The 100-slot font has no slot 164 either, so only 'a' counts.
  setText(wide({300, 'a'}));
  EXPECT_EQ(caption.textWidth, 19);
  std::unique_ptr<zan::CFont> small(texttest::makeFont(100, 10));
  caption.font = texttest::fontObject(*this, root, "small", *small, folder);
  setText(wide({300, 'a'}));
  EXPECT_EQ(caption.textWidth, 10);
}

TEST_F(CaptionTest, ShadowSlotAddsOutlineAndShadowPasses)
{
  caption.scale = 2;
  caption.shadowSlot = 1;
  setText("a");
  ASSERT_TRUE(caption.draw());
  // Shadow slot 1 gives six entries in that slot's colour before the body entry, which comes last
  // at the plain position.
  ASSERT_EQ(caption.entries.count(), 7);
  // Top left, no lead: the baseline lies 30 pixels below y.
  const int32_t expected[7][2] = {{9, 50}, {10, 49}, {11, 50}, {10, 51}, {11, 51}, {12, 52}, {10, 50}};
  const zan::CColor* outline = zan::CView::getSlotColor(view->colors(), 1);
  const zan::CColor* body = zan::CView::getSlotColor(view->colors(), 0);
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(caption.entries[i].x, expected[i][0]);
    EXPECT_EQ(caption.entries[i].y, expected[i][1]);
    ASSERT_NE(caption.entries[i].job, nullptr);
    EXPECT_EQ(caption.entries[i].job->info.requestedColor, i < 6 ? outline : body);
  }
  caption.shadowSlot = -1;
  ASSERT_TRUE(caption.draw());
  // Without a shadow slot only the body entry remains. Empty text still draws successfully, with
  // no entries.
  EXPECT_EQ(caption.entries.count(), 1);
  setText("");
  EXPECT_TRUE(caption.draw());
  EXPECT_EQ(caption.entries.count(), 0);
  shared->runPreparePass(0);
}

TEST_F(CaptionTest, AlignmentAndImagesCentredInTheRectangle)
{
  caption.alignH = 1;
  caption.alignV = 1;
  caption.rightGap = 2;
  caption.rightInset = 3;
  setText("ab");
  ASSERT_TRUE(caption.draw());
  // For right alignment, x = 10 + 200 - 20 - 2 - 3 = 185. For bottom alignment, y = 20 + 40 - 20 +
  // 15 = 55.
  EXPECT_EQ(caption.entries[0].x, 10 + 200 - 20 - 2 - 3);
  EXPECT_EQ(caption.entries[0].y, 20 + 40 - 20 + 15);
  caption.alignH = 0;
  caption.alignV = 0;
  setText("[IMG=is.button#ArrowSm]x[IMG=is.button#IconRMB:HIDIcon]");
  ASSERT_TRUE(caption.draw());
  ASSERT_EQ(caption.entries.count(), 3);
  EXPECT_EQ(caption.textWidth, 7 + 10 + 9);
  // The centred run is 26 wide, so it starts (200 - 26) / 2 = 87 into the rectangle. The arrow
  // then adds 7 and "x" adds 10.
  EXPECT_EQ(caption.entries[0].x, 10 + 87);
  EXPECT_EQ(caption.entries[1].x, 10 + 87 + 7);
  EXPECT_EQ(caption.entries[2].x, 10 + 87 + 17);
  EXPECT_EQ(caption.entries[0].y, 20 + 20 - 3); // 7 high: 36.5 rounds away from zero
  EXPECT_EQ(caption.entries[2].y, 20 + 20 - 15);
  EXPECT_EQ(caption.entries[0].job->info.requestedColor, zan::CView::getSlotColor(view->colors(), 0));
  // The colour named after ':' in a tag overrides slot 0 for that image only.
  EXPECT_EQ(caption.entries[2].job->info.requestedColor, icon);
  shared->runPreparePass(0);
}

TEST_F(CaptionTest, DrawImagesBlitsPreparedEntriesOnly)
{
  // An opaque 2 x 2 glyph at slot 'a'.
  zan::CImage* glyph = new zan::CImage;
  zantest::setEncoded(*glyph->layers.addNew(), 2, 2, 1, zantest::encodeBlock({{zantest::repeat(2, {255})}, {zantest::repeat(2, {255})}}));
  glyph->layers[0].advance = 2;
  ASSERT_EQ(firstLine(font->setImage('a', glyph)), "");
  caption.font = texttest::fontObject(*this, root, "blit", *font, folder);
  setText("aa");
  ASSERT_TRUE(caption.draw());
  shared->runPreparePass(0);
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  rootView->sectorMap()->resize(rootView, 300, 100, 1.0);
  zan::CSector* tile = rootView->sectorMap()->tileAt(0, 0);
  tile->clip = tile->local;
  tile->target = &tile->bitmap;
  for (int32_t y = 0; y < int32_t(tile->bitmap.getHeight()); ++y)
    std::memset(tile->bitmap.row(y), 0, tile->bitmap.getWidth() * 4);
  // An entry without a job is skipped by drawImages() rather than drawn.
  caption.entries[1].job = nullptr; // never prepared
  caption.drawImages(tile);
  auto lit = [&](int32_t x, int32_t y) {
    const zan::CPixel p = tile->bitmap.getPixel(x, y);
    return p.r + p.g + p.b > 0;
  };
  // The first glyph's two opaque rows sit at y 35 and 36. Row 34 stays dark, and x 12 is where the
  // unprepared second glyph would fall.
  EXPECT_TRUE(lit(10, 35));
  EXPECT_TRUE(lit(11, 36));
  EXPECT_FALSE(lit(12, 35)); // the second entry was never prepared
  EXPECT_FALSE(lit(10, 34));
}

} // namespace
