/*
 * Moves a secondary window by dragging its root frame. The press records the window's position and
 * the pointer's, each move sets the window to that start plus the pointer's total offset, and the
 * release asks the window to constrain itself. Dragging is gated by a flag read once at init, and
 * the window is looked up through the target at each step. The error-message variant adds one
 * event that copies its title text to the clipboard.
 */
#include "Sources/UI/Controls/WinDrag.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

CObject* CWinDrag::createObject()
{
  return createZeroedInPool<CWinDrag>();
}

CError* CWinDrag::init()
{
  if (CError* e = CFrame::init())
    return ZAN_ERROR_PASS(e, getFullName());
  CView* root = rootViewObject(); // the frame's init has found it
  mWindow.init(root, CString(), CString(), this, CString("window"));
  mWindow.required = 1;
  // Read only here, so a later change of the root's attribute does not switch dragging on or off.
  mDragEnabled = root->getAttrBool("is-window-draggable");
  return nullptr;
}

CError* CWinDrag::onMousePress(CAttrList& parameters)
{
  if (CError* e = CFrame::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mDragEnabled)
    return nullptr;
  CObject* window = mWindow.find();
  if (!window)
    return nullptr;
  // The renderer refreshes "actual-x"/"actual-y" only when asked; without
  // this a second drag would start from where the first one began.
  if (window->classEvents && window->classEvents->find("update-window-origin"))
    if (CError* e = window->runEvent("update-window-origin"))
      return ZAN_ERROR_PASS(e, getFullName());
  mDragging = true;
  mStartX = window->getAttrDouble("actual-x");
  mStartY = window->getAttrDouble("actual-y");
  // With no shared data the press point is 0,0 and every move below sees no movement.
  CWindowSharedData* shared = sharedData();
  mPressX = shared ? shared->hidInfo.x : 0.0;
  mPressY = shared ? shared->hidInfo.y : 0.0;
  return nullptr;
}

CError* CWinDrag::onMouseMove(CAttrList& parameters)
{
  // Outside a drag this returns before the frame's own move handler runs.
  if (!mDragging || !mDragEnabled)
    return nullptr;
  if (CError* e = CFrame::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  CObject* window = mWindow.find();
  if (!window)
    return nullptr;
  CWindowSharedData* shared = sharedData();
  // Example: window at 100,50 and press at 300,200; the pointer at 310,195 gives dx 10 and dy -5,
  // so the window goes to 110,45.
  const double dx = (shared ? shared->hidInfo.x : mPressX) - mPressX;
  const double dy = (shared ? shared->hidInfo.y : mPressY) - mPressY;
  // "x" quietly, then "y" with its handler: one move with both in place.
  if (CError* e = window->setAttrDouble("x", mStartX + dx, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = window->setAttrDouble("y", mStartY + dy, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWinDrag::onMouseRelease(CAttrList& parameters)
{
  if (CError* e = CFrame::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mDragEnabled)
    return nullptr;
  mDragging = false;
  if (CObject* window = mWindow.find())
    if (CError* e = window->runEvent("constrain-window"))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CObject* CWinErrorMessage::createObject()
{
  return createZeroedInPool<CWinErrorMessage>();
}

void CWinErrorMessage::initObjectClass(CObjectClass* record)
{
  CFrame::initObjectClass(record);
  record->events.bindPlain("copy-to-clipboard", &controlPlainStub<CWinErrorMessage, &CWinErrorMessage::onCopyToClipboard>);
}

CError* CWinErrorMessage::onCopyToClipboard()
{
  CClipboard::setText(getAttrString("title-message"));
  return nullptr;
}

} // namespace zan
