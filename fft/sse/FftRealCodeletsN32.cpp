// 32-point real codelets of the 128-bit builds (order 5; the Avx build takes
// order 5 to its 16-point complex codelet instead).
#include "fft/FftCodelets.h"
#include "fft/FftRealCodeletSteps.h"

namespace zan {
namespace {

template <bool kScaled>
ZAN_FFT_INLINE void fwdReal32(const double* x, double* out, double factor)
{
  RealSplit p0 = split4<kScaled>(x, 0, 8, factor);
  RealSplit p1 = split4<kScaled>(x, 1, 8, factor);
  RealSplit p2 = split4<kScaled>(x, 2, 8, factor);
  RealSplit p3 = split4<kScaled>(x, 3, 8, factor);
  RealSplit p4 = split4<kScaled>(x, 4, 8, factor);
  RealSplit p5 = split4<kScaled>(x, 5, 8, factor);
  RealSplit p6 = split4<kScaled>(x, 6, 8, factor);
  RealSplit p7 = split4<kScaled>(x, 7, 8, factor);

  // y1 column times e^(-2 pi i j/32).
  const Cx t1[8] = {
    p0.y1,
    twiddleFwd(p1.y1, fftc::kCos16, fftc::kSin16),
    twiddleFwd(p2.y1, fftc::kCos8, fftc::kSin8),
    twiddleFwd(p3.y1, fftc::kCos3x16, fftc::kSin3x16),
    eighthFwd(p4.y1),
    twiddleFwd(p5.y1, fftc::kSin3x16, fftc::kCos3x16),
    twiddleFwd(p6.y1, fftc::kSin8, fftc::kCos8),
    twiddleFwd(p7.y1, fftc::kSin16, fftc::kCos16),
  };

  // Bins 0, 4, .. 16: the 8-point real transform of the y0 column.
  const double y0[8] = {p0.y0, p1.y0, p2.y0, p3.y0, p4.y0, p5.y0, p6.y0, p7.y0};
  double r[8];
  fwdReal8<false>(y0, r, 1.0);

  // Bins 2, 6, 10, 14: the y2 column times e^(-2 pi i j/16), each product
  // formed once; columns j and 8 - j then share every product.
  double a1 = p1.y2 * fftc::kCos8, b1 = p1.y2 * fftc::kSin8;
  double h2 = p2.y2 * fftc::kSqrtHalf;
  double a3 = p3.y2 * fftc::kSin8, b3 = p3.y2 * fftc::kCos8;
  double a5 = p5.y2 * fftc::kSin8, b5 = p5.y2 * fftc::kCos8;
  double h6 = p6.y2 * fftc::kSqrtHalf;
  double a7 = p7.y2 * fftc::kCos8, b7 = p7.y2 * fftc::kSin8;
  double alpha1 = a1 - a7, alpha3 = a3 - a5, beta1 = b1 - b7, beta3 = b3 - b5, eta = h2 - h6;
  double reP = p0.y2 + eta, reQ = p0.y2 - eta, reU = alpha1 + alpha3, reV = beta1 - beta3;
  double gamma1 = b1 + b7, gamma3 = b3 + b5, delta1 = a1 + a7, delta3 = a3 + a5, zeta = h2 + h6;
  double imP = p4.y2 + zeta, imQ = p4.y2 - zeta, imU = gamma1 + gamma3, imV = delta1 - delta3;

  // Bins 1, 5, .. 29: the 8-point complex transform of the twiddled y1 column.
  Cx u[8];
  dft8Fwd(t1, u);

  out[0] = r[0];
  out[1] = r[1];
  out[8] = r[2];
  out[9] = r[3];
  out[16] = r[4];
  out[17] = r[5];
  out[24] = r[6];
  out[25] = r[7];
  store(out, 2, {reP + reU, -(imU + imP)});
  store(out, 6, {reQ + reV, imQ - imV});
  store(out, 10, {reQ - reV, -(imV + imQ)});
  store(out, 14, {reP - reU, imP - imU});
  store(out, 1, u[0]);
  store(out, 5, u[1]);
  store(out, 9, u[2]);
  store(out, 13, u[3]);
  storeMirror(out, 15, u[4]);
  storeMirror(out, 11, u[5]);
  storeMirror(out, 7, u[6]);
  storeMirror(out, 3, u[7]);
}

template <bool kScaled>
ZAN_FFT_INLINE Cx sumPair(Cx a, Cx mirror, double factor) // a + conj(mirror)
{
  return {scaled<kScaled>(a.re + mirror.re, factor), scaled<kScaled>(a.im - mirror.im, factor)};
}
template <bool kScaled>
ZAN_FFT_INLINE Cx diffPair(Cx a, Cx mirror, double factor) // a - conj(mirror)
{
  return {scaled<kScaled>(a.re - mirror.re, factor), scaled<kScaled>(a.im + mirror.im, factor)};
}

template <bool kScaled>
ZAN_FFT_INLINE void invReal32(const double* X, double* x, double factor)
{
  // Bins 0, 4, .. 16: the 8-point inverse of (X0, X16, X4, X8, X12).
  const double packed0[8] = {X[0], X[1], X[8], X[9], X[16], X[17], X[24], X[25]};
  double v0[8];
  invReal8<kScaled>(packed0, v0, factor);

  // Bins 2, 6, 10, 14: pairs (2, 14) and (6, 10).
  Cx x2 = load(X, 2), x6 = load(X, 6), x10 = load(X, 10), x14 = load(X, 14);
  double sra = scaled<kScaled>(x2.re + x14.re, factor), dra = scaled<kScaled>(x2.re - x14.re, factor);
  double sia = scaled<kScaled>(x2.im + x14.im, factor), dia = scaled<kScaled>(x2.im - x14.im, factor);
  double srb = scaled<kScaled>(x6.re + x10.re, factor), drb = scaled<kScaled>(x6.re - x10.re, factor);
  double sib = scaled<kScaled>(x6.im + x10.im, factor), dib = scaled<kScaled>(x6.im - x10.im, factor);

  // Bins 4m + 1: c[m] for m = 0..3 with c[m + 4] = conj X[15 - 4m].
  Cx x1 = load(X, 1), x5 = load(X, 5), x9 = load(X, 9), x13 = load(X, 13);
  Cx x15 = load(X, 15), x11 = load(X, 11), x7 = load(X, 7), x3 = load(X, 3);
  Cx a0 = sumPair<kScaled>(x1, x15, factor), b0 = diffPair<kScaled>(x1, x15, factor);
  Cx a1 = sumPair<kScaled>(x5, x11, factor), b1 = diffPair<kScaled>(x5, x11, factor);
  Cx a2 = sumPair<kScaled>(x9, x7, factor), b2 = diffPair<kScaled>(x9, x7, factor);
  Cx a3 = sumPair<kScaled>(x13, x3, factor), b3 = diffPair<kScaled>(x13, x3, factor);

  // Class 2 values V2[j] (real), the negative ones kept as magnitudes.
  double k = sra - srb, l = dia + dib;
  double w0 = sra + srb;
  w0 = w0 + w0;
  double w2 = fftc::kSqrt2 * (k - l);
  double w4 = dib - dia;
  w4 = w4 + w4;
  double w6 = fftc::kSqrt2 * (k + l); // V2[6] = -w6
  double g = dra - sib, h = drb - sia, gp = dra + sib, hp = drb + sia;
  double w1 = fftc::kCos8 * g + fftc::kSin8 * h;
  double w5 = fftc::kCos8 * h - fftc::kSin8 * g;
  double w3 = fftc::kSin8 * gp - fftc::kCos8 * hp;
  double w7 = fftc::kCos8 * gp + fftc::kSin8 * hp; // V2[7] = -2 w7
  w1 = w1 + w1;
  w5 = w5 + w5;
  w3 = w3 + w3;
  w7 = w7 + w7;

  // Class 1: 8-point inverse transform, then e^(+2 pi i j/32), doubled.
  Cx even[4], odd[4];
  dft4Inv(a0, a1, a2, a3, even[0], even[1], even[2], even[3]);
  dft4Inv(b0, eighthInv(b1), Cx{-b2.im, b2.re}, threeEighthsInv(b3), odd[0], odd[1], odd[2], odd[3]);
  Cx g0 = twice(even[0]);
  Cx g1 = twice(twiddleInv(odd[0], fftc::kCos16, fftc::kSin16));
  Cx g2 = twice(twiddleInv(even[1], fftc::kCos8, fftc::kSin8));
  Cx g3 = twice(twiddleInv(odd[1], fftc::kCos3x16, fftc::kSin3x16));
  Cx g4 = twice(eighthInv(even[2]));
  Cx g5 = twice(twiddleInv(odd[2], fftc::kSin3x16, fftc::kCos3x16));
  Cx g6 = twice(twiddleInv(even[3], fftc::kSin8, fftc::kCos8));
  Cx g7 = twice(twiddleInv(odd[3], fftc::kSin16, fftc::kCos16));

  // Radix-4 join.
  join4(x, 0, 8, v0[0] + w0, v0[0] - w0, g0);
  join4(x, 1, 8, v0[1] + w1, v0[1] - w1, g1);
  join4(x, 2, 8, v0[2] + w2, v0[2] - w2, g2);
  join4(x, 3, 8, v0[3] + w3, v0[3] - w3, g3);
  join4(x, 4, 8, v0[4] + w4, v0[4] - w4, g4);
  join4(x, 5, 8, v0[5] + w5, v0[5] - w5, g5);
  join4(x, 6, 8, v0[6] - w6, v0[6] + w6, g6);
  join4(x, 7, 8, v0[7] - w7, v0[7] + w7, g7);
}

} // namespace

void ZAN_FFT_FN(fftFwdRealN32)(const double* src, double* dst) { fwdReal32<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdRealN32Scaled)(const double* src, double* dst, double factor) { fwdReal32<true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvRealN32)(const double* src, double* dst) { invReal32<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvRealN32Scaled)(const double* src, double* dst, double factor) { invReal32<true>(src, dst, factor); }

} // namespace zan
