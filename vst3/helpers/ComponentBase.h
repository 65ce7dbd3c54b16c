#pragma once
// The plug-in base of our components and controllers: keeps the host
// context from initialize until terminate, and is a connection point that
// takes a peer but handles no messages (the classes made here are their own
// controller, so nothing is sent between halves).

#include "vst3/ConnectionPoint.h"
#include "vst3/Factory.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

namespace Steinberg {
namespace Vst {

class ComponentBase : public FObject, public IPluginBase, public IConnectionPoint
{
public:
  ZAN_VST3_OBJECT(ComponentBase, FObject)
  ZAN_VST3_REFCOUNT

  // Any thread: IPluginBase and IConnectionPoint, then FObject's.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;

  // Host main thread. Keeps and references the context (which may be
  // null); a second initialize before terminate answers kResultFalse and
  // keeps the first.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  // Host main thread. Lets go of the context and the peer.
  tresult PLUGIN_API terminate() override;

  // Host main thread. One peer at a time.
  tresult PLUGIN_API connect(IConnectionPoint* other) override;
  tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
  // No message is understood: kResultFalse.
  tresult PLUGIN_API notify(IMessage* message) override;

  FUnknown* getHostContext() const { return hostContext.get(); }
  IConnectionPoint* getPeer() const { return peerConnection.get(); }

protected:
  IPtr<FUnknown> hostContext;
  IPtr<IConnectionPoint> peerConnection;

private:
  bool mInitialized = false;
};

} // namespace Vst
} // namespace Steinberg
