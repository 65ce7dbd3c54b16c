#pragma once
// The commands of the vst3host program. Each declares its command line
// through CArguments and writes its text to out; a failure is one line on
// err naming the step that failed. Answers: 0 done, 1 failed, 2 a wrong
// command line (the help goes to standard output).

#include <cstdio>

namespace zan {

// argv[0] names the program and the command ("vst3host info"), the rest are
// the command's words. "info <bundle>": factory, classes, busses,
// parameters, units and program lists.
int runInfoCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// "check <bundle>": the host conventions of Check.h, one line per finding;
// 1 when any is not kept.
int runCheckCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// Dispatches argv ("vst3host <command> <words>") to the command it names;
// the list of commands goes to standard output for none (answer 2), "-h" or
// "--help" (answer 0); an unknown command is one line on err and 2.
int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
