#pragma once
// The readers of text files take a path: each input goes into one file of
// the fuzzing process, removed when the process exits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zanfuzz {

inline const std::string& tempFilePath()
{
  static const std::string path = [] {
    // Memory-backed where there is such a folder: rewriting a disk file for
    // every input would cost more than reading it.
    for (const char* folder : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(folder) + "/zan-fuzz-XXXXXX";
      const int fd = mkstemp(pattern.data());
      if (fd >= 0) {
        close(fd);
        return pattern;
      }
    }
    std::abort();
  }();
  static const bool removed = [] { return std::atexit([] { unlink(tempFilePath().c_str()); }) == 0; }();
  (void)removed;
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

} // namespace zanfuzz
