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

// Dispatches argv to the command it names; prints the usage for none, an
// unknown one, "-h" or "--help".
int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
