/*
 * Opens files for CFileReader either plainly (open) or guarded (openRegular), and reads through
 * ::read. Both go through restart, which closes what is open and resets path and flags before a
 * new descriptor is stored. openRegular opens without blocking, checks the node with fstat, keeps
 * only regular files and turns their reads back to blocking; other kinds are closed and named.
 * read demands the full count from one call, while readAvailable accepts fewer.
 */
#include "Sources/Core/Streams/FileReader.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

namespace {

const char* nodeKind(mode_t mode)
{
  // Tested in this order; anything not a FIFO, socket or folder is reported as a device.
  return S_ISFIFO(mode) ? "a FIFO" : S_ISSOCK(mode) ? "a socket" : S_ISDIR(mode) ? "a folder" : "a device";
}

// Reads block again once the open is decided.
bool clearNonBlocking(int file)
{
  const int flags = ::fcntl(file, F_GETFL);
  // Keeps the other status flags; false when either fcntl fails, with errno set by it.
  return flags != -1 && ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

CError* CFileReader::restart(const CString& path, bool writable)
{
  // A failed close stops the open with the old path and descriptor still in place.
  if (CError* e = close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  setPath(path);
  mWritable = writable ? 1 : 0;
  mLocked = 0;
  return nullptr;
}

CError* CFileReader::openFailure(int error) const
{
  return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                              "@zanstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2).",
                              mPath);
}

CError* CFileReader::open(const CString& path, bool writable)
{
  if (CError* e = restart(path, writable))
    return e;
  if (mPath == "*") {
    mPath = "stdin";
    // Descriptor 0 is stored like any other, so closing this reader closes the standard input.
    mDescriptor = 0;
    return nullptr;
  }
  // 0644 applies only when O_CREAT makes the file, and the umask narrows it further.
  const int flags = writable ? O_RDWR | O_CREAT : O_RDONLY;
  mDescriptor = ::open(mPath.toUTF8().chars(), flags | O_CLOEXEC | O_NOCTTY, 0644);
  if (mDescriptor == -1)
    return openFailure(errno);
  return nullptr;
}

CError* CFileReader::openRegular(const CString& path, const char** refusedKind)
{
  if (CError* e = restart(path, false))
    return e;
  const CByteBuffer name = mPath.toUTF8();
  // O_NONBLOCK keeps a FIFO from waiting for its writer; a lease being
  // broken, which a blocking open waits out, is waited out too. O_NOCTTY: a
  // terminal's open, though refused, would make it a session leader's own.
  const int file = CSystem::openBreakingLease(AT_FDCWD, name.chars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // Saved before stat or fstat can overwrite it.
  const int error = errno;
  struct stat status{};
  // ENXIO is what opening a socket gives; stat then tells its kind. A failing stat, or a regular
  // file there, reports the open's own error.
  if (file < 0) {
    // A socket is not opened at all; named as what it is all the same.
    if (error != ENXIO || ::stat(name.chars(), &status) != 0 || S_ISREG(status.st_mode))
      return openFailure(error);
  } else if (::fstat(file, &status) != 0 || (S_ISREG(status.st_mode) && !clearNonBlocking(file))) {
    const int failed = errno;
    ::close(file);
    return openFailure(failed);
  }
  // For a failed open, status came from stat and is never regular here, so only an opened regular
  // file is kept.
  if (S_ISREG(status.st_mode)) {
    mDescriptor = file;
    return nullptr;
  }
  if (file >= 0)
    ::close(file);
  const char* kind = nodeKind(status.st_mode);
  if (refusedKind)
    *refusedKind = kind;
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReader_openRegular_NotAFile Unable to read '%1': it is %2, not a file.", mPath,
                       CString(kind));
}

CError* CFileReader::skip(int32_t count)
{
  // Relative seek: a negative count moves back.
  if (lseek(mDescriptor, off_t(count), SEEK_CUR) == -1)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReader_skip_PosError Unable to increment file's '%1' position by %2 (error %3).",
                         mPath, CString::fromInt(count), CString::fromInt(errno));
  return nullptr;
}

CError* CFileReader::readOnce(void* buffer, int32_t count, int32_t& got)
{
  // One call may return fewer bytes than asked, such as from a pipe, and 0 at the end.
  const ssize_t n = ::read(mDescriptor, buffer, size_t(count));
  if (n == -1)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReader_read_ReadError Error reading from file '%1', required %2 bytes (error %3).",
                         mPath, CString::fromInt(count), CString::fromInt(errno));
  got = int32_t(n);
  return nullptr;
}

CError* CFileReader::read(void* buffer, int32_t count)
{
  if (count < 1)
    return nullptr;
  int32_t got = 0;
  if (CError* e = readOnce(buffer, count, got))
    return e;
  // Asking 100 with 60 left fails with "required 100, read 60", and those 60 bytes are consumed.
  if (got != count)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReader_read_ReadBeyondEnd Unable to read from file '%1' (required %2 bytes, read %3 "
                         "bytes).",
                         mPath, CString::fromInt(count), CString::fromInt(got));
  return nullptr;
}

CError* CFileReader::readAvailable(void* buffer, int32_t& count)
{
  if (count < 1)
    return nullptr;
  // count is both the request and the result; on a read error it keeps the requested value.
  return readOnce(buffer, count, count);
}

} // namespace zan
