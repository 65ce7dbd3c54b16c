#include "tests/core/LinkMovedAside.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Read only while gArmed holds true, set only while it holds false.
std::string gLink;
std::string gAside;
std::atomic<bool> gArmed{false};
std::atomic<int> gMoved{0};

} // namespace

namespace zantest {

void moveAsideForLookups(const std::string& path)
{
  gArmed.store(false);
  const size_t slash = path.rfind('/');
  gLink = path;
  gAside = path.substr(0, slash + 1) + ".aside-" + path.substr(slash + 1);
  gMoved.store(0);
  gArmed.store(true);
}

void stopMovingAside()
{
  gArmed.store(false);
}

int lookupsMovedAside()
{
  return gMoved.load();
}

} // namespace zantest

// On x86-64 with glibc 2.33 and later, the one symbol a call of fstatat
// references (fstatat64 is only an alias of it in the C library).
extern "C" int fstatat(int folder, const char* name, struct stat* status, int flags) noexcept
{
  using Lookup = int (*)(int, const char*, struct stat*, int);
  static const Lookup next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "fstatat"));
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  if ((flags & AT_SYMLINK_NOFOLLOW) != 0 || !gArmed.load())
    return next(folder, name, status, flags);
  const bool moved = std::rename(gLink.c_str(), gAside.c_str()) == 0;
  const int answer = next(folder, name, status, flags);
  const int error = errno;
  if (moved && std::rename(gAside.c_str(), gLink.c_str()) == 0)
    gMoved.fetch_add(1);
  errno = error;
  return answer;
}
