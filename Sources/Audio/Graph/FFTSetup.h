#pragma once
// Real-FFT setups of the engine, cached process-wide: one free list per order
// under one recursive mutex. A setup belongs to whoever acquired it until it is
// released; released setups wait on their order's list for the next user and
// are freed only by the cache's teardown. The transforms only read a setup's
// tables, so every setup of one order and FFT build shares them; only its
// work area is its own. A setup is made for the FFT build
// selected at the time (its tables are laid out for that build's kernels), so
// one listed before start-up selected another build is dropped, not reused.
// Any thread may acquire and release;
// the audio thread should not, since it would wait on the mutex: convolvers
// acquire theirs when they are first loaded.

#include "Sources/Core/Runtime/MemPool.h"
#include "fft/Fft.h"

#include <cstdint>

namespace zan {

class CError;
struct CFFTSharedTables;

class CFFTSetup : public CZanMemAllocator
{
public:
  static constexpr int32_t kOrderCount = 30;

  CFFTSetup() = default;
  ~CFFTSetup();
  CFFTSetup(const CFFTSetup&) = delete;
  CFFTSetup& operator=(const CFFTSetup&) = delete;

  // Unscaled transforms of 2^order real points (the engine's flag 8); the
  // transform tables and work memory come from the framework pool, the init buffer only
  // for the call.
  [[nodiscard]] CError* init(int32_t order);

  int32_t order() const { return mOrder; }
  // The FFT build (fftBuildIndex) the tables were made for.
  int32_t build() const { return mBuild; }
  int32_t size() const { return mSize; }
  double factor() const { return mFactor; }
  const FftSpec* fftSpec() const { return mSpec; }
  // Null when the order's transforms need none.
  uint8_t* work() const { return mWork; }

private:
  friend class CFFTSetupCache;

  int32_t mOrder = 0;
  int32_t mBuild = 0;
  int32_t mSize = 0;
  double mFactor = 0.0;
  CFFTSetup* mNext = nullptr;
  FftSpec* mSpec = nullptr;
  CFFTSharedTables* mTables = nullptr;
  uint8_t* mWork = nullptr;
};

// A setup of the order for the current FFT build, from its free list (where
// setups of another build are freed on the way) or newly built; null and a report
// when the order is outside 0 … 28 or it cannot be built.
[[nodiscard]] CError* acquireFFTSetup(int32_t order, CFFTSetup** setup);
// Back onto its order's free list.
void releaseFFTSetup(CFFTSetup* setup);

// Start-up: the mutex and the 30 empty lists. Teardown frees every listed
// setup, the last order first, then destroys the mutex. Until a start-up list
// calls the set-up, the first acquisition does and registers the teardown at
// exit.
void setupFFTSetupCache();
void teardownFFTSetupCache();

} // namespace zan
