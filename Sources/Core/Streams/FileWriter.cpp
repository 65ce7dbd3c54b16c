/*
 * Opens a file by path or takes over a descriptor, then writes and syncs through that one
 * descriptor. The names "*" and "*e" become descriptors 1 and 2 and are never opened. Each open
 * first closes whatever the writer held, so one writer can be reused. Every system-call failure is
 * reported with its errno.
 */
#include "Sources/Core/Streams/FileWriter.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zan {

CError* CFileWriter::open(const CString& path, bool append)
{
  // A failed close of the earlier file stops here, before the path or descriptor is changed.
  if (CError* e = close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  setPath(path);
  mWritable = 1;
  // The standard streams are taken as they are, so append and truncation do not apply to them.
  if (mPath == "*" || mPath == "*e") {
    const bool error = mPath == "*e";
    mPath = error ? "stderr" : "stdout";
    mDescriptor = error ? 2 : 1;
    return nullptr;
  }
  // A new file gets 0644 less the umask: under umask 077 that is 0600.
  const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  mDescriptor = ::open(mPath.toUTF8().chars(), flags, 0644);
  if (mDescriptor == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileWriter_open_OpenError Unable to open file '%1' for %2 (error %3).",
                                mPath, CString(append ? "appending" : "rewriting"));
  }
  return nullptr;
}

CError* CFileWriter::openDescriptor(int32_t descriptor, const CString& path)
{
  // The caller's descriptor is closed even on this failure, because the writer owns it from the
  // call on.
  if (CError* e = close()) {
    ::close(descriptor);
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  // A negative descriptor is refused only after the earlier file is closed, so the writer is left
  // closed and keeps its old path.
  if (descriptor < 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileWriter_openDescriptor_NotOpen Unable to write to file '%1' - file "
                                       "not open.",
                         path);
  setPath(path);
  mWritable = 1;
  mDescriptor = descriptor;
  return nullptr;
}

CError* CFileWriter::write(const void* buffer, int32_t count)
{
  if (count < 1)
    return nullptr;
  const ssize_t written = ::write(mDescriptor, buffer, size_t(count));
  if (written == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileWriter_write_WriteError Unable to write to file '%1' (error %2).",
                                mPath);
  }
  // Not written again for the rest: at a file-size limit the next write
  // would raise SIGXFSZ, which ends a process that did not take it over.
  if (written != count)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileWriter_write_WriteErrorCount Unable to write to file '%1' (required %2 bytes, "
                         "written %3 bytes).",
                         mPath, CString::fromInt(count), CString::fromInt64(written));
  return nullptr;
}

CError* CFileWriter::flush()
{
  // fsync covers the file's data and metadata through the descriptor, so calling this on stdout or
  // stderr syncs whatever they point to.
  if (fsync(mDescriptor) == -1) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileWriter_flush_FlushError Unable to flush data to file '%1' (error %2).",
                                mPath);
  }
  return nullptr;
}

} // namespace zan
