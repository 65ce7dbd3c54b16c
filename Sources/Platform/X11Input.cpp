#include "Sources/Platform/X11Input.h"

#include "Sources/Platform/PointerService.h"

#include <cmath>

namespace zan {

namespace {

struct CKeyRow
{
  uint32_t keysym;
  uint32_t code;
};

// Keysyms as X11 numbers them; the keypad twins give the same codes.
constexpr CKeyRow kKeyTable[] = {
  {0xFF08, 0xE004}, // BackSpace
  {0xFF09, 0xE005}, // Tab
  {0xFE20, 0xE005}, // ISO_Left_Tab (Shift+Tab)
  {0xFF0D, 0xE006}, // Return
  {0xFF8D, 0xE006}, // KP_Enter
  {0xFF1B, 0xE001}, // Escape
  {0xFFFF, 0xE003}, // Delete
  {0xFF9F, 0xE003}, // KP_Delete
  {0xFF50, 0xE007}, // Home
  {0xFF95, 0xE007}, // KP_Home
  {0xFF57, 0xE008}, // End
  {0xFF9C, 0xE008}, // KP_End
  {0xFF55, 0xE009}, // Prior
  {0xFF9A, 0xE009}, // KP_Prior
  {0xFF56, 0xE00A}, // Next
  {0xFF9B, 0xE00A}, // KP_Next
  {0xFF51, 0xE00B}, // Left
  {0xFF96, 0xE00B}, // KP_Left
  {0xFF53, 0xE00C}, // Right
  {0xFF98, 0xE00C}, // KP_Right
  {0xFF52, 0xE00D}, // Up
  {0xFF97, 0xE00D}, // KP_Up
  {0xFF54, 0xE00E}, // Down
  {0xFF99, 0xE00E}, // KP_Down
};

constexpr uint32_t kButton1 = 1;
constexpr uint32_t kButton2 = 2;
constexpr uint32_t kButton3 = 3;
constexpr uint32_t kWheelUp = 4;
constexpr uint32_t kWheelDown = 5;
constexpr uint32_t kBack = 8;
constexpr uint32_t kForward = 9;

// The first code point of UTF-8 text; 0 when empty or malformed.
uint32_t firstCodePoint(const std::string& text)
{
  if (text.empty())
    return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  uint32_t c = s[0];
  size_t len = 1;
  uint32_t min = 0;
  if (c < 0x80)
    return c;
  if ((c & 0xE0) == 0xC0) {
    c &= 0x1F;
    len = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    c &= 0x0F;
    len = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    c &= 0x07;
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (n < len)
    return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return c < min ? 0 : c;
}

// Private-use codes would run editing commands and code points beyond 16
// bits do not fit one key code: only these are sent as typed.
bool isTypedCodePoint(uint32_t c)
{
  return (c >= 1 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFFFD);
}

void addModifiers(CWindowEvent& event, uint32_t state)
{
  event.addInt("is-alt", (state & kX11Mod1Mask) != 0 ? 1 : 0);
  event.addInt("is-ctrl", (state & kX11ControlMask) != 0 ? 1 : 0);
  event.addInt("is-shift", (state & kX11ShiftMask) != 0 ? 1 : 0);
}

} // namespace

uint32_t privateKeyCode(uint32_t keysym)
{
  for (const CKeyRow& row : kKeyTable)
    if (row.keysym == keysym)
      return row.code;
  return 0;
}

bool CX11InputTranslator::translate(const CX11Record& record, CWindowEvent& event)
{
  event.name.clear();
  event.params.clear();
  switch (record.type) {
    case CX11RecordType::kButtonPress:
    case CX11RecordType::kButtonRelease:
    case CX11RecordType::kMotion:
      return mouseEvent(record, event);
    case CX11RecordType::kKeyPress:
      return keyEvent(record, event);
    case CX11RecordType::kKeyRelease:
      return false;
    case CX11RecordType::kLeave:
      event.name = "mouse-exit";
      if (record.pointerTaken)
        event.addInt("is-pointer-taken", 1);
      return true;
    case CX11RecordType::kDropFiles:
      event.name = "drop-files";
      event.addInt("count", int64_t(record.files.size()));
      for (size_t i = 0; i < record.files.size(); ++i)
        event.addText(std::to_string(i).c_str(), record.files[i]);
      event.addDouble("x", record.rootX);
      event.addDouble("y", record.rootY);
      return true;
    case CX11RecordType::kScaleChange:
      event.name = "update-pixel-size";
      return true;
    case CX11RecordType::kExpose:
    case CX11RecordType::kDestroy:
      return false; // the surface's: paints merge, destruction is guarded
  }
  return false;
}

bool CX11InputTranslator::mouseEvent(const CX11Record& record, CWindowEvent& event)
{
  const bool press = record.type == CX11RecordType::kButtonPress;
  const bool release = record.type == CX11RecordType::kButtonRelease;
  const uint32_t b = record.button;
  // X11's mask is the state before the event; the view reports the buttons
  // held once it happened.
  uint32_t state = record.state;
  if (press || release) {
    const uint32_t mask = b == kButton1 ? uint32_t(kX11Button1Mask) : b == kButton3 ? uint32_t(kX11Button3Mask) : 0u;
    state = press ? (state | mask) : (state & ~mask);
    if (b == kButton2 || b == kBack || b == kForward) {
      if (press)
        mOtherButtonsHeld |= 1u << b;
      else
        mOtherButtonsHeld &= ~(1u << b);
    }
  }

  auto addState = [&]() {
    event.addInt("is-button-l", (state & kX11Button1Mask) != 0 ? 1 : 0);
    event.addInt("is-button-r", (state & kX11Button3Mask) != 0 ? 1 : 0);
    addModifiers(event, state);
    event.addDouble("x", record.rootX);
    event.addDouble("y", record.rootY);
  };

  if (record.type == CX11RecordType::kMotion) {
    const bool main = (state & (kX11Button1Mask | kX11Button3Mask)) != 0;
    const bool other = (state & kX11Button2Mask) != 0 || mOtherButtonsHeld != 0;
    if (other && !main)
      return false; // drags of other buttons are not ours
    event.name = "mouse-move";
    addState();
    return true;
  }

  if (b == kWheelUp || b == kWheelDown) {
    if (!press)
      return false;
    event.name = "mouse-wheel";
    event.addInt("delta", b == kWheelUp ? 1 : -1);
    addState();
    return true;
  }

  int64_t button = 0;
  int64_t xbutton = 0;
  if (b == kButton1)
    button = 'L';
  else if (b == kButton3)
    button = 'R';
  else if (b == kButton2)
    button = 2;
  else if (b == kBack) {
    button = 3;
    xbutton = 2;
  } else if (b == kForward) {
    button = 4;
    xbutton = 1;
  } else {
    return false; // 6 and 7: the horizontal wheel
  }

  if (press) {
    const bool near = std::fabs(record.rootX - mLastPressX) <= kClickDistance &&
                      std::fabs(record.rootY - mLastPressY) <= kClickDistance;
    const bool soon = record.time >= mLastPressTime && record.time - mLastPressTime <= kClickTimeMs;
    if (mClickCount > 0 && b == mLastButton && near && soon)
      ++mClickCount;
    else
      mClickCount = 1;
    mLastButton = b;
    mLastPressTime = record.time;
    mLastPressX = record.rootX;
    mLastPressY = record.rootY;
  }
  // A release counts as its press did.
  const int32_t clicks = b == mLastButton ? mClickCount : 1;

  if (xbutton != 0) {
    event.name = "mouse-xbutton";
    event.addInt("xbutton", xbutton);
  } else {
    event.name = "mouse-button";
  }
  event.addInt("button", button);
  event.addInt("is-button-down", press ? 1 : 0);
  event.addInt("is-double-click", clicks % 2 == 0 ? 1 : 0);
  addState();
  return true;
}

bool CX11InputTranslator::keyEvent(const CX11Record& record, CWindowEvent& event)
{
  uint32_t code = privateKeyCode(record.keysym);
  if (code == 0) {
    code = firstCodePoint(record.text);
    // With Control the text is a control character; the letter is what the
    // renderer's editing commands look for.
    if (code != 0 && (code < 0x20 || code == 0x7F) && record.keysym >= 0x20 && record.keysym <= 0x7E)
      code = record.keysym;
    if (!isTypedCodePoint(code))
      return false;
  }
  event.name = "key-press";
  event.addInt("keycode", code);
  addModifiers(event, record.state);
  return true;
}

} // namespace zan
