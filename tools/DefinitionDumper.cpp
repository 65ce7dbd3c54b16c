// Prints precompiled definition data as the canonical authored text, for
// tests and for looking into a build's resources.
//
//   zan_defdump <compiled>

#include "tools/common/FileNameBytes.h"
#include "tools/definitions/DefinitionBinary.h"
#include "tools/definitions/DefinitionText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  // Exits with 2 on usage or name errors and 1 on read or decode errors.
  if (argc != 2) {
    std::fprintf(stderr, "usage: zan_defdump <compiled>\n");
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_defdump", "<compiled>", argv[1]))
    return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot read the file\n", argv[1]);
    return 1;
  }
  // The whole file is read as bytes; an empty file reaches the decoder with size 0.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zandef::DefinitionNode top;
  std::string error;
  if (!zandef::decodeDefinition(bytes.data(), bytes.size(), top, error)) {
    // The decoder's message carries no file name, so it is prefixed here.
    std::fprintf(stderr, "%s: error: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string text = zandef::printDefinitionText(top);
  // The text goes to standard output unchanged, with no newline added.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
