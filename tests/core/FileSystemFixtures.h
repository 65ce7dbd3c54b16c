#pragma once
// File-system fixtures the writers' tests share: access ACLs set and read
// through their extended attributes (no acl package needed), written in
// getfacl's short form ("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---"), links
// that no lookup gets through, checks run as a user who is not root, with
// what keeps that user from the test's folder, and the names a folder holds
// as the system's bytes.

#include "tests/core/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zantest {

namespace acl {

// The kernel's form: a version word, then per entry a tag, the permission
// bits and an id (undefined for the owner, owning group, mask and others).
constexpr uint32_t kVersion = 2;
constexpr uint32_t kNoId = 0xFFFFFFFFu;
struct Tag
{
  char letter;
  bool named;
  uint16_t value;
};
constexpr Tag kTags[] = {{'u', false, 0x01}, {'u', true, 0x02}, {'g', false, 0x04},
                         {'g', true, 0x08},  {'m', false, 0x10}, {'o', false, 0x20}};

inline std::vector<uint8_t> encode(const std::string& text)
{
  std::vector<std::tuple<uint16_t, uint32_t, uint16_t>> entries;
  std::stringstream list(text);
  std::string entry;
  while (std::getline(list, entry, ',')) {
    const size_t first = entry.find(':');
    const size_t second = entry.find(':', first + 1);
    const std::string id = entry.substr(first + 1, second - first - 1);
    uint16_t tag = 0;
    for (const Tag& t : kTags)
      if (t.letter == entry[0] && t.named == !id.empty())
        tag = t.value;
    uint16_t perm = 0;
    for (char c : entry.substr(second + 1))
      perm |= c == 'r' ? 4 : c == 'w' ? 2 : c == 'x' ? 1 : 0;
    entries.emplace_back(tag, id.empty() ? kNoId : uint32_t(std::stoul(id)), perm);
  }
  // The kernel takes entries in tag order, then id order.
  std::sort(entries.begin(), entries.end());
  std::vector<uint8_t> bytes(4 + 8 * entries.size());
  std::memcpy(bytes.data(), &kVersion, 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [tag, id, perm] = entries[i];
    std::memcpy(bytes.data() + 4 + 8 * i, &tag, 2);
    std::memcpy(bytes.data() + 6 + 8 * i, &perm, 2);
    std::memcpy(bytes.data() + 8 + 8 * i, &id, 4);
  }
  return bytes;
}

inline std::string decode(const uint8_t* bytes, size_t size)
{
  std::string text;
  for (size_t at = 4; at + 8 <= size; at += 8) {
    uint16_t tag = 0;
    uint16_t perm = 0;
    uint32_t id = 0;
    std::memcpy(&tag, bytes + at, 2);
    std::memcpy(&perm, bytes + at + 2, 2);
    std::memcpy(&id, bytes + at + 4, 4);
    char letter = '?';
    for (const Tag& t : kTags)
      if (t.value == tag)
        letter = t.letter;
    text += std::string(text.empty() ? "" : ",") + letter + ":" + (id == kNoId ? "" : std::to_string(id)) + ":" +
            (perm & 4 ? "r" : "-") + (perm & 2 ? "w" : "-") + (perm & 1 ? "x" : "-");
  }
  return text;
}

inline bool set(const std::string& path, const char* attribute, const std::string& text)
{
  const std::vector<uint8_t> bytes = encode(text);
  return ::setxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0) == 0;
}

inline std::string get(const std::string& path, const char* attribute)
{
  uint8_t bytes[4096];
  const ssize_t n = ::getxattr(path.c_str(), attribute, bytes, sizeof bytes);
  if (n < 0)
    return errno == ENODATA ? "" : "unreadable: " + std::string(std::strerror(errno));
  return decode(bytes, size_t(n));
}

} // namespace acl

// The file's access ACL, or the folder's default one; false (errno set) when
// the file system refuses it.
inline bool setAccessAcl(const std::string& path, const std::string& text)
{
  return acl::set(path, "system.posix_acl_access", text);
}
inline bool setDefaultAcl(const std::string& folder, const std::string& text)
{
  return acl::set(folder, "system.posix_acl_default", text);
}
// Empty for a file without one (its mode alone gives its rights).
inline std::string accessAclOf(const std::string& path)
{
  return acl::get(path, "system.posix_acl_access");
}

// Why the file system of folder keeps no ACLs, tried on a file made and
// removed there; empty when it keeps them.
inline std::string aclRefusal(const std::string& folder)
{
  const std::string probe = folder + "/acl-probe";
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  if (FILE* made = std::fopen(probe.c_str(), "w"))
    std::fclose(made);
  const bool kept = setAccessAcl(probe, "u::rw-,u:65534:r--,g::---,m::r--,o::---");
  const std::string reason = kept ? "" : std::strerror(errno);
  std::filesystem::remove(probe, ignored);
  return reason;
}

// Every name under folder, as its path from there ("a/b"), in the bytes
// readdir gives, sorted; links are not followed. What a program made shows
// at exactly the bytes it named, whatever a decoding would make of them.
inline std::vector<std::string> namesUnder(const std::string& folder, const std::string& prefix = "")
{
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing)
    return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    names.push_back(prefix + name);
    struct stat status{};
    if (::lstat((folder + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      const std::vector<std::string> inside = namesUnder(folder + "/" + name, prefix + name + "/");
      names.insert(names.end(), inside.begin(), inside.end());
    }
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// name and name + "-back", each a link to the other.
inline void makeLinkLoop(const std::string& folder, const std::string& name)
{
  std::filesystem::create_symlink(name + "-back", folder + "/" + name);
  std::filesystem::create_symlink(name, folder + "/" + name + "-back");
}

// name, then name + "-1" … name + "-<links - 1>", each a link to the next,
// the last to file (relative to folder); each link's text starts with steps.
inline void makeLinkChain(const std::string& folder, const std::string& name, int links, const std::string& file,
                          const std::string& steps = "")
{
  for (int i = 0; i < links; ++i)
    std::filesystem::create_symlink(steps + (i + 1 < links ? name + "-" + std::to_string(i + 1) : file),
                                    folder + "/" + (i == 0 ? name : name + "-" + std::to_string(i)));
}

// "./" 700 times: a link text with it fits in a path (PATH_MAX), while three
// such texts joined do not; the system's lookup follows such a chain.
inline std::string longLinkSteps()
{
  std::string steps;
  for (int i = 0; i < 700; ++i)
    steps += "./";
  return steps;
}

// Chains of three links with long texts (longLinkSteps) in folder, each
// ending where the system's lookup refuses it, with the error it gives:
// in a folder whose owner may not search it ("secret", mode 0600: root may,
// so only another user sees EACCES), in a missing folder, at a name of 300
// characters, at a loop; and one ending at a FIFO (error 0), which the
// lookup reaches. The folder's mode is put back when the object goes, so
// that it can be removed.
class RefusedLinkChains
{
public:
  struct Chain
  {
    std::string path;
    int error;
  };

  explicit RefusedLinkChains(const std::string& folder) : mSecret(folder + "/secret")
  {
    std::filesystem::create_directory(mSecret);
    std::filesystem::create_symlink("loop-back", folder + "/loop");
    std::filesystem::create_symlink("loop", folder + "/loop-back");
    ::mkfifo((folder + "/fifo").c_str(), 0600);
    const struct
    {
      const char* name;
      std::string end;
      int error;
    } ends[] = {
        {"to-secret", "secret/file", EACCES}, {"to-missing", "missing/file", ENOENT},
        {"to-long", std::string(300, 'n'), ENAMETOOLONG}, {"to-loop", "loop", ELOOP}, {"to-fifo", "fifo", 0},
    };
    for (const auto& end : ends) {
      makeLinkChain(folder, end.name, 3, end.end, longLinkSteps());
      chains.push_back({folder + "/" + end.name, end.error});
    }
    ::chmod(mSecret.c_str(), 0600);
  }
  ~RefusedLinkChains() { ::chmod(mSecret.c_str(), 0700); }
  RefusedLinkChains(const RefusedLinkChains&) = delete;
  RefusedLinkChains& operator=(const RefusedLinkChains&) = delete;

  std::vector<Chain> chains;

private:
  std::string mSecret;
};

// In a child process of root: gives up root for nobody (65534), groups
// too; false when refused.
inline bool becomeNobody()
{
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// What check answers in a child process, so that what it changes (the
// user, the working folder, the mounts) stays there; the child's end in
// words when it answered nothing, or had not ended after a minute (it is
// killed then).
inline std::string answerInChild(const std::function<std::string()>& check)
{
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string answer = check();
    const bool sent = ::write(ends[1], answer.data(), answer.size()) == ssize_t(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::string answer;
  pollfd readable{ends[0], POLLIN, 0};
  char buffer[4096];
  constexpr int kMinute = 60000;
  ssize_t n = 1;
  while (child > 0 && n > 0 && ::poll(&readable, 1, kMinute) > 0)
    if ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
      answer.append(buffer, size_t(n));
  ::close(ends[0]);
  if (child < 0)
    return "no child";
  // Its end of the pipe closes as it exits.
  const bool ended = n == 0;
  if (!ended)
    ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended)
    return "still running after a minute";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "child " + describeStatus(status);
}

// What check answers (0 to 255) when run by a user who is not root, so that
// permissions hold: in a child process as nobody when this one is root,
// else here. -1 when the child could not become nobody or had not ended
// after a minute (it is killed then).
inline int answerAsOrdinaryUser(const std::function<int()>& check)
{
  if (::geteuid() != 0)
    return check();
  const std::string answer = answerInChild(
      [&check] { return becomeNobody() ? std::to_string(check() & 0xFF) : std::string("not nobody"); });
  // Anything but a number is the child's failure.
  return !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos ? std::stoi(answer) : -1;
}

// What a case skips with where nobodyCannotEnter names a folder.
inline constexpr char kLackingSharedTmpdir[] = "a TMPDIR other users reach";

// Why nobody, as which root acts as another user, cannot enter each of
// folders (search them and every folder above): the test's folders are
// made under TMPDIR, which may lie in a folder only its owner may enter
// (root's home). Empty when it can, and where this process is not root: it
// acts as itself then. A check that could not run as nobody fails the case:
// only a folder nobody cannot enter is a lacking right.
inline std::string nobodyCannotEnter(const std::vector<std::string>& folders)
{
  if (::geteuid() != 0)
    return "";
  std::vector<std::string> steps;
  for (const std::string& folder : folders) {
    std::filesystem::path step;
    for (const std::filesystem::path& part : std::filesystem::absolute(folder))
      steps.push_back((step /= part).string());
  }
  const std::string answer = answerInChild([&steps] {
    if (!becomeNobody())
      return "could not become nobody: " + std::string(std::strerror(errno));
    for (size_t i = 0; i < steps.size(); ++i)
      if (::access(steps[i].c_str(), X_OK) != 0)
        return std::to_string(i + 1);
    return std::string("0");
  });
  size_t refused = 0;
  if (answer.empty() || answer.find_first_not_of("0123456789") != std::string::npos ||
      (refused = std::stoul(answer)) > steps.size()) {
    ADD_FAILURE() << "what nobody can enter was not found: " << answer;
    return "";
  }
  return refused == 0 ? "" : "nobody cannot enter " + steps[refused - 1];
}

} // namespace zantest
