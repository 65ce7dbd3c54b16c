/*
 * Renders a stereo 32-bit float WAV by pulling frames from an input (a generated test signal or an
 * audio file), passing them through a CGraphHost in host-sized blocks, and writing them out one
 * chunk at a time. runRenderTool checks the command line and the paths, takes over interrupts and
 * starts CProductRuntime before it calls renderFile. renderFile opens the input, checks the rate
 * and the program, creates the output and then loops read, process, write. CRenderInput hides
 * which kind of input it reads and pads with zeros past its end, so the tail (a fixed number of
 * seconds, or until CQuietTail finds the output quiet) renders silence. Each failure comes back as
 * a CError, and ERenderFile says which file was at fault so the tool can word its line.
 */
#include "tools/render/Render.h"

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tools/common/CommandLine.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/QuietTail.h"
#include "tools/common/RenderLimits.h"
#include "tools/common/UserFiles.h"
#include "tools/common/Utf8Text.h"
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
// Everything is processed as two channels; a mono file's left channel is copied to the right when
// it is read.
constexpr uint32_t kChannels = 2;
// Frames read, processed and written per pass of the render loop; each channel's buffer is sized
// to it.
constexpr uint32_t kChunk = 4096;

// Stereo test material made as it is read, so a long one takes no memory:
// a click on the left at 0, a 50 ms noise burst on both channels at 0.5 s
// and a click on the right at 1 s, repeating every 1.5 s; deterministic.
// Read in order (the noise is one sequence).
class CGeneratedSignal
{
public:
  // Times are rounded to frames. At 48000 Hz the period is 72000, the burst starts at 24000 and
  // lasts 2400, and the right click falls at 48000. A length or rate that is not above zero gives
  // zero frames, so read never reaches its modulo.
  CGeneratedSignal(double seconds, double rate)
      : mFrames(seconds > 0.0 && rate > 0.0 ? int64_t(std::llround(seconds * rate)) : 0),
        mPeriod(int64_t(std::llround(1.5 * rate))),
        mBurstStart(int64_t(std::llround(0.5 * rate))),
        mBurst(int64_t(std::llround(0.05 * rate))),
        mRight(int64_t(std::llround(rate)))
  {
    // A fixed seed, so every render of the same length and rate gives the same noise samples.
    mNoise.start(0x5EED);
  }

  int64_t frames() const { return mFrames; }

  // Frames from position on into in[0], in[1]; how many there were.
  uint32_t read(double* const* in, int64_t position, uint32_t n)
  {
    uint32_t i = 0;
    // Stops at n or at the signal's end, so near the end fewer than n frames come back.
    for (; i < n && position + i < mFrames; ++i) {
      // The phase within the 1.5 s period: the left click at phase 0, the right one at mRight.
      const int64_t phase = (position + i) % mPeriod;
      in[0][i] = phase == 0 ? 0.5 : 0.0;
      in[1][i] = phase == mRight ? 0.5 : 0.0;
      // The offset into the noise burst; inside the burst both channels are overwritten with
      // noise.
      const int64_t b = phase - mBurstStart;
      if (b >= 0 && b < mBurst) {
        // Hann-shaped, -12 dB at its peak.
        const double window = 0.25 * (1.0 - std::cos(2.0 * M_PI * double(b) / double(mBurst)));
        // Each channel takes its own step: the top 53 bits times 2^-53 give [0, 1), mapped to [-1,
        // 1) and then scaled. Left draws before right, so the sequence depends on reading frames
        // in order.
        for (uint32_t c = 0; c < kChannels; ++c)
          in[c][i] = window * (double(mNoise.step() >> 11) * 0x1p-53 * 2.0 - 1.0) * 0.5;
      }
    }
    return i;
  }

private:
  // All lengths and positions are in frames at the rate given to the constructor.
  int64_t mFrames;
  int64_t mPeriod;
  int64_t mBurstStart;
  int64_t mBurst;
  int64_t mRight;
  CMokHash mNoise;
};

// Frames of the input, the generated signal's or the file's, then silence.
class CRenderInput
{
public:
  // An empty input path picks the generated signal at options.rate; otherwise the file's own rate
  // and length are used, and only files of one or two channels are accepted.
  CError* open(const CRenderOptions& options)
  {
    if (options.input.isEmpty()) {
      mGenerated = std::make_unique<CGeneratedSignal>(options.generateSeconds, options.rate);
      mRate = options.rate;
      mFrames = mGenerated->frames();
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
    // The file is read only while frames remain; after its end each call only zero-fills.
    if (mFromFile && mPosition < mFrames) {
      double* targets[kChannels] = {in[0], in[1]};
      // Capped at the frames left, so readSamples is never asked for frames past the end; if it
      // delivers fewer, the zero fill below covers the rest.
      const uint32_t wanted = uint32_t(std::min<int64_t>(n, mFrames - mPosition));
      if (CError* e = mFile.readSamples(targets, wanted, delivered))
        return ZAN_ERROR_PASS(e, CString(kLocation));
      // Mono: the one channel read into in[0] is copied to in[1].
      if (mFile.channelCount() == 1)
        std::copy(in[0], in[0] + delivered, in[1]);
    } else if (mGenerated) {
      // The generated signal is read from this input's position, so its phase keeps running across
      // calls.
      delivered = mGenerated->read(in, mPosition, n);
    }
    // Zeros after the frames delivered; past the input's end this is the silence the tail is
    // rendered from.
    for (uint32_t c = 0; c < kChannels; ++c)
      std::fill(in[c] + delivered, in[c] + n, 0.0);
    // Advances by n, not by the frames delivered, so the position keeps counting through the
    // silent tail.
    mPosition += n;
    return nullptr;
  }

  double rate() const { return mRate; }
  int64_t frames() const { return mFrames; }

private:
  CWaveFile mFile;
  std::unique_ptr<CGeneratedSignal> mGenerated;
  bool mFromFile = false;
  double mRate = 0.0;
  int64_t mFrames = 0;
  int64_t mPosition = 0;
};

} // namespace

CError* renderFile(const CRenderOptions& options, CRenderSummary* summary, ERenderFile* failedFile)
{
  // failedFile is optional; without it, the reports go to a local.
  ERenderFile ignored = ERenderFile::kNone;
  ERenderFile& failed = failedFile ? *failedFile : ignored;
  failed = ERenderFile::kNone;
  if (options.hostBlock < 1)
    return ZAN_ERROR_NEW(CString(kLocation), "The host block must hold at least one frame.");
  // kQuietTail is matched exactly; any other value must lie in 0 to 3600 s, and the negated
  // comparison also refuses NaN.
  const bool quietTail = options.tailSeconds == kQuietTail;
  if (!quietTail && (!(options.tailSeconds >= 0.0) || options.tailSeconds > 3600.0))
    return ZAN_ERROR_NEW(CString(kLocation), "The tail must lie between 0 and 3600 seconds.");
  CRenderInput input;
  if (CError* e = input.open(options)) {
    failed = ERenderFile::kInput;
    return e;
  }
  // Written as a negated range so that a NaN or zero rate is refused too.
  if (!(input.rate() >= kMinRenderRate && input.rate() <= kMaxRenderRate))
    return ZAN_ERROR_NEW(CString(kLocation), "The sample rate %1 Hz is not between 8 and 768 kHz.",
                         CString::fromInt64(int64_t(input.rate())));

  // The host runs at the input's rate, with two channels, and with the program chosen at init.
  CGraphHost host;
  CGraphHost::COptions hostOptions;
  hostOptions.sampleRate = input.rate();
  hostOptions.channels = kChannels;
  hostOptions.program = options.program;
  if (CError* e = host.init(hostOptions))
    return ZAN_ERROR_PASS(e, CString(kLocation));
  // The program count is known only once the host exists; it goes into the summary before the
  // check so the tool can name it in its refusal.
  const int32_t programs = host.registry()->getProgramCount();
  if (summary)
    summary->programs = programs;
  if (options.program < 0 || options.program >= programs) {
    failed = ERenderFile::kNoProgram;
    return ZAN_ERROR_NEW(CString(kLocation), "Program %1 does not exist; there are %2.", CString::fromInt(options.program),
                         CString::fromInt(programs));
  }

  // Before the output: its unfinished file goes before its name.
  CInterruptCleanupScope named;
  CWaveFile output;
  // The output's line is made while its unfinished file is still there: on
  // a full disk it takes the room whose lack the line names, and it shows
  // how far the file got.
  auto outputFailed = [&](CError* e) {
    failed = ERenderFile::kOutput;
    const std::string line =
        outputFailure(utf8Text(options.output), e, EStar::kStandardOutput, &output.replacement());
    return ZAN_ERROR_NEW(CString(kLocation), "%1", utf8String(line));
  };
  output.setFormat(input.rate(), int32_t(kChannels), 32, 32, true);
  // A signal waits until the file made is named.
  holdInterrupts();
  CError* created = output.createFile(options.output);
  removeOnInterrupt(output.replacement());
  if (created)
    return outputFailed(created);

  // With a quiet tail, the render runs at most to CQuietTail's latest frame, counted from the
  // input's length plus the host's latency. Otherwise the total is the input plus the tail in
  // frames: 2 s at 48 kHz with a 1 s tail gives 96000 + 48000 = 144000.
  std::unique_ptr<CQuietTail> end;
  if (quietTail)
    end = std::make_unique<CQuietTail>(input.rate(), input.frames() + int64_t(host.latency()));
  int64_t total = end ? end->latest() : input.frames() + int64_t(std::llround(options.tailSeconds * input.rate()));
  // The same buffers are reused for every chunk and serve as both input and output.
  std::vector<double> buffers[kChannels];
  for (auto& b : buffers)
    b.resize(kChunk);
  double* channels[kChannels] = {buffers[0].data(), buffers[1].data()};
  CRenderedSamples written;
  // done counts frames written, which can be fewer than the frames read.
  for (int64_t done = 0; done < total;) {
    // The last chunk is cut to what is left of total.
    const uint32_t n = uint32_t(std::min<int64_t>(kChunk, total - done));
    if (CError* e = input.read(channels, n)) {
      failed = ERenderFile::kInput;
      return e;
    }
    // Each chunk goes to the host in hostBlock pieces, the last one possibly shorter: 4096 frames
    // with a 1000-frame block give four calls of 1000 and one of 96.
    for (uint32_t at = 0; at < n; at += options.hostBlock) {
      const uint32_t length = std::min(options.hostBlock, n - at);
      const double* in[kChannels] = {channels[0] + at, channels[1] + at};
      // The input and output pointers share memory, so the host processes in place.
      double* out[kChannels] = {channels[0] + at, channels[1] + at};
      host.process(in, out, length);
    }
    // With a quiet tail, keep says how many of the n frames are written; fewer once the output has
    // ended inside this chunk.
    const uint32_t kept = end ? uint32_t(end->keep(channels, int32_t(kChannels), int32_t(n))) : n;
    // Peak and non-finite samples are tallied only over the frames actually written.
    written.take(channels, int32_t(kChannels), int32_t(kept));
    if (CError* e = output.writeSamples(channels, int32_t(kept)))
      return outputFailed(e);
    done += kept;
    // Once the quiet tail has ended, total is pulled in to done, which ends the loop.
    if (end && end->ended())
      total = done;
  }
  // Finishing writes the header's sizes, so a failure here is still an output failure.
  if (CError* finished = output.finishFile())
    return outputFailed(finished);
  if (summary) {
    summary->rate = input.rate();
    // After a quiet tail, total is the frames actually written.
    summary->frames = total;
    summary->latency = host.latency();
    summary->written = written;
  }
  return nullptr;
}

int runRenderTool(int argc, const char* const* argv)
{
  CArguments args(kToolsHeader, CString("Renders an audio file, or a generated signal, through the product's audio "
                                         "graph with a factory program into a 32-bit float WAV file. ") +
                                     kFileNamesHelp);
  const auto* input = args.addOption("i", "input", CArguments::kFileOrEmpty,
                                     "The audio file to render (WAV, RF64, WAVE64, AIFF or AIFF-C; mono or stereo, "
                                     "8 to 768 kHz), not a FIFO or a pipe; * reads the standard input, which must be a "
                                     "file read from its start; without it, a generated signal.",
                                     "");
  const auto* program = args.addOption("p", "program", CArguments::kInt,
                                       "The factory program, by its number as vst3host programs lists them; its "
                                       "values play from the first sample.",
                                       "0");
  const auto* tail = args.addOption("t", "tail", 0,
                                    "Seconds rendered after the input, or \"quiet\": until the output has stayed 96 dB "
                                    "below its peak for 100 ms (at most 60 s after the input and the latency).",
                                    "quiet");
  const auto* length = args.addOption("l", "length", 0, "Seconds of the generated signal.", "3");
  const auto* rate = args.addOption("r", "rate", 0, "Sample rate of the generated signal.", "48000");
  const auto* block = args.addOption("b", "block", 0, "Frames per host block.", "512");
  const auto* output = args.addPositional("output", CArguments::kFile,
                                          "The WAV file to write; * writes it to the standard output, which must be an "
                                          "empty file (>; not >>, a pipe or a terminal): the header's sizes are "
                                          "written at its start last.");
  // A result of zero or more means the bare command line was already answered; it is the exit
  // code.
  const int bare = answerBareCommandLine(argc, argv, "render", "[options] <output.wav>", stdout, stderr);
  if (bare >= 0)
    return bare;
  args.setWords(argc, argv);
  if (const int answer = checkCommandLine(args, argc, argv, "render", stderr); answer >= 0)
    return answer;

  CRenderOptions options;
  options.input = input->text();
  options.output = args.wordOf(output);
  options.program = program->intValue();
  // Every number against the limits vst3host render keeps, before anything
  // is allocated.
  auto wrong = [](const std::string& line) {
    std::fprintf(stderr, "render: %s\n", line.c_str());
    return 2;
  };
  const std::string tailText = utf8Text(tail->text());
  // The text "quiet" leaves tailSeconds at its kQuietTail default.
  if (tailText != "quiet")
    if (const std::string refusal = parseRenderTail(tailText, "quiet", options.tailSeconds); !refusal.empty())
      return wrong(refusal);
  if (const std::string refusal = parseRenderLength(utf8Text(length->text()), options.generateSeconds);
      !refusal.empty())
    return wrong(refusal);
  if (const std::string refusal = parseRenderRate(utf8Text(rate->text()), false, options.rate); !refusal.empty())
    return wrong(refusal);
  // Parsed as int32 and then stored unsigned in the options.
  int32_t hostBlock = 0;
  if (const std::string refusal = parseRenderBlock(utf8Text(block->text()), "", hostBlock); !refusal.empty())
    return wrong(refusal);
  options.hostBlock = uint32_t(hostBlock);

  // Before the product starts and a long render runs: an output that would
  // replace the input, or that is no file; streams and inputs it cannot use.
  const std::string outputPath = utf8Text(options.output);
  const std::string inputPath = utf8Text(options.input);
  // The output is compared with the input path so that a render cannot overwrite its own input.
  const std::string clash = refusedOutput(outputPath, {{"the input", inputPath}}, EStar::kStandardOutput);
  if (!clash.empty())
    return wrong("cannot write " + outputPath + ": " + clash);
  if (const std::string stream = refusedStandardStreams(outputPath, inputPath); !stream.empty())
    return wrong(stream);
  if (const std::string unusable = refusedInput(inputPath); !unusable.empty())
    return wrong(unusable);
  // An output that cannot be written is not a command-line error, so it exits with 1.
  const std::string unwritable = unwritableReason(outputPath, EStar::kStandardOutput);
  if (!unwritable.empty()) {
    std::fprintf(stderr, "render: cannot write %s: %s\n", outputPath.c_str(), unwritable.c_str());
    return 1;
  }
  // A cut input fails only once the output is half written: asked now.
  if (const std::string cut = cutAudioInput(inputPath); !inputPath.empty() && !cut.empty()) {
    std::fprintf(stderr, "render: %s\n", cut.c_str());
    return 1;
  }
  // Before the product starts, so a handler of its own stays its own
  // (InterruptCleanup.h).
  takeOverInterrupts();
  // The runtime stays alive until return, which covers the whole of renderFile.
  CProductRuntime runtime;
  if (!runtime.started()) {
    std::fprintf(stderr, "render: the product did not start\n");
    return 1;
  }
  CRenderSummary summary;
  ERenderFile failedFile = ERenderFile::kNone;
  if (CError* e = renderFile(options, &summary, &failedFile)) {
    // A program out of range is reported as a wrong command line (code 2), worded with the count
    // the host gave; the error itself is dropped.
    if (failedFile == ERenderFile::kNoProgram) {
      CError::destroy(e);
      return wrong(refusedProgramNumber(options.program, summary.programs));
    }
    const std::string line =
        failedFile == ERenderFile::kInput ? audioInputFailure(inputPath, e) : takeFirstLine(e);
    std::fprintf(stderr, "render: %s\n", line.c_str());
    return 1;
  }
  // The file is complete, but what it holds can still be refused by the sample tally, for example
  // non-finite samples.
  if (const std::string unusable = summary.written.failure(outputPath); !unusable.empty()) {
    std::fprintf(stderr, "render: %s\n", unusable.c_str());
    return 1;
  }
  // Kept off a standard output the render wrote.
  std::fprintf(outputPath == "*" ? stderr : stdout,
               "Rendered %lld frames at %.0f Hz with program %d (latency %u, peak %.3f) to %s\n",
               static_cast<long long>(summary.frames), summary.rate, options.program, summary.latency,
               summary.written.peak(), outputPath.c_str());
  return 0;
}

} // namespace zan
