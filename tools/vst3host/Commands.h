#pragma once
// The commands of the vst3host program. Each declares its command line
// through CArguments and writes its text to out; a failure is one line on
// err naming the step that failed. Answers: 0 done, 1 failed, 2 a wrong
// command line (the help goes to standard output when asked for).

#include <cstdio>

namespace zan {

class CArguments;
class CError;

// argv[0] names the program and the command ("vst3host info"), the rest are
// the command's words. "info <bundle>": factory, classes, busses,
// parameters, units and program lists.
int runInfoCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// "programs <bundle>": one line "N: name" per program of the first audio
// effect, N the number --program takes.
int runProgramsCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// "check <bundle>": the host conventions of Check.h, one line per finding;
// 1 when any is not kept.
int runCheckCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// For the commands in files of their own: the help's header, a failure's
// one line on err (answer 1), and the words checked (checkCommandLine: -1
// when they may go on, else the answer, 2 or 0 after the help).
extern const char* const kCommandHeader;
int failCommand(CError* report, std::FILE* err);
int checkCommandWords(CArguments& args, int argc, const char* const* argv, std::FILE* err);

// Dispatches argv ("vst3host <command> <words>") to the command it names;
// the list of commands goes to standard output for "-h" or "--help" (answer
// 0); no command, or a command without words, is a usage line on err and 2;
// an unknown command is one line on err and 2.
int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace zan
