#include "Sources/Core/Streams/FileReader.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zan {

CError* CFileReader::open(const CString& path, bool writable)
{
  if (CError* e = close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  setPath(path);
  mWritable = writable ? 1 : 0;
  mLocked = 0;
  if (mPath == "*") {
    mPath = "stdin";
    mDescriptor = 0;
    return nullptr;
  }
  const int flags = writable ? O_RDWR | O_CREAT : O_RDONLY;
  mDescriptor = ::open(mPath.toUTF8().chars(), flags, 0644);
  if (mDescriptor == -1)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2).",
                         mPath, CString::fromInt(errno));
  return nullptr;
}

CError* CFileReader::skip(int32_t count)
{
  if (lseek(mDescriptor, off_t(count), SEEK_CUR) == -1)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReader_skip_PosError Unable to increment file's '%1' position by %2 (error %3).",
                         mPath, CString::fromInt(count), CString::fromInt(errno));
  return nullptr;
}

CError* CFileReader::readOnce(void* buffer, int32_t count, int32_t& got)
{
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
  return readOnce(buffer, count, count);
}

} // namespace zan
