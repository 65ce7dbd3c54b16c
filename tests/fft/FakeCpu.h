#pragma once
// A processor played from a few fields: installed while the object lives, the
// engine's queries and kept answers see only it.

#include "fft/FftCpu.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace zan::test {

class FakeCpu : public FftCpuSource
{
public:
  std::string vendor = "GenuineIntel";
  uint32_t maxLeaf = 4;
  uint32_t leaf1Ecx = 0;
  uint64_t xcr0 = 0;
  uint32_t leaf2[4] = {1, 0, 0, 0};
  std::vector<std::array<uint32_t, 4>> leaf4; // subleaves in order; answers type 0 beyond
  uint32_t leaf4Eax0 = 0;          // cores field (bits 26-31) of subleaf 0 when leaf4 is empty
  int leaf2Calls = 0;
  int xgetbvCalls = 0;

  FakeCpu() { fftSetCpuSource(this); }
  ~FakeCpu() override { fftSetCpuSource(nullptr); }
  FakeCpu(const FakeCpu&) = delete;
  FakeCpu& operator=(const FakeCpu&) = delete;

  // Leaf 2 with the given descriptor bytes in ebx (up to four), eax low byte 1.
  void setDescriptors(std::initializer_list<uint8_t> bytes)
  {
    leaf2[0] = 1;
    leaf2[1] = leaf2[2] = leaf2[3] = 0;
    int i = 0;
    for (uint8_t b : bytes)
      leaf2[1] |= uint32_t(b) << (8 * i++);
  }

  // One leaf-4 cache entry of the given type and byte size (64-byte lines, 16 ways).
  void addCache(uint32_t type, uint32_t bytes, uint32_t cores = 1)
  {
    uint32_t sets = bytes / (64 * 16);
    leaf4.push_back({type | ((cores - 1) << 26), (15u << 22) | 63u, sets - 1, 0});
  }

  void cpuid(uint32_t out[4], int32_t leaf, int32_t subleaf) override
  {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (uint32_t(leaf) > maxLeaf)
      return;
    switch (leaf) {
    case 0: {
      char v[12] = {};
      std::memcpy(v, vendor.data(), vendor.size() < 12 ? vendor.size() : 12);
      out[0] = maxLeaf;
      std::memcpy(&out[1], v, 4);
      std::memcpy(&out[3], v + 4, 4);
      std::memcpy(&out[2], v + 8, 4);
      break;
    }
    case 1:
      out[2] = leaf1Ecx;
      break;
    case 2:
      ++leaf2Calls;
      std::memcpy(out, leaf2, sizeof leaf2);
      break;
    case 4:
      if (size_t(subleaf) < leaf4.size())
        std::memcpy(out, leaf4[size_t(subleaf)].data(), 16);
      else if (subleaf == 0)
        out[0] = leaf4Eax0;
      break;
    default:
      break;
    }
  }

  uint64_t xgetbv0() override
  {
    ++xgetbvCalls;
    return xcr0;
  }
};

// Runs the start-up dispatch on a processor without SSE3; the public
// operations then refuse with kFftErrNoIsa until the index is set again.
inline void dispatchWithoutSse3()
{
  FakeCpu cpu;
  fftInitEntry();
}

} // namespace zan::test
