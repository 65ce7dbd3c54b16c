// The controller face as the host calls it. Each call first delivers the
// host calls pending: a host whose context offers no run loop and that has
// no editor open (Ardour with the editor closed) has nothing else that ticks
// for it, so what the audio thread left reaches it at its next call here.
// Off the initialising thread, or under a framework lock, delivering does
// nothing and the pump or a later call takes over.

#include "Sources/Audio/VST/AudioWrapperVST3.h"

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API CAudioWrapperVST3::setComponentState(IBStream* state)
{
  deliverHostCalls();
  return SingleComponentEffect::setComponentState(state);
}

int32 PLUGIN_API CAudioWrapperVST3::getParameterCount()
{
  deliverHostCalls();
  return SingleComponentEffect::getParameterCount();
}

tresult PLUGIN_API CAudioWrapperVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  deliverHostCalls();
  return SingleComponentEffect::getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API CAudioWrapperVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  deliverHostCalls();
  return SingleComponentEffect::getParamStringByValue(id, valueNormalized, string);
}

tresult PLUGIN_API CAudioWrapperVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  deliverHostCalls();
  return SingleComponentEffect::getParamValueByString(id, string, valueNormalized);
}

ParamValue PLUGIN_API CAudioWrapperVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  deliverHostCalls();
  return SingleComponentEffect::normalizedParamToPlain(id, valueNormalized);
}

ParamValue PLUGIN_API CAudioWrapperVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  deliverHostCalls();
  return SingleComponentEffect::plainParamToNormalized(id, plainValue);
}

ParamValue PLUGIN_API CAudioWrapperVST3::getParamNormalized(ParamID id)
{
  deliverHostCalls();
  return SingleComponentEffect::getParamNormalized(id);
}

tresult PLUGIN_API CAudioWrapperVST3::setParamNormalized(ParamID id, ParamValue value)
{
  deliverHostCalls();
  const tresult answer = SingleComponentEffect::setParamNormalized(id, value);
  // A program switch applies the program under the registry's lock, where
  // its values could only be posted. Told now, the host never reads the
  // previous program's values after its switch returned, and a host that
  // sends the switch again in its next block finds nothing left to tell.
  deliverHostCalls();
  return answer;
}

tresult PLUGIN_API CAudioWrapperVST3::setComponentHandler(IComponentHandler* handler)
{
  // What is pending goes to the handler it was meant for.
  deliverHostCalls();
  return SingleComponentEffect::setComponentHandler(handler);
}

tresult PLUGIN_API CAudioWrapperVST3::setKnobMode(KnobMode mode)
{
  deliverHostCalls();
  return SingleComponentEffect::setKnobMode(mode);
}

tresult PLUGIN_API CAudioWrapperVST3::openHelp(TBool onlyCheck)
{
  deliverHostCalls();
  return SingleComponentEffect::openHelp(onlyCheck);
}

tresult PLUGIN_API CAudioWrapperVST3::openAboutBox(TBool onlyCheck)
{
  deliverHostCalls();
  return SingleComponentEffect::openAboutBox(onlyCheck);
}

} // namespace zan
