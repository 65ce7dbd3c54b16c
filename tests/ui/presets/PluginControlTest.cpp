// The plug-in control: its commands as registry messages, and the default
// preset it hands to the registry from the local store.

#include "Sources/UI/Presets/PluginControl.h"

#include "tests/ui/presets/PresetObjectsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using zantest::firstLine;

// Registers the plug-in control under its own type name so that tests can make it inside the
// editor with chosen attributes.
class PluginControlTest : public zantest::PresetObjectsWorld
{
protected:
  void SetUp() override
  {
    PresetObjectsWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:plugin-control", &zan::CPluginControl::createObject, &zan::CPluginControl::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }

  // By default the control listens to the plug-in's registry; an empty name gives a control with
  // no registry.
  zan::CPluginControl* control(const char* registry = "plugin.param-registry")
  {
    return dynamic_cast<zan::CPluginControl*>(makeIn(
        editor, "plugin-control", "test:plugin-control",
        {{"interface-client", "^interface-client"}, {"param-registry", registry}}));
  }

  // A preset that holds only one "time" value, so whether it was applied can be read off that
  // parameter.
  static zan::CAudioPreset named(const char* name, double time)
  {
    return preset(name, {{"time", time}});
  }
};

TEST_F(PluginControlTest, EachCommandIsOneMessageAndABTwiceSwapsBack)
{
  zan::CPluginControl* c = control();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(log->take(), (Lines{"listen plugin.param-registry"}));

  // Worked trace: time is 4 at the copy and then set to 7. The first ab gives 4 and the second
  // gives 7 again, while each command adds one log line.
  auto* time = collector->findParam("plugin.modMain.time");
  time->setValue(0, nullptr, nullptr, 4.0);
  EXPECT_EQ(firstLine(c->runEvent("on-copy")), "");
  time->setValue(0, nullptr, nullptr, 7.0);
  EXPECT_EQ(firstLine(c->runEvent("on-ab")), "");
  EXPECT_EQ(value(time, 0), 4.0);
  EXPECT_EQ(firstLine(c->runEvent("on-ab")), "");
  EXPECT_EQ(value(time, 0), 7.0);
  EXPECT_EQ(firstLine(c->runEvent("on-reset")), "");
  EXPECT_EQ(log->take(), (Lines{"copy", "ab", "ab", "reset"}));

  // Destroying the control sends its one "unlisten".
  zan::CObject::destroyObject(c);
  EXPECT_EQ(log->take(), (Lines{"unlisten"}));
}

// With no registry, nothing is listened to: no command, stored default or update after tick sends
// a message, and the listen id stays kNoListen.
TEST_F(PluginControlTest, WithoutARegistryCommandsSucceedAndSendNothing)
{
  storeDefault(presetBytes(named("tbqz:Def", 3)));
  zan::CPluginControl* c = control("");
  ASSERT_NE(c, nullptr);
  for (const char* event : {"on-ab", "on-copy", "on-reset"})
    EXPECT_EQ(firstLine(c->runEvent(event)), "") << event;
  storeDefault(presetBytes(named("tbqz:New", 5)));
  tick();
  EXPECT_EQ(log->take(), Lines{});
  EXPECT_EQ(c->registryListenId(), zan::CPluginControl::kNoListen);
}

TEST_F(PluginControlTest, StoredDefaultIsSentAtReadyAndAfterEachUpdateOfTheItem)
{
  storeDefault(presetBytes(named("tbqz:Def", 3)));
  zan::CPluginControl* c = control();
  ASSERT_NE(c, nullptr);
  // The stored default is sent right after the listen, once the control is ready.
  EXPECT_EQ(log->take(), (Lines{"listen plugin.param-registry", "default tbqz:Def"}));

  // Sent once the posted update runs, not where the store tells.
  storeDefault(presetBytes(named("tbqz:New", 5)));
  EXPECT_EQ(log->take(), Lines{});
  tick();
  EXPECT_EQ(log->take(), (Lines{"default tbqz:New"}));
  EXPECT_EQ(firstLine(c->runEvent("on-reset")), "");
  // Reset applies the updated default, so time becomes 5.
  EXPECT_EQ(value(collector->findParam("plugin.modMain.time"), 0), 5.0);
  log->take();

  // A damaged item and a deleted one keep the held preset, sent again.
  zan::CByteBuffer whole = presetBytes(named("tbqz:Cut", 9));
  // Half a preset record fails to load, and an empty item holds no preset. In both cases the held
  // "tbqz:New" is kept and sent again, one line per update.
  storeDefault(zantest::cutBytes(whole, uint32_t(whole.size() / 2)));
  tick();
  storeDefault(zan::CByteBuffer());
  tick();
  EXPECT_EQ(log->take(), (Lines{"default tbqz:New", "default tbqz:New"}));
  EXPECT_EQ(c->defaultPreset().getName(), zan::CString("tbqz:New"));
}

TEST_F(PluginControlTest, NoStoredDefaultSendsNothingAtReadyButResetStillGoes)
{
  zan::CByteBuffer whole = presetBytes(named("tbqz:Cut", 9));
  // Five bytes are too few for a preset, so no default is held and none is sent at ready, yet
  // reset still sends its message.
  storeDefault(zantest::cutBytes(whole, 5));
  zan::CPluginControl* c = control();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->hasDefaultPreset());
  EXPECT_EQ(firstLine(c->runEvent("on-reset")), "");
  EXPECT_EQ(log->take(), (Lines{"listen plugin.param-registry", "reset"}));
}

} // namespace
