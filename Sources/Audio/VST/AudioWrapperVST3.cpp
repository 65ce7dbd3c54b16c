#include "Sources/Audio/VST/AudioWrapperVST3.h"

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/VST/AudioWrapperVST3Parameter.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/System.h"
#include "vst3/helpers/StringConvert.h"

#include <new>

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

CAudioWrapperVST3::~CAudioWrapperVST3()
{
  pump->stop();
  // What is left would reach this object's host side while the base
  // destructor runs.
  if (processContext.collector)
    processContext.collector->closeHostNotifications();
}

void CAudioWrapperVST3::operator delete(void* block)
{
  CMemPool::free(block);
}

FUnknown* CAudioWrapperVST3::createInstance(void*)
{
  void* block = CMemPool::allocate(sizeof(CAudioWrapperVST3));
  if (!block)
    return nullptr;
  auto* effect = ::new (block) CAudioWrapperVST3();
  IAudioProcessor* face = effect;
  return face;
}

tresult PLUGIN_API CAudioWrapperVST3::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IUnitInfo>(this, iid, object) || queryFace<ChannelContext::IInfoListener>(this, iid, object))
    return kResultOk;
  return SingleComponentEffect::queryInterface(iid, object);
}

tresult PLUGIN_API CAudioWrapperVST3::initialize(FUnknown* context)
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;
  if (!initDone) {
    if (CError* report = init()) {
      CSystem::showApplicationMessage(report);
      // The base lets go of the context again, so a retry starts afresh
      // whether or not the host terminates first.
      (void)SingleComponentEffect::terminate();
      return kResultFalse;
    }
    finishInit();
    reserveChanges();
    programParamTag = kProgramParamTag;
    rootUnit.id = 0;
    rootUnit.parentUnitId = -1;
    copyAsciiToUtf16(rootUnit.name, "Root");
    rootUnit.programListId = ProgramListID(programParamTag);
    selectedUnit = 0;
    initDone = true;
  }
  addAudioInput(u"Audio In", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
  addAudioOutput(u"Audio Out", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
  if (useSidechain)
    addAudioInput(u"Sidechain", SpeakerArr::kStereo, kAux, 0);
  addEventInput(u"MIDI In", 1, kMain, BusInfo::kDefaultActive);
  // The priming pass lays out the default busses, so the first block finds
  // its layout in place.
  storeChannelCounts(2, 2, 0);
  addHostParameters();
  if (processContext.collector)
    processContext.collector->setHostThread(pthread_self());
  (void)pump->start(context);
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3::terminate()
{
  pump->stop();
  pump = owned(new CHostCallPump(this));
  return SingleComponentEffect::terminate();
}

void CAudioWrapperVST3::deliverHostCalls()
{
  if (processContext.collector && processContext.collector->mayDeliverHere())
    processContext.collector->deliverHostNotifications();
}

tresult PLUGIN_API CAudioWrapperVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API CAudioWrapperVST3::getLatencySamples()
{
  return latencySamples();
}

uint32 PLUGIN_API CAudioWrapperVST3::getTailSamples()
{
  return tailSamples();
}

void CAudioWrapperVST3::performEdit(uint32_t hostIndex, double normalised)
{
  if (auto* parameter = dynamic_cast<CAudioWrapperVST3Parameter*>(parameters.getParameter(hostIndex)))
    parameter->setQuietly(normalised);
  if (connected)
    (void)EditController::performEdit(hostIndex, normalised);
}

void CAudioWrapperVST3::beginEdit(uint32_t hostIndex)
{
  if (connected)
    (void)EditController::beginEdit(hostIndex);
}

void CAudioWrapperVST3::endEdit(uint32_t hostIndex)
{
  if (connected)
    (void)EditController::endEdit(hostIndex);
}

} // namespace zan
