/*
 * Tests that read pointer buttons and keyboard modifiers from X11 masks, from the headless
 * pointer, and from event attribute lists into a CHIDInfo record. They also check that setting and
 * clearing the key window moves native focus once per change.
 */
#include "tests/ui/window/WindowTestUtil.h"

namespace {

using namespace windowtest;
using zan::CHIDInfo;

TEST(InputState, X11MasksMapControlToCtrlNeverToARightClick)
{
  struct Case
  {
    uint32_t mask;
    bool left, right, alt, ctrl, shift;
  };
  // Each case lists the mask, then the expected left, right, alt, ctrl and shift.
  const Case cases[] = {
      {zan::kX11ControlMask | zan::kX11Button1Mask, true, false, false, true, false},
      {zan::kX11Mod1Mask, false, false, true, false, false},
      {zan::kX11ShiftMask | zan::kX11Button3Mask, false, true, false, false, true},
      {1u << 9 | 1u << 6, false, false, false, false, false}, // Button2, Mod4: not ours
  };
  for (const Case& c : cases) {
    zan::CPointerState s;
    zan::readX11Mask(c.mask, s);
    // Prints the mask of a failing case, since the checks run in a loop.
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(s.leftButton, c.left);
    EXPECT_EQ(s.rightButton, c.right);
    EXPECT_EQ(s.alt, c.alt);
    EXPECT_EQ(s.ctrl, c.ctrl);
    EXPECT_EQ(s.shift, c.shift);
  }
}

TEST(InputState, ReadSystemStateTakesThePositionOnlyWhenAsked)
{
  zan::CHeadlessPointer& pointer = zan::headlessPointer();
  // The headless pointer is shared by all tests, so it is reset here and again at the end.
  pointer = zan::CHeadlessPointer();
  pointer.state.x = 300;
  pointer.state.y = 200;
  pointer.state.ctrl = pointer.state.shift = pointer.state.leftButton = true;

  CHIDInfo record;
  record.x = record.trackedX = 1;
  record.y = record.trackedY = 2;
  // The second flag takes the position and the third the tracked position. With both false, only
  // buttons and modifiers are read.
  CHIDInfo::readSystemState(record, false, false);
  EXPECT_TRUE(record.ctrl && record.shift && record.leftButton);
  EXPECT_FALSE(record.alt || record.rightButton);
  EXPECT_EQ(record.x, 1.0);
  CHIDInfo::readSystemState(record, true, false);
  EXPECT_EQ(record.x, 300.0);
  EXPECT_EQ(record.y, 200.0);
  EXPECT_EQ(record.trackedX, 1.0);
  CHIDInfo::readSystemState(record, true, true);
  EXPECT_EQ(record.trackedY, 200.0);
  pointer = zan::CHeadlessPointer();
}

TEST(InputState, ReadMouseParams)
{
  CHIDInfo record;
  zan::CAttrList p;
  p.findOrInsert("y")->value.setDouble(7.5);
  p.findOrInsert("is-button-r")->value.setInt(1);
  p.findOrInsert("is-alt")->value.setInt(1);
  // An absent key reads as 0, and the tracked position follows the position.
  CHIDInfo::readMouseParams(record, p, false);
  EXPECT_EQ(record.x, 0.0); // absent
  EXPECT_EQ(record.y, 7.5);
  EXPECT_TRUE(record.rightButton && record.alt);
  EXPECT_EQ(record.trackedY, 7.5);

  // Keeping the buttons keeps the modifiers too; the position still follows.
  zan::CAttrList drop;
  drop.findOrInsert("x")->value.setText("12");
  drop.findOrInsert("y")->value.setText("not a number");
  // Keeping the buttons also keeps alt. A text that does not parse as a number gives 0.
  CHIDInfo::readMouseParams(record, drop, true);
  EXPECT_TRUE(record.rightButton && record.alt);
  EXPECT_EQ(record.x, 12.0);
  EXPECT_EQ(record.y, 0.0);
  EXPECT_EQ(record.trackedX, 12.0);

  zan::CAttrList keys;
  keys.findOrInsert("is-shift")->value.setInt(1);
  // Only the modifiers are read, and any not present in the list are cleared.
  CHIDInfo::readModifierParams(record, keys);
  EXPECT_TRUE(record.shift);
  EXPECT_FALSE(record.alt || record.ctrl);
}

class KeyWindowTest : public WindowWorld
{
};

TEST_F(KeyWindowTest, OneFocusPerNewKeyWindow)
{
  zan::CWindowRenderer* a = rendererOf(window("a"));
  zan::CWindowRenderer* b = rendererOf(window("b"));
  zan::CHeadlessPointer& pointer = zan::headlessPointer();
  zan::setKeyWindow(zan::gKeyWindowHolder, a);
  // Setting the same key window twice gives the native focus only once.
  zan::setKeyWindow(zan::gKeyWindowHolder, a);
  EXPECT_EQ(pointer.focusCalls, 1);
  EXPECT_EQ(pointer.focused, a->nativeHandles());
  zan::clearKeyWindow(zan::gKeyWindowHolder, b); // not the key window: nothing
  EXPECT_EQ(zan::gKeyWindowHolder.get(), a);
  EXPECT_EQ(pointer.focusCalls, 1);
  zan::setKeyWindow(zan::gKeyWindowHolder, b);
  EXPECT_EQ(pointer.focusCalls, 2);
  // Clearing the current key window empties the holder and drops the native focus.
  zan::clearKeyWindow(zan::gKeyWindowHolder, b);
  EXPECT_EQ(zan::gKeyWindowHolder.get(), nullptr);
  EXPECT_EQ(pointer.focused, nullptr); // the host's window has it back
}

} // namespace
