#include "tests/audio/RealtimeProbe.h"

#include "Sources/Platform/LockNames.h"
#include "Sources/Platform/UnfairLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

thread_local bool tArmed = false;
thread_local bool (*tOnlyWhile)() = nullptr;
thread_local zantest::RealtimeViolations tCounts;
thread_local zantest::RealtimeWaitLog* tWaits = nullptr;

bool counting()
{
  return tArmed && (!tOnlyWhile || tOnlyWhile());
}

void countAllocation()
{
  if (counting())
    ++tCounts.allocations;
}
// Allocates nothing: a lock beyond the list's room is only counted. Returns
// the lock's index in the list, -1 beyond its room.
int noteLock(const void* address, zantest::RealtimeLock::Kind kind, const char* name)
{
  zantest::RealtimeViolations& v = tCounts;
  for (int i = 0; i < v.lockCount; ++i)
    if (v.locks[i].address == address && v.locks[i].kind == kind) {
      ++v.locks[i].times;
      return i;
    }
  if (v.lockCount == zantest::RealtimeViolations::kMaxLocks) {
    ++v.locksUnlisted;
    return -1;
  }
  zantest::RealtimeLock& lock = v.locks[v.lockCount++];
  lock.address = address;
  lock.kind = kind;
  lock.name = name;
  lock.times = 1;
  return v.lockCount - 1;
}

int countWait(const void* address, zantest::RealtimeLock::Kind kind)
{
  if (!counting())
    return -1;
  ++tCounts.waits;
  return noteLock(address, kind, nullptr);
}

// The monotonic clock is read in user space (vDSO): no system call, no lock.
int64_t nowNs()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void noteWait(int index, int64_t ns)
{
  zantest::RealtimeWaitLog::PerLock& lock = tWaits->locks[index];
  const int64_t step = std::min<int64_t>(ns / zantest::RealtimeWaitLog::kStepNs, zantest::RealtimeWaitLog::kSteps - 1);
  ++lock.steps[step];
  lock.longestNs = std::max(lock.longestNs, ns);
  lock.callNs += ns;
}

void noteSpin(const zan::CUnfairLock* lock, const char* name)
{
  if (counting())
    noteLock(lock, zantest::RealtimeLock::kSpin, name);
}

// A lock() that found the spin lock taken; the watch above listed it first.
void noteSpinWait(const zan::CUnfairLock* lock, int64_t ns)
{
  if (!counting() || !tWaits)
    return;
  const zantest::RealtimeViolations& v = tCounts;
  for (int i = 0; i < v.lockCount; ++i)
    if (v.locks[i].address == lock && v.locks[i].kind == zantest::RealtimeLock::kSpin) {
      noteWait(i, ns);
      return;
    }
}

void arm(bool (*onlyWhile)())
{
  tCounts = zantest::RealtimeViolations();
  tOnlyWhile = onlyWhile;
  tArmed = true;
  zan::CUnfairLock::watchThisThread(&noteSpin, &noteSpinWait);
}

void disarm()
{
  tArmed = false;
  tWaits = nullptr;
  tOnlyWhile = nullptr;
  zan::CUnfairLock::watchThisThread(nullptr);
}

// Before any framework lock is made: every one made in this program is named.
__attribute__((constructor(102))) void nameLocks()
{
  zan::CLockNames::enable();
}
void countIo()
{
  if (counting())
    ++tCounts.io;
}

// The C library's own definitions, looked up before main so that the lookup's
// allocations are never counted.
struct Next
{
  int (*mutexLock)(pthread_mutex_t*);
  int (*mutexTryLock)(pthread_mutex_t*);
  int (*condWait)(pthread_cond_t*, pthread_mutex_t*);
  int (*condTimedWait)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
  int (*rdLock)(pthread_rwlock_t*);
  int (*wrLock)(pthread_rwlock_t*);
  int (*semWait)(sem_t*);
  FILE* (*fopen)(const char*, const char*);
  size_t (*fwrite)(const void*, size_t, size_t, FILE*);
  int (*fflush)(FILE*);
};
Next gNext;

template <typename Fn>
void lookUp(Fn& fn, const char* name)
{
  if (!fn)
    fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Also called on first use: a library constructor may lock before ours runs.
__attribute__((constructor(101))) void lookUpAll()
{
  lookUp(gNext.mutexLock, "pthread_mutex_lock");
  lookUp(gNext.mutexTryLock, "pthread_mutex_trylock");
  lookUp(gNext.condWait, "pthread_cond_wait");
  lookUp(gNext.condTimedWait, "pthread_cond_timedwait");
  lookUp(gNext.rdLock, "pthread_rwlock_rdlock");
  lookUp(gNext.wrLock, "pthread_rwlock_wrlock");
  lookUp(gNext.semWait, "sem_wait");
  lookUp(gNext.fopen, "fopen");
  lookUp(gNext.fwrite, "fwrite");
  lookUp(gNext.fflush, "fflush");
}

const Next& next()
{
  if (!gNext.fflush)
    lookUpAll();
  return gNext;
}

} // namespace

namespace zantest {

RealtimeProbe::RealtimeProbe()
{
  arm(nullptr);
}

RealtimeProbe::RealtimeProbe(bool (*onlyWhile)())
{
  arm(onlyWhile);
}

RealtimeProbe::RealtimeProbe(RealtimeWaitLog* waits)
{
  if (waits)
    std::memset(static_cast<void*>(waits), 0, sizeof(RealtimeWaitLog));
  arm(nullptr);
  tWaits = waits;
}

RealtimeProbe::~RealtimeProbe()
{
  disarm();
}

// The mutexes' names are looked up now, unwatched, while their owners live.
RealtimeViolations RealtimeProbe::stop()
{
  disarm();
  RealtimeViolations v = tCounts;
  for (int i = 0; i < v.lockCount; ++i)
    if (v.locks[i].kind != RealtimeLock::kSpin)
      v.locks[i].name = zan::CLockNames::find(v.locks[i].address);
  return v;
}

std::vector<std::string> lockNames(const RealtimeViolations& v)
{
  static const char* const kUnnamed[] = {"unnamed mutex", "unnamed read-write lock", "unnamed condition",
                                         "unnamed semaphore", "unnamed spin lock"};
  std::vector<std::string> names;
  for (int i = 0; i < v.lockCount; ++i) {
    const std::string name = v.locks[i].name ? v.locks[i].name : kUnnamed[v.locks[i].kind];
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  if (v.locksUnlisted > 0)
    names.push_back(std::to_string(v.locksUnlisted) + " more locks");
  return names;
}

void realtimeCallEnded()
{
  if (!tWaits)
    return;
  for (RealtimeWaitLog::PerLock& lock : tWaits->locks) {
    lock.longestCallNs = std::max(lock.longestCallNs, lock.callNs);
    lock.callNs = 0;
  }
}

RealtimeWaitFigures waitFigures(const RealtimeViolations& v, const RealtimeWaitLog& log, const char* name)
{
  std::vector<uint64_t> steps(RealtimeWaitLog::kSteps, 0);
  RealtimeWaitFigures f;
  for (int i = 0; i < v.lockCount; ++i) {
    if ((v.locks[i].kind != RealtimeLock::kMutex && v.locks[i].kind != RealtimeLock::kSpin) || !v.locks[i].name ||
        std::strcmp(v.locks[i].name, name) != 0)
      continue;
    for (int s = 0; s < RealtimeWaitLog::kSteps; ++s) {
      steps[size_t(s)] += log.locks[i].steps[s];
      f.count += log.locks[i].steps[s];
      if (int64_t(s) * RealtimeWaitLog::kStepNs >= 10000)
        f.over10us += log.locks[i].steps[s];
    }
    f.longestNs = std::max(f.longestNs, log.locks[i].longestNs);
    f.longestPerCallNs = std::max(f.longestPerCallNs, log.locks[i].longestCallNs);
  }
  // Nearest rank: the smallest step below which at least 99.9 % of the waits lie.
  const uint64_t rank = uint64_t((f.count * 999 + 999) / 1000);
  uint64_t below = 0;
  for (int s = 0; s < RealtimeWaitLog::kSteps && f.count > 0; ++s) {
    below += steps[size_t(s)];
    if (below >= rank) {
      f.p999Ns = std::min(f.longestNs, int64_t(s + 1) * RealtimeWaitLog::kStepNs);
      break;
    }
  }
  return f;
}

} // namespace zantest

extern "C" {

void* malloc(size_t n)
{
  countAllocation();
  return __libc_malloc(n);
}

void* calloc(size_t count, size_t n)
{
  countAllocation();
  return __libc_calloc(count, n);
}

void* realloc(void* p, size_t n)
{
  countAllocation();
  return __libc_realloc(p, n);
}

void free(void* p)
{
  if (p)
    countAllocation();
  __libc_free(p);
}

void* memalign(size_t alignment, size_t n)
{
  countAllocation();
  return __libc_memalign(alignment, n);
}

void* aligned_alloc(size_t alignment, size_t n)
{
  countAllocation();
  return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
  countAllocation();
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void* p = __libc_memalign(alignment, n);
  if (!p)
    return ENOMEM;
  *out = p;
  return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
  const int index = countWait(m, zantest::RealtimeLock::kMutex);
  if (index < 0 || !tWaits)
    return next().mutexLock(m);
  const int64_t start = nowNs();
  const int result = next().mutexLock(m);
  noteWait(index, nowNs() - start);
  return result;
}

// A lock won without waiting is listed, not counted as a wait.
int pthread_mutex_trylock(pthread_mutex_t* m)
{
  const int result = next().mutexTryLock(m);
  if (result == 0 && counting())
    noteLock(m, zantest::RealtimeLock::kMutex, nullptr);
  return result;
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
  countWait(c, zantest::RealtimeLock::kCondition);
  return next().condWait(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
  countWait(c, zantest::RealtimeLock::kCondition);
  return next().condTimedWait(c, m, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  countWait(l, zantest::RealtimeLock::kReadWrite);
  return next().rdLock(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  countWait(l, zantest::RealtimeLock::kReadWrite);
  return next().wrLock(l);
}

int sem_wait(sem_t* s)
{
  countWait(s, zantest::RealtimeLock::kSemaphore);
  return next().semWait(s);
}

ssize_t read(int fd, void* data, size_t n)
{
  countIo();
  return syscall(SYS_read, fd, data, n);
}

ssize_t write(int fd, const void* data, size_t n)
{
  countIo();
  return syscall(SYS_write, fd, data, n);
}

// The mode argument is there only when the flags create a file.
static int openCounted(int dir, const char* path, int flags, va_list args)
{
  countIo();
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
  return int(syscall(SYS_openat, dir, path, flags, mode));
}

int open(const char* path, int flags, ...)
{
  va_list args;
  va_start(args, flags);
  const int fd = openCounted(AT_FDCWD, path, flags, args);
  va_end(args);
  return fd;
}

int openat(int dir, const char* path, int flags, ...)
{
  va_list args;
  va_start(args, flags);
  const int fd = openCounted(dir, path, flags, args);
  va_end(args);
  return fd;
}

FILE* fopen(const char* path, const char* mode)
{
  countIo();
  return next().fopen(path, mode);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* file)
{
  countIo();
  return next().fwrite(data, size, count, file);
}

int fflush(FILE* file)
{
  countIo();
  return next().fflush(file);
}

} // extern "C"
