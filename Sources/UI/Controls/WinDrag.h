#pragma once
// "ui:window-drag": the root frame of the editor's secondary windows. With
// the root view's "is-window-draggable" on, a press on it starts moving the
// whole window: every move places the window at its start position plus the
// pointer's total movement since the press (so nothing accumulates and a
// lost move costs nothing), and the release asks the window to come back
// onto its screen ("constrain-window"). Without the flag, presses, moves
// and releases only run the view's commands.
// "ui:win-error-message" is the same root with "copy-to-clipboard", which
// puts its "title-message" on the system clipboard.
// The window is looked up through the root's "window" at every press, so
// it need not exist at init. Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Frame.h"

namespace zan {

class CWinDrag : public CFrame
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;

  bool isDragEnabled() const { return mDragEnabled; }
  bool isDragging() const { return mDragging; }

protected:
  // The window object named by the root's "window", or null.
  CObject* findWindow() { return mWindow.find(); }

private:
  double mPressX = 0.0; // pointer at the press, screen points
  double mPressY = 0.0;
  bool mDragEnabled = false;
  bool mDragging = false;
  CTarget<CObject*> mWindow;
  double mStartX = 0.0; // the window's "actual-x"/"actual-y" at the press
  double mStartY = 0.0;
};

class CWinErrorMessage : public CWinDrag
{
public:
  static CObject* createObject();
  // The frame's names and "copy-to-clipboard".
  static void initObjectClass(CObjectClass* record);

  // "title-message" as plain text onto the clipboard (empty included).
  [[nodiscard]] virtual CError* onCopyToClipboard();
};

} // namespace zan
