#include "tools/render/Render.h"

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tools/common/CommandLine.h"
#include "tools/common/QuietTail.h"
#include "tools/common/UserFiles.h"
#include "tools/graphhost/GraphHost.h"
#include "tools/graphhost/ProductRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace zan {

namespace {

constexpr const char* kLocation = "tools/render/Render";
constexpr uint32_t kChannels = 2;
constexpr uint32_t kChunk = 4096;

// Frames of the input, the generated signal's or the file's, then silence.
class CRenderInput
{
public:
  CError* open(const CRenderOptions& options)
  {
    if (options.input.isEmpty()) {
      mGenerated = generatedSignal(options.generateSeconds, options.rate);
      mRate = options.rate;
      mFrames = int64_t(mGenerated[0].size());
      return nullptr;
    }
    if (CError* e = mFile.openFile(options.input))
      return ZAN_ERROR_PASS(e, CString(kLocation));
    if (mFile.channelCount() < 1 || mFile.channelCount() > int32_t(kChannels))
      return ZAN_ERROR_NEW(CString(kLocation), "The input has %1 channels; mono and stereo are rendered.",
                           CString::fromInt(mFile.channelCount()));
    mRate = mFile.sampleRate();
    mFrames = mFile.frameCount();
    mFromFile = true;
    return nullptr;
  }

  // n frames from position into in[0], in[1] (zeros past the end).
  CError* read(double* const* in, uint32_t n)
  {
    uint32_t delivered = 0;
    if (mFromFile && mPosition < mFrames) {
      double* targets[kChannels] = {in[0], in[1]};
      const uint32_t wanted = uint32_t(std::min<int64_t>(n, mFrames - mPosition));
      if (CError* e = mFile.readSamples(targets, wanted, delivered))
        return ZAN_ERROR_PASS(e, CString(kLocation));
      if (mFile.channelCount() == 1)
        std::copy(in[0], in[0] + delivered, in[1]);
    } else if (!mFromFile) {
      for (; delivered < n && mPosition + delivered < mFrames; ++delivered)
        for (uint32_t c = 0; c < kChannels; ++c)
          in[c][delivered] = mGenerated[c][size_t(mPosition + delivered)];
    }
    for (uint32_t c = 0; c < kChannels; ++c)
      std::fill(in[c] + delivered, in[c] + n, 0.0);
    mPosition += n;
    return nullptr;
  }

  double rate() const { return mRate; }
  int64_t frames() const { return mFrames; }

private:
  CWaveFile mFile;
  std::vector<std::vector<double>> mGenerated;
  bool mFromFile = false;
  double mRate = 0.0;
  int64_t mFrames = 0;
  int64_t mPosition = 0;
};

} // namespace

std::vector<std::vector<double>> generatedSignal(double seconds, double rate)
{
  const size_t frames = seconds > 0.0 && rate > 0.0 ? size_t(std::llround(seconds * rate)) : 0;
  std::vector<std::vector<double>> signal(kChannels, std::vector<double>(frames, 0.0));
  const size_t period = size_t(std::llround(1.5 * rate));
  const size_t burst = size_t(std::llround(0.05 * rate));
  CMokHash noise;
  noise.start(0x5EED);
  for (size_t start = 0; start < frames; start += period) {
    signal[0][start] = 0.5;
    const size_t burstStart = start + size_t(std::llround(0.5 * rate));
    for (size_t i = 0; i < burst && burstStart + i < frames; ++i) {
      // Hann-shaped, -12 dB at its peak.
      const double window = 0.25 * (1.0 - std::cos(2.0 * M_PI * double(i) / double(burst)));
      for (uint32_t c = 0; c < kChannels; ++c)
        signal[c][burstStart + i] = window * (double(noise.step() >> 11) * 0x1p-53 * 2.0 - 1.0) * 0.5;
    }
    const size_t right = start + size_t(std::llround(rate));
    if (right < frames)
      signal[1][right] = 0.5;
  }
  return signal;
}

CError* renderFile(const CRenderOptions& options, CRenderSummary* summary, ERenderFile* failedFile)
{
  ERenderFile ignored = ERenderFile::kNone;
  ERenderFile& failed = failedFile ? *failedFile : ignored;
  failed = ERenderFile::kNone;
  if (options.hostBlock < 1)
    return ZAN_ERROR_NEW(CString(kLocation), "The host block must hold at least one frame.");
  const bool quietTail = options.tailSeconds == kQuietTail;
  if (!quietTail && (!(options.tailSeconds >= 0.0) || options.tailSeconds > 3600.0))
    return ZAN_ERROR_NEW(CString(kLocation), "The tail must lie between 0 and 3600 seconds.");
  CRenderInput input;
  if (CError* e = input.open(options)) {
    failed = ERenderFile::kInput;
    return e;
  }
  if (!(input.rate() >= 8000.0 && input.rate() <= 768000.0))
    return ZAN_ERROR_NEW(CString(kLocation), "The sample rate %1 Hz is not between 8 and 768 kHz.",
                         CString::fromInt(int32_t(input.rate())));

  CGraphHost host;
  CGraphHost::COptions hostOptions;
  hostOptions.sampleRate = input.rate();
  hostOptions.channels = kChannels;
  hostOptions.program = options.program;
  if (CError* e = host.init(hostOptions))
    return ZAN_ERROR_PASS(e, CString(kLocation));
  const int32_t programs = host.registry()->getProgramCount();
  if (options.program < 0 || options.program >= programs)
    return ZAN_ERROR_NEW(CString(kLocation), "Program %1 does not exist; there are %2.", CString::fromInt(options.program),
                         CString::fromInt(programs));

  CWaveFile output;
  output.setFormat(input.rate(), int32_t(kChannels), 32, 32, true);
  if (CError* e = output.createFile(options.output)) {
    failed = ERenderFile::kOutput;
    return ZAN_ERROR_PASS(e, CString(kLocation));
  }

  std::unique_ptr<CQuietTail> end;
  if (quietTail)
    end = std::make_unique<CQuietTail>(input.rate(), input.frames() + int64_t(host.latency()));
  int64_t total = end ? end->latest() : input.frames() + int64_t(std::llround(options.tailSeconds * input.rate()));
  std::vector<double> buffers[kChannels];
  for (auto& b : buffers)
    b.resize(kChunk);
  double* channels[kChannels] = {buffers[0].data(), buffers[1].data()};
  double peak = 0.0;
  for (int64_t done = 0; done < total;) {
    const uint32_t n = uint32_t(std::min<int64_t>(kChunk, total - done));
    if (CError* e = input.read(channels, n)) {
      failed = ERenderFile::kInput;
      return e;
    }
    for (uint32_t at = 0; at < n; at += options.hostBlock) {
      const uint32_t length = std::min(options.hostBlock, n - at);
      const double* in[kChannels] = {channels[0] + at, channels[1] + at};
      double* out[kChannels] = {channels[0] + at, channels[1] + at};
      host.process(in, out, length);
    }
    const uint32_t kept = end ? uint32_t(end->keep(channels, int32_t(kChannels), int32_t(n))) : n;
    for (uint32_t c = 0; c < kChannels; ++c)
      for (uint32_t i = 0; i < kept; ++i)
        peak = std::max(peak, std::fabs(channels[c][i]));
    if (CError* e = output.writeSamples(channels, int32_t(kept))) {
      failed = ERenderFile::kOutput;
      return ZAN_ERROR_PASS(e, CString(kLocation));
    }
    done += kept;
    if (end && end->ended())
      total = done;
  }
  if (CError* e = output.finishFile()) {
    failed = ERenderFile::kOutput;
    return ZAN_ERROR_PASS(e, CString(kLocation));
  }
  if (summary) {
    summary->rate = input.rate();
    summary->frames = total;
    summary->latency = host.latency();
    summary->peak = peak;
  }
  return nullptr;
}

int runRenderTool(int argc, const char* const* argv)
{
  CArguments args(kToolsHeader, "Renders a WAV file, or a generated signal, through the product's audio graph with "
                                 "a factory program into a 32-bit float WAV file.");
  const auto* input = args.addOption("i", "input", CArguments::kFileOrEmpty,
                                     "The WAV file to render (mono or stereo); without it, a generated signal.", "");
  const auto* program = args.addOption("p", "program", CArguments::kInt, "The factory program.", "0");
  const auto* tail = args.addOption("t", "tail", 0,
                                    "Seconds rendered after the input, or \"quiet\": until the output has stayed 96 dB "
                                    "below its peak for 100 ms (at most 60 s after the input and the latency).",
                                    "quiet");
  const auto* length = args.addOption("l", "length", CArguments::kDouble, "Seconds of the generated signal.", "3");
  const auto* rate = args.addOption("r", "rate", CArguments::kDouble, "Sample rate of the generated signal.", "48000");
  const auto* block = args.addOption("b", "block", CArguments::kInt, "Frames per host block.", "512");
  const auto* output = args.addPositional("output", CArguments::kFile, "The WAV file to write.");
  args.setWords(argc, argv);
  if (CError* e = args.check())
    return refuseArguments(e, argc, argv, "render", stderr);

  CRenderOptions options;
  options.input = input->text();
  options.output = args.wordOf(output);
  options.program = program->intValue();
  const std::string tailText = utf8Text(tail->text());
  if (tailText != "quiet") {
    char* stop = nullptr;
    options.tailSeconds = std::strtod(tailText.c_str(), &stop);
    if (tailText.empty() || *stop != 0 || !(options.tailSeconds >= 0.0 && options.tailSeconds <= 3600.0)) {
      std::fprintf(stderr, "render: --tail \"%s\" is neither quiet nor seconds from 0 to 3600\n", tailText.c_str());
      return 2;
    }
  }
  options.generateSeconds = length->doubleValue();
  options.rate = rate->doubleValue();
  options.hostBlock = block->intValue() > 0 ? uint32_t(block->intValue()) : 0;

  // Before the product starts and a long render runs.
  const std::string outputPath = utf8Text(options.output);
  const std::string unwritable = unwritableReason(outputPath);
  if (!unwritable.empty()) {
    std::fprintf(stderr, "render: cannot write %s: %s\n", outputPath.c_str(), unwritable.c_str());
    return 1;
  }
  CProductRuntime runtime;
  if (!runtime.started()) {
    std::fprintf(stderr, "render: the product did not start\n");
    return 1;
  }
  CRenderSummary summary;
  ERenderFile failedFile = ERenderFile::kNone;
  if (CError* e = renderFile(options, &summary, &failedFile)) {
    const std::string line = failedFile == ERenderFile::kInput    ? audioInputFailure(utf8Text(options.input), e)
                             : failedFile == ERenderFile::kOutput ? outputFailure(outputPath, e)
                                                                  : takeFirstLine(e);
    std::fprintf(stderr, "render: %s\n", line.c_str());
    return 1;
  }
  std::printf("Rendered %lld frames at %.0f Hz with program %d (latency %u, peak %.3f) to %s\n",
              static_cast<long long>(summary.frames), summary.rate, options.program, summary.latency, summary.peak,
              utf8Text(options.output).c_str());
  return 0;
}

} // namespace zan
