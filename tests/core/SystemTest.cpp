#include "Sources/Core/Runtime/System.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "tests/LackingSkip.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/LinkMovedAside.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zan::CString;
using zan::CSystem;
using zantest::text;

TEST(SystemPaths, AbsolutePathDropsDotSteps)
{
  const std::string cwd = text(CSystem::getCurrentFolder());
  ASSERT_EQ(cwd.back(), '/');
  const std::pair<const char*, std::string> cases[] = {
      {"/a/./b/../c", "/a/c"}, {"/a\\b", "/a/b"}, {"/../x", "/x"}, {"x", cwd + "x"}, {"", ""},
      {"/a/b/c/../../d", "/a/d"}, {"/a/././b", "/a/b"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(text(CSystem::getAbsolutePath(input)), expected) << input;
}

TEST(SystemPaths, CleanPath)
{
  const struct
  {
    const char* input;
    bool trailing;
    const char* expected;
  } cases[] = {
      {"  c:foo\\\\bar", false, "c:/foo/bar"}, {"a b/c", false, "/ab/c"}, {"", false, "/"},
      {"c:", false, "c:/"}, {"x", true, "/x/"}, {"/x/", true, "/x/"}, {"//a///b", false, "/a/b"},
  };
  for (const auto& c : cases) {
    CString path(c.input);
    CSystem::cleanPath(path, c.trailing);
    EXPECT_EQ(text(path), c.expected) << c.input;
  }
}

TEST(SystemPaths, FileExtensionAndFileSystemForm)
{
  const std::pair<const char*, const char*> cases[] = {
      {"Preset.CPF", "cpf"}, {"archive.tar.gz", "gz"}, {"noext", ""}, {"name.", ""}};
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(text(CSystem::getFileExtension(input)), expected) << input;
  const zan::CByteBuffer form = CSystem::getFileSystemPath("a\\b/c");
  ASSERT_EQ(form.size(), 6u);
  EXPECT_STREQ(form.chars(), "a/b/c");
}

// A temporary name carries its process, then 16 hex digits no other user
// can make ahead; an earlier version's "<pid>-<n>" is read too.
TEST(SystemPaths, TemporaryPathsNameTheirProcess)
{
  const CString made = CSystem::temporaryPathFor(".item");
  EXPECT_EQ(CSystem::temporaryPathProcess(made, ".item"), int64_t(getpid()));
  const std::string prefix = ".item.tmp-" + std::to_string(getpid()) + "-";
  ASSERT_EQ(text(made).size(), prefix.size() + 16) << text(made);
  EXPECT_EQ(text(made).substr(0, prefix.size()), prefix);
  EXPECT_EQ(text(made).find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << text(made);
  EXPECT_NE(text(CSystem::temporaryPathFor(".item")), text(made));
  const std::pair<const char*, int64_t> cases[] = {
      {".item.tmp-12-3", 12},
      {".item.tmp-12-0123456789abcdef", 12},
      {".item.tmp-12-", -1},
      {".item.tmp--3", -1},
      {".item.tmp-12-3x", -1},
      {".item.tmp-12-0123456789ABCDEF", -1},
      {".item.tmp-12-0123456789abcde", -1},
      {".item.tmp-12-0123456789abcdef0", -1},
      {".item.tmp-12", -1},
      {".items.tmp-1-2", -1},
      {".item.tmp-1-2.lock", -1},
      {"item", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSystem::temporaryPathProcess(c.first, ".item"), c.second) << c.first;
}

// A temporary name fits wherever its target's name does, whatever the
// process number: a stem is cut where the ending with a seven-digit number
// would pass 255 bytes, never inside a character, so one cut serves every
// process, and the settings store's clean-up reads the process back from
// the cut name, also where the folder takes shorter names.
TEST(SystemPaths, ALongStemIsCutAlikeForEveryProcessNumber)
{
  zantest::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const int folder = open(temp.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::string pid = std::to_string(getpid());
  const struct
  {
    std::string stem;
    size_t kept;
  } cases[] = {
      {std::string(200, 'a'), 200},
      {std::string(226, 'a'), 226},
      {std::string(227, 'a'), 226},
      {"." + std::string(255, 'a'), 226},
      {std::string(225, 'a') + "\u00df" + std::string(29, 'b'), 225},
      {std::string(224, 'a') + "\u8a9e" + std::string(28, 'b'), 224},
      {std::string(223, 'a') + "\U0001f39b" + std::string(28, 'b'), 223},
      {std::string(222, 'a') + "\U0001f39b" + std::string(29, 'b'), 226},
      {std::string(226, 'a') + "\U0001f39b", 226},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stem.size()) + " bytes, " + std::to_string(c.kept) + " kept");
    std::string name;
    const int file = CSystem::createTemporaryFile(folder, c.stem, 0600, name);
    EXPECT_GE(file, 0) << strerror(errno);
    if (file >= 0) {
      close(file);
      EXPECT_EQ(unlinkat(folder, name.c_str(), 0), 0);
    }
    const std::string start = c.stem.substr(0, c.kept) + ".tmp-" + pid + "-";
    ASSERT_EQ(name.substr(0, start.size()), start);
    ASSERT_EQ(name.size(), start.size() + 16);
    const std::string sevenDigits = c.stem.substr(0, c.kept) + ".tmp-4194304-" + name.substr(start.size());
    EXPECT_LE(sevenDigits.size(), 255u);
    CString base;
    base.assignUtf8(c.stem.c_str());
    for (const auto& [made, process] : {std::pair{name, int64_t(getpid())}, {sevenDigits, int64_t(4194304)}}) {
      CString file;
      file.assignUtf8(made.c_str());
      EXPECT_EQ(CSystem::temporaryPathProcess(file, base), process) << made;
    }
  }
  close(folder);

  // A folder taking names of up to 143 bytes cuts at 114; names made
  // before the cut kept the stem whole.
  const std::string stem(200, 'a');
  const std::string hex = "-0123456789abcdef";
  const std::pair<std::string, int64_t> rows[] = {
      {std::string(114, 'a') + ".tmp-12" + hex, 12},
      {std::string(115, 'a') + ".tmp-12" + hex, -1},
      {std::string(113, 'a') + ".tmp-12" + hex, -1},
      {std::string(114, 'a') + ".tmp-12-3", -1},
      {stem + ".tmp-12" + hex, 12},
      {stem + ".tmp-12-3", 12},
  };
  for (const auto& [name, process] : rows)
    EXPECT_EQ(CSystem::temporaryPathProcess(name.c_str(), stem.c_str(), 143), process) << name.size() << " bytes";
}

TEST(SystemUuid, BothCasesGiveTheSameBytesInTextOrder)
{
  uint8_t upper[16];
  uint8_t lower[16];
  ASSERT_TRUE(CSystem::parseUUID("ED2270CE-DA85-460E-BDD8-74EDC103D517", upper));
  ASSERT_TRUE(CSystem::parseUUID("ed2270ce-da85-460e-bdd8-74edc103d517", lower));
  const uint8_t expected[16] = {0xED, 0x22, 0x70, 0xCE, 0xDA, 0x85, 0x46, 0x0E,
                                0xBD, 0xD8, 0x74, 0xED, 0xC1, 0x03, 0xD5, 0x17};
  EXPECT_EQ(0, memcmp(upper, expected, 16));
  EXPECT_EQ(0, memcmp(lower, expected, 16));

  uint8_t out[16];
  EXPECT_FALSE(CSystem::parseUUID("0123456789ABCDEF0123456789abcdef", out));
  // The tenth digit is not hex: the first four bytes and the ninth digit's
  // high nibble stay.
  EXPECT_FALSE(CSystem::parseUUID("01234567-8g00-0000-0000-000000000000", out));
  const uint8_t partial[16] = {0x01, 0x23, 0x45, 0x67, 0x80};
  EXPECT_EQ(0, memcmp(out, partial, 16));
}

TEST(SystemFolders, PreferencesFoldersFollowTheXdgVariables)
{
  const struct
  {
    const char* configHome; // null: unset
    const char* configDirs;
    const char* home;
    const char* user;
    const char* common;
  } cases[] = {
      {"/x/conf", "/etc/a:/etc/b", "/home/u", "/x/conf/", "/etc/a/"},
      {nullptr, "rel:/opt/conf/", "/home/u", "/home/u/.config/", "/opt/conf/"},
      {"rel", nullptr, "/home/u", "/home/u/.config/", "/etc/xdg/"},
      {"/x", "::", "/home/u", "/x/", "/etc/xdg/"},
  };
  const char* savedHome = getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  auto put = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const auto& c : cases) {
    put("XDG_CONFIG_HOME", c.configHome);
    put("XDG_CONFIG_DIRS", c.configDirs);
    put("HOME", c.home);
    EXPECT_EQ(text(CSystem::getPreferencesFolder()), c.user) << (c.configHome ? c.configHome : "-");
    EXPECT_EQ(text(CSystem::getCommonPreferencesFolder()), c.common) << (c.configDirs ? c.configDirs : "-");
  }
  // A folder that the system could not hand back whole gives nothing.
  put("XDG_CONFIG_HOME", ("/" + std::string(1023, 'l')).c_str());
  EXPECT_EQ(text(CSystem::getSystemFolder(true)), "");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_DIRS");
  put("HOME", savedHome ? home.c_str() : nullptr);
}

TEST(SystemDialogs, NoticeAndQuestionGoToTheConsoleAndTheQuestionIsNotAgreedTo)
{
  ConsoleCapture console;
  CSystem::showNotice("Header", "Message", 1);
  EXPECT_FALSE(CSystem::showQuestion("Replace?", "The file exists.", "Replace", "Cancel"));
  const std::vector<std::string> expected = {"Header", "Message", "Replace?", "The file exists."};
  EXPECT_EQ(console.texts(), expected);
}

class SystemFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    root = temp.path();
    ASSERT_FALSE(root.empty());
  }

  void touch(const std::string& relative)
  {
    const int fd = open((root + "/" + relative).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << relative;
    close(fd);
  }

  std::map<std::string, int> collect(bool recursive, bool withFolders, const zan::CStringArray& include,
                                     const zan::CStringArray& exclude, const std::string& folder = "")
  {
    CSystem::CFileList list;
    EXPECT_EQ(zantest::firstLine(CSystem::collectFiles(CString((folder.empty() ? root : folder).c_str()), recursive,
                                                       withFolders, list, include, exclude)),
              "");
    std::map<std::string, int> found;
    for (const auto& node : list)
      found[text(node.key).substr(root.size() + 1)] = node.value.isFolder;
    return found;
  }

  // What findWriteTarget answers for path: its first line ("" when found),
  // the target ("unchanged" when refused), the error it gives and the one
  // its report carries.
  struct Found
  {
    std::string line;
    std::string target;
    int error;
    int carried;
  };
  static Found find(const std::string& path)
  {
    CString target("unchanged");
    int error = -1;
    zan::CError* report = CSystem::findWriteTarget(path.c_str(), target, &error);
    const int carried = zan::CError::systemError(report);
    const std::string line = zantest::firstLine(report);
    return {line, text(target), error, carried};
  }

  zantest::TempFolder temp;
  std::string root;
};

TEST_F(SystemFiles, CollectsByMasksAndNeverFollowsFolderLinks)
{
  touch("a.txt");
  touch("B.TXT");
  touch(".hidden");
  touch("skip.bin");
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  touch("sub/c.txt");
  // A link to a folder above would loop if followed.
  ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop.txt").c_str()), 0);
  ASSERT_EQ(symlink((root + "/a.txt").c_str(), (root + "/link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "/pipe.txt").c_str(), 0644), 0);

  zan::CStringArray include;
  include.add("*.txt");
  const zan::CStringArray none;
  const std::map<std::string, int> all = collect(true, true, include, none);
  const std::map<std::string, int> expected = {{"a.txt", 0},   {"B.TXT", 0},         {"link.txt", 0},
                                               {"sub", 1},     {"sub/c.txt", 0},     {"sub/loop.txt", 0}};
  EXPECT_EQ(all, expected);

  zan::CStringArray exclude;
  exclude.add("b*");
  const std::map<std::string, int> flat = collect(false, true, include, exclude);
  const std::map<std::string, int> flatExpected = {{"a.txt", 0}, {"link.txt", 0}};
  EXPECT_EQ(flat, flatExpected);
}

TEST_F(SystemFiles, MissingFolderIsReported)
{
  CSystem::CFileList list;
  const zan::CStringArray none;
  EXPECT_EQ(zantest::firstLine(CSystem::collectFiles(CString((root + "/missing").c_str()), true, true, list, none,
                                                     none)),
            "Folder '" + root + "/missing/' cannot be opened");
}

TEST_F(SystemFiles, FolderQueries)
{
  const std::string deep = root + "/a/b";
  EXPECT_TRUE(CSystem::createFolders(deep.c_str()));
  EXPECT_TRUE(CSystem::folderExists(deep.c_str()));
  EXPECT_FALSE(CSystem::createFolders(""));
  EXPECT_TRUE(CSystem::fileExists(""));
  EXPECT_TRUE(CSystem::folderExists(""));
  EXPECT_TRUE(CSystem::isFileOlder((root + "/none").c_str(), deep.c_str()));
  touch("f");
  EXPECT_TRUE(CSystem::renameFile((root + "/f").c_str(), (root + "/g").c_str()));
  EXPECT_TRUE(CSystem::fileExists((root + "/g").c_str()));
  EXPECT_TRUE(CSystem::removeFile((root + "/g").c_str()));
  EXPECT_FALSE(CSystem::fileExists((root + "/g").c_str()));
}

// Where the writers put a file: a link's chain is followed one link at a
// time from the folder holding each, so a chain the system resolves gives
// the file it reaches even where the link texts together pass PATH_MAX; a
// path without a link comes back as given. A step that fails is refused
// with the system's error for it; what may not be replaced (a FIFO, a file
// without a path) with its own report and error 0.
TEST_F(SystemFiles, AWriteTargetIsFoundOneLinkAtATime)
{
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::string real = std::filesystem::canonical(root).string();
  touch("file");
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  std::filesystem::create_symlink("file", root + "/relative");
  std::filesystem::create_symlink(root + "/file", root + "/absolute");
  std::filesystem::create_symlink("sub/new", root + "/to-new");
  std::filesystem::create_symlink("sub", root + "/folder-link");
  std::filesystem::create_symlink("folder-link/../file", root + "/through-folder-link");
  std::filesystem::create_symlink("sub/", root + "/to-folder");
  zantest::makeLinkChain(root, "chain", 3, "file", zantest::longLinkSteps());
  zantest::makeLinkChain(root, "forty", 40, "file");
  zantest::makeLinkChain(root, "forty-one", 41, "file");
  // A file with no path left: the lookup reaches it, no rename can.
  touch("deleted");
  const int deleted = open((root + "/deleted").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(deleted, 0);
  ASSERT_EQ(unlink((root + "/deleted").c_str()), 0);
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(deleted), root + "/to-deleted");
  const zantest::RefusedLinkChains refused(root);

  struct Case
  {
    std::string path;
    std::string target; // empty: refused
    int error;
  };
  const std::string tooMany = "' leads through too many levels of symbolic links (error 40).";
  std::vector<Case> cases = {
      {root + "/sub/../file", root + "/sub/../file", 0},
      {root + "/none", root + "/none", 0},
      {root + "/relative", real + "/file", 0},
      {root + "/absolute", real + "/file", 0},
      {root + "/to-new", real + "/sub/new", 0},
      {root + "/through-folder-link", real + "/file", 0},
      {root + "/to-folder", real + "/sub", 0},
      {root + "/chain", real + "/file", 0},
      {root + "/forty", real + "/file", 0},
      {root + "/forty-one", "", ELOOP},
      {root + "/to-deleted", "", 0},
  };
  for (const zantest::RefusedLinkChains::Chain& chain : refused.chains)
    if (chain.error != EACCES)
      cases.push_back({chain.path, "", chain.error});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto [line, target, error, carried] = find(c.path);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(carried, c.error);
    if (!c.target.empty()) {
      EXPECT_EQ(line, "");
      EXPECT_EQ(target, c.target);
      continue;
    }
    EXPECT_EQ(target, "unchanged");
    const std::string says = c.error == ELOOP ? "'" + c.path + tooMany
                             : c.error != 0   ? "Unable to follow the symbolic links of '" + c.path + "' (error " +
                                                  std::to_string(c.error) + ")."
                             : c.path == root + "/to-fifo"
                                 ? "'" + c.path + "' is a FIFO, socket or device, not a file."
                                 : "'" + c.path + "' leads to a file without a path to replace.";
    EXPECT_EQ(line, says);
  }
  close(deleted);

  // A folder its owner may not search: only a user who is not root sees it.
  const std::string secret = refused.chains.front().path;
  ASSERT_EQ(refused.chains.front().error, EACCES);
  if (const std::string unreached = zantest::nobodyCannotEnter({root}); !unreached.empty())
    ZAN_SKIP_LACKING(zantest::kLackingSharedTmpdir) << unreached << ": the chain through a folder only its owner may "
                                                    << "search was left out";
  EXPECT_EQ(zantest::answerAsOrdinaryUser([&] {
              const Found found = find(secret);
              return found.line == "Unable to follow the symbolic links of '" + secret + "' (error 13)." ? found.error
                                                                                                        : 100;
            }),
            EACCES);
}

// findWriteTarget's answer in one line: the target, or the error it refused
// the path with.
std::string said(const std::string& path)
{
  CString target;
  int error = 0;
  const std::string line = zantest::firstLine(CSystem::findWriteTarget(path.c_str(), target, &error));
  if (!line.empty())
    return "refused: " + (error != 0 ? std::string(strerror(error)) : line);
  return text(target);
}

// A link another user left in a sticky folder anyone may write is written
// through only where the system follows it: with such links protected
// (fs.protected_symlinks, on by default in Debian) it never leads root's
// writers to a file of root's, nor makes one where it points, while a link
// of root's own there is still followed. The rule is for a link as the
// last name only: his link to his folder, met on the way in the path or in
// a link's text, is followed as the system and cp follow it.
TEST_F(SystemFiles, ALinkTheSystemRefusesToFollowIsNeverWrittenThrough)
{
  const std::string setting = zantest::bytesOf("/proc/sys/fs/protected_symlinks");
  const std::string lacking =
      zantest::lackingNames({{geteuid() != 0, "root"}, {setting != "1\n", "protected symbolic links"}});
  if (!lacking.empty())
    ZAN_SKIP_LACKING(lacking) << "fs.protected_symlinks reads '" << setting.substr(0, setting.find('\n')) << "'";
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::string sticky = root + "/sticky";
  ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(mkdir((root + "/victim").c_str(), 0755), 0);
  touch("victim/file");
  const std::string nobodys = root + "/nobodys";
  ASSERT_EQ(mkdir(nobodys.c_str(), 0755), 0);
  ASSERT_EQ(chown(nobodys.c_str(), 65534, 65534), 0);
  touch("victim/own");
  std::filesystem::create_symlink(root + "/victim/own", sticky + "/own");
  std::filesystem::create_symlink("mine/x.txt", sticky + "/r");
  if (const std::string unreached = zantest::nobodyCannotEnter({sticky}); !unreached.empty())
    ZAN_SKIP_LACKING(zantest::kLackingSharedTmpdir) << unreached << ": nobody could leave no link";
  ASSERT_EQ(zantest::answerAsOrdinaryUser([&] {
              for (const char* link : {"file", "new"})
                if (symlink((root + "/victim/" + link).c_str(), (sticky + "/to-" + link).c_str()) != 0)
                  return errno;
              return symlink(nobodys.c_str(), (sticky + "/mine").c_str()) == 0 ? 0 : errno;
            }),
            0);
  const std::string real = std::filesystem::canonical(root).string();
  const std::string refused = "refused: " + std::string(strerror(EACCES));
  const struct
  {
    std::string path; // in the sticky folder
    std::string target; // the file written there; empty where refused
    std::string answer;
  } cases[] = {
      {"to-file", "", refused},
      {"to-new", "", refused},
      {"own", "victim/own", real + "/victim/own"},
      {"mine/out.txt", "nobodys/out.txt", sticky + "/mine/out.txt"},
      {"r", "nobodys/x.txt", real + "/nobodys/x.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = sticky + "/" + c.path;
    EXPECT_EQ(said(path), c.answer);
    const std::string line = zantest::firstLine(zan::CFileReplacement::replaceWhole(
        path.c_str(), [](zan::CFileWriter& file) { return file.write("new", 3); }));
    EXPECT_EQ(line, c.target.empty() ? "Unable to follow the symbolic links of '" + path + "' (error 13)." : "");
    if (!c.target.empty()) {
      EXPECT_EQ(zantest::bytesOf(root + "/" + c.target), "new");
    }
  }
  EXPECT_EQ(zantest::bytesOf(root + "/victim/file"), "") << "root's file was written through nobody's link";
  EXPECT_FALSE(std::filesystem::exists(root + "/victim/new"));
}

// The walk decides on the link it opened, never on a lookup of the name: a
// link another user left in a sticky folder anyone may write is refused
// where such links are protected, though its owner moves it aside while
// the system looks it up (the lookups here do: LinkMovedAside.h), since the
// walk applies the system's rule itself to the link it holds. nobody's link
// in nobody's sticky folder is followed, as the system follows it: this
// user namespace maps the overflow id, so it is nobody's own here. A folder
// only its group may write is not covered. The setting is what /proc reads:
// where it reads otherwise, a file of "1" or "0" bound over it in a child's
// own mount namespace (the kernel's setting never changes).
TEST_F(SystemFiles, AProtectedLinkIsRefusedThoughMovedAsideForTheSystemsLookup)
{
  if (geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a link to another user";
  const std::string sticky = root + "/sticky";
  const std::string nobodys = root + "/nobodys";
  const std::string group = root + "/group";
  for (const auto& [folder, mode] : {std::pair{sticky, 01777}, {nobodys, 01777}, {group, 01775}}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode_t(mode)), 0);
  }
  ASSERT_EQ(chown(nobodys.c_str(), 65534, 65534), 0);
  ASSERT_EQ(mkdir((root + "/victim").c_str(), 0755), 0);
  touch("victim/file");
  const struct
  {
    std::string link;
    std::string to;
    uid_t owner;
  } links[] = {
      {sticky + "/to-file", root + "/victim/file", 65534}, {sticky + "/to-new", root + "/victim/new", 65534},
      {sticky + "/own", root + "/victim/file", 0},         {nobodys + "/to-file", root + "/victim/file", 65534},
      {group + "/to-file", root + "/victim/file", 65534},  {root + "/to-sticky", sticky + "/to-file", 0},
  };
  for (const auto& l : links) {
    ASSERT_EQ(symlink(l.to.c_str(), l.link.c_str()), 0) << l.link;
    ASSERT_EQ(lchown(l.link.c_str(), l.owner, l.owner), 0) << l.link;
  }

  struct Case
  {
    std::string path;
    std::string moved; // the link moved aside for each lookup
    std::string answer;
  };
  const std::string refused = "refused: " + std::string(strerror(EACCES));
  const std::string file = std::filesystem::canonical(root).string() + "/victim/file";
  const std::map<std::string, std::vector<Case>> rows = {
      {"1\n",
       {
           {sticky + "/to-file", sticky + "/to-file", refused},
           {sticky + "/to-new", sticky + "/to-new", refused},
           {root + "/to-sticky", sticky + "/to-file", refused},
           {sticky + "/own", sticky + "/own", file},
           {nobodys + "/to-file", nobodys + "/to-file", file},
           {group + "/to-file", group + "/to-file", file},
       }},
      {"0\n", {{sticky + "/to-file", sticky + "/to-file", file}}},
  };
  const std::string reads = zantest::bytesOf("/proc/sys/fs/protected_symlinks");
  std::string leftOut;
  for (const auto& [setting, cases] : rows) {
    const std::string bound = temp.writeFile("protected-" + setting.substr(0, 1), setting);
    const std::string answers = zantest::answerInChild([&, &setting = setting, &cases = cases] {
      if (reads != setting &&
          (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           mount(bound.c_str(), "/proc/sys/fs/protected_symlinks", nullptr, MS_BIND, nullptr) != 0))
        return std::string("lacking: ") + strerror(errno);
      std::string lines;
      int moved = 0;
      for (const Case& c : cases) {
        zantest::moveAsideForLookups(c.moved);
        lines += c.path.substr(root.size()) + ": " + said(c.path) + "\n";
        moved += zantest::lookupsMovedAside();
      }
      zantest::stopMovingAside();
      // Never: a sanitizer's fstatat was reached in place of the program's.
      return lines + "moved aside: " + (moved > 0 ? "yes" : "never") + "\n";
    });
    if (answers.rfind("lacking: ", 0) == 0) {
      leftOut += " " + setting.substr(0, 1) + " (" + answers.substr(9) + ")";
      continue;
    }
    std::string expected;
    for (const Case& c : cases)
      expected += c.path.substr(root.size()) + ": " + c.answer + "\n";
    EXPECT_EQ(answers, expected + "moved aside: yes\n") << "protected_symlinks reading " << setting;
  }
  if (!leftOut.empty())
    ZAN_SKIP_LACKING("a mount namespace") << "no setting of the test's own; left out, the rows reading" << leftOut;
}

// In a user namespace that maps no one, the process's own user and the
// owner of every link of a user outside it read alike, as the overflow id:
// such an id owns nothing, so another user's link in a sticky folder of
// root's is refused there too (as the system refuses it), though it is
// moved aside for the system's lookup; one in a folder that is not sticky
// is followed, as the system follows it. The setting is bound as 1 in the
// child's mount namespace where it reads otherwise, before the child enters
// a user namespace of its own.
TEST_F(SystemFiles, AnUnmappedUsersLinkIsRefusedInAUserNamespace)
{
  if (geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a link to another user";
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::string sticky = root + "/sticky";
  const std::string plain = root + "/plain";
  for (const auto& [folder, mode] : {std::pair{sticky, 01777}, {plain, 0755}}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode_t(mode)), 0);
  }
  ASSERT_EQ(mkdir((root + "/victim").c_str(), 0755), 0);
  touch("victim/file");
  for (const std::string& folder : {sticky, plain}) {
    const std::string link = folder + "/to-file";
    ASSERT_EQ(symlink((root + "/victim/file").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 1234, 1234), 0);
  }
  const std::string bound = temp.writeFile("protected-1", "1\n");
  const std::string answers = zantest::answerInChild([&] {
    if (zantest::bytesOf("/proc/sys/fs/protected_symlinks") != "1\n" &&
        (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(bound.c_str(), "/proc/sys/fs/protected_symlinks", nullptr, MS_BIND, nullptr) != 0))
      return std::string("lacking: a mount namespace: ") + strerror(errno);
    if (unshare(CLONE_NEWUSER) != 0)
      return std::string("lacking: a user namespace: ") + strerror(errno);
    struct stat status{};
    if (lstat((sticky + "/to-file").c_str(), &status) != 0 || status.st_uid != getuid())
      return std::string("the link's owner and the process read apart");
    std::string lines;
    int moved = 0;
    for (const std::string& folder : {sticky, plain}) {
      zantest::moveAsideForLookups(folder + "/to-file");
      lines += folder.substr(root.size()) + ": " + said(folder + "/to-file") + "\n";
      moved += zantest::lookupsMovedAside();
    }
    zantest::stopMovingAside();
    // Never: a sanitizer's fstatat was reached in place of the program's.
    return lines + "moved aside: " + (moved > 0 ? "yes" : "never") + "\n";
  });
  if (answers.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING(answers.substr(9, answers.find(':', 9) - 9)) << answers.substr(answers.find(':', 9) + 2);
  EXPECT_EQ(answers, "/sticky: refused: " + std::string(strerror(EACCES)) + "\n/plain: " +
                         std::filesystem::canonical(root).string() + "/victim/file\nmoved aside: yes\n");
}

// Where the kernel gives no path for the last folder, or one that cannot be
// looked up (longer than PATH_MAX, a folder above it not searchable), the
// link texts joined to the given path serve, where they name that folder;
// where neither does, the refusal names the cause.
TEST_F(SystemFiles, AWriteTargetIsFoundWhereTheKernelsFolderPathCannotServe)
{
  // 22 folders of 200 characters: their path passes PATH_MAX, while each
  // link text and relative path stays short.
  const std::string level(200, 'd');
  const std::string up = level + "/../";
  std::string wander;
  for (int i = 0; i < 11; ++i)
    wander += up;
  const std::string deep = zantest::answerInChild([&] {
    if (chdir(root.c_str()) != 0)
      return std::string("no folder");
    for (int i = 0; i < 22; ++i)
      if ((mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) || chdir(level.c_str()) != 0)
        return std::string("no level ") + std::to_string(i);
    close(open("file", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    mkdir("sub", 0755);
    mkdir(level.c_str(), 0755);
    symlink("file", "link");
    symlink("sub/new", "to-new");
    zantest::makeLinkChain(".", "chain", 3, "file", zantest::longLinkSteps());
    // Two texts that pass PATH_MAX joined, where /proc has no path either.
    symlink((wander + "file").c_str(), "far-1");
    symlink((wander + "far-1").c_str(), "far");
    std::string answers;
    for (const char* link : {"link", "to-new", "chain", "far"})
      answers += said(link) + "\n";
    for (const char* name : {"file", "link", "to-new", "chain", "chain-1", "chain-2", "far", "far-1"})
      unlink(name);
    rmdir("sub");
    rmdir(level.c_str());
    for (int i = 0; i < 22; ++i)
      if (chdir("..") != 0 || rmdir(level.c_str()) != 0)
        answers += "left a level\n";
    return answers;
  });
  EXPECT_EQ(deep, "file\nsub/new\nfile\nrefused: " + std::string(strerror(ENAMETOOLONG)) + "\n");

  // The working folder reached before the folder above it lost its search
  // bit: only a user who is not root meets it.
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::string above = root + "/above";
  const std::string below = above + "/below";
  ASSERT_EQ(mkdir(above.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(below.c_str(), 0755), 0);
  touch("above/below/file");
  std::filesystem::create_symlink("file", below + "/link");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(above.c_str(), 65534, 65534), 0);
  }
  if (const std::string unreached = zantest::nobodyCannotEnter({below}); !unreached.empty())
    ZAN_SKIP_LACKING(zantest::kLackingSharedTmpdir) << unreached << ": the folder below one not searchable was left out";
  const int unsearchable = zantest::answerAsOrdinaryUser([&] {
    const int back = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || chdir(below.c_str()) != 0 || chmod(above.c_str(), 0600) != 0)
      return 101;
    const std::string target = said("link");
    const bool restored = chmod(above.c_str(), 0755) == 0 && fchdir(back) == 0;
    close(back);
    return !restored ? 102 : target == "file" ? 0 : target == "refused: " + std::string(strerror(ENOENT)) ? 103 : 104;
  });
  EXPECT_EQ(unsearchable, 0) << "101: no such folder, 102: not put back, 103: refused as missing, 104: other";
}

// Without /proc the link texts joined to the given path serve; the refusals
// of a loop and a FIFO stay. The /proc of a mount namespace of the test's
// own is an empty tmpfs.
TEST_F(SystemFiles, AWriteTargetIsFoundWithoutProc)
{
  touch("file");
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  std::filesystem::create_symlink("file", root + "/relative");
  std::filesystem::create_symlink("sub/new", root + "/to-new");
  std::filesystem::create_symlink("sub/", root + "/to-folder");
  std::filesystem::create_symlink("../file", root + "/sub/up");
  std::filesystem::create_symlink("sub/up", root + "/through-sub");
  zantest::makeLinkChain(root, "chain", 3, "file", zantest::longLinkSteps());
  const zantest::RefusedLinkChains refused(root);
  const std::string answers = zantest::answerInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      return std::string("lacking: ") + strerror(errno);
    std::string lines;
    for (const char* link : {"relative", "to-new", "to-folder", "through-sub", "chain", "to-loop", "to-fifo"})
      lines += said(root + "/" + link) + "\n";
    return lines;
  });
  if (answers.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a mount namespace") << "no /proc of the test's own: " << answers;
  EXPECT_EQ(answers, root + "/file\n" + root + "/sub/new\n" + root + "/sub\n" + root + "/sub/../file\n" + root +
                         "/file\nrefused: " + strerror(ELOOP) + "\nrefused: '" + root +
                         "/to-fifo' is a FIFO, socket or device, not a file.\n");
}

} // namespace
