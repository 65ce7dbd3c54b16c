#include "tools/vst3host/Commands.h"

#include "Sources/Core/Runtime/Arguments.h"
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

// Words wrapped before column 80 (standard output), then a line end; an
// indented paragraph has every line indented by two blanks.
void printParagraph(const char* text, bool indent)
{
  int32_t column = 0;
  for (const char* word = text; *word;) {
    const char* end = std::strchr(word, ' ');
    const size_t length = end ? size_t(end - word) : std::strlen(word);
    CString piece(indent && column == 0 ? "  " : "");
    piece.appendBytes(word, int32_t(length));
    CArguments::printWord(piece, column, indent);
    word += length;
    while (*word == ' ')
      ++word;
  }
  std::printf("\n");
}

// The usage goes to standard output.
void printUsage()
{
  std::printf("Usage: vst3host <command> <words>\n\n");
  printParagraph("Loads a VST3 bundle in process as a host does.", false);
  for (const CCommand& command : kCommands) {
    std::printf("\n%s %s\n", command.name, command.words);
    printParagraph(command.description, true);
  }
  std::fflush(stdout);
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
    printUsage();
    return argc < 2 ? 2 : 0;
  }
  for (const CCommand& command : kCommands)
    if (std::strcmp(argv[1], command.name) == 0)
      return command.run(std::vector<std::string>(argv + 2, argv + argc), out, err);
  std::fprintf(err, "vst3host: unknown command \"%s\"; vst3host --help lists them\n", argv[1]);
  return 2;
}

} // namespace zan
