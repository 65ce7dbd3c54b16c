// The instance preset selector: the current program's name in its read-out,
// stepping with wrap-around, and renaming through the read-out.

#include "Sources/UI/Presets/InstancePresetSelector.h"

#include "Sources/UI/Text/ReadOut.h"
#include "tests/ui/presets/PresetObjectsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using zantest::firstLine;
using zantest::text;

// The selector is opened as the editor's root view with its name read-out as a child, and the
// setup log is emptied, so each test's log holds only what the test itself causes.
class InstancePresetSelectorTest : public zantest::PresetObjectsWorld
{
protected:
  void SetUp() override
  {
    PresetObjectsWorld::SetUp();
    // These two objects are made under ui before the selector is opened, so they are in place when
    // open runs the selector's init and initAttrs.
    makeIn(ui, "window-shared-data", "ui:window-shared-data", {});
    makeIn(ui, "palette", "ui:dynamic-palette", {});
    // ".readout" names the child made just below, and "^interface-client" reaches the editor's
    // client from below the editor.
    selector = dynamic_cast<zan::CInstancePresetSelector*>(
        open(editor, "instance-preset-selector", "ui:instance-preset-selector",
             {{"is-root-view", "1"},
              {"interface-client", "^interface-client"},
              {"param-registry", "plugin.param-registry"},
              {"preset-name-readout", ".readout"}}));
    readout = dynamic_cast<zan::CReadOut*>(makeIn(selector, "readout", "ui:readout", {}));
    // initChilds runs only after the read-out child exists, which is the order that open requires.
    EXPECT_EQ(firstLine(selector->initChilds()), "");
    tick();
    log->take();
  }

  // A session name list of four programs with the current index.
  void programs(uint32_t current)
  {
    // Three of the names carry the registry id "tbqz" as prefix and one has none; false marks this
    // as the session list rather than the factory list.
    zan::CStringArray names;
    for (const char* n : {"tbqz:Room", "tbqz:Hall: Big", "tbqz:Plate", "Spring"})
      names.add(n);
    selector->onRegistryNames(false, "tbqz", names, current);
  }

  // The read-out's "title" attribute, as a std::string.
  std::string shown() const { return text(readout->getAttrString("title")); }

  zan::CInstancePresetSelector* selector = nullptr;
  zan::CReadOut* readout = nullptr;
};

TEST_F(InstancePresetSelectorTest, StepsWrapAtBothEnds)
{
  struct Case
  {
    uint32_t current;
    const char* event;
    const char* sent;
  };
  // With four names, stepping wraps: next from 3 goes to 0 and prev from 0 goes to 3. The all-ones
  // index lies outside the list, so next starts at 0 and prev at 3.
  const Case cases[] = {
      {3, "next-preset", "program 0"},           {0, "prev-preset", "program 3"},
      {0xFFFFFFFFu, "next-preset", "program 0"}, {0xFFFFFFFFu, "prev-preset", "program 3"},
      {1, "next-preset", "program 2"},           {1, "prev-preset", "program 0"},
  };
  for (const Case& c : cases) {
    programs(c.current);
    EXPECT_EQ(firstLine(selector->runEvent(c.event)), "");
    // Each step sends exactly one "program <i>" message, and the case is streamed to label a
    // failure.
    EXPECT_EQ(log->take(), Lines{c.sent}) << c.current << " " << c.event;
  }
}

TEST_F(InstancePresetSelectorTest, ShowsTheNameAfterThePrefixAndRenamesAsTyped)
{
  programs(1);
  // Only the leading "tbqz:" is cut, so index 1 shows "Hall: Big" with its inner colon kept. Index
  // 3 has no prefix and shows as stored, while index 7 is past the end and shows nothing.
  EXPECT_EQ(shown(), "Hall: Big");
  programs(3);
  EXPECT_EQ(shown(), "Spring");
  programs(7);
  EXPECT_EQ(shown(), "");

  programs(1);
  // A factory list changes nothing.
  zan::CStringArray factory;
  factory.add("tbqz:Other");
  selector->onRegistryNames(true, "tbqz", factory, 0);
  EXPECT_EQ(shown(), "Hall: Big");
  EXPECT_EQ(selector->currentProgram(), 1);

  // The typed text is sent without any prefix, together with the current index 1, as "rename 1 My:
  // Hall".
  ASSERT_EQ(firstLine(readout->setAttrString("title", "My: Hall", false)), "");
  // Raised as the read-out raises it after an edit.
  EXPECT_EQ(firstLine(readout->runEventBridged("text-changed", false)), "");
  // tick runs the posted work before the log is read.
  tick();
  EXPECT_EQ(log->take(), (Lines{"rename 1 My: Hall"}));
}

TEST_F(InstancePresetSelectorTest, WithoutNamesNothingIsSent)
{
  // An empty session list with no current index gives nothing to step to or rename, so no event
  // sends a message.
  selector->onRegistryNames(false, "tbqz", zan::CStringArray(), 0xFFFFFFFFu);
  for (const char* event : {"next-preset", "prev-preset", "text-changed"})
    EXPECT_EQ(firstLine(selector->runEvent(event)), "") << event;
  EXPECT_EQ(log->take(), Lines{});
}

} // namespace
