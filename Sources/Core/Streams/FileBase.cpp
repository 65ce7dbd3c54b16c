/*
 * Implements the descriptor operations with lseek, lockf, ftruncate and close, turning a failing
 * call into an error carrying errno and the path. lockf's range starts at the current offset, so
 * tryLock moves to offset 0 and back, and close unlocks the same way before releasing the
 * descriptor. lock repeats tryLock against a monotonic clock. mDescriptor at -1 means closed, and
 * a successful close empties mPath.
 */
#include "Sources/Core/Streams/FileBase.h"

#include "Sources/Core/Runtime/Clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace zan {

namespace {

// Must be called before any other call that could change errno.
CString errnoText()
{
  return CString::fromInt(errno);
}

void pause(uint32_t poll)
{
  // Cast to signed, so a poll of 0 or of 2^31 and above yields; poll 5 sleeps 5000 microseconds.
  if (int32_t(poll) > 0)
    usleep(useconds_t(poll) * 1000u);
  else
    sched_yield();
}

} // namespace

CFileBase::~CFileBase()
{
  // A destructor cannot return the error, so it is printed and destroyed here.
  CError* e = close();
  CError::print(e);
  CError::destroy(e);
}

void CFileBase::setPath(const CString& path)
{
  mPath = path.replaceAll("\\", "/");
}

CError* CFileBase::getPosition(uint64_t& position)
{
  const off_t at = lseek(mDescriptor, 0, SEEK_CUR);
  if (at == -1) {
    // errno is saved at once; building the message could change it.
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileBase_getPosition_PosError Unable to get file's '%1' position (error %2).",
                                mPath);
  }
  position = uint64_t(at);
  return nullptr;
}

CError* CFileBase::setPosition(uint64_t position)
{
  if (lseek(mDescriptor, off_t(position), SEEK_SET) == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileBase_setPosition_PosError Unable to set file's '%1' position to %2 "
                                "(error %3).",
                                mPath, CString::fromInt64(int64_t(position)));
  }
  return nullptr;
}

CError* CFileBase::getSize(uint64_t& size)
{
  // The current offset is saved, the end found and the offset restored, so getSize leaves the
  // position unchanged; a failed first seek skips the others.
  const off_t at = lseek(mDescriptor, 0, SEEK_CUR);
  const off_t end = at == -1 ? -1 : lseek(mDescriptor, 0, SEEK_END);
  if (end == -1 || lseek(mDescriptor, at, SEEK_SET) == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileBase_getSize_FileSizeError Unable to get file's '%1' size (error %2).",
                                mPath);
  }
  size = uint64_t(end);
  return nullptr;
}

CError* CFileBase::tryLock(bool& acquired)
{
  // Set first so every error path reports no lock.
  acquired = false;
  uint64_t position = 0;
  if (CError* e = getPosition(position))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // lockf covers the file from the position on: take it from the start.
  if (position > 0)
    if (CError* e = setPosition(0))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // Length 0 covers to the end however the file grows. EAGAIN or EACCES means another process
  // holds a lock: no error, acquired stays false.
  if (lockf(mDescriptor, F_TLOCK, 0) == 0) {
    mLocked = 1;
    acquired = true;
  } else if (errno != EAGAIN && errno != EACCES) {
    // Taken before setPosition, which may overwrite errno.
    const CString error = errnoText();
    if (position > 0)
      if (CError* e = setPosition(position))
        return ZAN_ERROR_PASS(e, gEmptyString);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileBase_lock_LockError Unable to lock file '%1' (error %2).", mPath,
                         error);
  }
  // Reached on success and on a busy lock alike: the caller's position comes back either way.
  if (position > 0)
    if (CError* e = setPosition(position))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CFileBase::lock(bool& acquired, int32_t timeout, uint32_t poll)
{
  acquired = false;
  // timeout 0 makes a single attempt and no clock is read.
  if (timeout == 0) {
    if (CError* e = tryLock(acquired))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  const uint64_t start = monotonicRawNanoseconds();
  for (;;) {
    if (CError* e = tryLock(acquired))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (acquired)
      return nullptr;
    // Nanoseconds against milliseconds, both as seconds: timeout 1500 fails on the first busy
    // attempt once 1.5 s have passed. A negative timeout never fails here.
    if (timeout > 0 && double(monotonicRawNanoseconds() - start) * 1e-9 >= double(timeout) * 0.001)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileBase_lock Lock wait timeout after %1 seconds.",
                           formatFixedPoint(timeout, 3));
    pause(poll);
  }
}

CError* CFileBase::truncate()
{
  // Checked before any system call, so a read-only file is refused by name, not by errno.
  if (!mWritable)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileBase_truncate_NotWritableError Unable to truncate file '%1' - file is not writable.",
                         mPath);
  uint64_t position = 0;
  if (CError* e = getPosition(position))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Cuts at the position without moving it: write 10 bytes after setPosition(0), truncate, and the
  // file is 10 bytes with the position at its end.
  if (ftruncate(mDescriptor, off_t(position)) == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileBase_truncate_TruncateError Unable to truncate file '%1' (error %2).",
                                mPath);
  }
  return nullptr;
}

CError* CFileBase::inherit(CFileBase& other)
{
  if (other.mDescriptor < 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileBase_inherit_InheritNotOpenError Unable to inherit file - file not open.");
  if (!other.mWritable)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileBase_inherit_InheritNotWritableError Unable to inherit file '%1' - file is not "
                         "writable.",
                         other.mPath);
  // State moves over and other is left looking closed (descriptor -1, empty path), so other's
  // close or destructor will not close the shared descriptor.
  mDescriptor = other.mDescriptor;
  mPath = other.mPath;
  mLocked = other.mLocked;
  mWritable = 1;
  other.mDescriptor = -1;
  other.mPath = gEmptyString;
  // The inherited descriptor starts again from offset 0.
  if (CError* e = setPosition(0))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CFileBase::close()
{
  if (mDescriptor < 0) {
    mPath = gEmptyString;
    return nullptr;
  }
  if (mLocked) {
    // Cleared before the unlock so a failed unlock is not tried again on a later close.
    mLocked = 0;
    if (CError* e = setPosition(0))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (lockf(mDescriptor, F_ULOCK, 0) == -1) {
      const int error = errno;
      return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                  "@zanstr_CFileBase_close_UnlockError Unable to unlock file '%1' (error %2).",
                                  mPath);
    }
  }
  // Marked closed before ::close, so a failed close is not repeated; mPath stays set only in that
  // failure.
  const int32_t descriptor = mDescriptor;
  mDescriptor = -1;
  if (::close(descriptor) == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileBase_open_CloseError Unable to close file '%1' (error %2).",
                                mPath);
  }
  mPath = gEmptyString;
  return nullptr;
}

} // namespace zan
