// Every registered type's class record against its family's golden rows:
// exactly the base's names plus its own, each of its kind; and a new object
// of each type in its starting state.

#include "tests/product/registry/AudioTypesGolden.h"
#include "tests/product/registry/ControlTypesGolden.h"
#include "tests/product/registry/CoreTypesGolden.h"
#include "tests/product/registry/FrameTypesGolden.h"
#include "tests/product/registry/InterfaceTypesGolden.h"
#include "tests/product/registry/LayerRulerTypesGolden.h"
#include "tests/product/registry/LogicTypesGolden.h"
#include "tests/product/registry/PresetTypesGolden.h"
#include "tests/product/registry/ProductTypesWorld.h"
#include "tests/product/registry/SelectorTypesGolden.h"
#include "tests/product/registry/SurfaceTypesGolden.h"
#include "tests/product/registry/TextTypesGolden.h"
#include "tests/product/registry/TypeTablesGolden.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/WindowTypesGolden.h"

#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One family's golden rows as a half-open pointer range; the name appears in failure messages and
// in the duplicate check.
struct Family
{
  const char* name;
  const zantest::TypeRecordGolden* begin;
  const zantest::TypeRecordGolden* end;
};

// The macro stringizes its argument and pastes it into the table name, so ZAN_FAMILY(Audio)
// becomes Family{"Audio", std::begin(zantest::kAudioTypesGolden),
// std::end(zantest::kAudioTypesGolden)}.
#define ZAN_FAMILY(name) Family{#name, std::begin(zantest::k##name##TypesGolden), std::end(zantest::k##name##TypesGolden)}
// The order here decides which family is reported as the first holder when a type appears in two
// families.
const Family kFamilies[] = {ZAN_FAMILY(Audio), ZAN_FAMILY(Interface), ZAN_FAMILY(Core),    ZAN_FAMILY(View),
                            ZAN_FAMILY(Window), ZAN_FAMILY(Logic),   ZAN_FAMILY(Text),    ZAN_FAMILY(Frame),
                            ZAN_FAMILY(Control), ZAN_FAMILY(Preset), ZAN_FAMILY(Surface), ZAN_FAMILY(Selector),
                            ZAN_FAMILY(LayerRuler)};
#undef ZAN_FAMILY

// Name to kind ("A", "E0", "E1") of a record.
using Names = std::map<std::string, std::string>;

// Attribute handlers are walked first and events second, so an event with the same key as an
// attribute replaces its "A". An event whose form is 0 with only plain set gives "E0", form 1 with
// only withParams set gives "E1", and anything else, such as form 0 with both set, gives
// "inconsistent".
Names namesOf(const zan::CObjectClass* record)
{
  Names names;
  for (auto* n = record->attrHandlers.first(); n; n = record->attrHandlers.next(n))
    names[zantest::text(n->key)] = "A";
  for (auto* n = record->events.first(); n; n = record->events.next(n)) {
    const zan::CEventHandler& h = n->value;
    // The form and the one handler it calls must agree.
    const bool consistent = h.form == 0 ? (h.plain && !h.withParams) : (h.form == 1 && h.withParams && !h.plain);
    names[zantest::text(n->key)] = consistent ? (h.form == 0 ? "E0" : "E1") : "inconsistent";
  }
  return names;
}

// The stub bound to a name, as an opaque pointer.
const void* stubOf(const zan::CObjectClass* record, const std::string& name)
{
  // Attributes are looked up before events, so a name present in both yields the attribute's stub.
  // The pointers are only compared for identity and never called.
  if (const auto* a = record->attrHandlers.find(name.c_str()))
    return reinterpret_cast<const void*>(a->value);
  if (const auto* e = record->events.find(name.c_str()))
    return e->value.form == 0 ? reinterpret_cast<const void*>(e->value.plain)
                              : reinterpret_cast<const void*>(e->value.withParams);
  // A null result means the name is in neither map; the tests use that to mean "not the base's".
  return nullptr;
}

using TypeRecords = zantest::ProductTypesWorld;

// Each registered type has exactly one golden row, and each row's type is
// registered.
TEST_F(TypeRecords, EveryTypeHasOneGoldenRow)
{
  // Maps each type string to the first family whose rows list it.
  std::map<std::string, std::string> familyOf;
  for (const Family& f : kFamilies)
    for (const auto* row = f.begin; row != f.end; ++row) {
      // emplace fails on a repeat, and the message then reads the earlier family back from the
      // map.
      EXPECT_TRUE(familyOf.emplace(row->type, f.name).second) << row->type << " in " << familyOf[row->type] << " and " << f.name;
      // The check runs in both directions: each golden row must be found in the registry, and
      // below, each registered row must have a golden row.
      EXPECT_NE(zan::CCreatorRegistry::find(row->type), nullptr) << row->type;
    }
  // Each creator table ends at the first row whose create is null.
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    for (const zan::CCreatorEntry* row = table; row->create; ++row)
      EXPECT_EQ(familyOf.count(row->typeString), 1u) << row->typeString << " has no golden row";
}

// The expected map starts as the base record's names and kinds, and the row's own entries are then
// merged over it.
TEST_F(TypeRecords, RecordsHoldTheBasesNamesAndTheirOwn)
{
  for (const Family& f : kFamilies)
    for (const auto* row = f.begin; row != f.end; ++row) {
      SCOPED_TRACE(std::string(f.name) + " " + row->type);
      const zan::CCreator* creator = zan::CCreatorRegistry::find(row->type);
      ASSERT_NE(creator, nullptr);
      Names expected;
      const zan::CObjectClass* baseRecord = nullptr;
      // With no base, the type may hold only the names its own row lists.
      if (row->base) {
        const zan::CCreator* base = zan::CCreatorRegistry::find(row->base);
        ASSERT_NE(base, nullptr) << row->base;
        baseRecord = base->record;
        expected = namesOf(baseRecord);
      }
      // row->names is a whitespace-separated list of "name=kind" entries, where a trailing "!"
      // marks a name the type binds again. For example, "width=A!" gives name "width", kind "A"
      // and rebound true.
      std::istringstream own(row->names);
      for (std::string entry; own >> entry;) {
        const size_t eq = entry.find('=');
        // An entry without '=' stops this test at once.
        ASSERT_NE(eq, std::string::npos) << entry;
        const std::string name = entry.substr(0, eq);
        std::string kind = entry.substr(eq + 1);
        const bool rebound = !kind.empty() && kind.back() == '!';
        if (rebound) {
          kind.pop_back();
          ASSERT_NE(baseRecord, nullptr) << entry;
          // A rebound name must already be in the base and must now point at a different stub.
          EXPECT_NE(stubOf(baseRecord, name), nullptr) << name << " is not the base's";
          EXPECT_NE(stubOf(creator->record, name), stubOf(baseRecord, name)) << name << " keeps the base's stub";
        } else {
          // A name without "!" may not restate a base name with the same kind. The same name with
          // a different kind passes and replaces the base's kind below.
          EXPECT_EQ(expected.count(name) && expected[name] == kind, false) << name << " is the base's already";
        }
        expected[name] = kind;
      }
      // The maps must be equal, so the record has no extra names, no missing names and no
      // differing kinds.
      EXPECT_EQ(namesOf(creator->record), expected);
      // What the type does not bind again runs the base's very stub.
      if (baseRecord)
        for (const auto& name : namesOf(baseRecord))
          if (std::string(row->names).find(name.first + "=") == std::string::npos) {
            // Equal pointers show that the derived record reuses the base's stub rather than
            // binding a copy.
            EXPECT_EQ(stubOf(creator->record, name.first), stubOf(baseRecord, name.first)) << name.first;
          }
    }
}

// Only rows with a start callback are checked. Each object is built by its registered creator,
// handed to the callback and then deleted by the test.
TEST_F(TypeRecords, NewObjectsStartAsTheirFamiliesSay)
{
  for (const Family& f : kFamilies)
    for (const auto* row = f.begin; row != f.end; ++row) {
      if (!row->start)
        continue;
      SCOPED_TRACE(std::string(f.name) + " " + row->type);
      const zan::CCreator* creator = zan::CCreatorRegistry::find(row->type);
      ASSERT_NE(creator, nullptr);
      zan::CObject* made = creator->create();
      ASSERT_NE(made, nullptr);
      row->start(made);
      delete made;
    }
}

} // namespace
