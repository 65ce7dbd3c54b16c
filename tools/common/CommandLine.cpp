#include "tools/common/CommandLine.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cstring>

namespace zan {

std::string takeFirstLine(CError* report)
{
  CString text;
  CError::takeText(report, text, false);
  const CByteBuffer utf8 = text.toUTF8();
  std::string line(utf8.chars(), utf8.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == 0))
    line.pop_back();
  return line;
}

int refuseArguments(CError* report, int argc, const char* const* argv, const char* program, std::FILE* err)
{
  const std::string line = takeFirstLine(report);
  // The help went to standard output; the line must not overtake it.
  std::fflush(stdout);
  if (!line.empty()) {
    std::fprintf(err, "%s: %s\n", program, line.c_str());
    return 2;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
      return 0;
  return 2;
}

} // namespace zan
