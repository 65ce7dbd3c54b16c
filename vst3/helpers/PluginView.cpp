/*
 * Implements the base view's IPlugView calls by keeping state rather than drawing: attached and
 * removed set and clear systemWindow, getSize and onSize read and replace rect, and setFrame holds
 * the frame. The input, focus and resize calls decline, so a derived view overrides the ones it
 * handles.
 */
#include "vst3/helpers/PluginView.h"

#include "Sources/Core/Runtime/Error.h"

namespace Steinberg {

// A null pointer gives a 0,0,0,0 rectangle, so getSize answers something defined before any
// onSize.
CPluginView::CPluginView(const ViewRect* r) : rect(r ? *r : ViewRect{0, 0, 0, 0}) {}

tresult PLUGIN_API CPluginView::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPlugView>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CPluginView::isPlatformTypeSupported(FIDString)
{
  return kNotImplemented;
}

tresult PLUGIN_API CPluginView::attached(void* parent, FIDString)
{
  ZAN_CHECK_RETURN(parent != nullptr, kInvalidArgument);
  // A second attach before removed is refused and the first parent is kept; removed clears it so
  // the view can be attached again.
  if (systemWindow)
    return kResultFalse;
  systemWindow = parent;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::removed()
{
  systemWindow = nullptr;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::onWheel(float)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyDown(char16, int16, int16)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyUp(char16, int16, int16)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::getSize(ViewRect* size)
{
  ZAN_CHECK_RETURN(size != nullptr, kInvalidArgument);
  *size = rect;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::onSize(ViewRect* newSize)
{
  ZAN_CHECK_RETURN(newSize != nullptr, kInvalidArgument);
  // The rectangle is taken as given; nothing here checks it against checkSizeConstraint.
  rect = *newSize;
  return kResultTrue;
}

tresult PLUGIN_API CPluginView::onFocus(TBool)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::setFrame(IPlugFrame* frame)
{
  plugFrame.reset(frame);
  return kResultTrue;
}

tresult PLUGIN_API CPluginView::canResize()
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::checkSizeConstraint(ViewRect*)
{
  return kResultFalse;
}

} // namespace Steinberg
