/*
 * Answers the host's parameter queries by looking each id or index up in the parameter container
 * and delegating to that Parameter. Edits begun on the plug-in's side go to the component handler
 * the host set. A lookup that finds nothing gets a fixed answer rather than an error. terminate
 * empties the container and drops the handler before the base releases context and peer, so a
 * later initialize starts with no parameters.
 */
#include "vst3/helpers/EditController.h"

#include "Sources/Core/Runtime/Error.h"

namespace Steinberg {
namespace Vst {

tresult PLUGIN_API EditController::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  // Only the two controller faces are answered here; anything else passes to ComponentBase, which
  // tries IPluginBase and IConnectionPoint before FObject's FUnknown.
  if (queryFace<IEditController>(this, iid, object) || queryFace<IEditController2>(this, iid, object))
    return kResultOk;
  return ComponentBase::queryInterface(iid, object);
}

tresult PLUGIN_API EditController::initialize(FUnknown* context)
{
  return ComponentBase::initialize(context);
}

tresult PLUGIN_API EditController::terminate()
{
  // Clearing the container releases its reference to each Parameter; a Parameter that nothing else
  // references is deleted here.
  parameters.removeAll();
  componentHandler.reset();
  return ComponentBase::terminate();
}

tresult PLUGIN_API EditController::setComponentState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API EditController::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API EditController::getState(IBStream*)
{
  return kNotImplemented;
}

int32 PLUGIN_API EditController::getParameterCount()
{
  return parameters.getParameterCount();
}

tresult PLUGIN_API EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  const Parameter* parameter = parameters.getParameterByIndex(paramIndex);
  if (!parameter)
    return kResultFalse;
  // Copies the whole ParameterInfo, so the host keeps no pointer into the parameter.
  info = parameter->getInfo();
  return kResultTrue;
}

tresult PLUGIN_API EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  ZAN_CHECK_RETURN(string != nullptr, kInvalidArgument);
  const Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kResultFalse;
  // The text comes from the parameter's toString: with precision 2, a plain value of 0.5 gives
  // "0.50".
  parameter->toString(valueNormalized, string);
  return kResultTrue;
}

tresult PLUGIN_API EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  ZAN_CHECK_RETURN(string != nullptr, kInvalidArgument);
  const Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kResultFalse;
  return parameter->fromString(string, valueNormalized) ? kResultTrue : kResultFalse;
}

ParamValue PLUGIN_API EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  const Parameter* parameter = parameters.getParameter(id);
  // Without a parameter the value passes straight through, so for an unknown id plain and
  // normalized are equal.
  return parameter ? parameter->toPlain(valueNormalized) : valueNormalized;
}

ParamValue PLUGIN_API EditController::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  const Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->toNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API EditController::getParamNormalized(ParamID id)
{
  const Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->getNormalized() : 0.0;
}

tresult PLUGIN_API EditController::setParamNormalized(ParamID id, ParamValue value)
{
  Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kResultFalse;
  // setNormalized clamps to 0..1 and answers true even after clamping, so 1.5 is stored as 1.0 and
  // the host still gets kResultTrue.
  parameter->setNormalized(value);
  return kResultTrue;
}

tresult PLUGIN_API EditController::setComponentHandler(IComponentHandler* handler)
{
  // reset adds a reference to the new handler before it releases the old one, so setting the same
  // handler twice keeps it alive.
  componentHandler.reset(handler);
  return kResultTrue;
}

IPlugView* PLUGIN_API EditController::createView(FIDString)
{
  return nullptr;
}

tresult PLUGIN_API EditController::setKnobMode(KnobMode mode)
{
  knobMode = mode;
  return kResultTrue;
}

tresult PLUGIN_API EditController::openHelp(TBool)
{
  return kResultFalse;
}

tresult PLUGIN_API EditController::openAboutBox(TBool)
{
  return kResultFalse;
}

tresult EditController::beginEdit(ParamID id)
{
  // The check matters because the host may not have set a handler yet, or terminate may already
  // have reset it.
  return componentHandler ? componentHandler->beginEdit(id) : kResultFalse;
}

tresult EditController::performEdit(ParamID id, ParamValue valueNormalized)
{
  return componentHandler ? componentHandler->performEdit(id, valueNormalized) : kResultFalse;
}

tresult EditController::endEdit(ParamID id)
{
  return componentHandler ? componentHandler->endEdit(id) : kResultFalse;
}

// Does nothing here; derived controllers can override it.
void EditController::editorDestroyed(EditorView*) {}

} // namespace Vst
} // namespace Steinberg
