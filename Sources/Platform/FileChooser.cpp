#include "Sources/Platform/FileChooser.h"

#include <cstring>

namespace zan {

bool parseChooserAnswer(const char* bytes, size_t size, bool multiSelect, std::vector<std::string>& paths)
{
  paths.clear();
  if (!bytes || size == 0 || std::memchr(bytes, 0, size) != nullptr)
    return false;
  std::string text(bytes, size);
  if (text.back() == '\n')
    text.pop_back();
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  for (const std::string& line : lines)
    if (line.empty() || line[0] != '/')
      return false;
  if (!multiSelect) {
    if (lines.size() != 1)
      return false;
    paths.push_back(lines[0]);
    return true;
  }
  // The folder of the first file, then every file's bare name.
  const size_t slash = lines[0].rfind('/');
  paths.push_back(lines[0].substr(0, slash));
  for (const std::string& line : lines) {
    const std::string name = line.substr(line.rfind('/') + 1);
    if (name.empty()) {
      paths.clear();
      return false;
    }
    paths.push_back(name);
  }
  return true;
}

} // namespace zan
