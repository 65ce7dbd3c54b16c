#include "tools/vst3host/Commands.h"

#include "Sources/Core/Runtime/Error.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Info.h"
#include "tools/vst3host/Module.h"

#include <cstring>

using namespace Steinberg;

namespace zan {

namespace {

struct CCommand
{
  const char* name;
  const char* words;
  const char* description;
  int (*run)(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);
};

const CCommand kCommands[] = {
    {"info", "<bundle>", "Prints the factory, the classes and each effect's busses, parameters, units and programs.",
     &runInfoCommand},
};

void printUsage(std::FILE* to)
{
  std::fprintf(to, "Usage: vst3host <command> <words>\n\nLoads a VST3 bundle in process as a host does.\n\n");
  for (const CCommand& command : kCommands)
    std::fprintf(to, "  %s %s\n      %s\n", command.name, command.words, command.description);
}

// The report's first line, then the report is gone.
int fail(CError* report, std::FILE* err)
{
  std::fprintf(err, "vst3host: %s\n", takeFirstLine(report).c_str());
  return 1;
}

} // namespace

int runInfoCommand(const std::vector<std::string>& words, std::FILE* out, std::FILE* err)
{
  if (words.size() != 1) {
    std::fprintf(err, "vst3host: info takes one bundle\n");
    return 2;
  }
  IPtr<CHostApplication> host = owned(new CHostApplication);
  CVst3Module module;
  if (CError* e = module.load(words[0], host->unknownCast()))
    return fail(e, err);
  std::string text;
  CError* e = printInfo(module.factory(), host->unknownCast(), text);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  module.unload();
  return e ? fail(e, err) : 0;
}

int runVst3Host(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    printUsage(argc < 2 ? err : out);
    return argc < 2 ? 2 : 0;
  }
  for (const CCommand& command : kCommands)
    if (std::strcmp(argv[1], command.name) == 0)
      return command.run(std::vector<std::string>(argv + 2, argv + argc), out, err);
  std::fprintf(err, "vst3host: unknown command \"%s\"\n", argv[1]);
  printUsage(err);
  return 2;
}

} // namespace zan
