#pragma once
// Unrolled transforms of the small orders. Real codelets turn N = 2^n samples
// into the packed spectrum (double 0 = X[0], double 1 = X[N/2], then re/im of
// X[1 .. N/2-1]) and back; complex codelets transform M interleaved complex
// values in natural order. None checks anything; src may equal dst.
#include "fft/FftBuild.h"

namespace zan {

using FftCodelet = void (*)(const double* src, double* dst);
using FftScaledCodelet = void (*)(const double* src, double* dst, double factor);

// Real codelets: one 1- and 2-point codelet serves both directions.
#define ZAN_FFT_DECLARE_REAL_CODELET(name)                                 \
  ZAN_FFT_DECLARE_BUILDS(void, name, (const double* src, double* dst))    \
  ZAN_FFT_DECLARE_BUILDS(void, name##Scaled, (const double* src, double* dst, double factor))

ZAN_FFT_DECLARE_REAL_CODELET(fftRealN1)
ZAN_FFT_DECLARE_REAL_CODELET(fftRealN2)
ZAN_FFT_DECLARE_REAL_CODELET(fftFwdRealN4)
ZAN_FFT_DECLARE_REAL_CODELET(fftInvRealN4)
ZAN_FFT_DECLARE_REAL_CODELET(fftFwdRealN8)
ZAN_FFT_DECLARE_REAL_CODELET(fftInvRealN8)
ZAN_FFT_DECLARE_REAL_CODELET(fftFwdRealN16)
ZAN_FFT_DECLARE_REAL_CODELET(fftInvRealN16)
#undef ZAN_FFT_DECLARE_REAL_CODELET

// The 32-point real codelets exist in the 128-bit builds only.
#define ZAN_FFT_DECLARE_SSE_CODELET(name)                                                   \
  void name##Sse3(const double* src, double* dst);                                          \
  void name##Ssse3(const double* src, double* dst);                                         \
  void name##Sse41(const double* src, double* dst);                                         \
  void name##ScaledSse3(const double* src, double* dst, double factor);                     \
  void name##ScaledSsse3(const double* src, double* dst, double factor);                    \
  void name##ScaledSse41(const double* src, double* dst, double factor);

ZAN_FFT_DECLARE_SSE_CODELET(fftFwdRealN32)
ZAN_FFT_DECLARE_SSE_CODELET(fftInvRealN32)

// Complex codelets: 32 points in the 128-bit builds; 16, 32 and 64 in Avx.
ZAN_FFT_DECLARE_SSE_CODELET(fftFwdCplxN32)
ZAN_FFT_DECLARE_SSE_CODELET(fftInvCplxN32)
#undef ZAN_FFT_DECLARE_SSE_CODELET

#define ZAN_FFT_DECLARE_AVX_CODELET(name)        \
  void name##Avx(const double* src, double* dst); \
  void name##ScaledAvx(const double* src, double* dst, double factor);

ZAN_FFT_DECLARE_AVX_CODELET(fftFwdCplxN16)
ZAN_FFT_DECLARE_AVX_CODELET(fftInvCplxN16)
ZAN_FFT_DECLARE_AVX_CODELET(fftFwdCplxN32)
ZAN_FFT_DECLARE_AVX_CODELET(fftInvCplxN32)
ZAN_FFT_DECLARE_AVX_CODELET(fftFwdCplxN64)
ZAN_FFT_DECLARE_AVX_CODELET(fftInvCplxN64)
#undef ZAN_FFT_DECLARE_AVX_CODELET

// Codelet tables. Real tables are indexed by the real order n (0 .. last);
// complex tables by n - first, n being the order of the real transform whose
// half-length transform the codelet computes (M = 2^(n-1) points).
constexpr int kFftRealCodeletLastOrderSse = 5;
constexpr int kFftRealCodeletLastOrderAvx = 4;
constexpr int kFftCplxCodeletFirstOrderSse = 6;
constexpr int kFftCplxCodeletLastOrderSse = 6;
constexpr int kFftCplxCodeletFirstOrderAvx = 5;
constexpr int kFftCplxCodeletLastOrderAvx = 7;

#define ZAN_FFT_DECLARE_TABLES(family, sseCount, avxCount)            \
  extern const FftCodelet family##FwdCodeletsSse3[sseCount];          \
  extern const FftCodelet family##FwdCodeletsSsse3[sseCount];         \
  extern const FftCodelet family##FwdCodeletsSse41[sseCount];         \
  extern const FftCodelet family##FwdCodeletsAvx[avxCount];           \
  extern const FftScaledCodelet family##FwdScaledCodeletsSse3[sseCount];  \
  extern const FftScaledCodelet family##FwdScaledCodeletsSsse3[sseCount]; \
  extern const FftScaledCodelet family##FwdScaledCodeletsSse41[sseCount]; \
  extern const FftScaledCodelet family##FwdScaledCodeletsAvx[avxCount];   \
  extern const FftCodelet family##InvCodeletsSse3[sseCount];          \
  extern const FftCodelet family##InvCodeletsSsse3[sseCount];         \
  extern const FftCodelet family##InvCodeletsSse41[sseCount];         \
  extern const FftCodelet family##InvCodeletsAvx[avxCount];           \
  extern const FftScaledCodelet family##InvScaledCodeletsSse3[sseCount];  \
  extern const FftScaledCodelet family##InvScaledCodeletsSsse3[sseCount]; \
  extern const FftScaledCodelet family##InvScaledCodeletsSse41[sseCount]; \
  extern const FftScaledCodelet family##InvScaledCodeletsAvx[avxCount];

ZAN_FFT_DECLARE_TABLES(fftReal, kFftRealCodeletLastOrderSse + 1, kFftRealCodeletLastOrderAvx + 1)
ZAN_FFT_DECLARE_TABLES(fftCplx, kFftCplxCodeletLastOrderSse - kFftCplxCodeletFirstOrderSse + 1,
                       kFftCplxCodeletLastOrderAvx - kFftCplxCodeletFirstOrderAvx + 1)
#undef ZAN_FFT_DECLARE_TABLES

} // namespace zan
