// "ui:global-settings": each attribute stored in the form the controls read.

#include "tests/core/ObjectTestUtil.h"

#include "Sources/UI/GlobalSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using zantest::firstLine;

// Each test gets a fresh object world with the "ui:global-settings" creator registered and one
// settings object added under root; the tests read its fields straight after set().
class GlobalSettingsTest : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    // The table ends with an entry of empty name and null functions. The first line of
    // registerCreators' message must be empty, or the test stops here.
    static const zan::CCreatorEntry table[] = {
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // dynamic_cast gives null if add returns nothing or an object of another class. The ASSERT
    // then ends SetUp and gtest skips the test body, so no test dereferences a null settings.
    settings = dynamic_cast<zan::CGlobalSettings*>(add(root, "global-settings", "ui:global-settings"));
    ASSERT_NE(settings, nullptr);
  }

  zan::CGlobalSettings* settings = nullptr;
};

// These are read before any set(), so they are the values the object starts with; the precisions
// start at 0, not at any multiplier the slider mapping gives.
TEST_F(GlobalSettingsTest, NewObjectHoldsItsStartingValues)
{
  EXPECT_TRUE(settings->isCurveDragAddsPoints);
  EXPECT_TRUE(settings->showKnobLabels);
  EXPECT_TRUE(settings->showVirtualKeyboard);
  EXPECT_FALSE(settings->tabletMode);
  EXPECT_FALSE(settings->radialKnobMode);
  EXPECT_EQ(settings->framesPerSecond, 0);
  EXPECT_EQ(settings->dragPrecision, 0.0);
  EXPECT_EQ(settings->mouseWheelPrecision, 0.0);
  EXPECT_EQ(settings->shiftKeyPrecision, 0.0);
}

// The precisions are exponential maps of a 0..1 slider; text that is no
// number stores the coarsest setting, not zero.
TEST_F(GlobalSettingsTest, PrecisionsAreStoredAsMultipliers)
{
  using Field = double zan::CGlobalSettings::*;
  // Each precision interpolates exponentially between its values at 0 and at 1. Drag runs from
  // 0.05 to 0.001, so 0.8 gives 0.05 × (0.001 / 0.05)^0.8 = 0.0021867. At 0.5 the result is the
  // geometric mean, as with sqrt(0.2 × 0.005) = 0.0316228 for the wheel.
  const struct
  {
    const char* name;
    const char* value;
    Field field;
    double expected;
  } cases[] = {
      {"drag-precision", "0.8", &zan::CGlobalSettings::dragPrecision, 0.0021867},
      {"drag-precision", "1", &zan::CGlobalSettings::dragPrecision, 0.001},
      {"drag-precision", "0", &zan::CGlobalSettings::dragPrecision, 0.05},
      {"drag-precision", "abc", &zan::CGlobalSettings::dragPrecision, 0.05},
      {"mouse-wheel-precision", "0.5", &zan::CGlobalSettings::mouseWheelPrecision, 0.0316228},
      {"mouse-wheel-precision", "1", &zan::CGlobalSettings::mouseWheelPrecision, 0.005},
      {"mouse-wheel-precision", "abc", &zan::CGlobalSettings::mouseWheelPrecision, 0.2},
      {"shift-key-precision", "0.5", &zan::CGlobalSettings::shiftKeyPrecision, 0.2581989},
      {"shift-key-precision", "1", &zan::CGlobalSettings::shiftKeyPrecision, 0.1},
      {"shift-key-precision", "0", &zan::CGlobalSettings::shiftKeyPrecision, 0.6666667},
      {"shift-key-precision", "abc", &zan::CGlobalSettings::shiftKeyPrecision, 0.6666667},
      {"shift-key-precision", "nan", &zan::CGlobalSettings::shiftKeyPrecision, 0.6666667},
  };
  for (const auto& c : cases) {
    set(settings, c.name, c.value);
    // The expected values have seven significant digits, and 5e-8 is the slack that allows. The
    // same object takes every case in turn, each set overwriting the last.
    EXPECT_NEAR(settings->*(c.field), c.expected, 5e-8) << c.name << " = " << c.value;
  }
}

TEST_F(GlobalSettingsTest, SwitchesAndFrameRateAreStoredAsConverted)
{
  using Flag = bool zan::CGlobalSettings::*;
  const struct
  {
    const char* name;
    Flag field;
  } flags[] = {
      {"is-curve-drag-adds-points", &zan::CGlobalSettings::isCurveDragAddsPoints},
      {"is-eq-auto-click", &zan::CGlobalSettings::isEqAutoClick},
      {"is-mouse-wheel-on-lists", &zan::CGlobalSettings::isMouseWheelOnLists},
      {"radial-knob-mode", &zan::CGlobalSettings::radialKnobMode},
      {"show-knob-labels", &zan::CGlobalSettings::showKnobLabels},
      {"show-preset-selector", &zan::CGlobalSettings::showPresetSelector},
      {"show-virtual-keyboard", &zan::CGlobalSettings::showVirtualKeyboard},
      {"tablet-mode", &zan::CGlobalSettings::tabletMode},
  };
  // "maybe" follows "1", which left the flag true, so its false result shows that unreadable text
  // stores false rather than keeping the old value.
  for (const auto& f : flags) {
    set(settings, f.name, "true");
    EXPECT_TRUE(settings->*(f.field)) << f.name;
    set(settings, f.name, "false");
    EXPECT_FALSE(settings->*(f.field)) << f.name;
    set(settings, f.name, "1");
    EXPECT_TRUE(settings->*(f.field)) << f.name;
    set(settings, f.name, "maybe");
    EXPECT_FALSE(settings->*(f.field)) << f.name << " with no bool text";
  }
  set(settings, "frames-per-second", "40");
  EXPECT_EQ(settings->framesPerSecond, 40);
  set(settings, "frames-per-second", "fast");
  // Text that is no number stores 0 frames per second, the starting value.
  EXPECT_EQ(settings->framesPerSecond, 0);
}

} // namespace
