// The wrapper's editing: key commands, caret moves, selection, the
// clipboard conventions, history, pointer and list selection.

#include "Sources/Core/Runtime/Clipboard.h"
#include "tests/ui/text/TextTestUtil.h"

#include <memory>

using zan::CString;
using zan::CTextWrapper;
using zan::TextLine;

namespace {

// Fixture that edits one wrapper over a fake owner, with the same font in all five style slots.
// Every glyph advances 10, so a caret X is ten times its index and a press at x lands by that
// scale.
class TextEdit : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The font sits in a unique_ptr declared before owner and wrapper, so it is destroyed after
    // them; the wrapper only holds raw pointers to it.
    font.reset(texttest::makeFont(256, 10));
    zan::CFont* fonts[5] = {font.get(), font.get(), font.get(), font.get(), font.get()};
    wrapper.setFonts(fonts);
    wrapper.setTextAlignment(CTextWrapper::kLeft);
    // A width of 400 holds 40 glyphs of 10, more than any text typed here, so line breaks in these
    // tests come only from explicit breaks.
    wrapper.setWrapWidth(400);
    // The clipboard is static and shared by every test, so it is emptied to keep one test's copy
    // out of the next test's paste.
    zan::CClipboard::setText("");
  }

  // The finished flag is dropped; only the Escape test reads it, and it calls runEditCommand
  // itself.
  void key(int32_t code, bool command = false, bool shift = false)
  {
    bool finished = false;
    wrapper.runEditCommand(code, command, shift, finished);
  }

  // Each byte is sent as its own key code, so plain ASCII text types as itself.
  void type(const char* text)
  {
    for (const char* c = text; *c; ++c)
      key(*c);
  }

  // Replaces the paragraphs and collapses the caret and selection, but keeps the undo history;
  // restart clears that as well.
  void setText(std::initializer_list<const char*> paragraphs)
  {
    wrapper.clearParagraphs();
    for (const char* p : paragraphs)
      wrapper.addParagraph(p);
    // As a view does when its text is replaced: the caret starts afresh.
    wrapper.Caret = zan::TextPosition();
    wrapper.SelStart = wrapper.Caret;
    wrapper.SelEnd = wrapper.Caret;
  }

  // New text with an empty history.
  void restart(std::initializer_list<const char*> paragraphs)
  {
    setText(paragraphs);
    // An empty History together with HistoryIndex -1 is the no-snapshot state that the undo tests
    // start from.
    wrapper.History.clear();
    wrapper.HistoryIndex = -1;
  }

  // The caret before index of paragraph (by a press on its first line).
  void caretAt(int32_t paragraph, int32_t index)
  {
    const TextLine& line = wrapper.paragraphAt(paragraph).Lines[0];
    // The press lands at line.X + index × 10, the boundary before glyph index, one pixel below the
    // line top; for example caretAt(0, 4) presses at X + 40. The assert stops a test whose press
    // missed.
    wrapper.pressAt(false, line.X + index * 10, line.StartY + 1);
    ASSERT_EQ(wrapper.Caret.Index, uint32_t(index));
  }

  std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (int32_t i = 0; i < wrapper.paragraphCount(); ++i)
      out.push_back(texttest::text(wrapper.paragraphAt(i).Text));
    return out;
  }

  std::string clipboard()
  {
    CString text;
    zan::CClipboard::getText(text);
    return texttest::text(text);
  }

  using Texts = std::vector<std::string>;

  std::unique_ptr<zan::CFont> font;
  texttest::FakeOwner owner;
  CTextWrapper wrapper{&owner};
};

TEST_F(TextEdit, TypingInsertsAtTheCaretAndEachRedrawRefreshesHighlightsFirst)
{
  // After "ab" and Left the caret is at 1, so "x" goes between the two letters and the caret ends
  // at 2, X 20.
  type("ab");
  key(CTextWrapper::kKeyLeft);
  type("x");
  EXPECT_EQ(texts(), Texts{"axb"});
  EXPECT_EQ(wrapper.Caret.Index, 2u);
  EXPECT_EQ(wrapper.Caret.X, 20);
  EXPECT_GT(owner.rects, 0);
  // Each redraw rectangle was preceded by one highlight refresh, so the two counts match.
  EXPECT_EQ(owner.highlightUpdates, owner.rects);
  // Return splits, Command+Return breaks the line inside the paragraph.
  key(CTextWrapper::kKeyReturn);
  EXPECT_EQ(texts(), (Texts{"ax", "b"}));
  // The caret is at the start of "b" after the split, so Command+Return puts "\n" into paragraph
  // 1's text and gives it two lines.
  key(CTextWrapper::kKeyReturn, true);
  EXPECT_EQ(texts(), (Texts{"ax", "\nb"}));
  EXPECT_EQ(wrapper.paragraphAt(1).Lines.count(), 2);
  // The caret sits after that newline, so Command+Tab inserts four spaces just before "b".
  key(CTextWrapper::kKeyTab, true);
  EXPECT_EQ(texts(), (Texts{"ax", "\n    b"}));
}

TEST_F(TextEdit, BackspaceAndDeleteJoinParagraphsAtTheirEdges)
{
  setText({"one", "two"});
  caretAt(1, 0);
  // Backspace at index 0 of paragraph 1 appends "two" to "one", leaving the caret at the join:
  // index 3, X 30.
  key(CTextWrapper::kKeyBackspace);
  EXPECT_EQ(texts(), Texts{"onetwo"});
  EXPECT_EQ(wrapper.Caret.Index, 3u);
  EXPECT_EQ(wrapper.Caret.X, 30);

  setText({"one", "two"});
  caretAt(0, 0);
  // At the very start of the first paragraph there is nothing before the caret, so the text is
  // unchanged.
  key(CTextWrapper::kKeyBackspace);
  EXPECT_EQ(texts(), (Texts{"one", "two"}));
  caretAt(0, 3);
  key(CTextWrapper::kKeyForwardDelete);
  EXPECT_EQ(texts(), Texts{"onetwo"});
  // Command+End goes to the end of the last paragraph, where a forward delete finds nothing to
  // remove.
  key(CTextWrapper::kKeyEnd, true);
  key(CTextWrapper::kKeyForwardDelete);
  EXPECT_EQ(texts(), Texts{"onetwo"});
}

TEST_F(TextEdit, CommandDeletesAndMovesByWords)
{
  setText({"one two"});
  caretAt(0, 7);
  // From index 7 of "one two", Command+Backspace removes "two" but keeps the space, so the caret
  // ends at 4.
  key(CTextWrapper::kKeyBackspace, true);
  EXPECT_EQ(texts(), Texts{"one "});
  EXPECT_EQ(wrapper.Caret.Index, 4u);

  setText({"one two three"});
  caretAt(0, 0);
  // From index 0, Command+ForwardDelete removes "one" and leaves the space that follows it.
  key(CTextWrapper::kKeyForwardDelete, true);
  EXPECT_EQ(texts(), Texts{" two three"});
  // Over " two three", Command+Right from 0 passes the leading space and "two" and stops at 4.
  key(CTextWrapper::kKeyRight, true);
  EXPECT_EQ(wrapper.Caret.Index, 4u);
  // Going left the count goes one past the first unit, whatever is there.
  key(CTextWrapper::kKeyLeft, true);
  EXPECT_EQ(wrapper.Caret.Index, 0u);
}

TEST_F(TextEdit, LimitsAndAcceptedCharacters)
{
  wrapper.MaxParagraphLength = 5;
  setText({"abcde"});
  caretAt(0, 5);
  // MaxParagraphLength 5 refuses a sixth character, so "f" is dropped.
  type("f");
  EXPECT_EQ(texts(), Texts{"abcde"});

  setText({"abc"});
  caretAt(0, 3);
  zan::CClipboard::setText("abcdef");
  // Only two of the six pasted characters fit into "abc" under the limit of 5, giving "abcab" with
  // the caret after them.
  key(CTextWrapper::kKeyPaste);
  EXPECT_EQ(texts(), Texts{"abcab"});
  EXPECT_EQ(wrapper.Caret.Index, 5u);
  // A paste shows up in the full-redraw count, which typing is not checked against here.
  EXPECT_GT(owner.fullRedraws, 0);

  wrapper.MaxParagraphLength = 0;
  // MaxParagraphLength is reset to 0 before the accept-set checks. Characters outside the set are
  // dropped one by one, so pasting "1a2" adds only "1" and "2".
  wrapper.setAcceptChars("0123456789.,-");
  setText({""});
  type("1x");
  EXPECT_EQ(texts(), Texts{"1"});
  zan::CClipboard::setText("1a2");
  key(CTextWrapper::kKeyPaste);
  EXPECT_EQ(texts(), Texts{"112"});
  EXPECT_FALSE(wrapper.isCharAccepted('a'));
  EXPECT_TRUE(wrapper.isCharAccepted('7'));
  // 0xE001 is outside the accepted set, so it is refused like any other character not listed.
  EXPECT_FALSE(wrapper.isCharAccepted(0xE001));
  // A newline outside the set is dropped: no new paragraph.
  zan::CClipboard::setText("3\n4");
  key(CTextWrapper::kKeyPaste);
  EXPECT_EQ(texts(), Texts{"11234"});
}

TEST_F(TextEdit, ShiftExtendsTheSelectionAndAPlainMoveCollapsesIt)
{
  setText({"abcdef"});
  caretAt(0, 1);
  key(CTextWrapper::kKeyRight, false, true);
  key(CTextWrapper::kKeyRight, false, true);
  EXPECT_EQ(wrapper.SelStart.Index, 1u);
  EXPECT_EQ(wrapper.SelEnd.Index, 3u);
  EXPECT_DOUBLE_EQ(wrapper.SelectionRects[0].x, 10);
  // The selection starts at x 10, glyph 1, and is 21 wide: two glyphs of 10 plus one pixel.
  EXPECT_DOUBLE_EQ(wrapper.SelectionRects[0].w, 21);
  key(CTextWrapper::kKeyCopy);
  EXPECT_EQ(clipboard(), "bc");
  // A plain Left with a selection moves one step from the caret at 3 to 2 and drops the selection;
  // the selection rectangle keeps a zero width.
  key(CTextWrapper::kKeyLeft);
  EXPECT_EQ(wrapper.Caret.Index, 2u);
  EXPECT_FALSE(wrapper.hasSelection());
  EXPECT_DOUBLE_EQ(wrapper.SelectionRects[0].w, 0);

  // Typing over a selection replaces it; Cut removes it.
  key(CTextWrapper::kKeyRight, false, true);
  key(CTextWrapper::kKeyRight, false, true);
  // Shift+Right twice from 2 selects "cd", and typing "X" over it gives "abXef" with the caret at
  // 3.
  type("X");
  EXPECT_EQ(texts(), Texts{"abXef"});
  // Shift+Home from 3 selects "abX", which Cut puts on the clipboard and removes.
  key(CTextWrapper::kKeyHome, false, true);
  key(CTextWrapper::kKeyCut);
  EXPECT_EQ(clipboard(), "abX");
  EXPECT_EQ(texts(), Texts{"ef"});
}

TEST_F(TextEdit, VerticalMovesKeepTheDesiredColumn)
{
  setText({"aaaaa", "b", "ccccc", "d"});
  caretAt(0, 4);
  // On the first line Up has no line to go to, so it goes to the start of that line.
  key(CTextWrapper::kKeyUp);
  EXPECT_EQ(wrapper.Caret.Index, 0u); // from the first line: its start
  caretAt(0, 4);
  key(CTextWrapper::kKeyDown);
  EXPECT_EQ(wrapper.Caret.Index, 1u);
  // Paragraph 1 holds only "b", so the first Down stops at index 1. The next Down returns to the
  // column of 4 remembered from paragraph 0.
  key(CTextWrapper::kKeyDown);
  EXPECT_EQ(wrapper.Caret.Index, 4u); // the remembered column
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 2);
  caretAt(0, 3);
  // PageDown from paragraph 0 reaches paragraph 3, and "d" is shorter than column 3, so the caret
  // lands at its end, index 1.
  key(CTextWrapper::kKeyPageDown);
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 3);
  EXPECT_EQ(wrapper.Caret.Index, 1u);
  key(CTextWrapper::kKeyDown);
  EXPECT_EQ(wrapper.Caret.Index, 1u); // end of the last line
  key(CTextWrapper::kKeyHome, true);
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 0);
  EXPECT_EQ(wrapper.Caret.Index, 0u);
  key(CTextWrapper::kKeyEnd);
  EXPECT_EQ(wrapper.Caret.Index, 5u);
}

TEST_F(TextEdit, UndoStepsBackByWordsAndRedoReturnsTheUndoneText)
{
  // Each test gets a fresh fixture with empty text and history, so the first block needs no
  // restart.
  type("ab ");
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), Texts{"ab"});

  // One undo of "ab cd" removes the space together with "cd", back to "ab".
  restart({""});
  type("ab cd");
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), Texts{"ab"});
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"ab cd"});
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"ab cd"});
  // Redo returns the undone text once; the second Redo has nothing left and changes nothing.
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), Texts{"ab"});
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), Texts{"ab"}); // nothing older differs
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"ab cd"});
  // A snapshot after an undo cuts the redo tail.
  key(CTextWrapper::kKeyUndo);
  type(" x");
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"ab x"});
  // Typing without a snapshot cuts it too: Redo keeps the new text, and
  // Undo and Redo step between the old and the new.
  restart({""});
  type("ab cd");
  key(CTextWrapper::kKeyUndo);
  // "x" typed after the undo replaces the redo tail with no snapshot taken, so "abx" is what Redo
  // brings back afterwards.
  type("x");
  EXPECT_EQ(texts(), Texts{"abx"});
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"abx"});
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), Texts{"ab"});
  key(CTextWrapper::kKeyRedo);
  EXPECT_EQ(texts(), Texts{"abx"});
  // Paragraph changes are undone whole, caret line included.
  restart({"one", "two"});
  caretAt(1, 0);
  // Backspace here joins "two" onto "one"; the following Undo restores both paragraphs and puts
  // the caret back in paragraph 1.
  key(CTextWrapper::kKeyBackspace);
  key(CTextWrapper::kKeyUndo);
  EXPECT_EQ(texts(), (Texts{"one", "two"}));
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 1);
  EXPECT_EQ(wrapper.Caret.Index, 0u);
}

TEST_F(TextEdit, CopyJoinsParagraphsAndWritesLineBreaksByTheirSpan)
{
  setText({"ab\ncd", "ef"});
  wrapper.selectAll(false);
  wrapper.copySelection();
  // A copy that spans paragraphs joins them with "\r\n" and writes the newline inside paragraph 0
  // as the "[BR]" tag.
  EXPECT_EQ(clipboard(), "ab[BR]cd\r\nef");

  wrapper.SelStart.Index = 1;
  wrapper.SelStart.LineY = wrapper.paragraphAt(0).Lines[0].StartY;
  wrapper.SelEnd.Index = 4;
  wrapper.SelEnd.LineY = wrapper.paragraphAt(0).Lines[1].StartY;
  wrapper.copySelection();
  // Within a single paragraph the newline is copied as it stands, so the result is "b\nc".
  EXPECT_EQ(clipboard(), "b\nc");

  // End of one paragraph and start of the next; pasting it back splits.
  setText({"abc", "def"});
  caretAt(0, 2);
  // Shift+Down from index 2 of "abc" goes to index 2 of "def", selecting "c", the paragraph end
  // and "de".
  key(CTextWrapper::kKeyDown, false, true);
  key(CTextWrapper::kKeyCopy);
  EXPECT_EQ(clipboard(), "c\r\nde");
  setText({""});
  key(CTextWrapper::kKeyPaste);
  EXPECT_EQ(texts(), (Texts{"c", "de"}));
}

TEST_F(TextEdit, PasteStartsParagraphsAtLineFeeds)
{
  struct Case
  {
    const char* clip;
    std::vector<std::string> paragraphs;
  };
  // Two bare line feeds in a row start only one new paragraph, while two CR LF pairs leave an
  // empty paragraph between them. "[BR]" pastes as a newline inside one paragraph, and an empty
  // clipboard leaves the single empty paragraph.
  const Case cases[] = {
      {"x\n\ny", {"x", "y"}},
      {"x\r\n\r\ny", {"x", "", "y"}},
      {"a[BR]b", {"a\nb"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    setText({""});
    zan::CClipboard::setText(c.clip);
    key(CTextWrapper::kKeyPaste);
    EXPECT_EQ(texts(), c.paragraphs);
  }
}

TEST_F(TextEdit, PointerPlacesTheCaretAndDoubleClickSelectsAll)
{
  setText({"abc", "def"});
  const TextLine& second = wrapper.paragraphAt(1).Lines[0];
  wrapper.pressAt(false, 16, second.StartY + 2);
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 1);
  EXPECT_EQ(wrapper.Caret.Index, 2u); // past the middle of "e"
  // A drag with the button held to x 30 on paragraph 0, the end of "abc", moves SelEnd there while
  // the selection keeps its start at the press point.
  wrapper.trackPointer(true, 30, wrapper.paragraphAt(0).Lines[0].StartY + 1);
  EXPECT_EQ(wrapper.SelEnd.Index, 3u);
  EXPECT_TRUE(wrapper.hasSelection());

  // The double click selects both paragraphs, from index 0 of paragraph 0 to index 3 of paragraph
  // 1.
  wrapper.pressAt(true, 16, second.StartY + 2);
  EXPECT_EQ(wrapper.SelStart.Index, 0u);
  EXPECT_EQ(wrapper.paragraphOf(wrapper.SelEnd), 1);
  EXPECT_EQ(wrapper.SelEnd.Index, 3u);
  EXPECT_EQ(wrapper.paragraphOf(wrapper.Caret), 0);
  EXPECT_EQ(wrapper.Caret.Index, 3u); // end of the first line

  // With select-all-on-focus the first click selects, the next places.
  wrapper.endEditing();
  wrapper.beginEditing(true, true);
  // With both flags of beginEditing set, the first press followed by pressParagraphAt selects
  // instead of placing a caret.
  wrapper.pressAt(false, 5, second.StartY + 2);
  wrapper.pressParagraphAt(second.StartY + 2);
  EXPECT_TRUE(wrapper.hasSelection());
  // x 3 lies before the middle of "a" (5), so this press places the caret at index 0 and clears
  // the selection.
  wrapper.pressAt(false, 3, second.StartY + 2);
  wrapper.pressParagraphAt(second.StartY + 2);
  EXPECT_FALSE(wrapper.hasSelection());
  EXPECT_EQ(wrapper.Caret.Index, 0u);
}

TEST_F(TextEdit, RefreshAfterANewScaleKeepsTheSelectionInsideItsParagraphs)
{
  wrapper.setTextWrapped(true);
  wrapper.setWrapWidth(100);
  // At width 100, 14 glyphs of 10 do not fit on one line; "aaaa bbbb" (90) does, so "cccc" goes to
  // a second line.
  setText({"aaaa bbbb cccc", "x", "y"});
  ASSERT_EQ(wrapper.paragraphAt(0).Lines.count(), 2);
  caretAt(1, 0);
  const TextLine& last = wrapper.paragraphAt(0).Lines[1];
  // Dragging to x 90 on that second line passes the end of "cccc", so SelEnd is the paragraph end,
  // 14.
  wrapper.trackPointer(true, 90, last.StartY + 1);
  ASSERT_EQ(wrapper.SelEnd.Index, 14u);
  // At half the scale paragraph 0 takes one line: the stored height now
  // names paragraph 2.
  owner.scale = 0.5;
  // refreshCaret re-lays out at the new scale and looks each position up again by its stored line
  // height. The test only requires SelEnd's index to fit "y", whose length is 1.
  wrapper.refreshCaret();
  EXPECT_EQ(wrapper.paragraphOf(wrapper.SelEnd), 2);
  EXPECT_LE(wrapper.SelEnd.Index, 1u);
}

TEST_F(TextEdit, EscapeFinishesAndReadOnlyRefusesEverything)
{
  bool finished = false;
  // Escape reports finished and sets IsCancelled; the next beginEditing clears the flag.
  wrapper.runEditCommand(CTextWrapper::kKeyEscape, false, false, finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(wrapper.IsCancelled, 1);
  wrapper.beginEditing(false, false);
  EXPECT_EQ(wrapper.IsCancelled, 0);

  // With IsReadOnly set, typing changes no text.
  wrapper.IsReadOnly = 1;
  type("abc");
  EXPECT_EQ(texts(), Texts{""});
  // Blinking: the tick after a key is skipped, then the phase flips.
  wrapper.blinkCaret();
  EXPECT_EQ(wrapper.IsCaretVisible, 1);
  wrapper.blinkCaret();
  EXPECT_EQ(wrapper.IsCaretVisible, 0);
}

TEST_F(TextEdit, ListModeHoversAndSelectsAvailableParagraphs)
{
  wrapper.IsParagraphHoverable = 1;
  wrapper.IsParagraphSelectable = 1;
  // Paragraph 1 carries the "[N/A]" prefix and so is unavailable; paragraph 2 is the rule.
  setText({"one", "[N/A]two", zan::kRuleParagraphText, "four"});
  // Each y is one pixel below the top of the paragraph's first line.
  auto yOf = [&](int32_t p) { return wrapper.paragraphAt(p).Lines[0].StartY + 1; };
  // The unavailable paragraph takes no hover, so HoverParagraph stays -1.
  wrapper.trackPointer(false, 5, yOf(1));
  EXPECT_EQ(wrapper.HoverParagraph, -1);
  wrapper.trackPointer(false, 5, yOf(3));
  EXPECT_EQ(wrapper.HoverParagraph, 3);
  // A pointer at (-1, -1), off the text, clears the hover.
  wrapper.trackPointer(false, -1, -1);
  EXPECT_EQ(wrapper.HoverParagraph, -1);

  wrapper.pressParagraphAt(yOf(3));
  EXPECT_EQ(wrapper.SelectedParagraph, 3);
  wrapper.pressParagraphAt(yOf(1)); // unavailable: nothing
  EXPECT_EQ(wrapper.SelectedParagraph, 3);
  // selectParagraph returns false for the unavailable paragraph and for one that is already
  // selected, and true only when the selection changes.
  EXPECT_FALSE(wrapper.selectParagraph(1));
  EXPECT_TRUE(wrapper.isUnavailableAt(yOf(1)));
  EXPECT_TRUE(wrapper.selectParagraph(0));
  EXPECT_FALSE(wrapper.selectParagraph(0));
}

} // namespace
