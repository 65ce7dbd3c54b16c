/*
 * Answers the engine's processor questions (feature bits, vendor, and the largest cache size)
 * through a replaceable FftCpuSource that defaults to the hardware cpuid and xgetbv. The feature
 * mask and the cache size with its status are computed on first request and kept in atomics.
 * fftSetCpuSource installs a new source and clears both, so the next query probes it afresh. The
 * cache size comes from leaf 4 when the highest leaf is at least 4, and otherwise from the leaf 2
 * descriptor bytes looked up in kFftCacheDescriptors.
 */
#include "fft/FftCpu.h"

#include <atomic>
#include <cpuid.h>
#include <cstring>

namespace zan {

namespace {

class HardwareCpu final : public FftCpuSource
{
public:
  void cpuid(uint32_t out[4], int32_t leaf, int32_t subleaf) override
  {
    __cpuid_count(uint32_t(leaf), uint32_t(subleaf), out[0], out[1], out[2], out[3]);
  }

  uint64_t xgetbv0() override
  {
    uint32_t lo, hi;
    // Reads XCR0, the register in which the operating system states which register contents it
    // saves.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (uint64_t(hi) << 32) | lo;
  }
};

HardwareCpu sHardware;
std::atomic<FftCpuSource*> sSource{&sHardware};

// Kept answers; computing them twice at once stores the same values.
std::atomic<uint64_t> sFeatureMask{0};
std::atomic<bool> sFeatureMaskValid{false};
constexpr int32_t kCacheUnprobed = 1;
// 1 is none of the FftStatus values, so it can mark the cache size as not yet probed; any real
// status, failures included, is kept after the first probe.
std::atomic<int32_t> sCacheStatus{kCacheUnprobed};
std::atomic<uint32_t> sCacheSize{0};

uint32_t probeLeaf4()
{
  uint32_t largest = 0;
  for (int32_t sub = 0; sub < 32; ++sub) {
    uint32_t r[4];
    fftCpuid(r, 4, sub);
    uint32_t type = r[0] & 31;
    if (type == 0)
      break;
    if (type == 2)
      continue;
    uint32_t ways = (r[1] >> 22) + 1;
    uint32_t partitions = ((r[1] >> 12) & 0x3FF) + 1;
    uint32_t line = (r[1] & 0xFFF) + 1;
    uint32_t size = ways * partitions * line * (r[2] + 1);
    if (size > largest)
      largest = size;
  }
  return largest;
}

} // namespace

const FftCacheDescriptor kFftCacheDescriptors[56] = {
  {0xEC, 25165824}, {0xEB, 18874368}, {0x4D, 16777216}, {0xEA, 12582912}, {0x4C, 12582912},
  {0xE4, 8388608},  {0xDE, 8388608},  {0x4B, 8388608},  {0x47, 8388608},  {0x4E, 6291456},
  {0x4A, 6291456},  {0xE3, 4194304},  {0xDD, 4194304},  {0xD8, 4194304},  {0x49, 4194304},
  {0x29, 4194304},  {0x46, 4194304},  {0x48, 3145728},  {0xE2, 2097152},  {0xDC, 2097152},
  {0xD7, 2097152},  {0xD2, 2097152},  {0x25, 2097152},  {0x7D, 2097152},  {0x85, 2097152},
  {0x45, 2097152},  {0xD6, 1048576},  {0xD1, 1048576},  {0x23, 1048576},  {0x87, 1048576},
  {0x7C, 1048576},  {0x78, 1048576},  {0x84, 1048576},  {0x44, 1048576},  {0xD0, 524288},
  {0x22, 524288},   {0x7B, 524288},   {0x80, 524288},   {0x86, 524288},   {0x3E, 524288},
  {0x7F, 524288},   {0x83, 524288},   {0x43, 524288},   {0x3D, 393216},   {0x21, 262144},
  {0x7A, 262144},   {0x82, 262144},   {0x3C, 262144},   {0x3F, 262144},   {0x42, 262144},
  {0x3A, 196608},   {0x79, 131072},   {0x39, 131072},   {0x3B, 131072},   {0x41, 131072},
  {0x00, 0},
};

void fftSetCpuSource(FftCpuSource* source)
{
  // Null restores the hardware source, and the kept answers are cleared so that nothing probed
  // from the previous source survives.
  sSource.store(source ? source : &sHardware);
  sFeatureMaskValid.store(false);
  sFeatureMask.store(0);
  sCacheSize.store(0);
  sCacheStatus.store(kCacheUnprobed);
}

void fftCpuid(uint32_t out[4], int32_t leaf, int32_t subleaf)
{
  sSource.load(std::memory_order_acquire)->cpuid(out, leaf, subleaf);
}

uint32_t fftCpuMaxLeaf()
{
  uint32_t r[4];
  fftCpuid(r, 0, 0);
  return r[0];
}

bool fftCpuIsGenuineIntel()
{
  uint32_t r[4];
  fftCpuid(r, 0, 0);
  char vendor[12];
  // The vendor string is assembled from EBX, EDX and ECX, in that order.
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0;
}

bool fftCpuHasAvxState()
{
  uint64_t mask = 0;
  fftQueryCpuFeatures(&mask);
  return (mask & kFftCpuAvxState) != 0;
}

int32_t fftQueryCpuFeatures(uint64_t* mask)
{
  if (sFeatureMaskValid.load(std::memory_order_acquire)) {
    *mask = sFeatureMask.load(std::memory_order_relaxed);
    return 1;
  }
  uint32_t r[4];
  fftCpuid(r, 1, 0);
  uint32_t ecx = r[2];
  uint64_t m = 0;
  if (ecx & (1u << 0))
    m |= kFftCpuSse3;
  if (ecx & (1u << 9))
    m |= kFftCpuSsse3;
  if (ecx & (1u << 19))
    m |= kFftCpuSse41;
  if (ecx & (1u << 28))
    m |= kFftCpuAvx;
  // xgetbv faults unless the OS has enabled XSAVE (bit 27), so ask only then.
  const uint32_t osXsaveAndAvx = (1u << 27) | (1u << 28);
  if ((ecx & osXsaveAndAvx) == osXsaveAndAvx) {
    uint64_t xcr0 = sSource.load(std::memory_order_acquire)->xgetbv0();
    // XCR0 must have both bits 1 and 2 set (the value 6) before AVX state counts as usable.
    if ((xcr0 & 6) == 6)
      m |= kFftCpuAvxState;
  }
  sFeatureMask.store(m, std::memory_order_relaxed);
  sFeatureMaskValid.store(true, std::memory_order_release);
  *mask = m;
  return 1;
}

FftStatus fftGetCpuFeatures(uint64_t* mask)
{
  if (!mask)
    return kFftErrNullPtr;
  fftQueryCpuFeatures(mask);
  return kFftOk;
}

FftStatus fftGetCacheSize(uint32_t* size)
{
  if (!size)
    return kFftErrNullPtr;
  int32_t status = sCacheStatus.load(std::memory_order_acquire);
  if (status == kCacheUnprobed) {
    uint32_t found = 0;
    uint32_t maxLeaf = fftCpuMaxLeaf();
    // Below leaf 2, or on another vendor, the answer is kFftErrNoIsa with size 0.
    if (maxLeaf < 2 || !fftCpuIsGenuineIntel()) {
      status = kFftErrNoIsa;
    } else if (maxLeaf >= 4) {
      found = probeLeaf4();
      status = found ? kFftOk : kFftErrNoCacheSize;
    } else {
      found = fftCacheSizeFromLeaf2(0);
      status = found ? kFftOk : kFftErrNoCacheSize;
    }
    sCacheSize.store(found, std::memory_order_relaxed);
    sCacheStatus.store(status, std::memory_order_release);
  }
  *size = sCacheSize.load(std::memory_order_relaxed);
  return FftStatus(status);
}

uint32_t fftCacheSizeFromLeaf2(uint32_t minBytes)
{
  uint32_t r[4];
  fftCpuid(r, 2, 0);
  // Only a low EAX byte of 1 is accepted; any other value gives 0.
  if ((r[0] & 0xFF) != 1)
    return 0;
  uint8_t bytes[16];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    // Registers with bit 31 set hold no descriptors, and EAX's low byte is skipped, so at most 15
    // bytes are collected.
    if (r[reg] & 0x80000000u)
      continue;
    for (int b = reg == 0 ? 1 : 0; b < 4; ++b)
      bytes[count++] = uint8_t(r[reg] >> (8 * b));
  }
  // The table runs from the largest size down to a zero terminator, so the first match is the
  // largest listed cache. Once sizes fall below minBytes, the scan stops without a match.
  for (const FftCacheDescriptor* d = kFftCacheDescriptors; d->descriptor; ++d) {
    if (d->bytes < minBytes)
      break;
    for (int i = 0; i < count; ++i)
      if (bytes[i] == d->descriptor)
        return d->bytes;
  }
  return 0;
}

uint32_t fftSseCacheSize(bool perCore)
{
  if (!fftCpuIsGenuineIntel())
    return 0;
  uint32_t cores = 1;
  if (perCore && fftCpuMaxLeaf() >= 4) {
    uint32_t r[4];
    fftCpuid(r, 4, 0);
    // Bits 26 to 31 of EAX hold a count minus one; a field of 3 divides a 2,097,152-byte cache
    // into 524,288 bytes per core.
    cores = (r[0] >> 26) + 1;
  }
  return fftCacheSizeFromLeaf2(524288) / cores;
}

} // namespace zan
