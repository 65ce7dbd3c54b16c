#pragma once
// Where a render's tail ends when the user fixes none: once the output has
// stayed kBelowPeakDb below its peak for kQuietSeconds, so a long reverb is
// not cut while it is still audible and a short one is not padded with
// seconds of silence; at the latest kMaxTailSeconds after the input. Both
// tools judge the samples as their files store them (32-bit float), so they
// end the same render at the same frame whatever their blocks.

#include <cstdint>

namespace zan {

class CQuietTail
{
public:
  static constexpr double kBelowPeakDb = 96.0;
  static constexpr double kQuietSeconds = 0.1;
  static constexpr double kMaxTailSeconds = 60.0;

  // The tail starts at frame start (the input and the latency rendered);
  // the render never ends before it.
  CQuietTail(double rate, int64_t start);

  // The most frames the render takes: start and the longest tail.
  int64_t latest() const { return mLatest; }

  // The next n frames of the output (count channels): how many of them the
  // render keeps, n or fewer when it ends inside them. Nothing once ended.
  int32_t keep(const double* const* channels, int32_t count, int32_t n);

  bool ended() const { return mEnded; }
  // Frames kept so far.
  int64_t frames() const { return mFrames; }

private:
  int64_t mStart;
  int64_t mLatest;
  int64_t mQuietFrames;
  double mPeak = 0.0;
  int64_t mQuietRun = 0;
  int64_t mFrames = 0;
  bool mEnded = false;
};

} // namespace zan
