#include "Sources/Core/Streams/FileReplacement.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

namespace {

CError* modeError(const CString& temporary, const CString& target, int error)
{
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReplacement_ModeError Unable to give file '%1' the mode of '%2' (error %3).",
                       temporary, target, CString::fromInt(error));
}

} // namespace

bool CFileReplacement::isProtected(const CString& path)
{
  const CByteBuffer name = CSystem::getFileSystemPath(path);
  struct stat status{};
  // Root's access() answers yes for every file but one on a read-only
  // system, where the temporary file cannot be made anyway.
  return ::stat(name.chars(), &status) == 0 && ::geteuid() != 0 && ::access(name.chars(), W_OK) != 0;
}

CError* CFileReplacement::begin(const CString& path)
{
  CString target;
  if (CError* e = CSystem::findWriteTarget(path, target))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return beginAt(target, target);
}

CError* CFileReplacement::beginAt(const CString& target, const CString& temporaryBase)
{
  abandon();
  if (isProtected(target))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReplacement_begin_Protected Unable to replace file '%1': it may not be written "
                         "(error %2).",
                         target, CString::fromInt(EACCES));
  const CByteBuffer replaced = CSystem::getFileSystemPath(target);
  struct stat status{};
  const bool there = ::stat(replaced.chars(), &status) == 0 && S_ISREG(status.st_mode);
  // Private until its mode is set: the umask must not widen or narrow a
  // mode the user chose, and nobody may open it in between. A name taken
  // (left by a killed writer whose process number came back) gives way to
  // the next.
  constexpr int kNames = 100;
  CString temporary;
  CByteBuffer made;
  int fd = -1;
  for (int tries = 0; tries < kNames && fd < 0; ++tries) {
    temporary = CSystem::temporaryPathFor(temporaryBase);
    made = CSystem::getFileSystemPath(temporary);
    fd = ::open(made.chars(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, there ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST)
      break;
  }
  if (fd < 0)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReplacement_begin_CreateError Unable to open file '%1' for rewriting (error %2).",
                         temporary, CString::fromInt(errno));
  bool kept = true;
  mLateMode = -1;
  if (there) {
    mode_t mode = status.st_mode & 0777;
    if (::fchown(fd, status.st_uid, status.st_gid) != 0 && ::fchown(fd, uid_t(-1), status.st_gid) != 0)
      mode &= ~mode_t(070);
    // A file the user may write without being its owner's writer (another
    // user's file with group or other write): the writer must still open
    // this one, so its owner's write bit goes only once it is whole.
    kept = ::fchmod(fd, mode | S_IWUSR) == 0;
    if ((mode & S_IWUSR) == 0)
      mLateMode = int(mode);
  }
  const int error = errno;
  ::close(fd);
  if (!kept) {
    ::unlink(made.chars());
    return modeError(temporary, target, error);
  }
  mTarget = target;
  mTemporary = temporary;
  return nullptr;
}

CError* CFileReplacement::commit()
{
  if (mTemporary.isEmpty())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReplacement_commit_NotBegun No file is being replaced.");
  if (mLateMode >= 0 && ::chmod(CSystem::getFileSystemPath(mTemporary).chars(), mode_t(mLateMode)) != 0) {
    CError* failure = modeError(mTemporary, mTarget, errno);
    abandon();
    return failure;
  }
  if (!CSystem::renameFile(mTemporary, mTarget)) {
    const int error = errno;
    abandon();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReplacement_commit_RenameError Unable to replace file '%1' (error %2).",
                         mTarget, CString::fromInt(error));
  }
  mTemporary = CString();
  return nullptr;
}

void CFileReplacement::abandon()
{
  if (!mTemporary.isEmpty())
    CSystem::removeFile(mTemporary);
  mTemporary = CString();
}

CError* CFileReplacement::write(const std::function<CError*(CFileWriter&)>& fill)
{
  CError* failure = nullptr;
  {
    CFileWriter file;
    failure = file.open(mTemporary, false);
    if (!failure)
      failure = fill(file);
    if (CError* e = file.close()) {
      if (failure)
        CError::destroy(e);
      else
        failure = e;
    }
  }
  if (!failure)
    return commit();
  abandon();
  return ZAN_ERROR_PASS(failure, gEmptyString);
}

CError* CFileReplacement::replaceWhole(const CString& path, const std::function<CError*(CFileWriter&)>& fill)
{
  CFileReplacement replacement;
  CError* e = replacement.begin(path);
  if (!e)
    e = replacement.write(fill);
  return e ? ZAN_ERROR_PASS(e, gEmptyString) : nullptr;
}

} // namespace zan
