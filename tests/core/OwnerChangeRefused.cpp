#include "tests/core/OwnerChangeRefused.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<int> gError{0};
std::atomic<int> gRefused{0};

} // namespace

namespace zantest {

void refuseOwnerChanges(int error)
{
  gRefused.store(0);
  gError.store(error);
}

void allowOwnerChanges()
{
  gError.store(0);
}

int ownerChangesRefused()
{
  return gRefused.load();
}

} // namespace zantest

extern "C" int fchown(int file, uid_t owner, gid_t group) noexcept
{
  using Change = int (*)(int, uid_t, gid_t);
  static const Change real = reinterpret_cast<Change>(::dlsym(RTLD_NEXT, "fchown"));
  if (const int error = gError.load()) {
    gRefused.fetch_add(1);
    errno = error;
    return -1;
  }
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(file, owner, group);
}
