#pragma once
// The desktop's pointer and keyboard state behind one small interface: where
// the pointer is, which buttons and modifiers are held, hiding the pointer
// over our windows and handing the keyboard focus to a content window. The
// headless service serves until a window system installs its own (the X11
// one comes with the editor window); tests set its state and read its
// calls. Main thread only.

#include <cstdint>

namespace zan {

struct CPointerState
{
  double x = 0.0; // screen points, origin top left, y down
  double y = 0.0;
  bool leftButton = false;
  bool rightButton = false;
  bool alt = false;
  bool ctrl = false; // the Control key: the framework's "ctrl" on Linux
  bool shift = false;
};

// X11 key and button masks of a pointer query or an input event, as the
// protocol numbers them (ShiftMask, ControlMask, Mod1Mask, Button1Mask,
// Button3Mask).
enum : uint32_t
{
  kX11ShiftMask = 1u << 0,
  kX11ControlMask = 1u << 2,
  kX11Mod1Mask = 1u << 3,
  kX11Button1Mask = 1u << 8,
  kX11Button3Mask = 1u << 10,
};

// Buttons and modifiers of an X11 mask: Control is "ctrl" (it never stands
// for a right click here), Mod1 "alt", Shift "shift"; Button1 left, Button3 right.
void readX11Mask(uint32_t mask, CPointerState& state);

class CPointerService
{
public:
  virtual ~CPointerService() = default;
  // Buttons and modifiers, and the position only when withPosition is set.
  virtual void readState(CPointerState& state, bool withPosition) = 0;
  // Hides or shows the pointer over our windows.
  virtual void setPointerVisible(bool visible) = 0;
  // Gives the keyboard focus to the content window of a renderer's native
  // handles (window, content view); null gives it back to the host's window.
  virtual void setKeyFocus(void* const* nativeHandles) = 0;
};

// No display: a state set by hand, and a record of the calls.
class CHeadlessPointer : public CPointerService
{
public:
  void readState(CPointerState& out, bool withPosition) override;
  void setPointerVisible(bool visible) override;
  void setKeyFocus(void* const* nativeHandles) override;

  CPointerState state;
  int32_t hideCalls = 0;
  int32_t showCalls = 0;
  int32_t focusCalls = 0;
  void* const* focused = nullptr; // the handles last given the focus; null: the host's
};

// The installed service (the headless one until another is set).
CPointerService& pointerService();
// Installs service; null puts the headless one back. Not owned.
void setPointerService(CPointerService* service);
CHeadlessPointer& headlessPointer();

} // namespace zan
