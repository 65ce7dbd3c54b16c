#include "Sources/Platform/X11/UriList.h"

#include <strings.h>

namespace zan {

namespace {

int hexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The decoded path of one line, or false.
bool localPath(const char* line, size_t n, std::string& path)
{
  constexpr size_t kScheme = 7; // "file://"
  if (n < kScheme || strncasecmp(line, "file://", kScheme) != 0)
    return false;
  size_t i = kScheme;
  size_t slash = i;
  while (slash < n && line[slash] != '/')
    ++slash;
  if (slash == n)
    return false;
  const size_t hostLength = slash - i;
  if (hostLength != 0 && !(hostLength == 9 && strncasecmp(line + i, "localhost", 9) == 0))
    return false; // another machine's file
  path.clear();
  for (i = slash; i < n; ++i) {
    char c = line[i];
    if (c == '%') {
      const int hi = i + 1 < n ? hexValue(line[i + 1]) : -1;
      const int lo = i + 2 < n ? hexValue(line[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        return false;
      c = char(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0')
      return false;
    path.push_back(c);
  }
  return true;
}

} // namespace

std::vector<std::string> parseUriList(const char* data, size_t size)
{
  std::vector<std::string> paths;
  std::string path;
  // Some sources end the text with a zero byte.
  while (size > 0 && data[size - 1] == '\0')
    --size;
  size_t start = 0;
  while (start < size && paths.size() < kMaxDropPaths) {
    size_t end = start;
    while (end < size && data[end] != '\n')
      ++end;
    size_t n = end - start;
    if (n > 0 && data[start + n - 1] == '\r')
      --n;
    if (n > 0 && data[start] != '#' && localPath(data + start, n, path))
      paths.push_back(path);
    start = end + 1;
  }
  return paths;
}

} // namespace zan
