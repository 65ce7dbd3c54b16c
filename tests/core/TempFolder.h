#pragma once
// A fresh folder under /tmp, removed with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zantest {

class TempFolder
{
public:
  TempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "zan-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      mPath = pattern;
  }
  ~TempFolder()
  {
    std::error_code ignored;
    if (!mPath.empty())
      std::filesystem::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return mPath; }

  // Writes bytes to a file of the folder and returns its path.
  std::string writeFile(const std::string& name, const std::string& bytes) const
  {
    const std::string file = mPath + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

private:
  std::string mPath;
};

} // namespace zantest
