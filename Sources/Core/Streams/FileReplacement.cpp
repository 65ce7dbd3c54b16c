#include "Sources/Core/Streams/FileReplacement.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zan {

namespace {

// The access ACL as the kernel keeps it; a file whose rights the mode alone
// gives has none.
constexpr const char* kAccessAcl = "system.posix_acl_access";

CError* modeError(const CString& temporary, const CString& target, int error)
{
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReplacement_ModeError Unable to give file '%1' the mode of '%2' (error %3).",
                       temporary, target, CString::fromInt(error));
}

bool noAcl(int error)
{
  return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

// The replaced file's access ACL into acl, emptied when it has none (or its
// file system keeps none).
CError* readAccessAcl(const CString& target, const CByteBuffer& name, CByteBuffer& acl)
{
  acl.setSize(XATTR_SIZE_MAX);
  const ssize_t n = ::getxattr(name.chars(), kAccessAcl, acl.data(), acl.size());
  const int error = errno;
  acl.resize(n > 0 ? int32_t(n) : 0);
  if (n >= 0 || noAcl(error))
    return nullptr;
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReplacement_begin_AclReadError Unable to read the access ACL of file '%1' (error %2).",
                       target, CString::fromInt(error));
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

bool CFileReplacement::losesAcl(const CString& path)
{
  const CByteBuffer name = CSystem::getFileSystemPath(path);
  struct stat status{};
  if (::geteuid() == 0 || ::stat(name.chars(), &status) != 0 || !S_ISREG(status.st_mode) ||
      ::getxattr(name.chars(), kAccessAcl, nullptr, 0) <= 0)
    return false;
  if (status.st_uid != ::geteuid())
    return true;
  // The owner may give the file a group of its own only.
  if (status.st_gid == ::getegid())
    return false;
  const int count = ::getgroups(0, nullptr);
  CByteBuffer groups;
  groups.setSize(uint32_t(count > 0 ? count : 0) * sizeof(gid_t));
  gid_t* const list = reinterpret_cast<gid_t*>(groups.data());
  const int listed = count > 0 ? ::getgroups(count, list) : 0;
  for (int i = 0; i < listed; ++i)
    if (list[i] == status.st_gid)
      return false;
  return true;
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
  CByteBuffer acl;
  if (there)
    if (CError* e = readAccessAcl(target, replaced, acl))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // Private until its ACL and mode are set: the umask must not widen or
  // narrow a mode the user chose, and nobody may open it in between. A name
  // taken (left by a killed writer whose process number came back) gives way
  // to the next.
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
  CError* failure = nullptr;
  mLateMode = -1;
  if (there) {
    mode_t mode = status.st_mode & 0777;
    if (::fchown(fd, status.st_uid, status.st_gid) != 0 && ::fchown(fd, uid_t(-1), status.st_gid) != 0)
      mode &= ~mode_t(070);
    struct stat held{};
    // An ACL's entries for the owner and the owning group would pass to
    // whoever owns the new file: its rights hold only on the same pair.
    if (acl.size() > 0 && (::fstat(fd, &held) != 0 || held.st_uid != status.st_uid || held.st_gid != status.st_gid))
      failure = ZAN_ERROR_NEW(gEmptyString,
                              "@zanstr_CFileReplacement_begin_AclOwner Unable to replace file '%1': its access ACL "
                              "cannot be carried over to a file of another owner or group (error %2).",
                              target, CString::fromInt(EPERM));
    // The ACL before the mode bits: the mode then only sets the owner's,
    // the mask's and the others' bits (those of the ACL), while the other
    // order would let an ACL inherited from the folder through in between.
    // No ACL: the inherited one goes, as the replaced file had none.
    else if (acl.size() > 0 ? ::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0
                            : ::fremovexattr(fd, kAccessAcl) != 0 && !noAcl(errno))
      failure = ZAN_ERROR_NEW(gEmptyString,
                              "@zanstr_CFileReplacement_begin_AclError Unable to give the new file '%1' the access ACL "
                              "of the one it replaces (error %2).",
                              target, CString::fromInt(errno));
    // A file the user may write without being its owner's writer (another
    // user's file with group or other write): the writer must still open
    // this one, so its owner's write bit goes only once it is whole.
    else if (::fchmod(fd, mode | S_IWUSR) != 0)
      failure = modeError(temporary, target, errno);
    if ((mode & S_IWUSR) == 0)
      mLateMode = int(mode);
  }
  ::close(fd);
  if (failure) {
    ::unlink(made.chars());
    return failure;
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
