// The effect's unit, its program list and the program parameter; the host
// parameters it declares.

#include "Sources/Audio/VST/AudioWrapperVST3.h"

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/VST/AudioWrapperVST3Parameter.h"
#include "Sources/Core/Runtime/Error.h"
#include "vst3/helpers/IPtr.h"
#include "vst3/helpers/StringConvert.h"

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

void CAudioWrapperVST3::addHostParameters()
{
  for (int32_t i = 0; i < extParamList->count(); ++i)
    parameters.addParameter(new CAudioWrapperVST3Parameter(extParamList->at(i)));
  parameters.addParameter(new CAudioWrapperVST3ProgramParameter(programParamTag, paramRegistry, this));
}

void CAudioWrapperVST3::setParamValue(const CChangeRecord& record)
{
  // Only host parameters: the program parameter is no target of automation.
  if (!extParamList || record.index < 0 || record.index >= extParamList->count())
    return;
  if (Parameter* parameter = parameters.getParameter(ParamID(record.index)))
    (void)parameter->setNormalized(record.value);
}

CAudioWrapperVST3ProgramParameter* CAudioWrapperVST3::programParameter()
{
  // Looked up rather than kept: terminate releases the container's
  // parameters, and a registry may still notify afterwards.
  return dynamic_cast<CAudioWrapperVST3ProgramParameter*>(parameters.getParameter(programParamTag));
}

void CAudioWrapperVST3::onProgramChanged()
{
  CAudioWrapperVST3ProgramParameter* program = programParameter();
  if (!program)
    return;
  const double value = program->toNormalized(paramRegistry->getCurrentProgram());
  program->setQuietly(value);
  (void)EditController::beginEdit(programParamTag);
  (void)EditController::performEdit(programParamTag, value);
  (void)EditController::endEdit(programParamTag);
  if (IPtr<IUnitHandler> units = queryInterfaceOf<IUnitHandler>(componentHandler.get()))
    (void)units->notifyProgramListChange(ProgramListID(programParamTag), kAllProgramInvalid);
}

int32 PLUGIN_API CAudioWrapperVST3::getUnitCount()
{
  deliverHostCalls();
  return 1;
}

tresult PLUGIN_API CAudioWrapperVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  deliverHostCalls();
  if (unitIndex != 0)
    return kResultFalse;
  info = rootUnit;
  return kResultOk;
}

int32 PLUGIN_API CAudioWrapperVST3::getProgramListCount()
{
  deliverHostCalls();
  return 1;
}

tresult PLUGIN_API CAudioWrapperVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  deliverHostCalls();
  CAudioWrapperVST3ProgramParameter* program = programParameter();
  if (listIndex != 0 || !program)
    return kResultFalse;
  info.id = ProgramListID(programParamTag);
  copyAsciiToUtf16(info.name, "Programs");
  info.programCount = int32(program->getProgramCount());
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  deliverHostCalls();
  ZAN_CHECK_RETURN(name != nullptr, kInvalidArgument);
  CAudioWrapperVST3ProgramParameter* program = programParameter();
  if (!program || listId != ProgramListID(programParamTag))
    return kResultFalse;
  program->toString(program->toNormalized(programIndex), name);
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3::getProgramInfo(ProgramListID, int32, const char8*, String128)
{
  deliverHostCalls();
  return kResultFalse;
}

tresult PLUGIN_API CAudioWrapperVST3::hasProgramPitchNames(ProgramListID, int32)
{
  deliverHostCalls();
  return kResultFalse;
}

tresult PLUGIN_API CAudioWrapperVST3::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  deliverHostCalls();
  return kResultFalse;
}

UnitID PLUGIN_API CAudioWrapperVST3::getSelectedUnit()
{
  deliverHostCalls();
  return selectedUnit;
}

tresult PLUGIN_API CAudioWrapperVST3::selectUnit(UnitID unitId)
{
  deliverHostCalls();
  if (unitId != kRootUnitId)
    return kResultFalse;
  selectedUnit = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
  deliverHostCalls();
  return kResultFalse;
}

tresult PLUGIN_API CAudioWrapperVST3::setUnitProgramData(int32, int32, IBStream*)
{
  deliverHostCalls();
  return kResultFalse;
}

} // namespace zan
