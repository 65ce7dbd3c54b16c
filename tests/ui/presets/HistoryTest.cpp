// The undo history view: its buttons follow the client's copy of the
// history, and its steps and popup picks move the position.

#include "Sources/UI/Presets/History.h"

#include "Sources/UI/Lists/ValueList.h"
#include "tests/ui/presets/PresetObjectsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using zantest::firstLine;
using zantest::text;

// Shared window data and a palette are made under ui before each test.
class HistoryTest : public zantest::PresetObjectsWorld
{
protected:
  void SetUp() override
  {
    PresetObjectsWorld::SetUp();
    makeIn(ui, "window-shared-data", "ui:window-shared-data", {});
    makeIn(ui, "palette", "ui:dynamic-palette", {});
  }

  // The view with its buttons and list; the first report of its initChilds.
  std::string make(bool logEnabled, bool withSelect)
  {
    // Opens the history view under the editor; the log flag decides whether a select button is
    // required among its children.
    history = open(editor, "history", "ui:history",
                   {{"is-root-view", "1"},
                    {"interface-client", "^interface-client"},
                    {"is-log-enabled", logEnabled ? "true" : "false"}});
    undo = makeIn(history, "button-undo", "core:object", {});
    redo = makeIn(history, "button-redo", "core:object", {});
    if (withSelect)
      select = makeIn(history, "button-select", "core:object", {});
    list = dynamic_cast<zan::CValueList*>(makeIn(history, "history-list", "ui:value-list-manual", {}));
    return firstLine(history->initChilds());
  }

  // "undo redo" as their is-disabled.
  std::string disabled() const
  {
    // Gives, for example, "0 1" when undo is enabled and redo disabled.
    return std::to_string(undo->getAttrInt("is-disabled")) + " " + std::to_string(redo->getAttrInt("is-disabled"));
  }

  zan::CObject* history = nullptr;
  zan::CObject* undo = nullptr;
  zan::CObject* redo = nullptr;
  zan::CObject* select = nullptr;
  zan::CValueList* list = nullptr;
};

// Position 0xFFFFFFFF stands for no position and disables both buttons. Undo needs an entry before
// the position and redo one after it, so a lone entry disables both. The list holds the titles in
// order.
TEST_F(HistoryTest, ButtonsFollowTheClientsHistory)
{
  ASSERT_EQ(make(false, false), "");
  struct Case
  {
    const char* what;
    uint32_t position;
    std::vector<const char*> titles;
    const char* disabled; // "undo redo"
  };
  const Case cases[] = {
      {"empty", 0xFFFFFFFFu, {}, "1 1"},
      {"no position", 0xFFFFFFFFu, {"A", "B"}, "1 1"},
      {"at the last of three", 2, {"A", "B", "C"}, "0 1"},
      {"at the first of three", 0, {"A", "B", "C"}, "1 0"},
      {"in the middle", 1, {"A", "B", "C"}, "0 0"},
      {"one entry", 0, {"A"}, "1 1"},
  };
  for (const Case& c : cases) {
    deliverHistory(c.position, c.titles);
    EXPECT_EQ(disabled(), c.disabled) << c.what;
    ASSERT_EQ(list->items.count(), int32_t(c.titles.size())) << c.what;
    for (int32_t i = 0; i < list->items.count(); ++i)
      EXPECT_EQ(text(list->items[i]), c.titles[size_t(i)]) << c.what;
  }
}

TEST_F(HistoryTest, StepsAndPopupPicksSendThePosition)
{
  ASSERT_EQ(make(false, false), "");
  deliverHistory(2, {"A", "B", "C"});
  // Discards lines logged while building and delivering, so only the four sends below are
  // compared.
  log->take();
  EXPECT_EQ(firstLine(history->runEvent("undo-clicked")), "");
  deliverHistory(0, {"A", "B", "C"});
  EXPECT_EQ(firstLine(history->runEvent("redo-clicked")), "");
  zan::CAttrList four;
  four.findOrInsert("index")->value.setInt(4);
  EXPECT_EQ(firstLine(history->runEvent("popup-result", four)), "");
  zan::CAttrList none;
  EXPECT_EQ(firstLine(history->runEvent("popup-result", none)), "");
  // Undo from 2 and redo from 0 both send 1; a popup pick sends its index as is, even 4 with three
  // entries, and a pick without an index sends 0.
  EXPECT_EQ(log->take(), (Lines{"undo-pos 1", "undo-pos 1", "undo-pos 4", "undo-pos 0"}));
}

TEST_F(HistoryTest, ALogNeedsItsSelectButtonWhichFollowsThePosition)
{
  // With logging enabled the view fails to init without its select button.
  EXPECT_NE(make(true, false).find("Unable to find object"), std::string::npos);
  zan::CObject::destroyObject(history);
  ASSERT_EQ(make(true, true), "");
  deliverHistory(1, {"A", "B"});
  // The select button's selected-item follows the delivered position.
  EXPECT_EQ(select->getAttrInt("selected-item"), 1);
}

} // namespace
