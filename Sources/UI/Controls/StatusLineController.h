#pragma once
// "ui:status-line-controller": the frame that holds a window's status line.
// It sits at one edge of its window and gets out of the pointer's way: at
// every "mouse-enter" it moves from "placement" "bottom" to "top", and from
// anything else to "bottom". Everything else is the frame's (it registers
// the frame's class record). Main thread only.

#include "Sources/UI/Controls/Frame.h"

namespace zan {

class CStatusLineController : public CFrame
{
public:
  static CObject* createObject();

  // The view's own "mouse-enter" (commands, "hover"), then the move.
  [[nodiscard]] CError* onMouseEnter() override;
};

} // namespace zan
