#pragma once
// The "state" command: a host's view of an effect's state. "save" writes
// the state of a fresh instance of the module's first audio effect (with
// --program, after that program was selected) into a file (a temporary file
// beside it, renamed over it); "load" hands a file's bytes to a fresh
// instance's setState and saves the state again, telling whether it came
// back the same. Main thread.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zan {

class CVst3Instance;

// A state file's bytes (1 byte to 256 MiB; "*" the standard input), for
// setState: empty when read, else the line saying why not.
std::string readStateFile(const std::string& path, std::vector<uint8_t>& bytes);

// Why path cannot give a state whatever the file holds, in words: "*", the
// standard input (read whole, so a pipe too), closed when the command
// started. Empty otherwise. Asked before anything is read.
std::string refusedStateInput(const std::string& path);

// The bytes of the state file path given to a made instance's setState:
// empty when it took them, else the line saying it refused the file.
std::string giveStateFile(CVst3Instance& instance, const std::vector<uint8_t>& bytes, const std::string& path);

// argv as the other commands take it ("vst3host state", then the words
// "save|load <bundle> <file>" and "--program=N"); 0 done, 1 failed (one line on err), 2 a
// wrong command line.
int runStateCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
