#pragma once
// The folders the application data stores live in: the user's preference
// folder (the XDG configuration folder) and the folder holding the module's
// bundle, where a portable "<maker> Settings" folder may sit. Plain UTF-8
// paths, so this library stays below the core.

#include <string>

namespace zan {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the
// password database's home when HOME is unset), with a trailing "/"; empty
// when neither is known.
std::string getPreferencesFolder();
// The machine-wide configuration folder: the first absolute entry of
// $XDG_CONFIG_DIRS, else "/etc/xdg/", with a trailing "/".
std::string getCommonPreferencesFolder();

// The folder holding the module's bundle, with a trailing "/"; empty until
// start-up sets it. Any thread.
std::string getBundleFolder();
void setBundleFolder(const std::string& folder);

bool folderExists(const std::string& path);
// Makes every missing folder of path (mode 0755); true when it exists afterwards.
bool createFolders(const std::string& path);

} // namespace zan
