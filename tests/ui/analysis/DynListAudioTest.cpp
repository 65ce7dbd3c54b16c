// The export-slot list: items over the slot parameter's range titled by the
// exchange's slot names, import lists, colour markers, the slot name
// options, the required parameter and the activity that gates the items.

#include "Sources/UI/Analysis/DynListAudioExportSlots.h"
#include "Sources/UI/Logic/UIParam.h"
#include "tests/ui/analysis/SpectrumTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using analysistest::EventCounter;
using zantest::firstLine;
using zantest::text;
using Strings = std::vector<std::string>;

class DynListAudioTest : public analysistest::SpectrumWorld
{
protected:
  void SetUp() override
  {
    SpectrumWorld::SetUp();
    // Slot parameter described with a range of 0 to 3. Item values cover the whole range, and
    // value v stands for slot v-1.
    describedParam("plugin.modMain.slot", "Slot", "0", "3", "0", "shared::real", true);
    bridge("slot-bridge", "plugin.modMain.slot");
  }

  // Swatch index 4 is named "Red". This is the colour that a slot name option opt1=4 picks.
  std::vector<std::pair<int, std::string>> swatchColours() const override { return {{4, "Red"}}; }

  // Builds the list as the loader would. The export-slot parameter is left out when withParam is
  // false, so the required-parameter check can run. A setup report goes into failure when one is
  // given.
  zan::CDynListAudioExportSlots* slots(const char* name, bool import, bool withParam = true, std::string* failure = nullptr)
  {
    std::vector<std::pair<const char*, const char*>> params;
    if (withParam)
      params.push_back({"ui-param-export-slot", "ui.slot-bridge"});
    return dynamic_cast<zan::CDynListAudioExportSlots*>(
        makeWithParams(editor.top, "test:dynlist-export-slots", name,
                       {{"color-swatch", "ui.swatch"}, {"is-import", import ? "1" : "0"}}, params, failure));
  }

  // "title=value[!]" per item, "!" for the cache flag.
  static Strings itemsOf(zan::CDynListAudioExportSlots* list)
  {
    // Clearing the cache makes every call rebuild the titles from the current names and parameter.
    list->itemCache.clear();
    zan::CStringArray titles;
    list->getListItems(0, titles);
    Strings out;
    for (int32_t i = 0; i < titles.count(); ++i) {
      const zan::CDynListItem& r = list->itemRecord(0, i);
      out.push_back(text(titles[i]) + "=" + std::to_string(r.value) + (r.unavailable ? "!" : ""));
    }
    return out;
  }
};

TEST_F(DynListAudioTest, ItemsOverTheSlotRange)
{
  slotNames({{0, "Bus A"}, {2, "Bus C"}});
  // The export list shows every value. Named slots carry the flag and unnamed ones show their
  // number. The import list keeps only named slots.
  EXPECT_EQ(itemsOf(slots("export", false)), (Strings{"---=0", "Bus A=1!", "2=2", "Bus C=3!"}));
  EXPECT_EQ(itemsOf(slots("import", true)), (Strings{"---=0", "Bus A=1", "Bus C=3"}));
  zan::CDynListAudioExportSlots* compact = slots("compact", false);
  compact->compactTitles = true;
  // Compact titles reduce export items to numbers, while the import list keeps its names.
  EXPECT_EQ(itemsOf(compact), (Strings{"---=0", "1=1", "2=2", "3=3"}));
  zan::CDynListAudioExportSlots* compactImport = slots("compact-import", true);
  compactImport->compactTitles = true;
  EXPECT_EQ(itemsOf(compactImport), (Strings{"---=0", "Bus A=1", "Bus C=3"}));
  // Without the exchange every slot is unnamed.
  zan::CDynListAudioExportSlots* list = slots("export-alone", false);
  // With the exchange destroyed, the list that was made earlier falls back to numbered titles.
  zan::CObject::destroyObject(exchange);
  exchange = nullptr;
  EXPECT_EQ(itemsOf(list), (Strings{"---=0", "1=1", "2=2", "3=3"}));
}

TEST_F(DynListAudioTest, ColourMarkersAndSlotNameOptions)
{
  // Options follow backquotes in the slot name. "x" is not a number and reads as -1. "$10" reads
  // as 16. For "`Bus C``…" the leading and doubled backquotes still leave the name "Bus C".
  slotNames({{0, "Bus A`opt1=4"}, {1, "Bus B`opt1=x`opt2=7"}, {2, "`Bus C``opt2=$10`opt1=9"}});
  EXPECT_EQ(itemsOf(slots("export", false)),
            (Strings{"---=0", "Bus A [IMG=is.button#Color:Red]=1!", "Bus B=2!", "Bus C [IMG=is.button#Color:]=3!"}));
  struct Case
  {
    int32_t slot;
    const char* name;
    int32_t opt1, opt2;
  };
  // Slot 5 has no name, so it yields an empty name and -1 for both options.
  const Case cases[] = {{0, "Bus A", 4, -1}, {1, "Bus B", -1, 7}, {2, "Bus C", 9, 16}, {5, "", -1, -1}};
  for (const Case& c : cases) {
    zan::CString name;
    int32_t opt1 = 0, opt2 = 0;
    zan::CDynListAudioExportSlots::getSlotNameOptions(exchange, c.slot, name, &opt1, &opt2);
    EXPECT_EQ(text(name), c.name) << c.slot;
    EXPECT_EQ(opt1, c.opt1) << c.slot;
    EXPECT_EQ(opt2, c.opt2) << c.slot;
  }
  zan::CString name;
  // A null exchange gives an empty name, and null option pointers are accepted.
  zan::CDynListAudioExportSlots::getSlotNameOptions(nullptr, 0, name, nullptr, nullptr);
  EXPECT_EQ(text(name), "");
  slotNames({{0, "Plain"}});
  zan::CDynListAudioExportSlots::getSlotNameOptions(exchange, 0, name, nullptr, nullptr);
  EXPECT_EQ(text(name), "Plain");
}

TEST_F(DynListAudioTest, ActivityNamesAndValuesTellTheUsers)
{
  zan::CDynListAudioExportSlots* list = slots("export", false);
  EXPECT_TRUE(list->isAllActive());
  EventCounter* updates = counter(list, "dynamic-list-updated");
  slotNames({{0, "Bus A"}});
  EXPECT_EQ(updates->take(), 1);
  dynamic_cast<zan::CParamBridge*>(ui->findChild("slot-bridge"))->setPlainValues(0, 0, value(2.0));
  // Setting the slot value can announce the update more than once, so only a lower bound is
  // checked.
  EXPECT_GE(updates->take(), 1);
  // The parameter goes: no items, and the users hear of it once.
  set(ui->findChild("slot-bridge"), "param", "plugin.modMain.nothing-here");
  pull();
  // The parameter notices when it is next read.
  EXPECT_FALSE(dynamic_cast<zan::CUIParam*>(list->findChild("ui-param-export-slot"))->isActive());
  EXPECT_FALSE(list->isAllActive());
  EXPECT_EQ(updates->take(), 1);
  EXPECT_EQ(itemsOf(list), Strings{});
}

TEST_F(DynListAudioTest, RequiredParameterAndEmptyRange)
{
  std::string failure;
  slots("bare", false, false, &failure);
  // Without the export-slot parameter, the list's setup fails with this message.
  EXPECT_NE(failure.find("Required UI parameter 'ui-param-export-slot' is not attached."), std::string::npos) << failure;
  // A range whose minimum (3) lies above its maximum (0.4) leaves no slot values, so the list has
  // no items.
  describedParam("plugin.modMain.upside", "Upside", "3", "0.4", "0", "shared::real", true);
  bridge("upside-bridge", "plugin.modMain.upside");
  zan::CDynListAudioExportSlots* list = dynamic_cast<zan::CDynListAudioExportSlots*>(
      makeWithParams(editor.top, "test:dynlist-export-slots", "upside", {{"color-swatch", "ui.swatch"}},
                     {{"ui-param-export-slot", "ui.upside-bridge"}}));
  EXPECT_EQ(itemsOf(list), Strings{});
}

} // namespace
