#pragma once
// One instance of a module's class as a host drives it: created as
// IComponent, initialized with the host context, then its other faces by
// queryInterface. Only a component that is its own edit controller is
// supported (the only kind made here); one that names a controller class
// apart is refused. destroy (or the destructor) undoes it: the component
// handler is taken back, terminate, and every face released. Main thread,
// but process, which is the host's audio thread.

#include "Sources/Core/Runtime/Error.h"
#include "vst3/AudioProcessor.h"
#include "vst3/ConnectionPoint.h"
#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/IPtr.h"

namespace zan {

// The class ID of the factory's first audio effect class; a report when it
// offers none.
[[nodiscard]] CError* findFirstEffectClass(Steinberg::IPluginFactory* factory, Steinberg::TUID cid);

class CVst3Instance
{
public:
  CVst3Instance() = default;
  ~CVst3Instance();
  CVst3Instance(const CVst3Instance&) = delete;
  CVst3Instance& operator=(const CVst3Instance&) = delete;

  // handler: given to the controller after initialize, or null. A failure
  // names the step in its first line and leaves nothing behind.
  [[nodiscard]] CError* create(Steinberg::IPluginFactory* factory, const Steinberg::TUID cid,
                               Steinberg::FUnknown* hostContext,
                               Steinberg::Vst::IComponentHandler* handler = nullptr);
  void destroy();
  bool isCreated() const { return bool(mComponent); }

  // Processing on: the sample size checked, the set-up given, the
  // default-active busses activated, setActive and setProcessing.
  [[nodiscard]] CError* startProcessing(const Steinberg::Vst::ProcessSetup& setup);
  // setProcessing(false), setActive(false); nothing when not started.
  void stopProcessing();
  bool isProcessing() const { return mProcessing; }

  Steinberg::Vst::IComponent* component() const { return mComponent.get(); }
  Steinberg::Vst::IAudioProcessor* processor() const { return mProcessor.get(); }
  Steinberg::Vst::IEditController* controller() const { return mController.get(); }
  // The optional faces: null when the class lacks them.
  Steinberg::Vst::IEditController2* controller2() const { return mController2.get(); }
  Steinberg::Vst::IUnitInfo* unitInfo() const { return mUnitInfo.get(); }
  Steinberg::Vst::IConnectionPoint* connectionPoint() const { return mConnection.get(); }

private:
  Steinberg::IPtr<Steinberg::Vst::IComponent> mComponent;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> mProcessor;
  Steinberg::IPtr<Steinberg::Vst::IEditController> mController;
  Steinberg::IPtr<Steinberg::Vst::IEditController2> mController2;
  Steinberg::IPtr<Steinberg::Vst::IUnitInfo> mUnitInfo;
  Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> mConnection;
  bool mInitialized = false;
  bool mHandlerSet = false;
  bool mActive = false;
  bool mProcessing = false;
};

} // namespace zan
