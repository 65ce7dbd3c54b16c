#include "tools/common/InterruptCleanup.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace zan {

namespace {

char gRemovedPath[4096];
volatile std::sig_atomic_t gArmed = 0;

void removeAndEnd(int signal)
{
  if (gArmed)
    ::unlink(gRemovedPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

sigset_t interrupts()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

} // namespace

void holdInterrupts()
{
  struct sigaction action{};
  action.sa_handler = &removeAndEnd;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  const sigset_t held = interrupts();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void removeOnInterrupt(const CString& path)
{
  gArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const CByteBuffer bytes = path.toUTF8();
  const size_t length = path.isEmpty() ? 0 : std::strlen(bytes.chars());
  if (length > 0 && length < sizeof gRemovedPath) {
    std::memcpy(gRemovedPath, bytes.chars(), length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gArmed = 1;
  }
  const sigset_t held = interrupts();
  ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

} // namespace zan
