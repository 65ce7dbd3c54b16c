/*
 * Dispatches the vst3host command line to one command in a table and runs the commands whose only
 * word is a bundle. runVst3Host handles bare command lines and help itself. It then finds the
 * command named by argv[1] in kCommands and rebuilds argv so that argv[0] reads "<program>
 * <command>" and the rest are the command's words. info, programs and check go through
 * runOnBundle, which parses the bundle word, loads the module with a new host application, runs a
 * body on the factory, prints the body's text and unloads the module. A failure prints the first
 * line of its CError on err and answers 1.
 */
#include "tools/vst3host/Commands.h"

#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/Error.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Utf8Text.h"
#include "tools/vst3host/Check.h"
#include "tools/vst3host/CheckFindings.h"
#include "tools/vst3host/Editor.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Info.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Programs.h"
#include "tools/vst3host/Render.h"
#include "tools/vst3host/State.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace zan {

namespace {

// The help's header: version, then the year of the copyright line.
constexpr const char* kHeader = kToolsHeader;

// One row of the command table: the name is matched against argv[1], the usage words and
// description feed the usage and help lines, and run gets the remaining words.
struct CCommand
{
  const char* name;
  const char* usage; // its words, for the usage line
  const char* description;
  // Takes the argv that runVst3Host rebuilt, whose argv[0] names the program and the command;
  // answers 0 when done, 1 on failure, 2 for a wrong command line.
  int (*run)(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
};

// runVst3Host searches these rows in order and printCommands prints them in this order, so a name
// listed twice would only ever reach its first row.
const CCommand kCommands[] = {
    {"info", "<bundle>", "Prints the factory, the classes and each effect's busses, parameters, units and programs.",
     &runInfoCommand},
    {"programs", "<bundle>", "Lists an effect's programs with the numbers --program takes.", &runProgramsCommand},
    {"render", "<bundle> <output> [options]",
     "Renders a WAV file or a built-in signal through an effect, with any program or a saved state, into a 32-bit "
     "float WAV file.",
     &runRenderCommand},
    {"check", "<bundle>",
     "Checks the conventions hosts rely on: the factory, the classes, the busses, processing at rates from 22050 to "
     "384000 Hz and blocks from 1 to 4096 frames, the parameters, the state and the bus arrangements.",
     &runCheckCommand},
    {"state", "save|load <bundle> <file> [options]",
     "Saves an effect's state into a file, or loads one into it and saves it again.", &runStateCommand},
    {"editor", "<bundle> [options]",
     "Shows an effect's editor in a window of its own, or writes its first frame into a PNG file.", &runEditorCommand},
};

// The command list, on standard output.
void printCommands()
{
  std::printf("Usage: vst3host <command> <words>\n\n");
  CArguments::printParagraph("Loads a VST3 bundle in process as a host does.", false, true);
  CArguments::printParagraph("* Commands:", false, false);
  for (const CCommand& command : kCommands)
    CArguments::printParagraph(CString(command.name) + ": " + command.description, true, false);
  std::printf("\n");
  CArguments::printParagraph(kFileNamesHelp, false, true);
  CArguments::printParagraph("vst3host <command> --help describes the command's words.", false, false);
  std::fflush(stdout);
}

// The report's first line, then the report is gone.
int fail(CError* report, std::FILE* err)
{
  // Every report answers 1, the failure answer that every command shares.
  std::fprintf(err, "vst3host: %s\n", takeFirstLine(report).c_str());
  return 1;
}

} // namespace

namespace {

// What a command does with a loaded bundle: appends its text and answers 0
// or 1 (after one line on err).
using CBundleBody = int (*)(IPluginFactory* factory, FUnknown* host, std::string& text, std::FILE* err);

// The commands whose one word is a bundle: loaded as a host does, the body
// run on its factory, the text printed, the bundle unloaded.
int runOnBundle(int argc, const char* const* argv, std::FILE* out, std::FILE* err, const char* description,
                CBundleBody body)
{
  // The bundle is the command's only positional word; the description and the shared file-name
  // help make up the command's --help text.
  CArguments args(kHeader, CString(description) + " " + kFileNamesHelp);
  const CArguments::CPositional* bundle =
      args.addPositional("bundle", CArguments::kFolder, "The bundle, a folder <name>.vst3.");
  args.setWords(argc, argv);
  // A non-negative answer (0 after the help, 2 for a wrong command line) ends the command before
  // anything is loaded; a negative one lets it go on.
  if (const int answer = checkCommandWords(args, argc, argv, err); answer >= 0)
    return answer;

  // host is declared before module, so it is released only after the module's destructor has run.
  IPtr<CHostApplication> host = owned(new CHostApplication);
  CVst3Module module;
  if (CError* e = module.load(utf8Text(args.wordOf(bundle)), host->unknownCast()))
    return fail(e, err);
  std::string text;
  // The text is printed even when the body fails, so check's findings still reach out; the body
  // has already written its one line to err.
  const int answer = body(module.factory(), host->unknownCast(), text, err);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  // Unloaded only after the body returns, so every object the body made from the factory must be
  // released by then.
  module.unload();
  return answer;
}

} // namespace

int runInfoCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  return runOnBundle(argc, argv, out, err,
                     "Loads a VST3 bundle as a host does and prints what a host learns of it without processing: "
                     "the factory, its classes, and for each audio effect its busses, parameters, units and program "
                     "lists.",
                     [](IPluginFactory* factory, FUnknown* host, std::string& text, std::FILE* errors) {
                       // A lambda without captures converts to the CBundleBody function pointer;
                       // its failure line goes to errors, the err that runOnBundle passes through.
                       CError* e = printInfo(factory, host, text);
                       return e ? fail(e, errors) : 0;
                     });
}

int runProgramsCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  return runOnBundle(argc, argv, out, err,
                     "Loads a VST3 bundle as a host does and lists the programs of its first audio effect, one line "
                     "each: the number that --program takes, a colon and the name.",
                     [](IPluginFactory* factory, FUnknown* host, std::string& text, std::FILE* errors) {
                       CError* e = printPrograms(factory, host, text);
                       return e ? fail(e, errors) : 0;
                     });
}

int runCheckCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  return runOnBundle(argc, argv, out, err,
                     "Loads a VST3 bundle as a host does and checks the conventions real hosts rely on when they "
                     "scan, instantiate and run it: the factory record, every class record, each audio effect's "
                     "busses, processing at rates from 22050 to 384000 Hz with blocks from 1 to 4096 frames, its "
                     "parameters, its state and its bus arrangements. One line per finding; fails when any does.",
                     [](IPluginFactory* factory, FUnknown* host, std::string& text, std::FILE* errors) {
                       // The answer depends on failures alone, while the summary line counts the
                       // findings in the text. With 40 held and 2 failed, the text ends "42
                       // checks: 40 held, 2 failed", and when failures is 2, err gets "2
                       // conventions not kept" and the answer is 1.
                       const int failures = checkConventions(factory, host, text);
                       const CFindingCount count = countFindings(text);
                       text += std::to_string(count.held + count.failed) + " checks: " + std::to_string(count.held) +
                               " held, " + std::to_string(count.failed) + " failed\n";
                       if (failures == 0)
                         return 0;
                       // The plural s is dropped when failures is 1: "1 convention not kept".
                       std::fprintf(errors, "vst3host: %d convention%s not kept\n", failures,
                                    failures == 1 ? "" : "s");
                       return 1;
                     });
}

const char* const kCommandHeader = kHeader;

// Lets the commands defined in other files share the fail helper, which sits in an anonymous
// namespace here.
int failCommand(CError* report, std::FILE* err)
{
  return fail(report, err);
}

int checkCommandWords(CArguments& args, int argc, const char* const* argv, std::FILE* err)
{
  // The shared command-line check names the program vst3host in its messages.
  return checkCommandLine(args, argc, argv, "vst3host", err);
}

int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  // Handles argv without a command word and answers it with a non-negative value; only a negative
  // answer goes on, and argv[1] is read only after that.
  const int bare = answerBareCommandLine(argc, argv, "vst3host", "<command> <words>", out, err);
  if (bare >= 0)
    return bare;
  // Help is checked before the table lookup, so "-h" is not reported as an unknown command.
  if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    printCommands();
    return 0;
  }
  for (const CCommand& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0)
      continue;
    // Without its words the command would print its help on standard
    // output; a usage error goes to err.
    if (argc == 2)
      return refuseNoWords((std::string("vst3host ") + command.name).c_str(), command.usage, err);
    // The command's help names it after the program.
    const std::string program = std::string(argv[0] ? argv[0] : "vst3host") + " " + command.name;
    // For "vst3host render in.wav out.wav" the words become {"vst3host render", "in.wav",
    // "out.wav"}, so argc 4 becomes 3.
    std::vector<const char*> words{program.c_str()};
    words.insert(words.end(), argv + 2, argv + argc);
    // words only points into program and argv, and both outlive this call.
    return command.run(int(words.size()), words.data(), out, err);
  }
  // An unknown name answers 2, the same as any other wrong command line.
  std::fprintf(err, "vst3host: unknown command \"%s\"; vst3host --help lists them\n", argv[1]);
  return 2;
}

} // namespace zan
