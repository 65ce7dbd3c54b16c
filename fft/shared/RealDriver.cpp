// The real transform driver. The method follows from the order alone; the
// setup record is only read, so any number of calls may share one.

#include "fft/FftAlloc.h"
#include "fft/FftCodelets.h"
#include "fft/FftCplx.h"
#include "fft/FftLarge.h"
#include "fft/FftReal.h"
#include "fft/FftRecombine.h"
#include "fft/FftVector.h"
#include "fft/shared/BuildParams.h"

namespace zan {

using namespace fftparams;

namespace {

enum class Method
{
  RealCodelet, // all N points in one codelet
  CplxCodelet, // complex codelet of M = N/2 points, then recombination
  HalfLength,  // general half-length complex transform, then recombination
  Large,       // large-size complex transform, then recombination
};

Method methodOf(int32_t order)
{
  if (order <= kRealCodeletMax)
    return Method::RealCodelet;
  if (order <= kCplxCodeletMax)
    return Method::CplxCodelet;
  return order - 1 <= kHalfLengthMax ? Method::HalfLength : Method::Large;
}

FftStatus checkArgs(const double* src, const double* dst, const FftSpec* setup)
{
  if (!setup)
    return kFftErrNullPtr;
  if (setup->id != kFftSpecId)
    return kFftErrSpecId;
  return src && dst ? kFftOk : kFftErrNullPtr;
}

// The work area of one call: the caller's block from its first 64-byte
// boundary, or a private block it frees when it goes out of scope.
class WorkArea
{
public:
  WorkArea() = default;
  ~WorkArea()
  {
    if (mOwned)
      ZAN_FFT_FN(fftFreeWork)(mArea);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  FftStatus acquire(uint32_t bytes, uint8_t* given)
  {
    if (bytes == 0)
      return kFftOk;
    if (given) {
      mArea = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(given) + 63) & ~uintptr_t(63));
      return kFftOk;
    }
    mArea = static_cast<uint8_t*>(ZAN_FFT_FN(fftAllocWork)(int32_t(bytes)));
    mOwned = mArea != nullptr;
    return mOwned ? kFftOk : kFftErrNoMemory;
  }
  uint8_t* area() const { return mArea; }

private:
  uint8_t* mArea = nullptr;
  bool mOwned = false;
};

// The alignment that lets the complex kernels run their passes in dst.
bool vectorAligned(const double* p)
{
#if ZAN_FFT_BUILD_AVX
  return (reinterpret_cast<uintptr_t>(p) & 31) == 0;
#else
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
#endif
}

// The half-length transform of one direction, one case per method: forward
// from src into dst, inverse from its pre-processed input into dst. The general transform never
// scales, so its scaling pass follows at once: in the forward direction it
// comes before the DC and Nyquist step and the recombination. The large-size
// transform scales its inner blocks itself.
template <bool kInverse>
void halfLength(Method method, const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  const int32_t index = setup->order - (kRealCodeletMax + 1);
  const bool scale = kInverse ? setup->scaleInverse : setup->scaleForward;
  switch (method) {
  case Method::CplxCodelet:
    if (scale)
      (kInverse ? ZAN_FFT_FN(fftCplxInvScaledCodelets) : ZAN_FFT_FN(fftCplxFwdScaledCodelets))[index](src, dst, setup->factor);
    else
      (kInverse ? ZAN_FFT_FN(fftCplxInvCodelets) : ZAN_FFT_FN(fftCplxFwdCodelets))[index](src, dst);
    break;
  case Method::HalfLength: {
    const int32_t size = int32_t(1) << setup->order;
    double* area = reinterpret_cast<double*>(work);
    (kInverse ? ZAN_FFT_FN(fftCplxInv) : ZAN_FFT_FN(fftCplxFwd))(src, dst, size / 2, setup->cplxTwiddles,
                                                                setup->bitRev, area);
    if (scale)
      ZAN_FFT_FN(vecScaleInPlace)(dst, size, setup->factor);
    break;
  }
  case Method::Large:
    (kInverse ? ZAN_FFT_FN(fftInvLarge) : ZAN_FFT_FN(fftFwdLarge))(setup, src, dst, setup->order - 1,
                                                                    reinterpret_cast<double*>(work));
    break;
  case Method::RealCodelet:
    break;
  }
}

// Forward: half-length transform, DC and Nyquist from Z[0], recombination.
// Inverse: DC and Nyquist, pre-processing into dst, half-length transform.
template <bool kInverse>
FftStatus transform(const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  FftStatus status = checkArgs(src, dst, setup);
  if (status != kFftOk)
    return status;
  const int32_t order = setup->order;
  const Method method = methodOf(order);
  if (method == Method::RealCodelet) {
    if (kInverse ? setup->scaleInverse : setup->scaleForward)
      (kInverse ? ZAN_FFT_FN(fftRealInvScaledCodelets) : ZAN_FFT_FN(fftRealFwdScaledCodelets))[order](src, dst, setup->factor);
    else
      (kInverse ? ZAN_FFT_FN(fftRealInvCodelets) : ZAN_FFT_FN(fftRealFwdCodelets))[order](src, dst);
    return kFftOk;
  }
  WorkArea area;
  status = area.acquire(setup->workBytes, work);
  if (status != kFftOk)
    return status;
  const int32_t m = int32_t(1) << (order - 1);
  if (!kInverse) {
    halfLength<false>(method, src, dst, setup, area.area());
    const double z0 = dst[0], z1 = dst[1];
    dst[0] = z0 + z1;
    dst[1] = z0 - z1;
    ZAN_FFT_FN(fftRealFwdPost)(dst, m, setup->postTwiddles);
  } else {
    // With a vector-aligned destination the pre-processing goes to the work
    // area and the half-length transform runs out of place into dst, its
    // passes in dst itself.
    const bool viaWork = method == Method::HalfLength && vectorAligned(dst);
    double* z = viaWork ? reinterpret_cast<double*>(area.area()) : dst;
    const double dc = src[0], nyquist = src[1];
    z[0] = dc + nyquist;
    z[1] = dc - nyquist;
    ZAN_FFT_FN(fftRealInvPre)(src, z, m, setup->preTwiddles);
    halfLength<true>(method, z, dst, setup, area.area());
  }
  return kFftOk;
}

} // namespace

FftStatus ZAN_FFT_FN(fftFwdReal)(const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  return transform<false>(src, dst, setup, work);
}

FftStatus ZAN_FFT_FN(fftInvReal)(const double* src, double* dst, const FftSpec* setup, uint8_t* work)
{
  return transform<true>(src, dst, setup, work);
}

} // namespace zan
