#include "Sources/Platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

namespace {

std::mutex gBundleMutex;
std::string gBundleFolder;

std::string withSlash(std::string path)
{
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

std::string homeFolder()
{
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

} // namespace

std::string getPreferencesFolder()
{
  // Relative values are invalid by the XDG rules and are ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return withSlash(config);
  const std::string home = homeFolder();
  if (home.empty())
    return home;
  return withSlash(home) + ".config/";
}

std::string getCommonPreferencesFolder()
{
  // Entries are separated by ":"; relative ones are invalid and skipped.
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  for (const char* at = dirs; at && *at;) {
    const char* end = std::strchr(at, ':');
    const size_t length = end ? size_t(end - at) : std::strlen(at);
    if (length > 0 && at[0] == '/')
      return withSlash(std::string(at, length));
    at = end ? end + 1 : at + length;
  }
  return "/etc/xdg/";
}

std::string getBundleFolder()
{
  std::lock_guard<std::mutex> guard(gBundleMutex);
  return gBundleFolder;
}

void setBundleFolder(const std::string& folder)
{
  std::lock_guard<std::mutex> guard(gBundleMutex);
  gBundleFolder = withSlash(folder);
}

bool folderExists(const std::string& path)
{
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createFolders(const std::string& path)
{
  if (path.empty())
    return false;
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/')
      continue;
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST && !folderExists(prefix))
      return false;
  }
  return folderExists(path);
}

} // namespace zan
