/*
 * Ties the plug-in object to the host's session: initialize keeps a reference to the host context,
 * and terminate drops it together with any peer. connect and disconnect hold at most one peer
 * connection point. After terminate clears the flag, initialize can run again.
 */
#include "vst3/helpers/ComponentBase.h"

#include "Sources/Core/Runtime/Error.h"

namespace Steinberg {
namespace Vst {

tresult PLUGIN_API ComponentBase::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPluginBase>(this, iid, object) || queryFace<IConnectionPoint>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API ComponentBase::initialize(FUnknown* context)
{
  if (mInitialized)
    return kResultFalse;
  mInitialized = true;
  hostContext.reset(context);
  return kResultOk;
}

tresult PLUGIN_API ComponentBase::terminate()
{
  if (peerConnection)
    peerConnection.reset();
  hostContext.reset();
  mInitialized = false;
  return kResultOk;
}

tresult PLUGIN_API ComponentBase::connect(IConnectionPoint* other)
{
  ZAN_CHECK_RETURN(other != nullptr, kInvalidArgument);
  if (peerConnection)
    return kResultFalse;
  peerConnection.reset(other);
  return kResultOk;
}

tresult PLUGIN_API ComponentBase::disconnect(IConnectionPoint* other)
{
  ZAN_CHECK_RETURN(other != nullptr, kInvalidArgument);
  // Only the peer held now can be disconnected; any other pointer answers kInvalidArgument and the
  // current peer stays.
  if (other != peerConnection.get())
    return kInvalidArgument;
  peerConnection.reset();
  return kResultOk;
}

tresult PLUGIN_API ComponentBase::notify(IMessage*)
{
  return kResultFalse;
}

} // namespace Vst
} // namespace Steinberg
