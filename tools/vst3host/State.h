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
#include <vector>

namespace zan {

// A state file's bytes (at most 256 MiB), for setState.
[[nodiscard]] CError* readStateFile(const CString& path, std::vector<uint8_t>& bytes);

// argv as the other commands take it ("vst3host state", then the words
// "save|load <bundle> <file>" and "--program=N"); 0 done, 1 failed (one line on err), 2 a
// wrong command line.
int runStateCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
