/*
 * Implements the editor view, which counts itself among the module's live objects. attached
 * accepts only X11 embedding and registers the view as a 10 ms timer handler with the frame's run
 * loop; removed undoes this before the base class detaches.
 */
#include "tests/vst3/dummy/GainView.h"

#include "Sources/Core/Runtime/Error.h"
#include "tests/vst3/dummy/GainEffect.h"

#include <cstring>

using namespace Steinberg;

namespace zantest {

namespace {

// The size before the first timer tick asks for 400 x 300.
const ViewRect kInitialRect{0, 0, 200, 100};

} // namespace

CGainView::CGainView(Vst::EditController* controller) : EditorView(controller, &kInitialRect)
{
  gainObjectMade();
}

CGainView::~CGainView()
{
  gainObjectGone();
}

tresult PLUGIN_API CGainView::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Linux::ITimerHandler>(this, iid, object))
    return kResultOk;
  return EditorView::queryInterface(iid, object);
}

tresult PLUGIN_API CGainView::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CGainView::attached(void* parent, FIDString type)
{
  // Other platform types are refused before the base class attaches.
  ZAN_CHECK_RETURN(isPlatformTypeSupported(type) == kResultTrue, kInvalidArgument);
  const tresult result = EditorView::attached(parent, type);
  if (result != kResultOk)
    return result;
  // Without a run loop from the frame, no timer runs and no resize is asked for.
  mRunLoop = queryInterfaceOf<Linux::IRunLoop>(plugFrame.get());
  if (mRunLoop)
    mRunLoop->registerTimer(this, 10);
  return kResultOk;
}

tresult PLUGIN_API CGainView::removed()
{
  if (mRunLoop) {
    // Unregistered before the reference is dropped, so the run loop never calls a view it no
    // longer knows.
    mRunLoop->unregisterTimer(this);
    mRunLoop.reset();
  }
  return EditorView::removed();
}

tresult PLUGIN_API CGainView::canResize()
{
  return kResultTrue;
}

void PLUGIN_API CGainView::onTimer()
{
  // Only the first tick resizes; the frame may already be gone.
  if (++mTicks == 1 && plugFrame) {
    ViewRect size{0, 0, 400, 300};
    plugFrame->resizeView(this, &size);
  }
}

} // namespace zantest
