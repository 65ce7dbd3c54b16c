// The editable read-out as an object: measuring with one font's glyphs,
// box alignment, the caret and selection rectangles, the overflow with its
// ellipsis, prepare, and the parameter binding with its commit.

#include "tests/ui/text/ReadOutTestUtil.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <gtest/gtest.h>

namespace {

using namespace readouttest;
using Strings = std::vector<std::string>;

class ReadOutAlt : public ReadOutWorld
{
protected:
  zan::CFontObject* extraFont(const char* name, int32_t count, double advance)
  {
    fonts.emplace_back(texttest::makeFont(count, advance));
    return texttest::fontObject(*this, ui, name, *fonts.back(), folder);
  }

  static std::vector<double> charXs(zan::CReadOutAlt* r)
  {
    return std::vector<double>(r->charXs().begin(), r->charXs().end());
  }

  static std::string edited(zan::CReadOutAlt* r) { return texttest::text(r->editText()); }

  std::vector<std::unique_ptr<zan::CFont>> fonts;
};

TEST_F(ReadOutAlt, AllButTheLastAdvanceRoundDown)
{
  extraFont("half", 256, 3.5);
  zan::CReadOutAlt* r = alt("r", {{"font-name", "ui.half"}, {"title", "ab"}});
  lay();
  EXPECT_EQ(charXs(r), (std::vector<double>{0.0, 3.0, 7.0}));
  EXPECT_EQ(r->textWidth(), 7.0);
  EXPECT_EQ(r->textHeight(), 20.0);
}

TEST_F(ReadOutAlt, AnEmptyTextShowsItsCaretJustLeftOfTheTextOrigin)
{
  scale(2.0);
  zan::CReadOutAlt* r = alt("r", {{"inner-border", "L3 T1"}});
  lay();
  EXPECT_EQ(charXs(r), std::vector<double>{0.0});
  ASSERT_EQ(run(r, "focus"), "");
  ASSERT_EQ(run(r, "mouse-press", {{"x", "30"}}), "");
  ASSERT_EQ(r->caret(), 0);
  const double* c = r->caretRect();
  EXPECT_EQ(c[0], r->textX() - 1.0);
  EXPECT_EQ(c[1], r->textTop());
  EXPECT_EQ(c[2], 4.0);
  EXPECT_EQ(c[3], 40.0);
  EXPECT_EQ(r->textX(), r->area()->value(zan::CViewArea::kInnerLeft));
}

TEST_F(ReadOutAlt, OnlyTheExactAlignmentTextsCount)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "ab"}});
  struct Case
  {
    const char* text;
    int32_t h;
    int32_t v;
  };
  for (const Case& c : {Case{"right", 1, -1}, Case{"center", 0, 0}, Case{"bottom", -1, 1}, Case{"Right", -1, -1},
                        Case{"", -1, -1}, Case{"left", -1, -1}, Case{"CENTER", -1, -1}}) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(setAttr(r, "text-alignment", c.text), "");
    ASSERT_EQ(setAttr(r, "text-alignment-v", c.text), "");
    lay();
    EXPECT_EQ(r->textAlignment(), c.h);
    EXPECT_EQ(r->textAlignmentV(), c.v);
    const double expectedX = c.h == 1 ? 100.0 - 20.0 - 2.0 : c.h == 0 ? 40.0 : 0.0;
    EXPECT_EQ(r->textX(), expectedX);
  }
}

// Wider than its box, a text is right-aligned with room for the caret,
// whatever its alignment says; unfocused, "..." stands left of the first
// visible character in place of the characters it covers, also in a box
// without a left border.
TEST_F(ReadOutAlt, AnOverflowingTextIsRightAlignedAndCutWithAnEllipsis)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "abcdefghijkl"}, {"text-alignment", "center"}});
  lay();
  ASSERT_TRUE(r->isOverflowing());
  EXPECT_EQ(r->overflowLeft(), 0.0);
  EXPECT_EQ(r->textX(), 100.0 - 120.0 - 2.0);
  ASSERT_TRUE(r->prepare());
  const auto& draws = r->glyphDraws();
  const int32_t ax = int32_t(r->area()->totalRect().x);
  // Characters from x = 38 on (a - l at -22 + 10 i, the dots need 30).
  ASSERT_EQ(draws.count(), 6 + 3);
  EXPECT_EQ(draws[0].X, ax + 38);
  zan::CImageLayer* dot = &fontObject->getFont(zan::CFontObject::kRegular)->getImage(46)->layers[0];
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(draws[5 + k].X, ax + 38 - 10 * k);
    ASSERT_NE(draws[5 + k].Job, nullptr);
    EXPECT_EQ(draws[5 + k].Job->info.layer, dot);
  }
  // Focused, every character is drawn and there are no dots.
  ASSERT_EQ(run(r, "focus"), "");
  ASSERT_TRUE(r->prepare());
  EXPECT_EQ(r->glyphDraws().count(), 12);
}

// With a left border of 0, a caret moved to the start scrolls the text to
// the box's left edge and typing keeps it inside the box.
TEST_F(ReadOutAlt, TheCaretScrollsAnOverflowingTextWithoutALeftBorder)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "abcdefghijkl"}});
  lay();
  ASSERT_EQ(run(r, "focus"), "");
  ASSERT_EQ(key(r, zan::CTextWrapper::kKeyHome), "");
  EXPECT_EQ(r->scrollX(), 22.0);
  EXPECT_EQ(r->caretRect()[0], -1.0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(key(r, 'z'), "");
    EXPECT_GE(r->caretRect()[0], -1.0);
    EXPECT_LE(r->caretRect()[0] + r->caretRect()[2], 100.0);
    EXPECT_GT(r->caretRect()[3], 0.0);
  }
  EXPECT_EQ(edited(r), "zzzzzabcdefghijkl");
  // At the end the caret stands on the box's right edge.
  ASSERT_EQ(key(r, zan::CTextWrapper::kKeyEnd), "");
  EXPECT_EQ(r->caretRect()[0], 100.0 - 1.0);
}

TEST_F(ReadOutAlt, AMissingGlyphIsAHalfOpaqueQuestionMarkOrNothing)
{
  zan::CString text("a");
  text.appendUnit(300);
  zan::CReadOutAlt* r = alt("r", {});
  ASSERT_EQ(firstLine(r->setAttrString("title", text, true)), "");
  lay();
  EXPECT_EQ(r->textWidth(), 20.0);
  ASSERT_TRUE(r->prepare());
  ASSERT_EQ(r->glyphDraws().count(), 2);
  zan::CImageLayer* question = &fontObject->getFont(zan::CFontObject::kRegular)->getImage(63)->layers[0];
  EXPECT_EQ(r->glyphDraws()[1].Job->info.layer, question);
  EXPECT_DOUBLE_EQ(r->glyphDraws()[1].Job->info.requestedOpacity, 0.5);
  EXPECT_DOUBLE_EQ(r->glyphDraws()[0].Job->info.requestedOpacity, 1.0);

  // Fewer than 64 images: no stand-in, no width.
  extraFont("few", 60, 10.0);
  zan::CReadOutAlt* few = alt("few", {{"font-name", "ui.few"}, {"title", "a!a"}});
  lay();
  EXPECT_EQ(charXs(few), (std::vector<double>{0.0, 0.0, 10.0, 10.0}));
  ASSERT_TRUE(few->prepare());
  EXPECT_EQ(few->glyphDraws().count(), 1);
}

TEST_F(ReadOutAlt, FontNamesThatFailChangeNothing)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "ab"}});
  EXPECT_EQ(setAttr(r, "font-name", ""), "Attribute 'font-name' is empty");
  EXPECT_EQ(setAttr(r, "font-name", "ui.nofont"), "Font 'ui.nofont' not found.");
  EXPECT_EQ(r->font(), fontObject);
  EXPECT_EQ(r->textWidth(), 20.0);
}

TEST_F(ReadOutAlt, ASelectionIsCutToTheBox)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "abcdef"}, {"inner-border", "L5 R5"}});
  lay();
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  const double* s = r->selectionRect();
  EXPECT_EQ(s[0], 5.0);
  EXPECT_EQ(s[2], 60.0);
  EXPECT_EQ(s[3], 20.0);
  ASSERT_EQ(key(r, zan::CTextWrapper::kKeyLeft, false, true), "");
  EXPECT_EQ(r->selStart(), 0);
  EXPECT_EQ(r->selEnd(), 5);
  EXPECT_EQ(r->selectionRect()[2], 50.0);
}

// Binding ---------------------------------------------------------------------------------

TEST_F(ReadOutAlt, ShowsTheValueTextAsItIsOrTheDefaultValue)
{
  set(zan::CObject::getSharedObject(), "app-name", "Brindlehall Plus");
  zan::CReadOutAlt* r = alt("r", {{"bridge", "ui.none"}, {"default-value", "--"}});
  ASSERT_NE(r->uiParam(), nullptr);
  EXPECT_EQ(r->element(), 0);
  EXPECT_EQ(edited(r), "--");
  setValue(r->uiParam(), "{/ app-name}");
  EXPECT_EQ(edited(r), "{/ app-name}");
  make(ui, "ui:param-bridge", "idle", {});
  ASSERT_EQ(setAttr(r->uiParam(), "bridge", "ui.idle"), "");
  EXPECT_TRUE(r->isDisabled());
  EXPECT_EQ(edited(r), "--");
}

// A new value while editing replaces the text; caret and selection stay
// inside the shorter text.
TEST_F(ReadOutAlt, ANewValueWhileEditingKeepsTheCaretInsideTheText)
{
  zan::CReadOutAlt* r = alt("r", {{"bridge", "ui.none"}});
  setValue(r->uiParam(), "12345");
  lay();
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  ASSERT_EQ(r->caret(), 5);
  setValue(r->uiParam(), "7");
  EXPECT_EQ(edited(r), "7");
  EXPECT_EQ(r->caret(), 1);
  EXPECT_EQ(r->selEnd(), 1);
  ASSERT_EQ(key(r, '8'), "");
  EXPECT_EQ(edited(r), "8");
}

TEST_F(ReadOutAlt, ABlurCommitsAChangedTextOnceAndReportsIt)
{
  zan::CReadOutAlt* r = alt("r", {{"bridge", "ui.none"}, {"default-value", "0"}});
  setValue(r->uiParam(), "5");
  WriteCounter* writes = countWrites(r->uiParam());
  listen(r, "editbox-text-changed");
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_EQ(writes->count, 0);
  EXPECT_TRUE(takeLog().empty());

  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  ASSERT_EQ(key(r, '7'), "");
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_EQ(writes->count, 1);
  EXPECT_EQ(texttest::text(r->uiParam()->getAttrString("shared-attribute-value")), "7");
  EXPECT_EQ(takeLog(), Strings{"sink:editbox-text-changed is-cancelled=0 paragraph-index=0 text=7"});
  EXPECT_EQ(r->caret(), -1);

  // An empty text writes "default-value".
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  ASSERT_EQ(key(r, zan::CTextWrapper::kKeyBackspace), "");
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_EQ(writes->count, 2);
  EXPECT_EQ(texttest::text(r->uiParam()->getAttrString("shared-attribute-value")), "0");
}

TEST_F(ReadOutAlt, PasteReplacesTheTextAndCommitsAtOnce)
{
  zan::CReadOutAlt* r = alt("r", {{"bridge", "ui.none"}, {"accept-chars", "0123456789."}});
  setValue(r->uiParam(), "1");
  zan::CClipboard::setText("2.5 dB");
  ASSERT_EQ(run(r, "paste"), "");
  EXPECT_EQ(texttest::text(r->uiParam()->getAttrString("shared-attribute-value")), "2.5");
  EXPECT_EQ(edited(r), "2.5");
  ASSERT_EQ(run(r, "copy"), "");
  zan::CString clip;
  zan::CClipboard::getText(clip);
  EXPECT_EQ(texttest::text(clip), "2.5");
}

} // namespace
