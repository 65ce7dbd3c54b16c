/*
 * Checks that CX11InputTranslator turns X11 records (button, motion, key, drop, leave, scale
 * change) into named window events, or into nothing where translate returns false. Each test
 * builds records with the helpers below and feeds them in order to one translator. The translator
 * keeps state between calls: earlier presses decide double clicks, and held back and forward
 * buttons are remembered. The test then reads the event's named parameters. Tables of rows cover
 * mappings case by case, with a fresh translator per row wherever an earlier press must not count.
 */
#include "Sources/Platform/X11Input.h"

#include "Sources/Platform/PointerService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using zan::CWindowEvent;
using zan::CX11InputTranslator;
using zan::CX11Record;
using zan::CX11RecordType;

namespace {

// Builds a record of any button-like type. The defaults put each press at time 1000 and root
// position (10, 20) with no modifiers, which the position checks below rely on.
CX11Record button(CX11RecordType type, uint32_t b, uint64_t time = 1000, double x = 10.0, double y = 20.0,
                  uint32_t state = 0)
{
  CX11Record r;
  r.type = type;
  r.button = b;
  r.time = time;
  r.rootX = x;
  r.rootY = y;
  r.state = state;
  return r;
}

CX11Record press(uint32_t b, uint64_t time = 1000, double x = 10.0, double y = 20.0, uint32_t state = 0)
{
  return button(CX11RecordType::kButtonPress, b, time, x, y, state);
}

// Key records carry both a keysym and the text X produced; rows with keysym 0 show that the text
// alone can decide the keycode.
CX11Record key(uint32_t keysym, const std::string& text, uint32_t state = 0)
{
  CX11Record r;
  r.type = CX11RecordType::kKeyPress;
  r.keysym = keysym;
  r.text = text;
  r.state = state;
  return r;
}

// A missing parameter fails the current test and yields -999, so the caller's comparison fails too
// instead of dereferencing null.
int64_t intOf(const CWindowEvent& e, const char* name)
{
  const auto* p = e.find(name);
  EXPECT_NE(p, nullptr) << e.name << " lacks " << name;
  return p != nullptr ? p->intValue : -999;
}

// Each X button's event: the name, "button", "xbutton" (0: none).
TEST(X11Input, ButtonsMapToTheirEvents)
{
  struct Row
  {
    uint32_t xButton;
    const char* name;
    int64_t button;
    int64_t xbutton;
  };
  // Buttons 1 and 3 give the character codes 'L' and 'R', and 2 stays 2. Buttons 8 and 9 become
  // "mouse-xbutton" with button 3 / xbutton 2 and button 4 / xbutton 1.
  const Row rows[] = {
    {1, "mouse-button", 'L', 0},  {3, "mouse-button", 'R', 0},  {2, "mouse-button", 2, 0},
    {8, "mouse-xbutton", 3, 2},   {9, "mouse-xbutton", 4, 1},
  };
  for (const Row& row : rows) {
    // A fresh translator per row, so the previous row's press cannot make this one a double click.
    CX11InputTranslator t;
    CWindowEvent e;
    ASSERT_TRUE(t.translate(press(row.xButton), e)) << row.xButton;
    EXPECT_EQ(e.name, row.name) << row.xButton;
    EXPECT_EQ(intOf(e, "button"), row.button) << row.xButton;
    EXPECT_EQ(intOf(e, "is-button-down"), 1);
    // The plain buttons carry no "xbutton", so absence is read as 0 to let one column cover both
    // kinds.
    EXPECT_EQ(e.find("xbutton") != nullptr ? e.find("xbutton")->intValue : 0, row.xbutton) << row.xButton;
    EXPECT_EQ(e.find("x")->doubleValue, 10.0);
    EXPECT_EQ(e.find("y")->doubleValue, 20.0);
    ASSERT_TRUE(t.translate(button(CX11RecordType::kButtonRelease, row.xButton), e));
    EXPECT_EQ(intOf(e, "is-button-down"), 0) << row.xButton;
  }
}

TEST(X11Input, WheelAndHorizontalButtons)
{
  CX11InputTranslator t;
  CWindowEvent e;
  // Button 4 gives delta 1 and button 5 delta -1; neither event carries "button".
  ASSERT_TRUE(t.translate(press(4), e));
  EXPECT_EQ(e.name, "mouse-wheel");
  EXPECT_EQ(intOf(e, "delta"), 1);
  EXPECT_EQ(e.find("button"), nullptr);
  ASSERT_TRUE(t.translate(press(5), e));
  EXPECT_EQ(intOf(e, "delta"), -1);
  // The wheel's releases and the horizontal wheel send nothing.
  EXPECT_FALSE(t.translate(button(CX11RecordType::kButtonRelease, 4), e));
  EXPECT_FALSE(t.translate(press(6), e));
  EXPECT_FALSE(t.translate(press(7), e));
  EXPECT_FALSE(t.translate(button(CX11RecordType::kButtonRelease, 7), e));
}

// Control is "ctrl" here, never a right click; the buttons are those held once
// the event happened, while X11's mask gives them before it.
TEST(X11Input, ControlLeftPressStaysLeftAndButtonsFollowTheEvent)
{
  CX11InputTranslator t;
  CWindowEvent e;
  // Ctrl held at the press still gives 'L' and sets is-ctrl, with no simulated right click.
  ASSERT_TRUE(t.translate(press(1, 1000, 0, 0, zan::kX11ControlMask), e));
  EXPECT_EQ(intOf(e, "button"), 'L');
  EXPECT_EQ(intOf(e, "is-ctrl"), 1);
  EXPECT_EQ(intOf(e, "is-alt"), 0);
  EXPECT_EQ(intOf(e, "is-button-l"), 1);
  EXPECT_EQ(e.find("is-right-click-simulated"), nullptr);
  // The state still holds Button1Mask, but is-button-l reads 0 because the event reports the
  // buttons after this release; Mod1 comes out as alt.
  ASSERT_TRUE(t.translate(button(CX11RecordType::kButtonRelease, 1, 1100, 0, 0,
                                 zan::kX11Button1Mask | zan::kX11Mod1Mask | zan::kX11ShiftMask),
                          e));
  EXPECT_EQ(intOf(e, "is-button-l"), 0);
  EXPECT_EQ(intOf(e, "is-alt"), 1);
  EXPECT_EQ(intOf(e, "is-shift"), 1);
  // The state shows left held before the press, and the right press itself adds is-button-r.
  ASSERT_TRUE(t.translate(press(3, 2000, 0, 0, zan::kX11Button1Mask), e));
  EXPECT_EQ(intOf(e, "is-button-l"), 1);
  EXPECT_EQ(intOf(e, "is-button-r"), 1);
}

TEST(X11Input, ClickCountsByTimeDistanceAndButton)
{
  CX11InputTranslator t;
  CWindowEvent e;
  // Presses come 100 ms apart, each 1 px further right. The second press pairs with the first. The
  // third is not a double click, though it is as near the second, and the fourth pairs with the
  // third. Each release repeats its press's flag.
  const int64_t expected[] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(t.translate(press(1, 1000 + 100 * i, 10.0 + i, 20.0), e));
    EXPECT_EQ(intOf(e, "is-double-click"), expected[i]) << "press " << i + 1;
    ASSERT_TRUE(t.translate(button(CX11RecordType::kButtonRelease, 1, 1050 + 100 * i, 10.0 + i, 20.0), e));
    EXPECT_EQ(intOf(e, "is-double-click"), expected[i]) << "release " << i + 1;
  }
  struct Row
  {
    const char* what;
    uint32_t second;
    uint64_t time;
    double x;
    int64_t doubleClick;
  };
  // Each row follows a press at 5000 and (100, 100). A second press up to 400 ms later still
  // counts and 401 ms does not. Up to 4 px away counts and 5 px does not. Another button never
  // counts.
  const Row rows[] = {
    {"at 400 ms", 1, 5400, 0.0, 1},
    {"at 401 ms", 1, 5401, 0.0, 0},
    {"4 px away", 1, 5100, 4.0, 1},
    {"5 px away", 1, 5100, 5.0, 0},
    {"another button", 3, 5100, 0.0, 0},
  };
  for (const Row& row : rows) {
    CX11InputTranslator fresh;
    ASSERT_TRUE(fresh.translate(press(1, 5000, 100.0, 100.0), e));
    ASSERT_TRUE(fresh.translate(press(row.second, row.time, 100.0 + row.x, 100.0), e));
    EXPECT_EQ(intOf(e, "is-double-click"), row.doubleClick) << row.what;
  }
}

TEST(X11Input, MotionWithOnlyOtherButtonsHeldSendsNothing)
{
  CX11InputTranslator t;
  CWindowEvent e;
  // Motion reuses the button helper with button 0.
  CX11Record move = button(CX11RecordType::kMotion, 0, 1000, 30.0, 40.0);
  ASSERT_TRUE(t.translate(move, e));
  EXPECT_EQ(e.name, "mouse-move");
  EXPECT_EQ(e.find("button"), nullptr);
  EXPECT_EQ(e.find("x")->doubleValue, 30.0);
  move.state = zan::kX11Button2Mask;
  // With only the middle button held, motion sends nothing; adding the left button makes it sent
  // again.
  EXPECT_FALSE(t.translate(move, e));
  move.state = zan::kX11Button2Mask | zan::kX11Button1Mask;
  ASSERT_TRUE(t.translate(move, e));
  EXPECT_EQ(intOf(e, "is-button-l"), 1);
  // Back and forward have no mask bit: held ones are remembered.
  ASSERT_TRUE(t.translate(press(8), e));
  move.state = 0;
  EXPECT_FALSE(t.translate(move, e));
  ASSERT_TRUE(t.translate(button(CX11RecordType::kButtonRelease, 8), e));
  EXPECT_TRUE(t.translate(move, e));
}

TEST(X11Input, KeysymsAndTypedText)
{
  struct Row
  {
    const char* what;
    uint32_t keysym;
    const char* text;
    int64_t code; // -1: nothing sent
  };
  const Row rows[] = {
    {"BackSpace", 0xFF08, "\b", 0xE004},
    {"Tab", 0xFF09, "\t", 0xE005},
    {"ISO_Left_Tab", 0xFE20, "", 0xE005},
    {"Return", 0xFF0D, "\r", 0xE006},
    {"KP_Enter", 0xFF8D, "\r", 0xE006},
    {"Escape", 0xFF1B, "\x1b", 0xE001},
    {"Delete", 0xFFFF, "\x7f", 0xE003},
    {"KP_Delete", 0xFF9F, "", 0xE003},
    {"Home", 0xFF50, "", 0xE007},
    {"End", 0xFF57, "", 0xE008},
    {"Prior", 0xFF55, "", 0xE009},
    {"KP_Next", 0xFF9B, "", 0xE00A},
    {"Left", 0xFF51, "", 0xE00B},
    {"KP_Right", 0xFF98, "", 0xE00C},
    {"Up", 0xFF52, "", 0xE00D},
    {"Down", 0xFF54, "", 0xE00E},
    {"a", 'a', "a", 'a'},
    {"e acute", 0xE9, "\xC3\xA9", 0xE9},
    {"euro", 0x20AC, "\xE2\x82\xAC", 0x20AC},
    {"last below private use", 0, "\xED\x9F\xBF", 0xD7FF},
    {"first above private use", 0, "\xEF\xA4\x80", 0xF900},
    {"dead key: empty text", 0xFE51, "", -1},
    {"private use U+E014", 0, "\xEE\x80\x94", -1},
    {"beyond 16 bits", 0, "\xF0\x9F\x98\x80", -1},
    {"U+FFFE", 0, "\xEF\xBF\xBE", -1},
    {"malformed", 0, "\xC3", -1},
  };
  for (const Row& row : rows) {
    CX11InputTranslator t;
    CWindowEvent e;
    // A fresh translator per row; a -1 code expects translate to return false.
    const bool sent = t.translate(key(row.keysym, row.text), e);
    if (row.code < 0) {
      EXPECT_FALSE(sent) << row.what;
      continue;
    }
    ASSERT_TRUE(sent) << row.what;
    EXPECT_EQ(e.name, "key-press");
    EXPECT_EQ(intOf(e, "keycode"), row.code) << row.what;
  }
}

TEST(X11Input, ControlLetterSendsTheLetterAndReleasesSendNothing)
{
  CX11InputTranslator t;
  CWindowEvent e;
  // The text is the control character "\x01", yet the keycode is the letter 'a' with ctrl and
  // shift flagged.
  ASSERT_TRUE(t.translate(key('a', "\x01", zan::kX11ControlMask | zan::kX11ShiftMask), e));
  EXPECT_EQ(intOf(e, "keycode"), 'a');
  EXPECT_EQ(intOf(e, "is-ctrl"), 1);
  EXPECT_EQ(intOf(e, "is-shift"), 1);
  EXPECT_EQ(intOf(e, "is-alt"), 0);
  CX11Record release = key('a', "a");
  release.type = CX11RecordType::kKeyRelease;
  // Key releases are never translated.
  EXPECT_FALSE(t.translate(release, e));
}

TEST(X11Input, DropLeaveAndScale)
{
  CX11InputTranslator t;
  CWindowEvent e;
  CX11Record drop;
  drop.type = CX11RecordType::kDropFiles;
  // Each file becomes a text parameter named by its index, next to "count"; the non-ASCII name
  // must pass through unchanged.
  drop.files = {"/tmp/a.wav", "/tmp/\xC3\xA9.wav"};
  drop.rootX = 5.0;
  drop.rootY = 6.0;
  ASSERT_TRUE(t.translate(drop, e));
  EXPECT_EQ(e.name, "drop-files");
  EXPECT_EQ(intOf(e, "count"), 2);
  EXPECT_EQ(e.find("0")->text, "/tmp/a.wav");
  EXPECT_EQ(e.find("1")->text, "/tmp/\xC3\xA9.wav");
  EXPECT_EQ(e.find("y")->doubleValue, 6.0);
  CX11Record leave;
  leave.type = CX11RecordType::kLeave;
  ASSERT_TRUE(t.translate(leave, e));
  EXPECT_EQ(e.name, "mouse-exit");
  EXPECT_TRUE(e.params.empty());
  // The same record is reused with its type switched to scale change.
  leave.type = CX11RecordType::kScaleChange;
  ASSERT_TRUE(t.translate(leave, e));
  EXPECT_EQ(e.name, "update-pixel-size");
}

} // namespace
