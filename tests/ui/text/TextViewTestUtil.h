#pragma once
// A window for the text-view tests: the window world with a root view
// "ui.troot" whose renderer ("ui.trenderer") records the window events a
// text view runs, a sink that records the events the views raise, a dynamic
// list with sub-lists, flags and item parameters, fonts of fixed advances,
// the global settings and the image sets. Text views record the
// "popup-toggle" they run and then run it; the popups open through the real
// opener from the window templates of resources/TextViewFixtures.xml, each
// with a real renderer on the headless window system.

#include "tests/ui/text/TextTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zan {
extern const CResourceRow gTextViewFixtureResources[];
}

namespace textviewtest {

using viewtest::Attrs;
using zantest::firstLine;

// Every recorded event: "who:event key=value …", parameters sorted by name.
inline std::vector<std::string>& eventLog()
{
  static std::vector<std::string> log;
  return log;
}

inline std::string describe(const char* who, const char* event, zan::CAttrList* parameters)
{
  std::string line = std::string(who) + ":" + event;
  if (parameters)
    for (auto& node : *parameters)
      if (!(node.key == "event-name") && !(node.key == "sender"))
        line += " " + texttest::text(node.key) + "=" + texttest::text(node.value.getString());
  return line;
}

// The events a sink or the test renderer records, each bound to its own stub.
constexpr const char* kRecorded[] = {"change-key-focus", "close-window",    "editbox-hidden",
                                     "editbox-shown",    "editbox-text-changed", "focus-lost",
                                     "paragraph-dbl-clicked", "paragraph-text-changed", "popup-result",
                                     "reset-auto-click", "selected-paragraph-changed", "text-changed",
                                     "text-source-updated", "title-changed"};
constexpr int kRecordedCount = int(sizeof kRecorded / sizeof kRecorded[0]);

template <int I>
zan::CError* recordStub(zan::CObject* o, zan::CAttrList& parameters)
{
  const std::string who = o->getAttrString("log-as").isEmpty() ? "?" : texttest::text(o->getAttrString("log-as"));
  eventLog().push_back(describe(who.c_str(), kRecorded[I], &parameters));
  return nullptr;
}

template <int... I>
void bindRecorders(zan::CEventMap& events, std::integer_sequence<int, I...>)
{
  (events.bindWithParams(kRecorded[I], &recordStub<I>), ...);
}

struct Sink : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<Sink>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    bindRecorders(record->events, std::make_integer_sequence<int, kRecordedCount>());
  }
};

struct TextRenderer : viewtest::ShellRenderer
{
  static zan::CObject* createObject() { return createInPool<TextRenderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CWindowRenderer::initObjectClass(record);
    bindRecorders(record->events, std::make_integer_sequence<int, kRecordedCount>());
  }
};

// A text view that records the popup toggles it runs before running them.
struct RecTextView : zan::CTextView
{
  static zan::CObject* createObject() { return createInPool<RecTextView>(); }
  zan::CError* onPopupToggle(zan::CAttrList& parameters) override
  {
    eventLog().push_back(describe(texttest::text(getName()).c_str(), "popup-toggle", &parameters));
    return zan::CTextView::onPopupToggle(parameters);
  }
};

// The edit-box fixture: a container whose text view ".readout" takes the
// box's title (literally), paragraph index, owner and tab group, edits with
// Enter accepted, and reports to the owner when it loses the focus.
struct EditBoxFixture : zan::CView
{
  static zan::CObject* createObject() { return createInPool<EditBoxFixture>(); }
  zan::CError* initChilds() override
  {
    if (zan::CError* e = zan::CView::initChilds())
      return e;
    zan::CAttrList attrs;
    for (const char* name : {"paragraph-index", "temp-editbox-owner", "tab-group", "text-alignment"})
      attrs.findOrInsert(name)->value.setText(getAttrString(name));
    attrs.findOrInsert("font-name")->value.setText("ui.font");
    attrs.findOrInsert("is-accept-enter")->value.setInt(1);
    zan::CTextView* readout = nullptr;
    if (zan::CError* e = createChild(readout, "ui:textview", "readout", false, nullptr, &attrs))
      return e;
    return readout->setAttrString("title", getAttrString("title"), true);
  }
};

// A view that fills its area with its colour: the background of the
// windows of the fixture templates.
struct FillView : zan::CView
{
  static zan::CObject* createObject() { return createInPool<FillView>(); }
  void draw(zan::CSector* context) override { fillRect(context, 0, slotColorIn(context, 0), 255); }
};

// Lists by id; sub-lists by (list, item); unavailable items; one selection.
struct TestDynList : zan::CDynListObject
{
  std::map<int32_t, std::vector<std::string>> lists;
  std::map<std::pair<int32_t, int32_t>, int32_t> subLists;
  std::set<std::pair<int32_t, int32_t>> unavailable;
  int32_t selection = -1;

  static zan::CObject* createObject() { return createInPool<TestDynList>(); }
  int32_t getListSelection(int32_t) override { return selection; }
  int32_t getListItemFlags(int32_t parent, int32_t item) override
  {
    if (parent == -1)
      return 0;
    auto found = subLists.find({parent, item});
    return found == subLists.end() ? -1 : found->second;
  }
  void getListItems(int32_t listId, zan::CStringArray& titles) override
  {
    for (const std::string& t : lists[listId])
      titles.add(t.c_str());
  }
  void prepareList(int32_t listId) override
  {
    zan::CDynList::prepareList(listId);
    for (const auto& item : unavailable)
      if (item.first == listId)
        itemRecord(listId, item.second).unavailable = 1;
  }
  zan::CError* getListItemParams(int32_t listId, int32_t item, zan::CStringMap& params) override
  {
    params.clear();
    params.findOrAdd("item-tag")->value = zan::CString::fromInt(listId * 100 + item);
    params.findOrAdd("index")->value = "overwritten";
    return nullptr;
  }
};

class TextViewWorld : public windowtest::WindowWorld
{
protected:
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gTextViewFixtureResources); }

  void SetUp() override
  {
    zan::headlessWindows().reset();
    WindowWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:dynlist", &TestDynList::createObject, &zan::CObject::initObjectClass},
        {"test:editbox", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"test:editbox-fixture", &EditBoxFixture::createObject, &zan::CView::initObjectClass},
        {"test:fill", &FillView::createObject, &zan::CView::initObjectClass},
        {"test:sink", &Sink::createObject, &Sink::initObjectClass},
        {"test:text-renderer", &TextRenderer::createObject, &TextRenderer::initObjectClass},
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"ui:textview", &RecTextView::createObject, &zan::CTextView::initObjectClass},
        {"ui:textview-br", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:textview-p", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"ui:window-renderer", &zan::CWindowRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    ASSERT_EQ(firstLine(root->loadXMLData("TextViewFixtures.xml", false)), "");
    sets.addSets(*this, zan::CObject::getSharedObject());
    eventLog().clear();
    settings = static_cast<zan::CGlobalSettings*>(make(ui, "ui:global-settings", "global-settings", {}));
    settings->showVirtualKeyboard = false;
    trenderer = static_cast<TextRenderer*>(make(ui, "test:text-renderer", "trenderer", {{"log-as", "window"}}));
    troot = cview(ui, "troot", {{"is-root-view", "1"}, {"window", "ui.trenderer"}});
    ASSERT_NE(troot, nullptr);
    ASSERT_EQ(setAttr(troot, "width", "200"), "");
    ASSERT_EQ(setAttr(troot, "height", "300"), "");
    font.reset(texttest::makeFont(256, 10));
    fontObject = texttest::fontObject(*this, ui, "font", *font, folder);
    sink = make(ui, "test:sink", "sink", {{"log-as", "sink"}});
    colours();
    console.lines.clear();
  }

  void TearDown() override
  {
    eventLog().clear();
    WindowWorld::TearDown();
    zan::headlessWindows().reset();
  }

  void colours()
  {
    paint("Text", 1.0, 230, 230, 230);
    paint("Text1", 1.0, 240, 200, 60);
    paint("Hover", 1.0, 60, 70, 90);
    paint("Select", 1.0, 40, 110, 200);
    paint("SelectText", 1.0, 255, 255, 255);
  }

  // A text view below parent (the root by default) with the font and the
  // colours, initialised as the loader does.
  using AttrVector = std::vector<std::pair<const char*, const char*>>;

  zan::CTextView* tv(const char* name, Attrs attrs, zan::CObject* parent = nullptr, std::string* failure = nullptr)
  {
    return tvWith(name, AttrVector(attrs), parent, failure);
  }

  zan::CTextView* tvWith(const char* name, const AttrVector& attrs, zan::CObject* parent = nullptr,
                         std::string* failure = nullptr)
  {
    return dynamic_cast<zan::CTextView*>(textChild("ui:textview", name, attrs, parent, failure));
  }

  // A child of type below parent (the root by default) with the font, the
  // colour and attrs, initialised as the loader does.
  zan::CObject* textChild(const char* type, const char* name, const AttrVector& attrs, zan::CObject* parent,
                          std::string* failure)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine((parent ? parent : troot)->addChild(child, type, name, false)), "");
    set(child, "font-name", "ui.font", false);
    set(child, "text-color", "/Text", false);
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "") << a.first;
    std::string error = firstLine(child->init());
    if (error.empty())
      error = firstLine(child->initAttrs());
    if (error.empty())
      error = firstLine(child->initChilds());
    if (failure)
      *failure = error;
    else
      EXPECT_EQ(error, "") << name;
    return child;
  }

  // A value list of items below ui.
  zan::CValueList* values(const char* name, const std::vector<const char*>& items)
  {
    auto* list = static_cast<zan::CValueList*>(make(ui, "ui:value-list-manual", name, {}));
    zan::CStringArray texts;
    for (const char* t : items)
      texts.add(t);
    EXPECT_EQ(firstLine(list->setValues(texts)), "");
    return list;
  }

  TestDynList* dynList(const char* name)
  {
    return static_cast<TestDynList*>(make(ui, "test:dynlist", name, {}));
  }

  // Runs an event with parameters given as texts; the first report line.
  std::string run(zan::CObject* o, const char* event, Attrs parameters = {})
  {
    zan::CAttrList list;
    for (const auto& p : parameters)
      list.findOrInsert(p.first)->value.setText(p.second);
    return firstLine(o->runEvent(event, list));
  }

  std::string key(zan::CObject* o, int32_t code, bool ctrl = false, bool shift = false)
  {
    const std::string c = std::to_string(code);
    return run(o, "key-press", {{"keycode", c.c_str()}, {"is-ctrl", ctrl ? "1" : "0"}, {"is-shift", shift ? "1" : "0"}});
  }

  // The sink hears event of view.
  void listen(zan::CObject* view, const char* event)
  {
    sink->listenObject(view->getFullName(), event, event);
  }

  using WindowWorld::lay;
  void lay()
  {
    ASSERT_EQ(firstLine(troot->updateLayout()), "");
  }

  void scale(double s)
  {
    viewtest::setWindowScale(troot, s);
  }

  static std::vector<std::string> takeLog()
  {
    std::vector<std::string> out;
    out.swap(eventLog());
    return out;
  }

  static std::vector<std::string> paragraphs(zan::CTextView* v)
  {
    std::vector<std::string> out;
    for (int32_t i = 0; i < v->layout()->paragraphCount(); ++i)
      out.push_back(texttest::text(v->layout()->paragraphAt(i).RawText));
    return out;
  }

  texttest::ImageSetFixtures sets;
  zantest::TempFolder folder;
  std::unique_ptr<zan::CFont> font;
  zan::CFontObject* fontObject = nullptr;
  zan::CGlobalSettings* settings = nullptr;
  TextRenderer* trenderer = nullptr;
  zan::CView* troot = nullptr;
  zan::CObject* sink = nullptr;
};

} // namespace textviewtest
