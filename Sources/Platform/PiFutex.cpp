#include "Sources/Platform/PiFutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zan {

namespace {

int futexPi(std::atomic<uint32_t>* word, int operation)
{
  if (syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, 0, nullptr, nullptr, 0) == 0)
    return 0;
  return errno;
}

} // namespace

int CPiFutex::lock(std::atomic<uint32_t>* word)
{
  return futexPi(word, FUTEX_LOCK_PI_PRIVATE);
}

int CPiFutex::unlock(std::atomic<uint32_t>* word)
{
  return futexPi(word, FUTEX_UNLOCK_PI_PRIVATE);
}

// Both calls on a free word of our own, which never sleeps: the C library's
// probe asks only FUTEX_UNLOCK_PI, which a policy may allow while refusing
// the lock. Racing first users may both probe; they find the same.
CPiFutex::State CPiFutex::probe()
{
  std::atomic<uint32_t> word{0};
  const State found = lock(&word) == 0 && unlock(&word) == 0 ? kWorks : kRefused;
  State unknown = kUnknown;
  sState.compare_exchange_strong(unknown, found, std::memory_order_relaxed);
  return sState.load(std::memory_order_relaxed);
}

} // namespace zan
