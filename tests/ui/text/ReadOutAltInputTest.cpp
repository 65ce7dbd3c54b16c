// Editing the editable read-out: typing with undo groups, Escape, word
// deletion, the length limit and accepted characters, focus by Tab and by a
// select-all click, the caret blink, and Tab through tab groups.

#include "tests/ui/text/ReadOutTestUtil.h"

#include "Sources/Core/Runtime/Clipboard.h"

#include <gtest/gtest.h>

namespace {

using namespace readouttest;
using Strings = std::vector<std::string>;
using Key = zan::CTextWrapper::KeyCode;

class ReadOutAltInput : public ReadOutWorld
{
protected:
  static std::string edited(zan::CReadOutAlt* r) { return texttest::text(r->editText()); }

  void typeText(zan::CReadOutAlt* r, const char* text)
  {
    for (const char* c = text; *c; ++c)
      ASSERT_EQ(key(r, int32_t(uint8_t(*c))), "");
  }

  // An empty read-out with the blank as word break, focused by a click.
  zan::CReadOutAlt* clickedEmpty(Attrs extra = {})
  {
    AttrVector attrs = {{"word-break-chars", " "}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    auto* r = dynamic_cast<zan::CReadOutAlt*>(viewOf("ui:readout-alt", "r", attrs, nullptr));
    lay();
    EXPECT_EQ(run(r, "focus"), "");
    EXPECT_EQ(run(r, "mouse-press", {{"x", "1"}}), "");
    EXPECT_EQ(run(r, "mouse-release"), "");
    return r;
  }
};

TEST_F(ReadOutAltInput, TypedRunsAreUndoneWordByWord)
{
  zan::CReadOutAlt* r = clickedEmpty();
  typeText(r, "ab cd");
  ASSERT_EQ(edited(r), "ab cd");
  const Strings undone = {"ab ", "", ""};
  for (const std::string& expected : undone) {
    ASSERT_EQ(key(r, Key::kKeyUndo), "");
    EXPECT_EQ(edited(r), expected);
  }
  ASSERT_EQ(key(r, Key::kKeyRedo), "");
  EXPECT_EQ(edited(r), "ab ");
  ASSERT_EQ(key(r, Key::kKeyRedo), "");
  EXPECT_EQ(edited(r), "ab cd");
  EXPECT_EQ(r->caret(), 5);
  ASSERT_EQ(key(r, Key::kKeyRedo), "");
  EXPECT_EQ(edited(r), "ab cd");
}

// Escape returns to the text before the first key and gives the focus up;
// the blur that follows commits nothing.
TEST_F(ReadOutAltInput, EscapeDropsTheEditWithoutCommit)
{
  zan::CReadOutAlt* r = alt("r", {{"bridge", "ui.none"}, {"word-break-chars", " "}});
  setValue(r->uiParam(), "12");
  lay();
  WriteCounter* writes = countWrites(r->uiParam());
  listen(r, "editbox-text-changed");
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  trenderer->keyFocusGraceEnd = 5.0;
  typeText(r, "3 4");
  ASSERT_EQ(key(r, Key::kKeyUndo), "");
  ASSERT_EQ(key(r, Key::kKeyEscape), "");
  EXPECT_EQ(edited(r), "12");
  EXPECT_EQ(takeLog(), Strings{"window:focus-lost"});
  EXPECT_EQ(trenderer->keyFocusGraceEnd, 0.0);
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(writes->count, 0);
}

TEST_F(ReadOutAltInput, WordKeysStopAtWordStarts)
{
  zan::CReadOutAlt* r = clickedEmpty();
  typeText(r, "one two three");
  ASSERT_EQ(key(r, Key::kKeyLeft, true), "");
  ASSERT_EQ(r->caret(), 8);
  ASSERT_EQ(key(r, Key::kKeyRight), "");
  // Right after the first letter of a word: back to the previous word.
  ASSERT_EQ(key(r, Key::kKeyBackspace, true), "");
  EXPECT_EQ(edited(r), "one hree");
  EXPECT_EQ(r->caret(), 4);
  ASSERT_EQ(key(r, Key::kKeyUndo), "");
  EXPECT_EQ(edited(r), "one two three");
  ASSERT_EQ(key(r, Key::kKeyHome), "");
  ASSERT_EQ(key(r, Key::kKeyForwardDelete, true), "");
  EXPECT_EQ(edited(r), "two three");

  // Leading breaks: no word starts at or before 0, so Ctrl+Right stays.
  ASSERT_EQ(firstLine(r->setAttrString("title", "  ab", true)), "");
  ASSERT_EQ(key(r, Key::kKeyHome), "");
  ASSERT_EQ(key(r, Key::kKeyRight, true), "");
  EXPECT_EQ(r->caret(), 0);
  ASSERT_EQ(key(r, Key::kKeyEnd), "");
  ASSERT_EQ(key(r, Key::kKeyLeft), "");
  ASSERT_EQ(key(r, Key::kKeyLeft, true), "");
  EXPECT_EQ(r->caret(), 2);
}

TEST_F(ReadOutAltInput, TheLengthLimitRefusesKeysEvenOverASelection)
{
  zan::CReadOutAlt* r = clickedEmpty({{"max-paragraph-length", "4"}});
  typeText(r, "abcdef");
  EXPECT_EQ(edited(r), "abcd");
  ASSERT_EQ(key(r, Key::kKeySelectAll), "");
  ASSERT_EQ(key(r, 'x'), "");
  EXPECT_EQ(edited(r), "abcd");
  ASSERT_EQ(key(r, Key::kKeyBackspace), "");
  zan::CClipboard::setText("123456");
  ASSERT_EQ(key(r, Key::kKeyPaste), "");
  EXPECT_EQ(edited(r), "1234");
}

TEST_F(ReadOutAltInput, OnlyAcceptedCharactersAreTypedOrPasted)
{
  zan::CReadOutAlt* r = clickedEmpty({{"accept-chars", "0123456789"}});
  typeText(r, "4a");
  EXPECT_EQ(edited(r), "4");
  zan::CClipboard::setText("1a2");
  ASSERT_EQ(key(r, Key::kKeyPaste), "");
  EXPECT_EQ(edited(r), "412");
  EXPECT_EQ(r->caret(), 3);
}

// A key while the focus holds no caret and no selection goes to the end.
TEST_F(ReadOutAltInput, AKeyWithoutACaretAppends)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "ab"}});
  lay();
  ASSERT_EQ(run(r, "focus"), "");
  ASSERT_EQ(r->caret(), -1);
  ASSERT_EQ(key(r, 'c'), "");
  EXPECT_EQ(edited(r), "abc");
  EXPECT_EQ(r->caret(), 3);
}

TEST_F(ReadOutAltInput, FocusByTabSelectsAllWithTheCaretAtTheEnd)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "hello"}});
  lay();
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  EXPECT_EQ(r->caret(), 5);
  EXPECT_EQ(r->selStart(), 0);
  EXPECT_EQ(r->selEnd(), 5);
  // Tab focus leaves the next click free to place the caret.
  ASSERT_EQ(run(r, "mouse-press", {{"x", "21"}}), "");
  EXPECT_EQ(r->caret(), 2);
  EXPECT_EQ(r->selStart(), 2);
}

TEST_F(ReadOutAltInput, TheFocusingClickKeepsTheWholeSelection)
{
  zan::CReadOutAlt* r = alt("r", {{"title", "hello"}, {"is-select-all-on-focus", "1"}});
  lay();
  ASSERT_EQ(run(r, "focus"), "");
  ASSERT_EQ(run(r, "mouse-press", {{"x", "12"}}), "");
  ASSERT_EQ(run(r, "mouse-move", {{"x", "30"}}), "");
  ASSERT_EQ(run(r, "mouse-release"), "");
  EXPECT_EQ(r->caret(), 5);
  EXPECT_EQ(r->selStart(), 0);
  EXPECT_EQ(r->selEnd(), 5);
  // The next click places the caret and a drag selects from there.
  ASSERT_EQ(run(r, "mouse-press", {{"x", "12"}}), "");
  ASSERT_EQ(run(r, "mouse-move", {{"x", "36"}}), "");
  EXPECT_EQ(r->selStart(), 1);
  EXPECT_EQ(r->selEnd(), 4);
  EXPECT_EQ(r->caret(), 4);
}

TEST_F(ReadOutAltInput, ATickRightAfterAMoveKeepsTheCaretVisible)
{
  zan::CReadOutAlt* r = clickedEmpty();
  typeText(r, "ab");
  ASSERT_EQ(run(r, "cursor-timer"), "");
  EXPECT_TRUE(r->isCaretVisible());
  ASSERT_EQ(run(r, "cursor-timer"), "");
  EXPECT_FALSE(r->isCaretVisible());
  ASSERT_EQ(run(r, "cursor-timer"), "");
  EXPECT_TRUE(r->isCaretVisible());
  ASSERT_EQ(run(r, "cursor-timer"), "");
  ASSERT_EQ(key(r, Key::kKeyLeft), "");
  EXPECT_TRUE(r->isCaretVisible());
  ASSERT_EQ(run(r, "cursor-timer"), "");
  EXPECT_TRUE(r->isCaretVisible());
}

// The on-screen keyboard opens at the area update after the focus, keeps
// the focus for a moment, takes its keys back as typing and closes with
// the blur.
TEST_F(ReadOutAltInput, OnScreenKeyboardOpensAfterTheFocusAndTypes)
{
  settings->showVirtualKeyboard = true;
  shared->frameTime = 3.0;
  zan::CReadOutAlt* r = alt("r", {{"title", "x"}, {"is-virtual-keyboard-allowed", "1"},
                                  {"virtual-keyboard-tag", "ui:virtual-keyboard"}});
  lay();
  EXPECT_GE(r->caretClip(), 2);
  ASSERT_EQ(run(r, "focus", {{"is-tab", "1"}}), "");
  EXPECT_DOUBLE_EQ(trenderer->keyFocusGraceEnd, 3.2);
  lay();
  ASSERT_FALSE(r->lastPopupName().isEmpty());
  EXPECT_TRUE(r->isLocalPopupOpen());
  EXPECT_EQ(trenderer->getAttrString("last-virtual-keyboard"), r->findObject(r->lastPopupName())->getFullName());
  ASSERT_EQ(run(r, "virtual-keyboard-press", {{"key", "N"}}), "");
  EXPECT_EQ(edited(r), "n");
  ASSERT_EQ(run(r, "blur"), "");
  EXPECT_FALSE(r->isLocalPopupOpen());
}

TEST_F(ReadOutAltInput, TabGroupsNamedAlikeShareOneListAndWrap)
{
  const char* groups[] = {"g.1", "g#1", "g.1"};
  std::vector<zan::CReadOutAlt*> v;
  for (int i = 0; i < 3; ++i) {
    const std::string name(1, char('a' + i));
    v.push_back(dynamic_cast<zan::CReadOutAlt*>(viewOf(
        "ui:readout-alt", name.c_str(),
        {{"tab-group", groups[i]}, {"value-list-manual-tag", "ui:value-list-manual"}}, nullptr)));
  }
  lay();
  EXPECT_EQ(texttest::text(v[1]->tabGroupListPath()), ".tab-group-value-list-g--1");
  auto* list = dynamic_cast<zan::CValueList*>(troot->findObject(".tab-group-value-list-g--1"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items.count(), 3);
  takeLog();
  ASSERT_EQ(key(v[0], Key::kKeyTab, false, true), "");
  ASSERT_EQ(key(v[2], Key::kKeyTab), "");
  EXPECT_EQ(takeLog(), (Strings{"window:change-key-focus is-tab=1 key-focus-view=ui.troot.c",
                                "window:change-key-focus is-tab=1 key-focus-view=ui.troot.a"}));
  ASSERT_EQ(setAttr(v[1], "is-hidden", "1"), "");
  ASSERT_EQ(setAttr(v[2], "is-disabled", "1"), "");
  lay();
  ASSERT_EQ(key(v[0], Key::kKeyTab), "");
  EXPECT_TRUE(takeLog().empty());
  // Leaving the tree leaves the group.
  zan::CObject::destroyObject(v[2]);
  EXPECT_EQ(list->items.count(), 2);
}

} // namespace
