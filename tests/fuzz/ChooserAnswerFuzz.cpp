// Outside bytes as a file chooser's answer: parsing ends cleanly, and what it
// accepts has the shape the file dialog relies on (one absolute path, or a
// folder followed by bare names). The first byte picks multiple selection.

#include "Sources/Platform/FileChooser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const bool multi = (data[0] & 1) != 0;
  std::vector<std::string> paths;
  const bool ok = zan::parseChooserAnswer(reinterpret_cast<const char*>(data + 1), size - 1, multi, paths);
  if (!ok) {
    if (!paths.empty())
      std::abort();
    return 0;
  }
  for (const std::string& p : paths)
    if (p.find('\0') != std::string::npos || p.find('\n') != std::string::npos)
      std::abort();
  if (!multi && (paths.size() != 1 || paths[0][0] != '/'))
    std::abort();
  if (multi) {
    if (paths.size() < 2 || (!paths[0].empty() && paths[0][0] != '/'))
      std::abort();
    for (size_t i = 1; i < paths.size(); ++i)
      if (paths[i].empty() || paths[i].find('/') != std::string::npos)
        std::abort();
  }
  return 0;
}
