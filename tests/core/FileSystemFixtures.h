#pragma once
// File-system fixtures the writers' tests share: links that no lookup gets
// through.

#include <filesystem>
#include <string>

namespace zantest {

// name and name + "-back", each a link to the other.
inline void makeLinkLoop(const std::string& folder, const std::string& name)
{
  std::filesystem::create_symlink(name + "-back", folder + "/" + name);
  std::filesystem::create_symlink(name, folder + "/" + name + "-back");
}

// name, then name + "-1" … name + "-<links - 1>", each a link to the next,
// the last to file (relative to folder).
inline void makeLinkChain(const std::string& folder, const std::string& name, int links, const std::string& file)
{
  for (int i = 0; i < links; ++i)
    std::filesystem::create_symlink(i + 1 < links ? name + "-" + std::to_string(i + 1) : file,
                                    folder + "/" + (i == 0 ? name : name + "-" + std::to_string(i)));
}

} // namespace zantest
