#include "FakeCpu.h"
#include "FftBuilds.h"
#include "FftReference.h"
#include "Placed.h"

#include "fft/FftAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace zan;
using namespace zan::test;

namespace {

// The last order served by the direct kernels; the large-size transform's
// orders have their own tests.
int32_t lastServedOrder(const FftBuildFns& build)
{
  return build.index == 1 ? 15 : build.index == 4 ? 18 : 17;
}

// The first order of the general half-length transform.
int32_t firstHalfLengthOrder(const FftBuildFns& build)
{
  return build.index == 4 ? 8 : 7;
}

std::string label(const FftBuildFns& build, int32_t order, int32_t flag = 8)
{
  return std::string(build.name) + " order " + std::to_string(order) + " flag " + std::to_string(flag);
}

// A setup in memory of the reported size.
class TransformSetup
{
public:
  TransformSetup(const FftBuildFns& build, int32_t order, int32_t flag)
  {
    uint32_t bytes = 0, initBytes = 0, workBytes = 0;
    EXPECT_EQ(build.getSize(order, flag, 1, &bytes, &initBytes, &workBytes), kFftOk);
    mMemory.resize(bytes);
    mInit.resize(initBytes + 1);
    EXPECT_EQ(build.initSpec(&mSetup, order, flag, 1, mMemory.data(), mInit.data()), kFftOk);
    mWork.resize(workBytes + 1);
  }
  const FftSpec* get() const { return mSetup; }
  uint8_t* work() { return mWork.data(); }

private:
  std::vector<uint8_t> mMemory, mInit, mWork;
  FftSpec* mSetup = nullptr;
};

Doubles scaled(Doubles v, bool scale, double factor)
{
  if (scale)
    for (double& d : v)
      d *= factor;
  return v;
}

double toleranceFor(const Doubles& want, int32_t order)
{
  return 1e-16 * (order + 2) * (peakOf(want) + 1);
}

using Transform = FftStatus (*)(const double*, double*, const FftSpec*, uint8_t*);

Doubles runOutOfPlace(Transform f, const Doubles& src, const FftSpec* setup, uint8_t* work = nullptr)
{
  Doubles dst(src.size(), -9.0);
  EXPECT_EQ(f(src.data(), dst.data(), setup, work), kFftOk);
  return dst;
}

Doubles runInPlace(Transform f, Doubles data, const FftSpec* setup)
{
  EXPECT_EQ(f(data.data(), data.data(), setup, nullptr), kFftOk);
  return data;
}

const int32_t kFlags[] = {kFftScaleNone, kFftScaleForward, kFftScaleInverse, kFftScaleSqrt};

// In place, and with source and destination one double off the vector
// alignment, the result is the same to the bit: the complex kernels switch
// between dst and the work area on these.
Doubles runShifted(Transform f, const Doubles& src, const FftSpec* setup, uint8_t* work, bool inPlace)
{
  Doubles a(src.size() + 1, -9.0), b(src.size() + 1, -9.0);
  std::copy(src.begin(), src.end(), a.begin() + 1);
  double* dst = inPlace ? a.data() + 1 : b.data() + 1;
  EXPECT_EQ(f(a.data() + 1, dst, setup, work), kFftOk);
  return Doubles(dst, dst + src.size());
}

// A signal of each order with its long-double spectrum and inverse, made
// once for the cases of every build.
struct Reference
{
  Doubles x, spectrum, samples;
};

const Reference& referenceOf(int32_t order)
{
  static std::map<int32_t, Reference> cache;
  auto found = cache.find(order);
  if (found != cache.end())
    return found->second;
  Doubles x = randomDoubles(size_t(1) << order, unsigned(100 + order));
  Doubles spectrum = referenceRealDft(x), samples = referenceRealInverse(x);
  return cache[order] = Reference{std::move(x), std::move(spectrum), std::move(samples)};
}

using FftRealTransform = FftBuildCase;

// Every order every build serves, all four methods below the large-size one:
// the long-double DFT up to order 12, FFTW's long-double transform above.
TEST_P(FftRealTransform, BothDirectionsMatchTheReferenceAtEveryServedOrder)
{
  for (int32_t order = 0; order <= lastServedOrder(build); ++order) {
    const Reference& reference = referenceOf(order);
    const Doubles& x = reference.x;
    for (int32_t flag : kFlags) {
      TransformSetup setup(build, order, flag);
      const FftSpec* s = setup.get();
      const std::string what = label(build, order, flag);
      const Doubles wantFwd = scaled(reference.spectrum, s->scaleForward, s->factor);
      const Doubles wantInv = scaled(reference.samples, s->scaleInverse, s->factor);
      const Doubles fwd = runOutOfPlace(build.fwdReal, x, s), inv = runOutOfPlace(build.invReal, x, s);
      expectNear(fwd, wantFwd, toleranceFor(wantFwd, order), "forward, " + what);
      expectNear(inv, wantInv, toleranceFor(wantInv, order), "inverse, " + what);
      expectSameBits(runInPlace(build.fwdReal, x, s), fwd, "forward in place, " + what);
      expectSameBits(runInPlace(build.invReal, x, s), inv, "inverse in place, " + what);
      for (bool inPlace : {false, true}) {
        const std::string how = std::string(inPlace ? " shifted in place, " : " shifted, ") + what;
        expectSameBits(runShifted(build.fwdReal, x, s, setup.work(), inPlace), fwd, "forward" + how);
        expectSameBits(runShifted(build.invReal, x, s, setup.work(), inPlace), inv, "inverse" + how);
      }
    }
  }
}

// Where the buffers lie does not change a bit: the source, the destination
// (or the data in place) and the work area, each at every double offset from
// a 64-byte boundary, give what the call on 64-byte aligned buffers gives.
// Two convolvers whose buffers lie differently then render alike.
TEST_P(FftRealTransform, NoBitDependsOnWhereTheBuffersLie)
{
  for (int32_t order = 2; order <= std::min(lastServedOrder(build), 14); ++order) {
    const Doubles x = randomDoubles(size_t(1) << order, unsigned(300 + order));
    const Doubles blank(x.size(), 0.0);
    TransformSetup setup(build, order, kFftScaleNone);
    uint32_t bytes = 0, initBytes = 0, workBytes = 0;
    ASSERT_EQ(build.getSize(order, kFftScaleNone, 1, &bytes, &initBytes, &workBytes), kFftOk);
    const Doubles workBlank(workBytes / sizeof(double) + 1, 0.0);
    for (Transform f : {build.fwdReal, build.invReal}) {
      const std::string what =
        std::string(f == build.fwdReal ? "forward, " : "inverse, ") + label(build, order, kFftScaleNone);
      Placed src(x, 0), dst(blank, 0), work(workBlank, 0);
      ASSERT_EQ(f(src.data(), dst.data(), setup.get(), reinterpret_cast<uint8_t*>(work.data())), kFftOk);
      const Doubles want = dst.values();
      for (size_t at = 0; at < 8; ++at) {
        for (size_t workAt : {at, 7 - at}) {
          const std::string where = " data at " + std::to_string(at) + " work at " + std::to_string(workAt);
          Placed data(x, at), w(workBlank, workAt);
          ASSERT_EQ(f(data.data(), data.data(), setup.get(), reinterpret_cast<uint8_t*>(w.data())), kFftOk);
          expectSameBits(data.values(), want, what + " in place," + where);
          Placed from(x, at), to(blank, workAt), w2(workBlank, (at + 3) % 8);
          ASSERT_EQ(f(from.data(), to.data(), setup.get(), reinterpret_cast<uint8_t*>(w2.data())), kFftOk);
          expectSameBits(to.values(), want, what + " source at " + std::to_string(at) + " destination at " +
                                               std::to_string(workAt));
        }
      }
    }
  }
}

TEST_P(FftRealTransform, OrderZeroCopiesAndOrderOneAddsAndSubtracts)
{
  TransformSetup one(build, 0, kFftScaleNone), two(build, 1, kFftScaleNone);
  for (Transform f : {build.fwdReal, build.invReal}) {
    EXPECT_EQ(runOutOfPlace(f, {0.3}, one.get()), Doubles{0.3}) << build.name;
    EXPECT_EQ(runOutOfPlace(f, {0.75, -2.5}, two.get()), (Doubles{0.75 - 2.5, 0.75 + 2.5})) << build.name;
  }
}

// Unscaled there and back gives N x; any scaling flag gives x back.
TEST_P(FftRealTransform, ForwardThenInverseReturnsTheSignal)
{
  for (int32_t order = 2; order <= lastServedOrder(build); ++order) {
    const Doubles x = randomDoubles(size_t(1) << order, unsigned(200 + order));
    for (int32_t flag : kFlags) {
      TransformSetup setup(build, order, flag);
      const Doubles back = runInPlace(build.invReal, runInPlace(build.fwdReal, x, setup.get()), setup.get());
      const Doubles want = scaled(x, flag == kFftScaleNone, double(x.size()));
      expectNear(back, want, toleranceFor(want, order) * 4, "round trip, " + label(build, order, flag));
    }
  }
}

TEST_P(FftRealTransform, FailedChecksLeaveTheDestinationUntouched)
{
  for (int32_t order : {3, lastServedOrder(build)}) {
    TransformSetup setup(build, order, kFftScaleNone);
    FftSpec wrongId = *setup.get();
    wrongId.id = 8;
    const Doubles src = randomDoubles(size_t(1) << order, 1);
    struct Case
    {
      bool nullSrc, nullDst;
      const FftSpec* setup;
      FftStatus want;
    };
    const Case cases[] = {
      {false, false, nullptr, kFftErrNullPtr}, {true, false, &wrongId, kFftErrSpecId},
      {false, true, &wrongId, kFftErrSpecId},  {true, false, setup.get(), kFftErrNullPtr},
      {false, true, setup.get(), kFftErrNullPtr},
    };
    for (const Case& c : cases) {
      for (Transform f : {build.fwdReal, build.invReal}) {
        Doubles dst(src.size(), -9.0);
        EXPECT_EQ(f(c.nullSrc ? nullptr : src.data(), c.nullDst ? nullptr : dst.data(), c.setup, nullptr), c.want)
          << label(build, order);
        EXPECT_EQ(dst, Doubles(src.size(), -9.0)) << label(build, order);
      }
    }
  }
}

// Counts the engine's system allocations and lets them fail on demand.
struct AllocSpy
{
  static inline int allocs = 0, frees = 0;
  static inline bool fail = false;
  AllocSpy()
  {
    allocs = frees = 0;
    fail = false;
    gFftSystemAlloc = [](std::size_t n) -> void* {
      ++allocs;
      return fail ? nullptr : std::malloc(n);
    };
    gFftSystemFree = [](void* p) {
      ++frees;
      std::free(p);
    };
  }
  ~AllocSpy()
  {
    gFftSystemAlloc = std::malloc;
    gFftSystemFree = std::free;
  }
};

// A half-length order needs a work area: without a caller's block the call
// allocates one and frees it before returning; a failed allocation answers -9
// and writes nothing; a caller's block at any address is used without
// allocating. The codelet orders touch neither.
TEST_P(FftRealTransform, MissingWorkAreaIsAllocatedAndFreedWithinTheCall)
{
  const int32_t order = firstHalfLengthOrder(build) + 2;
  TransformSetup setup(build, order, kFftScaleNone);
  ASSERT_GT(setup.get()->workBytes, 0u) << build.name;
  TransformSetup codelet(build, firstHalfLengthOrder(build) - 1, kFftScaleNone);
  const Doubles x = randomDoubles(size_t(1) << order, 2);
  const Doubles shortX(x.begin(), x.begin() + (x.size() / 8));
  for (Transform f : {build.fwdReal, build.invReal}) {
    AllocSpy spy;
    const Doubles want = runOutOfPlace(f, x, setup.get());
    EXPECT_EQ(AllocSpy::allocs, 1) << build.name;
    EXPECT_EQ(AllocSpy::frees, 1) << build.name;
    std::vector<uint8_t> block(setup.get()->workBytes + 64 + 3);
    expectSameBits(runOutOfPlace(f, x, setup.get(), block.data() + 3), want, build.name);
    runOutOfPlace(f, shortX, codelet.get());
    EXPECT_EQ(AllocSpy::allocs, 1) << build.name;
    AllocSpy::fail = true;
    Doubles dst(x.size(), -9.0);
    EXPECT_EQ(f(x.data(), dst.data(), setup.get(), nullptr), kFftErrNoMemory) << build.name;
    EXPECT_EQ(dst, Doubles(x.size(), -9.0)) << build.name;
    EXPECT_EQ(AllocSpy::frees, 1) << build.name;
  }
}

TEST_P(FftRealTransform, PublicEntriesReachTheChosenBuild)
{
  const int32_t order = lastServedOrder(build);
  TransformSetup setup(build, order, kFftScaleSqrt);
  const Doubles x = randomDoubles(size_t(1) << order, 3);
  fftForceBuildIndex(build.index);
  expectSameBits(runOutOfPlace(fftFwdReal, x, setup.get()), runOutOfPlace(build.fwdReal, x, setup.get()), build.name);
  expectSameBits(runOutOfPlace(fftInvReal, x, setup.get()), runOutOfPlace(build.invReal, x, setup.get()), build.name);
  fftForceBuildIndex(0);
}

ZAN_FFT_BUILD_CASES(FftRealTransform, kFftBuilds);

TEST(FftRealEntries, RefuseAfterADispatchThatFoundNoSse3)
{
  zan::test::dispatchWithoutSse3();
  TransformSetup setup(kFftBuilds[0], 4, kFftScaleNone);
  Doubles x(16, 1.0), dst(16, -9.0);
  EXPECT_EQ(fftFwdReal(x.data(), dst.data(), setup.get(), nullptr), kFftErrNoIsa);
  EXPECT_EQ(fftInvReal(x.data(), dst.data(), setup.get(), nullptr), kFftErrNoIsa);
  EXPECT_EQ(dst, Doubles(16, -9.0));
  fftForceBuildIndex(0);
}

} // namespace
