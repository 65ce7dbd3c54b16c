#pragma once
// An audio effect that is its own edit controller: one object answers
// IComponent, IAudioProcessor and the controller faces, keeps the bus lists
// and the last process set-up. Derived classes declare busses and
// parameters in initialize and implement process.

#include "vst3/helpers/BusList.h"
#include "vst3/helpers/EditController.h"

namespace Steinberg {
namespace Vst {

class SingleComponentEffect : public EditController, public IComponent, public IAudioProcessor
{
public:
  ZAN_VST3_OBJECT(SingleComponentEffect, EditController)
  ZAN_VST3_REFCOUNT

  SingleComponentEffect();

  // Any thread: IComponent, IAudioProcessor, then EditController's.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;

  // IPluginBase, host main thread. terminate removes the parameters and
  // every bus.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent, host main thread. The state calls serve IEditController
  // too and answer kNotImplemented here.
  tresult PLUGIN_API getControllerClassId(TUID classId) override; // kNotImplemented: it is its own
  tresult PLUGIN_API setIoMode(IoMode mode) override;             // kNotImplemented
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection direction) override;
  // kInvalidArgument for a bus that does not exist.
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override; // kNotImplemented
  tresult PLUGIN_API activateBus(MediaType type, BusDirection direction, int32 index, TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  tresult PLUGIN_API setState(IBStream* state) override;
  tresult PLUGIN_API getState(IBStream* state) override;

  // IAudioProcessor. Host main thread, processing off: the arrangements
  // are taken when their counts match the audio busses (kResultTrue), else
  // refused (kResultFalse).
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(BusDirection direction, int32 index,
                                       SpeakerArrangement& arrangement) override;
  // 32-bit samples only here.
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  // Keeps the set-up in processSetup.
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  // Audio thread: kNotImplemented here.
  tresult PLUGIN_API process(ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // Bus declaration, host main thread.
  AudioBus* addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType busType = kMain,
                          int32 flags = BusInfo::kDefaultActive);
  AudioBus* addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType busType = kMain,
                           int32 flags = BusInfo::kDefaultActive);
  EventBus* addEventInput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                          int32 flags = BusInfo::kDefaultActive);
  EventBus* addEventOutput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                           int32 flags = BusInfo::kDefaultActive);
  void removeAudioBusses();
  void removeEventBusses();
  void removeAllBusses();
  // Null for a media type or direction without a list.
  BusList* getBusList(MediaType type, BusDirection direction);

protected:
  ProcessSetup processSetup;
  BusList audioInputs{kAudio, kInput};
  BusList audioOutputs{kAudio, kOutput};
  BusList eventInputs{kEvent, kInput};
  BusList eventOutputs{kEvent, kOutput};
};

} // namespace Vst
} // namespace Steinberg
