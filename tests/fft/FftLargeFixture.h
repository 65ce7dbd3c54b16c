#pragma once
// Shared by the large-size transform tests: the builds' large-size functions
// side by side with their constants, setups in memory of the reported size,
// and long-double checks that stay affordable at 2^27 values.

#include "fft/FftLarge.h"
#include "fft/FftSetupBuild.h"
#include "fft/FftTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>

namespace zan::test {

// Anonymous memory mapped with its pages in place: first touches of fresh
// pages, one fault each, would otherwise cost more than the transforms.
class Mapped
{
public:
  explicit Mapped(size_t bytes)
    : mBytes(bytes < 1 ? 1 : bytes)
  {
    void* p = mmap(nullptr, mBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    mData = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (!mData)
      ADD_FAILURE() << "cannot map " << mBytes << " bytes";
  }
  ~Mapped()
  {
    if (mData)
      munmap(mData, mBytes);
  }
  Mapped(Mapped&& other) noexcept
    : mBytes(other.mBytes)
    , mData(other.mData)
  {
    other.mData = nullptr;
  }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  Mapped& operator=(Mapped&&) = delete;
  uint8_t* get() const { return mData; }

private:
  size_t mBytes;
  uint8_t* mData;
};

struct LargeBuild
{
  const char* name;
  decltype(&fftGetSizeSse3) getSize;
  decltype(&fftInitSpecSse3) initSpec;
  decltype(&fftGetSizeLargeSse3) getSizeLarge;
  decltype(&fftInitLargeSse3) initLarge;
  decltype(&fftInitBitRevTableSse3) bitRevTable;
  decltype(&fftInitBitRevPairsSse3) bitRevPairs;
  decltype(&fftInitLargeBitRevSse3) largeBitRev;
  decltype(&fftBitRevInPlaceSse3) bitRevInPlace;
  decltype(&fftBitRevCopySse3) bitRevCopy;
  decltype(&fftBitRevBlockSse3) bitRevBlock;
  decltype(&fftGatherBlockSse3) gather;
  decltype(&fftScatterBlockSse3) scatter;
  decltype(&fftFwdLargeSse3) fwd;
  decltype(&fftInvLargeSse3) inv;
  int32_t firstOrder;   // smallest complex order served
  int32_t tiledOrder;   // tiled bit reversal from here
  int32_t tileOrder;    // tiles of 2^t x 2^t
  int32_t directMax;    // largest inner order done by the in-place passes
  int32_t tileCopyMax;  // out of place, tile by tile from the source up to here (0: never)
  int32_t splitLanes;   // values per split group
  const int32_t* outer; // outer factor order by complex order 15 ... 27
  const int32_t* block; // gathered block order by complex order
};

// Outer factor and gathered block orders of complex orders 15 to 27 (0: not served).
inline constexpr int32_t kOuterSse3[13] = {4, 4, 4, 4, 6, 6, 8, 8, 8, 8, 8, 8, 8};
inline constexpr int32_t kBlockSse3[13] = {8, 10, 10, 10, 13, 13, 14, 14, 14, 14, 14, 14, 14};
inline constexpr int32_t kOuterSsse3[13] = {0, 0, 6, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8};
inline constexpr int32_t kBlockSsse3[13] = {0, 0, 10, 10, 10, 11, 13, 13, 13, 13, 13, 13, 13};
inline constexpr int32_t kOuterSse41[13] = {0, 0, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8};
inline constexpr int32_t kBlockSse41[13] = {0, 0, 10, 10, 13, 13, 13, 13, 13, 13, 13, 13, 13};
inline constexpr int32_t kOuterAvx[13] = {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8};
inline constexpr int32_t kBlockAvx[13] = {0, 0, 0, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13};

#define ZAN_LARGE_BUILD(B, first, tiled, tile, direct, tileCopy, lanes)                                         \
  LargeBuild                                                                                                     \
  {                                                                                                              \
    #B, fftGetSize##B, fftInitSpec##B, fftGetSizeLarge##B, fftInitLarge##B, fftInitBitRevTable##B,              \
      fftInitBitRevPairs##B, fftInitLargeBitRev##B, fftBitRevInPlace##B, fftBitRevCopy##B, fftBitRevBlock##B,   \
      fftGatherBlock##B, fftScatterBlock##B, fftFwdLarge##B, fftInvLarge##B, first, tiled, tile, direct,        \
      tileCopy, lanes, kOuter##B, kBlock##B                                                                      \
  }

inline const LargeBuild kLargeBuilds[4] = {ZAN_LARGE_BUILD(Sse3, 15, 19, 6, 14, 0, 2),
                                           ZAN_LARGE_BUILD(Ssse3, 17, 18, 5, 16, 21, 2),
                                           ZAN_LARGE_BUILD(Sse41, 17, 18, 5, 16, 22, 2),
                                           ZAN_LARGE_BUILD(Avx, 18, 18, 5, 17, 22, 4)};
inline const LargeBuild& kLargeSse3 = kLargeBuilds[0];
inline const LargeBuild& kLargeSsse3 = kLargeBuilds[1];
inline const LargeBuild& kLargeSse41 = kLargeBuilds[2];
inline const LargeBuild& kLargeAvx = kLargeBuilds[3];

#undef ZAN_LARGE_BUILD

// Work bytes of the large-size setups, by build and complex order 15 ... 27.
inline constexpr uint32_t kLargeWorkBytes[4][13] = {
  {32768, 65536, 131072, 262144, 131072, 262144, 262144, 262144, 262144, 262144, 262144, 262144, 262144},
  {0, 0, 32768, 65536, 131072, 131072, 131072, 262144, 524288, 1048576, 131072, 131072, 131072},
  {0, 0, 32768, 65536, 131072, 131072, 131072, 262144, 524288, 1048576, 131072, 131072, 131072},
  {0, 0, 0, 262144, 524288, 1048576, 2097152, 262144, 524288, 1048576, 2097152, 262144, 524288},
};

inline uint32_t workBytesOf(const LargeBuild& build, int32_t m)
{
  return kLargeWorkBytes[&build - kLargeBuilds][m - 15];
}

inline std::string label(const LargeBuild& build, int32_t m)
{
  return std::string(build.name) + " m " + std::to_string(m);
}

inline uint32_t reverseBits(uint64_t x, int32_t bits)
{
  uint64_t r = 0;
  for (int32_t i = 0; i < bits; ++i)
    r |= ((x >> i) & 1) << (bits - 1 - i);
  return uint32_t(r);
}

// n complex values (2n doubles), page aligned plus `offset` bytes.
class Values
{
public:
  explicit Values(uint64_t n, size_t offset = 0)
    : mRaw(16 * n + offset)
    , mData(reinterpret_cast<double*>(mRaw.get() + offset))
    , mCount(n)
  {
  }
  double* data() const { return mData; }
  uint64_t count() const { return mCount; }
  std::complex<double> at(uint64_t k) const { return {mData[2 * k], mData[2 * k + 1]}; }
  // Uniform in [-1, 1) from a splitmix64 sequence: cheap enough for 2^28 doubles.
  void fillRandom(unsigned seed)
  {
    uint64_t state = seed;
    for (uint64_t i = 0; i < 2 * mCount; ++i) {
      uint64_t z = (state += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      z ^= z >> 31;
      mData[i] = double(z >> 11) * 0x1p-52 - 1.0;
    }
  }
  void copyFrom(const Values& other) { std::memcpy(mData, other.mData, 16 * mCount); }
  bool sameBits(const Values& other) const { return std::memcmp(mData, other.mData, 16 * mCount) == 0; }

private:
  Mapped mRaw;
  double* mData;
  uint64_t mCount;
};

// A setup of complex order m (real order m + 1) in memory of the reported size,
// with a work area of the reported size, 64-byte aligned inside.
class LargeSetup
{
public:
  LargeSetup(const LargeBuild& build, int32_t m, int32_t flag = 8)
  {
    uint32_t specBytes = 0, initBytes = 0, workBytes = 0;
    EXPECT_EQ(build.getSize(m + 1, flag, 0, &specBytes, &initBytes, &workBytes), kFftOk);
    mSpecMemory = std::make_unique<Mapped>(specBytes);
    {
      Mapped init(initBytes);
      EXPECT_EQ(build.initSpec(&mSetup, m + 1, flag, 0, mSpecMemory->get(), init.get()), kFftOk);
    }
    mWorkMemory.reset(static_cast<uint8_t*>(std::malloc(workBytes)));
    mWork = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(mWorkMemory.get()) + 63) & ~uintptr_t(63));
    mReportedWork = workBytes;
  }
  const FftSpec* get() const { return mSetup; }
  double* work() const { return mWork; }
  uint32_t reportedWork() const { return mReportedWork; }

private:
  struct Free
  {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<Mapped> mSpecMemory;
  std::unique_ptr<uint8_t, Free> mWorkMemory;
  FftSpec* mSetup = nullptr;
  double* mWork = nullptr;
  uint32_t mReportedWork = 0;
};

using LComplex = std::complex<long double>;

// X[k] = sum x[n] e^(sign 2 pi i n k / N) in long double. The turning factor
// advances by multiplication and is set afresh from cosl/sinl every 4096 steps,
// so its drift stays far below double rounding.
inline LComplex directBin(const Values& x, uint64_t k, int sign)
{
  const uint64_t n = x.count();
  const long double unit = sign * 6.283185307179586476925286766559L / static_cast<long double>(n);
  const LComplex step(std::cos(unit * (k % n)), std::sin(unit * (k % n)));
  LComplex sum = 0, w = 1;
  const double* p = x.data();
  for (uint64_t j = 0; j < n; ++j) {
    if ((j & 4095) == 0) {
      const long double angle = unit * static_cast<long double>((j * k) % n);
      w = LComplex(std::cos(angle), std::sin(angle));
    }
    sum += LComplex(p[2 * j], p[2 * j + 1]) * w;
    w *= step;
  }
  return sum;
}

inline long double energy(const Values& x)
{
  long double sum = 0;
  const double* p = x.data();
  for (uint64_t i = 0; i < 2 * x.count(); ++i)
    sum += static_cast<long double>(p[i]) * p[i];
  return sum;
}

// The transform of random values checked without a full reference: spot bins
// against direct sums, Parseval, and the inverse returning N times the input.
inline void expectSpotBinsAndParseval(const Values& x, const Values& X, int32_t m, int sign, const std::string& what,
                                      std::initializer_list<uint64_t> bins)
{
  const long double n = std::ldexp(1.0L, m);
  const double tolerance = 4e-16 * m * std::sqrt(double(n)); // rounding of a sum of unit-size terms
  for (uint64_t k : bins) {
    const LComplex want = directBin(x, k, sign);
    const std::complex<double> got = X.at(k);
    EXPECT_NEAR(got.real(), double(want.real()), tolerance) << what << " bin " << k;
    EXPECT_NEAR(got.imag(), double(want.imag()), tolerance) << what << " bin " << k;
  }
  const long double ratio = energy(X) / (n * energy(x));
  EXPECT_NEAR(double(ratio), 1.0, 1e-13) << what << " Parseval";
}

// y = N x to rounding.
inline void expectTimesN(const Values& y, const Values& x, int32_t m, const std::string& what)
{
  const double n = std::ldexp(1.0, m), tolerance = 4e-16 * m * n;
  double worst = 0;
  for (uint64_t i = 0; i < 2 * x.count(); ++i)
    worst = std::fmax(worst, std::fabs(y.data()[i] - n * x.data()[i]));
  EXPECT_LE(worst, tolerance) << what << " forward then inverse";
}

} // namespace zan::test
