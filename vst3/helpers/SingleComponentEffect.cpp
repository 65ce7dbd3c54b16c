/*
 * Answers both the component and the audio-processor side of an effect from one object that is
 * also its edit controller. The four BusList members are reached through getBusList, which maps a
 * media type and direction to one list; the bus queries, activateBus and getBusArrangement go
 * through it and answer kInvalidArgument or kResultFalse when the list or the indexed bus is
 * missing. The add calls append busses and terminate drops them all before handing over to
 * EditController. The processing calls keep the set-up or accept without acting, and process is
 * left to a derived class.
 */
#include "vst3/helpers/SingleComponentEffect.h"

#include "Sources/Core/Runtime/Error.h"

namespace Steinberg {
namespace Vst {

// Until setupProcessing replaces it, the set-up says realtime mode, 32-bit samples, at most 1024
// samples per block and 44100 Hz.
SingleComponentEffect::SingleComponentEffect() : processSetup{kRealtime, kSample32, 1024, 44100.0} {}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  // The component and processor faces are tried first; anything else falls to the controller's own
  // queryInterface.
  if (queryFace<IComponent>(this, iid, object) || queryFace<IAudioProcessor>(this, iid, object))
    return kResultOk;
  return EditController::queryInterface(iid, object);
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return EditController::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // Clearing the busses here means a later initialize that declares its busses again starts from
  // empty lists instead of adding a second set.
  removeAllBusses();
  return EditController::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection direction)
{
  const BusList* list = getBusList(type, direction);
  // An unknown media type or direction counts as zero busses rather than an error.
  return list ? list->size() : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection direction, int32 index,
                                                     BusInfo& bus)
{
  const BusList* list = getBusList(type, direction);
  ZAN_CHECK_RETURN(list != nullptr, kInvalidArgument);
  // A null from at, for an index without a bus, is turned into kInvalidArgument.
  const Bus* found = list->at(index);
  ZAN_CHECK_RETURN(found != nullptr, kInvalidArgument);
  // Media type and direction come from the arguments; the bus itself fills in the remaining
  // fields.
  bus.mediaType = type;
  bus.direction = direction;
  found->getInfo(bus);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection direction, int32 index,
                                                      TBool state)
{
  const BusList* list = getBusList(type, direction);
  ZAN_CHECK_RETURN(list != nullptr, kInvalidArgument);
  Bus* found = list->at(index);
  ZAN_CHECK_RETURN(found != nullptr, kInvalidArgument);
  // Any nonzero TBool activates the bus.
  found->setActive(state != 0);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                             SpeakerArrangement* outputs, int32 numOuts)
{
  ZAN_CHECK_RETURN(numIns >= 0 && numOuts >= 0, kInvalidArgument);
  ZAN_CHECK_RETURN(numIns == 0 || inputs != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(numOuts == 0 || outputs != nullptr, kInvalidArgument);
  // Counts must match exactly and are checked before any bus changes, so a refusal leaves every
  // arrangement as it was: with one input and one output bus, a host offering two inputs gets
  // kResultFalse.
  if (numIns != audioInputs.size() || numOuts != audioOutputs.size())
    return kResultFalse;
  for (int32 i = 0; i < numIns; ++i)
    static_cast<AudioBus*>(audioInputs.at(i))->setArrangement(inputs[i]);
  for (int32 i = 0; i < numOuts; ++i)
    static_cast<AudioBus*>(audioOutputs.at(i))->setArrangement(outputs[i]);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection direction, int32 index,
                                                            SpeakerArrangement& arrangement)
{
  // The media type is fixed to audio, so only a direction other than input or output gives a null
  // list here.
  const BusList* list = getBusList(kAudio, direction);
  ZAN_CHECK_RETURN(list != nullptr, kInvalidArgument);
  const Bus* found = list->at(index);
  // Unlike getBusInfo, an index without a bus answers kResultFalse rather than kInvalidArgument.
  if (!found)
    return kResultFalse;
  arrangement = static_cast<const AudioBus*>(found)->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Any other size, such as 64-bit, is refused, so the host has to process in 32-bit.
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // The whole set-up is copied as given, with nothing checked.
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
  return kNoTail;
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                               int32 flags)
{
  // The list takes ownership of the new bus; the returned pointer is for the caller's use, not for
  // deleting.
  return static_cast<AudioBus*>(audioInputs.append(std::make_unique<AudioBus>(name, busType, flags, arrangement)));
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                                int32 flags)
{
  return static_cast<AudioBus*>(audioOutputs.append(std::make_unique<AudioBus>(name, busType, flags, arrangement)));
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
  return static_cast<EventBus*>(eventInputs.append(std::make_unique<EventBus>(name, busType, flags, channels)));
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
  return static_cast<EventBus*>(eventOutputs.append(std::make_unique<EventBus>(name, busType, flags, channels)));
}

void SingleComponentEffect::removeAudioBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
}

void SingleComponentEffect::removeEventBusses()
{
  eventInputs.clear();
  eventOutputs.clear();
}

void SingleComponentEffect::removeAllBusses()
{
  // Audio lists are cleared first, then event lists.
  removeAudioBusses();
  removeEventBusses();
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection direction)
{
  // A direction other than input or output gives null even for a known media type.
  if (type == kAudio)
    return direction == kInput ? &audioInputs : direction == kOutput ? &audioOutputs : nullptr;
  if (type == kEvent)
    return direction == kInput ? &eventInputs : direction == kOutput ? &eventOutputs : nullptr;
  return nullptr;
}

} // namespace Vst
} // namespace Steinberg
