#pragma once
// The "render" command: a signal (a WAV file or a built-in one) through one
// instance of a module's effect class, driven as a host drives it, into a
// 32-bit float WAV file that includes the tail. The block loop is shared
// with the process cases of "check": renderThroughInstance works on a
// started instance and a signal in memory or on disk.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "tools/vst3host/Instance.h"
#include "vst3/AudioProcessor.h"
#include "vst3/EditController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

class CQuietTail;
class CRenderedSamples;
class CVst3Instance;
class CVst3Module;

// One parameter point of a render: normalised value for id at a frame
// counted from the render's start.
struct CRenderPoint
{
  Steinberg::Vst::ParamID id = 0;
  int64_t frame = 0;
  double value = 0.0;
};

// "id@frame=value": a decimal id, a frame at or after 0 and a value in
// [0, 1]. False for anything else.
bool parseRenderPoint(const std::string& text, CRenderPoint& point);

// The built-in signals: one sample of 1.0 on every channel at frame 0;
// clicks of 0.5 every quarter second, alternately on the left and the right
// (mono: every click); a logarithmic sine sweep at half scale from 20 Hz to
// 20 kHz (or to 0.45 of the rate when that is lower), faded in and out over
// 5 ms. Planar, `channels` channels.
enum class ERenderSignal
{
  kImpulse,
  kClicks,
  kSweep,
};
std::vector<std::vector<double>> renderSignal(ERenderSignal signal, double seconds, double rate, int32_t channels);

// The input of a render: frames into each channel of a block; zeros past its
// end. A mono source feeds every channel.
class CRenderSource
{
public:
  virtual ~CRenderSource() = default;
  // Channels of the signal (at least 1).
  virtual int32_t channels() const = 0;
  virtual int64_t frames() const = 0;
  // n frames from the present position into out[0 .. count - 1].
  [[nodiscard]] virtual CError* read(double* const* out, int32_t count, int32_t n) = 0;
};

// A built-in signal made as the render reads it, so a long one takes no
// memory; renderSignal's samples, frame for frame.
class CSignalSource : public CRenderSource
{
public:
  CSignalSource(ERenderSignal signal, double seconds, double rate, int32_t channels);
  int32_t channels() const override { return mChannels; }
  int64_t frames() const override { return mFrames; }
  CError* read(double* const* out, int32_t count, int32_t n) override;

private:
  double sample(int32_t channel, int64_t frame) const;

  ERenderSignal mSignal;
  double mRate;
  int32_t mChannels;
  int64_t mFrames;
  int64_t mClickPeriod;
  int64_t mFade;
  int64_t mPosition = 0;
};

// A planar signal in memory (every channel as long as the first).
class CMemorySource : public CRenderSource
{
public:
  explicit CMemorySource(std::vector<std::vector<double>> samples) : mSamples(std::move(samples)) {}
  int32_t channels() const override { return int32_t(mSamples.size()); }
  int64_t frames() const override { return mSamples.empty() ? 0 : int64_t(mSamples[0].size()); }
  CError* read(double* const* out, int32_t count, int32_t n) override;

private:
  std::vector<std::vector<double>> mSamples;
  int64_t mPosition = 0;
};

// Where the output's blocks go.
class CRenderSink
{
public:
  virtual ~CRenderSink() = default;
  [[nodiscard]] virtual CError* write(const double* const* channels, int32_t count, int32_t n) = 0;
};

// The output kept in memory, planar.
class CMemorySink : public CRenderSink
{
public:
  CError* write(const double* const* channels, int32_t count, int32_t n) override;
  std::vector<std::vector<double>> samples;
};

// The channel counts of the audio busses in one direction (0 for a bus
// without information), as many busses and channels as a render lays out.
std::vector<int32_t> audioBusChannels(Steinberg::Vst::IComponent* component, Steinberg::Vst::BusDirection direction);

// How the host drives the instance.
struct CRenderPlan
{
  double rate = 48000.0;
  int32_t sampleSize = Steinberg::Vst::kSample32;
  int32_t processMode = Steinberg::Vst::kRealtime;
  // Frames per process call; 0: a random size from 1 to kMaxRandomBlock for
  // every call, from `seed`.
  int32_t block = 256;
  uint64_t seed = 1;
  // Any order; points at frames the render never reaches are not sent.
  std::vector<CRenderPoint> points;
  // Channels of the main input, the main output and, when given, the
  // side-chain, asked of the effect before set-up; empty: its default busses.
  std::vector<int32_t> arrangement;
  // What the instance plays, given after it is made and before set-up, as a
  // host restores a project: a program through the program-change parameter
  // (-1: none). The render command gives a state file through setState at
  // the same point (giveStateFile).
  int32_t program = -1;
};

// The effect's parameters as its controller lists them (at most a host's
// share; a plug-in may claim any count).
std::vector<Steinberg::Vst::ParameterInfo> controllerParameters(Steinberg::Vst::IEditController* controller);

// Why a render cannot send the point written as `word`, as one line, or ""
// when it can: no parameter has its id; its id is the program-change
// parameter's, which process() does not take (programs switch through the
// controller: --program); its frame is not among the render's `frames`.
std::string refusedRenderPoint(const std::string& word, const CRenderPoint& point,
                               const std::vector<Steinberg::Vst::ParameterInfo>& parameters, int64_t frames);

// "in,out[,sc]": two or three channel counts from 1 to 32. False for
// anything else.
bool parseRenderArrangement(const std::string& text, std::vector<int32_t>& channels);

// Asks the instance (not yet active) for the busses of channels, as
// parseRenderArrangement gives them. An effect that adapts the request
// answers kResultFalse with its own proposal, which is asked again, as hosts
// do; *adapted then holds the counts taken. A side-chain is switched on.
[[nodiscard]] CError* arrangeBusses(CVst3Instance& instance, const std::vector<int32_t>& channels,
                                    std::vector<int32_t>* adapted);

constexpr int32_t kMaxRandomBlock = 4096;
// The longest tail a module's own figure adds (kInfiniteTail among them).
constexpr double kMaxTailSeconds = 60.0;

// Set up processing on an instance as a host does: the plan's arrangement,
// setup from the plan, default-active busses on, setActive, setProcessing.
// *adapted as arrangeBusses gives it.
[[nodiscard]] CError* startRendering(CVst3Instance& instance, const CRenderPlan& plan,
                                      std::vector<int32_t>* adapted = nullptr);

// The plan's program given to a made instance that is not active.
[[nodiscard]] CError* restoreForRender(CVst3Instance& instance, const CRenderPlan& plan);

// The module's first audio effect class made in instance (with the host
// context), given the plan's program, and started for the plan.
[[nodiscard]] CError* startFirstEffect(CVst3Module& module, Steinberg::FUnknown* hostContext, CVst3Instance& instance,
                                       const CRenderPlan& plan, std::vector<int32_t>* adapted = nullptr);

// frames frames through a started instance: the source on input bus 0
// (other input busses silent), output bus 0 to the sink, one process call
// per block with the plan's points of that block at their offsets in it. A
// call that does not answer kResultOk stops the render with a report naming
// its frame. *written, when given, takes every frame the sink gets (its
// peak, samples that are not finite). With an end, frames is the most and
// the render stops where end says; the sink gets only the frames it keeps
// (end->frames()).
[[nodiscard]] CError* renderThroughInstance(CVst3Instance& instance, const CRenderPlan& plan, CRenderSource& source,
                                            int64_t frames, CRenderSink& sink, CRenderedSamples* written = nullptr,
                                            CQuietTail* end = nullptr);

// The frames a render adds after its input: seconds at rate when seconds is
// at least 0, else the module's tail (at most kMaxTailSeconds) plus its
// latency, as the started instance reports them.
int64_t tailFrames(CVst3Instance& instance, double seconds, double rate);

// "render <bundle> <output>": the command's words; see the help.
int runRenderCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
