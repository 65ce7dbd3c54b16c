#pragma once
// A program of the build, and the bundles it loads, copied for another user:
// the build tree may lie in a folder only its owner can enter (a checkout in
// root's home, or in a folder made by mktemp -d), where nobody, as which root
// runs a program through setpriv, reaches neither. The tools and the test
// bundles link only system libraries, so the copies run as the originals do.

#include "tests/core/TempFolder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zantest {

inline constexpr char kSetpriv[] = "/usr/bin/setpriv";

// setpriv's words that run program with words as nobody.
inline std::vector<std::string> wordsAsNobody(const std::string& program, const std::vector<std::string>& words)
{
  std::vector<std::string> all = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

// The copies live in a folder of their own under TMPDIR, which every user
// may search and read whatever the umask of the build (TMPDIR itself may
// still be closed: nobodyCannotEnter, tests/core/FileSystemFixtures.h), and
// go with the object.
class ProgramCopy
{
public:
  // bundles are folders, named without a trailing slash.
  explicit ProgramCopy(const std::string& program, const std::vector<std::string>& bundles = {})
  {
    namespace fs = std::filesystem;
    if (mFolder.path().empty())
      return;
    std::error_code failed;
    for (size_t i = 0; i < bundles.size() && !failed; ++i)
      fs::copy(bundles[i], copied(bundles[i]), fs::copy_options::recursive, failed);
    const std::string copy = copied(program);
    if (!failed)
      fs::copy_file(program, copy, failed);
    if (!failed)
      fs::permissions(mFolder.path(), fs::perms(0755), failed);
    for (auto entry = fs::recursive_directory_iterator(mFolder.path(), failed);
         !failed && entry != fs::recursive_directory_iterator(); entry.increment(failed)) {
      const bool runs = (entry->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      fs::permissions(entry->path(), fs::perms(entry->is_directory() || runs ? 0755 : 0644), failed);
    }
    if (!failed)
      mProgram = copy;
  }

  // The copy of the program; empty when a copy failed.
  const std::string& program() const { return mProgram; }
  // The copy of a bundle given.
  std::string bundle(const std::string& original) const { return copied(original); }
  const std::string& folder() const { return mFolder.path(); }

private:
  std::string copied(const std::string& original) const
  {
    return mFolder.path() + "/" + std::filesystem::path(original).filename().string();
  }

  TempFolder mFolder;
  std::string mProgram;
};

} // namespace zantest
