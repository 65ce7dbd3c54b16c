#pragma once
// The test modules' one class: a stereo gain on the VST3 layer, its own
// controller, with the parameters "Gain" (id 0, plain gain 2 x normalised)
// and "Bypass" (id 1), a unit with a program list of two names, and an
// editor view that asks the host's run loop for a timer. Gain points take
// effect exactly at their sample offsets (steps, not ramps), so a test can
// tell where each landed.

#include "vst3/ParameterChanges.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/SingleComponentEffect.h"

#include "Sources/Platform/WakeSignal.h"

#include <thread>

#include <sys/types.h>

struct ZanGainWatch;

namespace zantest {

// Faults a test module is built with (ZAN_GAIN_FAULT).
enum EGainFault
{
  kGainNoFault = 0,
  kGainNullFactory = 1, // GetPluginFactory answers null
  kGainInitFails = 2,   // initialize answers kResultFalse
  kGainNoFactory = 3,   // no GetPluginFactory export
  // initialize starts a worker thread, as many plug-ins do, that writes to a
  // pipe whose reader is gone, then waits until terminate.
  kGainWorkerThread = 4,
  // initialize forks a helper without exec, as some plug-ins do, that waits
  // for signals until terminate ends it.
  kGainForkedHelper = 5,
};

class CGainEffect : public Steinberg::Vst::SingleComponentEffect, public Steinberg::Vst::IUnitInfo
{
public:
  ZAN_VST3_OBJECT(CGainEffect, SingleComponentEffect)
  ZAN_VST3_REFCOUNT

  static constexpr Steinberg::TUID kClassId = ZAN_VST3_IID(0x5A414E47, 0x41494E00, 0x8000AB12, 0x0000C0DE);
  enum : Steinberg::Vst::ParamID
  {
    kGainId = 0,
    kBypassId = 1,
  };
  static constexpr Steinberg::Vst::ProgramListID kProgramListId = 1;

  // The factory's create function: a new effect, one reference.
  static Steinberg::FUnknown* create(void* context);

  CGainEffect();
  ~CGainEffect() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;
  // Two little-endian doubles: gain and bypass, normalised.
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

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
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

private:
  template <typename Sample>
  void processSamples(Steinberg::Vst::ProcessData& data, Steinberg::Vst::IParamValueQueue* gainQueue);
  // The kGainWorkerThread fault's thread.
  void runWorker();
  void stopWorker();
  // The kGainForkedHelper fault's process.
  void startHelper();
  void stopHelper();

  Steinberg::Vst::Parameter* mGain = nullptr;
  Steinberg::Vst::Parameter* mBypass = nullptr;
  std::thread mWorker;
  zan::CWakeSignal mWorkerStop;
  pid_t mHelper = -1;
};

// The module's counts (GainCounts.cpp), which a watch mirrors.
void gainObjectMade();
void gainObjectGone();
void gainInitializeCalled();
void gainTerminateCalled();
void gainModuleEntered();
void gainModuleExited(bool factoryAlive);
void setGainWatch(ZanGainWatch* watch);

} // namespace zantest
