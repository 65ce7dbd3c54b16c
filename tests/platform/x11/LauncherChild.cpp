// A test program's stand-in for X11LauncherTest: starts a display with a
// window manager, prints "<server pid> <manager pid> <manager's folder>" and
// ends as told, running no destructor:
//   launcher_child abort   aborts, as a failed check or a sanitizer's halt does
//   launcher_child wait    waits (at most 120 s) for the test to kill it
#include "tests/platform/x11/WindowManagerLauncher.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
  if (argc != 2)
    return 2;
  const std::string mode = argv[1];
  // An abort leaves no core file behind.
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  auto* display = new zantest::CManagedDisplay; // never destroyed, as in a crash
  if (!display->start()) {
    std::printf("failed: %s\n", display->failure().c_str());
    return 3;
  }
  std::printf("%d %d %s\n", int(display->serverPid()), int(display->managerPid()), display->folder().c_str());
  std::fflush(stdout);
  if (mode == "abort")
    std::abort();
  for (int i = 0; i < 1200; ++i)
    usleep(100000);
  return 4;
}
