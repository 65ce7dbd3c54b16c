#pragma once
// The test host's context, handed to the factory (setHostContext) and to
// every instance (initialize): its name, and attribute lists for plug-ins
// that ask for one. Any thread.

#include "vst3/HostApplication.h"
#include "vst3/helpers/FObject.h"

namespace zan {

class CHostApplication : public Steinberg::FObject, public Steinberg::Vst::IHostApplication
{
public:
  ZAN_VST3_OBJECT(CHostApplication, FObject)
  ZAN_VST3_REFCOUNT

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  // IAttributeList (as class and face) only; kResultFalse for anything else.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID interfaceId,
                                               void** object) override;
};

} // namespace zan
