#pragma once
// Squared magnitude and level in dB of filter sections on a logarithmic
// frequency grid: point k has the angular frequency w0 r^k (radians per
// sample). A filter's sections combine by multiplying the squared
// magnitudes and adding the levels.
//
// First-order and biquad sections are evaluated from cached cos/sin tables
// of the grid, refilled only when the grid changes. FIR sections are split
// into 32 chunks shared by the calling thread and min(ceil(P x 0.37), 9) - 1
// borrowed worker threads (P processors).
//
// One evaluator belongs to one caller thread (the filter response's, the
// main thread); only the FIR chunks run elsewhere, and the caller waits for
// them before it returns.

#include "Sources/UI/Analysis/DoubleBuffer.h"

#include <cstdint>

namespace zan {

struct CFilterPoint;

// H(z) = (b0 + b1 z^-1 + ...) / (1 + a1 z^-1 + ...). The lengths choose the
// shape: no denominator is an FIR of numeratorCount taps, 2 over 1 a first
// order section, 3 over 2 a biquad; anything else is skipped.
struct CFilterSection
{
  const double* numerator = nullptr;
  int32_t numeratorCount = 0;
  const double* denominator = nullptr;
  int32_t denominatorCount = 0;

  // The biquad a filter generator made.
  static CFilterSection fromPoint(const CFilterPoint& point);
};

class CFilterMagnitude
{
public:
  static constexpr int32_t kFIRChunks = 32;
  // No squared magnitude goes below this, so no level is below -2000 dB.
  static constexpr double kMinPower = 1e-200;

  // With replace: power[k] = |H(w_k)|^2 and levels[k] its dB; without it
  // both accumulate (power multiplied, level added). The caller passes
  // replace for a filter's first section only. n below 2 (a single point)
  // evaluates without touching the tables.
  void evaluateSection(const CFilterSection& section, double* power, double* levels, int32_t n, bool replace, double w0,
                       double r);
  // Brings the tables up to date for the grid (n, w0, r).
  void updateTrigTables(int32_t n, double w0, double r);

  // Worker threads an FIR evaluation borrows on a machine of processors.
  static int32_t firWorkerCount(uint32_t processors);
  // Points [begin, end) of chunk k of n points.
  static void firChunkRange(int32_t chunk, int32_t n, int32_t& begin, int32_t& end);
  // The processor count the FIR evaluation uses: this when not 0, else the
  // count start-up found, else the machine's. Tests and benchmarks set it.
  static uint32_t sProcessorCount;

  // Workers borrowed by the last FIR evaluation; times the tables were filled.
  int32_t lastFIRWorkers() const { return mLastFIRWorkers; }
  int32_t trigFills() const { return mTrigFills; }

private:
  void evaluateFIR(const CFilterSection& section, double* power, double* levels, int32_t n, bool replace, double w0,
                   double r);

  CDoubleBuffer mCos;
  CDoubleBuffer mSin;
  CDoubleBuffer mCos2;
  CDoubleBuffer mSin2;
  uint32_t mCount = 0;
  double mW0 = 0.0;
  double mRatio = 0.0;
  int32_t mLastFIRWorkers = 0;
  int32_t mTrigFills = 0;
};

} // namespace zan
