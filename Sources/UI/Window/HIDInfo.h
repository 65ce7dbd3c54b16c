#pragma once
// The input state of an editor's windows: pointer position, buttons and
// modifier keys, and the drags to tell when the program moves the pointer.
// One record lives in the window shared data; main thread only.

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>

namespace zan {

// A drag that follows pointer moves made by the program.
class CHIDInfoUpdateHandler : public CCheckedObject
{
public:
  virtual ~CHIDInfoUpdateHandler() = default;
  // The record has been updated after the pointer was moved.
  virtual void onHIDInfoUpdate() = 0;
};

struct CHIDInfo
{
  int32_t pointerHideCount = 0; // kept by the window shared data's cursor hiding
  bool alt = false;
  bool ctrl = false; // the framework's "ctrl" modifier
  bool pointerHidden = false;
  bool leftButton = false;
  bool rightButton = false;
  bool shift = false;
  double x = 0.0; // latest pointer position, screen points
  double y = 0.0;
  double previousX = 0.0; // where the last paint found the pointer
  double previousY = 0.0;
  double trackedX = 0.0; // where drags measure from
  double trackedY = 0.0;
  CArray<CHIDInfoUpdateHandler*, 8> updateListeners; // not owned

  // Buttons and modifiers from the desktop (the pointer service); with
  // readPosition also the pointer, and with both flags the tracked position.
  static void readSystemState(CHIDInfo& record, bool readPosition, bool alsoTracked);
  // "x", "y" (0 when absent or no number) and, unless keepButtons, "is-button-l",
  // "is-button-r" and the modifiers; the tracked position follows always.
  static void readMouseParams(CHIDInfo& record, CAttrList& params, bool keepButtons);
  // "is-alt", "is-ctrl", "is-shift" (false when absent).
  static void readModifierParams(CHIDInfo& record, CAttrList& params);
};

} // namespace zan
