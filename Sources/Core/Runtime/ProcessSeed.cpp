#include "Sources/Core/Runtime/ProcessSeed.h"

#include "Sources/Platform/UnfairLock.h"

#include <atomic>
#include <cstdlib>
#include <sys/time.h>

namespace zan {

namespace {

struct CProcessSeed
{
  CUnfairLock lock{"process seed spin lock"};
  uint64_t next;
  void* block; // kept only for its address
};

CProcessSeed gSeed{};

// Constant-initialised: 0 before any start-up code runs.
std::atomic<uint64_t> gSeedCount{0};

// One round: the high half of the product goes into a factor, the low half
// is folded in by exclusive or.
uint64_t mix(uint64_t a, uint64_t b)
{
  const unsigned __int128 product = (unsigned __int128)(a ^ 0x9E3779B97F4A7C15ull) * (b | 1);
  const uint64_t high = uint64_t(product >> 64);
  return (a + high) ^ uint64_t(product);
}

} // namespace

void initProcessSeed()
{
  gSeed.lock.clear();
  timeval now{};
  gettimeofday(&now, nullptr);
  gSeed.block = std::malloc(1);
  const int onStack = 0;
  uint64_t value = mix(uint64_t(now.tv_sec), uint64_t(now.tv_usec) + 0xD1B54A32D192ED03ull);
  value = mix(value, uint64_t(reinterpret_cast<uintptr_t>(gSeed.block)));
  value = mix(value, uint64_t(reinterpret_cast<uintptr_t>(&gSeed)));
  value = mix(value, uint64_t(reinterpret_cast<uintptr_t>(&onStack)));
  gSeed.next = value;
}

void releaseProcessSeed()
{
  std::free(gSeed.block);
  gSeed.block = nullptr;
}

uint64_t takeProcessSeed()
{
  CUnfairLockGuard lock(gSeed.lock);
  return gSeed.next++;
}

uint64_t takeCountedSeed()
{
  return gSeedCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace zan
