#include "tests/core/OwnerChangeRefused.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Room for a few steps: the pair, then the owner and the group alone.
constexpr int kMaxErrors = 8;
std::atomic<int> gErrors[kMaxErrors];
std::atomic<int> gCount{0};
std::atomic<int> gCalls{0};
std::atomic<int> gRefused{0};

// The error the next call answers, 0 for none.
int nextError()
{
  const int count = gCount.load();
  if (count == 0)
    return 0;
  const int call = gCalls.fetch_add(1);
  return gErrors[call < count ? call : count - 1].load();
}

} // namespace

namespace zantest {

void refuseOwnerChanges(const std::vector<int>& errors)
{
  gCount.store(0);
  int count = 0;
  for (; count < kMaxErrors && size_t(count) < errors.size(); ++count)
    gErrors[count].store(errors[size_t(count)]);
  gCalls.store(0);
  gRefused.store(0);
  gCount.store(count);
}

void refuseOwnerChanges(int error)
{
  refuseOwnerChanges(std::vector<int>{error});
}

void allowOwnerChanges()
{
  gCount.store(0);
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
  if (const int error = nextError()) {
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
