#pragma once
// What both render tools report of their output: its peak, and whether every
// sample is a finite number as the file stores it (32-bit float). A NaN or an
// infinity in the output is a failed render, not one whose peak reads 1.0.

#include <cstdint>
#include <string>

namespace zan {

class CRenderedSamples
{
public:
  // The next n frames of the output (count planar channels), as written.
  void take(const double* const* channels, int32_t count, int32_t n);

  // The largest finite magnitude written.
  double peak() const { return mPeak; }
  // Samples that are not finite as 32-bit floats, and the first one's frame
  // (-1 when there is none).
  int64_t nonFinite() const { return mNonFinite; }
  int64_t firstNonFiniteFrame() const { return mFirstNonFinite; }

  // The tools' one line for such a render, naming the file; empty when every
  // sample is finite.
  std::string failure(const std::string& outputPath) const;

private:
  double mPeak = 0.0;
  int64_t mFrames = 0;
  int64_t mNonFinite = 0;
  int64_t mFirstNonFinite = -1;
};

} // namespace zan
