#pragma once
// The command line of a tool: a report's message as the tool's one line, and
// the answer to words CArguments refused. Main thread of a program.

#include "Sources/Core/Runtime/Error.h"

#include <cstdio>
#include <string>

namespace zan {

class CArguments;

// The first line of a report (its message) in UTF-8 without the line end;
// the report is destroyed.
std::string takeFirstLine(CError* report);

// The version and year both tools' help headers show (CArguments).
constexpr const char* kToolsVersion = "1.7.0";
constexpr const char* kToolsHeader = "v1.7.0 2026";

// What both tools answer before their words are parsed: "--version" alone
// prints "<program> <version>" on out (0); no words at all print the usage
// line on err (2, a wrong command line). -1: neither, the words go on.
int answerBareCommandLine(int argc, const char* const* argv, const char* program, const char* usage, std::FILE* out,
                          std::FILE* err);

// A command line without words, a usage error: "Usage: <program> <usage>"
// and how to get the help, on err; answers 2.
int refuseNoWords(const char* program, const char* usage, std::FILE* err);

// The line refusing a program number that is not one of count programs
// (the tool answers 2): "--program N does not exist; the programs are 0–M".
std::string refusedProgramNumber(int64_t program, int32_t count);

// Words CArguments refused: "<program>: <message>" on err and 2 (a path the
// shell split at its spaces gets a hint to quote it), or, when it
// printed the help instead (a report without message), 0 when the words
// asked for it ("-h", "--help") and 2 when none were given. The report is
// destroyed.
int refuseArguments(CError* report, int argc, const char* const* argv, const char* program, std::FILE* err);

// args.check() on the argv its words were set from: -1 when the words may
// go on. Else what the tool answers: after the help, as refuseArguments
// answers; for a word naming a file or folder (CArguments::fileArgumentAt)
// whose own bytes are not UTF-8, one line on err, "<program>: the name
// given as <argument> is not UTF-8: <name>" (FileNameBytes.h), and 2, before
// any other fault of the words (the lenient decoding may have misread
// them); else refuseArguments' answer to the fault. So every name the tool
// takes reaches the system as given.
int checkCommandLine(CArguments& args, int argc, const char* const* argv, const char* program, std::FILE* err);

// What the help of every command of both tools says of file names.
extern const char* const kFileNamesHelp;

} // namespace zan
