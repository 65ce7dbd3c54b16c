#pragma once
// The direct-form start of a convolution: the first taps of an impulse, with
// the last inputs kept twice in a row so that every tap window is one
// contiguous run. Audio thread; buffers from the owner's pool.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>

namespace zan {

class CError;

class CFIRHead : public CCheckedObject
{
public:
  explicit CFIRHead(CAudioBufferPool* pool) : mPool(pool) {}
  ~CFIRHead();
  CFIRHead(const CFIRHead&) = delete;
  CFIRHead& operator=(const CFIRHead&) = delete;

  // Coefficients data[k] * scale for count taps (at least 1); the most recent
  // inputs carry over, so the stream goes on without a gap. On failure the
  // head keeps its taps.
  [[nodiscard]] CError* setTaps(const double* data, int32_t count, double scale);

  // Forgets the inputs.
  void reset();

  // out[i] = the FIR output for in[i]; zeros while the head has no taps. in
  // and out may be the same array.
  void process(const double* in, double* out, int32_t n);

  int32_t tapCount() const { return mTaps; }

private:
  CAudioBufferPool* mPool;
  double* mCoefficients = nullptr;
  double* mHistory = nullptr; // the last mTaps inputs, newest first, twice
  int32_t mTaps = 0;
  int32_t mWrite = 0;
};

} // namespace zan
