// The UI-scale selector: the button's percentage and selected entry, the
// stored scale of a choice with the windows told before and after, and the
// choices it refuses.

#include "tests/ui/controls/ButtonTestUtil.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/UI/Controls/SelectorScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;

// Function-local static log, so the capture-free event handler below can append to it without
// reaching the fixture; SetUp and TearDown both clear it.
std::vector<std::string>& windowLog()
{
  static std::vector<std::string> log;
  return log;
}

// A window that notes each "update-window-scale" with the scale stored then.
struct ScaleWindow : zan::CWindowRenderer
{
  static zan::CObject* createObject() { return createInPool<ScaleWindow>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CWindowRenderer::initObjectClass(record);
    // Each "update-window-scale" logs the window's name, the event's "mode" and the ui-scale value
    // in the store at that moment. "-" means nothing is stored yet, so the log shows whether the
    // event came before or after the choice was written.
    record->events.bindWithParams("update-window-scale", [](zan::CObject* o, zan::CAttrList& p) -> zan::CError* {
      // The handler depends on "ui.data.ui-scale" resolving from the window to a shared attribute;
      // SetUp creates it under data.
      auto* shared = dynamic_cast<zan::CSharedAttribute*>(o->findObject(zan::CString("ui.data.ui-scale")));
      zan::CString stored;
      shared->getStore()->getString(stored, shared->getDataName(), zan::CString("-"));
      windowLog().push_back(text(o->getName()) + " mode " + std::to_string(p.find("mode")->value.getInt()) + " at " +
                            text(stored));
      return nullptr;
    });
  }
};

class SelectorScaleTest : public buttontest::ButtonWorld
{
protected:
  void SetUp() override
  {
    ButtonWorld::SetUp();
    // Registers the test window class under "test:scale-window"; the final empty entry ends the
    // table, and registration must report no error.
    static const zan::CCreatorEntry table[] = {
        {"test:scale-window", &ScaleWindow::createObject, &ScaleWindow::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    data = add(editor.top, "data");
    // The "def-value" of 1.0 is why the button starts at 100%. The store itself stays empty, so
    // stored() reads "-" until a choice or setValue writes to it.
    scale = dynamic_cast<zan::CSharedAttribute*>(
        makeIn(data, "ui-scale", "core:shared-attribute",
               {{"storage-type", "local"}, {"attribute", "ui-scale"}, {"def-value", "1.0"}}));
    ASSERT_NE(scale, nullptr);
    makeIn(data, "ui-scale2", "core:shared-attribute",
           {{"storage-type", "local"}, {"attribute", "ui-scale2"}, {"def-value", "1.0"}});
    // The "scale-usesr" flag starts true; the last test switches it to false to make the selector
    // re-apply the current scale.
    makeIn(data, "scale-usesr", "core:shared-attribute",
           {{"storage-type", "local"}, {"attribute", "scale-usesr"}, {"def-value", "true"}});
    windowLog().clear();
  }

  void TearDown() override
  {
    ButtonWorld::TearDown();
    windowLog().clear();
  }

  zan::CSelectorScale* selector()
  {
    // The dropdown button is the child named "button" created in the callback, found through
    // ".button"; "scale", "scale2" and "scale-usesr" are bound to the three shared attributes from
    // SetUp.
    auto* s = dynamic_cast<zan::CSelectorScale*>(
        build(main, "ui:selector-scale", "scale",
              {{"dropdown-button-path", ".button"},
               {"shared-attribute", "ui.data.ui-scale"},
               {"shared-attribute2", "ui.data.ui-scale2"},
               {"scale", "{*/ui.data.ui-scale ui-scale}"},
               {"scale2", "{*/ui.data.ui-scale2 ui-scale2}"},
               {"scale-usesr", "{*/ui.data.scale-usesr scale-usesr}"}},
              [&](zan::CObject* o) {
                auto* list = dynamic_cast<zan::CValueList*>(makeIn(o, "ui-scale-titles", "ui:value-list-manual", {}));
                zan::CStringArray entries;
                // Entries are "title;value" pairs. Their order fixes the indices the tests expect:
                // 80% is 0, 100% is 2, 125% is 4, 150% is 5 and 175% is 6.
                for (const char* e : {"80%;0.8", "90%;0.9", "100%;1.0", "110%;1.1", "125%;1.25", "150%;1.5", "175%;1.75"})
                  entries.add(e);
                ASSERT_EQ(firstLine(list->setValues(entries)), "");
                button = button_("button", o);
              }));
    EXPECT_NE(s, nullptr);
    return s;
  }

  zan::CButton* button_(const char* name, zan::CObject* parent) { return ButtonWorld::button(name, {}, parent); }

  std::string stored()
  {
    zan::CString value;
    scale->getStore()->getString(value, scale->getDataName(), zan::CString("-"));
    return text(value);
  }

  // Writing through setValue notifies listeners; running the loop lets the button's title and
  // selected entry catch up before the checks.
  void setScale(const char* value)
  {
    ASSERT_EQ(firstLine(scale->setValue(zan::CString(value))), "");
    loop.runPending();
  }

  // The index is always 0, and the chosen scale comes from the "text" alone: "150%;1.5" stores 1.5
  // and selects entry 5. An empty string means the event succeeded.
  std::string choose(zan::CSelectorScale* s, const char* choice)
  {
    zan::CAttrList p;
    p.findOrInsert("index")->value.setInt(0);
    p.findOrInsert("text")->value.setText(zan::CString(choice));
    std::string failure = firstLine(s->runEvent("select-scale", p));
    loop.runPending();
    return failure;
  }

  // Three windows in the shared data's list; the second one is closing.
  void openWindows()
  {
    for (const char* name : {"w1", "w2", "w3"}) {
      zan::CObject* made = nullptr; // a record only: never opened
      // Passing false creates only the object record; no real window is opened.
      ASSERT_EQ(firstLine(ui->addChild(made, "test:scale-window", name, false)), "");
      auto* w = static_cast<ScaleWindow*>(made);
      // Marking w2 as closing is why the log lists only w1 and w3.
      w->isClosing = std::string(name) == "w2";
      shared()->windowList.add(w->getFullName());
    }
  }

  zan::CWindowSharedData* shared()
  {
    return dynamic_cast<zan::CWindowSharedData*>(ui->findChild(zan::CString("window-shared-data")));
  }

  zan::CObject* data = nullptr;
  zan::CSharedAttribute* scale = nullptr;
  zan::CButton* button = nullptr;
};

TEST_F(SelectorScaleTest, ButtonShowsThePercentageAndItsEntry)
{
  zan::CSelectorScale* s = selector();
  EXPECT_EQ(attr(button, "title"), "100%");
  EXPECT_EQ(button->getAttrInt("selected-item"), 2);
  struct Case
  {
    const char* scale;
    const char* title;
    int32_t item;
  };
  // A scale between entries shows its own percentage and selects a neighbouring entry: 1.3 gives
  // "130%" with entry 4 (125%), and 0.995 gives "100%" with entry 2.
  for (const Case& c : {Case{"1.25", "125%", 4}, Case{"1.3", "130%", 4}, Case{"0.995", "100%", 2},
                        Case{"1.75", "175%", 6}, Case{"0.8", "80%", 0}}) {
    setScale(c.scale);
    EXPECT_EQ(attr(button, "title"), c.title) << c.scale;
    EXPECT_EQ(button->getAttrInt("selected-item"), c.item) << c.scale;
  }
  (void)s;
}

TEST_F(SelectorScaleTest, ChoiceIsStoredBetweenTheWindowsTwoModes)
{
  zan::CSelectorScale* s = selector();
  openWindows();
  ASSERT_EQ(choose(s, "150%;1.5"), "");
  EXPECT_EQ(stored(), "1.5000");
  // Windows hear mode 1 before the value is stored ("-") and mode 2 after it ("1.5000", stored
  // with four decimals). The closing w2 is skipped both times.
  EXPECT_EQ(windowLog(), (std::vector<std::string>{"w1 mode 1 at -", "w3 mode 1 at -", "w1 mode 2 at 1.5000",
                                                   "w3 mode 2 at 1.5000"}));
  EXPECT_EQ(attr(button, "title"), "150%");
  EXPECT_EQ(button->getAttrInt("selected-item"), 5);
  // With a fixed "VisualScale" (the plug-in's editor) the windows are not
  // told: the next editor opens at the stored scale.
  windowLog().clear();
  set(root, "VisualScale", "1");
  ASSERT_EQ(choose(s, "125%;1.25"), "");
  EXPECT_EQ(stored(), "1.2500");
  EXPECT_TRUE(windowLog().empty());
}

TEST_F(SelectorScaleTest, BadChoicesChangeNothing)
{
  zan::CSelectorScale* s = selector();
  openWindows();
  // The bad choices are text with no separator, non-numeric values, NaN, a negative value, zero,
  // infinity and an empty value. Each is refused without an error and without writing to the store
  // or telling any window.
  for (const char* bad : {"150%", "a;b;c", "150%;abc", "x;nan", "x;-1", "x;0", "x;inf", "x;"}) {
    ASSERT_EQ(choose(s, bad), "") << bad;
    EXPECT_EQ(stored(), "-") << bad;
  }
  EXPECT_TRUE(windowLog().empty());
  EXPECT_EQ(attr(button, "title"), "100%");
}

TEST_F(SelectorScaleTest, UsesrSwitchAppliesTheScaleAgainAndMissingPartsAreSilent)
{
  zan::CSelectorScale* s = selector();
  openWindows();
  setScale("1.1");
  windowLog().clear();
  ASSERT_EQ(firstLine(s->setAttribute("scale-usesr", "false", true)), "");
  // Four entries: two modes for each of the two open windows. The stored 1.1000 is only applied
  // again, not changed.
  EXPECT_EQ(windowLog().size(), 4u);
  EXPECT_EQ(stored(), "1.1000");
  // Without a second shared attribute nothing is applied.
  ASSERT_EQ(firstLine(s->setAttribute("shared-attribute2", "ui.data.none", true)), "");
  windowLog().clear();
  ASSERT_EQ(choose(s, "80%;0.8"), "");
  EXPECT_EQ(stored(), "1.1000");
  EXPECT_TRUE(windowLog().empty());
}

} // namespace
