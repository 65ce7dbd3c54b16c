#pragma once
// The module's one effect: VST3 component and edit controller in one object,
// embedding the host-independent wrapper. initialize builds the instance once
// in the object's life and declares the busses on every success; the host's
// set-up reaches the wrapper's rate and offline mode.
//
// Threads: initialize, set-up, latency and tail on the host's main thread.

#include "Sources/Audio/Wrapper/AudioWrapper.h"
#include "vst3/ChannelContext.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/SingleComponentEffect.h"

#include <cstddef>

namespace zan {

class CAudioWrapperVST3 : public Steinberg::Vst::SingleComponentEffect,
                          public Steinberg::Vst::ChannelContext::IInfoListener,
                          public CAudioWrapper
{
public:
  ZAN_VST3_OBJECT(CAudioWrapperVST3, Steinberg::Vst::SingleComponentEffect)
  ZAN_VST3_REFCOUNT

  static constexpr Steinberg::uint32 kProgramParamTag = 999;

  // The factory's create function: a new instance with one reference, as
  // its IAudioProcessor face; null when the pool has no block.
  static Steinberg::FUnknown* createInstance(void* context);

  // The object is one block of the framework pool (only createInstance
  // makes one), returned there by the last release.
  static void operator delete(void* block);

  // Any thread: the channel-context listener face, then the base's.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // The SDK base's failure comes back unchanged (a second initialize among
  // them); a wrapper that cannot be built prints its report and answers
  // kResultFalse with nothing declared.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // kResultTrue for 32- and 64-bit samples only.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // The host's block (AudioWrapperVST3Process.cpp): its parameter changes
  // become change records, its busses the wrapper's layout and formats.
  // Host data is checked first: channel counts clamped to the input slots
  // and output channels, null arrays read as null channels, negative
  // offsets as 0. A call that runs no block applies its records at once.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // "editor" (exactly): a new editor view sized from the wrapper; else null.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // State, bus arrangements and channel context (AudioWrapperVST3State.cpp),
  // host main thread. getState answers kResultFalse when the state could
  // not be written whole (the host stream refused bytes), setState when it
  // was refused; a refused state changes nothing. Reports are destroyed,
  // never printed.
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  // Processing off. kResultTrue when taken unchanged, kResultFalse when
  // refused or adapted (getBusArrangement then answers what was made).
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  // The track name into host-track-name; always kResultOk.
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;
  // The speaker names of both arrangements become the channel labels, then
  // the forced routing update; under the wrapper mutex.
  void updateChannelNames(Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement sidechain);

  // The wrapper's host side.
  void performEdit(uint32_t hostIndex, double normalised) override;
  void onProgramChanged() override {}
  void beginEdit(uint32_t hostIndex) override;
  void endEdit(uint32_t hostIndex) override;

  bool isInitDone() const { return initDone; }
  const Steinberg::Vst::UnitInfo& getRootUnit() const { return rootUnit; }

protected:
  CAudioWrapperVST3() = default;
  ~CAudioWrapperVST3() override = default;

private:
  // The host's parameter queues as change records: up to 31 points spread
  // over each queue and its last.
  void queueHostChanges(Steinberg::Vst::IParameterChanges* changes);

  Steinberg::uint32 programParamTag = 0;
  bool initDone = false;
  Steinberg::Vst::UnitInfo rootUnit{};
  Steinberg::int32 selectedUnit = 0;
};

} // namespace zan
