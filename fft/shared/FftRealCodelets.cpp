// Real codelets of 1 to 16 points, the same operations in every build, and
// each build's real codelet tables.
#include "fft/FftCodelets.h"
#include "fft/FftRealCodeletSteps.h"

namespace zan {
namespace {

// Forward 16-point real transform: split4 takes the four interleaved columns (start 0 to 3, step
// 4), and their y0, y1 and y2 parts are recombined below. The output is packed with bin 0 in
// out[0], bin 8 in out[1], and bin k (1 to 7) in out[2k] and out[2k+1].
template <bool kScaled>
ZAN_FFT_INLINE void fwdReal16(const double* x, double* out, double factor)
{
  RealSplit p0 = split4<kScaled>(x, 0, 4, factor);
  RealSplit p1 = split4<kScaled>(x, 1, 4, factor);
  RealSplit p2 = split4<kScaled>(x, 2, 4, factor);
  RealSplit p3 = split4<kScaled>(x, 3, 4, factor);
  Cx t1 = twiddleFwd(p1.y1, fftc::kCos8, fftc::kSin8);
  Cx t2 = eighthFwd(p2.y1);
  // The third twiddle reuses the first one's constants in swapped order, so one pair of constants
  // serves both.
  Cx t3 = twiddleFwd(p3.y1, fftc::kSin8, fftc::kCos8);

  // Bins 0, 4, 8: the 4-point real transform of the y0 column.
  const double y0[4] = {p0.y0, p1.y0, p2.y0, p3.y0};
  double r[4];
  // Unscaled, because split4 already multiplied the inputs by factor when kScaled is set.
  fwdReal4<false>(y0, r, 1.0);

  // Bins 2 and 6 from the y2 column twiddled by e^(-2 pi i j/8); the negative
  // constant saves the sign changes.
  double n1 = p1.y2 * -fftc::kSqrtHalf;
  double n3 = p3.y2 * -fftc::kSqrtHalf;
  double a = n3 - n1, b = n1 + n3;

  // Bins 1, 5, 9, 13: the 4-point complex transform of the twiddled y1 column.
  Cx u[4];
  // u[0] to u[3] are bins 1, 5, 9 and 13.
  dft4Fwd(p0.y1, t1, t2, t3, u[0], u[1], u[2], u[3]);

  // r holds bin 0, bin 8 and bin 4 in the 4-point packed order, so bin 4 lands in out[8] and
  // out[9].
  out[0] = r[0];
  out[1] = r[1];
  out[8] = r[2];
  out[9] = r[3];
  store(out, 2, {p0.y2 + a, b - p2.y2});
  store(out, 6, {p0.y2 - a, p2.y2 + b});
  store(out, 1, u[0]);
  store(out, 5, u[1]);
  // For real input, bins 9 and 13 are the conjugates of bins 7 and 3, so u[2] and u[3] fill those
  // slots mirrored.
  storeMirror(out, 7, u[2]);
  storeMirror(out, 3, u[3]);
}

// Inverse of fwdReal16 over the same packed layout; every input term passes through
// scaled<kScaled> on its way in.
template <bool kScaled>
ZAN_FFT_INLINE void invReal16(const double* X, double* x, double factor)
{
  // Bins 0, 4, 8: the 4-point inverse of (X0, X8, X4).
  const double packed0[4] = {X[0], X[1], X[8], X[9]};
  // DC, bin 8 and bin 4 repacked as a 4-point spectrum.
  double v0[4];
  invReal4<kScaled>(packed0, v0, factor);
  // Bins 2 and 6.
  double sr = scaled<kScaled>(X[4] + X[12], factor);
  double dr = scaled<kScaled>(X[4] - X[12], factor);
  double si = scaled<kScaled>(X[5] + X[13], factor);
  double di = scaled<kScaled>(X[5] - X[13], factor);
  // Bins 1, 5, 9 = conj X7, 13 = conj X3.
  Cx a = {scaled<kScaled>(X[2] + X[14], factor), scaled<kScaled>(X[3] - X[15], factor)};
  Cx b = {scaled<kScaled>(X[2] - X[14], factor), scaled<kScaled>(X[3] + X[15], factor)};
  Cx c = {scaled<kScaled>(X[10] + X[6], factor), scaled<kScaled>(X[11] - X[7], factor)};
  Cx d = {scaled<kScaled>(X[10] - X[6], factor), scaled<kScaled>(X[11] + X[7], factor)};

  double w0 = sr + sr;
  double w1 = fftc::kSqrt2 * (dr - si);
  double w2 = di + di;                    // V2 = -w2
  double w3 = fftc::kSqrt2 * (dr + si);   // V3 = -w3

  Cx u0 = a + c, u2 = a - c;
  Cx u1 = {b.re - d.im, b.im + d.re};
  Cx u3 = {b.re + d.im, b.im - d.re};
  // Each column term is doubled, as w0 and w2 are.
  Cx g0 = twice(u0);
  Cx g1 = twice(twiddleInv(u1, fftc::kCos8, fftc::kSin8));
  Cx g2 = twice(eighthInv(u2));
  Cx g3 = twice(twiddleInv(u3, fftc::kSin8, fftc::kCos8));

  // join4 takes the same column arguments as split4. Rows 2 and 3 swap their signs because w2 and
  // w3 hold negatives.
  join4(x, 0, 4, v0[0] + w0, v0[0] - w0, g0);
  join4(x, 1, 4, v0[1] + w1, v0[1] - w1, g1);
  join4(x, 2, 4, v0[2] - w2, v0[2] + w2, g2);
  join4(x, 3, 4, v0[3] - w3, v0[3] + w3, g3);
}

} // namespace

// One point: the transform is a copy in either direction.
void ZAN_FFT_FN(fftRealN1)(const double* src, double* dst)
{
  dst[0] = src[0];
}

void ZAN_FFT_FN(fftRealN1Scaled)(const double* src, double* dst, double factor)
{
  dst[0] = src[0] * factor;
}

// Two points: sum and difference give DC and bin 1 in packed order. The same step inverts it, so
// both tables share this function.
void ZAN_FFT_FN(fftRealN2)(const double* src, double* dst)
{
  double a = src[0], b = src[1];
  dst[0] = a + b;
  dst[1] = a - b;
}

void ZAN_FFT_FN(fftRealN2Scaled)(const double* src, double* dst, double factor)
{
  double a = src[0], b = src[1];
  dst[0] = (a + b) * factor;
  dst[1] = (a - b) * factor;
}

// The unscaled wrappers instantiate kScaled = false and pass a factor of 1.0.
void ZAN_FFT_FN(fftFwdRealN4)(const double* src, double* dst) { fwdReal4<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdRealN4Scaled)(const double* src, double* dst, double factor) { fwdReal4<true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvRealN4)(const double* src, double* dst) { invReal4<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvRealN4Scaled)(const double* src, double* dst, double factor) { invReal4<true>(src, dst, factor); }
void ZAN_FFT_FN(fftFwdRealN8)(const double* src, double* dst) { fwdReal8<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdRealN8Scaled)(const double* src, double* dst, double factor) { fwdReal8<true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvRealN8)(const double* src, double* dst) { invReal8<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvRealN8Scaled)(const double* src, double* dst, double factor) { invReal8<true>(src, dst, factor); }
void ZAN_FFT_FN(fftFwdRealN16)(const double* src, double* dst) { fwdReal16<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftFwdRealN16Scaled)(const double* src, double* dst, double factor) { fwdReal16<true>(src, dst, factor); }
void ZAN_FFT_FN(fftInvRealN16)(const double* src, double* dst) { invReal16<false>(src, dst, 1.0); }
void ZAN_FFT_FN(fftInvRealN16Scaled)(const double* src, double* dst, double factor) { invReal16<true>(src, dst, factor); }

// The 128-bit builds carry a 32-point real codelet as well (order 5).
#if ZAN_FFT_BUILD_AVX
#define ZAN_FFT_REAL_N32(name)
#else
// Expands to a comma and the 32-point entry, so only the 128-bit tables reach order 5.
#define ZAN_FFT_REAL_N32(name) , ZAN_FFT_FN(name)
#endif

// Entry k is the 2^k-point codelet, so the tables hold orders 0 to kRealCodeletMax: five entries
// in the Avx build and six in the others. Orders 0 and 1 reuse the same functions in both
// directions.
const FftCodelet ZAN_FFT_FN(fftRealFwdCodelets)[] = {
  ZAN_FFT_FN(fftRealN1), ZAN_FFT_FN(fftRealN2), ZAN_FFT_FN(fftFwdRealN4),
  ZAN_FFT_FN(fftFwdRealN8), ZAN_FFT_FN(fftFwdRealN16) ZAN_FFT_REAL_N32(fftFwdRealN32)};
const FftScaledCodelet ZAN_FFT_FN(fftRealFwdScaledCodelets)[] = {
  ZAN_FFT_FN(fftRealN1Scaled), ZAN_FFT_FN(fftRealN2Scaled), ZAN_FFT_FN(fftFwdRealN4Scaled),
  ZAN_FFT_FN(fftFwdRealN8Scaled), ZAN_FFT_FN(fftFwdRealN16Scaled) ZAN_FFT_REAL_N32(fftFwdRealN32Scaled)};
const FftCodelet ZAN_FFT_FN(fftRealInvCodelets)[] = {
  ZAN_FFT_FN(fftRealN1), ZAN_FFT_FN(fftRealN2), ZAN_FFT_FN(fftInvRealN4),
  ZAN_FFT_FN(fftInvRealN8), ZAN_FFT_FN(fftInvRealN16) ZAN_FFT_REAL_N32(fftInvRealN32)};
const FftScaledCodelet ZAN_FFT_FN(fftRealInvScaledCodelets)[] = {
  ZAN_FFT_FN(fftRealN1Scaled), ZAN_FFT_FN(fftRealN2Scaled), ZAN_FFT_FN(fftInvRealN4Scaled),
  ZAN_FFT_FN(fftInvRealN8Scaled), ZAN_FFT_FN(fftInvRealN16Scaled) ZAN_FFT_REAL_N32(fftInvRealN32Scaled)};

#undef ZAN_FFT_REAL_N32

} // namespace zan
