#include "Sources/Core/Runtime/System.h"

#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Platform/ModulePath.h"
#include "Sources/Platform/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

namespace {

// What the system's folder lookup can hand back.
constexpr size_t kMaxSystemFolderBytes = 1024;

CString gAppPath;
CString gAppFolder;

const uint8_t kUuidDigitPositions[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                         19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

int32_t hexValue(int32_t u)
{
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  return -1;
}

bool isSeparator(int32_t u)
{
  return u == '/' || u == '\\';
}

// 0 where path names the folder held (held its status), else why not:
// too long, its lookup refused (a folder above not searchable), or ENOENT
// for another folder or none.
int namesHeldFolder(const std::string& path, const struct stat& held)
{
  if (path.size() >= PATH_MAX)
    return ENAMETOOLONG;
  struct stat named{};
  if (::stat(path.c_str(), &named) != 0)
    return errno;
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? 0 : ENOENT;
}

// The path of the folder held open as folder, read back from the kernel:
// 0, or the error that leaves it without one: no /proc, a path too long,
// or namesHeldFolder's (a folder removed meanwhile reads "<path> (deleted)").
int heldFolderPath(int folder, const struct stat& held, std::string& path)
{
  const std::string own = "/proc/self/fd/" + std::to_string(folder);
  char text[PATH_MAX];
  const ssize_t n = ::readlink(own.c_str(), text, sizeof text);
  if (n < 0)
    return errno;
  if (size_t(n) == sizeof text)
    return ENAMETOOLONG;
  path.assign(text, size_t(n));
  return namesHeldFolder(path, held);
}

// folder/name as text, without the "." steps and repeated slashes of name,
// which only lengthen it.
std::string joinPath(std::string folder, const std::string& name)
{
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find('/', at), name.size());
    const std::string step = name.substr(at, end - at);
    if (!step.empty() && step != ".")
      folder = folder == "." ? step : folder + (folder.back() == '/' ? "" : "/") + step;
    at = end + 1;
  }
  return folder;
}

// The text of a small file under /proc, up to limit bytes, read with
// nothing but open and read; false where it cannot be read whole.
bool procText(const char* path, std::string& text, size_t limit)
{
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return false;
  text.clear();
  char block[4096];
  ssize_t n = 0;
  while (text.size() < limit && (n = ::read(file, block, sizeof block)) != 0) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    text.append(block, size_t(n));
  }
  ::close(file);
  return n == 0;
}

// A number the kernel shows under /proc/sys; fallback where it cannot be
// read (no /proc) or is no number.
long systemSetting(const char* path, long fallback)
{
  std::string text;
  if (!procText(path, text, 24))
    return fallback;
  long value = 0;
  size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && at < 18; ++at)
    value = value * 10 + (text[at] - '0');
  return at > 0 && (at == text.size() || text[at] == '\n') ? value : fallback;
}

// Whether id lies in one of map's ranges ("inside outside count" lines, as
// /proc/self/uid_map gives them).
bool mapsId(const std::string& map, uint32_t id)
{
  for (size_t at = 0; at < map.size();) {
    const size_t end = std::min(map.find('\n', at), map.size());
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
    if (std::sscanf(map.substr(at, end - at).c_str(), "%llu %llu %llu", &inside, &outside, &count) == 3 &&
        id >= inside && id - inside < count)
      return true;
    at = end + 1;
  }
  return false;
}

// 0 where the system lets a link (its status link) in folder (its status)
// be followed, else EACCES: with fs.protected_symlinks on, a link in a
// sticky folder others may write only where it is the process's file-system
// user's or the folder owner's, an owner reading as the overflow id owning
// nothing (outside the process's user namespace: every such owner reads
// so, the process's own too where its namespace maps none). protection: the
// setting, read at the first link that needs it in a walk (-1 before); on
// unless it reads 0, and where it cannot be read (no /proc).
int stickyLinkRefusal(const struct stat& folder, const struct stat& link, long& protection)
{
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
    return 0;
  // setfsuid answers the id in force; -1 changes nothing.
  const bool own = link.st_uid == uid_t(::setfsuid(uid_t(-1)));
  if (own && !CSystem::isUnmappedId(link.st_uid, false))
    return 0;
  if (protection < 0)
    protection = systemSetting("/proc/sys/fs/protected_symlinks", 1);
  if (protection == 0)
    return 0;
  return folder.st_uid == link.st_uid && !CSystem::isUnmappedId(link.st_uid, false) ? 0 : EACCES;
}

// What the walk learnt at one name, from what it opened there without
// following it.
struct CWalkStep
{
  struct stat status{};
  // A link's text.
  std::string text;
  // The system's own lookup of the name reached a file, this one.
  bool reaches = false;
  struct stat reached{};
};

// The step at the name held (opened from folder as name with O_PATH, not
// followed), decided on what was opened: its status and a link's text come
// from held, and the rule for links in sticky folders is applied to it and
// folder. The system's lookup of a link may have met another link by then:
// it may refuse (a security module, ELOOP), never permit, and its ENOENT
// proves nothing. 0, or the error refusing the link: ELOOP where pastLimit.
int stepAt(int folder, int held, const std::string& name, bool pastLimit, long& protection, CWalkStep& step)
{
  if (::fstat(held, &step.status) != 0)
    return errno;
  if (!S_ISLNK(step.status.st_mode))
    return 0;
  if (pastLimit)
    return ELOOP;
  struct stat holder{};
  if (::fstat(folder, &holder) != 0)
    return errno;
  if (const int refusal = stickyLinkRefusal(holder, step.status, protection))
    return refusal;
  step.reaches = ::fstatat(folder, name.c_str(), &step.reached, 0) == 0;
  if (!step.reaches && errno != ENOENT)
    return errno;
  // From the link held: a text read by name could be another link's.
  char text[PATH_MAX];
  const ssize_t n = ::readlinkat(held, "", text, sizeof text);
  if (n <= 0 || size_t(n) == sizeof text)
    return n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
  step.text.assign(text, size_t(n));
  return 0;
}

// Where a walk of a write target's links ended.
struct CWalkEnd
{
  // The last folder, held (O_PATH); the walk's caller closes it.
  int folder = -1;
  // The last name in it; "." for the folder itself.
  std::string name;
  // The folder's path and the name: the target's text.
  std::string path;
  int links = 0;
  // What the walk's own open of the last name found: never a link.
  bool there = false;
  struct stat status{};
  // What the system's lookup of the first link reached, if anything.
  bool reaches = false;
  struct stat reached{};
  // Where the walk failed before any link: the given path's own folder.
  bool atStart = false;
};

// Follows the links of given one at a time, each link's text looked up from
// the folder holding it, so that no text joined from several links grows
// past what the system takes. Each name is decided on as the walk opened it
// (stepAt), so a name another user removes, makes or renames between the
// steps cannot get a link followed that the system would refuse, nor a type
// read from another file. A link naming a folder itself ("dir/", "..") ends
// at that folder. 0, or the error of the step that failed: ELOOP past
// maxLinks links, EACCES for a link the rule refuses, the system's own for a
// folder missing, not searchable or a name too long; end.folder is held
// only on 0.
int walkWriteTarget(const std::string& given, int maxLinks, CWalkEnd& end)
{
  end.atStart = true;
  if (given.empty())
    return ENOENT;
  const size_t slash = given.rfind('/');
  // The folder held, as text: the given path's, then each link text's
  // folder joined to it.
  std::string joined = slash == std::string::npos ? "." : slash == 0 ? "/" : given.substr(0, slash);
  std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    joined = given;
    name.clear();
  }
  int folder = ::open(joined.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return errno;
  int failure = 0;
  // fs.protected_symlinks, read once a link needs it in this walk.
  long protection = -1;
  for (;;) {
    if (name.empty()) {
      name = ".";
      end.there = ::fstat(folder, &end.status) == 0;
      failure = end.there ? 0 : errno;
      break;
    }
    const int held = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0) {
      // A name not there yet is where the file will be made.
      failure = errno == ENOENT ? 0 : errno;
      break;
    }
    CWalkStep step;
    failure = stepAt(folder, held, name, end.links == maxLinks, protection, step);
    ::close(held);
    if (S_ISLNK(step.status.st_mode))
      end.atStart = false;
    if (failure != 0)
      break;
    if (!S_ISLNK(step.status.st_mode)) {
      end.there = true;
      end.status = step.status;
      break;
    }
    if (end.links == 0 && step.reaches) {
      end.reaches = true;
      end.reached = step.reached;
    }
    ++end.links;
    const std::string& named = step.text;
    const size_t cut = named.rfind('/');
    name = cut == std::string::npos ? named : named.substr(cut + 1);
    std::string enter = cut == std::string::npos ? std::string() : cut == 0 ? "/" : named.substr(0, cut);
    if (name.empty() || name == "." || name == "..") {
      enter = named;
      name.clear();
    }
    if (!enter.empty()) {
      const int next = ::openat(folder, enter.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) {
        failure = errno;
        break;
      }
      ::close(folder);
      folder = next;
      joined = joinPath(enter.front() == '/' ? "/" : joined, enter);
    }
  }
  // The kernel's name for the folder serves however long the texts were;
  // without /proc, or where that name cannot be looked up (too long, a
  // folder above not searchable), the joined texts serve as they are. A
  // path with no link is given back as it is.
  std::string path;
  if (failure == 0 && end.links > 0) {
    struct stat held{};
    failure = ::fstat(folder, &held) == 0 ? heldFolderPath(folder, held, path) : errno;
    if (failure != 0) {
      const int fromTexts = namesHeldFolder(joined, held);
      // The real cause, not the ENOENT of a path that named another folder.
      failure = fromTexts == 0 ? 0 : failure != ENOENT ? failure : fromTexts;
      path = joined;
    }
  }
  if (failure != 0) {
    ::close(folder);
    return failure;
  }
  end.folder = folder;
  end.name = name;
  end.path = end.links > 0 ? joinPath(path, name) : given;
  return 0;
}

} // namespace

CString CSystem::formatMessage(const CString& text, const CArray<const CString*>& arguments)
{
  CString result;
  const int32_t n = text.length();
  int32_t runStart = 0; // 8-bit templates append plain runs whole
  auto flushRun = [&](int32_t end) {
    if (!text.isWide())
      result.appendBytes(text.narrow() + runStart, end - runStart);
  };
  int32_t i = 0;
  for (; i < n; ++i) {
    const int32_t u = text.unitAt(i);
    if (u == 0)
      break;
    if (u != '%') {
      if (text.isWide())
        result.appendUnit(u);
      continue;
    }
    flushRun(i);
    if (i + 1 >= n || text.unitAt(i + 1) == 0)
      return result;
    const int32_t next = text.unitAt(++i);
    runStart = i + 1;
    if (next == '%') {
      result.appendChar('%');
    } else if (next >= '1' && next <= '9') {
      const int32_t k = next - '1';
      if (k < arguments.count() && arguments[k])
        result.append(*arguments[k]);
    }
  }
  flushRun(i);
  return result;
}

void CSystem::showApplicationMessage(CError*& report)
{
  if (!report)
    return;
  CError::print(report);
  CError::destroy(report);
}

CString& CSystem::appPath()
{
  return gAppPath;
}

CString& CSystem::appFolder()
{
  return gAppFolder;
}

void CSystem::initAppPaths()
{
  if (gBuildInfo.find(CString("_bundle-id"))) {
    char path[4096];
    if (findModuleBundlePath(reinterpret_cast<const void*>(&CSystem::initAppPaths), path, sizeof path))
      gAppPath.assignUtf8(path);
  }
  if (gAppFolder.isEmpty()) {
    const int32_t slash = gAppPath.findLast(CString("/"));
    if (slash >= 0)
      gAppFolder = gAppPath.substr(0, uint32_t(slash + 1));
  }
  // The data stores look for a settings folder beside the bundle.
  CByteBuffer folder = gAppFolder.toUTF8();
  setBundleFolder(folder.size() > 1 ? std::string(reinterpret_cast<const char*>(folder.data()), folder.size() - 1)
                                    : std::string());
}

CString CSystem::getCurrentFolder()
{
  char buffer[1025];
  CString folder;
  if (!getcwd(buffer, sizeof buffer))
    return folder;
  folder.assignUtf8(buffer);
  if (!folder.isEmpty() && folder.unitAt(folder.length() - 1) != '/')
    folder.appendChar('/');
  return folder;
}

CString CSystem::getAbsolutePath(const CString& path)
{
  if (path.isEmpty())
    return CString();
  CString text = isSeparator(path.unitAt(0)) ? path : getCurrentFolder().append(path);
  text = text.replaceAll(CString("\\"), CString("/"));
  const CString dotStep("/./");
  const CString slash("/");
  for (int32_t p = text.find(dotStep); p >= 0; p = text.find(dotStep))
    text.replace(uint32_t(p), 3, slash);
  const CString upStep("/../");
  for (int32_t p = text.find(upStep); p >= 0; p = text.find(upStep)) {
    int32_t q = p;
    for (int32_t i = p - 1; i >= 0; --i)
      if (text.unitAt(i) == '/') {
        q = i;
        break;
      }
    // Keeps text[0, q], drops up to and including the "/../", keeps its "/".
    text.replace(uint32_t(q + 1), uint32_t(p + 4 - (q + 1)), CString());
  }
  return text;
}

CByteBuffer CSystem::getFileSystemPath(const CString& path)
{
  CByteBuffer utf8 = path.toUTF8();
  uint32_t n = 0;
  while (n < utf8.size() && utf8.data()[n] != 0)
    ++n;
  CByteBuffer out;
  out.setSize(n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = utf8.data()[i];
    out.data()[i] = c == '\\' ? uint8_t('/') : c;
  }
  out.data()[n] = 0;
  return out;
}

void CSystem::cleanPath(CString& path, bool trailingSlash)
{
  CString out;
  bool separatorWritten = false;
  bool lastWasSeparator = false;
  int32_t colonAt = -1;
  for (int32_t i = 0; i < path.length(); ++i) {
    const int32_t u = path.unitAt(i);
    if (u == 0)
      break;
    if (u == ' ' && !separatorWritten)
      continue;
    if (isSeparator(u)) {
      if (!lastWasSeparator)
        out.appendChar('/');
      separatorWritten = true;
      lastWasSeparator = true;
      continue;
    }
    lastWasSeparator = false;
    if (u == ':')
      colonAt = out.length();
    out.appendUnit(u);
  }
  if (out.isEmpty()) {
    path = "/";
    return;
  }
  if (colonAt >= 0) {
    if (colonAt == out.length() - 1)
      out.appendChar('/');
    else if (out.unitAt(colonAt + 1) != '/')
      out.replace(uint32_t(colonAt + 1), 0, CString("/"));
  } else if (out.unitAt(0) != '/') {
    out.replace(0, 0, CString("/"));
  }
  if (trailingSlash && out.unitAt(out.length() - 1) != '/')
    out.appendChar('/');
  path = out;
}

CString CSystem::getFileExtension(const CString& name)
{
  const int32_t dot = name.findLast(CString("."));
  if (dot < 0)
    return CString();
  return name.substr(dot + 1).toLower();
}

bool CSystem::fileExists(const CString& path)
{
  if (path.isEmpty())
    return true;
  return access(getFileSystemPath(path).chars(), F_OK) == 0;
}

bool CSystem::folderExists(const CString& path)
{
  if (path.isEmpty())
    return true;
  DIR* folder = opendir(getFileSystemPath(path).chars());
  if (!folder)
    return false;
  closedir(folder);
  return true;
}

bool CSystem::getFileTime(const CString& path, int64_t& seconds)
{
  struct stat info{};
  if (stat(getFileSystemPath(path).chars(), &info) != 0)
    return false;
  seconds = int64_t(info.st_mtime);
  return true;
}

bool CSystem::isFileOlder(const CString& first, const CString& second)
{
  int64_t a = 0;
  int64_t b = 0;
  if (!getFileTime(first, a) || !getFileTime(second, b))
    return true;
  return a < b;
}

bool CSystem::createFolders(const CString& path)
{
  if (path.isEmpty())
    return false;
  CString built;
  int32_t i = 0;
  const int32_t n = path.length();
  while (i < n) {
    if (isSeparator(path.unitAt(i))) {
      built.appendChar('/');
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < n && !isSeparator(path.unitAt(end)))
      ++end;
    built.append(path.substr(i, uint32_t(end - i)));
    const bool drive = built.unitAt(built.length() - 1) == ':';
    if (drive)
      built.appendChar('/');
    if (!folderExists(built) && mkdir(getFileSystemPath(built).chars(), 0755) != 0)
      return false;
    if (!drive && end < n)
      built.appendChar('/');
    i = end < n ? end + 1 : end;
  }
  return true;
}

bool CSystem::removeFile(const CString& path)
{
  return std::remove(getFileSystemPath(path).chars()) == 0;
}

bool CSystem::removeFolder(const CString& path)
{
  return std::remove(getFileSystemPath(path).chars()) == 0;
}

bool CSystem::renameFile(const CString& oldPath, const CString& newPath)
{
  return std::rename(getFileSystemPath(oldPath).chars(), getFileSystemPath(newPath).chars()) == 0;
}

CString CSystem::getSystemFolder(bool userDomain)
{
  const std::string folder = userDomain ? zan::getPreferencesFolder() : zan::getCommonPreferencesFolder();
  CString result;
  if (!folder.empty() && folder.size() <= kMaxSystemFolderBytes)
    result.assignUtf8(folder.c_str());
  return result;
}

void CSystem::showNotice(const CString& header, const CString& message, int32_t)
{
  writeConsole(header.toUTF8().chars(), true);
  writeConsole(message.toUTF8().chars(), true);
}

bool CSystem::showQuestion(const CString& header, const CString& message, const CString&, const CString&)
{
  showNotice(header, message, 0);
  return false;
}

CError* CSystem::collectFiles(const CString& folder, bool recursive, bool withFolders, CFileList& result,
                              const CStringArray& include, const CStringArray& exclude)
{
  CString base = folder.isEmpty() ? CString("./") : folder;
  if (!isSeparator(base.unitAt(base.length() - 1)))
    base.appendChar('/');
  const CByteBuffer systemPath = getFileSystemPath(base);
  DIR* listing = opendir(systemPath.chars());
  if (!listing)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSystem_collectFiles_FolderError Folder '%1' cannot be opened", base);
  CError* failure = nullptr;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == 0 || entry->d_name[0] == '.')
      continue;
    CString name;
    name.assignUtf8(entry->d_name);
    CString full(base);
    full.append(name);
    // Many file systems report no type; a link is never followed, so a link
    // to a folder counts as a file.
    unsigned type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info{};
      if (lstat(getFileSystemPath(full).chars(), &info) != 0)
        continue;
      type = S_ISDIR(info.st_mode)    ? DT_DIR
             : S_ISREG(info.st_mode)  ? DT_REG
             : S_ISLNK(info.st_mode)  ? DT_LNK
             : S_ISSOCK(info.st_mode) ? DT_SOCK
                                      : DT_UNKNOWN;
    }
    if (type == DT_REG || type == DT_LNK || type == DT_SOCK) {
      if (matchFileMasks(name, include, exclude))
        result.findOrAdd(full)->value.name = name;
    } else if (type == DT_DIR && recursive) {
      if (withFolders) {
        CFileEntry& record = result.findOrAdd(full)->value;
        record.name = name;
        record.isFolder = 1;
      }
      full.appendChar('/');
      if (CError* e = collectFiles(full, true, withFolders, result, include, exclude)) {
        failure = ZAN_ERROR_PASS(e, gEmptyString);
        break;
      }
    }
  }
  closedir(listing);
  return failure;
}

bool CSystem::matchFileMasks(const CString& name, const CStringArray& include, const CStringArray& exclude)
{
  const CString lower = name.toLower();
  for (int32_t i = 0; i < exclude.count(); ++i)
    if (lower.matchWildcard(exclude[i]))
      return false;
  if (include.count() == 0)
    return true;
  for (int32_t i = 0; i < include.count(); ++i)
    if (lower.matchWildcard(include[i]))
      return true;
  return false;
}

void CSystem::printAndFreeError(CError* report)
{
  if (!report)
    return;
  if (report->lines().count() > 0 && !report->lines()[0].isEmpty())
    CError::printStdout(report);
  CError::destroy(report);
}

CString CSystem::getErrorText(CError* report)
{
  if (!report)
    return CString();
  CString text = CError::getText(report);
  CError::destroy(report);
  return text;
}

bool CSystem::parseUUID(const CString& text, uint8_t out[16])
{
  for (int i = 0; i < 16; ++i)
    out[i] = 0;
  if (text.length() < 36)
    return false;
  for (int k = 0; k < 32; ++k) {
    const int32_t value = hexValue(text.unitAt(kUuidDigitPositions[k]));
    if (value < 0)
      return false;
    out[k / 2] |= uint8_t(value << ((k & 1) ? 0 : 4));
  }
  return true;
}

CString CSystem::temporaryPathFor(const CString& base)
{
  uint64_t random = 0;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&random);
  for (size_t got = 0; got < sizeof random;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof random - got, 0);
    if (n > 0)
      got += size_t(n);
    else if (errno != EINTR)
      break;
  }
  // Without the system's source (a kernel before 3.17) the clock stands in:
  // guessable, but never the same name twice in a row.
  static std::atomic<uint64_t> fallback{0};
  if (random == 0)
    random = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull +
             fallback.fetch_add(1, std::memory_order_relaxed);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  return base + ".tmp-" + CString::fromInt64(int64_t(getpid())) + "-" + digits;
}

int32_t CSystem::createTemporaryFile(int32_t folder, const std::string& stem, uint32_t mode, std::string& name)
{
  constexpr int kNames = 100;
  for (int tries = 0; tries < kNames; ++tries) {
    name = stem + getFileSystemPath(temporaryPathFor(CString())).chars();
    const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (file >= 0 || errno != EEXIST)
      return file;
  }
  return -1;
}

CSystem::CWriteTarget::CWriteTarget(CWriteTarget&& other) noexcept
    : mFolder(other.mFolder), mName(std::move(other.mName)), mPath(other.mPath)
{
  other.mFolder = -1;
}

CSystem::CWriteTarget& CSystem::CWriteTarget::operator=(CWriteTarget&& other) noexcept
{
  if (this != &other) {
    close();
    mFolder = other.mFolder;
    mName = std::move(other.mName);
    mPath = other.mPath;
    other.mFolder = -1;
  }
  return *this;
}

void CSystem::CWriteTarget::close()
{
  if (mFolder >= 0)
    ::close(mFolder);
  mFolder = -1;
}

CError* CSystem::findWriteTarget(const CString& path, CString& target, int* error)
{
  CWriteTarget held;
  if (CError* e = findWriteTarget(path, held, error))
    return ZAN_ERROR_PASS(e, gEmptyString);
  target = held.path();
  return nullptr;
}

CError* CSystem::findWriteTarget(const CString& path, CWriteTarget& target, int* error)
{
  // As the kernel's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  const CByteBuffer given = getFileSystemPath(path);
  CWalkEnd end;
  const int refusal = walkWriteTarget(given.chars(), kMaxLinks, end);
  if (error)
    *error = refusal;
  if (refusal == ELOOP)
    return ZAN_SYSTEM_ERROR_NEW(ELOOP, gEmptyString,
                                "@zanstr_CSystem_findWriteTarget_Loop '%1' leads through too many levels of symbolic "
                                "links (error %2).",
                                path);
  if (refusal != 0 && end.atStart)
    return ZAN_SYSTEM_ERROR_NEW(refusal, gEmptyString,
                                "@zanstr_CSystem_findWriteTarget_OpenError Unable to open file '%1' for rewriting "
                                "(error %2).",
                                path);
  if (refusal != 0)
    return ZAN_SYSTEM_ERROR_NEW(refusal, gEmptyString,
                                "@zanstr_CSystem_findWriteTarget_WalkError Unable to follow the symbolic links of "
                                "'%1' (error %2).",
                                path);
  CWriteTarget found;
  found.mFolder = end.folder;
  found.mName = end.name;
  found.mPath.assignUtf8(end.path.c_str());
  // A link to a file that has no path of its own (a deleted file, a memory
  // file, a pipe under /proc/self/fd) leads nowhere a rename reaches: the
  // system's lookup reached another file than the walk, or one where the
  // walk found none.
  const bool elsewhere = end.reached.st_dev != end.status.st_dev || end.reached.st_ino != end.status.st_ino;
  if (end.reaches && (!end.there || elsewhere))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CSystem_findWriteTarget_NoPath '%1' leads to a file without a path to replace.",
                         path);
  if (end.there && !S_ISREG(end.status.st_mode) && !S_ISDIR(end.status.st_mode))
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CSystem_findWriteTarget_NotAFile '%1' is a FIFO, socket or device, not a file.",
                         path);
  target = std::move(found);
  return nullptr;
}

int64_t CSystem::temporaryPathProcess(const CString& name, const CString& base)
{
  const CString prefix = base + ".tmp-";
  if (name.length() <= prefix.length() || name.substr(0, uint32_t(prefix.length())) != prefix)
    return -1;
  // "<pid>-<16 hex digits>", or "<pid>-<n>" of earlier versions.
  int64_t pid = 0;
  int32_t i = prefix.length();
  const int32_t digitsStart = i;
  for (; i < name.length() && name.unitAt(i) >= '0' && name.unitAt(i) <= '9' && i - digitsStart < 18; ++i)
    pid = pid * 10 + (name.unitAt(i) - '0');
  if (i == digitsStart || i + 1 >= name.length() || name.unitAt(i) != '-')
    return -1;
  const int32_t tail = ++i;
  bool decimal = true;
  bool hex = name.length() - tail == 16;
  for (; i < name.length(); ++i) {
    const int32_t u = name.unitAt(i);
    decimal = decimal && u >= '0' && u <= '9';
    hex = hex && ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'));
  }
  return decimal || hex ? pid : -1;
}

long CSystem::systemSetting(const char* path, long fallback)
{
  return zan::systemSetting(path, fallback);
}

bool CSystem::isUnmappedId(uint32_t id, bool group)
{
  const long overflow = systemSetting(group ? "/proc/sys/fs/overflowgid" : "/proc/sys/fs/overflowuid", 65534);
  if (long(id) != overflow)
    return false;
  // Maps hold up to 340 lines of three numbers.
  std::string map;
  return !procText(group ? "/proc/self/gid_map" : "/proc/self/uid_map", map, 65536) || !mapsId(map, id);
}

} // namespace zan
