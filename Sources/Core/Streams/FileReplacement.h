#pragma once
// A file written whole beside its target and renamed over it, so a failed or
// interrupted write leaves the earlier file as it was. The new file is
// written through the descriptor that made it, never reopened by name, and
// stays this process's own until it is whole (private, where it replaces a
// file; a new target's has its final mode from the start): then it is given
// what the user set on the file it replaces, through that descriptor, in
// this order: its owner and group where the user may set them (where the
// group cannot be kept, its permission bits go, so nobody gains access), its
// access ACL exactly (none when it had none: an ACL inherited from the
// folder's default goes), its mode; then the rename. An ACL that cannot be
// carried over is refused before a byte is written rather than widened or
// lost: one whose owner or group the user cannot keep (its owner's and
// owning group's entries would pass to others). A new target gets the mode
// the umask leaves of 0666, or what the folder's default ACL gives it. A
// target the user could not open for writing is refused before anything is
// made, as cp refuses it; root replaces it, as cp does, also another user's
// file in a sticky folder (fs.protected_regular refuses only an open by
// name). Other hard links to the target keep the old content: the
// replacement is a new file. One thread at a time; the temporary file goes
// when the object does, unless committed.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <functional>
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
  // beside the file reached. An earlier replacement not committed is
  // abandoned first.
  [[nodiscard]] CError* begin(const CString& path);
  // target as given, no link followed; the temporary file is named after
  // temporaryBase (CSystem::temporaryPathFor), which must lie on target's
  // file system.
  [[nodiscard]] CError* beginAt(const CString& target, const CString& temporaryBase);

  // The temporary file's name (empty without a replacement begun), for a
  // program that removes it when a signal ends it: it is written through
  // openWriter only.
  const CString& temporaryPath() const { return mTemporary; }
  const CString& targetPath() const { return mTarget; }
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

  // True when path names a file this process may not replace: one there
  // that it could not open for writing, unless it runs as root.
  static bool isProtected(const CString& path);
  // True when path names a file with an access ACL its replacement would
  // not keep: this process is not its owner, or as its owner cannot give a
  // file its group (root can both). begin refuses such a file.
  static bool losesAcl(const CString& path);

private:
  [[nodiscard]] CError* giveReplacedRights();

  CString mTarget;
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
