// The file dialog's registry against a fake chooser: what the chooser is
// asked, the shapes of the result event, remembered folders, and requests
// that end without an answer.

#include "tests/ui/presets/FileDialogTestUtil.h"

#include "Sources/Core/Streams/MemoryReader.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using zan::CFileChooserAnswer;
using zan::CFileDialog;
using zan::CFileDialogParams;
using zantest::firstLine;
using zantest::Params;

// Reads the remembered folder straight from an application data store, telling a missing item from
// one that does not decode as a string.
class FileDialogTest : public zantest::FileDialogWorld
{
protected:
  // The remembered folder of an item, "<none>" without one.
  std::string storedFolder(zan::CAppData* store, const char* item)
  {
    zan::CByteBuffer data;
    store->readData(zan::CString(item), data, zan::kAppDataRawId, true);
    // An empty item counts as never stored.
    if (data.size() == 0)
      return "<none>";
    // The stored bytes must decode as one string; an error is destroyed and reported as
    // "<damaged>".
    zan::CMemoryReader reader(data.data(), int32_t(data.size()));
    zan::CString folder;
    if (zan::CError* e = reader.readString(folder)) {
      zan::CError::destroy(e);
      return "<damaged>";
    }
    return zantest::text(folder);
  }
};

TEST_F(FileDialogTest, TheProposedNameIsCleanedForTheChooser)
{
  const struct
  {
    uint32_t mode;
    const char* name;
    const char* asked;
  } cases[] = {
      {CFileDialogParams::kSave, "a|b\\c/d*e\"f>g<h?i:j", "a b c d e f g h i:j"},
      {CFileDialogParams::kOpen, "a|b\\c/d*e\"f>g<h?i:j", "a|b\\c/d*e\"f>g<h?i:j"},
      {CFileDialogParams::kFolder, "x?y", "x?y"},
      // A line feed would split the chooser's answer: gone in every mode.
      {CFileDialogParams::kSave, "a\nb\tc\x7F", "a b c "},
      {CFileDialogParams::kOpen, "a\nb", "a b"},
  };
  // started keeps every request, so the latest is back().
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ask(params(c.mode, c.name));
    ASSERT_FALSE(chooser.started.empty());
    EXPECT_EQ(chooser.started.back().request.fileName, c.asked);
    EXPECT_EQ(chooser.started.back().request.mode, c.mode);
  }
}

TEST_F(FileDialogTest, NothingOpensInsideShowAndIdsFollowEachOther)
{
  CFileDialogParams first = params(CFileDialogParams::kOpen);
  // resultParams are copied into the result event, which tells the two answers apart.
  first.resultParams.findOrInsert("which")->value.setText("first");
  CFileDialogParams second = params(CFileDialogParams::kSave);
  second.resultParams.findOrInsert("which")->value.setText("second");
  ASSERT_EQ(firstLine(CFileDialog::show(requester, first)), "");
  ASSERT_EQ(firstLine(CFileDialog::show(requester, second)), "");
  // show only queues; no chooser opens before the loop runs.
  EXPECT_TRUE(chooser.started.empty());
  EXPECT_EQ(CFileDialog::pendingCount(), 2u);
  loop.runPending();
  ASSERT_EQ(chooser.started.size(), 2u);
  // Ids are handed out in order, one apart.
  EXPECT_EQ(chooser.started[1].id, chooser.started[0].id + 1);

  // Answered in the other order, each reaches the requester with its own
  // parameters, and each request goes.
  chooser.reply(1, CFileChooserAnswer::kChosen, {"/b/two.cpf"});
  chooser.reply(0, CFileChooserAnswer::kChosen, {"/a/one.cpf"});
  // Both answers were given before this pass, and their events arrive in answer order.
  loop.runPending();
  ASSERT_EQ(requester->received.size(), 2u);
  // The second request answered first, so its result comes first.
  EXPECT_EQ(requester->received[0]["which"], "second");
  EXPECT_EQ(requester->received[0]["filename"], "two.cpf");
  EXPECT_EQ(requester->received[1]["which"], "first");
  EXPECT_EQ(requester->received[1]["path"], "/a/");
  // The dispatch adds sender and event-name, which lastResult strips.
  EXPECT_EQ(requester->received[0]["sender"], zantest::text(requester->getFullName()));
  EXPECT_EQ(requester->received[0]["event-name"], "on-file");
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);

  // A later request takes the next id again; ids are never reused.
  ask(params(CFileDialogParams::kOpen));
  // After both closed, the next id is still one above the last, so none is reused.
  EXPECT_EQ(chooser.started.back().id, chooser.started[1].id + 1);
}

// A single file gives filename and its folder with a trailing slash, and a bare name gives an
// empty path. Several files give numbered names, count and the first entry as path with a slash
// added; an empty name takes no number, so "/d", "", "b.cpf" gives only 0 = b.cpf. A multi request
// with one full path is split the same way, and a folder answer goes into path as it is, with an
// empty filename.
TEST_F(FileDialogTest, ResultShapes)
{
  const struct
  {
    const char* what;
    uint32_t mode;
    bool multi;
    std::vector<std::string> paths;
    Params expected;
  } cases[] = {
      {"a saved file", CFileDialogParams::kSave, false, {"/home/u/a.cpf"}, {{"filename", "a.cpf"}, {"path", "/home/u/"}}},
      {"a name without folder", CFileDialogParams::kOpen, false, {"a.cpf"}, {{"filename", "a.cpf"}, {"path", ""}}},
      {"two files", CFileDialogParams::kOpen, true, {"/home/u", "a.cpf", "b.cpf"},
       {{"0", "a.cpf"}, {"1", "b.cpf"}, {"count", "2"}, {"path", "/home/u/"}}},
      {"empty names skipped without a number", CFileDialogParams::kOpen, true, {"/d", "", "b.cpf"},
       {{"0", "b.cpf"}, {"count", "1"}, {"path", "/d/"}}},
      {"several allowed, one chosen", CFileDialogParams::kOpen, true, {"/home/u/a.cpf"},
       {{"0", "a.cpf"}, {"count", "1"}, {"path", "/home/u/"}}},
      {"a folder", CFileDialogParams::kFolder, false, {"/home/u/presets"}, {{"filename", ""}, {"path", "/home/u/presets"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFileDialogParams p = params(c.mode);
    p.isMultiSelect = c.multi;
    ask(p);
    reply(CFileChooserAnswer::kChosen, c.paths);
    EXPECT_EQ(lastResult(), c.expected);
  }
}

// Types are added as txt then cpf, yet cpf reaches the chooser first and becomes the default
// extension.
TEST_F(FileDialogTest, TheDefaultExtensionIsTheSmallestTypeAndCompletesBareNames)
{
  CFileDialogParams p = params(CFileDialogParams::kSave);
  p.fileTypes.findOrAdd("txt")->value = "Text";
  p.fileTypes.findOrAdd("cpf")->value = "Compressed preset files";
  ask(p);
  ASSERT_EQ(chooser.started.back().request.fileTypes.size(), 2u);
  EXPECT_EQ(chooser.started.back().request.fileTypes[0].first, "cpf");
  EXPECT_EQ(chooser.started.back().request.fileTypes[0].second, "Compressed preset files");

  const struct
  {
    const char* chosen;
    const char* filename;
  } cases[] = {{"/p/foo", "foo.cpf"}, {"/p/FOO.CPF", "FOO.CPF"}, {"/p/foo.", "foo..cpf"}, {"/p.d/foo", "foo.cpf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    ask(p);
    reply(CFileChooserAnswer::kChosen, {c.chosen});
    EXPECT_EQ(lastResult()["filename"], c.filename);
  }

  // A given extension wins; several files get it too.
  p.defaultExtension = "ccf";
  p.isMultiSelect = true;
  p.mode = CFileDialogParams::kOpen;
  ask(p);
  reply(CFileChooserAnswer::kChosen, {"/p", "a", "b.txt"});
  EXPECT_EQ(lastResult(), (Params{{"0", "a.ccf"}, {"1", "b.txt"}, {"count", "2"}, {"path", "/p/"}}));
}

// The computed path overwrites the requester's "mine", while a key the dialog does not set, tag,
// passes through.
TEST_F(FileDialogTest, TheDialogsOwnParametersWinOverTheRequesters)
{
  CFileDialogParams p = params(CFileDialogParams::kOpen);
  p.resultParams.findOrInsert("path")->value.setText("mine");
  p.resultParams.findOrInsert("tag")->value.setText("7");
  ask(p);
  reply(CFileChooserAnswer::kChosen, {"/x/y.cpf"});
  EXPECT_EQ(lastResult(), (Params{{"filename", "y.cpf"}, {"path", "/x/"}, {"tag", "7"}}));
}

TEST_F(FileDialogTest, EndingsWithoutAnEvent)
{
  // Cancelled, failed, an empty first entry, and an answer that is no
  // UTF-8: each closes its request and raises nothing.
  const struct
  {
    const char* what;
    CFileChooserAnswer::Kind kind;
    std::vector<std::string> paths;
    size_t consoleLines;
  } cases[] = {
      {"cancel", CFileChooserAnswer::kCancelled, {}, 0},
      {"failure", CFileChooserAnswer::kFailed, {}, 0},
      {"empty first entry", CFileChooserAnswer::kChosen, {"", "a.cpf"}, 0},
      {"no paths", CFileChooserAnswer::kChosen, {}, 0},
      {"not UTF-8", CFileChooserAnswer::kChosen, {"/a/\xC3(.cpf"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console.lines.clear();
    CFileDialogParams p = params(CFileDialogParams::kOpen);
    // A folder key makes any wrongly stored folder visible in the check after the loop.
    p.folderKey = "defpath-preset";
    ask(p);
    const uint32_t id = chooser.started.back().id;
    reply(c.kind, c.paths);
    EXPECT_TRUE(requester->received.empty());
    EXPECT_EQ(console.lines.size(), c.consoleLines);
    // Every one of these endings closes its request.
    EXPECT_FALSE(CFileDialog::findRequest(id).isPending);
    EXPECT_EQ(CFileDialog::pendingCount(), 0u);
    // Closing an id that is already closed must have no effect.
    CFileDialog::close(id); // a second close does nothing
  }
  // None of the endings without an event stored a folder.
  EXPECT_EQ(storedFolder(zan::gAppDataLocal, "defpath-preset"), "<none>");

  // A chooser that cannot start tells the requester why, for the user.
  console.lines.clear();
  // The fake chooser's start now fails with "no chooser here".
  chooser.refuse = true;
  ask(params(CFileDialogParams::kOpen));
  // One more pass delivers the failure event, which the requester hears through the start-failed
  // listener.
  loop.runPending();
  EXPECT_EQ(console.lines, (std::vector<std::string>{"no chooser here"}));
  EXPECT_EQ(lastResult(), (Params{{"title-message", "no chooser here"}}));
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);
}

TEST_F(FileDialogTest, AnInvalidModeIsReportedAndClosed)
{
  // Mode 3 is none of open, save or folder; the request is reported and closed without a chooser.
  ask(params(3));
  EXPECT_TRUE(chooser.started.empty());
  EXPECT_EQ(console.lines.size(), 2u); // the message and its location line
  EXPECT_EQ(console.lines.at(0), "Invalid file dialog mode.");
  loop.runPending();
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);
  EXPECT_TRUE(requester->received.empty());
}

// A key with a leading '/' selects the global store and is stored without the slash; any other key
// goes to the local store. The first request starts in "."; the chosen file's folder, with its
// trailing slash, is stored and becomes the next start folder, and a cancel changes nothing.
TEST_F(FileDialogTest, FolderKeysPickTheStoreAndTheNextRequestStartsThere)
{
  const struct
  {
    const char* key;
    zan::CAppData* store;
    zan::CAppData* other;
    const char* item;
  } cases[] = {
      {"/defpath-colors", zan::gAppDataGlobal, zan::gAppDataLocal, "defpath-colors"},
      {"defpath-preset", zan::gAppDataLocal, zan::gAppDataGlobal, "defpath-preset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CFileDialogParams p = params(CFileDialogParams::kSave);
    p.folderKey = c.key;
    ask(p);
    EXPECT_EQ(chooser.started.back().request.startFolder, ".");
    reply(CFileChooserAnswer::kChosen, {"/home/u/presets/a.cpf"});
    EXPECT_EQ(storedFolder(c.store, c.item), "/home/u/presets/");
    EXPECT_EQ(storedFolder(c.other, c.item), "<none>");
    ask(p);
    EXPECT_EQ(chooser.started.back().request.startFolder, "/home/u/presets/");
    reply(CFileChooserAnswer::kCancelled);
  }
  // A folder answer is remembered as the chooser gave it.
  CFileDialogParams p = params(CFileDialogParams::kFolder);
  p.folderKey = "defpath-bank";
  ask(p);
  reply(CFileChooserAnswer::kChosen, {"/srv/banks"});
  EXPECT_EQ(storedFolder(zan::gAppDataLocal, "defpath-bank"), "/srv/banks");
}

// A stored string that fails to decode gives one console line and a start in "."; the next good
// answer rewrites it, so the second request starts there and logs nothing.
TEST_F(FileDialogTest, ARememberedFolderThatIsNoStringStartsInTheWorkingFolderOnce)
{
  // A length far beyond the bytes that follow.
  zan::gAppDataLocal->writeData(zan::CString("defpath-preset"), zantest::bytes("\xFF\xFF\xFF\x7F/x"), nullptr,
                                zan::kAppDataRawId);
  CFileDialogParams p = params(CFileDialogParams::kOpen);
  p.folderKey = "defpath-preset";
  console.lines.clear();
  ask(p);
  ASSERT_EQ(chooser.started.size(), 1u);
  EXPECT_EQ(chooser.started.back().request.startFolder, ".");
  EXPECT_EQ(console.lines.size(), 1u);
  reply(CFileChooserAnswer::kChosen, {"/good/a.cpf"});
  EXPECT_EQ(lastResult()["path"], "/good/");
  ask(p);
  EXPECT_EQ(chooser.started.back().request.startFolder, "/good/");
  EXPECT_EQ(console.lines.size(), 1u);
}

TEST_F(FileDialogTest, AResultForADestroyedTreeIsDropped)
{
  // A second editor with its own tree and bridge asks, then closes.
  zan::CObject* editor = zan::CObject::createObject();
  editor->initRoot(zan::CObjectTree::create());
  zan::CObject* bridge = add(editor, "ui", "ui:ui-event-bridge");
  zantest::Requester* other = makeRequester(bridge);
  // Different instance ids show the second editor really has a tree of its own.
  ASSERT_NE(editor->getInstanceId(), root->getInstanceId());
  ask(params(CFileDialogParams::kOpen), other);
  // The tree goes before its answer, so the answer has nowhere to go and is dropped, yet the
  // request still closes.
  zan::CObject::destroyObject(editor);

  reply(CFileChooserAnswer::kChosen, {"/a/b.cpf"});
  loop.runPending();
  EXPECT_TRUE(requester->received.empty());
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);
}

TEST_F(FileDialogTest, WithoutRegistryOrLoopNothingIsRegistered)
{
  // A thread without a main loop.
  std::string refused;
  // Runs show on a thread without a main loop; it must refuse and register nothing.
  std::thread([&] { refused = firstLine(CFileDialog::show(requester, params(CFileDialogParams::kOpen))); }).join();
  EXPECT_EQ(refused, "No main loop to open the file dialog from.");
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);

  // Without a registry show fails, and findRequest returns a request that is not pending with
  // start folder ".".
  CFileDialog::teardown();
  EXPECT_NE(firstLine(CFileDialog::show(requester, params(CFileDialogParams::kOpen))), "");
  EXPECT_FALSE(CFileDialog::findRequest(1).isPending);
  EXPECT_EQ(zantest::text(CFileDialog::findRequest(1).params.startFolder), ".");
  CFileDialog::setup();
  // Setup and the fake chooser are restored for the rest of the test and the fixture's TearDown.
  CFileDialog::setChooser(&chooser);
  // Clearing with nothing pending reports no error.
  EXPECT_EQ(firstLine(CFileDialog::clearPending("Zandmer Brindlehall Plus VST3 ")), "");
  // A null requester is refused before anything is registered.
  EXPECT_EQ(firstLine(CFileDialog::show(nullptr, params(CFileDialogParams::kOpen))),
            "No object asks for the file dialog.");
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);
}

TEST_F(FileDialogTest, TeardownDropsPendingRequestsAndEndsTheChooser)
{
  // Long strings in both the name and the parameters, so each copied request holds memory pool
  // blocks.
  CFileDialogParams p = params(CFileDialogParams::kSave, "a long proposed name that needs a pool block");
  p.resultParams.findOrInsert("why")->value.setText("because the parameters are copied as well");
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  ask(p);
  ask(p);
  EXPECT_EQ(CFileDialog::pendingCount(), 2u);
  CFileDialog::teardown();
  // FakeChooser::shutdown clears started, so an empty list shows that teardown reached the
  // chooser.
  EXPECT_TRUE(chooser.started.empty()); // shutdown reached it
  EXPECT_EQ(CFileDialog::pendingCount(), 0u);
  // No more live pool blocks than before the two requests, so teardown freed their copies.
  EXPECT_LE(zan::CMemPool::countLiveBlocks(), before);
  CFileDialog::setup();
}

} // namespace
