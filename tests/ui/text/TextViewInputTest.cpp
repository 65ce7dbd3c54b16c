// The text view's input: focus and blur with their report, Enter, Escape
// and Tab through tab groups, copy, the popup list of sub-lists and its
// auto-click, pointer releases that send results or remove paragraphs, the
// edit box's creation attributes and the on-screen keyboard keys.

#include "tests/ui/text/TextViewTestUtil.h"

#include "Sources/Core/Runtime/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace textviewtest;
using Strings = std::vector<std::string>;

// Fixture for the input tests; its helpers turn paragraph positions and focus changes into the
// strings that the log and the events use.
class TextViewInput : public TextViewWorld
{
protected:
  // Local coordinates of the middle of paragraph i's first line.
  static std::string midY(zan::CTextView* v, int32_t i)
  {
    // The y of the middle of the paragraph, as a string, in the same local coordinates the mouse
    // events take.
    const zan::TextParagraph& p = v->layout()->paragraphAt(i);
    return std::to_string(p.StartY + p.Height / 2);
  }

  // Reads the displayed Text of paragraph 0, not RawText.
  std::string text(zan::CTextView* v) { return texttest::text(v->layout()->paragraphAt(0).Text); }

  // Views of one tab group named a..; laid out.
  std::vector<zan::CTextView*> group(int n, Attrs extra = {})
  {
    // The views are named a, b, c and so on in creation order, and all of them share tab group
    // "g". Only the third view, c, gets the extra attributes.
    std::vector<zan::CTextView*> views;
    for (int i = 0; i < n; ++i) {
      std::vector<std::pair<const char*, const char*>> attrs = {
          {"tab-group", "g"}, {"value-list-manual-tag", "ui:value-list-manual"}, {"title", "x"}};
      if (i == 2)
        attrs.insert(attrs.end(), extra.begin(), extra.end());
      const std::string name(1, char('a' + i));
      views.push_back(tvWith(name.c_str(), attrs));
    }
    lay();
    // Drops the log entries from creation and layout, so that each test sees only what its own
    // keys cause.
    takeLog();
    return views;
  }

  // The log line of a focus change; an empty name with tab false is what clearing the focus looks
  // like.
  static std::string focusTo(const std::string& name, bool tab = true)
  {
    return std::string("window:change-key-focus is-tab=") + (tab ? "1" : "0") + " key-focus-view=" + name;
  }
};

TEST_F(TextViewInput, TabWrapsThroughTheGroupSkippingHiddenAndDisabledMembers)
{
  std::vector<zan::CTextView*> v = group(4);
  // Tab moves on to the next view (a to b) and wraps at the end (d to a). With the fourth argument
  // set, Tab goes backward and wraps from a to d.
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab), "");
  ASSERT_EQ(key(v[3], zan::CTextWrapper::kKeyTab), "");
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab, false, true), "");
  EXPECT_EQ(takeLog(), (Strings{focusTo("ui.troot.b"), focusTo("ui.troot.a"), focusTo("ui.troot.d")}));
  ASSERT_EQ(setAttr(v[1], "is-hidden", "1"), "");
  ASSERT_EQ(setAttr(v[2], "is-disabled", "1"), "");
  lay();
  // Hidden b and disabled c are skipped, so Tab from a lands on d.
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab), "");
  EXPECT_EQ(takeLog(), Strings{focusTo("ui.troot.d")});
  // With every other member out of reach nothing happens.
  ASSERT_EQ(setAttr(v[3], "is-hidden", "1"), "");
  lay();
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab), "");
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(TextViewInput, OneMemberIgnoresTabAndCtrlTabTypesFourSpaces)
{
  std::vector<zan::CTextView*> v = group(1);
  ASSERT_EQ(run(v[0], "focus"), "");
  // End puts the caret after "x", so the four spaces of Ctrl+Tab (the third argument) are appended
  // after it.
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyEnd), "");
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab), "");
  // In a group of one, plain Tab neither moves the focus nor changes the text.
  EXPECT_TRUE(takeLog().empty());
  EXPECT_EQ(text(v[0]), "x");
  ASSERT_EQ(key(v[0], zan::CTextWrapper::kKeyTab, true), "");
  EXPECT_EQ(text(v[0]), "x    ");
}

TEST_F(TextViewInput, TabOntoAViewThatEditsOnClickRequestsItsEditBox)
{
  std::vector<zan::CTextView*> v = group(3, {{"is-editbox-on-dblclick", "1"}});
  // Tab from b onto c, which edits on double-click, logs no focus change and asks c for its edit
  // box instead.
  ASSERT_EQ(key(v[1], zan::CTextWrapper::kKeyTab), "");
  EXPECT_TRUE(takeLog().empty());
  EXPECT_TRUE(v[2]->isEditBoxRequested());
  EXPECT_FALSE(v[1]->isEditBoxRequested());
}

TEST_F(TextViewInput, EnterWithAcceptEnterClearsTheFocusAndBlurReportsTheText)
{
  zan::CTextView* v = tv("edit", {{"title", "abc"},
                                  {"is-accept-enter", "1"},
                                  {"placement", "overlay"},
                                  {"width", "150"},
                                  {"height", "40"}});
  lay();
  // listen() makes the sink log the event, which is how the report shows up in takeLog().
  listen(v, "editbox-text-changed");
  ASSERT_EQ(run(v, "focus"), "");
  ASSERT_EQ(key(v, zan::CTextWrapper::kKeyEnd), "");
  ASSERT_EQ(key(v, 'd'), "");
  ASSERT_EQ(key(v, zan::CTextWrapper::kKeyReturn), "");
  // Enter only clears the focus; nothing is reported until the blur.
  EXPECT_EQ(takeLog(), Strings{focusTo("", false)});
  // The blur reports the typed "abcd" as not cancelled.
  ASSERT_EQ(run(v, "blur"), "");
  EXPECT_EQ(takeLog(), Strings{"sink:editbox-text-changed is-cancelled=0 paragraph-index=0 text=abcd"});
  EXPECT_FALSE(v->hasKeyFocus());
}

// Escape gives the focus up at once; the blur that follows brings back the
// text of focus time as typed, braces and all, and reports the cancel.
TEST_F(TextViewInput, EscapeRestoresTheTextOfFocusTimeLiterally)
{
  set(zan::CObject::getSharedObject(), "app-name", "Brindlehall Plus");
  zan::CTextView* v = tv("edit", {});
  // The title is set with the braces as they stand; the test checks that Escape brings back
  // exactly this string.
  ASSERT_EQ(firstLine(v->setAttrString("title", "{/ app-name}", true)), "");
  listen(v, "editbox-text-changed");
  ASSERT_EQ(run(v, "focus"), "");
  // A nonzero grace value, so the test can see Escape reset it to 0.
  trenderer->keyFocusGraceEnd = 5.0;
  ASSERT_EQ(key(v, 'z'), "");
  ASSERT_EQ(key(v, zan::CTextWrapper::kKeyEscape), "");
  // Escape logs "window:focus-lost" instead of a change-key-focus request.
  EXPECT_EQ(takeLog(), Strings{"window:focus-lost"});
  EXPECT_EQ(trenderer->keyFocusGraceEnd, 0.0);
  ASSERT_EQ(run(v, "blur"), "");
  // The report of the blur carries is-cancelled=1 and the literal title, and the view shows that
  // title again.
  EXPECT_EQ(takeLog(), Strings{"sink:editbox-text-changed is-cancelled=1 paragraph-index=0 text={/ app-name}"});
  EXPECT_EQ(text(v), "{/ app-name}");
}

TEST_F(TextViewInput, FocusByTabSelectsAllAndCopyTakesTheWholeText)
{
  zan::CTextView* v = tv("edit", {{"title", "hello world"}});
  ASSERT_EQ(run(v, "focus"), "");
  // Focus without is-tab leaves the text unselected.
  EXPECT_FALSE(v->layout()->hasSelection());
  ASSERT_EQ(run(v, "blur"), "");
  ASSERT_EQ(run(v, "focus", {{"is-tab", "1"}}), "");
  EXPECT_TRUE(v->layout()->hasSelection());
  ASSERT_EQ(key(v, zan::CTextWrapper::kKeyRight), "");
  ASSERT_EQ(key(v, zan::CTextWrapper::kKeyLeft, false, true), "");
  // The clipboard is emptied first, so a value left by an earlier test cannot make this one pass.
  zan::CClipboard::setText("");
  // Whatever Right and Shift+Left leave selected, copy puts the whole text on the clipboard and
  // clears the selection.
  ASSERT_EQ(run(v, "copy"), "");
  zan::CString copied;
  zan::CClipboard::getText(copied);
  EXPECT_EQ(texttest::text(copied), "hello world");
  EXPECT_FALSE(v->layout()->hasSelection());
}

// Fixture of a popup list at scale 2: "B" opens sub-list 7 and item 9, which lies beyond the three
// items, has sub-list 8. The target's "opener" points at ui.sink, so a result sent through the
// redirect attribute is logged by the sink.
class TextViewLists : public TextViewInput
{
protected:
  void SetUp() override
  {
    TextViewInput::SetUp();
    scale(2.0);
    list = dynList("dyn");
    list->lists[0] = {"A", "B", "C"};
    list->subLists[{0, 1}] = 7;
    list->subLists[{0, 9}] = 8;
    target = make(ui, "content", "target", {{"opener", "ui.sink"}});
    view = tv("list", {{"text-source", "ui.dyn"},
                       {"dynamic-list-parent-id", "-1"},
                       {"is-read-only", "1"},
                       {"is-paragraph-selectable", "1"},
                       {"is-paragraph-hoverable", "1"},
                       {"result-target", "ui.target"},
                       {"result-target-index-attr", "chosen"},
                       {"result-target-redirect-attr", "opener"}});
    lay();
    takeLog();
  }

  std::string release(int32_t paragraph)
  {
    const std::string y = midY(view, paragraph);
    // Releases at x 5, at the middle of the paragraph's line.
    return run(view, "mouse-release", {{"x", "5"}, {"y", y.c_str()}});
  }

  TestDynList* list = nullptr;
  zan::CObject* target = nullptr;
  zan::CTextView* view = nullptr;
};

TEST_F(TextViewLists, ReleaseSendsTheResultUnlessItOpensASubList)
{
  // "C" has no sub-list: the list closes its popup, the result goes to the sink, and the target's
  // "chosen" becomes 2.
  ASSERT_EQ(release(2), "");
  EXPECT_EQ(takeLog(), (Strings{"list:popup-toggle",
                                "sink:popup-result index=2 item-tag=2 list-id=0 source-popup=ui.troot text=C"}));
  EXPECT_EQ(target->getAttrInt("chosen"), 2);
  // Taken before the release, so the shift can be checked against the position "B" had when it was
  // released.
  const zan::TextParagraph& b = view->layout()->paragraphAt(1);
  ASSERT_EQ(release(1), "");
  char shiftY[32];
  // StartY is in pixels at scale 2, so it is halved to get the points the event sends, written
  // with four decimals as the event writes them. For example, a StartY of 50 gives "25.0000".
  std::snprintf(shiftY, sizeof shiftY, "%.4f", b.StartY / 2);
  EXPECT_EQ(takeLog(),
            (Strings{"list:popup-toggle",
                     "list:popup-toggle is-local-popup=1 is-popup-window=0 is-same-width=0 "
                     "original-opener={original-opener} popup-dynamic-list-parent-id=0 "
                     "popup-dynamic-list-parent-item=1 popup-inner-border=LR6 "
                     "popup-result-target-redirect-attr=original-opener popup-tag=ui:window-app-popup-list "
                     "popup-text-alignment=left shift-x=-5 shift-y=" +
                         std::string(shiftY) + " window-alignment=right"}));
  EXPECT_GT(b.StartY, 0.0);
  // Opening a sub-list sends no result, so "chosen" keeps the 2 from the first release.
  EXPECT_EQ(target->getAttrInt("chosen"), 2);
  // A paragraph beyond the list opens its popup at the top.
  bool opened = false;
  // Paragraph 9 lies outside the three-line layout, so its popup gets a shift-y of 0.
  ASSERT_EQ(firstLine(view->openPopupList(9, opened)), "");
  EXPECT_TRUE(opened);
  const std::vector<std::string> log = takeLog();
  // The first entry closes the current popup and the second opens the new one.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find(" shift-y=0.0000 "), std::string::npos) << log[1];
}

TEST_F(TextViewLists, AutoClickOpensTheSubListOfAnotherParagraphOnly)
{
  const std::string y = midY(view, 1);
  // The first auto-click on "B" opens its sub-list (two log lines). A second auto-click on the
  // same paragraph logs nothing.
  ASSERT_EQ(run(view, "auto-click", {{"x", "5"}, {"y", y.c_str()}}), "");
  EXPECT_EQ(takeLog().size(), 2u);
  ASSERT_EQ(run(view, "auto-click", {{"x", "5"}, {"y", y.c_str()}}), "");
  EXPECT_TRUE(takeLog().empty());
}

class TextViewRemoval : public TextViewInput
{
protected:
  void SetUp() override
  {
    TextViewInput::SetUp();
    // Six paragraphs, each removable through a glyph drawn from "shared::set".
    items = values("items", {"p0", "p1", "p2", "p3", "p4", "p5"});
    view = tv("list", {{"text-source", "ui.items"},
                       {"is-read-only", "1"},
                       {"is-paragraph-selectable", "1"},
                       {"is-paragraph-hoverable", "1"},
                       {"is-paragraph-removable", "1"},
                       {"remove-paragraph-image-set", "shared::set"},
                       {"placement", "overlay"},
                       {"width", "150"},
                       {"height", "200"}});
    lay();
  }

  // Moves over paragraph i and returns the glyph's local centre.
  std::pair<std::string, std::string> glyphOf(int32_t i)
  {
    const std::string y = midY(view, i);
    // The glyph rect is only filled once the pointer is over a paragraph, hence the move at x 1.
    EXPECT_EQ(run(view, "mouse-move", {{"x", "1"}, {"y", y.c_str()}}), "");
    const int32_t* g = view->removeGlyphRect();
    EXPECT_GT(g[2], 0);
    const zan::CLayoutRect& r = view->area()->totalRect();
    // g holds x, y, width and height in total coordinates; subtracting the origin of the view's
    // totalRect gives the local point the mouse events expect.
    return {std::to_string(g[0] + g[2] / 2 - r.x), std::to_string(g[1] + g[3] / 2 - r.y)};
  }

  std::vector<std::string> itemsNow()
  {
    std::vector<std::string> out;
    for (const zan::CString* t : items->items)
      out.push_back(texttest::text(*t));
    return out;
  }

  zan::CValueList* items = nullptr;
  zan::CTextView* view = nullptr;
};

TEST_F(TextViewRemoval, ReleaseRemovesTheParagraphUnderThePointer)
{
  const auto glyph = glyphOf(3);
  // The press lands on p3's glyph, but the drag carries the pointer to p5, and it is the paragraph
  // under the pointer at release that goes.
  ASSERT_EQ(run(view, "mouse-press", {{"x", glyph.first.c_str()}, {"y", glyph.second.c_str()}}), "");
  EXPECT_TRUE(view->isGlyphPressed());
  const std::string y5 = midY(view, 5);
  ASSERT_EQ(run(view, "mouse-move", {{"x", "1"}, {"y", y5.c_str()}, {"is-button-l", "1"}}), "");
  ASSERT_EQ(run(view, "mouse-release", {{"x", "1"}, {"y", y5.c_str()}}), "");
  EXPECT_EQ(itemsNow(), (Strings{"p0", "p1", "p2", "p3", "p4"}));
  EXPECT_EQ(paragraphs(view), (Strings{"p0", "p1", "p2", "p3", "p4"}));
}

TEST_F(TextViewRemoval, RemovingAboveTheSelectionKeepsTheSelectedItem)
{
  const std::string y4 = midY(view, 4);
  // A plain release on p4 selects it.
  ASSERT_EQ(run(view, "mouse-release", {{"x", "1"}, {"y", y4.c_str()}}), "");
  ASSERT_EQ(view->layout()->SelectedParagraph, 4);
  const auto glyph = glyphOf(1);
  ASSERT_EQ(run(view, "mouse-press", {{"x", glyph.first.c_str()}, {"y", glyph.second.c_str()}}), "");
  ASSERT_EQ(run(view, "mouse-release", {{"x", glyph.first.c_str()}, {"y", glyph.second.c_str()}}), "");
  // Removing p1 moves p4 from index 4 to 3, and the selection follows the item rather than the
  // index.
  EXPECT_EQ(itemsNow(), (Strings{"p0", "p2", "p3", "p4", "p5"}));
  EXPECT_EQ(view->layout()->SelectedParagraph, 3);
  EXPECT_EQ(texttest::text(view->layout()->paragraphAt(3).RawText), "p4");
  // Removing the selected one leaves none.
  const auto again = glyphOf(3);
  // Index 3 is now the selected p4, so removing it clears the selection to -1.
  ASSERT_EQ(run(view, "mouse-press", {{"x", again.first.c_str()}, {"y", again.second.c_str()}}), "");
  ASSERT_EQ(run(view, "mouse-release", {{"x", again.first.c_str()}, {"y", again.second.c_str()}}), "");
  EXPECT_EQ(view->layout()->SelectedParagraph, -1);
}

TEST_F(TextViewInput, EditBoxSitsOnTheParagraphRowAboveTheView)
{
  scale(2.0);
  values("items", {"first", "second"});
  // Lines of 12.5 points: 25 pixels at scale 2.
  std::unique_ptr<zan::CFont> tall(texttest::makeFont(256, 10, 10.0, 2.5));
  texttest::fontObject(*this, ui, "tall", *tall, folder);
  zan::CTextView* v = tv("list", {{"text-source", "ui.items"},
                                  {"font-name", "ui.tall"},
                                  {"is-read-only", "1"},
                                  {"editbox-popup-tag", "test:editbox"},
                                  {"text-alignment", "left"},
                                  {"editbox-text-alignment", "inherit"},
                                  {"inner-border", "L4 R6"},
                                  {"z-index", "3"}});
  lay();
  ASSERT_DOUBLE_EQ(v->layout()->paragraphAt(1).StartY, 25.0);
  listen(v, "editbox-shown");
  // The request only marks the edit; the lay() that follows creates ".temp-editbox" under the
  // view.
  ASSERT_EQ(firstLine(v->requestParagraphEdit(1, false)), "");
  lay();
  zan::CObject* box = v->findObject(".temp-editbox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(v->editBoxPath(), box->getFullName());
  EXPECT_EQ(v->editParagraph(), 1);
  auto attr = [&](const char* name) { return texttest::text(box->getAttrString(name)); };
  // The list's width less its margins, in points as the margins were given.
  EXPECT_EQ(attr("outer-border"), "L4.0000 R6.0000 T12.5000");
  // The box sits 10000 levels above the view, so it is drawn over it.
  EXPECT_EQ(box->getAttrInt("z-index"), v->zIndex() + 10000);
  EXPECT_EQ(attr("temp-editbox-owner"), "ui.troot.list");
  EXPECT_EQ(attr("title"), "second");
  EXPECT_EQ(attr("virtual-keyboard-tag"), "ui:virtual-keyboard");
  EXPECT_EQ(attr("text-alignment"), "left");
  EXPECT_EQ(attr("width"), "100%");
  EXPECT_EQ(box->getAttrInt("paragraph-index"), 1);
  // The focus goes to the box's readout before the sink sees "editbox-shown".
  EXPECT_EQ(takeLog(), (Strings{focusTo("ui.troot.list.temp-editbox.readout"), "sink:editbox-shown"}));
  // Its result closes it.
  ASSERT_EQ(run(v, "editbox-text-changed", {{"text", "renamed"}, {"paragraph-index", "1"}}), "");
  EXPECT_TRUE(v->editBoxPath().isEmpty());
  EXPECT_EQ(bridge.posts.size(), 1u); // the box's release
  EXPECT_EQ(paragraphs(v), (Strings{"first", "renamed"}));
}

// The whole cycle through the edit-box fixture: the owner opens the box,
// its readout gets the focus, the typed text comes back when the readout
// loses it, and the box closes.
TEST_F(TextViewInput, EditBoxTextReturnsToItsParagraphWhenTheReadoutLosesFocus)
{
  values("items", {"first", "second"});
  // Unlike the test above, the box here comes from the "test:editbox-fixture" popup tag, which
  // contains the "readout" view.
  zan::CTextView* v = tv("list", {{"text-source", "ui.items"},
                                  {"is-read-only", "1"},
                                  {"is-editbox-full", "1"},
                                  {"editbox-popup-tag", "test:editbox-fixture"},
                                  {"editbox-placement", "overlay"},
                                  {"placement", "overlay"},
                                  {"width", "150"},
                                  {"height", "60"}});
  lay();
  listen(v, "paragraph-text-changed");
  listen(v, "editbox-hidden");
  // The request only marks the edit; the lay() that follows builds the box, and the readout starts
  // with the paragraph's text.
  ASSERT_EQ(firstLine(v->requestParagraphEdit(1, false)), "");
  lay();
  auto* readout = dynamic_cast<zan::CTextView*>(v->findObject(".temp-editbox.readout"));
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(texttest::text(readout->layout()->paragraphAt(0).Text), "second");
  // Drops the log of the box's creation.
  takeLog();
  // The window would send these after "change-key-focus".
  ASSERT_EQ(run(readout, "focus", {{"is-tab", "1"}}), "");
  for (int32_t code : {int32_t('n'), int32_t('e'), int32_t('w')})
    ASSERT_EQ(key(readout, code), "");
  // Enter only clears the focus, as in the view's own edit; the text comes back on the blur.
  ASSERT_EQ(key(readout, zan::CTextWrapper::kKeyReturn), "");
  EXPECT_EQ(takeLog(), Strings{focusTo("", false)});
  ASSERT_EQ(run(readout, "blur"), "");
  // The box is hidden before the paragraph change is reported.
  EXPECT_EQ(takeLog(), (Strings{"sink:editbox-hidden", "sink:paragraph-text-changed paragraph-index=1"}));
  EXPECT_EQ(paragraphs(v), (Strings{"first", "new"}));
  EXPECT_TRUE(v->editBoxPath().isEmpty());
}

// A release on the selected item starts the click-to-edit delay; the delay
// asks for the edit box of the selection; a release elsewhere cancels it.
TEST_F(TextViewInput, ClickOnTheSelectedItemStartsTheEditDelay)
{
  values("items", {"a", "b", "c"});
  zan::CTextView* v = tv("list", {{"text-source", "ui.items"},
                                  {"is-read-only", "1"},
                                  {"is-paragraph-selectable", "1"},
                                  {"is-paragraph-hoverable", "1"},
                                  {"is-editbox-on-click", "1"},
                                  {"interval-timer-tag", "test:editbox"},
                                  {"paragraph-click-edit-delay", "0.5"},
                                  {"placement", "overlay"},
                                  {"width", "150"},
                                  {"height", "60"}});
  lay();
  const std::string y1 = midY(v, 1);
  const std::string y2 = midY(v, 2);
  // Moving first makes the paragraph hovered, so the release acts on the paragraph under the
  // pointer.
  auto click = [&](const std::string& y) {
    EXPECT_EQ(run(v, "mouse-move", {{"x", "3"}, {"y", y.c_str()}}), "");
    EXPECT_EQ(run(v, "mouse-release", {{"x", "3"}, {"y", y.c_str()}}), "");
  };
  // The first click only selects "b". A second click on the now-selected "b" starts the 0.5 s
  // timer.
  click(y1);
  EXPECT_EQ(v->editBoxTimer(), nullptr);
  click(y1);
  ASSERT_NE(v->editBoxTimer(), nullptr);
  EXPECT_DOUBLE_EQ(v->editBoxTimer()->getAttrDouble("interval"), 0.5);
  // Running the timer's event removes the timer and asks for the edit box.
  ASSERT_EQ(run(v, "editbox-timer"), "");
  EXPECT_EQ(v->editBoxTimer(), nullptr);
  EXPECT_TRUE(v->isEditBoxRequested());
  click(y1);
  ASSERT_NE(v->editBoxTimer(), nullptr);
  // A release on another paragraph cancels a pending delay.
  click(y2);
  EXPECT_EQ(v->editBoxTimer(), nullptr);
}

TEST_F(TextViewInput, OnScreenKeysMapToKeyCodes)
{
  zan::CObject* caps = make(ui, "content", "caps", {{"is-active", "0"}});
  zan::CTextView* v = tv("edit", {{"title", ""}, {"is-accept-enter", "1"}});
  ASSERT_EQ(run(v, "focus"), "");
  auto press = [&](const char* k) { return run(v, "virtual-keyboard-press", {{"key", k}, {"caps-button", "ui.caps"}}); };
  // With caps off "A" types "a"; "CAPS" turns the caps button on and then "A" types "A"; "b" types
  // "b"; "" types nothing. The result is "aAb".
  ASSERT_EQ(press("A"), "");
  ASSERT_EQ(press("CAPS"), "");
  EXPECT_TRUE(caps->getAttrBool("is-active"));
  ASSERT_EQ(press("A"), "");
  ASSERT_EQ(press("b"), "");
  ASSERT_EQ(press(""), "");
  EXPECT_EQ(text(v), "aAb");
  // "Bkspace" removes the last character.
  ASSERT_EQ(press("Bkspace"), "");
  EXPECT_EQ(text(v), "aA");
  takeLog();
  // With "is-accept-enter", "OK" acts as Enter and clears the focus.
  ASSERT_EQ(press("OK"), "");
  EXPECT_EQ(takeLog(), Strings{focusTo("", false)});
}

// Focus asks for the keyboard, with 0.2 s of focus grace; the next area
// update opens it as the view's popup window; blur closes it.
TEST_F(TextViewInput, OnScreenKeyboardOpensAtTheAreaUpdateAfterFocus)
{
  settings->showVirtualKeyboard = true;
  // The focus grace ends 0.2 s after the frame time: 3.0 + 0.2 = 3.2.
  shared->frameTime = 3.0;
  zan::CTextView* v = tv("edit", {{"title", "x"}, {"is-virtual-keyboard-allowed", "1"},
                                  {"virtual-keyboard-tag", "ui:virtual-keyboard"}});
  zan::CTextView* plain = tv("plain", {{"title", "x"}});
  lay();
  ASSERT_EQ(run(plain, "focus"), "");
  // Without "is-virtual-keyboard-allowed" focus asks for no keyboard.
  EXPECT_FALSE(plain->isVirtualKeyboardRequested());
  ASSERT_EQ(run(v, "focus"), "");
  EXPECT_TRUE(v->isVirtualKeyboardRequested());
  EXPECT_DOUBLE_EQ(trenderer->keyFocusGraceEnd, 3.2);
  // The area update consumes the request and opens the keyboard.
  lay();
  EXPECT_FALSE(v->isVirtualKeyboardRequested());
  // The view is laid out without a height: the keyboard goes below its
  // 20-pixel line of text instead of over it.
  EXPECT_EQ(takeLog(), Strings{"edit:popup-toggle is-popup-toggle-always-create=1 "
                               "popup-tag=ui:virtual-keyboard shift-y=20.0000 window-alignment=bottom-local-center"});
  // The popup path names the keyboard window's renderer.
  zan::CObject* keyboard = v->findObject(v->lastPopupName());
  ASSERT_NE(keyboard, nullptr);
  // The keyboard's grandparent is the view, so the keyboard is held under the view as its popup
  // window.
  EXPECT_EQ(keyboard->parent->parent, v);
  EXPECT_TRUE(v->isLocalPopupOpen());
  EXPECT_EQ(trenderer->getAttrString("last-virtual-keyboard"), keyboard->getFullName());
  ASSERT_EQ(run(v, "blur"), "");
  // The blur toggles the popup closed.
  EXPECT_EQ(takeLog(), Strings{"edit:popup-toggle"});
  EXPECT_FALSE(v->isLocalPopupOpen());
}

TEST_F(TextViewInput, WheelEndsEditingEvenWhenNothingScrolls)
{
  zan::CTextView* v = tv("edit", {{"title", "x"}});
  ASSERT_EQ(run(v, "focus"), "");
  trenderer->keyFocusGraceEnd = 9.0;
  // The single line "x" has nothing to scroll, yet the wheel still gives up the focus and resets
  // the grace to 0.
  ASSERT_EQ(run(v, "mouse-wheel", {{"delta-y", "1"}}), "");
  EXPECT_EQ(takeLog(), Strings{"window:focus-lost"});
  EXPECT_EQ(trenderer->keyFocusGraceEnd, 0.0);
}

} // namespace
