#include "tools/common/UserFiles.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/System.h"
#include "tools/common/CommandLine.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zan {

namespace {

std::string errorText(int error)
{
  return std::strerror(error);
}

std::string folderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first bytes of the containers the audio reader takes: RIFF and RF64
// holding WAVE, FORM holding AIFF or AIFC, and WAVE64's "riff" and "wave"
// identifiers.
bool isAudioContainer(const unsigned char* head, size_t size)
{
  static const unsigned char kWave64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                                0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  static const unsigned char kWave64Wave[16] = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                                                0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  if (size >= 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0))
    return std::memcmp(head + 8, "WAVE", 4) == 0;
  if (size >= 12 && std::memcmp(head, "FORM", 4) == 0)
    return std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0;
  return size >= 40 && std::memcmp(head, kWave64Riff, 16) == 0 && std::memcmp(head + 24, kWave64Wave, 16) == 0;
}

// Up to size first bytes of path into head; false (errno set) when the file
// cannot be opened or read.
bool readHead(const std::string& path, unsigned char* head, size_t size, size_t& got)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  got = 0;
  bool ok = true;
  while (got < size) {
    const ssize_t n = ::read(fd, head + got, size - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    got += size_t(n);
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

} // namespace

std::string unreadableReason(const std::string& path)
{
  unsigned char byte = 0;
  size_t got = 0;
  return readHead(path, &byte, 1, got) ? std::string() : errorText(errno);
}

std::string unwritableReason(const std::string& path)
{
  if (path == "*")
    return std::string();
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return errorText(EISDIR);
  // The writers make their file beside the target first.
  const CByteBuffer probe = CSystem::temporaryPathFor(CString(path.c_str())).toUTF8();
  const int fd = ::open(probe.chars(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return errorText(errno);
  ::close(fd);
  ::unlink(probe.chars());
  return std::string();
}

std::string inputFailure(const std::string& path, CError* report)
{
  const std::string reason = unreadableReason(path);
  if (reason.empty())
    return "cannot read " + path + ": " + takeFirstLine(report);
  CError::destroy(report);
  return "cannot read " + path + ": " + reason;
}

std::string audioInputFailure(const std::string& path, CError* report)
{
  if (path == "*")
    return "cannot read the standard input as audio: " + takeFirstLine(report);
  unsigned char head[40];
  size_t got = 0;
  if (!readHead(path, head, sizeof head, got))
    return inputFailure(path, report);
  if (!isAudioContainer(head, got)) {
    CError::destroy(report);
    return path + " is not a WAV, RF64, WAVE64, AIFF or AIFF-C file";
  }
  return "cannot read " + path + " as audio: " + takeFirstLine(report);
}

std::string outputFailure(const std::string& path, CError* report)
{
  std::string reason = unwritableReason(path);
  struct statvfs space{};
  if (reason.empty() && ::statvfs(folderOf(path).c_str(), &space) == 0 && space.f_bavail == 0)
    reason = errorText(ENOSPC);
  if (reason.empty())
    return "cannot write " + path + ": " + takeFirstLine(report);
  CError::destroy(report);
  return "cannot write " + path + ": " + reason;
}

} // namespace zan
