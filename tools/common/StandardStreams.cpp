#include "tools/common/StandardStreams.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zan {

namespace {

bool gClosedAtStart[3] = {false, false, false};

} // namespace

int openClosedStandardStreams(const char* program, std::FILE* err)
{
  const char* const names[] = {"standard input", "standard output", "standard error"};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    gClosedAtStart[fd] = true;
    // The lowest number free, this one: those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) {
      std::fprintf(err, "%s: cannot open /dev/null as the closed %s: %s\n", program, names[fd], std::strerror(errno));
      return 2;
    }
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return -1;
}

bool standardStreamWasClosed(int fd)
{
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && gClosedAtStart[fd];
}

} // namespace zan
