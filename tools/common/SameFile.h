#pragma once
// Whether two paths name one file: the same device and inode, links
// followed, so a symbolic link, a hard link or another spelling of a path
// all count. Header-only and free of the framework, so that the build's own
// tools (which link nothing of it) refuse to write over what they read.

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace zan {

inline bool isSameFile(const struct stat& first, const struct stat& second)
{
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// False when either is not there (a file not made yet replaces nothing).
inline bool isSameFile(const std::string& a, const std::string& b)
{
  struct stat first{}, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && isSameFile(first, second);
}

// For a build tool that writes output from input: one line on stderr and
// true when output is input itself.
inline bool refusesToReplace(const char* tool, const std::string& input, const std::string& output)
{
  if (!isSameFile(input, output))
    return false;
  std::fprintf(stderr, "%s: error: the output %s is the input %s itself, which writing would replace\n", tool,
               output.c_str(), input.c_str());
  return true;
}

} // namespace zan
