// Application data stores: item ids, embedded defaults and the cache, whole
// items written through a temporary file, failures that change nothing, and
// the folders the stores use.

#include "tests/core/AppDataTestUtil.h"

#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/ObjectTestUtil.h"
#include "Sources/Core/Streams/FileReader.h"

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zan::CAppData;
using zan::CByteBuffer;
using zan::CString;
using zan::gAppDataGlobal;
using zan::gAppDataGroup;
using zan::gAppDataLocal;
using zan::kAppDataRawId;
using zan::kAppDataStringId;
using zantest::bytes;
using zantest::str;
namespace fs = std::filesystem;

namespace {

struct ItemListener : zan::CUpdateListener
{
  std::vector<std::pair<const void*, uint64_t>> seen;
  ~ItemListener() override { detach(); }
  void onUpdate(const zan::CUpdate* update) override { seen.emplace_back(update->sender, update->key); }
};

class AppDataTest : public ::testing::Test, public zantest::AppDataWorld
{
protected:
  std::string read(CAppData* store, const char* name, uint32_t id = kAppDataRawId, bool reload = false)
  {
    CByteBuffer data;
    store->readData(name, data, id, reload);
    return str(data);
  }

  std::string fileItem(const fs::path& path, uint32_t id = kAppDataRawId) { return zantest::fileItem(path, id); }

  std::vector<std::string> folderEntries(const fs::path& folder)
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  zantest::ConsoleCapture console;
};

TEST_F(AppDataTest, ItemIdsStartAtOnePerStore)
{
  EXPECT_EQ(read(gAppDataLocal, "ccmap"), ""); // exists nowhere, still numbered
  EXPECT_EQ(gAppDataLocal->getUpdateKey(CString("ccmap")), 1u);
  EXPECT_EQ(gAppDataLocal->getUpdateKey(CString("palette")), 2u);
  EXPECT_EQ(gAppDataLocal->getUpdateKey(CString("ccmap")), 1u);
  EXPECT_EQ(gAppDataGlobal->getUpdateKey(CString("palette")), 1u);
  EXPECT_EQ(gAppDataGroup->getUpdateKey(CString("ccmap")), 1u);
  EXPECT_EQ(gAppDataGroup->getUpdateKey(uint64_t(0)), 0u); // no name at all
}

TEST_F(AppDataTest, AnItemWithoutFileReadsItsEmbeddedDefaultAndCachesIt)
{
  CString text;
  gAppDataLocal->getString(text, "uicolor-name", "none");
  EXPECT_EQ(zantest::str(text.toUTF8()).c_str(), std::string("Graphite"));
  EXPECT_EQ(read(gAppDataGlobal, "uicolor-presets", zan::kAppDataListId), "preset-list");
  // Defaults are per store: the local prefix is not the group's.
  gAppDataGroup->getString(text, "uicolor-name", "none");
  EXPECT_TRUE(text == "none");

  // A file appearing later is not read: the cache answers, until a reload.
  zantest::writeFile(localFolder() / "uicolor-name",
                     [] {
                       auto b = zantest::compressedBlock(zantest::stringPayload("Ivory"), kAppDataStringId);
                       return std::string(b.begin(), b.end());
                     }());
  gAppDataLocal->getString(text, "uicolor-name", "none");
  EXPECT_TRUE(text == "Graphite");
  CByteBuffer data;
  gAppDataLocal->readData("uicolor-name", data, kAppDataStringId, true);
  EXPECT_EQ(str(data), zantest::stringPayload("Ivory"));
  // Vanished again: the default is the next place a reload finds.
  fs::remove(localFolder() / "uicolor-name");
  gAppDataLocal->readData("uicolor-name", data, kAppDataStringId, true);
  EXPECT_EQ(str(data), zantest::stringPayload("Graphite"));
  // An item without a default keeps what the cache holds.
  zantest::writeFile(localFolder() / "palette", [] {
    auto b = zantest::compressedBlock("red", kAppDataRawId);
    return std::string(b.begin(), b.end());
  }());
  EXPECT_EQ(read(gAppDataLocal, "palette"), "red");
  fs::remove(localFolder() / "palette");
  EXPECT_EQ(read(gAppDataLocal, "palette", kAppDataRawId, true), "red");
  // Asked for another kind of block than the cached one: nothing.
  EXPECT_EQ(read(gAppDataLocal, "uicolor-name", kAppDataRawId), "");
}

// A file that cannot be read is named in one console line (however often
// it is read again), reads as the embedded default, or as nothing without
// one, and stays as it was until the item is written; a reload keeps the
// value the cache held before the file was damaged.
TEST_F(AppDataTest, ADamagedFileIsReportedOnceLeftAloneAndReadsAsTheDefault)
{
  auto reports = [this](const std::string& item) {
    int n = 0;
    for (const std::string& line : console.lines)
      n += line.find("/" + item + "'") != std::string::npos;
    return n;
  };
  const std::string garbage = "garbage that is no block";
  const std::vector<uint8_t> rawBlock = zantest::compressedBlock("raw", kAppDataRawId);
  struct Case
  {
    const char* what;
    CAppData* store;
    fs::path file;
    const char* item;
    uint32_t id;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"damaged, with a default", gAppDataLocal, localFolder() / "uicolor-name", "uicolor-name", kAppDataStringId,
       garbage, zantest::stringPayload("Graphite")},
      {"another block id, with a default", gAppDataGlobal, globalFolder() / "uicolor-presets", "uicolor-presets",
       zan::kAppDataListId, std::string(rawBlock.begin(), rawBlock.end()), "preset-list"},
      {"damaged, without a default", gAppDataLocal, localFolder() / "palette", "palette", kAppDataRawId, garbage, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& content = c.content;
    zantest::writeFile(c.file, content);
    EXPECT_EQ(read(c.store, c.item, c.id), c.expected);
    EXPECT_EQ(read(c.store, c.item, c.id, true), c.expected);
    EXPECT_EQ(read(c.store, c.item, c.id, true), c.expected);
    EXPECT_EQ(reports(c.item), 1);
    EXPECT_EQ(zantest::readFile(c.file), content);
  }
  // Written, the item is whole again; damaged once more, it is news.
  gAppDataLocal->writeData("palette", bytes("red"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "palette"), "red");
  zantest::writeFile(localFolder() / "palette", garbage);
  EXPECT_EQ(read(gAppDataLocal, "palette", kAppDataRawId, true), "red") << "the value held before";
  EXPECT_EQ(reports("palette"), 2);
  CString text;
  gAppDataLocal->getString(text, "uicolor-name", "fallback");
  EXPECT_TRUE(text == "Graphite");
}

TEST_F(AppDataTest, AWriteLeavesOneBlockInAFileAndTellsTheItemsListeners)
{
  ItemListener item, other;
  const CString name("ccmap");
  item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&name)));
  const CString otherName("palette");
  other.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&otherName)));
  const int writer = 0;

  gAppDataLocal->writeData("ccmap", bytes("map-1"), &writer, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "ccmap"), "map-1");
  ASSERT_EQ(item.seen.size(), 1u);
  EXPECT_EQ(item.seen[0].first, &writer);
  EXPECT_EQ(item.seen[0].second, gAppDataLocal->getUpdateKey(name));
  EXPECT_TRUE(other.seen.empty());

  // The file is exactly one block: header and deflated payload, nothing after.
  const std::string file = zantest::readFile(localFolder() / "ccmap");
  const auto block = zantest::compressedBlock("map-1", kAppDataRawId);
  EXPECT_EQ(file, std::string(block.begin(), block.end()));

  gAppDataLocal->writeData("ccmap", bytes("map-2"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "ccmap"), "map-2");
  EXPECT_EQ(read(gAppDataLocal, "ccmap"), "map-2");
  EXPECT_EQ(item.seen.size(), 2u);
  // Nothing left over but the item and its lock file.
  EXPECT_EQ(folderEntries(localFolder()), (std::vector<std::string>{".ccmap.lock", "ccmap"}));
  EXPECT_TRUE(console.lines.empty());

  // Each scope writes into its own folder.
  gAppDataGlobal->setString("drag-precision", "3", nullptr);
  gAppDataGroup->setString("drag-precision", "4", nullptr);
  EXPECT_EQ(fileItem(globalFolder() / "drag-precision", kAppDataStringId), zantest::stringPayload("3"));
  EXPECT_EQ(fileItem(groupFolder() / "drag-precision", kAppDataStringId), zantest::stringPayload("4"));
}

TEST_F(AppDataTest, AFailedWriteIsReportedAndChangesNothing)
{
  ItemListener item;
  const CString name("ccmap");
  item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&name)));
  gAppDataLocal->writeData("ccmap", bytes("kept"), nullptr, kAppDataRawId);
  ASSERT_EQ(item.seen.size(), 1u);

  // The item's lock file cannot be opened: the write stops before the file.
  fs::remove(localFolder() / ".ccmap.lock");
  fs::create_directory(localFolder() / ".ccmap.lock");
  gAppDataLocal->writeData("ccmap", bytes("lost"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "ccmap"), "kept");
  EXPECT_EQ(read(gAppDataLocal, "ccmap"), "kept");
  EXPECT_EQ(item.seen.size(), 1u);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines.back().find("Sources/Core/Objects/AppData.cpp("), 0u) << console.lines.back();
  EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), "Unable to store item 'ccmap'."), console.lines.end());

  // The target cannot be replaced (a folder took its name): the temporary
  // file goes and the cache keeps the last stored payload.
  fs::remove(localFolder() / ".ccmap.lock");
  fs::remove(localFolder() / "ccmap");
  fs::create_directories(localFolder() / "ccmap" / "inside");
  console.lines.clear();
  gAppDataLocal->writeData("ccmap", bytes("lost"), nullptr, kAppDataRawId);
  EXPECT_EQ(read(gAppDataLocal, "ccmap"), "kept");
  EXPECT_EQ(item.seen.size(), 1u);
  EXPECT_FALSE(console.lines.empty());
  EXPECT_EQ(folderEntries(localFolder()), (std::vector<std::string>{".ccmap.lock", "ccmap"}));
}

TEST_F(AppDataTest, AWriteRemovesTemporaryFilesOfDeadWriters)
{
  gAppDataLocal->writeData("ccmap", bytes("map-1"), nullptr, kAppDataRawId);
  // Writers killed mid-write (in today's form of the name and an earlier
  // version's), one still running, and another item's.
  const pid_t dead = fork();
  if (dead == 0)
    _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string deadFile = ".ccmap.tmp-" + std::to_string(dead) + "-0";
  const std::string deadRandomFile = ".ccmap.tmp-" + std::to_string(dead) + "-0123456789abcdef";
  const std::string liveFile = ".ccmap.tmp-" + std::to_string(getppid()) + "-3";
  const std::string otherFile = ".palette.tmp-" + std::to_string(dead) + "-1";
  for (const std::string& name : {deadFile, deadRandomFile, liveFile, otherFile})
    zantest::writeFile(localFolder() / name, "partial");

  gAppDataLocal->writeData("ccmap", bytes("map-2"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "ccmap"), "map-2");
  EXPECT_EQ(folderEntries(localFolder()), (std::vector<std::string>{".ccmap.lock", liveFile, otherFile, "ccmap"}));
}

// An item whose name leaves its temporary names no room for the process
// number is written, those names cut to fit; at the next write a dead
// writer's cut name goes, a running one's stays.
TEST_F(AppDataTest, ALongItemsTemporaryFilesAreCutAndTheDeadOnesRemoved)
{
  const std::string name(240, 'n');
  gAppDataLocal->writeData(name.c_str(), bytes("map-1"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / name), "map-1");
  const pid_t dead = fork();
  if (dead == 0)
    _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string cut = "." + std::string(225, 'n') + ".tmp-";
  const std::string deadFile = cut + std::to_string(dead) + "-0123456789abcdef";
  const std::string liveFile = cut + std::to_string(getppid()) + "-0123456789abcdef";
  for (const std::string& file : {deadFile, liveFile})
    zantest::writeFile(localFolder() / file, "partial");

  gAppDataLocal->writeData(name.c_str(), bytes("map-2"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / name), "map-2");
  EXPECT_EQ(folderEntries(localFolder()), (std::vector<std::string>{liveFile, "." + name + ".lock", name}));
}

// An item behind a symbolic link (a settings file kept in a folder of the
// user's own) is written through it, as every writer does: the link stays,
// its target is replaced keeping its mode, owner, group and ACL, and the
// temporary file goes beside the target; so through a chain the system
// follows whose link texts together pass PATH_MAX. A loop of links, or a
// chain ending in a missing folder, is refused with its reason: nothing is
// written and nobody is told.
TEST_F(AppDataTest, AnItemBehindALinkIsWrittenThroughToItsTarget)
{
  ItemListener item;
  const CString name("frames-per-second");
  item.setNotifier(gAppDataGlobal, uint64_t(uintptr_t(&name)));
  const fs::path own = base / "realdir";
  fs::create_directories(own);
  fs::create_directories(globalFolder());
  const fs::path link = globalFolder() / "frames-per-second";
  const bool acls = zantest::aclRefusal(own.string()).empty();
  const bool root = geteuid() == 0;
  const mode_t mask = umask(022);
  umask(mask);
  const std::string steps = zantest::longLinkSteps();
  using Links = std::vector<std::pair<std::string, std::string>>;
  struct Case
  {
    const char* what;
    std::string names; // what the link names
    Links further;     // links in the user's folder: name, what it names
    fs::path target;   // the file reached; empty: refused
    mode_t mode;       // the target's before, 0: none there
    std::string acl;
    std::string refusal; // in a console line when refused
  };
  const Case cases[] = {
      {"relative", "../../realdir/fps-real", {}, own / "fps-real", 0640, "", ""},
      {"absolute, private, with an ACL", (own / "fps-real").string(), {}, own / "fps-real", 0600,
       acls ? "u::rw-,u:65534:r--,g::---,m::r--,o::---" : "", ""},
      {"to a file not there yet", (own / "fps-new").string(), {}, own / "fps-new", 0, "", ""},
      {"three links whose texts pass PATH_MAX together", steps + "../../realdir/fps-2",
       Links{{"fps-2", steps + "fps-1"}, {"fps-1", steps + "fps-real"}}, own / "fps-real", 0640,
       acls ? "u::rw-,u:65534:r--,g::---,m::r--,o::---" : "", ""},
      {"a loop through the user's folder", (own / "loop").string(), Links{{"loop", link.string()}}, fs::path(), 0, "",
       "too many levels of symbolic links"},
      {"such a chain ending in a missing folder", steps + "../../realdir/fps-2",
       Links{{"fps-2", steps + "fps-1"}, {"fps-1", steps + "missing/fps-real"}}, fs::path(), 0, "",
       "Unable to follow the symbolic links of '" + link.string() + "' (error 2)."},
  };
  size_t told = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(own))
      fs::remove(entry.path());
    fs::remove(link);
    fs::create_symlink(c.names, link);
    std::vector<std::string> made;
    for (const auto& [further, names] : c.further) {
      fs::create_symlink(names, own / further);
      made.push_back(further);
    }
    struct stat before{};
    if (c.mode != 0) {
      const auto block = zantest::compressedBlock(zantest::stringPayload("25"), kAppDataStringId);
      zantest::writeFile(c.target, std::string(block.begin(), block.end()));
      ASSERT_EQ(chmod(c.target.c_str(), c.mode), 0);
      if (root) {
        ASSERT_EQ(chown(c.target.c_str(), 65534, 65534), 0);
      }
      if (!c.acl.empty()) {
        ASSERT_TRUE(zantest::setAccessAcl(c.target.string(), c.acl));
      }
      ASSERT_EQ(stat(c.target.c_str(), &before), 0);
    }
    console.lines.clear();
    gAppDataGlobal->setString(name, "30", nullptr);

    EXPECT_EQ(fs::is_symlink(link) ? fs::read_symlink(link).string() : "<no link>", c.names);
    for (const auto& [further, names] : c.further)
      EXPECT_EQ(fs::is_symlink(own / further) ? fs::read_symlink(own / further).string() : "<no link>", names);
    EXPECT_EQ(folderEntries(globalFolder()), (std::vector<std::string>{".frames-per-second.lock", "frames-per-second"}));
    if (c.target.empty()) {
      EXPECT_EQ(item.seen.size(), told);
      std::sort(made.begin(), made.end());
      EXPECT_EQ(folderEntries(own), made);
      EXPECT_NE(std::find_if(console.lines.begin(), console.lines.end(),
                             [&c](const std::string& line) { return line.find(c.refusal) != std::string::npos; }),
                console.lines.end())
          << (console.lines.empty() ? "no line" : console.lines.front());
      continue;
    }
    EXPECT_EQ(item.seen.size(), ++told);
    EXPECT_EQ(fileItem(c.target, kAppDataStringId), zantest::stringPayload("30"));
    made.push_back(c.target.filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(folderEntries(own), made);
    struct stat after{};
    EXPECT_EQ(stat(c.target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode != 0 ? (before.st_mode & 07777) : (0666 & ~mask));
    if (c.mode != 0) {
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
    if (acls) { // else reading one fails too
      EXPECT_EQ(zantest::accessAclOf(c.target.string()), c.acl);
    }
  }
  if (const std::string lacking = zantest::lackingNames({{!acls, "ACLs"}, {!root, "root"}}); !lacking.empty())
    ZAN_SKIP_LACKING(lacking) << "the target's ACL, or its owner other than the writer, was left out";
}

TEST_F(AppDataTest, ItemNamesThatLeaveTheFolderAreRefused)
{
  ItemListener item;
  for (const char* bad : {"../escape", "sub/item", "back\\slash", "..", "", ".hidden"}) {
    const CString name(bad);
    item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&name)));
    console.lines.clear();
    gAppDataLocal->writeData(bad, bytes("x"), nullptr, kAppDataRawId);
    EXPECT_EQ(read(gAppDataLocal, bad), "") << bad;
    EXPECT_TRUE(item.seen.empty()) << bad;
    ASSERT_FALSE(console.lines.empty()) << bad;
    EXPECT_EQ(console.lines[0], "Invalid item name '" + std::string(bad) + "'.");
  }
  EXPECT_FALSE(fs::exists(config / "Zandmer/Audio Plug-Ins/escape"));
  EXPECT_FALSE(fs::exists(localFolder() / "sub"));
  // A name that only contains dots is fine.
  gAppDataLocal->writeData("v1.2", bytes("ok"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(localFolder() / "v1.2"), "ok");
}

TEST_F(AppDataTest, AStoreWhoseFolderCannotBeMadeChangesNothingAndTellsNobody)
{
  // The configuration folder is a plain file: nothing can be made below it.
  zantest::writeFile(config, "not a folder");
  ItemListener item;
  const CString name("ccmap");
  item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&name)));
  gAppDataLocal->writeData("ccmap", bytes("x"), nullptr, kAppDataRawId);
  EXPECT_EQ(read(gAppDataLocal, "ccmap"), "");
  EXPECT_TRUE(item.seen.empty());
  // It stays unavailable, and reads still reach the embedded defaults.
  fs::remove(config);
  gAppDataLocal->writeData("ccmap", bytes("x"), nullptr, kAppDataRawId);
  EXPECT_FALSE(fs::exists(localFolder()));
  CString text;
  gAppDataLocal->getString(text, "uicolor-name", "none");
  EXPECT_TRUE(text == "Graphite");
}

TEST_F(AppDataTest, ASettingsFolderBesideTheBundleComesFirst)
{
  const fs::path bundleFolder = base / "plugins";
  fs::create_directories(bundleFolder / "Zandmer Settings");
  zan::setBundleFolder(bundleFolder.string());
  // An item the user already has in the preference folder is found second.
  zantest::writeFile(localFolder() / "palette", [] {
    auto b = zantest::compressedBlock("from-preferences", kAppDataRawId);
    return std::string(b.begin(), b.end());
  }());
  EXPECT_EQ(read(gAppDataLocal, "palette"), "from-preferences");
  gAppDataLocal->writeData("ccmap", bytes("portable"), nullptr, kAppDataRawId);
  EXPECT_EQ(fileItem(bundleFolder / "Zandmer Settings/Audio Plug-Ins/Brindlehall Plus/ccmap"), "portable");
  EXPECT_FALSE(fs::exists(localFolder() / "ccmap"));
  EXPECT_EQ(zantest::str(gAppDataLocal->secondaryPath().toUTF8()).c_str(), localFolder().string() + "/");
}

// Whatever is at an item's name but a file (a FIFO, whose open would wait
// for a writer for ever, a link to a pipe that never gives a byte, a
// socket, a device, a folder), in any of the three folders an item is
// looked for in, is the item, damaged: never waited on, named in one line,
// its default in its place, and the folders after it not searched (their
// file would be a value the user did not pick).
TEST_F(AppDataTest, ANodeThatIsNoFileIsTheItemDamagedAndReadsAsTheDefault)
{
  const zantest::HangAlarm alarm(10, "AppDataTest.ANodeThatIsNoFileIsTheItemDamagedAndReadsAsTheDefault");
  const fs::path bundleFolder = base / "plugins";
  const fs::path beside = bundleFolder / "Zandmer Settings/Audio Plug-Ins/Brindlehall Plus";
  const fs::path product = bundleFolder / "Brindlehall Plus";
  struct Folder
  {
    const char* what;
    fs::path node;
    std::vector<fs::path> later; // searched after it
  };
  const Folder folders[] = {
      {"the settings folder beside the bundle", beside, {localFolder(), product}},
      {"the user's settings folder", localFolder(), {product}},
      {"the product's folder beside the bundle", product, {}},
  };
  const auto ivory = zantest::compressedBlock(zantest::stringPayload("Ivory"), kAppDataStringId);
  zantest::NodeMaker maker;
  for (const Folder& folder : folders)
    for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
      SCOPED_TRACE(std::string(kind.what) + " in " + folder.what);
      zan::destroyAppDataStores();
      fs::remove_all(bundleFolder);
      fs::remove_all(config);
      fs::create_directories(folder.node);
      fs::create_directories(product);
      for (const fs::path& later : folder.later)
        zantest::writeFile(later / "uicolor-name", std::string(ivory.begin(), ivory.end()));
      const fs::path item = folder.node / "uicolor-name";
      ASSERT_EQ(maker.make(kind.node, item), "");
      zan::setBundleFolder(bundleFolder.string());
      zan::createAppDataStores("Zandmer", "Audio Plug-Ins", "Brindlehall Plus");
      console.lines.clear();

      CString text;
      gAppDataLocal->getString(text, "uicolor-name", "none");
      EXPECT_EQ(zantest::str(text.toUTF8()).c_str(), std::string("Graphite"));
      gAppDataLocal->getString(text, "uicolor-name", "none");
      EXPECT_EQ(console.lines, std::vector<std::string>{"Settings file '" + item.string() + "' cannot be read (it is " +
                                                        kind.named +
                                                        ", not a file) and was left as it is; the default is used."});
      for (const fs::path& later : folder.later)
        EXPECT_EQ(fileItem(later / "uicolor-name", kAppDataStringId), zantest::stringPayload("Ivory"));
    }
}

TEST_F(AppDataTest, StringsRoundTripAndOtherBlocksReadAsTheDefault)
{
  gAppDataGroup->setString("tablet-mode", "0", nullptr);
  CString text;
  gAppDataGroup->getString(text, "tablet-mode", "none");
  EXPECT_TRUE(text == "0");
  gAppDataGroup->writeData("raw", bytes("abc"), nullptr, kAppDataRawId);
  gAppDataGroup->getString(text, "raw", "none");
  EXPECT_TRUE(text == "none");
  // A 'dstr' block whose string is cut short reads as the empty text.
  gAppDataGroup->writeData("cut", bytes(std::string("\x09\0\0\0ab", 6)), nullptr, kAppDataStringId);
  gAppDataGroup->getString(text, "cut", "none");
  EXPECT_TRUE(text.isEmpty());
}

// Deferred writes: readers and listeners at once, the file later with the
// latest value only; nothing pending is lost when the store goes.
TEST_F(AppDataTest, ADeferredWriteTellsAtOnceAndFilesOnlyTheLatest)
{
  ItemListener item;
  const CString name("uicolor-palette");
  item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&name)));
  const int writer = 0;
  const fs::path file = localFolder() / "uicolor-palette";

  gAppDataLocal->writeData(name, bytes("p0"), nullptr, kAppDataRawId);
  gAppDataLocal->writeDataLater(name, bytes("p1"), &writer, kAppDataRawId);
  gAppDataLocal->writeDataLater(name, bytes("p2"), &writer, kAppDataRawId);
  ASSERT_EQ(item.seen.size(), 3u);
  EXPECT_EQ(item.seen[2].first, &writer);
  EXPECT_EQ(read(gAppDataLocal, "uicolor-palette"), "p2");
  EXPECT_EQ(read(gAppDataLocal, "uicolor-palette", kAppDataRawId, true), "p2") << "not the older file";
  EXPECT_LE(gAppDataLocal->pendingWriteCount(), 1);

  gAppDataLocal->flushPendingWrites();
  EXPECT_EQ(gAppDataLocal->pendingWriteCount(), 0);
  EXPECT_EQ(fileItem(file), "p2");
  EXPECT_EQ(item.seen.size(), 3u) << "the file write tells nobody again";

  // An immediate write supersedes a pending one.
  gAppDataLocal->writeDataLater(name, bytes("p3"), nullptr, kAppDataRawId);
  gAppDataLocal->writeData(name, bytes("p4"), nullptr, kAppDataRawId);
  EXPECT_EQ(gAppDataLocal->pendingWriteCount(), 0);
  gAppDataLocal->flushPendingWrites();
  EXPECT_EQ(fileItem(file), "p4");

  // Strings too; and the writer thread stores them without being asked.
  gAppDataGlobal->setStringLater("drag-precision", "5", nullptr);
  for (int i = 0; i < 1000 && gAppDataGlobal->pendingWriteCount() > 0; ++i)
    usleep(10000);
  EXPECT_EQ(zantest::fileItem(globalFolder() / "drag-precision", kAppDataStringId), zantest::stringPayload("5"));
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(AppDataTest, PendingWritesReachTheirFilesWhenTheStoresGo)
{
  gAppDataLocal->writeDataLater("uicolor-palette", bytes("last"), nullptr, kAppDataRawId);
  gAppDataGroup->setStringLater("drag-precision", "7", nullptr);
  zan::destroyAppDataStores();
  EXPECT_EQ(fileItem(localFolder() / "uicolor-palette"), "last");
  EXPECT_EQ(fileItem(groupFolder() / "drag-precision", kAppDataStringId), zantest::stringPayload("7"));
  // Nothing left but the items and their lock files.
  EXPECT_EQ(folderEntries(localFolder()), (std::vector<std::string>{".uicolor-palette.lock", "uicolor-palette"}));
}

TEST_F(AppDataTest, ADeferredWriteThatCannotBeStoredChangesNothing)
{
  // A refused name: nothing cached, nobody told.
  ItemListener item;
  const CString bad("../escape");
  item.setNotifier(gAppDataLocal, uint64_t(uintptr_t(&bad)));
  gAppDataLocal->writeDataLater(bad, bytes("x"), nullptr, kAppDataRawId);
  EXPECT_TRUE(item.seen.empty());
  EXPECT_EQ(gAppDataLocal->pendingWriteCount(), 0);
  EXPECT_EQ(read(gAppDataLocal, "../escape"), "");
  EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), "Invalid item name '../escape'."), console.lines.end());

  // A file that cannot be written is printed; the value stays readable.
  gAppDataLocal->writeData("blocked", bytes("old"), nullptr, kAppDataRawId);
  fs::remove(localFolder() / "blocked");
  fs::create_directories(localFolder() / "blocked" / "inside");
  console.lines.clear();
  gAppDataLocal->writeDataLater("blocked", bytes("new"), nullptr, kAppDataRawId);
  gAppDataLocal->flushPendingWrites();
  EXPECT_EQ(gAppDataLocal->pendingWriteCount(), 0) << "a failed write is not retried";
  EXPECT_EQ(read(gAppDataLocal, "blocked"), "new");
  EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), "Unable to store item 'blocked'."), console.lines.end());
}

TEST(UserFolders, PreferencesFollowXdgConfigHomeOrHome)
{
  setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
  EXPECT_EQ(zan::getPreferencesFolder(), "/tmp/somewhere/");
  setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(zan::getPreferencesFolder(), "/home/someone/.config/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(zan::getPreferencesFolder(), "/home/someone/.config/");
}

} // namespace
