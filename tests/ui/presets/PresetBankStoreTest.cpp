/*
 * Checks the store that keeps preset banks in the local app-data item "shared-banks", and the
 * selection item beside it. Loading replaces the held banks only when the item reads whole: a
 * missing item clears them, and a damaged one is reported once and left untouched until the next
 * save overwrites it. A store attached to an empty item name neither reads nor writes. The
 * selection reads as two integers and leaves its outputs untouched on any failure. The request
 * list gives rising ids that are not reused after removal.
 */
#include "Sources/UI/Presets/PresetBankStore.h"
#include "Sources/UI/Presets/PresetRequest.h"

#include "Sources/Core/Objects/AppData.h"
#include "tests/core/AppDataTestUtil.h"
#include "tests/core/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

using zan::CPresetBankStore;
using zan::CString;

// Console texts that hold text: one report per damaged item.
int mentions(ConsoleCapture& console, const std::string& text)
{
  // Counts console lines that contain the text, so each report is counted once even if it names
  // the item twice.
  int n = 0;
  for (const std::string& line : console.texts())
    n += line.find(text) != std::string::npos;
  return n;
}

class PresetBankStoreTest : public ::testing::Test
{
protected:
  // Every test starts with two held banks, "First" with one preset and "Second" empty, before any
  // load.
  void SetUp() override
  {
    store.attach(zan::gAppDataLocal, "shared-banks");
    store.banks().addNew()->setName("First");
    store.banks()[0].addPreset()->setName("plug:One");
    store.banks().addNew()->setName("Second");
  }

  zantest::AppDataWorld world;
  CPresetBankStore store;
};

TEST_F(PresetBankStoreTest, NoItemMeansNoBanksAndSavedBanksReachAnotherStore)
{
  // A missing item clears the held banks: the count goes from 2 to 0.
  store.load(true);
  EXPECT_EQ(store.getBanks().count(), 0);

  store.banks().addNew()->setName("Mine");
  store.banks()[0].addPreset()->setName("plug:One");
  store.save(this);
  CPresetBankStore other;
  other.attach(zan::gAppDataLocal, "shared-banks");
  // A fresh store on the same item sees the saved banks even without forcing a read.
  other.load(false);
  ASSERT_EQ(other.getBanks().count(), 1);
  EXPECT_EQ(other.getBanks()[0].getName(), CString("Mine"));
  ASSERT_EQ(other.getBanks()[0].getPresetCount(), 1);
  EXPECT_EQ(other.getBanks()[0].getPreset(0).getName(), CString("plug:One"));
  // Read back from the file, not only the cache.
  other.load(true);
  EXPECT_EQ(other.getBanks().count(), 1);
}

TEST_F(PresetBankStoreTest, DamagedItemKeepsHeldBanksAndStaysUntilSaved)
{
  // These bytes are written straight into the item in place of a saved bank list, and the load
  // rejects them as damaged.
  const std::string damaged("\x02\x00\x00\x00\x04\x00\x00\x00Pads", 12);
  zan::gAppDataLocal->writeData("shared-banks", zantest::bytes(damaged), nullptr, zan::kAppDataListId);
  {
    ConsoleCapture console;
    store.load(true);
    EXPECT_EQ(mentions(console, "shared-banks"), 1);
  }
  // The held banks survive the failed load, and the damaged bytes are still in the item rather
  // than removed or rewritten.
  ASSERT_EQ(store.getBanks().count(), 2);
  EXPECT_EQ(store.getBanks()[0].getName(), CString("First"));
  zan::CByteBuffer item;
  zan::gAppDataLocal->readData("shared-banks", item, zan::kAppDataListId, true);
  EXPECT_EQ(zantest::str(item), damaged);

  // Saving the held banks replaces the damaged item, so another store then reads both banks.
  store.save(this);
  CPresetBankStore other;
  other.attach(zan::gAppDataLocal, "shared-banks");
  other.load(true);
  EXPECT_EQ(other.getBanks().count(), 2);
}

TEST_F(PresetBankStoreTest, UnattachedStoreNeitherReadsNorWrites)
{
  // With an empty item name, save and load leave the one held bank as it is.
  CPresetBankStore none;
  none.attach(zan::gAppDataLocal, "");
  none.banks().addNew()->setName("Held");
  none.save(this);
  none.load(true);
  EXPECT_EQ(none.getBanks().count(), 1);
}

TEST_F(PresetBankStoreTest, SelectionItem)
{
  // The -7 starting values show whether a read wrote its outputs: a failed read must leave them at
  // -7.
  int32_t bank = -7;
  int32_t preset = -7;
  EXPECT_FALSE(CPresetBankStore::readSelection(*zan::gAppDataLocal, bank, preset));
  CPresetBankStore::writeSelection(*zan::gAppDataLocal, 2, 3, this);
  ASSERT_TRUE(CPresetBankStore::readSelection(*zan::gAppDataLocal, bank, preset));
  EXPECT_EQ(bank, 2);
  EXPECT_EQ(preset, 3);
  // One integer and three integers are both rejected, each with one report that quotes the text.
  for (const char* text : {"2", "2 3 4"}) {
    SCOPED_TRACE(text);
    zan::gAppDataLocal->setString(CPresetBankStore::kSelectionItem, text, this);
    bank = preset = -7;
    ConsoleCapture console;
    EXPECT_FALSE(CPresetBankStore::readSelection(*zan::gAppDataLocal, bank, preset));
    EXPECT_EQ(mentions(console, "'" + std::string(text) + "'"), 1);
    EXPECT_EQ(bank, -7);
    EXPECT_EQ(preset, -7);
  }
}

// Trace: ids 0 and 1 are created, 0 is removed, and the next id is 2, not 0, leaving two requests.
// A new request has all three flags false and bank index 0.
TEST(PresetRequestList, IdsStartAtZeroAndAreNeverReused)
{
  zan::CPresetRequestList requests;
  zan::CPresetRequest& first = requests.create();
  EXPECT_EQ(first.id, 0u);
  EXPECT_FALSE(first.storeInBank || first.savePresetToFile || first.setDefault);
  EXPECT_EQ(first.bankIndex, 0);
  first.presetIndex = 4;
  EXPECT_EQ(requests.create().id, 1u);
  ASSERT_TRUE(requests.remove(0));
  EXPECT_FALSE(requests.remove(0));
  EXPECT_EQ(requests.find(0), nullptr);
  ASSERT_NE(requests.find(1), nullptr);
  EXPECT_EQ(requests.create().id, 2u);
  EXPECT_EQ(requests.count(), 2);
}

} // namespace
