#pragma once
// Static services of the runtime: message formatting, the last stop of error
// reports nobody else can handle, the application's own
// path and folder, path texts, file and folder queries, file lists filtered
// by wildcard masks, error-report sinks and the textual UUID parser. Paths
// accept "/" and the backslash as separators everywhere.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <string>

namespace zan {

class CError;
class CStringArray;

class CSystem
{
public:
  struct CFileEntry
  {
    CString name;
    uint8_t isFolder = 0;
  };
  // Full path to entry.
  using CFileList = CMap<CString, CFileEntry>;

  // Fills "%1" … "%9" with the arguments ("%%" is "%"); a number beyond the
  // arguments, or "%" before any other unit, gives nothing.
  static CString formatMessage(const CString& text, const CArray<const CString*>& arguments);

  // Prints the report to the console log and frees it; there is no dialog on
  // this platform. The caller's pointer is left as it was and must not be
  // used again. A null report prints nothing.
  static void showApplicationMessage(CError*& report);
  // The module's bundle path (no trailing "/") and the folder holding it
  // (with one); set once by the bootstrap, read-only afterwards.
  static CString& appPath();
  static CString& appFolder();
  // Finds the module through the bundle id of the build information; an
  // application folder set before is kept.
  static void initAppPaths();

  // Path text ---------------------------------------------------------------

  // "." and ".." steps removed; a relative path starts at the working folder.
  static CString getAbsolutePath(const CString& path);
  // The working folder with a trailing "/"; empty when it cannot be read.
  static CString getCurrentFolder();
  // NUL-terminated UTF-8 with every backslash as "/"; the size counts the NUL.
  static CByteBuffer getFileSystemPath(const CString& path);
  // Blanks before the first separator dropped, separators made single "/",
  // a "/" after a drive colon and in front otherwise.
  static void cleanPath(CString& path, bool trailingSlash);
  // After the last ".", lower case; empty without a ".".
  static CString getFileExtension(const CString& name);

  // Files and folders (an empty path exists) --------------------------------

  static bool fileExists(const CString& path);
  static bool folderExists(const CString& path);
  // Modification time in whole seconds; the output is left alone on failure.
  static bool getFileTime(const CString& path, int64_t& seconds);
  // True when either cannot be read or the first is older.
  static bool isFileOlder(const CString& first, const CString& second);
  // Every missing folder of the path, mode 0755; stops at the first failure.
  static bool createFolders(const CString& path);
  static bool removeFile(const CString& path);
  static bool removeFolder(const CString& path);
  static bool renameFile(const CString& oldPath, const CString& newPath);
  // base + ".tmp-<pid>-<16 hex digits>", the digits from the system's random
  // source, so another user cannot make the name ahead of the writer:
  // written beside its target, so the rename over it stays on one file
  // system. A name found taken gives way to another.
  static CString temporaryPathFor(const CString& base);
  // Makes a file named stem and the ending of temporaryPathFor in folder (a
  // descriptor, as CWriteTarget holds) with O_EXCL, open for writing, with
  // mode; a name taken gives way to another, up to 100. The descriptor, name
  // its name; -1 with errno set where none could be made (EEXIST where every
  // name tried was taken).
  static int32_t createTemporaryFile(int32_t folder, const std::string& stem, uint32_t mode, std::string& name);

  // Where a write lands, as findWriteTarget decided it: the folder the target
  // lies in, held open (O_PATH) until the object goes, and the target's name
  // in it ("." where the path leads to a folder itself). A writer that acts
  // only through the folder held never looks the path up again, so a folder
  // on the way renamed meanwhile cannot move the write.
  class CWriteTarget
  {
  public:
    CWriteTarget() = default;
    ~CWriteTarget() { close(); }
    CWriteTarget(CWriteTarget&& other) noexcept;
    CWriteTarget& operator=(CWriteTarget&& other) noexcept;
    CWriteTarget(const CWriteTarget&) = delete;
    CWriteTarget& operator=(const CWriteTarget&) = delete;

    bool isHeld() const { return mFolder >= 0; }
    int32_t folder() const { return mFolder; }
    // As the system takes it: bytes, no separator.
    const std::string& name() const { return mName; }
    // The target's path as findWriteTarget gives it, for messages.
    const CString& path() const { return mPath; }
    void close();

  private:
    friend class CSystem;
    int32_t mFolder = -1;
    std::string mName;
    CString mPath;
  };

  // Where a writer that makes its file beside the target and renames it over
  // puts it: path with its symbolic links followed, so a link stays and its
  // target is replaced (a link to no file yet gives the path it names). The
  // links are followed one at a time from the folder holding each, as the
  // system's own lookup does, so a chain the system resolves is followed
  // however long its texts are together; each link is decided on as the
  // walk opened it and its text read from it, so renames meanwhile cannot
  // aim a write: one another user left in a sticky folder others may write
  // is refused (EACCES) where fs.protected_symlinks is on, by the system's
  // rule applied to that link (an owner reading as the overflow id owning
  // nothing: isUnmappedId), and the system's own lookup of it may refuse it
  // further (a security module, or one that reaches another file than the
  // walk). What lies at the last name is taken from the walk's own open of
  // it, which follows no link. target is then the last folder's path as the
  // system gives it (read back from /proc), or where that gives none or one
  // that cannot be looked up (no /proc, a path too long, a folder above not
  // searchable), the given path's folder with the link texts joined to it,
  // where that names the same folder; and the last name. A path whose last
  // name is no link is given back as it is. Refused: the given path's folder
  // not there or not searchable; a link the system does not follow, a step of
  // the walk that fails (a folder missing or not searchable, a name too long),
  // a loop of links or a chain longer than the kernel follows (ELOOP), a last
  // folder neither path names; a FIFO, socket or device, as the rename would
  // replace the node itself; a link to a file without a path (/proc/self/fd/N
  // of a deleted or memory file), whose rename would land elsewhere. error,
  // when given, gets the system's error number of the step that failed (ELOOP
  // for a loop or a chain too long), else 0 (so also when what the path
  // reaches is refused); the report carries the same (CError::systemError).
  // Any thread.
  [[nodiscard]] static CError* findWriteTarget(const CString& path, CString& target, int* error = nullptr);
  // The same, keeping the last folder open: target holds it and the name.
  [[nodiscard]] static CError* findWriteTarget(const CString& path, CWriteTarget& target, int* error = nullptr);
  // The process that made name with temporaryPathFor(base) (both file names
  // without folder), also in the form "<pid>-<n>" of earlier versions; -1
  // when name is not such a path.
  static int64_t temporaryPathProcess(const CString& name, const CString& base);
  // Whether an owner id the system gives (a user's, or a group's) stands for
  // no one: ids outside the process's user namespace all read as the
  // overflow id (/proc/sys/fs/overflowuid or overflowgid), which owns
  // nothing unless the namespace maps it (/proc/self/uid_map or gid_map);
  // where /proc cannot be read, the overflow id (65534) owns nothing.
  static bool isUnmappedId(uint32_t id, bool group);
  // A number the kernel shows under /proc/sys (path in full); fallback where
  // it cannot be read (no /proc) or is no number.
  static long systemSetting(const char* path, long fallback);

  // The machine's or the user's preferences folder with a trailing "/": the
  // XDG configuration folders here. Empty when there is none or its path
  // does not fit in 1024 bytes.
  static CString getSystemFolder(bool userDomain);
  static CString getPreferencesFolder() { return getSystemFolder(true); }
  static CString getCommonPreferencesFolder() { return getSystemFolder(false); }

  // There are no notice or question dialogs on this platform: both write
  // their texts to the console, and a question is never answered with its
  // default button.
  static void showNotice(const CString& header, const CString& message, int32_t kind);
  static bool showQuestion(const CString& header, const CString& message, const CString& defaultButton,
                           const CString& alternateButton);

  // Files whose names pass the masks, keyed by full path; folders only when
  // recursive (and listed only withFolders). Names starting with "." are
  // passed over; symbolic links to folders are listed as files, never
  // followed.
  [[nodiscard]] static CError* collectFiles(const CString& folder, bool recursive, bool withFolders, CFileList& result,
                              const CStringArray& include, const CStringArray& exclude);
  // Lower-cased name; no exclude mask matches and (no include masks or one
  // matches).
  static bool matchFileMasks(const CString& name, const CStringArray& include, const CStringArray& exclude);

  // Error reports: both free the report.
  static void printAndFreeError(CError* report);
  static CString getErrorText(CError* report);

  // 8-4-4-4-12 hex digits in either case to 16 bytes in text order; false on
  // a short text or a non-digit (the bytes filled so far stay).
  static bool parseUUID(const CString& text, uint8_t out[16]);
};

} // namespace zan
