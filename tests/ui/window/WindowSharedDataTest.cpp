/*
 * Tests the window shared-data object through the registry: setup registers its creator, and
 * teardown restores the real clock. One test fakes the static clock to check defaults before the
 * init stages and frame time after them, and another checks the module clock's readings.
 */
#include "tests/core/ObjectTestUtil.h"

#include "Sources/UI/Window/WindowSharedData.h"

namespace {

using zantest::firstLine;

class WindowSharedDataTest : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    // The empty-name entry with null functions ends the table.
    static const zan::CCreatorEntry table[] = {
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }
  void TearDown() override
  {
    // Tests replace the static clock with a fake, so restoring it keeps later tests on the module
    // clock.
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
    ObjectWorld::TearDown();
  }
};

double sFakeNow = 0.0;

TEST_F(WindowSharedDataTest, StartsWithNoButtonAndRunsTheSharedClock)
{
  // The lambda reads the file-level sFakeNow, so setting it steers the object's time.
  zan::CWindowSharedData::sClock = [] { return sFakeNow; };
  sFakeNow = 12.5;
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(root->addChild(made, "ui:window-shared-data", "window-shared-data", false)), "");
  auto* data = dynamic_cast<zan::CWindowSharedData*>(made);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->pressedButton, 63);
  EXPECT_EQ(data->frameTime, 0.0);
  EXPECT_EQ(data->hidInfo.pointerHideCount, 0);
  EXPECT_FALSE(data->hidInfo.leftButton);
  EXPECT_TRUE(data->hidInfo.updateListeners.isEmpty());
  EXPECT_TRUE(data->windowList.isEmpty());
  EXPECT_EQ(data->classEvents->count(), 1u); // "release-child-bridged" only
  EXPECT_TRUE(data->classAttrHandlers->isEmpty());

  // After all three init stages, frameTime holds the faked reading 12.5.
  ASSERT_EQ(firstLine(data->init()), "");
  ASSERT_EQ(firstLine(data->initAttrs()), "");
  ASSERT_EQ(firstLine(data->initChilds()), "");
  EXPECT_EQ(data->frameTime, 12.5);
  sFakeNow = 13.0;
  // updateTime re-reads the clock, so frameTime moves to 13.0.
  data->updateTime();
  EXPECT_EQ(data->frameTime, 13.0);
}

TEST_F(WindowSharedDataTest, ModuleClockCountsFromTheModuleStart)
{
  const double first = zan::CWindowSharedData::moduleClock();
  EXPECT_GE(first, 0.0);
  EXPECT_GE(zan::CWindowSharedData::moduleClock(), first);
}

} // namespace
