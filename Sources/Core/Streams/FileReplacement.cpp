#include "Sources/Core/Streams/FileReplacement.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileWriter.h"

#include <cerrno>
#include <cstring>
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
  return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                              "@zanstr_CFileReplacement_ModeError Unable to give the new file '%1' the mode of the "
                              "one it replaces (error %2).",
                              target);
}

bool noAcl(int error)
{
  return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

// The replaced file's access ACL, through its descriptor, into acl,
// emptied when it has none (or its file system keeps none).
CError* readAccessAcl(const CString& target, int file, CByteBuffer& acl)
{
  acl.setSize(XATTR_SIZE_MAX);
  const ssize_t n = ::fgetxattr(file, kAccessAcl, acl.data(), acl.size());
  const int error = errno;
  acl.resize(n > 0 ? int32_t(n) : 0);
  if (n >= 0 || noAcl(error))
    return nullptr;
  return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                              "@zanstr_CFileReplacement_begin_AclReadError Unable to read the access ACL of file '%1' "
                              "(error %2).",
                              target);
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

CError* changedError(const CString& target)
{
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CFileReplacement_begin_Changed Unable to replace file '%1': it was changed while it "
                       "was opened.",
                       target);
}

// What lies at the target's name in the folder held, looked at without
// following a link, and the replaced file opened for writing from there,
// as cp opens it (neither made nor truncated; a FIFO's open would not
// wait). Only a regular file or nothing is replaced.
struct CReplaced
{
  bool there = false;
  // Where it is no regular file: what it is, by its type bits.
  mode_t kind = 0;
  // A link at the name, or another file or nothing there by the open.
  bool changed = false;
  // The system's error where it refused the open.
  int refusal = 0;
  // The file's status and descriptor when opened.
  struct stat status{};
  int file = -1;
  ~CReplaced()
  {
    if (file >= 0)
      ::close(file);
  }
};

// 0, or the error of the look itself.
int lookAtReplaced(const CSystem::CWriteTarget& target, CReplaced& replaced)
{
  struct stat seen{};
  if (::fstatat(target.folder(), target.name().c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;
  replaced.there = true;
  // A link put at the name since the walk.
  replaced.changed = S_ISLNK(seen.st_mode);
  if (!S_ISREG(seen.st_mode)) {
    replaced.kind = seen.st_mode & S_IFMT;
    return 0;
  }
  // A lease holder asked to let go holds the open back: waited out.
  replaced.file =
      CSystem::openBreakingLease(target.folder(), target.name().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (replaced.file < 0) {
    // A link put at the name since (O_NOFOLLOW's ELOOP), or the file gone.
    replaced.changed = errno == ELOOP || errno == ENOENT;
    replaced.refusal = replaced.changed ? 0 : errno;
    return 0;
  }
  if (::fstat(replaced.file, &replaced.status) != 0)
    return errno;
  replaced.changed = replaced.status.st_dev != seen.st_dev || replaced.status.st_ino != seen.st_ino;
  return 0;
}

// Left to the system, which refuses an id outside the user namespace itself
// (EINVAL): a check of ours would need /proc, and without it would refuse
// nobody's own ids.
int giveOwner(int file, uid_t owner, gid_t group)
{
  return ::fchown(file, owner, group) == 0 ? 0 : errno;
}

// Whether the system refuses to give the file that owner or group itself,
// rather than failing at it: EPERM, EINVAL for an id outside the user
// namespace.
bool refusedToGive(int error)
{
  return error == EPERM || error == EINVAL;
}

} // namespace

int CFileReplacement::writeRefusal(const CSystem::CWriteTarget& target, bool* losesAcl)
{
  CReplaced replaced;
  if (lookAtReplaced(target, replaced) != 0)
    return 0;
  if (losesAcl)
    *losesAcl = replaced.file >= 0 && !replaced.changed && ::fgetxattr(replaced.file, kAccessAcl, nullptr, 0) > 0 &&
                !mayGive(replaced.status.st_uid, replaced.status.st_gid);
  return replaced.refusal;
}

CError* CFileReplacement::begin(const CString& path, bool hiddenTemporary)
{
  abandon();
  CSystem::CWriteTarget place;
  if (CError* e = CSystem::findWriteTarget(path, place))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const CString& target = place.path();
  CReplaced replaced;
  if (const int error = lookAtReplaced(place, replaced))
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileReplacement_begin_LookError Unable to replace file '%1' (error %2).",
                                target);
  if (replaced.refusal != 0)
    return ZAN_SYSTEM_ERROR_NEW(replaced.refusal, gEmptyString,
                                "@zanstr_CFileReplacement_begin_Protected Unable to replace file '%1': it may not be "
                                "written (error %2).",
                                target);
  if (replaced.changed)
    return changedError(target);
  if (replaced.kind == S_IFDIR)
    return ZAN_SYSTEM_ERROR_NEW(EISDIR, gEmptyString,
                                "@zanstr_CFileReplacement_begin_Folder Unable to replace file '%1' (error %2).",
                                target);
  if (replaced.kind != 0)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CFileReplacement_begin_NotAFile '%1' is a FIFO, socket or device, not a file.", path);
  CByteBuffer acl;
  if (replaced.there)
    if (CError* e = readAccessAcl(target, replaced.file, acl))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // An ACL's entries for the owner and the owning group would pass to
  // whoever owns the new file: its rights hold only on the same pair.
  if (acl.size() > 0 && !mayGive(replaced.status.st_uid, replaced.status.st_gid))
    return aclOwnerError(target);
  // Written through this descriptor alone. A replacement stays private
  // (0600, which masks what a folder's default ACL adds) until it is whole.
  std::string name;
  const int fd = CSystem::createTemporaryFile(place.folder(), (hiddenTemporary ? "." : "") + place.name(),
                                              replaced.there ? 0600 : 0666, name);
  const int error = errno;
  const CByteBuffer targetText = CSystem::getFileSystemPath(target);
  const char* const slash = std::strrchr(targetText.chars(), '/');
  CString temporary;
  temporary.assignUtf8(
      (std::string(targetText.chars(), slash ? size_t(slash - targetText.chars() + 1) : 0) + name).c_str());
  if (fd < 0)
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileReplacement_begin_CreateError Unable to open file '%1' for rewriting "
                                "(error %2).",
                                temporary);
  mPlace = std::move(place);
  mTemporaryName = name;
  mTemporary = temporary;
  mDescriptor = fd;
  mReplacing = replaced.there;
  mOwner = replaced.status.st_uid;
  mGroup = replaced.status.st_gid;
  mMode = replaced.status.st_mode & 0777;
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
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileReplacement_openWriter_DupError Unable to open file '%1' for rewriting "
                                "(error %2).",
                                targetPath());
  }
  if (CError* e = writer.openDescriptor(copy, targetPath()))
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
  const CString& target = targetPath();
  mode_t mode = mMode;
  struct stat made{};
  if (::fstat(mDescriptor, &made) != 0)
    return modeError(target, errno);
  if (made.st_uid != mOwner || made.st_gid != mGroup) {
    int error = giveOwner(mDescriptor, mOwner, mGroup);
    bool groupKept = error == 0 || made.st_gid == mGroup;
    // Refused as a pair, each alone: a namespace may map the owner and not
    // the group, and a user may give his own group but no owner.
    if (refusedToGive(error)) {
      error = made.st_uid == mOwner ? 0 : giveOwner(mDescriptor, mOwner, gid_t(-1));
      if (refusedToGive(error))
        error = 0;
      if (error == 0 && !groupKept) {
        error = giveOwner(mDescriptor, uid_t(-1), mGroup);
        groupKept = error == 0;
        if (refusedToGive(error))
          error = 0;
      }
    }
    if (error != 0)
      return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                  "@zanstr_CFileReplacement_commit_OwnerError Unable to give the new file '%1' the "
                                  "owner and group of the one it replaces (error %2).",
                                  target);
    // A group not kept: its bits go, so nobody gains access.
    if (!groupKept)
      mode &= ~mode_t(070);
  }
  // begin refused an ACL whose pair this process may not give; the system
  // may refuse one all the same (an owner outside its user namespace).
  struct stat held{};
  if (mAcl.size() > 0 && (::fstat(mDescriptor, &held) != 0 || held.st_uid != mOwner || held.st_gid != mGroup))
    return aclOwnerError(target);
  // The ACL before the mode bits: the mode then only sets the owner's, the
  // mask's and the others' bits (those of the ACL). No ACL: the inherited
  // one goes, as the replaced file had none.
  if (mAcl.size() > 0 ? ::fsetxattr(mDescriptor, kAccessAcl, mAcl.data(), mAcl.size(), 0) != 0
                      : ::fremovexattr(mDescriptor, kAccessAcl) != 0 && !noAcl(errno)) {
    const int error = errno;
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileReplacement_begin_AclError Unable to give the new file '%1' the access "
                                "ACL of the one it replaces (error %2).",
                                target);
  }
  if (::fchmod(mDescriptor, mode) != 0)
    return modeError(target, errno);
  return nullptr;
}

CError* CFileReplacement::commit()
{
  if (mDescriptor < 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileReplacement_commit_NotBegun No file is being replaced.");
  if (CError* e = giveReplacedRights()) {
    abandon();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (::renameat(mPlace.folder(), mTemporaryName.c_str(), mPlace.folder(), mPlace.name().c_str()) != 0) {
    const int error = errno;
    const CString target = targetPath();
    abandon();
    return ZAN_SYSTEM_ERROR_NEW(error, gEmptyString,
                                "@zanstr_CFileReplacement_commit_RenameError Unable to replace file '%1' (error %2).",
                                target);
  }
  mTemporaryName.clear();
  abandon();
  return nullptr;
}

void CFileReplacement::abandon()
{
  if (!mTemporaryName.empty() && mPlace.isHeld())
    ::unlinkat(mPlace.folder(), mTemporaryName.c_str(), 0);
  mTemporaryName.clear();
  mTemporary = CString();
  if (mDescriptor >= 0)
    ::close(mDescriptor);
  mDescriptor = -1;
  mPlace.close();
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
