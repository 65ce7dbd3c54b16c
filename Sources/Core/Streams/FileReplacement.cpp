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

CError* modeError(const CString& target, int error)
{
  return CError::withSystemError(ZAN_ERROR_NEW(gEmptyString,
                                               "@zanstr_CFileReplacement_ModeError Unable to give the new file '%1' "
                                               "the mode of the one it replaces (error %2).",
                                               target, CString::fromInt(error)),
                                 error);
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

// Whether this process may give a file owner and group: root may; another
// user only itself, and a group of its own.
bool mayGive(uid_t owner, gid_t group)
{
  if (::geteuid() == 0)
    return true;
  if (owner != ::geteuid())
    return false;
  if (group == ::getegid())
    return true;
  const int count = ::getgroups(0, nullptr);
  CByteBuffer groups;
  groups.setSize(uint32_t(count > 0 ? count : 0) * sizeof(gid_t));
  gid_t* const list = reinterpret_cast<gid_t*>(groups.data());
  const int listed = count > 0 ? ::getgroups(count, list) : 0;
  for (int i = 0; i < listed; ++i)
    if (list[i] == group)
      return true;
  return false;
}

CError* aclOwnerError(const CString& target)
{
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReplacement_begin_AclOwner Unable to replace file '%1': its access ACL cannot be "
                       "carried over to a file of another owner or group (error %2).",
                       target, CString::fromInt(EPERM));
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
  return ::stat(name.chars(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::getxattr(name.chars(), kAccessAcl, nullptr, 0) > 0 && !mayGive(status.st_uid, status.st_gid);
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
  // An ACL's entries for the owner and the owning group would pass to
  // whoever owns the new file: its rights hold only on the same pair.
  if (acl.size() > 0 && !mayGive(status.st_uid, status.st_gid))
    return aclOwnerError(target);
  // Written through this descriptor alone: the name may by then lead
  // elsewhere, where another user may rename in the folder. A replacement
  // stays private (0600, which masks what a folder's default ACL adds) until
  // it is whole. A name taken (left by a killed writer whose process number
  // came back) gives way to the next.
  constexpr int kNames = 100;
  CString temporary;
  int fd = -1;
  int error = 0;
  for (int tries = 0; tries < kNames && fd < 0; ++tries) {
    temporary = CSystem::temporaryPathFor(temporaryBase);
    fd = ::open(CSystem::getFileSystemPath(temporary).chars(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                there ? 0600 : 0666);
    error = errno;
    if (fd < 0 && error != EEXIST)
      break;
  }
  if (fd < 0)
    return CError::withSystemError(
        ZAN_ERROR_NEW(gEmptyString,
                      "@zanstr_CFileReplacement_begin_CreateError Unable to open file '%1' for rewriting (error %2).",
                      temporary, CString::fromInt(error)),
        error);
  mTarget = target;
  mTemporary = temporary;
  mDescriptor = fd;
  mReplacing = there;
  mOwner = status.st_uid;
  mGroup = status.st_gid;
  mMode = status.st_mode & 0777;
  mAcl = acl;
  return nullptr;
}

CError* CFileReplacement::openWriter(CFileWriter& writer)
{
  if (mDescriptor < 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReplacement_commit_NotBegun No file is being replaced.");
  const int copy = ::fcntl(mDescriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    const int error = errno;
    return CError::withSystemError(
        ZAN_ERROR_NEW(gEmptyString,
                      "@zanstr_CFileReplacement_openWriter_DupError Unable to open file '%1' for rewriting (error %2).",
                      mTarget, CString::fromInt(error)),
        error);
  }
  if (CError* e = writer.openDescriptor(copy, mTarget))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

bool CFileReplacement::temporarySize(uint64_t& size) const
{
  struct stat status{};
  if (mDescriptor < 0 || ::fstat(mDescriptor, &status) != 0)
    return false;
  size = uint64_t(status.st_size);
  return true;
}

CError* CFileReplacement::giveReplacedRights()
{
  if (!mReplacing)
    return nullptr;
  mode_t mode = mMode;
  // Where the group cannot be kept, its bits go, so nobody gains access.
  if (::fchown(mDescriptor, mOwner, mGroup) != 0 && ::fchown(mDescriptor, uid_t(-1), mGroup) != 0)
    mode &= ~mode_t(070);
  // begin refused an ACL whose pair this process may not give; the system
  // may refuse one all the same (an owner outside its user namespace).
  struct stat held{};
  if (mAcl.size() > 0 && (::fstat(mDescriptor, &held) != 0 || held.st_uid != mOwner || held.st_gid != mGroup))
    return aclOwnerError(mTarget);
  // The ACL before the mode bits: the mode then only sets the owner's, the
  // mask's and the others' bits (those of the ACL). No ACL: the inherited
  // one goes, as the replaced file had none.
  if (mAcl.size() > 0 ? ::fsetxattr(mDescriptor, kAccessAcl, mAcl.data(), mAcl.size(), 0) != 0
                      : ::fremovexattr(mDescriptor, kAccessAcl) != 0 && !noAcl(errno)) {
    const int error = errno;
    return CError::withSystemError(ZAN_ERROR_NEW(gEmptyString,
                                                 "@zanstr_CFileReplacement_begin_AclError Unable to give the new file "
                                                 "'%1' the access ACL of the one it replaces (error %2).",
                                                 mTarget, CString::fromInt(error)),
                                   error);
  }
  if (::fchmod(mDescriptor, mode) != 0)
    return modeError(mTarget, errno);
  return nullptr;
}

CError* CFileReplacement::commit()
{
  if (mTemporary.isEmpty())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReplacement_commit_NotBegun No file is being replaced.");
  if (CError* e = giveReplacedRights()) {
    abandon();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (!CSystem::renameFile(mTemporary, mTarget)) {
    const int error = errno;
    abandon();
    return CError::withSystemError(ZAN_ERROR_NEW(gEmptyString,
                                                 "@zanstr_CFileReplacement_commit_RenameError Unable to replace file "
                                                 "'%1' (error %2).",
                                                 mTarget, CString::fromInt(error)),
                                   error);
  }
  mTemporary = CString();
  ::close(mDescriptor);
  mDescriptor = -1;
  return nullptr;
}

void CFileReplacement::abandon()
{
  if (!mTemporary.isEmpty())
    CSystem::removeFile(mTemporary);
  mTemporary = CString();
  if (mDescriptor >= 0)
    ::close(mDescriptor);
  mDescriptor = -1;
}

CError* CFileReplacement::write(const std::function<CError*(CFileWriter&)>& fill)
{
  CError* failure = nullptr;
  {
    CFileWriter file;
    failure = openWriter(file);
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
