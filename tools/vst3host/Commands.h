#pragma once
// The commands of the vst3host program, each a function of its words (the
// words after the command's name) and the streams it writes to, so tests run
// them in process. A failure is one line on the error stream, naming the
// step that failed, and a non-zero answer.

#include <cstdio>
#include <string>
#include <vector>

namespace zan {

// "info <bundle>": factory, classes, busses, parameters, units and program
// lists. 0, or 1 on failure, 2 for wrong words.
int runInfoCommand(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);

// Dispatches argv to the command it names; the usage goes to standard
// output for none (answer 2), "-h" or "--help" (answer 0); an unknown
// command is one line on err and 2. Until the command line is declared
// through CArguments, only its word printer serves (the usage).
int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
