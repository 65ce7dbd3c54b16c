#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"

#include "Sources/Audio/Filters/KELDABiquad.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPiSquared = 9.869604401089358;
constexpr double kTwoPiSquared = 19.739208802178716;
constexpr double kPiFourth = 97.40909103400243;
constexpr double kInverseTwoPi = 0.15915494309189535;
// 0.49f and 0.48f widened to double.
constexpr double kD0CentreLimit = 0.49000000953674316;
constexpr double kD0EdgeLimit = 0.47999998927116394;

} // namespace

CBiquadCoefficients magnusDesignD0(double g0, double fb, double gb, double fc, double g)
{
  const double fcLimited = std::min(fc, kD0CentreLimit);
  const double fbLimited = std::min(fb, kD0EdgeLimit);
  const double w0 = kTwoPi * fcLimited;
  const double delta = kTwoPi * fbLimited;
  const double W = w0 * w0;
  const double E = delta * delta;
  const double g2 = g * g, g02 = g0 * g0, gb2 = gb * gb;
  const double t1 = (gb2 - g2) * E * (kPiFourth + W * W);
  const double t2 = (g2 - g02) * W * (kTwoPiSquared * E);
  const double t3 = (g02 - gb2) * kPiSquared * (E * E + W * W);
  const double g12 = (t3 * g2 + t2 * gb2 + t1 * g02) / (t1 + t2 + t3);
  const double g1 = std::sqrt(g12);
  const double tan1 = std::tan(kPi * fcLimited);
  const double tan2 = std::tan(W * kInverseTwoPi);
  const double rho = std::sqrt((g2 - g12) * (g2 - g02)) / std::fabs(g2 - g02);
  const double W2 = rho * tan1 * tan1;
  const double v = (g02 - g12) / (tan2 * tan2 * (g2 - g02));
  const double q = 2 * rho - 2 - v * tan1 * tan1;
  const double A = std::sqrt(q) * std::fabs(tan1);
  const double B = std::sqrt(tan1 * tan1 * g12 * q + (2 * g1 * (g0 - g1) - v * (g2 - g02) * W2) * W2);
  return {g0 * W2 + g1 + B, 2 * (g0 * W2 - g1), g0 * W2 + g1 - B, 1 + W2 + A, 2 * W2 - 2, 1 + W2 - A};
}

CBiquadCoefficients magnusDesignD1(double g0, double fb, double gb, double fc, double g)
{
  double u = std::min(2 * fc, 0.99);
  double v = std::min(2 * fb, 0.98);
  if (std::fabs(u - 0.5) < 0.01) {
    u = 0.99 * u;
    v = 0.99 * v;
  }
  const double g2 = g * g, g02 = g0 * g0, gb2 = gb * gb;
  const double u2 = u * u, v2 = v * v;
  const double u4 = u2 * u2, v4 = v2 * v2;
  const double S = (gb2 - g02) * (v4 + u4) + v2 * (g02 - g2) * 2 * u2;
  const double P = (g2 - gb2) * v2 * (4 * u4 + 0.25);
  const double N = (g2 - gb2) * v2 * (u4 + 1);
  const double M = g2 * (gb2 - g02) * (v4 + u4);
  const double K = gb2 * v2 * (g02 - g2) * 2 * u2;
  const double R1 = (K + M + g02 * P) / (S + P);
  const double R2 = (g02 * N + K + M) / (S + N);
  const double s = std::sqrt((g02 - g2) / (R2 - g2));
  const double g1 = std::sqrt(R2);
  const double t = std::tan(u * kHalfPi);
  const double t2 = t * t;
  const double X5 = (g02 - R1) * t2 * (R2 - g2) * t2 + (R2 - R1) * (g02 - g2);
  const double X10 = (g2 - g02) * 2 * (R2 - g2) * t2;
  const double X7 = (R1 - g2) * s * 2 * (R2 - g2) * t2;
  const double k = 1 / ((R1 - g2) * (R2 - g2));
  const double B = std::sqrt(k * (g1 * g0 * X7 + g2 * X5 + R1 * X10));
  const double A = std::sqrt(k * (X7 + X5 + X10));
  return {g0 * t2 + g1 * s + B, 2 * (g0 * t2 - g1 * s), g0 * t2 + g1 * s - B, s + t2 + A, 2 * (t2 - s), s + t2 - A};
}

CBiquadCoefficients magnusDesignD2(double g0, double g, double gb, double fc, double df)
{
  const double w0 = kTwoPi * fc;
  const double dw = kTwoPi * df;
  const double g2 = g * g, g02 = g0 * g0, gb2 = gb * gb;
  const double F = std::fabs(g2 - gb2);
  const double F00 = std::fabs(gb2 - g02);
  const double G00 = std::fabs(g2 - g02);
  const double shift = w0 * w0 - kPiSquared;
  const double g12 = (g02 * F * shift * shift + g2 * kPiSquared * F00 * dw * dw) /
                     (F * shift * shift + kPiSquared * F00 * dw * dw);
  const double g1 = std::sqrt(g12);
  const double G01 = std::fabs(g2 - g0 * g1);
  const double G11 = std::fabs(g2 - g12);
  const double F01 = std::fabs(gb2 - g0 * g1);
  const double F11 = std::fabs(gb2 - g12);
  const double tanCentre = std::tan(kPi * fc);
  const double W2 = std::sqrt(G11 / G00) * tanCentre * tanCentre;
  const double dW = (1 + std::sqrt(F00 / F11) * W2) * std::tan(kPi * df);
  const double C = F11 * dW * dW - 2 * W2 * (F01 - std::sqrt(F00 * F11));
  const double D = 2 * W2 * (G01 - std::sqrt(G00 * G11));
  const double A = std::sqrt((C + D) / F);
  const double B = std::sqrt((g2 * C + gb2 * D) / F);
  return {g1 + g0 * W2 + B, -2 * (g1 - g0 * W2), g1 + g0 * W2 - B, 1 + W2 + A, -2 * (1 - W2), 1 + W2 - A};
}

CObject* CAudioFilterMagnusGen::createObject()
{
  return createInPool<CAudioFilterMagnusGen>();
}

CError* CAudioFilterMagnusGen::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t type = getAttrInt("type");
  if (type < 0 || type >= kTypeCount)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioFilterMagnusGen_init_InvalidType Invalid filter type '%1' specified.",
                         getAttrString("type"));
  mType = type;
  return nullptr;
}

void CAudioFilterMagnusGen::generateFilter(CFilterPoints& points, const CFilterParamSet& params,
                                           CAudioBufferPoolSet* context, double sampleRate) const
{
  double freq = 0, gain = 0, bandwidth = 0;
  if (!readBandValues(params, sampleRate, freq, gain, bandwidth))
    return;
  appendSection(points, context, kBiquadGeneral, design(freq, gain, bandwidth, sampleRate));
}

CBiquadCoefficients CAudioFilterMagnusGen::design(double freq, double gain, double bandwidth, double sampleRate) const
{
  const double f = freq / sampleRate;
  const double below = std::exp2(-bandwidth / 2);
  const double above = std::exp2(bandwidth / 2);
  // A peak of exactly 1 would leave the designs without a band.
  const double peak = mType <= 2 && std::fabs(gain - 1) < 0.001 ? 0.999 : gain;
  const double edgeHalf = std::sqrt(0.5);
  switch (mType) {
  case 0:
    return magnusDesignD0(1, below * f, std::sqrt(peak), f, peak);
  case 1:
    return magnusDesignD1(1, below * f, std::sqrt(peak), f, peak);
  case 2:
    return magnusDesignD2(1, peak, std::sqrt(peak), f, (above - below) * f);
  case 3: {
    CBiquadCoefficients c = magnusDesignD0(0, below * f, edgeHalf, f, 1);
    c.b0 *= gain;
    c.b1 *= gain;
    c.b2 *= gain;
    return c;
  }
  case 4:
    return magnusDesignD1(0, below * f, edgeHalf, f, 1);
  default: {
    const double fLimited = std::min(f, 0.5);
    return magnusDesignD2(0, 1, edgeHalf, fLimited, std::min(above * fLimited, 0.5) - below * fLimited);
  }
  }
}

} // namespace zan
