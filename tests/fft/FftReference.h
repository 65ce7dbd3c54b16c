#pragma once
// Reference transforms and comparisons for the FFT tests: a long-double DFT up
// to 4096 points and FFTW's long-double transforms above.

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zan::test {

using Doubles = std::vector<double>;
using LComplex = std::complex<long double>;

inline std::uint64_t bitsOf(double v)
{
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline void expectSameBits(const Doubles& a, const Doubles& b, const std::string& what)
{
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i])) << what << " differs at double " << i << ": " << a[i] << " vs " << b[i];
}

inline void expectNear(const Doubles& got, const Doubles& want, double tolerance, const std::string& what)
{
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], tolerance) << what << " at double " << i;
}

inline Doubles randomDoubles(size_t count, unsigned seed)
{
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Doubles v(count);
  for (double& d : v)
    d = dist(rng);
  return v;
}

constexpr size_t kNaiveLimit = 4096;
constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// DFT of m interleaved complex values in long double; sign -1 forward, +1 inverse.
inline Doubles referenceComplexDft(const Doubles& z, int sign)
{
  const size_t m = z.size() / 2;
  Doubles out(2 * m);
  if (m <= kNaiveLimit) {
    std::vector<LComplex> turn(m);
    for (size_t j = 0; j < m; ++j) {
      long double angle = sign * kTwoPi * static_cast<long double>(j) / static_cast<long double>(m);
      turn[j] = LComplex(std::cos(angle), std::sin(angle));
    }
    for (size_t k = 0; k < m; ++k) {
      LComplex sum = 0;
      for (size_t j = 0; j < m; ++j)
        sum += LComplex(z[2 * j], z[2 * j + 1]) * turn[(j * k) % m];
      out[2 * k] = static_cast<double>(sum.real());
      out[2 * k + 1] = static_cast<double>(sum.imag());
    }
    return out;
  }
  std::vector<fftwl_complex> in(m), res(m);
  for (size_t j = 0; j < m; ++j) {
    in[j][0] = z[2 * j];
    in[j][1] = z[2 * j + 1];
  }
  fftwl_plan plan = fftwl_plan_dft_1d(int(m), in.data(), res.data(), sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD,
                                      FFTW_ESTIMATE);
  fftwl_execute(plan);
  fftwl_destroy_plan(plan);
  for (size_t k = 0; k < m; ++k) {
    out[2 * k] = static_cast<double>(res[k][0]);
    out[2 * k + 1] = static_cast<double>(res[k][1]);
  }
  return out;
}

// Packed spectrum of n real samples: X[0], X[n/2], then re/im of X[1 .. n/2-1].
inline Doubles referenceRealDft(const Doubles& x)
{
  const size_t n = x.size();
  Doubles z(2 * n);
  for (size_t j = 0; j < n; ++j)
    z[2 * j] = x[j];
  Doubles full = referenceComplexDft(z, -1);
  Doubles packed(n);
  packed[0] = full[0];
  if (n == 1)
    return packed;
  packed[1] = full[n];
  for (size_t k = 1; k < n / 2; ++k) {
    packed[2 * k] = full[2 * k];
    packed[2 * k + 1] = full[2 * k + 1];
  }
  return packed;
}

// Samples x[j] = sum X[k] e^(+2 pi i jk/n) of a packed spectrum, unscaled.
inline Doubles referenceRealInverse(const Doubles& packed)
{
  const size_t n = packed.size();
  if (n == 1)
    return packed;
  Doubles full(2 * n);
  full[0] = packed[0];
  full[n] = packed[1];
  for (size_t k = 1; k < n / 2; ++k) {
    full[2 * k] = full[2 * (n - k)] = packed[2 * k];
    full[2 * k + 1] = packed[2 * k + 1];
    full[2 * (n - k) + 1] = -packed[2 * k + 1];
  }
  Doubles z = referenceComplexDft(full, +1);
  Doubles x(n);
  for (size_t j = 0; j < n; ++j)
    x[j] = z[2 * j];
  return x;
}

// A complex double for the scalar models, every operation rounded on its own.
struct Cx
{
  double re, im;
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }

// Largest magnitude, the scale against which rounding errors are judged.
inline double peakOf(const Doubles& v)
{
  double peak = 0;
  for (double d : v)
    peak = std::fmax(peak, std::fabs(d));
  return peak;
}

} // namespace zan::test
