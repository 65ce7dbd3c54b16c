#pragma once
// Another process holding or trying a file's lock, for the tests of locking.

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zantest {

// A child process that holds the file's lock until told to let go; it then
// waits releaseDelayMs before unlocking, so a waiting lock can be seen to
// wait. The child also lets go when the parent goes away.
struct LockingChild
{
  pid_t pid = -1;
  int release = -1;

  bool start(const std::string& path, int releaseDelayMs)
  {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0)
      return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      const int fd = open(path.c_str(), O_RDWR);
      const char ok = fd >= 0 && lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1)
        _exit(3);
      char byte;
      (void)!read(go[0], &byte, 1);
      usleep(useconds_t(releaseDelayMs) * 1000u);
      _exit(ok == 'y' ? 0 : 2);
    }
    close(ready[1]);
    close(go[0]);
    release = go[1];
    char ok = 0;
    const bool locked = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    return locked;
  }

  void letGo()
  {
    if (release >= 0)
      (void)!write(release, "g", 1);
  }

  int finish()
  {
    if (release >= 0)
      close(release);
    release = -1;
    int status = 0;
    if (pid > 0)
      waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ~LockingChild() { finish(); }
};

// Whether another process can take the lock right now.
inline bool lockableElsewhere(const std::string& path)
{
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    _exit(fd >= 0 && lockf(fd, F_TLOCK, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zantest
