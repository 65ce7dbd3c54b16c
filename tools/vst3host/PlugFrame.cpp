#include "tools/vst3host/PlugFrame.h"

#include "Sources/Core/Runtime/Error.h"

using namespace Steinberg;

namespace zan {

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
    mRunLoop->addRef();
    return kResultOk;
  }
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CHostPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  ZAN_CHECK_RETURN(view != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(newSize != nullptr, kInvalidArgument);
  mResizes.push_back(*newSize);
  view->onSize(newSize);
  return kResultTrue;
}

} // namespace zan
