#include "tests/audio/RealtimeProbe.h"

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

bool counting()
{
  return tArmed && (!tOnlyWhile || tOnlyWhile());
}

void countAllocation()
{
  if (counting())
    ++tCounts.allocations;
}
void countWait()
{
  if (counting())
    ++tCounts.waits;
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
  tCounts = RealtimeViolations();
  tOnlyWhile = nullptr;
  tArmed = true;
}

RealtimeProbe::RealtimeProbe(bool (*onlyWhile)())
{
  tCounts = RealtimeViolations();
  tOnlyWhile = onlyWhile;
  tArmed = true;
}

RealtimeProbe::~RealtimeProbe()
{
  tArmed = false;
  tOnlyWhile = nullptr;
}

RealtimeViolations RealtimeProbe::stop()
{
  tArmed = false;
  tOnlyWhile = nullptr;
  return tCounts;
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
  countWait();
  return next().mutexLock(m);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
  countWait();
  return next().condWait(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
  countWait();
  return next().condTimedWait(c, m, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  countWait();
  return next().rdLock(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  countWait();
  return next().wrLock(l);
}

int sem_wait(sem_t* s)
{
  countWait();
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
