/*
 * Loads a bundle's module as a host does, makes an instance of its first audio effect class and
 * moves that instance's component state between it and a file. runStateCommand checks all of its
 * words first: the action, the program word, a clash of the output with the module, and a closed
 * standard input. For load it reads the whole file before the module is loaded. It then makes the
 * instance; save may select a program through the controller, while load hands the bytes to
 * setState. Both then read the state back through saveState. Wrong words exit with 2, refusals and
 * file failures with 1, and the instance is destroyed before the module unloads.
 */
#include "tools/vst3host/State.h"

#include "Sources/Core/Runtime/Arguments.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileReader.h"
#include "tools/common/CommandLine.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/StandardStreams.h"
#include "tools/common/UserFiles.h"
#include "tools/common/Utf8Text.h"
#include "tools/vst3host/Commands.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Programs.h"
#include "vst3/helpers/Names.h"

#include <cstring>
#include <vector>

#include <unistd.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

// Asks the component to write its state into an empty memory stream; bytes is replaced only when
// getState answers kResultOk, otherwise the error names the result it gave.
CError* saveState(CVst3Instance& instance, std::vector<uint8_t>& bytes)
{
  IPtr<CMemoryStream> stream = owned(new CMemoryStream);
  const tresult result = instance.component()->getState(stream.get());
  if (result != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CState_GetState getState answered %1.", CString(resultName(result)));
  bytes = stream->bytes();
  return nullptr;
}

} // namespace

// Larger files are no state this host hands over.
constexpr int64_t kMaxStateBytes = int64_t(256) << 20;

// Returns "" on success or a one-line reason. bytes is cleared first and then filled in 32 KiB
// chunks until readAvailable reports 0 bytes. The size limit is tested after each chunk, so memory
// holds at most one chunk past 256 MiB before the refusal.
std::string readStateFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  CFileReader file;
  if (CError* e = file.open(utf8String(path), false))
    return inputFailure(path, e);
  bytes.clear();
  uint8_t chunk[32768];
  for (;;) {
    int32_t got = int32_t(sizeof chunk);
    if (CError* e = file.readAvailable(chunk, got))
      return inputFailure(path, e);
    if (got == 0)
      break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (int64_t(bytes.size()) > kMaxStateBytes)
      return "the state file " + path + " is larger than 256 MiB";
  }
  // No effect's state is empty: setState would keep the state it has.
  return bytes.empty() ? "the state file " + path + " is empty" : std::string();
}

// Only "*" is checked, and only against a closed standard input; any other path is left to
// readStateFile.
std::string refusedStateInput(const std::string& path)
{
  // A closed one holds /dev/null, which would read as an empty state.
  if (path == "*" && standardStreamWasClosed(STDIN_FILENO))
    return "the standard input is closed: * reads the state from it";
  return std::string();
}

// Any answer other than kResultOk counts as a refusal; the message names the file the bytes came
// from, not the result.
std::string giveStateFile(CVst3Instance& instance, const std::vector<uint8_t>& bytes, const std::string& path)
{
  IPtr<CMemoryStream> stream = owned(new CMemoryStream(bytes));
  const tresult result = instance.component()->setState(stream.get());
  return result == kResultOk ? std::string() : "the plug-in refused the state in " + path;
}

// Returns the process exit code: 0 on success, 2 for words the command refuses, 1 for an
// unreadable, refused or unwritten state file, or failCommand's answer for an error.
int runStateCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  CArguments args(kCommandHeader,
                  CString("Loads a VST3 bundle as a host does and exchanges the state of its first audio effect with "
                          "a file. save: a fresh instance's state into the file. load: the file's bytes into a fresh "
                          "instance's setState, then its state saved again and compared with them. ") +
                      kFileNamesHelp);
  const auto* action = args.addPositional("action", 0, "save or load.");
  const auto* bundle = args.addPositional("bundle", CArguments::kFolder, "The bundle, a folder <name>.vst3.");
  const auto* file = args.addPositional("file", CArguments::kFile,
                                        "The state file. load: * reads the state from the standard input (a pipe "
                                        "or a file); save: * is a file of that name.");
  const auto* program = args.addOption("p", "program", 0,
                                       "save: the program selected first, by its number or its name (letter case "
                                       "ignored) as vst3host programs lists them; -1: the state a fresh instance "
                                       "starts in.",
                                       "-1");
  args.setWords(argc, argv);
  if (const int answer = checkCommandWords(args, argc, argv, err); answer >= 0)
    return answer;
  const CString& verb = args.wordOf(action);
  const bool saving = verb == "save";
  if (!saving && verb != "load") {
    std::fprintf(err, "vst3host: the action is save or load, not \"%s\"\n", utf8Text(verb).c_str());
    return 2;
  }
  const std::string programWord = utf8Text(program->text());
  int32_t programIndex = -1;
  bool programByName = false;
  const std::string programRefusal = parseProgramWord(programWord, programIndex, programByName);
  if (!programRefusal.empty()) {
    std::fprintf(err, "vst3host: %s\n", programRefusal.c_str());
    return 2;
  }
  // The option's default "-1" is expected to leave index -1 and not by name, so this refuses only
  // a program the user actually gave.
  if (!saving && (programByName || programIndex != -1)) {
    std::fprintf(err, "vst3host: --program goes with save; load takes the program the file holds\n");
    return 2;
  }
  const CString& path = args.wordOf(file);
  const std::string pathText = utf8Text(path);

  const std::string bundlePath = utf8Text(args.wordOf(bundle));
  if (saving) {
    // Before anything is read or written.
    const std::string clash = refusedOutput(
        pathText, {{"the bundle's module", CVst3Module::libraryPathOf(bundlePath)}}, EStar::kFileName);
    if (!clash.empty()) {
      std::fprintf(err, "vst3host: cannot write %s: %s\n", pathText.c_str(), clash.c_str());
      return 2;
    }
  }
  if (const std::string closed = saving ? std::string() : refusedStateInput(pathText); !closed.empty()) {
    std::fprintf(err, "vst3host: %s\n", closed.c_str());
    return 2;
  }
  std::vector<uint8_t> given;
  // Reading here, before the module loads, lets an unreadable or empty file fail with 1 without
  // loading the bundle at all.
  if (!saving) {
    const std::string unread = readStateFile(pathText, given);
    if (!unread.empty()) {
      std::fprintf(err, "vst3host: %s\n", unread.c_str());
      return 1;
    }
  }
  // Before the module loads, so a handler of its own stays its own
  // (InterruptCleanup.h).
  if (saving)
    takeOverInterrupts();
  IPtr<CHostApplication> host = owned(new CHostApplication);
  CVst3Module module;
  if (CError* e = module.load(bundlePath, host->unknownCast()))
    return failCommand(e, err);
  TUID cid{};
  CVst3Instance instance;
  CError* e = findFirstEffectClass(module.factory(), cid);
  if (!e)
    e = instance.create(module.factory(), cid, host->unknownCast());
  int answer = 0;
  std::vector<uint8_t> state;
  std::string wrongLine;
  // A name can only be looked up in the instance's unit info, so this waits until the instance
  // exists; findProgram sets programIndex when the name is found.
  if (!e && programByName) {
    if (CError* unnamed = findProgram(instance.unitInfo(), programWord, programIndex))
      wrongLine = refusedProgramName(programWord, unnamed);
  }
  // A negative programCount is taken as an unknown count, and then a number is not checked against
  // it.
  if (!e && wrongLine.empty() && programIndex >= 0) {
    const int32_t programs = programCount(instance.controller());
    if (programs >= 0 && programIndex >= programs)
      wrongLine = refusedProgramNumber(programIndex, programs);
  }
  // A wrong program name or number is a word error, so it exits with 2 after tearing down the
  // instance and the module.
  if (!wrongLine.empty()) {
    std::fprintf(err, "vst3host: %s\n", wrongLine.c_str());
    instance.destroy();
    module.unload();
    return 2;
  }
  // The program is selected through the controller before getState, so the saved state reflects
  // that program.
  if (!e && saving && programIndex != -1)
    e = selectProgram(instance.controller(), programIndex);
  std::string refused;
  if (!e && !saving)
    refused = giveStateFile(instance, given, pathText);
  // On load this runs after setState, so state holds what the plug-in reports after taking the
  // file; it is compared with given below.
  if (!e && refused.empty())
    e = saveState(instance, state);
  std::string unwritten;
  // The file is written only once a state was obtained; a failure leaves a reason in unwritten
  // instead of an error.
  if (!e && refused.empty() && saving)
    unwritten = replaceWholeFile(pathText, state, EStar::kFileName);
  if (e) {
    answer = failCommand(e, err);
  } else if (!refused.empty() || !unwritten.empty()) {
    // At most one of refused and unwritten can be non-empty: refused is set only by load and
    // unwritten only by save, so joining them prints whichever one applies.
    std::fprintf(err, "vst3host: %s\n", (refused + unwritten).c_str());
    answer = 1;
  } else if (saving) {
    std::fprintf(out, "%s: %zu bytes of state\n", pathText.c_str(), state.size());
  } else {
    std::fprintf(out, "%s: %zu bytes taken; saved again, the state is %s\n", pathText.c_str(), given.size(),
                 state == given ? "the same" : "different");
  }
  // Output is flushed before the plug-in is torn down, so the result line is out even if destroy
  // or unload misbehaves.
  std::fflush(out);
  instance.destroy();
  module.unload();
  return answer;
}

} // namespace zan
