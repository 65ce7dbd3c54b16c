#include "tools/vst3host/Instance.h"

#include "tools/vst3host/HostText.h"
#include "vst3/helpers/Names.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

// Busses activated per list at most; a plug-in may claim any count.
constexpr int32 kMaxBusses = 1024;

CString resultText(tresult result)
{
  return CString(resultName(result));
}

} // namespace

CError* findFirstEffectClass(IPluginFactory* factory, TUID cid)
{
  ZAN_CHECK_RETURN(factory != nullptr,
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_findFirstEffectClass_NoFactory No factory."));
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i) {
    PClassInfo info{};
    if (factory->getClassInfo(i, &info) == kResultOk &&
        std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0) {
      std::memcpy(cid, info.cid, sizeof(TUID));
      return nullptr;
    }
  }
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_findFirstEffectClass_NoEffect The factory offers no audio "
                                     "effect class.");
}

CVst3Instance::~CVst3Instance()
{
  destroy();
}

CError* CVst3Instance::create(IPluginFactory* factory, const TUID cid, FUnknown* hostContext,
                              IComponentHandler* handler)
{
  destroy();
  ZAN_CHECK_RETURN(factory != nullptr,
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_create_NoFactory No factory."));
  const CString name(cidText(cid).c_str());
  void* object = nullptr;
  const tresult made = factory->createInstance(cid, IComponent::iid, &object);
  if (made != kResultOk || !object)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CVst3Instance_create_Create createInstance of class %1 as IComponent failed (%2).",
                         name, resultText(made));
  mComponent = owned(static_cast<IComponent*>(object));
  const tresult initialized = mComponent->initialize(hostContext);
  if (initialized != kResultOk) {
    destroy();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_create_Initialize initialize of class %1 failed (%2).",
                         name, resultText(initialized));
  }
  mInitialized = true;
  mProcessor = queryInterfaceOf<IAudioProcessor>(mComponent.get());
  if (!mProcessor) {
    destroy();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_create_NoProcessor Class %1 offers no IAudioProcessor.",
                         name);
  }
  mController = queryInterfaceOf<IEditController>(mComponent.get());
  if (!mController) {
    TUID controllerId{};
    const bool apart = mComponent->getControllerClassId(controllerId) == kResultOk;
    destroy();
    if (apart)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CVst3Instance_create_Separate Class %1 keeps its edit controller apart (class %2); "
                           "only components that are their own controller are supported.",
                           name, CString(cidText(controllerId).c_str()));
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_create_NoController Class %1 offers no IEditController.",
                         name);
  }
  mController2 = queryInterfaceOf<IEditController2>(mComponent.get());
  mUnitInfo = queryInterfaceOf<IUnitInfo>(mComponent.get());
  mConnection = queryInterfaceOf<IConnectionPoint>(mComponent.get());
  if (handler) {
    const tresult set = mController->setComponentHandler(handler);
    if (set != kResultOk) {
      destroy();
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CVst3Instance_create_Handler setComponentHandler of class %1 failed (%2).", name,
                           resultText(set));
    }
    mHandlerSet = true;
  }
  return nullptr;
}

void CVst3Instance::destroy()
{
  stopProcessing();
  if (mHandlerSet && mController)
    mController->setComponentHandler(nullptr);
  mHandlerSet = false;
  if (mInitialized && mComponent)
    mComponent->terminate();
  mInitialized = false;
  mConnection.reset();
  mUnitInfo.reset();
  mController2.reset();
  mController.reset();
  mProcessor.reset();
  mComponent.reset();
}

CError* CVst3Instance::startProcessing(const ProcessSetup& setup)
{
  ZAN_CHECK_RETURN(mProcessor, ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_startProcessing_None No instance."));
  stopProcessing();
  const tresult size = mProcessor->canProcessSampleSize(setup.symbolicSampleSize);
  if (size != kResultTrue)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_startProcessing_Size The class refuses %1 samples (%2).",
                         CString(sampleSizeName(setup.symbolicSampleSize)), resultText(size));
  ProcessSetup copy = setup;
  const tresult set = mProcessor->setupProcessing(copy);
  if (set != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_startProcessing_Setup setupProcessing failed (%1).",
                         resultText(set));
  for (MediaType type : {kAudio, kEvent}) {
    for (BusDirection direction : {kInput, kOutput}) {
      const int32 count = std::min(mComponent->getBusCount(type, direction), kMaxBusses);
      for (int32 i = 0; i < count; ++i) {
        BusInfo info{};
        if (mComponent->getBusInfo(type, direction, i, info) == kResultOk && (info.flags & BusInfo::kDefaultActive))
          mComponent->activateBus(type, direction, i, true);
      }
    }
  }
  const tresult active = mComponent->setActive(true);
  if (active != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Instance_startProcessing_Active setActive(true) failed (%1).",
                         resultText(active));
  mActive = true;
  // kNotImplemented is a plug-in that needs no notice.
  const tresult processing = mProcessor->setProcessing(true);
  if (processing != kResultOk && processing != kNotImplemented) {
    stopProcessing();
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CVst3Instance_startProcessing_Processing setProcessing(true) failed (%1).",
                         resultText(processing));
  }
  mProcessing = true;
  return nullptr;
}

void CVst3Instance::stopProcessing()
{
  if (mProcessing && mProcessor)
    mProcessor->setProcessing(false);
  mProcessing = false;
  if (mActive && mComponent)
    mComponent->setActive(false);
  mActive = false;
}

} // namespace zan
