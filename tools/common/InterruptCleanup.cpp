#include "tools/common/InterruptCleanup.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace zan {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

char gRemovedPath[4096];
volatile std::sig_atomic_t gArmed = 0;
// The signals held back and taken again: those neither ignored nor held
// back when the command began.
sigset_t gHandled;
bool gHandledMade = false;

void removeAndEnd(int signal)
{
  if (gArmed)
    ::unlink(gRemovedPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

} // namespace

void holdInterrupts()
{
  sigset_t blocked;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  sigemptyset(&gHandled);
  for (int signal : kInterrupts) {
    struct sigaction current{};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action{};
    action.sa_handler = &removeAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    if (!sigismember(&blocked, signal))
      sigaddset(&gHandled, signal);
  }
  gHandledMade = true;
  ::pthread_sigmask(SIG_BLOCK, &gHandled, nullptr);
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
  if (gHandledMade)
    ::pthread_sigmask(SIG_UNBLOCK, &gHandled, nullptr);
}

} // namespace zan
