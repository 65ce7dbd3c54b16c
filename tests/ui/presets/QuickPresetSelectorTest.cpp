// The quick preset selector: its title rule, its list and the rows' list
// positions, what a pick and a step activate, its two stored-bank items,
// and its preset files through the file dialog.

#include "Sources/UI/Presets/QuickPresetSelector.h"

#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/HangAlarm.h"
#include "tests/ui/presets/FileDialogTestUtil.h"
#include "tests/ui/presets/PresetObjectsTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;
using zantest::firstLine;
using zantest::text;

// The separator row the list shows between the stored bank's names and the user bank's names; the
// tests compare against it verbatim.
const char* const kRule = "[IMG=is.button#HR:Action]";

// The selector opens under editor with both store items pointed at gAppDataLocal. Its file dialog
// goes to a fake chooser, and its preset files go to a folder made for each test.
class QuickPresetSelectorTest : public zantest::PresetObjectsWorld
{
protected:
  void SetUp() override
  {
    PresetObjectsWorld::SetUp();
    // These three objects are made in ui before any selector opens, so each make() call finds them
    // already in place.
    makeIn(ui, "window-shared-data", "ui:window-shared-data", {});
    makeIn(ui, "palette", "ui:dynamic-palette", {});
    makeIn(ui, "global-settings", "ui:global-settings", {});
    // After setChooser, every dialog request lands in chooser.started once loop.runPending() runs,
    // and chooser.reply(n, ...) answers the n-th request.
    zan::CFileDialog::setup();
    zan::CFileDialog::setChooser(&chooser);
    // The process id keeps test processes running at the same time out of each other's folder. The
    // trailing '/' matters because pathOf() and the "path" parameter in perform() append bare file
    // names to it.
    folder = zan::CString(std::string(::testing::TempDir() + "quick-selector-" +
                                      std::to_string(::getpid()) + "/").c_str());
    ASSERT_EQ(std::system(("mkdir -p " + text(folder)).c_str()), 0);
  }
  void TearDown() override
  {
    // Both store items are emptied with raw writes, so banks stored in one test are not read by
    // the next selector through the shared gAppDataLocal.
    for (const char* item : {"quick-presets", "quick-presets-user"})
      zan::gAppDataLocal->writeData(zan::CString(item), zan::CByteBuffer(), nullptr, zan::kAppDataRawId);
    zan::CFileDialog::teardown();
    std::system(("rm -rf " + text(folder)).c_str());
    PresetObjectsWorld::TearDown();
  }

  // One bank of presets named as given, written as the item name.
  static void storeBank(const char* item, const Lines& names)
  {
    zan::CPresetBankStore store;
    store.attach(zan::gAppDataLocal, item);
    zan::CAudioPresetBank* bank = store.banks().addNew();
    bank->setName("Bank");
    for (const std::string& n : names)
      bank->addPresetCopy(preset(n.c_str(), {{"time", 3}}));
    // A selector that is already open sees this write only at the next tick(), not at once (see
    // the store-writes test).
    store.save(nullptr);
  }

  // The defaults give a title parameter, a registry, no forced title and an empty filter.
  struct Options
  {
    bool withTitle = true;
    // An empty registry name gives a selector whose picks, steps and saves do nothing and report
    // nothing.
    const char* registry = "plugin.param-registry";
    const char* forcedTitle = "";
    const char* filter = "";
  };

  // The selector with (when asked) a title parameter showing titleText.
  zan::CQuickPresetSelector* make(const Options& o, const char* titleText = "Hall")
  {
    selector = dynamic_cast<zan::CQuickPresetSelector*>(
        open(editor, "selector", "ui:quick-preset-selector",
             {{"is-root-view", "1"},
              {"interface-client", "^interface-client"},
              {"param-registry", o.registry},
              {"store-name", "quick-presets"},
              {"store-name-user", "quick-presets-user"},
              {"is-x-button-allowed", "true"},
              {"forced-title", o.forcedTitle},
              {"forced-title-filter", o.filter},
              {"preset-file-ext", "ccf"},
              {"preset-file-descr", "Colour files"},
              {"preset-file-defpath", "defpath-quick"}}));
    // open() can give nothing or another type; callers ASSERT_NE on the result before using it.
    if (!selector)
      return nullptr;
    if (o.withTitle)
      title = makeIn(selector, "ui-param-title", "ui:ui-param",
                     {{"is-simple-attr", "true"}, {"shared-attribute-value", titleText}});
    EXPECT_EQ(firstLine(selector->initChilds()), "");
    tick();
    log->take();
    return selector;
  }

  // log->take() discards whatever destroying the selector sent, so the next make() starts with an
  // empty log.
  void drop()
  {
    zan::CObject::destroyObject(selector);
    selector = nullptr;
    log->take();
  }

  // The notify flag is true, and the tests read shownTitle() straight after without a tick, so the
  // title must follow at once.
  void showTitle(const char* t)
  {
    ASSERT_EQ(firstLine(title->setAttribute(zan::CString("shared-attribute-value"), zan::CString(t), true)), "");
  }
  std::string shownTitle() const { return text(selector->getAttrString("title")); }

  // Only list 0 has rows; list 1 stays empty (checked in the first test).
  Lines items()
  {
    zan::CStringArray titles;
    selector->getListItems(0, titles);
    Lines out;
    for (int32_t i = 0; i < titles.count(); ++i)
      out.push_back(text(titles[i]));
    return out;
  }

  // "<list> <index>" of a row's parameters; "" when it has none.
  std::string rowPosition(int32_t listId, int32_t row)
  {
    zan::CStringMap params;
    EXPECT_EQ(firstLine(selector->getListItemParams(listId, row, params)), "");
    const zan::CStringMap::Node* list = params.find(zan::CString("selected-list"));
    const zan::CStringMap::Node* index = params.find(zan::CString("selected-index"));
    if (!list || !index)
      return params.count() == 0 ? "" : "?";
    return text(list->value) + " " + text(index->value);
  }

  // Runs "popup-result" with the row's position; what the base was sent.
  Lines pick(const char* list, const char* index, std::string* report = nullptr)
  {
    zan::CAttrList parameters;
    parameters.findOrInsert("selected-list")->value.setString(list);
    parameters.findOrInsert("selected-index")->value.setString(index);
    const std::string r = firstLine(selector->runEvent(zan::CString("popup-result"), parameters));
    if (report)
      *report = r;
    else
      EXPECT_EQ(r, "");
    return log->take();
  }

  // xbutton 1 steps to the next entry and 2 to the previous one, through the mouse handler rather
  // than selectNextItem().
  Lines step(int32_t xbutton)
  {
    zan::CAttrList parameters;
    parameters.findOrInsert("xbutton")->value.setInt(xbutton);
    EXPECT_EQ(firstLine(selector->onMouseXbuttonRelease(parameters)), "");
    return log->take();
  }

  // Runs a file-dialog result event as the dialog delivers it.
  std::string perform(const char* event, const std::string& fileName)
  {
    zan::CAttrList parameters;
    parameters.findOrInsert("filename")->value.setString(fileName.c_str());
    parameters.findOrInsert("path")->value.setString(folder);
    return firstLine(selector->runEvent(zan::CString(event), parameters));
  }
  std::string pathOf(const std::string& fileName) const { return text(folder) + fileName; }

  zantest::FakeChooser chooser;
  zan::CString folder;
  zan::CQuickPresetSelector* selector = nullptr;
  zan::CObject* title = nullptr;
};

TEST_F(QuickPresetSelectorTest, ListsPresetsThenARuleAndTheUserPresets)
{
  storeBank("quick-presets", {"tbqz:Default", "tbqz:Hall: Big", "Plain"});
  ASSERT_NE(make({}), nullptr);
  // Only the part after the first ':'; a name without one whole; no rule
  // while the user list is empty.
  EXPECT_EQ(items(), (Lines{"Default", "Hall: Big", "Plain"}));

  // This store write comes after make(), so it appears only after the tick(). With a non-empty
  // user list, the rule row appears between the two lists.
  storeBank("quick-presets-user", {"tbqz:Own", "tbqz:Other"});
  tick();
  EXPECT_EQ(items(), (Lines{"Default", "Hall: Big", "Plain", kRule, "Own", "Other"}));
  struct Case
  {
    int32_t listId, row;
    const char* position;
  };
  // With 3 store names, row 3 is the rule, which gives index -1. Row 5 maps to user index 5 - 3 -
  // 1 = 1. A negative row, list 1 and list -1 give no parameters.
  const Case cases[] = {{0, 0, "preset-list 0"},      {0, 2, "preset-list 2"},       {0, 3, "preset-list-user -1"},
                        {0, 4, "preset-list-user 0"}, {0, 5, "preset-list-user 1"},  {0, -1, ""},
                        {1, 0, ""},                   {-1, 0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(rowPosition(c.listId, c.row), c.position) << c.listId << " " << c.row;
  zan::CStringArray other;
  selector->getListItems(1, other);
  EXPECT_EQ(other.count(), 0);
}

TEST_F(QuickPresetSelectorTest, TitleFollowsTheParameterUnlessTheForcedFilterMatches)
{
  struct Case
  {
    const char* forced;
    const char* filter;
    const char* value;
    const char* shown;
  };
  // '*' matches any tail and '?' matches one character. So "Off*" takes "Off" and "Off 2" but not
  // "Of", and "?all" takes "Hall" but not "Halls". When the forced title is empty, nothing
  // replaces the parameter's value.
  const Case cases[] = {
      {"X", "Off*", "Off 2", "X"},   {"X", "Off*", "Off", "X"},     {"X", "Off*", "Hall", "Hall"},
      {"X", "Off*", "Of", "Of"},     {"", "Off*", "Off 2", "Off 2"}, {"X", "?all", "Hall", "X"},
      {"X", "?all", "Halls", "Halls"},
  };
  for (const Case& c : cases) {
    Options o;
    o.forcedTitle = c.forced;
    o.filter = c.filter;
    // The selector starts at "Default" and is then changed, so each case checks the title's
    // reaction to a change made after creation.
    ASSERT_NE(make(o, "Default"), nullptr);
    showTitle(c.value);
    EXPECT_EQ(shownTitle(), c.shown) << c.forced << " " << c.filter << " " << c.value;
    drop();
  }

  // The title follows the forced title's own changes too; without a title
  // parameter it is the forced title.
  Options o;
  o.forcedTitle = "X";
  o.filter = "Off*";
  ASSERT_NE(make(o, "Off 1"), nullptr);
  EXPECT_EQ(shownTitle(), "X");
  // "Off 1" does not match "On*", so the parameter's own value shows again.
  ASSERT_EQ(firstLine(selector->setAttribute(zan::CString("forced-title-filter"), zan::CString("On*"), true)), "");
  EXPECT_EQ(shownTitle(), "Off 1");
  drop();
  o.withTitle = false;
  ASSERT_NE(make(o), nullptr);
  EXPECT_EQ(shownTitle(), "X");
}

TEST_F(QuickPresetSelectorTest, APickActivatesThatPresetOfTheListsFirstBank)
{
  storeBank("quick-presets", {"tbqz:Default", "tbqz:Hall"});
  storeBank("quick-presets-user", {"tbqz:Own"});
  ASSERT_NE(make({}), nullptr);
  struct Case
  {
    const char* list;
    const char* index;
    Lines sent;
  };
  // Any list name other than "preset-list-user" picks from the store list, so "something" 0 gives
  // the first store preset. The rule row, rows past either end and a non-numeric index send
  // nothing. Activation keeps the full name, prefix included, unlike the shown rows.
  const Case cases[] = {
      {"preset-list", "1", {"activate tbqz:Hall g0"}},
      {"preset-list-user", "0", {"activate tbqz:Own g0"}},
      {"something", "0", {"activate tbqz:Default g0"}},
      {"preset-list-user", "-1", {}}, // the rule
      {"preset-list", "2", {}},
      {"preset-list-user", "1", {}},
      {"preset-list", "one", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick(c.list, c.index), c.sent) << c.list << " " << c.index;
}

TEST_F(QuickPresetSelectorTest, WithoutTitleRegistryOrBankNothingIsActivated)
{
  storeBank("quick-presets", {"tbqz:Default", "tbqz:Hall"});
  Options noTitle;
  noTitle.withTitle = false;
  ASSERT_NE(make(noTitle), nullptr);
  std::string report;
  // Without a title parameter, both the pick and selectNextItem() fail with the same report rather
  // than silently.
  EXPECT_EQ(pick("preset-list", "1", &report), Lines{});
  EXPECT_EQ(report, "No 'title' parameter.");
  EXPECT_EQ(firstLine(selector->selectNextItem(1, true)), "No 'title' parameter.");
  drop();

  Options noRegistry;
  noRegistry.registry = "";
  ASSERT_NE(make(noRegistry), nullptr);
  EXPECT_EQ(pick("preset-list", "1"), Lines{});
  EXPECT_EQ(step(1), Lines{});
  // With no registry, a save with a file name neither reports nor leaves a pending save.
  EXPECT_EQ(perform("perform-save-preset", "x.ccf"), "");
  EXPECT_EQ(selector->pendingSaves(), 0);
  drop();

  storeBank("quick-presets", {});
  // The raw empty write leaves the item with no readable bank, so the selector has no names at
  // all.
  zan::gAppDataLocal->writeData(zan::CString("quick-presets"), zan::CByteBuffer(), nullptr, zan::kAppDataRawId);
  ASSERT_NE(make({}), nullptr);
  EXPECT_EQ(items(), Lines{});
  EXPECT_EQ(pick("preset-list", "0"), Lines{});
  // With no names a step still runs the popup result, which does nothing.
  EXPECT_EQ(step(1), Lines{});
  // The empty step leaves the current index at 0.
  EXPECT_EQ(selector->currentIndex(), 0);
}

TEST_F(QuickPresetSelectorTest, StepsStartAtTheTitlesEntryAndWrapAcrossBothLists)
{
  storeBank("quick-presets", {"tbqz:Default", "tbqz:Hall", "tbqz:Plate"});
  storeBank("quick-presets-user", {"tbqz:Own"});
  ASSERT_NE(make({}), nullptr);
  struct Case
  {
    const char* shown;
    int32_t xbutton; // 1 next, 2 previous
    Lines sent;
  };
  // A step starts from the entry whose name equals the shown title. Next from "Plate" crosses into
  // the user list and skips the rule, and next from "Own" wraps to "Default". A title naming no
  // entry acts like the first entry: next gives "Hall" and previous wraps to "Own".
  const Case cases[] = {
      {"Hall", 1, {"activate tbqz:Plate g0"}},   {"Plate", 1, {"activate tbqz:Own g0"}},
      {"Own", 1, {"activate tbqz:Default g0"}},  {"Default", 2, {"activate tbqz:Own g0"}},
      {"Own", 2, {"activate tbqz:Plate g0"}},    {"Nothing", 1, {"activate tbqz:Hall g0"}},
      {"Nothing", 2, {"activate tbqz:Own g0"}},
  };
  for (const Case& c : cases) {
    showTitle(c.shown);
    EXPECT_EQ(step(c.xbutton), c.sent) << c.shown << " " << c.xbutton;
  }
}

TEST_F(QuickPresetSelectorTest, StoreWritesAreFollowedAndDamagedItemsKeepTheListsHeld)
{
  storeBank("quick-presets", {"tbqz:Default", "tbqz:Hall"});
  storeBank("quick-presets-user", {"tbqz:Own"});
  ASSERT_NE(make({}), nullptr);
  storeBank("quick-presets-user", {"tbqz:Own", "tbqz:New"});
  // Before the tick, the list still shows the bank held since make().
  EXPECT_EQ(items(), (Lines{"Default", "Hall", kRule, "Own"}));
  tick();
  EXPECT_EQ(items(), (Lines{"Default", "Hall", kRule, "Own", "New"}));

  // Each item gets two damaged writes: the good bytes cut three short, and a buffer holding only
  // one huge 32-bit value. After either one, the lists read earlier stay in use, picks still work,
  // and exactly one "are damaged" line is printed.
  for (const char* item : {"quick-presets", "quick-presets-user"}) {
    zan::CByteBuffer whole;
    zan::gAppDataLocal->readData(zan::CString(item), whole, zan::kAppDataListId, false);
    zan::CWriteSeqBuffer huge;
    EXPECT_EQ(firstLine(huge.writeValue(uint32_t(4000000000u))), "");
    for (const zan::CByteBuffer& bad :
         {zantest::cutBytes(whole, uint32_t(whole.size() - 3)), zantest::bufferOf(huge)}) {
      ConsoleCapture console;
      zan::gAppDataLocal->writeData(zan::CString(item), bad, nullptr, zan::kAppDataListId);
      tick();
      EXPECT_EQ(items(), (Lines{"Default", "Hall", kRule, "Own", "New"})) << item;
      EXPECT_EQ(pick("preset-list-user", "1"), (Lines{"activate tbqz:New g0"})) << item;
      int reports = 0;
      for (const std::string& line : console.texts())
        reports += line.find("are damaged") != std::string::npos;
      EXPECT_EQ(reports, 1) << item;
    }
    // The good bytes are put back and ticked in, so the next item's damaged writes are compared
    // against intact lists.
    zan::gAppDataLocal->writeData(zan::CString(item), whole, nullptr, zan::kAppDataListId);
    tick();
  }
}

TEST_F(QuickPresetSelectorTest, SaveProposesTheTitleAndWritesOnePresetBlockUnderRequestOne)
{
  ASSERT_NE(make({}, "Hall"), nullptr);
  ASSERT_EQ(firstLine(selector->runEvent(zan::CString("save-preset"))), "");
  loop.runPending();
  // The request reaches the chooser only after the loop runs. It proposes the shown title as the
  // file name and offers the extension and description given to make().
  ASSERT_EQ(chooser.started.size(), 1u);
  const zan::CFileChooserRequest& asked = chooser.started[0].request;
  EXPECT_EQ(asked.mode, zan::CFileChooserRequest::kSave);
  EXPECT_EQ(asked.fileName, "Hall");
  ASSERT_EQ(asked.fileTypes.size(), 1u);
  EXPECT_EQ(asked.fileTypes[0], (std::pair<std::string, std::string>{"ccf", "Colour files"}));

  // The request goes out with id 1: an answer under that id is written.
  chooser.reply(0, zan::CFileChooserAnswer::kChosen, {pathOf("mine.ccf")});
  loop.runPending();
  ASSERT_EQ(selector->pendingSaves(), 1);
  zan::CAudioPreset answer = preset("tbqz:Answer", {{"time", 5}});
  // Preset data under an id other than the pending request's id is ignored and leaves the save
  // waiting.
  EXPECT_EQ(firstLine(selector->onPresetData(7, answer)), "");
  EXPECT_EQ(selector->pendingSaves(), 1);
  EXPECT_EQ(firstLine(selector->onPresetData(1, answer)), "");
  EXPECT_EQ(selector->pendingSaves(), 0);
  zan::CAudioPreset read;
  ASSERT_TRUE(zan::CPresetFiles::readPresetFile(zan::CString(pathOf("mine.ccf").c_str()), "tbqz", "", read));
  EXPECT_EQ(text(read.getName()), "tbqz:Answer");
  // The registry's own answer to request 1 finds nothing left to do.
  tick();
  ASSERT_TRUE(zan::CPresetFiles::readPresetFile(zan::CString(pathOf("mine.ccf").c_str()), "tbqz", "", read));
  EXPECT_EQ(text(read.getName()), "tbqz:Answer");

  // The next save is request 2, answered by the registry itself; an empty
  // file name asks nothing.
  EXPECT_EQ(perform("perform-save-preset", ""), "");
  EXPECT_EQ(selector->pendingSaves(), 0);
  EXPECT_EQ(perform("perform-save-preset", "current.ccf"), "");
  tick();
  EXPECT_EQ(selector->pendingSaves(), 0);
  // Only that the file reads back is checked, not which preset the registry put in it.
  EXPECT_TRUE(zan::CPresetFiles::readPresetFile(zan::CString(pathOf("current.ccf").c_str()), "tbqz", "", read));
}

TEST_F(QuickPresetSelectorTest, AFailedWriteIsReportedAndKeepsItsRequest)
{
  ASSERT_NE(make({}), nullptr);
  // The chosen folder does not exist, so the write of request 1 fails when its data arrives.
  EXPECT_EQ(perform("perform-save-preset", "no-such-folder/keep.ccf"), "");
  zan::CAudioPreset answer = preset("tbqz:Answer", {{"time", 5}});
  const std::string report = firstLine(selector->onPresetData(1, answer));
  EXPECT_NE(report.find("Unable to open file"), std::string::npos) << report;
  // The failed write is reported in the return value, and the request stays pending.
  EXPECT_EQ(selector->pendingSaves(), 1);
}

TEST_F(QuickPresetSelectorTest, LoadActivatesAFileAndReportsWhatCannotBeUsed)
{
  ASSERT_NE(make({}), nullptr);
  ASSERT_EQ(firstLine(selector->runEvent(zan::CString("load-preset"))), "");
  loop.runPending();
  ASSERT_EQ(chooser.started.size(), 1u);
  EXPECT_EQ(chooser.started[0].request.mode, zan::CFileChooserRequest::kOpen);
  EXPECT_EQ(chooser.started[0].request.fileName, "");

  // One preset carries the prefix the reads below ask for and one does not. cut.ccf receives the
  // first half of own.ccf's bytes.
  const zan::CAudioPreset own = preset("tbqz:Hall", {{"time", 4}});
  const zan::CAudioPreset foreign = preset("QMUS:Blue", {{"time", 4}});
  ASSERT_EQ(firstLine(zan::CPresetFiles::writePresetFile(zan::CString(pathOf("own.ccf").c_str()), own)), "");
  ASSERT_EQ(firstLine(zan::CPresetFiles::writePresetFile(zan::CString(pathOf("foreign.ccf").c_str()), foreign)), "");
  {
    std::ifstream in(pathOf("own.ccf"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string whole = bytes.str();
    std::ofstream out(pathOf("cut.ccf"), std::ios::binary);
    out << whole.substr(0, whole.size() / 2);
  }

  chooser.reply(0, zan::CFileChooserAnswer::kChosen, {pathOf("own.ccf")});
  loop.runPending();
  // A load activates with g-1, where picks and steps activate with g0.
  EXPECT_EQ(log->take(), (Lines{"activate tbqz:Hall g-1"}));

  {
    ConsoleCapture console;
    // A preset under another prefix is still activated, but the console names the selector in a
    // load error.
    EXPECT_EQ(perform("perform-load-preset", "foreign.ccf"), "");
    EXPECT_EQ(log->take(), (Lines{"activate QMUS:Blue g-1"}));
    const Lines lines = console.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error loading preset // " + text(selector->getFullName())),
              lines.end());
  }
  // A truncated file and a missing file both come back as non-empty reports.
  const std::string cut = perform("perform-load-preset", "cut.ccf");
  EXPECT_NE(cut, "");
  EXPECT_NE(perform("perform-load-preset", "missing.ccf"), "");
  {
    // A FIFO picked in the dialog is refused without waiting for a writer.
    const zantest::HangAlarm alarm(10, "QuickPresetSelectorTest.LoadActivatesAFileAndReportsWhatCannotBeUsed");
    ASSERT_EQ(mkfifo(pathOf("fifo.ccf").c_str(), 0600), 0);
    EXPECT_EQ(perform("perform-load-preset", "fifo.ccf"),
              "Unable to read '" + pathOf("fifo.ccf") + "': it is a FIFO, not a file.");
  }
  EXPECT_EQ(perform("perform-load-preset", ""), "");
  // The empty log here covers the truncated, missing, FIFO and empty-name loads: none of them
  // activated anything.
  EXPECT_EQ(log->take(), Lines{});
}

TEST_F(QuickPresetSelectorTest, RemovedWithItsListenersLeavesTheRegistry)
{
  ASSERT_NE(make({}), nullptr);
  // Detaching sends "unlisten" and resets the listen id to kNoListen, so later store writes no
  // longer reach the lists.
  selector->detachListeners();
  EXPECT_EQ(log->take(), (Lines{"unlisten"}));
  EXPECT_EQ(selector->registryListenId(), zan::CQuickPresetSelector::kNoListen);
  storeBank("quick-presets", {"tbqz:Late"});
  tick();
  EXPECT_EQ(items(), Lines{});
}

} // namespace
