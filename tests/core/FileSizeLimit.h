#pragma once
// Runs a piece of a test with the process's file size limited, so that a
// write fails part-way as on a full disk (SIGXFSZ ignored: the write
// returns an error instead). The old limit comes back afterwards.

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace zantest {

// False when the limit could not be set (f did not run).
template <class F>
bool withFileSizeLimit(uint64_t bytes, F&& f)
{
  struct rlimit old = {};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0)
    return false;
  struct rlimit limited = old;
  limited.rlim_cur = bytes;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    std::signal(SIGXFSZ, previous);
    return false;
  }
  f();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  return true;
}

} // namespace zantest
