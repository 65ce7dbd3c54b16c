// Outside bytes as a dropped "text/uri-list": parsing ends cleanly, keeps at
// most the cap of paths, and every path is absolute and free of zero bytes.

#include "Sources/Platform/X11/UriList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<std::string> paths = zan::parseUriList(reinterpret_cast<const char*>(data), size);
  if (paths.size() > zan::kMaxDropPaths)
    std::abort();
  for (const std::string& p : paths)
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos)
      std::abort();
  return 0;
}
