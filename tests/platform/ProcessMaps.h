#pragma once
// Whether a file is mapped into this process (/proc/self/maps): a module
// that a test unloaded must be gone from it.

#include <fstream>
#include <string>

namespace zantest {

inline bool isMapped(const std::string& path)
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(path) != std::string::npos)
      return true;
  return false;
}

} // namespace zantest
