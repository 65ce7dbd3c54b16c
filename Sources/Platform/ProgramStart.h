#pragma once
// Outside programs the editor starts (the browser starter, the desktop's
// file chooser): found on PATH and run with an argument vector, never
// through a shell, so an argument holding quotes, ';' or "$(...)" stays one
// literal argument. Main thread only.

#include <string>
#include <sys/types.h>
#include <vector>

namespace zan {

// The executable of that name in the first PATH folder holding one (PATH
// unset: /usr/bin and /bin); false when none does.
bool findProgramOnPath(const char* name, std::string& found);

// Starts command[0] (a path) with the rest as its arguments, detached: an
// intermediate child that ends at once leaves it to init, so nothing of ours
// waits for it, reaps it or outlives the module with it. It inherits no
// blocked or ignored signal and, of our descriptors, only 0, 1 and 2. True
// once the program is running (its exec succeeded); false with error (an
// errno value) when it could not be started.
bool startDetachedProgram(const std::vector<std::string>& command, int& error);

// Starts command[0] (a path) with the rest as its arguments as a child of
// ours, to be reaped by the caller: it reads /dev/null, writes its standard
// output to output and, as a detached program, inherits no blocked or
// ignored signal and no other descriptor but 2. 0 with pid once it runs;
// else an errno value (its exec's too).
int spawnProgram(const std::vector<std::string>& command, int output, pid_t& pid);

} // namespace zan
