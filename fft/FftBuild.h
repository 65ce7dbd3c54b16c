#pragma once
// Naming of the per-build functions: a source compiled into every build writes
// ZAN_FFT_FN(fftInitSpec) and gets fftInitSpecSse3, …Ssse3, …Sse41 or …Avx.

#define ZAN_FFT_CAT2(a, b) a##b
#define ZAN_FFT_CAT(a, b) ZAN_FFT_CAT2(a, b)
#define ZAN_FFT_FN(name) ZAN_FFT_CAT(name, ZAN_FFT_SUFFIX)

// Declares one step in all four builds.
#define ZAN_FFT_DECLARE_BUILDS(ret, name, params) \
  ret name##Sse3 params;                           \
  ret name##Ssse3 params;                          \
  ret name##Sse41 params;                          \
  ret name##Avx params;
