#include "tests/core/FolderMovedOnCreate.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read only while gArmed holds true, set only while it holds false.
std::string gFolder;
std::string gAside;
std::string gOther;
std::atomic<bool> gArmed{false};
// Else at the first creating call.
std::atomic<bool> gAtOpenForWriting{false};
std::atomic<int> gSeen{0};
std::atomic<bool> gMoved{false};

bool creates(int flags)
{
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

bool opensForWriting(int flags)
{
  return !creates(flags) && (flags & O_ACCMODE) == O_WRONLY && (flags & O_NOFOLLOW) != 0;
}

// The first call of the kind armed for makes the move; errno is kept.
void countAndMove(int flags)
{
  if (!gArmed.load() || !(gAtOpenForWriting.load() ? opensForWriting(flags) : creates(flags)))
    return;
  if (gSeen.fetch_add(1) == 0) {
    const int error = errno;
    gMoved.store(std::rename(gFolder.c_str(), gAside.c_str()) == 0 && ::symlink(gOther.c_str(), gFolder.c_str()) == 0);
    errno = error;
  }
}

// The mode a creating call passes after its flags; 0 for any other.
mode_t creationMode(int flags, va_list arguments)
{
  return creates(flags) ? mode_t(va_arg(arguments, int)) : 0;
}

template <typename Call>
Call next(const char* name)
{
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace zantest {

namespace {

void arm(const std::string& folder, const std::string& aside, const std::string& other, bool atOpenForWriting)
{
  gArmed.store(false);
  gFolder = folder;
  gAside = aside;
  gOther = other;
  gAtOpenForWriting.store(atOpenForWriting);
  gSeen.store(0);
  gMoved.store(false);
  gArmed.store(true);
}

} // namespace

void moveFolderOnCreate(const std::string& folder, const std::string& aside, const std::string& other)
{
  arm(folder, aside, other, false);
}

void moveFolderOnOpenForWriting(const std::string& folder, const std::string& aside, const std::string& other)
{
  arm(folder, aside, other, true);
}

void stopMovingFolder()
{
  gArmed.store(false);
}

int creatingCallsSeen()
{
  return gSeen.load();
}

bool folderMoved()
{
  return gMoved.load();
}

} // namespace zantest

// On x86-64 open64 and openat64 are aliases of these in the C library; the
// library's sources reference open and openat.
extern "C" int openat(int folder, const char* path, int flags, ...)
{
  using OpenAt = int (*)(int, const char*, int, ...);
  static const OpenAt real = next<OpenAt>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = creationMode(flags, arguments);
  va_end(arguments);
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  countAndMove(flags);
  return real(folder, path, flags, mode);
}

// The system's open is openat from the working folder.
extern "C" int open(const char* path, int flags, ...)
{
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = creationMode(flags, arguments);
  va_end(arguments);
  return openat(AT_FDCWD, path, flags, mode);
}
