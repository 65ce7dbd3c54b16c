#pragma once
// Raw X11 input records turned into the window events of a content view.
// The records keep X11's numbering: buttons 1 left, 2 middle, 3 right, 4 and
// 5 the wheel, 6 and 7 the horizontal wheel, 8 and 9 back and forward; the
// state mask of PointerService.h; keysyms with the text the key typed (UTF-8);
// positions on the root window; times in milliseconds. A display backend
// fills the records from its events, the headless system from the tests.
// Main thread only.

#include "Sources/Platform/NativeWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

enum class CX11RecordType : uint8_t
{
  kButtonPress,
  kButtonRelease,
  kMotion,
  kKeyPress,
  kKeyRelease,
  kLeave,
  kExpose,     // rect: the area to draw, view points
  kDropFiles,  // files: the dropped paths
  kDestroy,    // the window was destroyed from outside
  kScaleChange // the backing scale changed
};

struct CX11Record
{
  CX11RecordType type = CX11RecordType::kMotion;
  uint32_t button = 0;
  uint32_t state = 0; // the mask before the event, as X11 reports it
  uint32_t keysym = 0;
  std::string text;   // what the key typed, UTF-8; may be empty
  double rootX = 0.0;
  double rootY = 0.0;
  uint64_t time = 0;  // ms
  CPresentRect rect = {0, 0, 0, 0};
  std::vector<std::string> files;
  bool pointerTaken = false; // kLeave: another client's grab took the pointer
};

enum : uint32_t
{
  kX11Button2Mask = 1u << 9,
};

// The private key code of a keysym of the key table, or 0.
uint32_t privateKeyCode(uint32_t keysym);

class CX11InputTranslator
{
public:
  // Presses of one button closer than these in time and distance count on.
  static constexpr uint64_t kClickTimeMs = 400;
  static constexpr double kClickDistance = 4.0;

  // The window event of record; false when the record sends none. Key
  // records are translated whatever window holds the keys: routing them to
  // the key window is the caller's. "paint" goes through requestRedraw.
  bool translate(const CX11Record& record, CWindowEvent& event);

private:
  bool mouseEvent(const CX11Record& record, CWindowEvent& event);
  bool keyEvent(const CX11Record& record, CWindowEvent& event);

  uint32_t mLastButton = 0;
  uint64_t mLastPressTime = 0;
  double mLastPressX = 0.0;
  double mLastPressY = 0.0;
  int32_t mClickCount = 0;
  uint32_t mOtherButtonsHeld = 0; // bit n: X button n held (2, 8, 9)
};

} // namespace zan
