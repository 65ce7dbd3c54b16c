#include "tools/common/UserFiles.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "tools/common/CommandLine.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/SameFile.h"
#include "tools/common/StandardStreams.h"
#include "tools/common/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// The file path names, or descriptor fd's when path is "*" standing for a
// standard stream; false when there is none. A stream that is no regular
// file is no file here (a terminal is both streams at once), nor is one
// closed at the start (it holds /dev/null since): what it is, is
// refusedStandardStreams' to say.
bool fileOf(const std::string& path, bool starIsStream, int fd, struct stat& status)
{
  if (path == "*" && starIsStream)
    return !standardStreamWasClosed(fd) && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return ::stat(path.c_str(), &status) == 0;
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

uint32_t loadLE32(const unsigned char* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// How a writer left a RIFF or RF64 file's sizes, in the user's words: a
// streaming writer's placeholders (a RIFF size of 0 or 0xFFFFFFFF, a data
// size of 0xFFFFFFFF outside RF64, or, in a file that holds less, the whole
// frames up to 0x7FFFF000 bytes or more, as sox writes to a pipe), or a data
// chunk claiming more frames than the file holds (cut). Empty for anything
// else, and when the chunks before the data do not fit in the first bytes
// read.
std::string unfinishedWave(const std::string& path)
{
  constexpr size_t kHead = 65536;
  std::vector<unsigned char> head(kHead);
  size_t got = 0;
  struct stat status{};
  if (!readHead(path, head.data(), kHead, got) || ::stat(path.c_str(), &status) != 0 || got < 12 ||
      std::memcmp(head.data() + 8, "WAVE", 4) != 0)
    return std::string();
  const bool rf64 = std::memcmp(head.data(), "RF64", 4) == 0;
  if (!rf64 && std::memcmp(head.data(), "RIFF", 4) != 0)
    return std::string();
  const std::string unfilled = "the header's sizes were not filled in (the file was written by a streaming program)";
  const uint32_t riffSize = loadLE32(head.data() + 4);
  if (!rf64 && (riffSize == 0 || riffSize == 0xFFFFFFFFu))
    return unfilled;
  uint32_t blockAlign = 0;
  for (size_t at = 12; at + 8 <= got;) {
    const uint32_t size = loadLE32(head.data() + at + 4);
    if (std::memcmp(head.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 14 <= got)
      blockAlign = uint32_t(head[at + 8 + 12]) | uint32_t(head[at + 8 + 13]) << 8;
    if (std::memcmp(head.data() + at, "data", 4) == 0) {
      const uint64_t held = uint64_t(status.st_size) > at + 8 ? uint64_t(status.st_size) - (at + 8) : 0;
      // sox rounds its placeholder down to whole frames (24-bit frames do
      // not divide 0x7FFFF000).
      constexpr uint32_t kSoxPlaceholder = 0x7FFFF000u;
      const uint32_t placeholder = kSoxPlaceholder - (blockAlign > 0 ? kSoxPlaceholder % blockAlign : 0);
      if (!rf64 && (size == 0xFFFFFFFFu || (size >= placeholder && held < size)))
        return unfilled;
      // RF64's size is in "ds64"; its cut is left to the reader.
      if (rf64 || blockAlign == 0 || held >= size)
        return std::string();
      return "the file ends after " + std::to_string(held / blockAlign) + " of the " +
             std::to_string(size / blockAlign) + " frames its header claims";
    }
    at += 8 + uint64_t(size) + (size & 1);
  }
  return std::string();
}

// Why standard stream fd cannot stand for "*"; empty for a regular file
// the tool can use as its input or its output, as fd says.
std::string standardStreamRefusal(int fd)
{
  const bool input = fd == STDIN_FILENO;
  const std::string stream = input ? "the standard input" : "the standard output";
  struct stat status{};
  if (standardStreamWasClosed(fd) || ::fstat(fd, &status) != 0)
    return stream + " is closed: * needs a file";
  if (!S_ISREG(status.st_mode)) {
    const char* kind = S_ISFIFO(status.st_mode) ? "a pipe"
                       : S_ISSOCK(status.st_mode) ? "a socket"
                       : ::isatty(fd)             ? "a terminal"
                       : S_ISDIR(status.st_mode)  ? "a folder"
                                                  : "a device";
    return stream + " is " + kind + ": * needs a file";
  }
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (input) {
    if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY)
      return stream + " is open for writing only: * needs a file to read";
    // The reader seeks from the start of its file, not of the stream.
    if (at > 0)
      return stream + " is at byte " + std::to_string(at) + " of its file: * reads a file from its start";
    return std::string();
  }
  // The writer goes back to the start of its file for the header's sizes:
  // appended, they would land after the data; written at a later byte,
  // over the bytes before it; a longer file would keep its tail.
  const std::string empty = ": * needs an empty file (>)";
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY)
    return stream + " is open for reading only" + empty;
  if (flags >= 0 && (flags & O_APPEND) != 0)
    return stream + " appends (>>)" + empty;
  if (at > 0)
    return stream + " is at byte " + std::to_string(at) + " of its file" + empty;
  if (status.st_size > 0)
    return stream + "'s file holds " + std::to_string(status.st_size) + " bytes already" + empty;
  return std::string();
}

// Whether the file written as path reached the process's file-size limit
// (bytes): a write across it comes back short, with no signal, and one
// starting at it fails (EFBIG; its SIGXFSZ let pass or ignored). That file
// is unfinished's temporary file, measured through its descriptor, or the
// standard output's for "*" as that stream.
bool reachedFileSizeLimit(const std::string& path, EStar star, const CFileReplacement* unfinished, uint64_t& limit)
{
  struct rlimit given{};
  if (::getrlimit(RLIMIT_FSIZE, &given) != 0 || given.rlim_cur == RLIM_INFINITY)
    return false;
  limit = uint64_t(given.rlim_cur);
  uint64_t size = 0;
  if (unfinished && unfinished->temporarySize(size))
    return size >= limit;
  struct stat written{};
  return path == "*" && star == EStar::kStandardOutput && fileOf(path, true, STDOUT_FILENO, written) &&
         uint64_t(written.st_size) >= limit;
}

// unwritableReason's answer; target gets the file the writers would
// replace, where the walk of its links reached one.
std::string unwritableReasonFor(const std::string& path, EStar star, std::string& target)
{
  if (path == "*" && star == EStar::kStandardOutput)
    return std::string();
  struct stat status{};
  const bool there = ::stat(path.c_str(), &status) == 0;
  if (there && S_ISDIR(status.st_mode))
    return errorText(EISDIR);
  // The writers make their file beside the target first, in the folder
  // the walk holds.
  CSystem::CWriteTarget place;
  int error = 0;
  if (CError* e = CSystem::findWriteTarget(utf8String(path), place, &error)) {
    CError::destroy(e);
    if (error != 0)
      return errorText(error);
    // A pipe under /proc/self/fd has no path either: it is named as a FIFO.
    if (there && !S_ISREG(status.st_mode))
      return "it is a FIFO, socket or device, not a file";
    return "it leads to a file without a path to replace";
  }
  target = CSystem::getFileSystemPath(place.path()).chars();
  if (const int refusal = CFileReplacement::writeRefusal(place))
    return errorText(refusal);
  // A probe made and removed at once; a name another user made is never
  // the reason, as the writers take another.
  std::string probe;
  const int fd = CSystem::createTemporaryFile(place.folder(), place.name(), 0600, probe);
  if (fd < 0)
    return errno == EEXIST ? std::string() : errorText(errno);
  ::close(fd);
  ::unlinkat(place.folder(), probe.c_str(), 0);
  return std::string();
}

// The reader's message as the middle of a tool's line.
std::string readerReason(CError* report)
{
  std::string reason = takeFirstLine(report);
  if (reason.size() > 1 && std::isupper((unsigned char)reason[0]) && std::islower((unsigned char)reason[1]))
    reason[0] = char(std::tolower((unsigned char)reason[0]));
  if (!reason.empty() && reason.back() == '.')
    reason.pop_back();
  return reason;
}

} // namespace

std::string unreadableReason(const std::string& path)
{
  unsigned char byte = 0;
  size_t got = 0;
  return readHead(path, &byte, 1, got) ? std::string() : errorText(errno);
}

std::string unwritableReason(const std::string& path, EStar star)
{
  std::string target;
  return unwritableReasonFor(path, star, target);
}

std::string refusedOutput(const std::string& path, const std::vector<CToolInput>& inputs, EStar star)
{
  // What the standard output is, is refusedStandardStreams'.
  const bool standardOutput = path == "*" && star == EStar::kStandardOutput;
  if (!standardOutput) {
    struct stat output{};
    if (::stat(path.c_str(), &output) != 0)
      return errno == ELOOP ? errorText(ELOOP) : std::string();
    // Where * is a file's name, the hint would make one.
    const std::string hint =
        star == EStar::kStandardOutput ? " (* writes to the standard output when it is a file)" : "";
    if (S_ISFIFO(output.st_mode))
      return "it is a FIFO, not a file" + hint;
    if (S_ISSOCK(output.st_mode))
      return "it is a socket, not a file";
    if (S_ISCHR(output.st_mode) || S_ISBLK(output.st_mode))
      return "it is a device, not a file" + hint;
  }
  const std::string clash = replacedInput(path, inputs, star);
  if (!clash.empty() || standardOutput)
    return clash;
  // What the links lead to, as the writers find it; a walk they refuse is
  // theirs to name.
  CSystem::CWriteTarget place;
  if (CError* e = CSystem::findWriteTarget(utf8String(path), place)) {
    CError::destroy(e);
    return std::string();
  }
  bool losesAcl = false;
  if (const int refusal = CFileReplacement::writeRefusal(place, &losesAcl))
    return errorText(refusal);
  if (losesAcl)
    return "its access ACL cannot be carried over to a file of another owner or group";
  return std::string();
}

std::string replacedInput(const std::string& path, const std::vector<CToolInput>& inputs, EStar star)
{
  struct stat output{};
  if (!fileOf(path, star == EStar::kStandardOutput, STDOUT_FILENO, output))
    return std::string();
  for (const CToolInput& input : inputs) {
    struct stat source{};
    if (!input.path.empty() && fileOf(input.path, true, STDIN_FILENO, source) && isSameFile(source, output))
      return "it is " + input.role + " " + input.path + " itself, which the output would replace";
  }
  return std::string();
}

std::string refusedStandardStreams(const std::string& output, const std::string& input)
{
  if (output == "*")
    if (std::string refusal = standardStreamRefusal(STDOUT_FILENO); !refusal.empty())
      return refusal;
  return input == "*" ? standardStreamRefusal(STDIN_FILENO) : std::string();
}

std::string refusedInput(const std::string& path)
{
  struct stat status{};
  if (path == "*" || ::stat(path.c_str(), &status) != 0)
    return std::string();
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
    return std::string();
  // A FIFO lies in a folder of its own file system; a shell's <(…) names a
  // pipe, of the kernel's pipe file system, through /dev/fd.
  struct statfs system{};
  const bool pipe = ::statfs(path.c_str(), &system) == 0 && system.f_type == PIPEFS_MAGIC;
  const char* kind = S_ISFIFO(status.st_mode) ? (pipe ? "a pipe" : "a FIFO")
                     : S_ISSOCK(status.st_mode) ? "a socket"
                                                : "a device";
  return path + " is " + kind + ": the input needs a file";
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
    return "cannot read the standard input as audio: " + readerReason(report);
  unsigned char head[40];
  size_t got = 0;
  if (!readHead(path, head, sizeof head, got))
    return inputFailure(path, report);
  if (!isAudioContainer(head, got)) {
    CError::destroy(report);
    return path + " is not a WAV, RF64, WAVE64, AIFF or AIFF-C file";
  }
  const std::string unfinished = unfinishedWave(path);
  if (!unfinished.empty()) {
    CError::destroy(report);
    return "cannot read " + path + " as audio: " + unfinished;
  }
  return "cannot read " + path + " as audio: " + readerReason(report);
}

std::string cutAudioInput(const std::string& path)
{
  if (path == "*")
    return std::string();
  const std::string unfinished = unfinishedWave(path);
  return unfinished.empty() ? std::string() : "cannot read " + path + " as audio: " + unfinished;
}

std::string outputFailure(const std::string& path, CError* report, EStar star, const CFileReplacement* unfinished)
{
  std::string target = path;
  std::string reason = unwritableReasonFor(path, star, target);
  uint64_t limit = 0;
  if (reason.empty() && reachedFileSizeLimit(path, star, unfinished, limit))
    reason = "the output reached the file-size limit (ulimit -f) of " + std::to_string(limit) + " bytes";
  if (reason.empty() && CError::systemError(report) != 0)
    reason = errorText(CError::systemError(report));
  // A short write gives no error number: a full disk where the file lies,
  // behind its links.
  struct statvfs space{};
  if (reason.empty() && ::statvfs(folderOf(target).c_str(), &space) == 0 && space.f_bavail == 0)
    reason = errorText(ENOSPC);
  if (reason.empty())
    return "cannot write " + path + ": " + takeFirstLine(report);
  CError::destroy(report);
  return "cannot write " + path + ": " + reason;
}

std::string replaceWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, EStar star)
{
  CFileReplacement replacement;
  // Named before anything reaches it: a signal waits meanwhile.
  holdInterrupts();
  CError* e = replacement.begin(utf8String(path));
  removeOnInterrupt(replacement);
  // A failed write keeps its file until the line has measured it.
  if (!e)
    e = replacement.write([&bytes](CFileWriter& file) -> CError* {
      // The writer takes a count below 2 GiB at a time.
      constexpr size_t kPiece = size_t(1) << 30;
      for (size_t at = 0; at < bytes.size(); at += kPiece)
        if (CError* failure = file.write(bytes.data() + at, int32_t(std::min(kPiece, bytes.size() - at))))
          return failure;
      return file.flush();
    });
  const std::string line = e ? outputFailure(path, e, star, &replacement) : std::string();
  replacement.abandon();
  stopRemovingOnInterrupt();
  return line;
}

} // namespace zan
