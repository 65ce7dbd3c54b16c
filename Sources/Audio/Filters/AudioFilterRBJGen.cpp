#include "Sources/Audio/Filters/AudioFilterRBJGen.h"

#include "Sources/Audio/Filters/KELDABiquad.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kRBJTwoPi = 6.283185307179586;
constexpr double kHalfLn2 = 0.34657359027997264;
// The all-pass's poles lie at radius r (its a2 is r^2): kept inside the unit
// circle with a margin, as "bw" (or the gain) passes 1 easily.
constexpr double kMaxPoleRadius = 0.9999;

} // namespace

CObject* CAudioFilterRBJGen::createObject()
{
  return createInPool<CAudioFilterRBJGen>();
}

CError* CAudioFilterRBJGen::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t type = getAttrInt("type");
  if (type < 0 || type >= kTypeCount)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioFilterRBJGen_init_InvalidType Invalid filter type '%1' specified.",
                         getAttrString("type"));
  mType = type;
  mIsQ = getAttrBool("is-q");
  mIsType2 = getAttrBool("is-type2");
  mIsInverted = getAttrBool("is-inverted");
  mIsGainQ = getAttrBool("is-gain-q");
  return nullptr;
}

void CAudioFilterRBJGen::generateFilter(CFilterPoints& points, const CFilterParamSet& params,
                                        CAudioBufferPoolSet* context, double sampleRate) const
{
  double freq = 0, gain = 0, bandwidth = 0;
  if (!readBandValues(params, sampleRate, freq, gain, bandwidth))
    return;
  int32_t kind = kBiquadGeneral;
  const CBiquadCoefficients c = design(freq, gain, bandwidth, sampleRate, kind);
  appendSection(points, context, kind, c);
}

CBiquadCoefficients CAudioFilterRBJGen::design(double freq, double gain, double bandwidth, double sampleRate,
                                               int32_t& kind) const
{
  const double w0 = freq * kRBJTwoPi / sampleRate;
  const double sn = std::sin(w0);
  const double cs = std::cos(w0);
  const double A = std::sqrt(gain);
  double alpha, beta;
  if (mIsGainQ || mIsQ) {
    const double q = mIsGainQ ? gain : bandwidth;
    alpha = sn / (2 * q);
    beta = std::sqrt(A) * sn / q;
  } else {
    double x = bandwidth * kHalfLn2;
    if (!mIsType2)
      x *= w0 / sn;
    alpha = std::sinh(x) * sn;
    beta = 2 * alpha * std::sqrt(A);
  }
  // fmin and fmax also turn a NaN into the bound.
  const double r = std::fmax(std::fmin(mIsGainQ ? gain : bandwidth, kMaxPoleRadius), -kMaxPoleRadius);

  CBiquadCoefficients c{};
  kind = kBiquadGeneral;
  switch (mType) {
  case kLowPass:
    c = {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
    kind = kBiquadLowPass;
    break;
  case kHighPass:
    c = {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
    kind = kBiquadHighPass;
    break;
  case kBandPass:
    c = {alpha, 0, -alpha, 1 + alpha, -2 * cs, 1 - alpha};
    kind = kBiquadBandPass;
    break;
  case kBandPassSkirt:
    c = {sn / 2, 0, -sn / 2, 1 + alpha, -2 * cs, 1 - alpha};
    kind = kBiquadBandPass;
    break;
  case kNotch:
    c = {1, -2 * cs, 1, 1 + alpha, -2 * cs, 1 - alpha};
    kind = kBiquadNotch;
    break;
  case kAllPass:
    c = {1 - alpha, -2 * cs, 1 + alpha, 1 + alpha, -2 * cs, 1 - alpha};
    break;
  case kPeaking:
    c = {1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A};
    break;
  case kLowShelf:
    c = {A * ((A + 1) - (A - 1) * cs + beta), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - beta),
         (A + 1) + (A - 1) * cs + beta, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - beta};
    break;
  case kHighShelf:
    c = {A * ((A + 1) + (A - 1) * cs + beta), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - beta),
         (A + 1) - (A - 1) * cs + beta, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - beta};
    break;
  case kAllPassRadius: {
    const double r2 = r * r;
    const double sr = sn / r, cr = cs / r;
    const double rs = r * sn, rc = r * cs;
    c = {r2, -2 * r2 * cr, r2 * (sr * sr + cr * cr), 1, -2 * r * cs, rs * rs + rc * rc};
    break;
  }
  case kNyquistUnity:
  default:
    c = {-cs, 2, -cs, 1 + alpha, -2 * cs, 1 - alpha};
    break;
  }
  if (mIsInverted && (mType == kLowPass || mType == kHighPass)) {
    c.b0 = -c.b0;
    c.b1 = -c.b1;
    c.b2 = -c.b2;
  }
  return c;
}

} // namespace zan
