#pragma once
// The readers of text files take a path: each input goes into one
// memory-backed file of the fuzzing process, gone when the process exits.
// Its path is the same in every run ("/proc/self/fd/<n>"), so that a run
// from a fixed seed takes the same paths through the readers each time.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>

namespace zanfuzz {

// A new such file, empty.
inline std::string newTempFilePath()
{
  const int fd = memfd_create("zan-fuzz", 0);
  if (fd < 0)
    std::abort();
  return "/proc/self/fd/" + std::to_string(fd);
}

inline const std::string& tempFilePath()
{
  static const std::string path = newTempFilePath();
  return path;
}

// The file holding exactly these bytes.
inline const std::string& writeTempFile(const uint8_t* data, size_t size)
{
  const std::string& path = tempFilePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
    std::abort();
  return path;
}

// A new folder under /tmp for the instance's settings, removed with what it
// holds when the process exits, so that CI's runs leave nothing behind.
inline const char* settingsFolderRemovedAtExit()
{
  static std::string folder;
  char pattern[] = "/tmp/zan-fuzz-settings-XXXXXX";
  if (!folder.empty() || mkdtemp(pattern) == nullptr)
    std::abort();
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder.c_str();
}

} // namespace zanfuzz
