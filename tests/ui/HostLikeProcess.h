#pragma once
// For the tests of programs we start: while it lives, this process looks like
// a host's, with SIGINT blocked in the calling thread, SIGPIPE ignored and a
// descriptor open without close-on-exec; all three are undone when it goes.
// What the stand-in InheritanceReport writes when its starter gave it none
// of that is kInheritedNothing.

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace zantest {

constexpr const char* kInheritedNothing = "SigBlk:\t0000000000000000\n"
                                          "SigIgn:\t0000000000000000\n"
                                          "fds: 0 1 2\n";

class HostLikeProcess
{
public:
  HostLikeProcess()
  {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &mOldMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &mOldPipe);
    hostFile = ::open("/dev/null", O_RDONLY);
  }
  ~HostLikeProcess()
  {
    if (hostFile >= 0)
      close(hostFile);
    sigaction(SIGPIPE, &mOldPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &mOldMask, nullptr);
  }
  HostLikeProcess(const HostLikeProcess&) = delete;
  HostLikeProcess& operator=(const HostLikeProcess&) = delete;

  int hostFile = -1;

private:
  sigset_t mOldMask {};
  struct sigaction mOldPipe {};
};

} // namespace zantest
