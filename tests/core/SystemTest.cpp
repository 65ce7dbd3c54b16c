#include "Sources/Core/Runtime/System.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "tests/LackingSkip.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

TEST(SystemPaths, TemporaryPathsNameTheirProcess)
{
  const CString made = CSystem::temporaryPathFor(".item");
  EXPECT_EQ(CSystem::temporaryPathProcess(made, ".item"), int64_t(getpid()));
  const std::pair<const char*, int64_t> cases[] = {
      {".item.tmp-12-3", 12}, {".item.tmp-12-", -1},  {".item.tmp--3", -1},    {".item.tmp-12-3x", -1},
      {".item.tmp-12", -1},   {".items.tmp-1-2", -1}, {".item.tmp-1-2.lock", -1}, {"item", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSystem::temporaryPathProcess(c.first, ".item"), c.second) << c.first;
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

  auto find = [](const std::string& path, std::string& target, int& error) {
    CString found("unchanged");
    error = -1;
    const std::string line = zantest::firstLine(CSystem::findWriteTarget(path.c_str(), found, &error));
    target = text(found);
    return line;
  };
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
    std::string target;
    int error = 0;
    const std::string line = find(c.path, target, error);
    EXPECT_EQ(error, c.error);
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
              std::string target;
              int error = 0;
              const std::string line = find(secret, target, error);
              return line == "Unable to follow the symbolic links of '" + secret + "' (error 13)." ? error : 100;
            }),
            EACCES);
}

} // namespace
