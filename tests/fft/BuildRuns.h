#pragma once
// Whether this processor runs an FFT build, for the tests and benchmarks that
// call a build's functions directly. Each build is compiled for an instruction
// set that takes in the lower builds' (fft/CMakeLists.txt: -msse3, -mssse3,
// -msse4.1, -mavx, which also allows SSE4.2 and POPCNT), so a build runs where
// the processor reports all of them and, for AVX, the system saves its
// registers. Asked of the processor itself: the engine's processor source is
// the one tests replace (FakeCpu.h), and the product's dispatch stays its own.

#include <string>
#include <vector>

namespace zan::test {

// The builds by rising level, as their functions are suffixed.
inline constexpr const char* kFftBuildNames[4] = {"Sse3", "Ssse3", "Sse41", "Avx"};

// "" where this processor runs the build, otherwise the instruction sets it
// lacks of those the build is compiled for ("AVX", "SSSE3, SSE4.1, SSE4.2,
// POPCNT and AVX").
inline std::string fftBuildLacks(const std::string& build)
{
  int level = 0;
  for (int i = 0; i < 4; ++i)
    if (build == kFftBuildNames[i])
      level = i + 1;
  if (level == 0)
    return "a build named " + build;
  struct Feature
  {
    const char* name;
    int level;
    bool present;
  };
  // Names must be literals; "avx" also asks whether the system saves the AVX state.
  const Feature features[] = {
    {"SSE3", 1, __builtin_cpu_supports("sse3") != 0},     {"SSSE3", 2, __builtin_cpu_supports("ssse3") != 0},
    {"SSE4.1", 3, __builtin_cpu_supports("sse4.1") != 0}, {"SSE4.2", 4, __builtin_cpu_supports("sse4.2") != 0},
    {"POPCNT", 4, __builtin_cpu_supports("popcnt") != 0}, {"AVX", 4, __builtin_cpu_supports("avx") != 0},
  };
  std::vector<std::string> lacking;
  for (const Feature& feature : features)
    if (feature.level <= level && !feature.present)
      lacking.push_back(feature.name);
  std::string names;
  for (size_t i = 0; i < lacking.size(); ++i)
    names += (i == 0 ? "" : i + 1 == lacking.size() ? " and " : ", ") + lacking[i];
  return names;
}

} // namespace zan::test
