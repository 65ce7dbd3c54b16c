/*
 * Renders audio through the first audio effect of a VST3 module as a host does. runRenderCommand
 * parses the words into a CRenderPlan and refuses bad or clashing ones. It then loads the module,
 * creates the instance, applies a program or state, and arranges busses before set-up in
 * startRendering. renderThroughInstance loops process() over fixed or seeded random block sizes,
 * feeding input bus 0 from a CRenderSource. Each block carries that block's parameter points at
 * their offsets, and output bus 0 goes to a CRenderSink, optionally cut by a quiet-tail detector.
 * Sources and sinks work in planar doubles; 32-bit renders convert at the process boundary.
 */
#include "tools/vst3host/Render.h"

#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tools/common/CommandLine.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/QuietTail.h"
#include "tools/common/RenderLimits.h"
#include "tools/common/RenderedSamples.h"
#include "tools/common/UserFiles.h"
#include "tools/common/Utf8Text.h"
#include "tools/vst3host/Commands.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "tools/vst3host/Programs.h"
#include "tools/vst3host/State.h"
#include "vst3/Component.h"
#include "vst3/helpers/Names.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

// Busses and channels a render lays out at most; a plug-in may claim any.
constexpr int32 kMaxBusses = 64;
constexpr int32 kMaxChannels = 64;
// Channels of one arranged bus: the 32 input slots of a wrapper at most.
constexpr int32_t kMaxArrangedChannels = 32;
// Parameters collected at most, whatever count the controller claims.
constexpr int32 kMaxParameters = 100000;

CString resultText(tresult result)
{
  return CString(resultName(result));
}

// Whole decimal digits of text into value; false when there are none, they
// overflow or anything follows.
template <typename T>
bool parseWhole(const std::string& text, T& value)
{
  // More than 19 digits is refused up front: any 19-digit number is below 2^64, so strtoull cannot
  // overflow. The later check against T's maximum then refuses, for example, "2147483648" for
  // int32_t.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (parsed > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
    return false;
  value = T(parsed);
  return true;
}

bool parseNumber(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  // errno is cleared first so that an ERANGE from an out-of-range value like "1e999" is seen. The
  // end check refuses trailing text, and isfinite refuses "nan" and "inf".
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// A WAV file as a render's input.
class CFileSource : public CRenderSource
{
public:
  // Empty when the file opened, else the line saying why not.
  std::string open(const std::string& path)
  {
    // An open failure is turned into one line by audioInputFailure instead of being returned as a
    // report.
    if (CError* e = mFile.openFile(utf8String(path)))
      return audioInputFailure(path, e);
    // A cut file fails only once the output is half written: asked now.
    if (const std::string cut = cutAudioInput(path); !cut.empty())
      return cut;
    mChannels = mFile.channelCount();
    if (mChannels < 1)
      return "the input " + path + " has no channels";
    // One scratch plane per file channel; read grows them to the block size on demand.
    mScratch.assign(size_t(mChannels), std::vector<double>());
    return std::string();
  }

  double rate() const { return mFile.sampleRate(); }
  int32_t channels() const override { return mChannels; }
  int64_t frames() const override { return mFile.frameCount(); }

  CError* read(double* const* out, int32_t count, int32_t n) override
  {
    // Past the file's end nothing is read and delivered stays 0, so the whole block is zeros.
    uint32_t delivered = 0;
    if (mPosition < frames()) {
      // Never asks for more than the frames left: 100 left in a block of 256 asks for 100, and the
      // remaining 156 are zero-filled below.
      const uint32_t wanted = uint32_t(std::min<int64_t>(n, frames() - mPosition));
      std::vector<double*> targets;
      for (auto& channel : mScratch) {
        if (channel.size() < size_t(n))
          channel.resize(size_t(n));
        targets.push_back(channel.data());
      }
      if (CError* e = mFile.readSamples(targets.data(), wanted, delivered))
        return e;
    }
    for (int32_t c = 0; c < count; ++c) {
      // A mono file feeds every output channel from its one plane. For a wider file, channels
      // beyond it get no samples.
      const int32_t from = mChannels == 1 ? 0 : c;
      const uint32_t copied = from < mChannels ? delivered : 0;
      if (copied > 0)
        std::copy(mScratch[size_t(from)].data(), mScratch[size_t(from)].data() + copied, out[c]);
      // Whatever readSamples did not deliver, up to n, is filled with silence.
      std::fill(out[c] + copied, out[c] + n, 0.0);
    }
    // The position advances by n even past the end, so later calls keep returning silence.
    mPosition += n;
    return nullptr;
  }

private:
  CWaveFile mFile;
  int32_t mChannels = 0;
  std::vector<std::vector<double>> mScratch;
  int64_t mPosition = 0;
};

// The output file; a report of its own tells the command that the output,
// not the effect, failed.
class CFileSink : public CRenderSink
{
public:
  CError* create(const CString& path, double rate, int32_t channels)
  {
    // Written as 32-bit float samples at the render's rate, as the command's help promises.
    mFile.setFormat(rate, channels, 32, 32, true);
    return noted(mFile.createFile(path));
  }
  CError* write(const double* const* channels, int32_t, int32_t n) override
  {
    return noted(mFile.writeSamples(channels, n));
  }
  CError* finish() { return noted(mFile.finishFile()); }
  const CFileReplacement& replacement() const { return mFile.replacement(); }
  bool failed() const { return mFailed; }

private:
  // Every file step goes through here, so failed() tells an output failure apart from one of the
  // effect.
  CError* noted(CError* report)
  {
    mFailed |= report != nullptr;
    return report;
  }

  CWaveFile mFile;
  bool mFailed = false;
};

// Mono and stereo by name; other counts as the lowest speakers.
SpeakerArrangement speakersFor(int32_t channels)
{
  if (channels == 1)
    return SpeakerArr::kMono;
  if (channels == 2)
    return SpeakerArr::kStereo;
  // Other counts set the lowest bits of the speaker mask: 3 channels give 0b111 = 7. The caller
  // limits counts to 1..32, so the shift stays in range.
  return SpeakerArrangement((uint64_t(1) << channels) - 1);
}

} // namespace

// "2,2" gives {2,2} and "1,2,1" adds a side-chain count. An empty word, as in "2,,2" or "2,2,",
// fails parseWhole, as does any count outside 1..32.
bool parseRenderArrangement(const std::string& text, std::vector<int32_t>& channels)
{
  std::vector<int32_t> parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    int32_t count = 0;
    const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!parseWhole(word, count) || count < 1 || count > kMaxArrangedChannels)
      return false;
    parsed.push_back(count);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  // Only two or three counts form an arrangement: main input and main output, plus an optional
  // side-chain. channels is left untouched on refusal.
  if (parsed.size() < 2 || parsed.size() > 3)
    return false;
  channels = parsed;
  return true;
}

// The effect must take what is asked, or its own proposal on a second try. adapted, when given,
// receives the channel counts finally taken, in the same in, out, sc order, or stays empty when
// nothing changed.
CError* arrangeBusses(CVst3Instance& instance, const std::vector<int32_t>& channels, std::vector<int32_t>* adapted)
{
  IAudioProcessor* processor = instance.processor();
  ZAN_CHECK_RETURN(processor && instance.component() && (channels.size() == 2 || channels.size() == 3),
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_Arrangement_Args No instance or no arrangement."));
  std::vector<SpeakerArrangement> inputs = {speakersFor(channels[0])};
  if (channels.size() == 3)
    inputs.push_back(speakersFor(channels[2]));
  SpeakerArrangement output = speakersFor(channels[1]);
  std::vector<int32_t> taken = channels;
  // On refusal the effect's current arrangement is read back as its proposal and offered again
  // unchanged. A second refusal is a report.
  if (processor->setBusArrangements(inputs.data(), int32(inputs.size()), &output, 1) != kResultTrue) {
    // The effect's own proposal, asked again.
    for (size_t i = 0; i < inputs.size(); ++i)
      if (processor->getBusArrangement(kInput, int32(i), inputs[i]) != kResultTrue)
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CRender_Arrangement_NoInput The effect has no input bus %1 to arrange.",
                             CString::fromInt(int32_t(i)));
    if (processor->getBusArrangement(kOutput, 0, output) != kResultTrue)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_Arrangement_NoOutput The effect has no output bus to arrange.");
    const tresult again = processor->setBusArrangements(inputs.data(), int32(inputs.size()), &output, 1);
    if (again != kResultTrue)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CRender_Arrangement_Refused The effect refuses its own proposal of busses (%1).",
                           resultText(again));
    // Channel counts are the set bits of each speaker mask: a stereo mask has two, so asking 1,2
    // of a stereo-only effect gives {2,2}.
    taken = {int32_t(__builtin_popcountll(inputs[0])), int32_t(__builtin_popcountll(output))};
    if (inputs.size() > 1)
      taken.push_back(int32_t(__builtin_popcountll(inputs[1])));
  }
  // The side-chain is input bus 1, which is activated only when a third count was given.
  if (channels.size() == 3 && instance.component()->activateBus(kAudio, kInput, 1, true) != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_Arrangement_NoSidechain The effect has no side-chain bus.");
  if (adapted)
    *adapted = taken == channels ? std::vector<int32_t>() : taken;
  return nullptr;
}

std::vector<int32_t> audioBusChannels(IComponent* component, BusDirection direction)
{
  std::vector<int32_t> channels;
  // Never more than kMaxBusses entries. A bus whose info is refused still gets an entry of 0
  // channels, so indices keep matching bus numbers.
  const int32 count = std::min(component->getBusCount(kAudio, direction), kMaxBusses);
  for (int32 i = 0; i < count; ++i) {
    BusInfo info{};
    const bool known = component->getBusInfo(kAudio, direction, i, info) == kResultOk;
    channels.push_back(known ? std::clamp(info.channelCount, int32(0), kMaxChannels) : 0);
  }
  return channels;
}

std::vector<ParameterInfo> controllerParameters(IEditController* controller)
{
  std::vector<ParameterInfo> parameters;
  if (!controller)
    return parameters;
  // Infos the controller refuses are skipped, so the result may be shorter than the count.
  const int32 count = std::min(controller->getParameterCount(), kMaxParameters);
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (controller->getParameterInfo(i, info) == kResultOk)
      parameters.push_back(info);
  }
  return parameters;
}

// Checks one parsed point against what the effect and the render allow. The first problem found
// becomes the whole line; an empty string means the point can be sent.
std::string refusedRenderPoint(const std::string& word, const CRenderPoint& point,
                               const std::vector<ParameterInfo>& parameters, int64_t frames)
{
  const std::string option = "--param \"" + word + "\": ";
  const auto found = std::find_if(parameters.begin(), parameters.end(),
                                  [&point](const ParameterInfo& info) { return info.id == point.id; });
  if (found == parameters.end())
    return option + "the effect has no parameter " + std::to_string(point.id);
  if (found->flags & ParameterInfo::kIsProgramChange)
    return option + "parameter " + std::to_string(point.id) +
           " is the program change, which process() does not take; use --program";
  // frames is the most the render can reach, so a point at or past it would never be sent.
  if (point.frame >= frames)
    return option + "frame " + std::to_string(point.frame) + " lies past the render's end (" +
           std::to_string(frames) + " frames)";
  return std::string();
}

// "3@480=0.5" gives id 3, frame 480 and value 0.5. The '=' is searched only after the '@', and a
// value outside 0..1 is refused, as are non-digit ids and frames.
bool parseRenderPoint(const std::string& text, CRenderPoint& point)
{
  const size_t at = text.find('@');
  const size_t equals = text.find('=', at == std::string::npos ? 0 : at);
  if (at == std::string::npos || equals == std::string::npos)
    return false;
  CRenderPoint parsed;
  if (!parseWhole(text.substr(0, at), parsed.id) || !parseWhole(text.substr(at + 1, equals - at - 1), parsed.frame) ||
      !parseNumber(text.substr(equals + 1), parsed.value) || parsed.value < 0.0 || parsed.value > 1.0)
    return false;
  point = parsed;
  return true;
}

// At 48000 Hz, 2 seconds give 96000 frames, a click every 12000 frames, and a fade of min(48000,
// 240) = 240 frames. A non-positive length or rate gives 0 frames.
CSignalSource::CSignalSource(ERenderSignal signal, double seconds, double rate, int32_t channels)
    : mSignal(signal),
      mRate(rate),
      mChannels(std::max(channels, 1)),
      mFrames(seconds > 0.0 && rate > 0.0 ? int64_t(std::llround(seconds * rate)) : 0),
      mClickPeriod(std::max<int64_t>(1, int64_t(std::llround(0.25 * rate)))),
      mFade(std::min(mFrames / 2, int64_t(std::llround(0.005 * rate))))
{
}

double CSignalSource::sample(int32_t channel, int64_t i) const
{
  switch (mSignal) {
  case ERenderSignal::kImpulse:
    return i == 0 ? 1.0 : 0.0;
  case ERenderSignal::kClicks:
    if (i % mClickPeriod != 0)
      return 0.0;
    // Click k falls on channel k % 2, so stereo clicks alternate left and right; with more
    // channels, those past the second stay silent. A mono signal clicks on every click.
    return mChannels == 1 || (i / mClickPeriod) % 2 == channel ? 0.5 : 0.0;
  case ERenderSignal::kSweep: {
    const double low = 20.0;
    // The top frequency stays below the Nyquist limit: 20000 Hz at 48000 Hz, but 0.45 × 44100 =
    // 19845 Hz at 44100.
    const double high = std::min(20000.0, 0.45 * mRate);
    const double length = double(mFrames) / mRate;
    const double k = std::log(high / low);
    const double t = double(i) / mRate;
    // The phase of a sweep whose frequency grows from low to high over length.
    const double phase = 2.0 * M_PI * low * length / k * (std::exp(t / length * k) - 1.0);
    double gain = 0.5;
    if (i < mFade)
      gain *= double(i) / double(mFade);
    else if (mFrames - i <= mFade)
      gain *= double(mFrames - 1 - i) / double(mFade);
    return gain * std::sin(phase);
  }
  }
  return 0.0;
}

CError* CSignalSource::read(double* const* out, int32_t count, int32_t n)
{
  for (int32_t c = 0; c < count; ++c) {
    // A mono signal feeds every channel; channels beyond the signal's are
    // silent (clicks alternate on the first two).
    const bool fed = mChannels == 1 || c < mChannels;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t frame = mPosition + i;
      // Frames past the signal's end come out as silence, so a read beyond frames() is allowed.
      out[c][i] = fed && frame < mFrames ? sample(mChannels == 1 ? 0 : c, frame) : 0.0;
    }
  }
  mPosition += n;
  return nullptr;
}

std::vector<std::vector<double>> renderSignal(ERenderSignal signal, double seconds, double rate, int32_t channels)
{
  CSignalSource source(signal, seconds, rate, channels);
  // All frames are generated up front, in blocks of at most kMaxRandomBlock written through offset
  // plane pointers.
  std::vector<std::vector<double>> samples(size_t(source.channels()), std::vector<double>(size_t(source.frames())));
  std::vector<double*> planes(samples.size());
  for (int64_t done = 0; done < source.frames(); done += kMaxRandomBlock) {
    for (size_t c = 0; c < samples.size(); ++c)
      planes[c] = samples[c].data() + done;
    const int32_t n = int32_t(std::min<int64_t>(kMaxRandomBlock, source.frames() - done));
    (void)source.read(planes.data(), source.channels(), n); // generating cannot fail
  }
  return samples;
}

CError* CMemorySource::read(double* const* out, int32_t count, int32_t n)
{
  for (int32_t c = 0; c < count; ++c) {
    // One stored channel feeds every requested channel. Past the stored channels, and past each
    // channel's end, the output is zeros.
    const std::vector<double>* from =
        mSamples.size() == 1 ? &mSamples[0] : size_t(c) < mSamples.size() ? &mSamples[size_t(c)] : nullptr;
    int32_t i = 0;
    if (from)
      for (; i < n && mPosition + i < int64_t(from->size()); ++i)
        out[c][i] = (*from)[size_t(mPosition + i)];
    std::fill(out[c] + i, out[c] + n, 0.0);
  }
  mPosition += n;
  return nullptr;
}

CError* CMemorySink::write(const double* const* channels, int32_t count, int32_t n)
{
  // Each write sets the channel count to that call's count and appends n samples to each channel.
  samples.resize(size_t(count));
  for (int32_t c = 0; c < count; ++c)
    samples[size_t(c)].insert(samples[size_t(c)].end(), channels[c], channels[c] + n);
  return nullptr;
}

CError* startRendering(CVst3Instance& instance, const CRenderPlan& plan, std::vector<int32_t>* adapted)
{
  // The arrangement is asked before startProcessing, because the busses must be settled before
  // set-up.
  if (!plan.arrangement.empty())
    if (CError* e = arrangeBusses(instance, plan.arrangement, adapted))
      return e;
  ProcessSetup setup{};
  setup.processMode = plan.processMode;
  setup.symbolicSampleSize = plan.sampleSize;
  // A random block size (0) declares kMaxRandomBlock as the most per call, the same bound
  // renderThroughInstance configures its buffers with.
  setup.maxSamplesPerBlock = plan.block > 0 ? plan.block : kMaxRandomBlock;
  setup.sampleRate = plan.rate;
  return instance.startProcessing(setup);
}

CError* restoreForRender(CVst3Instance& instance, const CRenderPlan& plan)
{
  // A program of -1 leaves the effect in the state it starts in.
  if (plan.program >= 0)
    if (CError* e = selectProgram(instance.controller(), plan.program))
      return e;
  return nullptr;
}

// Runs find, create, program and start in order; the first report stops the chain and is returned.
CError* startFirstEffect(CVst3Module& module, FUnknown* hostContext, CVst3Instance& instance, const CRenderPlan& plan,
                         std::vector<int32_t>* adapted)
{
  TUID cid{};
  CError* e = findFirstEffectClass(module.factory(), cid);
  if (!e)
    e = instance.create(module.factory(), cid, hostContext);
  if (!e)
    e = restoreForRender(instance, plan);
  if (!e)
    e = startRendering(instance, plan, adapted);
  return e;
}

int64_t tailFrames(CVst3Instance& instance, double seconds, double rate)
{
  // A given length of tail is used as is: 1.5 s at 48000 Hz is 72000 frames. A negative length
  // means the effect's own tail, capped at kMaxTailSeconds, plus its latency.
  if (seconds >= 0.0)
    return int64_t(std::llround(seconds * rate));
  const int64_t cap = int64_t(std::llround(kMaxTailSeconds * rate));
  const int64_t tail = std::min<int64_t>(instance.processor()->getTailSamples(), cap);
  return tail + int64_t(instance.processor()->getLatencySamples());
}

CError* renderThroughInstance(CVst3Instance& instance, const CRenderPlan& plan, CRenderSource& source, int64_t frames,
                              CRenderSink& sink, CRenderedSamples* written, CQuietTail* end)
{
  ZAN_CHECK_RETURN(instance.isProcessing(),
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_NotStarted The instance is not processing."));
  // Bus layouts are read after processing started, so they reflect any arrangement the effect
  // adapted.
  const std::vector<int32_t> inputs = audioBusChannels(instance.component(), kInput);
  const std::vector<int32_t> outputs = audioBusChannels(instance.component(), kOutput);
  if (outputs.empty() || outputs[0] < 1)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_NoOutput The effect has no audio output channel.");
  const int32_t maxBlock = plan.block > 0 ? plan.block : kMaxRandomBlock;
  const bool is64 = plan.sampleSize == kSample64;
  CProcessBuffers buffers;
  // Buffers are sized to the largest block this render can ask for, so every block fits.
  buffers.configure(plan.sampleSize, maxBlock, inputs, outputs);

  // Points in frame order (ties in the order given); each queue has room for
  // all points of its id, so a block never runs out of it.
  std::vector<CRenderPoint> points = plan.points;
  std::stable_sort(points.begin(), points.end(),
                   [](const CRenderPoint& a, const CRenderPoint& b) { return a.frame < b.frame; });
  // Counts points per parameter id: the number of ids sets the queue count, and the largest count
  // sets each queue's capacity.
  std::map<ParamID, int32_t> perId;
  for (const CRenderPoint& point : points)
    ++perId[point.id];
  int32_t mostPoints = 1;
  for (const auto& entry : perId)
    mostPoints = std::max(mostPoints, entry.second);
  IPtr<CHostParameterChanges> changes =
      owned(new CHostParameterChanges(std::max<int32_t>(1, int32_t(perId.size())), mostPoints));

  // The signal goes to input bus 0's channels, in doubles first.
  const int32_t inChannels = inputs.empty() ? 0 : inputs[0];
  const int32_t outChannels = outputs[0];
  // In 32-bit mode one set of double planes serves both directions. Input is converted to float
  // before process() and output written back after it, so sharing cannot mix them. In 64-bit mode
  // the planes are the process buffers themselves.
  std::vector<std::vector<double>> wide(size_t(std::max(inChannels, outChannels)), std::vector<double>(size_t(maxBlock)));
  std::vector<double*> inWide;
  std::vector<double*> outWide;
  for (int32_t c = 0; c < inChannels; ++c)
    inWide.push_back(is64 ? buffers.input64(0, c) : wide[size_t(c)].data());
  for (int32_t c = 0; c < outChannels; ++c)
    outWide.push_back(is64 ? buffers.output64(0, c) : wide[size_t(c)].data());
  std::vector<double> silence;
  double* silent = nullptr;
  if (inChannels == 0) {
    // An effect without input still consumes the source, so frames line up.
    silence.resize(size_t(maxBlock));
    silent = silence.data();
  }

  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kContTimeValid;
  context.sampleRate = plan.rate;
  CMokHash sizes;
  sizes.start(plan.seed);
  size_t nextPoint = 0;
  for (int64_t done = 0; done < frames;) {
    // Random sizes run from 1 to kMaxRandomBlock and come from a hash started with the plan's
    // seed, so the same seed repeats the same sequence of blocks.
    const int32_t wanted = plan.block > 0 ? plan.block : int32_t(1 + sizes.step() % uint64_t(kMaxRandomBlock));
    // The last block is cut to what remains of frames.
    const int32_t n = int32_t(std::min<int64_t>(wanted, frames - done));
    if (inChannels > 0) {
      if (CError* e = source.read(inWide.data(), inChannels, n))
        return e;
    } else if (CError* e = source.read(&silent, 1, n)) {
      return e;
    }
    if (!is64)
      for (int32_t c = 0; c < inChannels; ++c) {
        float* to = buffers.input32(0, c);
        for (int32_t i = 0; i < n; ++i)
          to[i] = float(inWide[size_t(c)][i]);
      }
    changes->clear();
    // Points are taken in frame order while they fall before this block's end. Each goes to its
    // queue at its offset within the block: frame 1000 in a block starting at 768 is offset 232.
    for (; nextPoint < points.size() && points[nextPoint].frame < done + n; ++nextPoint) {
      const CRenderPoint& point = points[nextPoint];
      if (point.frame >= done)
        changes->addPoint(point.id, int32_t(point.frame - done), point.value);
    }
    context.projectTimeSamples = done;
    context.continousTimeSamples = done;
    // data() resets the bus records every block, because a plug-in may change its silence flags.
    // The process mode is then overwritten with the plan's.
    ProcessData& data = buffers.data(n, changes.get(), nullptr, &context);
    data.processMode = plan.processMode;
    const tresult result = instance.processor()->process(data);
    if (result != kResultOk)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_Process process of %1 frames at frame %2 answered %3.",
                           CString::fromInt(n), CString::fromInt64(done), resultText(result));
    if (!is64)
      for (int32_t c = 0; c < outChannels; ++c) {
        const float* from = buffers.output32(0, c);
        for (int32_t i = 0; i < n; ++i)
          outWide[size_t(c)][i] = double(from[i]);
      }
    // The quiet-tail detector may keep fewer than n frames once the output has fallen quiet. Only
    // the kept frames reach the peak measure and the sink.
    const int32_t kept = end ? end->keep(outWide.data(), outChannels, n) : n;
    if (written)
      written->take(outWide.data(), outChannels, kept);
    if (CError* e = sink.write(outWide.data(), outChannels, kept))
      return e;
    done += n;
    // The loop ends at frames, or earlier once the detector reports its end.
    if (end && end->ended())
      break;
  }
  return nullptr;
}

int runRenderCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  // "--param" may repeat, which CArguments does not take: its words are
  // taken out first (it is still declared, for the help).
  std::vector<const char*> words;
  std::vector<std::string> pointWords;
  // Word 0 is the program's name and is passed through. A trailing "--param" with no word after it
  // is left for CArguments to handle.
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    if (i > 0 && std::strncmp(word, "--param=", 8) == 0) {
      pointWords.push_back(word + 8);
    } else if (i > 0 && std::strcmp(word, "--param") == 0 && i + 1 < argc) {
      pointWords.push_back(argv[++i]);
    } else {
      words.push_back(word);
    }
  }

  CArguments args(kCommandHeader,
                  CString("Loads a VST3 bundle as a host does and renders an audio file, or a built-in signal, "
                          "through its first audio effect (in the state it starts in, or with the program or state "
                          "given) into a 32-bit float WAV file that includes the tail. The signal feeds input bus 0 "
                          "(a mono one every channel); output bus 0 is written. ") +
                      kFileNamesHelp);
  const auto* bundle = args.addPositional("bundle", CArguments::kFolder, "The bundle, a folder <name>.vst3.");
  const auto* output = args.addPositional("output", CArguments::kFile,
                                          "The WAV file to write; * writes it to the standard output, which must be an "
                                          "empty file (>; not >>, a pipe or a terminal): the header's sizes are "
                                          "written at its start last.");
  const auto* input = args.addOption("i", "input", CArguments::kFileOrEmpty,
                                     "The audio file to render (WAV, RF64, WAVE64, AIFF or AIFF-C), not a FIFO or a "
                                     "pipe; * reads the standard input, which must be a file read from its start; "
                                     "without it, the built-in signal.",
                                     "");
  const auto* signal = args.addOption("s", "signal", 0, "The built-in signal: impulse, clicks or sweep.", "clicks");
  const auto* length = args.addOption("l", "length", 0, "Seconds of the built-in signal.", "2");
  const auto* rate = args.addOption("r", "rate", 0, "Sample rate; 0: the input file's, or 48000 for a built-in signal.",
                                    "0");
  const auto* block = args.addOption("b", "block", 0,
                                     "Frames per process call, or \"random\": from 1 to 4096, new for every call.",
                                     "256");
  const auto* seed = args.addOption("", "seed", CArguments::kInt, "Seed of the random block sizes.", "1");
  const auto* bits = args.addOption("", "bits", CArguments::kInt, "Sample size: 32 or 64.", "32");
  const auto* mode = args.addOption("m", "mode", 0, "Process mode: realtime or offline.", "realtime");
  const auto* tail = args.addOption("t", "tail", 0,
                                    "Seconds rendered after the input; \"quiet\": until the output has stayed 96 dB "
                                    "below its peak for 100 ms (at most 60 s after the input and the latency); "
                                    "\"auto\": the tail and latency the effect reports (at most 60 s).",
                                    "quiet");
  const auto* arrangement = args.addOption(
      "", "arrangement", 0,
      "Channels of the main input, the main output and optionally the side-chain, \"in,out[,sc]\" (1 to 32 each), "
      "asked of the effect before set-up; an arrangement the effect adapts is asked again as it proposes. Empty: "
      "its default busses.",
      "");
  const auto* program = args.addOption("p", "program", 0,
                                       "The program to render with, by its number or its name (letter case "
                                       "ignored) as vst3host programs lists them, selected through the "
                                       "program-change parameter before the render, so its values play from the "
                                       "first sample; -1: the state the effect starts in.",
                                       "-1");
  const auto* state = args.addOption("", "state", CArguments::kFileOrEmpty,
                                     "A state file (vst3host state save writes one) given to the effect before the "
                                     "render, so its values play from the first sample; * reads it from the standard "
                                     "input (a pipe or a file).",
                                     "");
  args.addOption("", "param", 0,
                 "A parameter point id@frame=value: the normalised value for the parameter id at the frame counted "
                 "from the start. The effect may glide to it over the parameter's smoothing time (Brindlehall Plus: "
                 "about 15 ms for the gains); for a value from the first sample, use --program or --state. May be "
                 "given many times.",
                 "");
  args.setWords(int(words.size()), words.data());
  // A non-negative answer, such as from help or a word error, ends the command at once.
  if (const int answer = checkCommandWords(args, int(words.size()), words.data(), err); answer >= 0)
    return answer;

  // Lines refusing the command's words answer 2; failed lines below answer 1.
  auto wrong = [err](const std::string& line) {
    std::fprintf(err, "vst3host: %s\n", line.c_str());
    return 2;
  };
  CRenderPlan plan;
  // pointWords[i] gives plan.points[i], because every word either adds one point or ends the
  // command; refusedRenderPoint later relies on this.
  for (const std::string& word : pointWords) {
    CRenderPoint point;
    if (!parseRenderPoint(word, point))
      return wrong("--param \"" + word + "\" is not id@frame=value with a value from 0 to 1");
    plan.points.push_back(point);
  }
  ERenderSignal builtIn = ERenderSignal::kClicks;
  const std::string signalName = utf8Text(signal->text());
  if (signalName == "impulse")
    builtIn = ERenderSignal::kImpulse;
  else if (signalName == "sweep")
    builtIn = ERenderSignal::kSweep;
  else if (signalName != "clicks")
    return wrong("--signal \"" + signalName + "\" is none of impulse, clicks and sweep");
  const std::string blockText = utf8Text(block->text());
  if (blockText == "random") {
    plan.block = 0;
  } else if (const std::string refusal = parseRenderBlock(blockText, "random", plan.block); !refusal.empty()) {
    return wrong(refusal);
  }
  // A negative seed wraps modulo 2^64 (-1 gives 2^64 − 1), so every seed is usable.
  plan.seed = uint64_t(int64_t(seed->intValue()));
  const std::string arrangementText = utf8Text(arrangement->text());
  if (!arrangementText.empty() && !parseRenderArrangement(arrangementText, plan.arrangement))
    return wrong("--arrangement \"" + arrangementText + "\" is not in,out[,sc] with 1 to 32 channels each");
  if (bits->intValue() != 32 && bits->intValue() != 64)
    return wrong("--bits must be 32 or 64");
  plan.sampleSize = bits->intValue() == 64 ? kSample64 : kSample32;
  const std::string modeName = utf8Text(mode->text());
  if (modeName != "realtime" && modeName != "offline")
    return wrong("--mode \"" + modeName + "\" is neither realtime nor offline");
  plan.processMode = modeName == "offline" ? kOffline : kRealtime;
  // A tail length of -1 stands for "auto" and for "quiet", which tailFrames reads as the effect's
  // own tail.
  double tailSeconds = -1.0;
  const std::string tailText = utf8Text(tail->text());
  const bool quietTail = tailText == "quiet";
  const bool autoTail = tailText == "auto";
  if (!quietTail && !autoTail)
    if (const std::string refusal = parseRenderTail(tailText, "quiet, auto", tailSeconds); !refusal.empty())
      return wrong(refusal);
  double lengthSeconds = 0.0;
  if (const std::string refusal = parseRenderLength(utf8Text(length->text()), lengthSeconds); !refusal.empty())
    return wrong(refusal);
  double rateGiven = 0.0;
  if (const std::string refusal = parseRenderRate(utf8Text(rate->text()), true, rateGiven); !refusal.empty())
    return wrong(refusal);

  const std::string programWord = utf8Text(program->text());
  bool programByName = false;
  const std::string programRefusal = parseProgramWord(programWord, plan.program, programByName);
  if (!programRefusal.empty())
    return wrong(programRefusal);
  // A program of -1 with a state file is allowed; only a real program choice clashes.
  if ((programByName || plan.program >= 0) && !state->text().isEmpty())
    return wrong("--program and --state both choose what the effect plays; give one");

  auto failed = [err](const std::string& line) {
    std::fprintf(err, "vst3host: %s\n", line.c_str());
    return 1;
  };
  const std::string statePath = utf8Text(state->text());
  const std::string inputPath = utf8Text(input->text());
  const std::string bundlePath = utf8Text(args.wordOf(bundle));
  // Before anything is read or written: an output that would replace what
  // the render reads, or that is no file; streams and inputs it cannot use.
  const std::string outputPath = utf8Text(args.wordOf(output));
  // The command's own lines keep off a standard output the render writes.
  std::FILE* const said = outputPath == "*" ? err : out;
  const std::string clash = refusedOutput(outputPath,
                                          {{"the input", inputPath},
                                           {"the state file", statePath},
                                           {"the bundle's module", CVst3Module::libraryPathOf(bundlePath)}},
                                          EStar::kStandardOutput);
  if (!clash.empty())
    return wrong("cannot write " + outputPath + ": " + clash);
  if (const std::string stream = refusedStandardStreams(outputPath, inputPath); !stream.empty())
    return wrong(stream);
  if (const std::string closed = refusedStateInput(statePath); !closed.empty())
    return wrong(closed);
  if (const std::string unusable = refusedInput(inputPath); !unusable.empty())
    return wrong(unusable);
  // Unlike the checks above, an output that cannot be written is a failure (1), not a wrong word
  // (2).
  const std::string unwritable = unwritableReason(outputPath, EStar::kStandardOutput);
  if (!unwritable.empty())
    return failed("cannot write " + outputPath + ": " + unwritable);
  std::vector<uint8_t> stateBytes;
  if (!statePath.empty()) {
    const std::string unread = readStateFile(statePath, stateBytes);
    if (!unread.empty())
      return failed(unread);
  }
  CFileSource file;
  const bool fromFile = !input->text().isEmpty();
  if (fromFile) {
    const std::string unread = file.open(inputPath);
    if (!unread.empty())
      return failed(unread);
    // The negated range test also refuses a rate that is NaN.
    if (!(file.rate() >= kMinRenderRate && file.rate() <= kMaxRenderRate)) {
      std::fprintf(err, "vst3host: the input's rate of %.0f Hz is not between 8000 and 768000\n", file.rate());
      return 1;
    }
    if (rateGiven != 0.0 && rateGiven != file.rate()) {
      std::fprintf(err, "vst3host: the input's rate is %.0f Hz; render does not resample\n", file.rate());
      return 1;
    }
    // The file's own rate is used, so a given rate can only repeat it.
    plan.rate = file.rate();
  } else {
    plan.rate = rateGiven != 0.0 ? rateGiven : 48000.0;
  }
  // Before the module loads, so a handler of its own stays its own
  // (InterruptCleanup.h).
  takeOverInterrupts();
  // The host application object lives until the command returns, past the module's unload.
  IPtr<CHostApplication> host = owned(new CHostApplication);
  CVst3Module module;
  if (CError* e = module.load(bundlePath, host->unknownCast()))
    return failCommand(e, err);
  int answer = 0;
  {
    CVst3Instance instance;
    std::vector<int32_t> adapted;
    // What stops the render: a report (e), a word the effect cannot take
    // (wrongLine, answer 2) or a file it cannot take (refused, answer 1).
    CError* e = nullptr;
    std::string wrongLine;
    std::string refused;
    // The steps below each run only while none of the three has been set, so the first problem
    // found is the one reported.
    auto going = [&] { return !e && wrongLine.empty() && refused.empty(); };
    // As startFirstEffect, with the program's name and the state file
    // between making and set-up.
    TUID cid{};
    e = findFirstEffectClass(module.factory(), cid);
    if (going())
      e = instance.create(module.factory(), cid, host->unknownCast());
    if (going() && programByName) {
      // A name found sets plan.program to its index, and the program is then handled as if given
      // by number.
      if (CError* unnamed = findProgram(instance.unitInfo(), programWord, plan.program))
        wrongLine = refusedProgramName(programWord, unnamed);
    }
    if (going() && !stateBytes.empty())
      refused = giveStateFile(instance, stateBytes, statePath);
    if (going() && plan.program >= 0) {
      const int32_t programs = programCount(instance.controller());
      // A count of -1 means the effect has no program-change parameter to check against;
      // selectProgram reports that later.
      if (programs >= 0 && plan.program >= programs)
        wrongLine = refusedProgramNumber(plan.program, programs);
    }
    if (going())
      e = restoreForRender(instance, plan);
    if (going())
      e = startRendering(instance, plan, &adapted);
    if (going() && !adapted.empty()) {
      std::string counts;
      for (int32_t count : adapted)
        counts += (counts.empty() ? "" : ",") + std::to_string(count);
      std::fprintf(said, "The effect adapted the arrangement to %s\n", counts.c_str());
    }
    std::vector<int32_t> inputs;
    std::vector<int32_t> outputs;
    if (going()) {
      inputs = audioBusChannels(instance.component(), kInput);
      outputs = audioBusChannels(instance.component(), kOutput);
      if (outputs.empty() || outputs[0] < 1)
        e = ZAN_ERROR_NEW(gEmptyString, "@zanstr_CRender_NoOutput The effect has no audio output channel.");
    }
    const int32_t busChannels = inputs.empty() ? 0 : inputs[0];
    std::unique_ptr<CSignalSource> generated;
    CRenderSource* source = &file;
    if (going() && !fromFile) {
      // Without an input bus the signal is sized to output bus 0, although it is then consumed as
      // one silent channel.
      const int32_t channels = busChannels < 1 ? outputs[0] : busChannels;
      generated = std::make_unique<CSignalSource>(builtIn, lengthSeconds, plan.rate, channels);
      source = generated.get();
    }
    int64_t total = 0;
    std::unique_ptr<CQuietTail> end;
    if (going()) {
      // quiet and auto end where they end, but never before the last point:
      // the render goes on to it, within their most.
      int64_t lastPoint = -1;
      for (const CRenderPoint& point : plan.points)
        lastPoint = std::max(lastPoint, point.frame);
      // Input frames plus the effect's latency: the least any tail choice renders.
      const int64_t rendered = source->frames() + int64_t(instance.processor()->getLatencySamples());
      int64_t most = 0;
      if (quietTail) {
        // A CQuietTail made only to ask gives the latest frame a quiet tail may reach. The
        // detector kept is built on the length stretched to the last point, bounded by that latest
        // frame.
        most = CQuietTail(plan.rate, rendered).latest();
        end = std::make_unique<CQuietTail>(plan.rate, std::max(rendered, std::min(lastPoint + 1, most)));
        total = most;
      } else if (autoTail) {
        most = rendered + int64_t(std::llround(kMaxTailSeconds * plan.rate));
        // Never ends before the last point, within the limit: 96000 input frames with 4800 of tail
        // and latency give 100800, but a point at frame 120000 raises this to 120001 when the
        // limit allows.
        total = std::max(source->frames() + tailFrames(instance, tailSeconds, plan.rate), std::min(lastPoint + 1, most));
      } else {
        total = source->frames() + tailFrames(instance, tailSeconds, plan.rate);
        most = total;
      }
      // What the render cannot do is refused before the output is made: a
      // point it would not send, channels input bus 0 would drop.
      const std::vector<ParameterInfo> parameters = controllerParameters(instance.controller());
      for (size_t i = 0; i < plan.points.size() && wrongLine.empty(); ++i)
        wrongLine = refusedRenderPoint(pointWords[i], plan.points[i], parameters, most);
      // A file narrower than input bus 0 is padded by CFileSource; only a wider one is refused.
      if (wrongLine.empty() && fromFile && file.channels() > busChannels)
        refused = "the input has " + std::to_string(file.channels()) + " channels; the effect's input bus takes " +
                  (busChannels > 0 ? std::to_string(busChannels) : std::string("none"));
    }
    // The success line names what played.
    std::string renderedWith = "the state the effect starts in";
    if (going() && !stateBytes.empty()) {
      renderedWith = "the state in " + statePath;
    } else if (going() && plan.program >= 0) {
      std::vector<std::string> names;
      CError* unnamed = programNames(instance.unitInfo(), names);
      // A missing name list is not a failure here: the line names the number alone.
      CError::destroy(unnamed); // the number alone when the list has no names
      renderedWith = "program " + std::to_string(plan.program) +
                     (size_t(plan.program) < names.size() ? " \"" + names[size_t(plan.program)] + "\"" : "");
    }
    CRenderedSamples written;
    // Before the sink: its unfinished file goes before its name (the line
    // that measures it comes first).
    CInterruptCleanupScope named;
    CFileSink sink;
    if (going()) {
      // A signal waits until the file made is named.
      holdInterrupts();
      e = sink.create(args.wordOf(output), plan.rate, outputs[0]);
      removeOnInterrupt(sink.replacement());
    }
    if (going())
      e = renderThroughInstance(instance, plan, *source, total, sink, &written, end.get());
    if (going())
      e = sink.finish();
    // With a quiet tail the frames actually rendered replace the upper bound for the success line.
    if (end)
      total = end->frames();
    // Precedence of outcomes: a wrong word (2), a refused file (1), an output failure, an effect
    // report, and then a problem found in the written samples.
    if (!wrongLine.empty()) {
      std::fprintf(err, "vst3host: %s\n", wrongLine.c_str());
      answer = 2;
    } else if (!refused.empty()) {
      answer = failed(refused);
    } else if (e && sink.failed()) {
      answer = failed(outputFailure(outputPath, e, EStar::kStandardOutput, &sink.replacement()));
    } else if (e) {
      answer = failCommand(e, err);
    } else if (const std::string unusable = written.failure(outputPath); !unusable.empty()) {
      answer = failed(unusable);
    } else {
      std::fprintf(said,
                   "Rendered %lld frames (%lld of input, %lld of tail) at %.0f Hz, %s blocks, %d-bit, %s, peak %.6f, "
                   "with %s, to %s\n",
                   static_cast<long long>(total), static_cast<long long>(source->frames()),
                   static_cast<long long>(total - source->frames()), plan.rate,
                   plan.block > 0 ? std::to_string(plan.block).c_str() : "random", bits->intValue(),
                   modeName.c_str(), written.peak(), renderedWith.c_str(), outputPath.c_str());
      std::fflush(said);
    }
  }
  // Reached after the block closes, so the instance is destroyed before its module unloads.
  module.unload();
  return answer;
}

} // namespace zan
