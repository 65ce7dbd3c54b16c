/*
 * Implements the frame: it hands out a run loop through queryInterface and records every resize a
 * view asks for. When a host window has been set for that view, it resizes that X window before
 * telling the view.
 */
#include "tools/vst3host/PlugFrame.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>

// Xlib last: its macros clash with ordinary names.
#include <X11/Xlib.h>

using namespace Steinberg;

namespace zan {

// mOwnRunLoop is declared before mRunLoop, so it already exists when mRunLoop takes its pointer.
CHostPlugFrame::CHostPlugFrame(CMainLoop& loop) : mOwnRunLoop(new CHostRunLoop(loop)), mRunLoop(mOwnRunLoop.get()) {}

CHostPlugFrame::CHostPlugFrame(CHostRunLoop& runLoop) : mRunLoop(&runLoop) {}

CHostPlugFrame::~CHostPlugFrame() = default;

tresult PLUGIN_API CHostPlugFrame::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPlugFrame>(this, iid, object))
    return kResultOk;
  if (iidEqual(iid, Linux::IRunLoop::iid)) {
    *object = static_cast<Linux::IRunLoop*>(mRunLoop);
    // The reference goes to the run loop object, not to the frame.
    mRunLoop->addRef();
    return kResultOk;
  }
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CHostPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  ZAN_CHECK_RETURN(view != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(newSize != nullptr, kInvalidArgument);
  // Recorded before the refusal check, so refused requests show up too.
  mResizes.push_back(*newSize);
  if (mRefusesResize)
    return kResultFalse;
  for (const CParentWindow& parent : mParents)
    if (parent.view == view && newSize->right > newSize->left && newSize->bottom > newSize->top) {
      XResizeWindow(parent.display, parent.window, unsigned(newSize->right - newSize->left),
                    unsigned(newSize->bottom - newSize->top));
      // XSync waits until the server has handled the resize before the view is told its new size.
      XSync(parent.display, False);
    }
  return view->onSize(newSize);
}

void CHostPlugFrame::setParentWindow(IPlugView* view, _XDisplay* display, unsigned long window)
{
  // Each view keeps at most one window entry.
  mParents.erase(std::remove_if(mParents.begin(), mParents.end(),
                                [view](const CParentWindow& p) { return p.view == view; }),
                 mParents.end());
  if (display)
    mParents.push_back({view, display, window});
}

} // namespace zan
