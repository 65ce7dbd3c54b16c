#pragma once
// The module's one effect: VST3 component and edit controller in one object,
// embedding the host-independent wrapper. initialize builds the instance once
// in the object's life and declares the busses on every success; the host's
// set-up reaches the wrapper's rate and offline mode.
//
// Threads: initialize, set-up, latency and tail on the host's main thread.
// Every call into the host (component and unit handler) is made on the
// thread that initialised the effect, with no framework lock held: other
// threads and locked sections leave them pending for the host call pump.

#include "Sources/Audio/VST/HostCallPump.h"
#include "Sources/Audio/Wrapper/AudioWrapper.h"
#include "vst3/ChannelContext.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/SingleComponentEffect.h"

#include <cstddef>

namespace zan {

class CAudioWrapperVST3ProgramParameter;

class CAudioWrapperVST3 : public Steinberg::Vst::SingleComponentEffect,
                          public Steinberg::Vst::IUnitInfo,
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

  // Any thread: IUnitInfo and the channel-context listener face, then the base's.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // The SDK base's failure comes back unchanged (a second initialize among
  // them); a wrapper that cannot be built prints its report and answers
  // kResultFalse with nothing declared.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // Stops the host call pump, then the base's.
  Steinberg::tresult PLUGIN_API terminate() override;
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

  // The controller faces (AudioWrapperVST3Controller.cpp, with IUnitInfo and
  // the state calls): every call first delivers the host calls pending, so
  // a host whose context offers no run loop and that opens no editor still
  // hears what the audio thread left, at its next call here. Then the base's.
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  // Also delivers before it returns: what the change posted under a
  // framework lock (a program switch's values, under the registry's) has
  // reached the host by then, and the host reads the values it was told.
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
  Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
  Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

  // State, bus arrangements and channel context (AudioWrapperVST3State.cpp),
  // host main thread. getState answers kResultFalse when the state could
  // not be written whole (the host stream refused bytes), setState when it
  // was refused; a refused state changes nothing. Reports are destroyed,
  // never printed. setState delivers what it changed before it returns.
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

  // IUnitInfo (AudioWrapperVST3Units.cpp), host main thread: one unit
  // "Root" with the program list "Programs" of the program parameter.
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               const Steinberg::char8* attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                    Steinberg::int32 programIndex, Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

  // The wrapper's host side. performEdit stores the value in the host
  // parameter without sending it back, then tells the host once connected.
  void performEdit(uint32_t hostIndex, double normalised) override;
  // The current program to the host as one gesture of the program
  // parameter, then every program name as possibly changed.
  void onProgramChanged() override;
  void beginEdit(uint32_t hostIndex) override;
  void endEdit(uint32_t hostIndex) override;
  // Audio thread: a host change record goes through its parameter object
  // (setNormalized, then changed), so the object keeps the value the
  // framework receives; a tag without one is dropped.
  void setParamValue(const CChangeRecord& record) override;

  // Host main thread: delivers the pending host notifications when no
  // framework lock is held here; elsewhere nothing. The pump's ticks, an
  // open editor's rounds and every controller call run it.
  void deliverHostCalls();
  // Ticks deliverHostCalls on the host's main thread; never null.
  CHostCallPump* hostCallPump() { return pump.get(); }

  // The program parameter while the container holds it (between
  // initialize and terminate), else null.
  CAudioWrapperVST3ProgramParameter* programParameter();

  bool isInitDone() const { return initDone; }
  const Steinberg::Vst::UnitInfo& getRootUnit() const { return rootUnit; }

protected:
  CAudioWrapperVST3() = default;
  ~CAudioWrapperVST3() override;

private:
  // The host's parameter queues as change records: up to 31 points spread
  // over each queue and its last.
  void queueHostChanges(Steinberg::Vst::IParameterChanges* changes);
  // initialize's steps for the parameters: one per host parameter in list
  // order, then "Program".
  void addHostParameters();

  Steinberg::uint32 programParamTag = 0;
  bool initDone = false;
  Steinberg::Vst::UnitInfo rootUnit{};
  Steinberg::int32 selectedUnit = 0;
  Steinberg::IPtr<CHostCallPump> pump = Steinberg::owned(new CHostCallPump(this));
};

} // namespace zan
