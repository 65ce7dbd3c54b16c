#include "tools/common/InterruptCleanup.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace zan {

namespace {

// Those whose default action ends the program, the crash signals aside;
// then SIGRTMIN to SIGRTMAX.
constexpr int kInterrupts[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM,   SIGTERM, SIGUSR1, SIGUSR2,
                               SIGIO,   SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR};

// The folder's descriptor (a copy of the writer's) and the name in it.
char gRemovedName[4096];
volatile std::sig_atomic_t gRemovedFolder = -1;
volatile std::sig_atomic_t gArmed = 0;
// The signals taken over: those neither ignored, handled nor blocked when
// the command took them.
sigset_t gTaken;
pid_t gProcess = 0;
pid_t gMainThread = 0;

// A signal the calling thread's own write raised (SIGPIPE, SIGXFSZ): the
// kernel sends it to that thread as from the program itself.
bool ownWritesSignal(const siginfo_t* info)
{
  return info && info->si_code == SI_USER && info->si_pid == gProcess;
}

void removeAndEnd(int signal, siginfo_t* info, void*)
{
  const int savedErrno = errno;
  // A process forked without exec (a plug-in's helper) inherits the
  // handler; it has neither the main thread to pass the signal to nor a
  // file of its own to remove.
  if (::getpid() != gProcess) {
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Pending while the handler blocks it; the default acts on return.
    ::raise(signal);
    errno = savedErrno;
    return;
  }
  // The write fails with EFBIG instead, and the tool names the limit.
  if (signal == SIGXFSZ && ownWritesSignal(info)) {
    errno = savedErrno;
    return;
  }
  if (::gettid() != gMainThread) {
    if (!(signal == SIGPIPE && ownWritesSignal(info)))
      ::tgkill(gProcess, gMainThread, signal);
    errno = savedErrno;
    return;
  }
  if (gArmed)
    ::unlinkat(gRemovedFolder, gRemovedName, 0);
  struct sigaction byDefault{};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  // Pending while the handler blocks it; the default acts once it opens.
  ::tgkill(gProcess, gMainThread, signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached: the default ends the program.
  ::_exit(128 + signal);
}

// Names name in folder (-1: nothing) with this thread's signals held back.
void nameRemovedFile(int folder, const std::string& name)
{
  // No handler runs in this thread while the name changes; one passed on
  // from another thread waits.
  holdInterrupts();
  gArmed = 0;
  if (gRemovedFolder >= 0)
    ::close(gRemovedFolder);
  gRemovedFolder = -1;
  if (folder >= 0 && !name.empty() && name.size() < sizeof gRemovedName) {
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
      std::memcpy(gRemovedName, name.c_str(), name.size() + 1);
      gRemovedFolder = copy;
      gArmed = 1;
    }
  }
  ::pthread_sigmask(SIG_UNBLOCK, &gTaken, nullptr);
}

} // namespace

void takeOverInterrupts()
{
  gProcess = ::getpid();
  gMainThread = ::gettid();
  sigset_t blocked;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  sigemptyset(&gTaken);
  // Taken again by a second call (tests run commands in their process).
  auto take = [&blocked](int signal) {
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) == 0 &&
        (current.sa_handler == SIG_DFL || current.sa_sigaction == &removeAndEnd) && !sigismember(&blocked, signal))
      sigaddset(&gTaken, signal);
  };
  for (int signal : kInterrupts)
    take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    take(signal);
  struct sigaction action{};
  action.sa_sigaction = &removeAndEnd;
  // A thread that only passes the signal on resumes what it was doing.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  // One handler at a time in a thread: the first signal decides the status.
  action.sa_mask = gTaken;
  for (int signal = 1; signal < NSIG; ++signal)
    if (sigismember(&gTaken, signal) == 1)
      ::sigaction(signal, &action, nullptr);
  // Held back while a file is made, but not through a wait before it for a
  // lease holder, which may take 45 s.
  CSystem::letInWhileWaiting(&gTaken);
}

void holdInterrupts()
{
  ::pthread_sigmask(SIG_BLOCK, &gTaken, nullptr);
}

void removeOnInterrupt(const CFileReplacement& file)
{
  nameRemovedFile(file.folderDescriptor(), file.temporaryName());
}

void stopRemovingOnInterrupt()
{
  nameRemovedFile(-1, std::string());
}

} // namespace zan
