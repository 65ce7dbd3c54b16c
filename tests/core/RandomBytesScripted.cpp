/*
 * Makes getrandom predictable for tests. scriptRandomBytes resets the count and arms the override;
 * while it is armed, each call fills the whole buffer with one byte, the call's index plus 1, and
 * returns the full size. Once disarmed, calls go on to the next getrandom, or fail with ENOSYS if
 * none is found.
 */
#include "tests/core/RandomBytesScripted.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/random.h>

namespace {

std::atomic<bool> gArmed{false};
std::atomic<int> gCalls{0};

} // namespace

namespace zantest {

void scriptRandomBytes()
{
  gCalls.store(0);
  gArmed.store(true);
}

void stopScriptingRandomBytes()
{
  gArmed.store(false);
}

int randomBytesScripted()
{
  return gCalls.load();
}

} // namespace zantest

extern "C" ssize_t getrandom(void* buffer, size_t size, unsigned int flags)
{
  using Random = ssize_t (*)(void*, size_t, unsigned int);
  // Looked up once, on the first call. RTLD_NEXT skips this definition, so the library's own is
  // found.
  static const Random real = reinterpret_cast<Random>(::dlsym(RTLD_NEXT, "getrandom"));
  if (gArmed.load()) {
    // The int is cast to a byte, so the third armed call (k = 2) writes 3s. flags is ignored here.
    std::memset(buffer, gCalls.fetch_add(1) + 1, size);
    return ssize_t(size);
  }
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(buffer, size, flags);
}
