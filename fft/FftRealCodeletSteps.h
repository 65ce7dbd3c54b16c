#pragma once
#include "fft/simd/Inline.h"
// Building blocks of the real codelets, compiled into each build that
// includes them (internal linkage: every build keeps its own copy). Every
// product and sum is rounded on its own; the grouping written here is the
// grouping the results are fixed to.
#include "fft/FftCodeletConstants.h"

namespace zan {
namespace {

struct Cx
{
  double re;
  double im;
};

ZAN_FFT_INLINE Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
ZAN_FFT_INLINE Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }

// v * (c - i s)
ZAN_FFT_INLINE Cx twiddleFwd(Cx v, double c, double s) { return {v.re * c + v.im * s, v.im * c - v.re * s}; }
// v * (c + i s)
ZAN_FFT_INLINE Cx twiddleInv(Cx v, double c, double s) { return {v.re * c - v.im * s, v.im * c + v.re * s}; }
// v * e^(-i pi/4) and v * e^(+i pi/4): both parts share one factor, so add first.
ZAN_FFT_INLINE Cx eighthFwd(Cx v) { return {fftc::kSqrtHalf * (v.re + v.im), fftc::kSqrtHalf * (v.im - v.re)}; }
ZAN_FFT_INLINE Cx eighthInv(Cx v) { return {fftc::kSqrtHalf * (v.re - v.im), fftc::kSqrtHalf * (v.re + v.im)}; }
// v * e^(-3i pi/4) and v * e^(+3i pi/4)
ZAN_FFT_INLINE Cx threeEighthsFwd(Cx v) { return {fftc::kSqrtHalf * (v.im - v.re), -fftc::kSqrtHalf * (v.re + v.im)}; }
ZAN_FFT_INLINE Cx threeEighthsInv(Cx v) { return {-fftc::kSqrtHalf * (v.re + v.im), fftc::kSqrtHalf * (v.re - v.im)}; }
ZAN_FFT_INLINE Cx twice(Cx v) { return {v.re + v.re, v.im + v.im}; }

ZAN_FFT_INLINE void store(double* dst, int bin, Cx v)
{
  dst[2 * bin] = v.re;
  dst[2 * bin + 1] = v.im;
}
// A bin above N/2 is stored as its mirror's conjugate.
ZAN_FFT_INLINE void storeMirror(double* dst, int mirrorBin, Cx v)
{
  dst[2 * mirrorBin] = v.re;
  dst[2 * mirrorBin + 1] = -v.im;
}
ZAN_FFT_INLINE Cx load(const double* src, int bin) { return {src[2 * bin], src[2 * bin + 1]}; }

template <bool kScaled>
ZAN_FFT_INLINE double scaled(double v, double factor)
{
  if constexpr (kScaled)
    return v * factor;
  else
    return v;
}

// 4-point complex transforms, radix 2 twice.
ZAN_FFT_INLINE void dft4Fwd(Cx v0, Cx v1, Cx v2, Cx v3, Cx& out0, Cx& out1, Cx& out2, Cx& out3)
{
  Cx a = v0 + v2, b = v0 - v2, c = v1 + v3, d = v1 - v3;
  out0 = a + c;
  out1 = {b.re + d.im, b.im - d.re}; // b - i d
  out2 = a - c;
  out3 = {b.re - d.im, b.im + d.re}; // b + i d
}
ZAN_FFT_INLINE void dft4Inv(Cx v0, Cx v1, Cx v2, Cx v3, Cx& out0, Cx& out1, Cx& out2, Cx& out3)
{
  Cx a = v0 + v2, b = v0 - v2, c = v1 + v3, d = v1 - v3;
  out0 = a + c;
  out1 = {b.re - d.im, b.im + d.re}; // b + i d
  out2 = a - c;
  out3 = {b.re + d.im, b.im - d.re}; // b - i d
}

// 8-point complex forward transform: one decimation-in-frequency step, then
// two 4-point transforms.
ZAN_FFT_INLINE void dft8Fwd(const Cx t[8], Cx out[8])
{
  Cx a0 = t[0] + t[4], a1 = t[1] + t[5], a2 = t[2] + t[6], a3 = t[3] + t[7];
  Cx b0 = t[0] - t[4], b1 = t[1] - t[5], b2 = t[2] - t[6], b3 = t[3] - t[7];
  b1 = eighthFwd(b1);
  b2 = {b2.im, -b2.re};
  b3 = threeEighthsFwd(b3);
  dft4Fwd(a0, a1, a2, a3, out[0], out[2], out[4], out[6]);
  dft4Fwd(b0, b1, b2, b3, out[1], out[3], out[5], out[7]);
}

// Forward real transforms of 4 and 8 points into the packed layout. The
// scaled forms multiply the values of the first butterfly stage.
template <bool kScaled>
ZAN_FFT_INLINE void fwdReal4(const double* x, double* out, double factor)
{
  double s = scaled<kScaled>(x[0] + x[2], factor);
  double d = scaled<kScaled>(x[0] - x[2], factor);
  double t = scaled<kScaled>(x[3] + x[1], factor);
  double e = scaled<kScaled>(x[3] - x[1], factor);
  out[0] = s + t;
  out[1] = s - t;
  out[2] = d;
  out[3] = e;
}

// Radix-4 split of column j of a codelet with quarter length L:
// y0 = s + t, y2 = s - t, y1 = d + i e.
struct RealSplit
{
  double y0;
  double y2;
  Cx y1;
};

template <bool kScaled>
ZAN_FFT_INLINE RealSplit split4(const double* x, int j, int quarter, double factor)
{
  double s = scaled<kScaled>(x[j] + x[j + 2 * quarter], factor);
  double d = scaled<kScaled>(x[j] - x[j + 2 * quarter], factor);
  double t = scaled<kScaled>(x[j + 3 * quarter] + x[j + quarter], factor);
  double e = scaled<kScaled>(x[j + 3 * quarter] - x[j + quarter], factor);
  return {s + t, s - t, {d, e}};
}

template <bool kScaled>
ZAN_FFT_INLINE void fwdReal8(const double* x, double* out, double factor)
{
  RealSplit p0 = split4<kScaled>(x, 0, 2, factor);
  RealSplit p1 = split4<kScaled>(x, 1, 2, factor);
  Cx t1 = eighthFwd(p1.y1);
  out[0] = p0.y0 + p1.y0;
  out[1] = p0.y0 - p1.y0;
  store(out, 1, p0.y1 + t1);
  store(out, 2, {p0.y2, -p1.y2});
  storeMirror(out, 3, p0.y1 - t1);
}

// Radix-4 join of column j from even = V0 + V2, odd = V0 - V2 and g = 2 V1:
// x[j] = even + Re g, x[j+L] = odd - Im g, x[j+2L] = even - Re g,
// x[j+3L] = odd + Im g.
ZAN_FFT_INLINE void join4(double* x, int j, int quarter, double even, double odd, Cx g)
{
  x[j] = even + g.re;
  x[j + 2 * quarter] = even - g.re;
  x[j + quarter] = odd - g.im;
  x[j + 3 * quarter] = odd + g.im;
}

// Inverse real transforms of 4 and 8 points from the packed layout; the
// scaled forms multiply the sums and differences of the first stage.
template <bool kScaled>
ZAN_FFT_INLINE void invReal4(const double* X, double* x, double factor)
{
  double s = scaled<kScaled>(X[0] + X[1], factor);
  double d = scaled<kScaled>(X[0] - X[1], factor);
  double r = scaled<kScaled>(X[2] + X[2], factor);
  double i = scaled<kScaled>(X[3] + X[3], factor);
  join4(x, 0, 1, s, d, {r, i});
}

template <bool kScaled>
ZAN_FFT_INLINE void invReal8(const double* X, double* x, double factor)
{
  double p = scaled<kScaled>(X[0] + X[1], factor);
  double q = scaled<kScaled>(X[0] - X[1], factor);
  double r2 = scaled<kScaled>(X[4] + X[4], factor);
  double i2 = scaled<kScaled>(X[5] + X[5], factor);
  double sr = scaled<kScaled>(X[2] + X[6], factor);
  double di = scaled<kScaled>(X[3] - X[7], factor);
  double dr = scaled<kScaled>(X[2] - X[6], factor);
  double si = scaled<kScaled>(X[3] + X[7], factor);
  Cx g0 = {sr + sr, di + di};
  Cx g1 = {fftc::kSqrt2 * (dr - si), fftc::kSqrt2 * (dr + si)};
  join4(x, 0, 2, p + r2, p - r2, g0);
  join4(x, 1, 2, q - i2, q + i2, g1);
}

} // namespace
} // namespace zan
