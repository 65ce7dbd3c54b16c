#include "Sources/UI/Analysis/FilterMagnitude.h"

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Platform/UnfairLock.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

uint32_t CFilterMagnitude::sProcessorCount = 0;

CFilterSection CFilterSection::fromPoint(const CFilterPoint& point)
{
  return CFilterSection{point.numerator, 3, point.denominator, 2};
}

namespace {

// 10 log10 x as a multiple of ln x.
constexpr double kPowerToDecibels = 4.3429448190325175;

inline void store(double* power, double* levels, int32_t k, double p, bool replace)
{
  const double level = kPowerToDecibels * std::log(p);
  if (replace) {
    power[k] = p;
    levels[k] = level;
  } else {
    power[k] *= p;
    levels[k] += level;
  }
}

// Shared by every thread of one FIR evaluation; lives on the caller's stack.
struct FIRWork
{
  CUnfairLock lock{"filter evaluation spin lock"}; // guards nextChunk only
  int32_t nextChunk = 0;
  const double* taps = nullptr;
  int32_t tapCount = 0;
  double* power = nullptr;
  double* levels = nullptr;
  double w0 = 0.0;
  double ratio = 1.0;
  int32_t pointCount = 0;
  bool replace = true;
};

void runFIRChunks(FIRWork& work)
{
  for (;;) {
    int32_t chunk;
    {
      CUnfairLockGuard guard(work.lock);
      if (work.nextChunk >= CFilterMagnitude::kFIRChunks)
        return;
      chunk = work.nextChunk++;
    }
    int32_t begin, end;
    CFilterMagnitude::firChunkRange(chunk, work.pointCount, begin, end);
    if (begin >= end)
      continue;
    double w = work.w0 * std::pow(work.ratio, begin);
    for (int32_t k = begin; k < end; ++k, w *= work.ratio) {
      const double c = std::cos(w);
      const double twoC = 2.0 * c;
      // z_j = e^(ijw) by z_(j+1) = 2c z_j - z_(j-1): the magnitude of the
      // taps' DTFT without a sine or cosine per tap.
      double zRe = 1.0, zIm = 0.0;
      double prevRe = c, prevIm = -std::sin(w);
      double re = 0.0, im = 0.0;
      for (int32_t j = 0; j < work.tapCount; ++j) {
        re += work.taps[j] * zRe;
        im += work.taps[j] * zIm;
        const double nextRe = twoC * zRe - prevRe;
        const double nextIm = twoC * zIm - prevIm;
        prevRe = zRe;
        prevIm = zIm;
        zRe = nextRe;
        zIm = nextIm;
      }
      // All-zero taps would give -inf dB, which later reaches pixel
      // coordinates; held at the floor of the direct sections instead.
      store(work.power, work.levels, k, std::max(re * re + im * im, CFilterMagnitude::kMinPower), work.replace);
    }
  }
}

class CFIRThread : public CWorkerThread
{
public:
  explicit CFIRThread(FIRWork* work) : mWork(work) {}
  [[nodiscard]] CError* run() override
  {
    runFIRChunks(*mWork);
    return nullptr;
  }

private:
  FIRWork* mWork;
};

uint32_t processorCount()
{
  if (CFilterMagnitude::sProcessorCount)
    return CFilterMagnitude::sProcessorCount;
  // Before start-up has set the count (tests, tools), the renderer's reading.
  return gProcessorCount ? gProcessorCount : CWindowRenderer::sProcessorCount;
}

} // namespace

int32_t CFilterMagnitude::firWorkerCount(uint32_t processors)
{
  return std::max(CWindowSharedData::prepareLimit(processors), 0);
}

void CFilterMagnitude::firChunkRange(int32_t chunk, int32_t n, int32_t& begin, int32_t& end)
{
  begin = int32_t(int64_t(n) * chunk / kFIRChunks);
  end = int32_t(int64_t(n) * (chunk + 1) / kFIRChunks);
}

void CFilterMagnitude::updateTrigTables(int32_t n, double w0, double r)
{
  if (n < 0)
    n = 0;
  if (uint32_t(n) != mCount || mCos.count() != n) {
    mCount = uint32_t(n);
    mCos.resize(n);
    mSin.resize(n);
    mCos2.resize(n);
    mSin2.resize(n);
  } else if (w0 == mW0 && r == mRatio) {
    return;
  }
  mW0 = w0;
  mRatio = r;
  ++mTrigFills;
  double w = w0;
  for (int32_t k = 0; k < n; ++k, w *= r) {
    mCos[k] = std::cos(w);
    mSin[k] = std::sin(w);
    mCos2[k] = std::cos(2.0 * w);
    mSin2[k] = std::sin(2.0 * w);
  }
}

void CFilterMagnitude::evaluateSection(const CFilterSection& section, double* power, double* levels, int32_t n,
                                       bool replace, double w0, double r)
{
  if (n <= 0)
    return;
  const int32_t nb = section.numeratorCount;
  const int32_t na = section.denominatorCount;
  if (na == 0) {
    evaluateFIR(section, power, levels, n, replace, w0, r);
    return;
  }
  const bool firstOrder = na == 1 && nb == 2;
  if (!firstOrder && !(na == 2 && nb == 3))
    return;

  // A single point (a filter's own frequency) is not worth the tables.
  double one[4];
  const double *c1, *s1, *c2, *s2;
  if (n < 2) {
    one[0] = std::cos(w0);
    one[1] = std::sin(w0);
    one[2] = std::cos(2.0 * w0);
    one[3] = std::sin(2.0 * w0);
    c1 = one;
    s1 = one + 1;
    c2 = one + 2;
    s2 = one + 3;
  } else {
    updateTrigTables(n, w0, r);
    c1 = mCos.data();
    s1 = mSin.data();
    c2 = mCos2.data();
    s2 = mSin2.data();
  }

  const double* b = section.numerator;
  const double* a = section.denominator;
  if (firstOrder) {
    for (int32_t k = 0; k < n; ++k) {
      const double nRe = b[0] + b[1] * c1[k], nIm = b[1] * s1[k];
      const double dRe = 1.0 + a[0] * c1[k], dIm = a[0] * s1[k];
      const double p = (nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm);
      store(power, levels, k, std::max(p, kMinPower), replace);
    }
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    const double nRe = b[0] + b[1] * c1[k] + b[2] * c2[k], nIm = b[1] * s1[k] + b[2] * s2[k];
    const double dRe = 1.0 + a[0] * c1[k] + a[1] * c2[k], dIm = a[0] * s1[k] + a[1] * s2[k];
    const double p = (nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm);
    store(power, levels, k, std::max(p, kMinPower), replace);
  }
}

void CFilterMagnitude::evaluateFIR(const CFilterSection& section, double* power, double* levels, int32_t n,
                                   bool replace, double w0, double r)
{
  FIRWork work;
  work.taps = section.numerator;
  work.tapCount = std::max(section.numeratorCount, 0);
  work.power = power;
  work.levels = levels;
  work.w0 = w0;
  work.ratio = r;
  work.pointCount = n;
  work.replace = replace;

  CWorkerThreadPool pool;
  const int32_t workers = firWorkerCount(processorCount());
  for (int32_t i = 0; i < workers; ++i) {
    // A job that cannot start leaves its chunks to the others.
    if (CError* e = pool.runJob(new CFIRThread(&work)))
      CError::printAndDestroy(e);
  }
  mLastFIRWorkers = pool.countWorkers();
  pool.startAll();
  runFIRChunks(work);
  if (CError* e = pool.waitAll(true))
    CError::printAndDestroy(e);
  // The pool's destructor waits for the rest and hands the threads back.
}

} // namespace zan
