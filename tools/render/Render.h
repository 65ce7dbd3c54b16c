#pragma once
// The render tool's work: a WAV file, or a generated signal, through one
// product instance (the graph host) into a 32-bit float WAV file. Needs a
// running product (CProductRuntime).

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "tools/common/RenderedSamples.h"

#include <cstdint>
#include <vector>

namespace zan {

constexpr double kQuietTail = -1.0;

struct CRenderOptions
{
  // Empty: the generated signal at `rate`, made as it is rendered: a click on
  // the left at 0, a 50 ms noise burst on both channels at 0.5 s and a click
  // on the right at 1 s, repeating every 1.5 s; deterministic.
  CString input;
  CString output;
  int32_t program = 0;
  // Silence rendered after the input, for the tail, in seconds; kQuietTail:
  // until the output has stayed quiet (CQuietTail).
  double tailSeconds = kQuietTail;
  // Length and rate of the generated signal.
  double generateSeconds = 2.0;
  double rate = 48000.0;
  // Frames handed to the host at a time.
  uint32_t hostBlock = 512;
};

struct CRenderSummary
{
  double rate = 0.0;
  int64_t frames = 0;
  uint32_t latency = 0;
  // The output as written: its peak, samples that are not finite.
  CRenderedSamples written;
  // The product's programs, once its instance is made.
  int32_t programs = 0;
};

// Which file a failed render could not use, so the tool can name it; or
// kNoProgram: the program asked for is none of the product's (a wrong
// command line).
enum class ERenderFile
{
  kNone,
  kInput,
  kOutput,
  kNoProgram,
};

[[nodiscard]] CError* renderFile(const CRenderOptions& options, CRenderSummary* summary,
                                 ERenderFile* failedFile = nullptr);

// The program: command line, start-up, renderFile, the summary on out.
int runRenderTool(int argc, const char* const* argv);

} // namespace zan
