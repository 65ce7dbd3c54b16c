// Value lists (manual items, separators, limits, change events) and the
// dynamic lists over them and over the version history.

#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "tests/ui/views/ViewTestUtil.h"

using zan::CDynList;
using zan::CDynListValueList;
using zan::CObject;
using zan::CString;
using zan::CValueList;
using zantest::firstLine;
using viewtest::Attrs;

namespace {

std::vector<std::string> all(const zan::CStringArray& a)
{
  std::vector<std::string> out;
  for (int32_t i = 0; i < a.count(); ++i)
    out.push_back(zantest::text(a[i]));
  return out;
}

using Texts = std::vector<std::string>;

// A template whose objects are of one type and get no attributes.
struct TypeOnlyBody : zan::CTemplateBody
{
  CString type;
  explicit TypeOnlyBody(const char* t) : type(t) {}
  const CString& getTypeString() const override { return type; }
  zan::CError* readAttributes(CObject*) override { return nullptr; }
  zan::CError* readChildren(CObject*) override { return nullptr; }
};

class Lists : public viewtest::ViewWorld
{
protected:
  void SetUp() override
  {
    ViewWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:dynlist-value-list", &CDynListValueList::createObject, &CDynListValueList::initObjectClass},
        {"ui:dynlist-whats-new", &zan::CDynListWhatsNew::createObject, &CObject::initObjectClass},
        {"ui:value-list-manual", &CValueList::createObject, &CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    listener = probe(ui, "listener");
  }

  // A manual list with its item children, initialised as the loader does.
  CValueList* list(const char* name, Attrs attrs, const std::vector<const char*>& items)
  {
    auto* made = static_cast<CValueList*>(make(ui, "ui:value-list-manual", name, attrs, false));
    int n = 0;
    for (const char* item : items)
      set(add(add(made, ("p" + std::to_string(n++)).c_str(), "ui:textview-p"), "c", "content"), "value", item);
    return made;
  }

  void finish(CObject* o) { EXPECT_EQ(firstLine(o->initChilds()), ""); }

  // "poke" calls the listener received since the last look.
  int pokes()
  {
    int n = 0;
    for (const auto& call : zantest::recorder().take())
      n += call.proc == "poke";
    return n;
  }

  zantest::Probe* listener = nullptr;
};

TEST_F(Lists, ManualItemsGatherAcrossParagraphsAndBreaks)
{
  auto* made = static_cast<CValueList*>(make(ui, "ui:value-list-manual", "manual", {}, false));
  set(add(made, "a", "content"), "value", "one");
  add(made, "br", "ui:textview-br");
  set(add(made, "b", "content"), "value", "two");
  CObject* p = add(made, "p", "ui:textview-p");
  set(p, "content", "-three");
  set(add(p, "c", "content"), "value", "four");
  CObject* other = add(made, "param", "ui:ui-param");
  set(add(other, "hidden", "content"), "value", "never");
  set(add(made, "tail", "content"), "value", "five");
  finish(made);
  EXPECT_EQ(all(made->items), (Texts{"one[BR]two-three", "four", "five"}));
  EXPECT_EQ(all(made->titles), all(made->items));
}

TEST_F(Lists, SeparatorCutsTitlesAtItsLastOccurrence)
{
  CValueList* made = list("scales", {{"separator-char", ";"}}, {"110%;1.1", "a;b;c", "plain"});
  finish(made);
  EXPECT_EQ(all(made->titles), (Texts{"110%", "a;b", "plain"}));
  EXPECT_EQ(all(made->items), (Texts{"110%;1.1", "a;b;c", "plain"}));
}

TEST_F(Lists, EmptyEntryAndManualItemsAreFixedAndNeverCut)
{
  CValueList* made = list("capped", {{"add-empty-value", "true"}, {"max-capacity", "2"}}, {"a", "b", "c", "d", "e"});
  finish(made);
  EXPECT_EQ(all(made->titles), (Texts{"---", "a", "b"}));
  EXPECT_EQ(made->fixedCount, 1);
  ASSERT_EQ(firstLine(made->setAttribute("max-capacity", "0", true)), "");
  EXPECT_EQ(made->titles.count(), 6);

  CValueList* twice = list("twice", {{"is-add-manual-items", "true"}, {"max-capacity", "1"}}, {"x", "y"});
  finish(twice);
  EXPECT_EQ(all(twice->titles), (Texts{"x", "y", "x"}));
  EXPECT_EQ(twice->fixedCount, 2);
}

TEST_F(Lists, ChangesAreRaisedOnlyWhenTextsDiffer)
{
  CValueList* made = list("watched", {{"separator-char", ";"}}, {"a;1", "b;2"});
  listener->listenObject(made->getFullName(), "values-changed", "poke");
  listener->listenObject(made->getFullName(), "value-list-ready", "poke");
  pokes();
  finish(made);
  EXPECT_EQ(pokes(), 2); // values-changed, then value-list-ready
  ASSERT_EQ(firstLine(made->runEvent("update-values")), "");
  EXPECT_EQ(pokes(), 0);
  // Only the part after the separator changes: the items differ.
  set(made->findChild("p0")->findChild("c"), "value", "a;9");
  ASSERT_EQ(firstLine(made->runEvent("update-values")), "");
  EXPECT_EQ(pokes(), 1);
  EXPECT_EQ(all(made->titles), (Texts{"a", "b"}));
  // setValues raises every time and cuts nothing.
  zan::CStringArray values;
  values.add("x;1");
  ASSERT_EQ(firstLine(made->setValues(values)), "");
  ASSERT_EQ(firstLine(made->setValues(values)), "");
  EXPECT_EQ(pokes(), 2);
  EXPECT_EQ(all(made->titles), Texts{"x;1"});
}

TEST_F(Lists, ValueListWrapperGivesTitlesAndValues)
{
  CValueList* source = list("source", {{"separator-char", ";"}}, {"a;4", "b", "c;x", "d;0x10", "e;4"});
  finish(source);
  auto* wrapper = static_cast<CDynListValueList*>(
      make(ui, "ui:dynlist-value-list", "wrapper", {{"value-list", "ui.source"}}));
  zan::CStringArray titles;
  wrapper->getListItems(0, titles);
  EXPECT_EQ(all(titles), (Texts{"a", "b", "c", "d", "e"}));
  struct Case
  {
    int32_t item;
    int32_t value;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 1}, Case{2, 2}, Case{3, 16}, Case{4, 4}, Case{5, -1}})
    EXPECT_EQ(CDynList::getItemValue(wrapper, 0, c.item), c.value) << c.item;
  EXPECT_EQ(CDynList::findItemByValue(wrapper, 0, 4), 0);
  EXPECT_EQ(CDynList::findItemByValue(wrapper, 0, 99), -1);
  EXPECT_EQ(CDynList::findItemByValue(wrapper, 7, 1), 1); // an uncached id is filled first
  EXPECT_EQ(zantest::text(CDynList::getItemTitle(wrapper, 0, 2, 1)), "c");
  EXPECT_EQ(wrapper->requestMode, 1);
  EXPECT_EQ(zantest::text(CDynList::getItemTitle(wrapper, 0, -1, 0)), "");
  EXPECT_EQ(zantest::text(CDynList::getItemTitle(wrapper, 0, 5, 0)), "");
  wrapper->itemRecord(0, 1).unavailable = 1;
  EXPECT_TRUE(CDynList::getItemFlag(wrapper, 0, 1));
  EXPECT_FALSE(CDynList::getItemFlag(wrapper, 0, 9));
  EXPECT_EQ(wrapper->getListItemFlags(-1, 3), 0);
  EXPECT_EQ(wrapper->getListItemFlags(0, 3), -1);
  EXPECT_EQ(wrapper->getListSelection(0), -1);

  // A change of the value list empties the cache and tells the consumers.
  listener->listenObject(wrapper->getFullName(), "dynamic-list-updated", "poke");
  pokes();
  zan::CStringArray values;
  values.add("z");
  ASSERT_EQ(firstLine(source->setValues(values)), "");
  EXPECT_EQ(pokes(), 1);
  EXPECT_TRUE(wrapper->itemCache.isEmpty());
  EXPECT_EQ(zantest::text(CDynList::getItemTitle(wrapper, 0, 0, 0)), "z");
}

TEST_F(Lists, ResolveListWrapsValueListsAndRefusesOtherObjects)
{
  CValueList* source = list("source", {}, {"a", "b"});
  finish(source);
  CObject* t = add(ui, "wrapper-template", "template");
  t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(TypeOnlyBody))) TypeOnlyBody("ui:dynlist-value-list"));
  ui->templates.findOrAdd("wrapper-template")->value = t;
  CObject* owner = probe(ui, "owner");
  set(owner, "items", "ui.source");
  set(owner, "dynlist-value-list-tag", "wrapper-template");
  zan::CTarget<zan::CDynListObject*> target;
  ASSERT_EQ(firstLine(CDynListValueList::resolveList(owner, target, "items", "poke", true)), "");
  zan::CDynListObject* found = target.find();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(zantest::text(found->getFullName()), "ui.owner.dynlist-value-list");
  zantest::recorder().take();
  zan::CStringArray values;
  values.add("c");
  ASSERT_EQ(firstLine(source->setValues(values)), "");
  bool ownerPoked = false;
  for (const auto& call : zantest::recorder().take())
    ownerPoked |= call.listener == "ui.owner" && call.proc == "poke";
  EXPECT_TRUE(ownerPoked);

  // Named directly, a dynamic list is bound as it is.
  CObject* direct = probe(ui, "direct");
  set(direct, "items", "ui.owner.dynlist-value-list");
  zan::CTarget<zan::CDynListObject*> second;
  ASSERT_EQ(firstLine(CDynListValueList::resolveList(direct, second, "items", "", true)), "");
  EXPECT_EQ(second.find(), found);

  CObject* wrong = probe(ui, "wrong");
  set(wrong, "items", "ui.listener");
  zan::CTarget<zan::CDynListObject*> third;
  EXPECT_EQ(firstLine(CDynListValueList::resolveList(wrong, third, "items", "", true)),
            "Name attribute 'items' refers to invalid dynamic/value list 'ui.listener' (in 'ui.wrong').");
  zan::CTarget<zan::CDynListObject*> optional;
  EXPECT_EQ(firstLine(CDynListValueList::resolveList(wrong, optional, "items", "", false)), "");
  EXPECT_EQ(optional.find(), nullptr);
  console.lines.clear();
}

TEST_F(Lists, TitlesOfUnavailableItemsAndRules)
{
  struct Case
  {
    const char* title;
    bool selectable;
    const char* enabled;
    const char* disabled;
  };
  const Case cases[] = {
      {"Preset", true, "Preset", "[N/A]Preset"},
      {"[N/A]Preset", false, "Preset", "[N/A]Preset"},
      {"[N/A]", false, "", "[N/A]"},
      {"[N/A", true, "[N/A", "[N/A][N/A"},
      {"[IMG=is.button#HR:Action]", false, "[IMG=is.button#HR:Action]", "[IMG=is.button#HR:Action]"},
      {"", true, "", "[N/A]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(zan::isListItemSelectable(c.title), c.selectable);
    EXPECT_EQ(zantest::text(zan::setListItemEnabled(c.title, true)), c.enabled);
    EXPECT_EQ(zantest::text(zan::setListItemEnabled(c.title, false)), c.disabled);
  }
}

class WhatsNew : public zantest::ObjectWorld
{
};

TEST_F(WhatsNew, EntriesGiveABoldVersionLineBulletsAndRulesBetween)
{
  zan::CDynListWhatsNew history;
  zan::CStringArray titles;
  titles.add("stale");
  history.getListItems(0, titles);
  EXPECT_TRUE(titles.isEmpty());

  CObject* newest = add(shared, "whatsnew17", "content");
  set(newest, "version", "1.7");
  set(newest, "date", "09-apr-2026");
  set(add(add(newest, "p0", "p"), "c", "content"), "value", "Faster.");
  set(add(add(newest, "p1", "p"), "c", "content"), "value", "Smaller.");
  add(shared, "project", "content");
  CObject* older = add(shared, "whatsnew10", "content");
  set(older, "version", "1.0");
  set(older, "date", "01-jan-2020");
  history.getListItems(0, titles);
  EXPECT_EQ(all(titles), (Texts{"[B]Version 1.7, 09-apr-2026[/B]",
                                "[IMG=is.button#DynListCircle:ListItemMarker] Faster.",
                                "[IMG=is.button#DynListCircle:ListItemMarker] Smaller.", "[IMG=is.button#HR:Action]",
                                "[B]Version 1.0, 01-jan-2020[/B]"}));
  EXPECT_TRUE(history.itemCache.isEmpty());
}

} // namespace
