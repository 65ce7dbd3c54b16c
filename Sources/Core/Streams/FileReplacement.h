#pragma once
// A file written whole beside its target and renamed over it, so a failed or
// interrupted write leaves the earlier file as it was. The new file keeps
// what the user set on the one it replaces: its mode, and its owner and
// group where the user may set them (where the group cannot be kept, its
// permission bits go, so nobody gains access); its access ACL exactly, none
// when it had none (an ACL inherited from the folder's default goes), given
// before a byte is written. An ACL that cannot be carried over is refused
// rather than widened or lost: one the new file could not be given, or one
// whose owner or group the user cannot keep (its owner's and owning
// group's entries would pass to others). A new target gets the mode the
// umask leaves of 0666, or what the folder's default ACL gives it. A target
// the user could not open for writing is refused before anything is made,
// as cp refuses it; root replaces it, as cp does. Other hard links to the
// target keep the old content: the replacement is a new file. One thread at
// a time; the temporary file goes when the object does, unless committed.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <functional>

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

  // The file to write (empty without a replacement begun); a writer opening
  // it for rewriting keeps its mode.
  const CString& temporaryPath() const { return mTemporary; }
  const CString& targetPath() const { return mTarget; }

  // Renames the temporary file over the target; on failure the temporary
  // file goes and the target stays as it was.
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
  CString mTarget;
  CString mTemporary;
  // The replaced file's mode when it lacks its owner's write bit, given
  // once the file is written; else -1.
  int mLateMode = -1;
};

} // namespace zan
