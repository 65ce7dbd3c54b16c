#pragma once
// Ends the test program with a line on standard error and status 1 when a
// case that once hung for ever (an open or a read waiting on a FIFO) is
// still running after the given seconds, so it fails rather than hold ctest
// until its time-out. One at a time; the alarm is taken back when the object
// goes.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zantest {

class HangAlarm
{
public:
  HangAlarm(unsigned seconds, const std::string& what)
  {
    std::snprintf(sLine, sizeof sLine, "\n%s: still running after %u s, hung\n", what.c_str(), seconds);
    std::signal(SIGALRM, &ring);
    ::alarm(seconds);
  }
  ~HangAlarm()
  {
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
  HangAlarm(const HangAlarm&) = delete;
  HangAlarm& operator=(const HangAlarm&) = delete;

private:
  static void ring(int)
  {
    (void)!::write(STDERR_FILENO, sLine, std::strlen(sLine));
    ::_exit(1);
  }

  static inline char sLine[512] = "";
};

} // namespace zantest
