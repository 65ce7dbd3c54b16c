// The text view as an object: paragraphs from titles, text sources and
// definition children, the title rules, selection, tab-group lists, the
// remove glyph and font look-ups, and the edit box's result on the owner's
// side.

#include "tests/ui/text/TextViewTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace textviewtest;
using Strings = std::vector<std::string>;

// Adds nothing to TextViewWorld, so each test starts from the world its SetUp builds: the root
// view ui.troot, the font ui.font, the sink and an empty event log.
class TextView : public TextViewWorld
{
};

TEST_F(TextView, ValueListGivesOneParagraphPerValueCutBeforeTheLastSeparator)
{
  // With separator "|", each value is cut before its last "|". So "alpha|1" gives "alpha" and
  // "beta|x|2" gives "beta|x". "gamma" has no separator and stays whole, and the empty value stays
  // an empty paragraph.
  values("items", {"alpha|1", "beta|x|2", "gamma", ""});
  // The list is made under ui, so the source is named by its full path "ui.items". tv adds the
  // view under troot with the font and text colour and initialises it as the loader does.
  zan::CTextView* v = tv("list", {{"text-source", "ui.items"}, {"separator-char", "|"}});
  EXPECT_EQ(paragraphs(v), (Strings{"alpha", "beta|x", "gamma", ""}));
  EXPECT_EQ(v->getAttrInt("is-disabled"), 0);
  // The window's input routing tells text views apart through the view class.
  EXPECT_TRUE(static_cast<zan::CView*>(v)->isTextView());
  // troot is a plain view made by cview, so it must not count as a text view.
  EXPECT_FALSE(troot->isTextView());
  // An empty separator cuts nothing.
  zan::CTextView* whole = tv("whole", {{"text-source", "ui.items"}});
  EXPECT_EQ(paragraphs(whole), (Strings{"alpha|1", "beta|x|2", "gamma", ""}));
}

TEST_F(TextView, SingleValueBeyondTheCountGivesOneEmptyParagraph)
{
  values("items", {"a", "b"});
  // text-source-single-value is zero based, so 1 picks "b" from {"a", "b"}.
  EXPECT_EQ(paragraphs(tv("one", {{"text-source", "ui.items"}, {"text-source-single-value", "1"}})), Strings{"b"});
  zan::CTextView* beyond = tv("beyond", {{"text-source", "ui.items"}, {"text-source-single-value", "5"}});
  // Index 5 is past the two values and gives one empty paragraph, yet the view stays enabled,
  // unlike the empty list below.
  EXPECT_EQ(paragraphs(beyond), Strings{""});
  EXPECT_EQ(beyond->getAttrInt("is-disabled"), 0);
}

// Without items the view is disabled and shows only "no-items-title",
// whatever "allow-no-paragraphs" says; items bring it back.
TEST_F(TextView, NoItemsShowTheNoItemsTitleAloneUntilItemsCome)
{
  for (const char* allow : {"0", "1"}) {
    SCOPED_TRACE(allow);
    // Each pass gets its own list and view names ("empty0", "v0", …) because both passes build
    // their objects in the same world.
    zan::CValueList* list = values((std::string("empty") + allow).c_str(), {});
    zan::CTextView* v = tv((std::string("v") + allow).c_str(),
                           {{"text-source", list->getFullName().narrow()},
                            {"no-items-title", "Nothing here"},
                            {"allow-no-paragraphs", allow}});
    EXPECT_EQ(paragraphs(v), Strings{"Nothing here"});
    EXPECT_EQ(v->getAttrInt("is-disabled"), 1);
    EXPECT_TRUE(v->hasNoItems());
    zan::CStringArray items;
    items.add("one");
    items.add("two");
    // The view is refreshed with text-source-update before its paragraphs are checked again.
    ASSERT_EQ(firstLine(list->setValues(items)), "");
    ASSERT_EQ(run(v, "text-source-update"), "");
    EXPECT_EQ(paragraphs(v), (Strings{"one", "two"}));
    EXPECT_EQ(v->getAttrInt("is-disabled"), 0);
  }
}

TEST_F(TextView, DynamicListFlagsItemsUnavailableOnceAndNeverTheRule)
{
  TestDynList* list = dynList("dyn");
  // prepareList marks items 1 to 3 of list 0 unavailable. Only "Export" is expected to gain the
  // "[N/A]" prefix: "[N/A]Save" already carries it, and the "[IMG=…]" item keeps its text.
  list->lists[0] = {"Load", "[N/A]Save", "[IMG=is.button#HR:Action]", "Export"};
  list->unavailable = {{0, 1}, {0, 2}, {0, 3}};
  // getListSelection returns this value, and it is expected back as ActiveParagraph 0.
  list->selection = 0;
  // With parent -1, TestDynList::getListItemFlags returns 0 for every item, so no item reports a
  // sub-list.
  zan::CTextView* v = tv("list", {{"text-source", "ui.dyn"}, {"active-paragraph-prefix", "> "}, {"dynamic-list-parent-id", "-1"}});
  EXPECT_EQ(paragraphs(v), (Strings{"Load", "[N/A]Save", "[IMG=is.button#HR:Action]", "[N/A]Export"}));
  EXPECT_EQ(v->layout()->ActiveParagraph, 0);
  EXPECT_TRUE(v->layout()->paragraphAt(3).IsUnavailable);
  EXPECT_FALSE(v->layout()->paragraphAt(0).IsUnavailable);
  // A rebuild with the same texts keeps every paragraph and still reports.
  listen(v, "text-source-updated");
  // The addresses are taken before the update so that identity, not just equal text, proves the
  // paragraph and its first line were reused. A paragraph without laid-out lines skips the line
  // check.
  const zan::TextParagraph* first = &v->layout()->paragraphAt(0);
  const zan::TextLine* line = first->Lines.count() ? &first->Lines[0] : nullptr;
  ASSERT_EQ(firstLine(list->notifyListUpdated()), "");
  EXPECT_EQ(takeLog(), Strings{"sink:text-source-updated"});
  EXPECT_EQ(&v->layout()->paragraphAt(0), first);
  if (line) {
    EXPECT_EQ(&v->layout()->paragraphAt(0).Lines[0], line);
  }
}

TEST_F(TextView, DefinitionChildrenGiveParagraphs)
{
  zan::CObject* child = nullptr;
  // This view is built by hand rather than through tv, because its definition children must exist
  // before init runs, and tv initialises at once.
  ASSERT_EQ(firstLine(troot->addChild(child, "ui:textview", "text", false)), "");
  set(child, "font-name", "ui.font", false);
  set(add(child, "c0", "content"), "value", "Loose ");
  add(child, "br", "ui:textview-br");
  zan::CObject* p = add(child, "p", "ui:textview-p");
  set(p, "content", "text");
  set(add(p, "inner", "content"), "value", "Inner");
  zan::CObject* empty = add(child, "e", "ui:textview-p");
  (void)empty;
  // The same three steps, in the same order, that textChild runs.
  ASSERT_EQ(firstLine(child->init()), "");
  ASSERT_EQ(firstLine(child->initAttrs()), "");
  ASSERT_EQ(firstLine(child->initChilds()), "");
  EXPECT_EQ(paragraphs(static_cast<zan::CTextView*>(child)), (Strings{"Loose [BR]text", "Inner"}));
}

TEST_F(TextView, TitleRaisesTitleChangedOnlyWhenTheTextChanges)
{
  zan::CTextView* v = tv("label", {{"title", "Hello"}});
  EXPECT_EQ(paragraphs(v), Strings{"Hello"});
  listen(v, "title-changed");
  // With a single "Hello" paragraph, setting the same title raises nothing.
  ASSERT_EQ(setAttr(v, "title", "Hello"), "");
  EXPECT_TRUE(takeLog().empty());
  // Two paragraphs with the same first text collapse into one.
  v->layout()->addParagraph("second");
  ASSERT_EQ(setAttr(v, "title", "Hello"), "");
  EXPECT_EQ(takeLog(), Strings{"sink:title-changed"});
  EXPECT_EQ(paragraphs(v), Strings{"Hello"});
}

TEST_F(TextView, FocusedViewIgnoresTitleUnlessUpdatingWhenFocused)
{
  for (const char* update : {"0", "1"}) {
    SCOPED_TRACE(update);
    // The name differs per pass so both views live side by side under troot.
    zan::CTextView* v = tv((std::string("edit") + update).c_str(), {{"title", "old"}, {"do-update-when-focused", update}});
    ASSERT_EQ(run(v, "focus"), "");
    ASSERT_EQ(setAttr(v, "title", "new"), "");
    // With do-update-when-focused "1" the focused view takes "new"; with "0" it keeps "old".
    EXPECT_EQ(paragraphs(v), Strings{*update == '1' ? "new" : "old"});
  }
}

TEST_F(TextView, ApplySelectedParagraphMovesToTheNearestParagraph)
{
  struct Case
  {
    int paragraphs;
    int selected;
    int expected;
  };
  // The cases trace as follows. No paragraphs keeps -1. Three paragraphs move -1 to 0, keep 1, and
  // pull 7 back to the last index, 2. An event is expected only when the index moves.
  for (const Case& c : {Case{0, -1, -1}, Case{3, -1, 0}, Case{3, 1, 1}, Case{3, 7, 2}}) {
    // The trace key packs both numbers, e.g. 3 paragraphs and selection 7 give 307.
    SCOPED_TRACE(c.paragraphs * 100 + c.selected);
    zan::CTextView* v = tv(("v" + std::to_string(c.paragraphs) + std::to_string(c.selected + 1)).c_str(),
                           {{"is-paragraph-selectable", "1"}, {"allow-no-paragraphs", "1"}});
    for (int i = 0; i < c.paragraphs; ++i)
      v->layout()->addParagraph(("p" + std::to_string(i)).c_str());
    // Layout runs after the paragraphs are added and before SelectedParagraph is set directly,
    // bypassing any setter.
    v->layout()->updateLayout();
    v->layout()->SelectedParagraph = c.selected;
    listen(v, "selected-paragraph-changed");
    ASSERT_EQ(firstLine(v->applySelectedParagraph(true)), "");
    EXPECT_EQ(v->layout()->SelectedParagraph, c.expected);
    EXPECT_EQ(takeLog().size(), c.selected == c.expected ? 0u : 1u);
  }
}

TEST_F(TextView, TabGroupsShareOneListInInitialisationOrderUntilDetach)
{
  zan::CTextView* a = tv("a", {{"tab-group", "a.b#c"}, {"value-list-manual-tag", "ui:value-list-manual"}});
  zan::CTextView* b = tv("b", {{"tab-group", "a.b#c"}, {"value-list-manual-tag", "ui:value-list-manual"}});
  // The group "a.b#c" becomes the path ".tab-group-value-list-a--b--c": both "." and "#" turn into
  // "--".
  EXPECT_EQ(texttest::text(a->tabGroupListPath()), ".tab-group-value-list-a--b--c");
  auto* list = dynamic_cast<zan::CValueList*>(troot->findObject(a->tabGroupListPath()));
  ASSERT_NE(list, nullptr);
  // Entries follow initialisation order: a was made first, so it sits at index 0.
  ASSERT_EQ(list->items.count(), 2);
  EXPECT_EQ(list->items[0], a->getFullName());
  EXPECT_EQ(list->items[1], b->getFullName());
  // Destroying a removes its entry, and b moves down to index 0.
  zan::CObject::destroyObject(a);
  ASSERT_EQ(list->items.count(), 1);
  EXPECT_EQ(list->items[0], b->getFullName());
  // A tag that makes no value list is refused.
  std::string failure;
  // test:editbox creates a plain CObject, not a value list. The error is captured through failure
  // instead of failing inside tv.
  tv("c", {{"tab-group", "other"}, {"value-list-manual-tag", "test:editbox"}}, nullptr, &failure);
  EXPECT_NE(failure.find("Unable to create tab group value list"), std::string::npos) << failure;
}

TEST_F(TextView, RemoveGlyphComesFromTheImageSetOrFails)
{
  struct Case
  {
    const char* set;
    const char* glyph;
    const char* failure;
  };
  // An empty set name fails, and so does a path to no object. Any glyph name, even "missing", is
  // accepted once the set "shared::set" is found.
  for (const Case& c : {Case{"", "", "Image set not found"}, Case{"shared::set", "", ""}, Case{"shared::set", "r", ""},
                        Case{"shared::set", "missing", ""}, Case{"nowhere", "", "non-existent object 'nowhere'"}}) {
    SCOPED_TRACE(std::string(c.set) + "/" + c.glyph);
    std::string failure;
    // The counter is static so each pass, and each view, gets a new name.
    static int n = 0;
    tv(("removable" + std::to_string(n++)).c_str(),
       {{"is-paragraph-removable", "1"}, {"remove-paragraph-image-set", c.set}, {"remove-paragraph-glyph", c.glyph}},
       nullptr, &failure);
    if (*c.failure)
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    else
      EXPECT_EQ(failure, "");
  }
}

TEST_F(TextView, FontNameIsLookedUpOnceAndReportedWhenMissingOrEmpty)
{
  zan::CTextView* v = tv("label", {{"title", "x"}});
  // An empty name and an unknown font each give their own report.
  EXPECT_NE(setAttr(v, "font-name", "").find("Attribute 'font-name' is empty"), std::string::npos);
  EXPECT_NE(setAttr(v, "font-name", "ui.none").find("Font 'ui.none' not found."), std::string::npos);
  // The name is kept before the look-up, so the same name again is quiet.
  EXPECT_EQ(setAttr(v, "font-name", "ui.none"), "");
  // ui.font is the font object SetUp makes.
  EXPECT_EQ(setAttr(v, "font-name", "ui.font"), "");
}

TEST_F(TextView, TextAlignmentKeywordsAreExact)
{
  zan::CTextView* v = tv("label", {{"title", "x"}});
  struct Case
  {
    const char* text;
    uint32_t alignment;
  };
  // "Left" is expected to give kCentre like "centre", so only the exact lowercase keywords select
  // left, right and justify.
  for (const Case& c : {Case{"left", zan::CTextWrapper::kLeft}, Case{"right", zan::CTextWrapper::kRight},
                        Case{"justify", zan::CTextWrapper::kJustify}, Case{"Left", zan::CTextWrapper::kCentre},
                        Case{"centre", zan::CTextWrapper::kCentre}}) {
    ASSERT_EQ(setAttr(v, "text-alignment", c.text), "");
    EXPECT_EQ(v->layout()->TextAlignment, c.alignment) << c.text;
  }
  ASSERT_EQ(setAttr(v, "text-alignment-v", "top"), "");
  EXPECT_EQ(v->layout()->IsTopAligned, 1u);
  // The capitalised "Top" does not match, so IsTopAligned drops back to 0.
  ASSERT_EQ(setAttr(v, "text-alignment-v", "Top"), "");
  EXPECT_EQ(v->layout()->IsTopAligned, 0u);
}

TEST_F(TextView, EditBoxResultReplacesTheParagraphOrOnlyCloses)
{
  values("items", {"one", "two", "three"});
  // editbox-empty-value stands in for empty text when the edit box returns.
  zan::CTextView* v = tv("list", {{"text-source", "ui.items"}, {"editbox-empty-value", "(empty)"}});
  for (const char* e : {"editbox-hidden", "paragraph-text-changed", "text-changed"})
    listen(v, e);
  // A cancelled result only hides the box: paragraph 1 keeps "two".
  ASSERT_EQ(run(v, "editbox-text-changed", {{"is-cancelled", "1"}, {"text", "x"}, {"paragraph-index", "1"}}), "");
  EXPECT_EQ(takeLog(), Strings{"sink:editbox-hidden"});
  EXPECT_EQ(paragraphs(v), (Strings{"one", "two", "three"}));
  // Empty text becomes "(empty)". The events come in the order hidden, text-changed, then
  // paragraph-text-changed carrying the index.
  ASSERT_EQ(run(v, "editbox-text-changed", {{"text", ""}, {"paragraph-index", "1"}}), "");
  EXPECT_EQ(takeLog(), (Strings{"sink:editbox-hidden", "sink:text-changed", "sink:paragraph-text-changed paragraph-index=1"}));
  EXPECT_EQ(paragraphs(v), (Strings{"one", "(empty)", "three"}));
  // The same text again changes nothing.
  ASSERT_EQ(run(v, "editbox-text-changed", {{"text", "(empty)"}, {"paragraph-index", "1"}}), "");
  // Only editbox-hidden is expected, since paragraph 1 already reads "(empty)".
  EXPECT_EQ(takeLog(), Strings{"sink:editbox-hidden"});
}

} // namespace
