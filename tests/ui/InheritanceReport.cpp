// The tests' stand-in for a program we start (the desktop's opener, the
// file chooser): writes what it inherited from whoever started it (its
// blocked and ignored signals, its open descriptors) to "log" in its own
// folder, then ends. A shell would not do: it clears its signal mask as it
// starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int, char** argv)
{
  // The descriptors first, before this program opens any of its own.
  std::string fds = "fds:";
  if (DIR* list = opendir("/proc/self/fd")) {
    const std::string own = std::to_string(dirfd(list));
    while (const dirent* entry = readdir(list))
      if (entry->d_name[0] != '.' && entry->d_name != own)
        fds += std::string(" ") + entry->d_name;
    closedir(list);
  }
  std::string report;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "SigBlk:", 7) == 0 || std::strncmp(line, "SigIgn:", 7) == 0)
        report += line;
    std::fclose(status);
  }
  report += fds + "\n";
  std::string folder = argv[0];
  folder.erase(folder.rfind('/') + 1);
  // Written whole, then renamed: the test reads the log as soon as it exists.
  FILE* out = std::fopen((folder + "log.part").c_str(), "w");
  if (!out)
    return 1;
  std::fputs(report.c_str(), out);
  std::fclose(out);
  return std::rename((folder + "log.part").c_str(), (folder + "log").c_str()) == 0 ? 0 : 1;
}
