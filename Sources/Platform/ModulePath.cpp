#include "Sources/Platform/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace zan {

const char kModuleAuthorName[] = "The Brindlehall Plus developers";

namespace {

// Length of the folder part of path[0, end): up to the last "/" before end,
// not counting it; -1 when there is none.
long folderEnd(const char* path, long end)
{
  for (long i = end - 1; i >= 0; --i)
    if (path[i] == '/')
      return i;
  return -1;
}

bool endsWith(const char* path, long end, const char* suffix)
{
  const long n = long(std::strlen(suffix));
  return end >= n && std::memcmp(path + end - n, suffix, size_t(n)) == 0;
}

} // namespace

bool findModuleBundlePath(const void* address, char* out, size_t size)
{
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname)
    return false;
  // The linker keeps the name it was given; a relative one (a program started
  // as "./name", a module opened by a relative path) is made absolute from
  // the working folder, which is where it was found unless it changed since.
  char resolved[PATH_MAX];
  const char* path = info.dli_fname;
  if (path[0] != '/') {
    if (!realpath(path, resolved))
      return false;
    path = resolved;
  }
  const long objectFolder = folderEnd(path, long(std::strlen(path)));
  if (objectFolder < 0)
    return false;
  long result = objectFolder;
  // <bundle>.vst3/Contents/<arch>/<name>.so
  const long contents = folderEnd(path, objectFolder);
  if (contents > 0 && endsWith(path, contents, "/Contents")) {
    const long bundle = contents - long(std::strlen("/Contents"));
    if (endsWith(path, bundle, ".vst3"))
      result = bundle;
  }
  if (result == 0)
    result = 1; // the file-system root keeps its "/"
  if (size_t(result) + 1 > size)
    return false;
  std::memcpy(out, path, size_t(result));
  out[result] = 0;
  return true;
}

} // namespace zan
