// Shared attributes mirrored through the application data stores, and the
// attribute doubler.

#include "tests/core/AppDataTestUtil.h"
#include "tests/core/BridgeTestUtil.h"

#include "Sources/Core/Objects/AttrDoubler.h"
#include "Sources/Core/Objects/SharedAttribute.h"

using zan::CObject;
using zan::CSharedAttribute;
using zantest::firstLine;

namespace {

// An object whose attribute "x" refuses the value "bad".
struct Strict : CObject
{
  // Objects of this type come from the object pool like any other registered type.
  static CObject* createObject() { return createInPool<Strict>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    CObject::initObjectClass(record);
    // Only "bad" is refused, with the message "refused". Every other value passes, so a refusal
    // can be told apart from other failures.
    record->attrHandlers.bind("x", [](CObject*, zan::CAttrValue& value) -> zan::CError* {
      if (value.getString() == "bad")
        return ZAN_ERROR_NEW(zan::gEmptyString, "refused");
      return nullptr;
    });
  }
};

class SharedAttributeTest : public zantest::BridgeWorld
{
protected:
  // Registers the shared-attribute types and the strict test type for each test. The table ends
  // with an empty row, and "" from firstLine means registration reported nothing.
  void SetUp() override
  {
    BridgeWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"core:attr-doubler", &zan::CAttrDoubler::createObject, &zan::CAttrDoubler::initObjectClass},
        {"core:shared-attribute", &CSharedAttribute::createObject, &CSharedAttribute::initObjectClass},
        {"test:strict", &Strict::createObject, &Strict::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  // A child of type with the attributes set as definition data would, then
  // initialised; the report's first line, "" for success.
  std::string make(CObject*& child, CObject* parent, const char* type, const char* name,
                   std::vector<std::pair<const char*, const char*>> attributes)
  {
    // Cleared first, so a failed addChild leaves null rather than a stale pointer.
    child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, type, name, false)), "");
    for (const auto& a : attributes)
      set(child, a.first, a.second, false);
    // The attributes above are set before init, so init sees them as definition data.
    const std::string line = firstLine(child->init());
    // initAttrs and initChilds run only after init succeeds. A failing init returns its first line
    // without them.
    if (line.empty()) {
      EXPECT_EQ(firstLine(child->initAttrs()), "");
      EXPECT_EQ(firstLine(child->initChilds()), "");
    }
    return line;
  }

  // A shared attribute mirrored on its "value" attribute. def becomes def-value, which is read
  // while nothing is stored under dataName.
  CSharedAttribute* shared(CObject* parent, const char* name, const char* store, const char* dataName,
                           const char* def = "")
  {
    CObject* child = nullptr;
    EXPECT_EQ(make(child, parent, "core:shared-attribute", name,
                   {{"storage-type", store}, {"attribute", "value"}, {"data-name", dataName}, {"def-value", def}}),
              "");
    return static_cast<CSharedAttribute*>(child);
  }

  zantest::AppDataWorld stores;
};

// Two attributes share the global store and "drag-precision". Those differing in name or in store
// must not follow them.
TEST_F(SharedAttributeTest, SettingOneUpdatesEveryOneOfTheSameStoreAndName)
{
  CObject* global = add(ui, "global-data");
  CSharedAttribute* a = shared(global, "a", "global", "drag-precision", "5");
  CSharedAttribute* b = shared(ui, "b", "global", "drag-precision", "5");
  CSharedAttribute* otherName = shared(ui, "c", "global", "frames-per-second", "30");
  CSharedAttribute* otherStore = shared(ui, "d", "local", "drag-precision", "5");
  EXPECT_EQ(attr(a, "value"), "5"); // nothing stored yet: the default
  EXPECT_EQ(attr(otherName, "value"), "30");

  // nullptr means the store accepted the value.
  EXPECT_EQ(a->setValue("8"), nullptr);
  // The store's notification is posted: nothing changes before the loop runs.
  EXPECT_EQ(attr(b, "value"), "5");
  // Delivers the posted notification to every listener of that store and name, including the
  // setter itself.
  loop.runPending();
  EXPECT_EQ(attr(a, "value"), "8");
  EXPECT_EQ(attr(b, "value"), "8");
  EXPECT_EQ(attr(otherName, "value"), "30");
  EXPECT_EQ(attr(otherStore, "value"), "5");
  // The value also persists as a file named after the data name in the global folder.
  EXPECT_EQ(zantest::fileItem(stores.globalFolder() / "drag-precision"), zantest::stringPayload("8"));

  // A later shared attribute of that name starts from the stored value.
  CSharedAttribute* late = shared(ui, "e", "global", "drag-precision", "5");
  // A later attribute reads what is stored, so its default 5 is not used.
  EXPECT_EQ(attr(late, "value"), "8");
  EXPECT_TRUE(console.lines.empty());
}

// With data-name empty, the object's name "tablet-mode" is the key, so the store's file takes that
// name too.
TEST_F(SharedAttributeTest, AnEmptyDataNameIsTheObjectsOwnName)
{
  CObject* global = add(ui, "global-data");
  CSharedAttribute* tablet = shared(global, "tablet-mode", "group", "");
  EXPECT_EQ(zantest::text(tablet->getDataName()), "tablet-mode");
  EXPECT_EQ(attr(tablet, "value"), "1"); // the group store's embedded default
  EXPECT_EQ(tablet->setValue("0"), nullptr);
  loop.runPending();
  EXPECT_EQ(attr(tablet, "value"), "0");
  EXPECT_TRUE(std::filesystem::exists(stores.groupFolder() / "tablet-mode"));
}

// Each live shared attribute is one listener on the store's key for "x". Destroying a removes its
// listener, so the single posted update reaches b alone.
TEST_F(SharedAttributeTest, ADestroyedSharedAttributeIsNeitherCalledNorPosted)
{
  CSharedAttribute* a = shared(ui, "a", "local", "x");
  CSharedAttribute* b = shared(ui, "b", "local", "x");
  // Two listeners: one for a and one for b.
  EXPECT_EQ(zan::gAppDataLocal->countListeners(zan::gAppDataLocal->getUpdateKey(zan::CString("x"))), 2u);
  CObject::destroyObject(a);
  EXPECT_EQ(zan::gAppDataLocal->countListeners(zan::gAppDataLocal->getUpdateKey(zan::CString("x"))), 1u);
  EXPECT_EQ(b->setValue("y"), nullptr);
  EXPECT_EQ(loop.runPending(), 1);
  EXPECT_EQ(attr(b, "value"), "y");
}

// Missing or wrongly cased storage types are refused ("Global" is not "global"), as is a missing
// attribute name. Children get distinct names s0, s1, s2, so each addChild succeeds and only init
// fails.
TEST_F(SharedAttributeTest, ConfigurationErrors)
{
  struct Case
  {
    std::vector<std::pair<const char*, const char*>> attributes;
    const char* message;
  };
  const Case cases[] = {
      {{{"attribute", "value"}}, "Invalid storage type \"\" specified."},
      {{{"storage-type", "Global"}, {"attribute", "value"}}, "Invalid storage type \"Global\" specified."},
      {{{"storage-type", "local"}}, "No attached attribute name specified."},
  };
  int i = 0;
  for (const Case& c : cases) {
    CObject* child = nullptr;
    EXPECT_EQ(make(child, ui, "core:shared-attribute", ("s" + std::to_string(i++)).c_str(), c.attributes), c.message);
  }
}

// Target names are split on runs of spaces, so "first   ui.second ui.third" gives three targets.
// Setting value writes attr "x" on each target in list order.
TEST_F(SharedAttributeTest, TheDoublerCopiesValueToEveryTargetInOrder)
{
  CObject* first = add(root, "first");
  CObject* second = add(ui, "second", "test:strict");
  CObject* third = add(ui, "third", "test:strict");
  CObject* doubler = nullptr;
  ASSERT_EQ(make(doubler, root, "core:attr-doubler", "copy",
                 {{"target", "first   ui.second ui.third"}, {"attr", "x"}}),
            "");
  EXPECT_EQ(static_cast<zan::CAttrDoubler*>(doubler)->getTargets().count(), 3);
  set(doubler, "value", "7");
  EXPECT_EQ(attr(first, "x"), "7");
  EXPECT_EQ(attr(second, "x"), "7");
  EXPECT_EQ(attr(third, "x"), "7");

  // The second target refuses: the third is not reached.
  EXPECT_EQ(firstLine(doubler->setAttribute("value", "bad", true)), "refused");
  EXPECT_EQ(attr(first, "x"), "bad");
  EXPECT_EQ(attr(third, "x"), "7");
}

// Targets are resolved in order. A missing name fails init, and the targets found before it stay
// listed, one here.
TEST_F(SharedAttributeTest, DoublerTargetErrors)
{
  add(root, "first");
  CObject* doubler = nullptr;
  EXPECT_EQ(make(doubler, root, "core:attr-doubler", "none", {{"attr", "x"}}), "No target objects specified.");
  EXPECT_EQ(make(doubler, root, "core:attr-doubler", "missing", {{"target", "first  nowhere"}, {"attr", "x"}}),
            "Target object 'nowhere' not found.");
  EXPECT_EQ(static_cast<zan::CAttrDoubler*>(doubler)->getTargets().count(), 1);
}

} // namespace
