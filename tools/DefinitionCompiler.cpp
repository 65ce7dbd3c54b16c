// Compiles an authored definition document into the precompiled form that
// the runtime loads (resources/README.md describes both).
//
//   zan_defc <document.xml> <output>
//
// Errors go to standard error as "file:line: error: ..."; nothing is written then.

#include "tools/common/FileNameBytes.h"
#include "tools/common/SameFile.h"
#include "tools/definitions/DefinitionBinary.h"
#include "tools/definitions/DefinitionText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Exits with 2 on usage or name errors and 1 on read, parse or write errors.
int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: zan_defc <document.xml> <output>\n");
    return 2;
  }
  // Both names are checked before anything is read or written.
  if (zan::refusesNonUtf8Name("zan_defc", "<document.xml>", argv[1]) ||
      zan::refusesNonUtf8Name("zan_defc", "<output>", argv[2]))
    return 2;
  const std::string source = argv[1];
  // Refuses when zan::refusesToReplace finds that the output would replace the source.
  if (zan::refusesToReplace("zan_defc", source, argv[2]))
    return 2;
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", source.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zandef::DefinitionNode top;
  std::vector<uint8_t> bytes;
  std::string error;
  // Parses, then encodes, stopping at the first failure; the error comes back already formatted
  // and is printed unchanged.
  if (!zandef::parseDefinitionText(text, source, top, error) || !zandef::encodeDefinition(top, source, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  // Written beside the output, then renamed over it, so an existing output is never left
  // half-written.
  const std::string temporary = output + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checked after the write, so this catches a failed open as well as a failed write.
    if (!out) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", temporary.c_str());
      return 1;
    }
  }
  // The rename replaces the output in one step.
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "%s: error: cannot replace the file\n", output.c_str());
    return 1;
  }
  return 0;
}
