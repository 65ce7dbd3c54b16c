/*
 * Implements the test gain effect, which is also its own controller. initialize adds the stereo
 * buses, a MIDI input and the Gain and Bypass parameters, and terminate drops them again; state,
 * process and unit calls in between rely on those parameter pointers. process applies bypass at
 * once, hands the gain queue to processSamples for per-sample steps, then stores the last gain
 * point. Depending on ZAN_GAIN_FAULT, initialize may fail, start a worker thread or fork a helper
 * process; terminate and the destructor both stop these. The constructor, destructor, initialize
 * and terminate feed the module's counts.
 */
#include "tests/vst3/dummy/GainEffect.h"

#include "Sources/Core/Runtime/Error.h"
#include "tests/vst3/dummy/GainView.h"
#include "vst3/ParameterChanges.h"
#include "vst3/Stream.h"
#include "vst3/helpers/StringConvert.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZAN_GAIN_FAULT
// Zero is kGainNoFault, so every fault branch below is skipped.
#define ZAN_GAIN_FAULT 0
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zantest {

namespace {

// Indexed by getProgramName with 0 or 1, matching the programCount of 2 in getProgramListInfo.
const char* const kProgramNames[] = {"Unity", "Quiet"};

ParameterInfo makeInfo(ParamID id, const char* title, const char* units, int32 steps, ParamValue defaultValue,
                       int32 flags)
{
  // Value-initialised, so every field not set below starts at zero.
  ParameterInfo info{};
  info.id = id;
  copyAsciiToUtf16(info.title, title);
  copyAsciiToUtf16(info.units, units);
  info.stepCount = steps;
  info.defaultNormalizedValue = defaultValue;
  info.unitId = kRootUnitId;
  info.flags = flags;
  return info;
}

// The last point of a queue, when it has one.
bool lastPoint(IParamValueQueue* queue, ParamValue& value)
{
  int32 offset = 0;
  const int32 count = queue->getPointCount();
  // The count check keeps getPoint from being asked for index -1; with points at offsets 0 and 64
  // this yields the value at 64.
  return count > 0 && queue->getPoint(count - 1, offset, value) == kResultOk;
}

} // namespace

FUnknown* CGainEffect::create(void*)
{
  // CGainEffect reaches FUnknown through more than one base, so the cast picks one path and the
  // conversion is unambiguous.
  return static_cast<IAudioProcessor*>(new CGainEffect);
}

CGainEffect::CGainEffect()
{
  gainObjectMade();
}

CGainEffect::~CGainEffect()
{
  // Stops the worker and the helper here too, for an effect destroyed without terminate.
  stopWorker();
  stopHelper();
  gainObjectGone();
}

tresult PLUGIN_API CGainEffect::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  // Answers IUnitInfo first; every other interface goes to the base class.
  if (queryFace<IUnitInfo>(this, iid, object))
    return kResultOk;
  return SingleComponentEffect::queryInterface(iid, object);
}

tresult PLUGIN_API CGainEffect::initialize(FUnknown* context)
{
  // Counted before the base call, so a failed initialize still counts.
  gainInitializeCalled();
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;
  // Returning here leaves mGain and mBypass null, so state and process calls answer
  // kNotInitialized.
  if (ZAN_GAIN_FAULT == kGainInitFails)
    return kResultFalse;
  addAudioInput(u"Stereo In", SpeakerArr::kStereo);
  addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
  addEventInput(u"MIDI In", 1);
  // Step count 0 makes Gain continuous; the default 0.5 is plain gain 1.0 (2 × 0.5).
  mGain = parameters.addParameter(makeInfo(kGainId, "Gain", "x", 0, 0.5, ParameterInfo::kCanAutomate));
  mBypass = parameters.addParameter(
      makeInfo(kBypassId, "Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
  // Assigning to a joinable std::thread would call std::terminate, so a second initialize keeps
  // the running worker.
  if (ZAN_GAIN_FAULT == kGainWorkerThread && !mWorker.joinable())
    mWorker = std::thread([this] { runWorker(); });
  if (ZAN_GAIN_FAULT == kGainForkedHelper && mHelper < 0)
    startHelper();
  return kResultOk;
}

void CGainEffect::startHelper()
{
  // Read before fork so the child can tell whether it was already reparented.
  const pid_t parent = ::getpid();
  mHelper = ::fork();
  // The parent gets the child's pid, or -1 if fork failed, and returns; only the child, which sees
  // 0, runs on.
  if (mHelper != 0)
    return;
  // A copy of a process with threads: only async-signal-safe calls. Gone
  // with the host however it ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl ran, the death signal will never come, so the child exits at
  // once.
  if (::getppid() != parent)
    ::_exit(0);
  // Only a signal ends this loop: SIGKILL from stopHelper or from the parent's death.
  for (;;)
    ::pause();
}

void CGainEffect::stopHelper()
{
  // Covers both a helper never started and a failed fork.
  if (mHelper <= 0)
    return;
  ::kill(mHelper, SIGKILL);
  int status = 0;
  ::waitpid(mHelper, &status, 0);
  mHelper = -1;
}

void CGainEffect::runWorker()
{
  int ends[2] = {-1, -1};
  // If the pipe cannot be made, the thread ends at once; stopWorker still joins it.
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return;
  ::close(ends[0]);
  // Fails with EPIPE, or SIGPIPE ends the host.
  [[maybe_unused]] const ssize_t written = ::write(ends[1], "x", 1);
  ::close(ends[1]);
  // Blocks until stopWorker signals.
  mWorkerStop.wait();
}

void CGainEffect::stopWorker()
{
  if (!mWorker.joinable())
    return;
  // The signal must come before join, or join would wait forever on the worker's wait.
  mWorkerStop.signal();
  mWorker.join();
}

tresult PLUGIN_API CGainEffect::terminate()
{
  stopWorker();
  stopHelper();
  gainTerminateCalled();
  // Nulled so state and process calls after terminate answer kNotInitialized.
  mGain = nullptr;
  mBypass = nullptr;
  return SingleComponentEffect::terminate();
}

tresult PLUGIN_API CGainEffect::setState(IBStream* state)
{
  ZAN_CHECK_RETURN(state != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(mGain && mBypass, kNotInitialized);
  double values[2];
  int32 got = 0;
  // Exactly 16 bytes are required; on a short read neither parameter changes.
  if (state->read(values, int32(sizeof values), &got) != kResultOk || got != int32(sizeof values))
    return kResultFalse;
  mGain->setNormalized(values[0]);
  mBypass->setNormalized(values[1]);
  return kResultOk;
}

tresult PLUGIN_API CGainEffect::getState(IBStream* state)
{
  ZAN_CHECK_RETURN(state != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(mGain && mBypass, kNotInitialized);
  // Same order as setState reads: gain, then bypass.
  double values[2] = {mGain->getNormalized(), mBypass->getNormalized()};
  int32 put = 0;
  if (state->write(values, int32(sizeof values), &put) != kResultOk || put != int32(sizeof values))
    return kResultFalse;
  return kResultOk;
}

tresult PLUGIN_API CGainEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CGainEffect::setupProcessing(ProcessSetup& setup)
{
  // Other sample sizes are rejected before the base class records the setup.
  ZAN_CHECK_RETURN(canProcessSampleSize(setup.symbolicSampleSize) == kResultTrue, kInvalidArgument);
  return SingleComponentEffect::setupProcessing(setup);
}

tresult PLUGIN_API CGainEffect::process(ProcessData& data)
{
  ZAN_CHECK_RETURN(mGain && mBypass, kNotInitialized);
  // Zero samples is allowed; it just skips the audio.
  ZAN_CHECK_RETURN(data.numSamples >= 0, kInvalidArgument);
  // Bypass is applied at once from its last point and so holds for the whole block; gain is kept
  // for per-sample use.
  IParamValueQueue* gainQueue = nullptr;
  if (IParameterChanges* changes = data.inputParameterChanges) {
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
      IParamValueQueue* queue = changes->getParameterData(i);
      if (!queue)
        continue;
      // With several gain queues, the last one wins.
      if (queue->getParameterId() == kGainId) {
        gainQueue = queue;
      } else if (queue->getParameterId() == kBypassId) {
        ParamValue value = 0;
        if (lastPoint(queue, value))
          mBypass->setNormalized(value);
      }
    }
  }
  // Without buses, buffers or samples, only the parameters are updated.
  if (data.numInputs > 0 && data.numOutputs > 0 && data.numSamples > 0 && data.inputs && data.outputs) {
    // Every size other than kSample64 is processed as 32-bit.
    if (data.symbolicSampleSize == kSample64)
      processSamples<Sample64>(data, gainQueue);
    else
      processSamples<Sample32>(data, gainQueue);
  }
  ParamValue value = 0;
  // Committed after the audio, because processSamples starts each block from the stored gain.
  if (gainQueue && lastPoint(gainQueue, value))
    mGain->setNormalized(value);
  return kResultOk;
}

template <typename Sample>
void CGainEffect::processSamples(ProcessData& data, IParamValueQueue* gainQueue)
{
  static_assert(sizeof(Sample) == 4 || sizeof(Sample) == 8, "the two sample sizes");
  const AudioBusBuffers& in = data.inputs[0];
  AudioBusBuffers& out = data.outputs[0];
  Sample** inputs = sizeof(Sample) == 4 ? reinterpret_cast<Sample**>(in.channelBuffers32)
                                        : reinterpret_cast<Sample**>(in.channelBuffers64);
  Sample** outputs = sizeof(Sample) == 4 ? reinterpret_cast<Sample**>(out.channelBuffers32)
                                         : reinterpret_cast<Sample**>(out.channelBuffers64);
  // Bypass has one step, so its normalised value is 0 or 1.
  const bool bypass = mBypass->getNormalized() >= 0.5;
  const int32 points = gainQueue ? gainQueue->getPointCount() : 0;
  for (int32 c = 0; c < out.numChannels; ++c) {
    Sample* to = outputs ? outputs[c] : nullptr;
    if (!to)
      continue;
    const Sample* from = inputs && c < in.numChannels ? inputs[c] : nullptr;
    // The block starts from the stored gain, for example normalised 0.5 gives 1.0; bypass holds
    // 1.0.
    double gain = bypass ? 1.0 : 2.0 * mGain->getNormalized();
    // Reset per channel, so every channel replays the same points.
    int32 next = 0; // the next gain point
    for (int32 s = 0; s < data.numSamples; ++s) {
      int32 offset = 0;
      ParamValue value = 0;
      // Applies each point at or before sample s. With points (0, 0.25) and (100, 1.0), samples
      // 0–99 get gain 0.5 and samples from 100 on get 2.0. Points are read in order, and the loop
      // stops at the first later offset. Under bypass, points are consumed but the gain stays 1.0.
      while (next < points && gainQueue->getPoint(next, offset, value) == kResultOk && offset <= s) {
        if (!bypass)
          gain = 2.0 * value;
        ++next;
      }
      // Input channels beyond in.numChannels give silence.
      to[s] = from ? Sample(from[s] * gain) : Sample(0);
    }
  }
  out.silenceFlags = 0;
}

IPlugView* PLUGIN_API CGainEffect::createView(FIDString name)
{
  // Only the editor view type gets a view; every other name gets null.
  if (!name || std::strcmp(name, kEditorViewType) != 0)
    return nullptr;
  return new CGainView(this);
}

int32 PLUGIN_API CGainEffect::getUnitCount()
{
  return 1;
}

tresult PLUGIN_API CGainEffect::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  copyAsciiToUtf16(info.name, "Root");
  info.programListId = kProgramListId;
  return kResultOk;
}

int32 PLUGIN_API CGainEffect::getProgramListCount()
{
  return 1;
}

tresult PLUGIN_API CGainEffect::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0)
    return kResultFalse;
  info.id = kProgramListId;
  copyAsciiToUtf16(info.name, "Presets");
  info.programCount = 2;
  return kResultOk;
}

tresult PLUGIN_API CGainEffect::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  ZAN_CHECK_RETURN(name != nullptr, kInvalidArgument);
  // Keeps the index inside kProgramNames.
  if (listId != kProgramListId || programIndex < 0 || programIndex > 1)
    return kResultFalse;
  copyAsciiToUtf16(name, 128, kProgramNames[programIndex]);
  return kResultOk;
}

// No program attributes or pitch names are offered, and unit program data is not accepted.
tresult PLUGIN_API CGainEffect::getProgramInfo(ProgramListID, int32, const char8*, String128)
{
  return kResultFalse;
}

tresult PLUGIN_API CGainEffect::hasProgramPitchNames(ProgramListID, int32)
{
  return kResultFalse;
}

tresult PLUGIN_API CGainEffect::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kResultFalse;
}

UnitID PLUGIN_API CGainEffect::getSelectedUnit()
{
  return kRootUnitId;
}

tresult PLUGIN_API CGainEffect::selectUnit(UnitID unitId)
{
  return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

tresult PLUGIN_API CGainEffect::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
  return kResultFalse;
}

tresult PLUGIN_API CGainEffect::setUnitProgramData(int32, int32, IBStream*)
{
  return kResultFalse;
}

} // namespace zantest
