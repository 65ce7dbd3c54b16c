/*
 * Turns a tool's command line into its exit answer. answerBareCommandLine handles "--version" and
 * an empty command line before any parsing. checkCommandLine runs CArguments' check and refuses a
 * non-UTF-8 file name first, then hands any other report to refuseArguments. refuseArguments
 * prints the report's first line, with a quoting hint when the shell split a path, or, after the
 * help was printed, answers 0 only when -h or --help was given.
 */
#include "tools/common/CommandLine.h"

#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "tools/common/FileNameBytes.h"
#include "tools/common/Utf8Text.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace zan {

std::string takeFirstLine(CError* report)
{
  CString text;
  CError::takeText(report, text, false);
  const CByteBuffer utf8 = text.toUTF8();
  std::string line(utf8.chars(), utf8.size());
  // Trailing line ends and zero bytes are dropped, so "Bad option\n" becomes "Bad option"; an
  // empty result is what refuseArguments reads as the help having been printed.
  while (!line.empty() && (line.back() == '\n' || line.back() == 0))
    line.pop_back();
  return line;
}

std::string refusedProgramNumber(int64_t program, int32_t count)
{
  const std::string line = "--program " + std::to_string(program) + " does not exist; ";
  // Program 5 with count 3 gives "--program 5 does not exist; the programs are 0–2"; with count 0
  // it gives "there are none".
  return line + (count > 0 ? "the programs are 0\u2013" + std::to_string(count - 1) : std::string("there are none"));
}

namespace {

// A path the shell split at its spaces: consecutive words that, joined by
// one space each, name an existing folder or file. The shortest such run
// that ends at the latest word; empty when none does.
std::string splitPath(int argc, const char* const* argv)
{
  // The outer loop starts at the latest word, and the inner loop grows the run leftward, stopping
  // at a word that starts with '-' or at argv[1]. Words "x My Docs" where "My Docs" exists: last=3
  // and first=2 join "My Docs", which is returned.
  for (int last = argc - 1; last > 1; --last) {
    std::string joined = argv[last];
    for (int first = last - 1; first >= 1 && argv[first][0] != '-'; --first) {
      joined = std::string(argv[first]) + " " + joined;
      std::error_code ignored;
      if (std::filesystem::exists(joined, ignored))
        return joined;
    }
  }
  return std::string();
}

} // namespace

int answerBareCommandLine(int argc, const char* const* argv, const char* program, const char* usage, std::FILE* out,
                          std::FILE* err)
{
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "%s %s\n", program, kToolsVersion);
    return 0;
  }
  if (argc < 2)
    return refuseNoWords(program, usage, err);
  return -1;
}

int refuseNoWords(const char* program, const char* usage, std::FILE* err)
{
  std::fprintf(err, "Usage: %s %s\n%s --help describes them\n", program, usage, program);
  return 2;
}

int refuseArguments(CError* report, int argc, const char* const* argv, const char* program, std::FILE* err)
{
  std::string line = takeFirstLine(report);
  // The help went to standard output; the line must not overtake it.
  std::fflush(stdout);
  if (!line.empty()) {
    // rfind at position 0 is a prefix test, so only a "Too many arguments" message searches for a
    // split path.
    const std::string split = line.rfind("Too many arguments", 0) == 0 ? splitPath(argc, argv) : std::string();
    if (!split.empty())
      line += " Quote a path that holds a space: \"" + split + "\"";
    std::fprintf(err, "%s: %s\n", program, line.c_str());
    return 2;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
      return 0;
  return 2;
}

const char* const kFileNamesHelp = "File and folder names are taken as their bytes, which must be UTF-8, except "
                                   "that a \\ is read as / and blanks at either end are dropped.";

int checkCommandLine(CArguments& args, int argc, const char* const* argv, const char* program, std::FILE* err)
{
  CError* report = args.check();
  // A report without lines, or with an empty first line, means the help was printed, which skips
  // the UTF-8 check of the names.
  const bool helpShown = report && (report->lines().isEmpty() || report->lines()[0].isEmpty());
  for (int i = 1; i < argc && !helpShown; ++i) {
    bool afterName = false;
    const CString argument = args.fileArgumentAt(i, &afterName);
    // Words that name no file, or whose bytes are already valid UTF-8, need nothing.
    if (argument.isEmpty() || isUtf8(argv[i]))
      continue;
    // The name alone: after "--name=" or "-x" (ASCII, as the names are).
    const char* name = argv[i] + std::strspn(argv[i], " \t");
    // For "--out=x" the name starts after '=', and for "-ox" after the two option characters;
    // otherwise the word is kept whole.
    if (afterName && std::strncmp(name, "--", 2) == 0)
      name = std::strchr(name, '=') ? std::strchr(name, '=') + 1 : name;
    else if (afterName && std::strlen(name) >= 2)
      name += 2;
    name += std::strspn(name, " \t");
    // The report is destroyed here because refuseArguments, which would otherwise take it, is not
    // called on this path.
    CError::destroy(report);
    std::fprintf(err, "%s\n", notUtf8Line(program, utf8Text(argument), name).c_str());
    return 2;
  }
  return report ? refuseArguments(report, argc, argv, program, err) : -1;
}

} // namespace zan
