// The preset store list: its lists by id in both modes, what picking an
// item sends, and how it follows its stores.

#include "Sources/UI/Presets/DynListPresets.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/presets/PresetObjectsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using zantest::firstLine;
using zantest::text;

// Builds CDynListPresets objects below the editor on stores written to the local app data; items
// reads a list's titles, and pick sends an activation and returns what the log recorded.
class DynListPresetsTest : public zantest::PresetObjectsWorld
{
protected:
  void SetUp() override
  {
    PresetObjectsWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:dynlist-presets", &zan::CDynListPresets::createObject, &zan::CDynListPresets::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }
  // Both store items are emptied after each test, so banks written by one test never reach the
  // next.
  void TearDown() override
  {
    for (const char* item : {"shared-banks", "user-banks"})
      zan::gAppDataLocal->writeData(zan::CString(item), zan::CByteBuffer(), nullptr, zan::kAppDataRawId);
    PresetObjectsWorld::TearDown();
  }

  // Banks of presets named "tbqz:<name>", written as the item name.
  static void storeBanks(const char* item, const std::vector<std::pair<const char*, Lines>>& banks)
  {
    // A store attached to the item and saved writes every bank at once; each preset carries one
    // "time" entry of 3.
    zan::CPresetBankStore store;
    store.attach(zan::gAppDataLocal, item);
    for (const auto& b : banks) {
      zan::CAudioPresetBank* bank = store.banks().addNew();
      bank->setName(b.first);
      for (const std::string& p : b.second)
        bank->addPresetCopy(preset(("tbqz:" + p).c_str(), {{"time", 3}}));
    }
    store.save(nullptr);
  }

  // Bank mode shows the bank menu and one list per bank; without it the list joins the shared
  // store and the user store.
  zan::CDynListPresets* make(bool showBanks, const char* registry = "plugin.param-registry")
  {
    Attrs attrs = {{"interface-client", "^interface-client"},
                   {"param-registry", registry},
                   {"store-name", "shared-banks"}};
    if (showBanks)
      attrs.push_back({"is-show-banks", "true"});
    else
      attrs.push_back({"store-name-user", "user-banks"});
    auto* list = dynamic_cast<zan::CDynListPresets*>(makeIn(editor, "dynlist-presets", "test:dynlist-presets", attrs));
    tick(); // the registry's names
    // The log is emptied after creation, so pick returns only what the pick itself sent.
    log->take();
    return list;
  }

  // The titles of a list, each marked "!" when disabled.
  static Lines items(zan::CDynListPresets* list, int32_t listId)
  {
    zan::CStringArray titles;
    // The cache is cleared so each call reads the list anew from the stores rather than from an
    // earlier read.
    list->itemCache.clear();
    list->getListItems(listId, titles);
    Lines out;
    for (int32_t i = 0; i < titles.count(); ++i)
      out.push_back((zan::CDynList::getItemFlag(list, listId, i) ? "!" : "") + text(titles[i]));
    return out;
  }

  Lines pick(zan::CDynListPresets* list, int32_t listId, int32_t index)
  {
    zan::CAttrList parameters;
    parameters.findOrAdd("list-id")->value.setString(zan::CString::fromInt(listId));
    parameters.findOrAdd("index")->value.setString(zan::CString::fromInt(index));
    // An error from the event fails the test, but the log is still returned so the case can be
    // checked as well.
    EXPECT_EQ(firstLine(list->runEvent("activate-preset", parameters)), "");
    return log->take();
  }
};

TEST_F(DynListPresetsTest, BankMenuListsBanksProgramsFactoryAndBankPresets)
{
  storeBanks("shared-banks", {{"Mine", {"Big", "Small"}}, {"Empty", {}}});
  zan::CDynListPresets* list = make(true);
  ASSERT_NE(list, nullptr);

  EXPECT_EQ(list->getListItemFlags(-1, 0), 0);
  // List 0 is the menu: two fixed entries, then the stored banks in order; each entry's flag is i
  // + 1, the id of the list it opens, while other lists give -1.
  EXPECT_EQ(items(list, 0), (Lines{"Session Bank", "Factory ROM", "Mine", "Empty"}));
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(list->getListItemFlags(0, i), i + 1);
  EXPECT_EQ(list->getListItemFlags(1, 0), -1);
  EXPECT_EQ(list->getListItemFlags(3, 0), -1);
  // Lists 1 and 2 show the registry's two names; list 3 onward are the stored banks, so "Empty" at
  // id 4 is an empty list and id 5 is past the last bank.
  EXPECT_EQ(items(list, 1), (Lines{"Default", "Hall"}));
  EXPECT_EQ(items(list, 2), (Lines{"Default", "Hall"}));
  EXPECT_EQ(items(list, 3), (Lines{"Big", "Small"}));
  EXPECT_EQ(items(list, 4), Lines{});
  // An id past the last list gives one disabled item that reports the id.
  EXPECT_EQ(items(list, 5), (Lines{"!Invalid list identifier 5"}));
  EXPECT_EQ(items(list, 40), (Lines{"!Invalid list identifier 40"}));

  EXPECT_EQ(list->getListSelection(1), 0);
  // Picking program 1 sends it, and after a tick the selection of list 1 follows; list 2 has no
  // selection.
  EXPECT_EQ(pick(list, 1, 1), (Lines{"program 1"}));
  tick();
  EXPECT_EQ(list->getListSelection(1), 1);
  EXPECT_EQ(list->getListSelection(2), -1);
}

TEST_F(DynListPresetsTest, PickingAnItemSendsWhatItsListActivates)
{
  storeBanks("shared-banks", {{"Mine", {"Big", "Small"}}, {"Other", {"Far"}}});
  zan::CDynListPresets* list = make(true);
  ASSERT_NE(list, nullptr);
  struct Case
  {
    int32_t listId, index;
    Lines sent;
  };
  // Index 2 in a two-preset bank, list 5 past the banks, the menu list 0, list -1 and a negative
  // index all send nothing; every activation names group -1.
  const Case cases[] = {
      {1, 0, {"program 0"}},         {2, 1, {"factory 1"}},  {3, 1, {"activate tbqz:Small g-1"}},
      {4, 0, {"activate tbqz:Far g-1"}}, {3, 2, {}},          {5, 0, {}},
      {0, 0, {}},                    {-1, 0, {}},            {3, -1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick(list, c.listId, c.index), c.sent) << c.listId << " " << c.index;
}

TEST_F(DynListPresetsTest, FlatListJoinsTheUserStoreAfterASeparator)
{
  storeBanks("shared-banks", {{"Mine", {"Big", "Small"}}});
  storeBanks("user-banks", {{"User", {"Own"}}});
  zan::CDynListPresets* list = make(false);
  ASSERT_NE(list, nullptr);
  // Flat mode joins the shared presets, one separator item (the image title) and the user presets
  // into list 0, and list 1 is empty.
  EXPECT_EQ(items(list, 0), (Lines{"Big", "Small", "[IMG=is.button#HR:Action]", "Own"}));
  EXPECT_EQ(items(list, 1), Lines{});
  EXPECT_EQ(list->getListItemFlags(0, 0), -1);
  EXPECT_EQ(list->getListSelection(1), -1);
  // List id 7 still picks from the joined list here: index 1 activates the shared preset Small.
  EXPECT_EQ(pick(list, 7, 1), (Lines{"activate tbqz:Small g-1"}));
  EXPECT_EQ(pick(list, 0, 2), Lines{}); // the separator
  EXPECT_EQ(pick(list, 0, 3), (Lines{"activate tbqz:Own g-1"}));
  EXPECT_EQ(pick(list, 0, 4), Lines{});

  // A user bank without presets shows no separator; no shared bank shows nothing.
  storeBanks("user-banks", {{"User", {}}});
  // The tick lets the list follow the store write.
  tick();
  EXPECT_EQ(items(list, 0), (Lines{"Big", "Small"}));
  storeBanks("user-banks", {{"User", {"Own"}}});
  storeBanks("shared-banks", {});
  tick();
  EXPECT_EQ(items(list, 0), Lines{});
  EXPECT_EQ(pick(list, 0, 0), Lines{});
}

TEST_F(DynListPresetsTest, WithoutARegistryListsOneAndTwoAreEmptyAndNothingIsSent)
{
  storeBanks("shared-banks", {{"Mine", {"Big"}}});
  zan::CDynListPresets* list = make(true, "");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(items(list, 0), (Lines{"Session Bank", "Factory ROM", "Mine"}));
  EXPECT_EQ(items(list, 1), Lines{});
  EXPECT_EQ(items(list, 2), Lines{});
  for (int32_t l : {1, 2, 3})
    EXPECT_EQ(pick(list, l, 0), Lines{}) << l;
}

TEST_F(DynListPresetsTest, StoreWritesAreFollowedAndADamagedItemKeepsTheHeldBanks)
{
  storeBanks("shared-banks", {{"Mine", {"Big"}}});
  zan::CDynListPresets* list = make(true);
  ASSERT_NE(list, nullptr);
  storeBanks("shared-banks", {{"Mine", {"Big"}}, {"New", {"Wide"}}});
  tick();
  EXPECT_EQ(items(list, 0), (Lines{"Session Bank", "Factory ROM", "Mine", "New"}));

  zan::CByteBuffer whole;
  zan::gAppDataLocal->readData(zan::CString("shared-banks"), whole, zan::kAppDataListId, false);
  zan::CWriteSeqBuffer huge;
  EXPECT_EQ(firstLine(huge.writeValue(uint32_t(4000000000u))), "");
  // Two damaged writes: the stored bytes cut short by three, and a buffer holding only the value
  // 4,000,000,000; each must keep the held banks, both the menu and the "New" bank's presets, and
  // print exactly one "are damaged" report.
  for (const zan::CByteBuffer& bad : {zantest::cutBytes(whole, uint32_t(whole.size() - 3)), zantest::bufferOf(huge)}) {
    // A capture per write, so each damaged write is counted on its own.
    ConsoleCapture console;
    zan::gAppDataLocal->writeData(zan::CString("shared-banks"), bad, nullptr, zan::kAppDataListId);
    tick();
    EXPECT_EQ(items(list, 0), (Lines{"Session Bank", "Factory ROM", "Mine", "New"}));
    EXPECT_EQ(items(list, 4), (Lines{"Wide"}));
    int reports = 0;
    for (const std::string& line : console.texts())
      reports += line.find("are damaged") != std::string::npos;
    EXPECT_EQ(reports, 1);
  }
}

TEST_F(DynListPresetsTest, PresetsWhoseRoutingIsNotOfferedAreMarkedWhenAsked)
{
  zan::CPresetBankStore store;
  store.attach(zan::gAppDataLocal, "shared-banks");
  zan::CAudioPresetBank* bank = store.banks().addNew();
  bank->setName("Mine");
  bank->addPresetCopy(preset("tbqz:Plain", {{"time", 3}}));
  zan::CAudioPreset* keyed = bank->addPreset();
  keyed->setName("tbqz:Keyed");
  // Only the keyed preset holds a sidechain-mute entry; with routing checks on and no sidechain it
  // is disabled and shown with "(n/a) ", while with a sidechain it shows plainly.
  keyed->findOrAddEntry("sidechain-mute")->value = zantest::blobOf("x", zan::kParamFloat, {{0, 1}});
  store.save(nullptr);

  struct Case
  {
    const char* sidechain;
    Lines titles;
  };
  const Case cases[] = {{"false", {"Plain", "!(n/a) Keyed"}}, {"true", {"Plain", "Keyed"}}};
  for (const Case& c : cases) {
    // A distinct name per case lets both lists exist below the editor at once.
    auto* list = dynamic_cast<zan::CDynListPresets*>(
        makeIn(editor, (std::string("list-") + c.sidechain).c_str(), "test:dynlist-presets",
               {{"interface-client", "^interface-client"},
                {"store-name", "shared-banks"},
                {"is-show-banks", "true"},
                {"is-check-routing-compatibility", "true"},
                {"is-sidechain", c.sidechain}}));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(items(list, 3), c.titles) << c.sidechain;
  }
}

} // namespace
