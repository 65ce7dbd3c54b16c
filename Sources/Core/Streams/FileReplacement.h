#pragma once
// A file written whole beside its target and renamed over it, so a failed or
// interrupted write leaves the earlier file as it was. Where it goes is
// decided once (CSystem::findWriteTarget): the folder the target lies in is
// held open from then on, and everything later (what is replaced, the
// temporary file's making, its rename or removal) acts in that folder by
// name, never through the path again, so a folder on the way renamed
// meanwhile cannot move the write. What is replaced is what lies at the
// name when begin looks, never through a link: a regular file, opened for
// writing as cp opens it (refused with the system's error where that open
// is refused, for root too; a lease holder asked to let go is waited for,
// CSystem::openBreakingLease), or nothing yet; a link there by then, a
// FIFO, socket, device or folder is refused. The new file is written through the
// descriptor that made it, never reopened by name, and stays this process's
// own until it is whole (private, where it replaces a file; a new target's
// has its final mode from the start): then it is given what the user set
// on the file it replaces, through that descriptor, in this order: its
// owner and group where the system lets the user set them, each alone where
// it refuses the pair (where the group is not kept, its permission bits go,
// so nobody gains access; any other failure fails the replacement), its
// access ACL exactly (none when it had none: an ACL inherited from the
// folder's default goes), its permission bits (not set-user-ID,
// set-group-ID or sticky); then the rename. An ACL
// that cannot be carried over is refused before a byte is written rather
// than widened or lost: one whose owner or group the user cannot keep (its
// owner's and owning group's entries would pass to others). A new target
// gets the mode the umask leaves of 0666, or what the folder's default ACL
// gives it. Root replaces another user's file, as cp does, also in a sticky
// folder (fs.protected_regular refuses only an open by name that may
// create). Other hard links to the target keep the old content: the
// replacement is a new file. One thread at a time; the temporary file goes
// when the object does, unless committed.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/System.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace zan {

class CFileWriter;

class CFileReplacement
{
public:
  CFileReplacement() = default;
  ~CFileReplacement() { abandon(); }
  CFileReplacement(const CFileReplacement&) = delete;
  CFileReplacement& operator=(const CFileReplacement&) = delete;

  // path's symbolic links are followed (CSystem::findWriteTarget: the link
  // stays; a FIFO, socket or device, a loop of links or a chain too long, or
  // a link that cannot be followed is refused), the temporary file is made
  // beside the file reached; hiddenTemporary starts its name with ".". An
  // earlier replacement not committed is abandoned first.
  [[nodiscard]] CError* begin(const CString& path, bool hiddenTemporary = false);

  // The temporary file's path, for messages (empty without a replacement
  // begun): it is written through openWriter only.
  const CString& temporaryPath() const { return mTemporary; }
  const CString& targetPath() const { return mPlace.path(); }
  // The folder the temporary file lies in, held until commit or abandon (-1
  // without one), and the file's name there: for a program that removes it
  // when a signal ends it.
  int32_t folderDescriptor() const { return mPlace.folder(); }
  const std::string& temporaryName() const { return mTemporaryName; }
  // Opens writer on the temporary file (a descriptor of its own, which the
  // writer closes; reports name the target). Close it before commit.
  [[nodiscard]] CError* openWriter(CFileWriter& writer);
  // How many bytes the temporary file holds, from its descriptor; false
  // without one.
  bool temporarySize(uint64_t& size) const;

  // Gives the temporary file the replaced one's owner and group, ACL and
  // mode, then renames it over the target; on failure the temporary file
  // goes and the target stays as it was.
  [[nodiscard]] CError* commit();
  // Removes the temporary file, if any.
  void abandon();
  // After begin: fill writes the temporary file through an open writer,
  // which is closed (a failed close may have lost data: it fails too), then
  // commit. A failed write leaves the temporary file until abandon or the
  // object's end, so the caller can see how far it got (a file-size limit).
  [[nodiscard]] CError* write(const std::function<CError*(CFileWriter&)>& fill);
  // begin, then write.
  [[nodiscard]] static CError* replaceWhole(const CString& path, const std::function<CError*(CFileWriter&)>& fill);

  // Why the file target names may not be replaced, asked as begin asks:
  // the system's error for opening it for writing (EACCES, EROFS, ...);
  // 0 where that open succeeds, where no file is there yet, and for what
  // begin refuses with its own words (a folder, a FIFO, a link). losesAcl,
  // when given, gets whether the file has an access ACL its replacement
  // would not keep: this process is not its owner, or as its owner cannot
  // give a file its group (root can both); begin refuses such a file.
  static int writeRefusal(const CSystem::CWriteTarget& target, bool* losesAcl = nullptr);

private:
  [[nodiscard]] CError* giveReplacedRights();

  // The folder and the target's name in it, held from begin.
  CSystem::CWriteTarget mPlace;
  std::string mTemporaryName;
  CString mTemporary;
  // The temporary file's, from its O_EXCL open until commit or abandon.
  int32_t mDescriptor = -1;
  // What the replaced file had, given at commit.
  bool mReplacing = false;
  uid_t mOwner = 0;
  gid_t mGroup = 0;
  mode_t mMode = 0;
  CByteBuffer mAcl;
};

} // namespace zan
