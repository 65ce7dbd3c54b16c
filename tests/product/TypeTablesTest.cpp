/*
 * Checks the creator tables and the class records that registering them builds. The first test
 * reads the static tables without registering anything: the rows must be in byte order, each row
 * must have a registerClass, the rows must match the golden lists and there must be 118 distinct
 * types across all tables. Every fixture test then registers every table through
 * CCreatorRegistry::registerCreators, expects an empty first report line and inspects records
 * reached by CCreatorRegistry::find. It compares their attribute-handler and event counts, often
 * as an offset from the view's record, looks up named entries and sometimes creates an object to
 * check its dynamic class or empty starting state. The plain-types test requires that no record
 * exists before it registers.
 */
#include "product/TypeTables.h"

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/View.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/product/registry/TypeTablesGolden.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(TypeTables, TablesHoldTheirRowsInByteOrder)
{
  std::set<std::string> distinct;
  // Neighbouring rows are compared with strcmp < 0, so a table must be strictly ascending with no
  // repeats. For example, "ui:view" sorts before "ui:view-state" because it is a prefix of it.
  for (int t = 0; t < zan::kCreatorTableCount; ++t) {
    std::vector<std::string> rows;
    for (const zan::CCreatorEntry* row = zan::gCreatorTables[t]; row->create; ++row) {
      if (!rows.empty()) {
        EXPECT_LT(std::strcmp(rows.back().c_str(), row->typeString), 0) << row->typeString;
      }
      // A row without a registerClass function fails here but is still collected for the golden
      // comparison.
      EXPECT_NE(row->registerClass, nullptr) << row->typeString;
      rows.emplace_back(row->typeString);
    }
    const std::vector<std::string> expected(zantest::kTypeTablesGolden[size_t(t)].begin(),
                                            zantest::kTypeTablesGolden[size_t(t)].end());
    // The message numbers tables from 1, while the index t starts at 0.
    EXPECT_EQ(rows, expected) << "table " << t + 1;
    // The set merges all tables, so a type listed in two tables counts once toward the 118.
    distinct.insert(zantest::kTypeTablesGolden[size_t(t)].begin(), zantest::kTypeTablesGolden[size_t(t)].end());
  }
  EXPECT_EQ(distinct.size(), 118u);
}

using TypeTablesRegistered = zantest::ObjectWorld;

TEST_F(TypeTablesRegistered, PlainTypesAnswerOnlyReleaseChildBridged)
{
  // Every row a class record of its own, and nothing printed.
  int32_t rows = 0;
  // Rows are counted with the same null-create terminator that registration uses.
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    for (const zan::CCreatorEntry* row = table; row->create; ++row)
      ++rows;
  // Counting records before and after registering shows that each row produced its own record.
  ASSERT_EQ(zan::CObjectClass::recordCount(), 0);
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  EXPECT_EQ(zan::CObjectClass::recordCount(), rows);
  EXPECT_TRUE(console.lines.empty());
  // Each plain type is added under root as a child named "data". Its record must hold no attribute
  // handlers and exactly one event, "release-child-bridged".
  for (const char* type : {"core:object", "ui:color-swatch", "ui:dynamic-palette", "ui:state-data", "ui:textview-p", "ui:param-data",
                           "ui:view-color-slot", "ui:view-command", "ui:view-state", "ui:window-shared-data"}) {
    zan::CObject* child = nullptr;
    ASSERT_EQ(zantest::firstLine(root->addChild(child, type, "data", false)), "") << type;
    EXPECT_EQ(zantest::text(child->tag), type);
    EXPECT_TRUE(child->classAttrHandlers->isEmpty());
    ASSERT_EQ(child->classEvents->count(), 1u);
    EXPECT_NE(child->classEvents->find("release-child-bridged"), nullptr);
    set(child, "value", "3");
    EXPECT_EQ(child->getAttrInt("value"), 3);
  }
  EXPECT_TRUE(console.lines.empty());
  // Every type a record of its own.
  EXPECT_NE(zan::CCreatorRegistry::find("core:object")->record, zan::CCreatorRegistry::find("ui:param-data")->record);
  // A second registration of the tables stops each at its first row.
  for (const zan::CCreatorEntry* table : zan::gCreatorTables) {
    zan::CError* report = zan::CCreatorRegistry::registerCreators(table);
    // A table whose first row already has a null create is empty, so it registers nothing and
    // returns no report. Any other table fails on its first row because that type already exists.
    if (table->create) {
      EXPECT_NE(zantest::firstLine(report).find("has already been registered"), std::string::npos);
    } else {
      EXPECT_EQ(report, nullptr);
    }
  }
}

TEST_F(TypeTablesRegistered, ViewRecordHoldsTheChainsNames)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  const zan::CCreator* view = zan::CCreatorRegistry::find("ui:view");
  ASSERT_NE(view, nullptr);
  // 32 + 1 + 5 attributes, 1 + 4 + 19 + 11 events: the 73 names of the chain.
  EXPECT_EQ(view->record->attrHandlers.count(), 38u);
  EXPECT_EQ(view->record->events.count(), 35u);
  for (const char* name : {"color", "debug-area", "image-set", "image-set-range", "is-gradient-animated", "width"})
    EXPECT_NE(view->record->attrHandlers.find(name), nullptr) << name;
  for (const char* name :
       {"gradient-timer", "dynamic-palette-updated", "popup-result", "render-tick", "timer", "mouse-press"})
    EXPECT_NE(view->record->events.find(name), nullptr) << name;
  // Views that draw straight into the tile keep the view's names and add none.
  for (const char* type : {"ui:color-fill", "ui:gradient-base", "ui:spotlight-base"}) {
    const zan::CCreator* creator = zan::CCreatorRegistry::find(type);
    ASSERT_NE(creator, nullptr) << type;
    // The same counts as ui:view show these types add no names, and the dynamic_cast confirms the
    // created object is a view.
    EXPECT_EQ(creator->record->attrHandlers.count(), 38u) << type;
    EXPECT_EQ(creator->record->events.count(), 35u) << type;
    zan::CObject* made = creator->create();
    EXPECT_NE(dynamic_cast<zan::CView*>(made), nullptr) << type;
    delete made;
  }
}

TEST_F(TypeTablesRegistered, SharedAttributeAndDoublerRecords)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  // The shared attribute answers no attributes. Its "update" event takes no parameters (form 0)
  // and has a non-null plain stub.
  const zan::CCreator* shared = zan::CCreatorRegistry::find("core:shared-attribute");
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->record->attrHandlers.isEmpty());
  const auto* update = shared->record->events.find("update");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->value.form, 0);
  EXPECT_NE(update->value.plain, nullptr);
  EXPECT_NE(shared->record->events.find("release-child-bridged"), nullptr);

  // The doubler holds exactly one attribute, "value", and a single event.
  const zan::CCreator* doubler = zan::CCreatorRegistry::find("core:attr-doubler");
  ASSERT_NE(doubler, nullptr);
  EXPECT_EQ(doubler->record->attrHandlers.count(), 1u);
  EXPECT_NE(doubler->record->attrHandlers.find("value"), nullptr);
  EXPECT_EQ(doubler->record->events.count(), 1u);
}

// Converters read their attributes at initialisation; only the enumeration
// converter binds two of them to handlers.
TEST_F(TypeTablesRegistered, ConverterRecords)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  for (const char* type : {"audio:cvt-bw", "audio:cvt-freq", "audio:cvt-gain", "audio:cvt-percent", "audio:cvt-real",
                           "audio:cvt-text", "audio:cvt-time"}) {
    const zan::CCreator* creator = zan::CCreatorRegistry::find(type);
    ASSERT_NE(creator, nullptr) << type;
    EXPECT_TRUE(creator->record->attrHandlers.isEmpty()) << type;
    // Each plain converter has no attribute handlers and a single event.
    EXPECT_EQ(creator->record->events.count(), 1u) << type;
  }
  const zan::CCreator* enumeration = zan::CCreatorRegistry::find("audio:cvt-enum");
  ASSERT_NE(enumeration, nullptr);
  // The enumeration converter has exactly two attributes, and both are listed here.
  EXPECT_EQ(enumeration->record->attrHandlers.count(), 2u);
  EXPECT_NE(enumeration->record->attrHandlers.find("is-boolean"), nullptr);
  EXPECT_NE(enumeration->record->attrHandlers.find("state-names"), nullptr);
  EXPECT_NE(enumeration->record->events.find("release-child-bridged"), nullptr);
}

TEST_F(TypeTablesRegistered, FontAndImageSetRecordsAndEmptyObjects)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  const zan::CCreator* font = zan::CCreatorRegistry::find("font");
  ASSERT_NE(font, nullptr);
  // The font record has no attributes and one event; the image set adds only "file".
  EXPECT_TRUE(font->record->attrHandlers.isEmpty());
  EXPECT_EQ(font->record->events.count(), 1u);
  const zan::CCreator* imageSet = zan::CCreatorRegistry::find("imageset");
  ASSERT_NE(imageSet, nullptr);
  EXPECT_EQ(imageSet->record->attrHandlers.count(), 1u);
  EXPECT_NE(imageSet->record->attrHandlers.find("file"), nullptr);
  EXPECT_EQ(imageSet->record->events.count(), 1u);

  // A freshly created font holds zero styles and a fresh image-set object holds no image set. Both
  // are deleted through their CObject pointer.
  zan::CObject* made = font->create();
  auto* fontObject = dynamic_cast<zan::CFontObject*>(made);
  ASSERT_NE(fontObject, nullptr);
  EXPECT_EQ(fontObject->getStyleCount(), 0);
  delete made;
  made = imageSet->create();
  auto* setObject = dynamic_cast<zan::CImageSetObject*>(made);
  ASSERT_NE(setObject, nullptr);
  EXPECT_EQ(setObject->getImageSet(), nullptr);
  delete made;
}

// The read-out answers the text view's names and "element"; the editable
// read-out the view's names and its own ten, none of the text view's others.
TEST_F(TypeTablesRegistered, ReadOutRecords)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  const zan::CObjectClass* view = zan::CCreatorRegistry::find("ui:view")->record;
  const zan::CObjectClass* text = zan::CCreatorRegistry::find("ui:textview")->record;
  const zan::CObjectClass* readout = zan::CCreatorRegistry::find("ui:readout")->record;
  const zan::CObjectClass* alt = zan::CCreatorRegistry::find("ui:readout-alt")->record;
  // The read-out is exactly the text view plus "element", with the same events.
  EXPECT_EQ(readout->attrHandlers.count(), text->attrHandlers.count() + 1);
  EXPECT_EQ(readout->events.count(), text->events.count());
  EXPECT_NE(readout->attrHandlers.find("element"), nullptr);
  // The six attributes and four events listed below account for all of the alternate read-out's
  // additions over the view. The null lookups confirm that other text-view names are absent.
  EXPECT_EQ(alt->attrHandlers.count(), view->attrHandlers.count() + 6);
  EXPECT_EQ(alt->events.count(), view->events.count() + 4);
  for (const char* name : {"element", "font-name", "text-alignment", "text-alignment-v", "text-color", "title"})
    EXPECT_NE(alt->attrHandlers.find(name), nullptr) << name;
  for (const char* name : {"copy", "cursor-timer", "paste", "virtual-keyboard-press"})
    EXPECT_NE(alt->events.find(name), nullptr) << name;
  EXPECT_EQ(alt->attrHandlers.find("paragraph-spacing"), nullptr);
  EXPECT_EQ(alt->events.find("auto-click"), nullptr);
  EXPECT_EQ(alt->events.find("text-source-update"), nullptr);
}

TEST_F(TypeTablesRegistered, InterfaceConnectorRecords)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  // The base connector holds a single event; the client adds "fps" and has exactly the three
  // events listed.
  const zan::CCreator* base = zan::CCreatorRegistry::find("other:param-interface-base-connector-uni");
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->record->attrHandlers.isEmpty());
  EXPECT_EQ(base->record->events.count(), 1u);

  const zan::CCreator* client = zan::CCreatorRegistry::find("other:param-interface-client-connector-uni");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->record->attrHandlers.count(), 1u);
  EXPECT_NE(client->record->attrHandlers.find("fps"), nullptr);
  EXPECT_EQ(client->record->events.count(), 3u);
  for (const char* event : {"release-child-bridged", "process-base-data", "timer"})
    EXPECT_NE(client->record->events.find(event), nullptr) << event;
}

// The controls' records: the frame family answers the view's names and
// "caption-changed" (the shadow and the status line the frame's very
// record contents), the caption adds its five attributes, the picture and
// the notifier keep the view's record, the ruler adds six attributes and
// six events and its area keeps the view's record. Frame and shadow make
// one class.
TEST_F(TypeTablesRegistered, ControlRecords)
{
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  const zan::CObjectClass* view = zan::CCreatorRegistry::find("ui:view")->record;
  // Counts of names a type adds over the view's record.
  struct Case
  {
    const char* type;
    uint32_t extraAttrs;
    uint32_t extraEvents;
  };
  for (const Case& c : {Case{"ui:frame-base", 0, 1}, Case{"ui:shadow", 0, 1}, Case{"ui:status-line-controller", 0, 1},
                        Case{"ui:caption", 5, 0}, Case{"ui:picture", 0, 0}, Case{"ui:mouse-move-notifier", 0, 0},
                        Case{"ui:ruler", 6, 6}, Case{"ui:ruler-area", 0, 0}}) {
    SCOPED_TRACE(c.type);
    const zan::CCreator* creator = zan::CCreatorRegistry::find(c.type);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->record->attrHandlers.count(), view->attrHandlers.count() + c.extraAttrs);
    EXPECT_EQ(creator->record->events.count(), view->events.count() + c.extraEvents);
    // "caption-changed" must be present exactly when one extra event is expected. So the ruler,
    // with six extra events, and the caption, with none, must both lack it.
    EXPECT_EQ(creator->record->events.find("caption-changed") != nullptr, c.extraEvents == 1);
  }
  for (const char* name : {"font-name", "text-alignment", "text-alignment-v", "text-color", "title"})
    EXPECT_NE(zan::CCreatorRegistry::find("ui:caption")->record->attrHandlers.find(name), nullptr) << name;
  const zan::CObjectClass* ruler = zan::CCreatorRegistry::find("ui:ruler")->record;
  for (const char* name : {"font-name", "label-format", "label-shift", "label-size", "min-max", "ruler-stepping"})
    EXPECT_NE(ruler->attrHandlers.find(name), nullptr) << name;
  for (const char* name : {"hover-update-timer", "readout-editbox-shown", "readout-editbox-hidden", "titles-update",
                           "update-hint", "update-ruler"})
    EXPECT_NE(ruler->events.find(name), nullptr) << name;
  // The buttons: the frame's table and their own names; the control array:
  // the view's and its own.
  const zan::CObjectClass* frameRecord = zan::CCreatorRegistry::find("ui:frame-base")->record;
  const zan::CObjectClass* buttonRecord = zan::CCreatorRegistry::find("ui:button-base")->record;
  const zan::CObjectClass* abRecord = zan::CCreatorRegistry::find("ui:button-ab")->record;
  const zan::CObjectClass* arrayRecord = zan::CCreatorRegistry::find("ui:control-array")->record;
  // The seven attributes and four events listed below are all of the button's additions over the
  // frame. The AB button adds only "copy-button-ready".
  EXPECT_EQ(buttonRecord->attrHandlers.count(), frameRecord->attrHandlers.count() + 7);
  EXPECT_EQ(buttonRecord->events.count(), frameRecord->events.count() + 4);
  EXPECT_EQ(abRecord->attrHandlers.count(), buttonRecord->attrHandlers.count());
  EXPECT_EQ(abRecord->events.count(), buttonRecord->events.count() + 1);
  EXPECT_NE(abRecord->events.find("copy-button-ready"), nullptr);
  // For the control array only its four extra events are named. Its two extra attributes are
  // checked by count alone.
  EXPECT_EQ(arrayRecord->attrHandlers.count(), view->attrHandlers.count() + 2);
  EXPECT_EQ(arrayRecord->events.count(), view->events.count() + 4);
  for (const char* name : {"image-set-index", "is-item-list-empty", "is-active", "is-temp-pushed", "selected-item",
                           "title", "ui-style-shadow-hidden"})
    EXPECT_NE(buttonRecord->attrHandlers.find(name), nullptr) << name;
  for (const char* name :
       {"item-list-updated", "popup-toggle-check-press", "popup-toggle-check-release", "shared-attr-toggle"})
    EXPECT_NE(buttonRecord->events.find(name), nullptr) << name;
  for (const char* name :
       {"object-title-list-update", "object-value-list-update", "set-object-value-by-string", "toggle-default-value"})
    EXPECT_NE(arrayRecord->events.find(name), nullptr) << name;

  zan::CObject* frame = zan::CCreatorRegistry::find("ui:frame-base")->create();
  zan::CObject* shadow = zan::CCreatorRegistry::find("ui:shadow")->create();
  // typeid on the dereferenced pointers compares dynamic classes, so frame and shadow must create
  // the same class.
  EXPECT_EQ(typeid(*frame), typeid(*shadow));
  delete frame;
  delete shadow;
}

} // namespace
