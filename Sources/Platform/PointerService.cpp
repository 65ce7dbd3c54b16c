/*
 * Maps X11 key and button masks onto pointer state, and provides the headless pointer service that
 * serves while no other is installed. The headless service hands back a state set by hand and
 * counts each call for tests to read.
 */
#include "Sources/Platform/PointerService.h"

namespace zan {

namespace {

CPointerService* gService = nullptr;

} // namespace

void readX11Mask(uint32_t mask, CPointerState& state)
{
  state.shift = (mask & kX11ShiftMask) != 0;
  state.ctrl = (mask & kX11ControlMask) != 0;
  state.alt = (mask & kX11Mod1Mask) != 0;
  state.leftButton = (mask & kX11Button1Mask) != 0;
  state.rightButton = (mask & kX11Button3Mask) != 0;
}

void CHeadlessPointer::readState(CPointerState& out, bool withPosition)
{
  // Without withPosition, the caller's own x and y survive the copy of the stored state.
  const double x = out.x;
  const double y = out.y;
  out = state;
  if (!withPosition) {
    out.x = x;
    out.y = y;
  }
}

void CHeadlessPointer::setPointerVisible(bool visible)
{
  // Only the counter matching the requested visibility is bumped.
  ++(visible ? showCalls : hideCalls);
}

void CHeadlessPointer::setKeyFocus(void* const* nativeHandles)
{
  ++focusCalls;
  focused = nativeHandles;
}

CHeadlessPointer& headlessPointer()
{
  // Built on the first call and shared by every caller afterwards.
  static CHeadlessPointer service;
  return service;
}

CPointerService& pointerService()
{
  return gService ? *gService : headlessPointer();
}

void setPointerService(CPointerService* service)
{
  gService = service;
}

} // namespace zan
