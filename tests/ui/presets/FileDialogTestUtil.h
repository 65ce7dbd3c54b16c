#pragma once
// The file dialog's world: a requester under a main-thread bridge (its loop
// on a virtual clock unless asked otherwise) that listens to its own "on-file" and to the
// dialog's start failure and keeps the parameters of every one, the application data stores in a fresh
// folder, and the registry made as start-up makes it, with a fake chooser.

#include "tests/core/AppDataTestUtil.h"
#include "tests/core/BridgeTestUtil.h"

#include "Sources/Platform/FileChooser.h"
#include "Sources/UI/Presets/FileDialog.h"

#include <map>
#include <string>
#include <vector>

namespace zantest {

using Params = std::map<std::string, std::string>;

struct Requester : zan::CObject
{
  std::vector<Params> received;

  static zan::CObject* createObject() { return createInPool<Requester>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("got-file", &gotFile);
  }
  [[nodiscard]] static zan::CError* gotFile(zan::CObject* o, zan::CAttrList& p)
  {
    Params kept;
    for (auto& node : p)
      kept[text(node.key)] = text(node.value.getString());
    static_cast<Requester*>(o)->received.push_back(kept);
    return nullptr;
  }
};

// Keeps what it is asked and answers when the test says.
struct FakeChooser : zan::CFileChooser
{
  struct Started
  {
    uint32_t id;
    zan::CFileChooserRequest request;
    CAnswerCall answer;
    void* context;
  };
  std::vector<Started> started;
  bool refuse = false;

  bool start(uint32_t id, const zan::CFileChooserRequest& request, CAnswerCall answer, void* context,
             std::string& failure) override
  {
    if (refuse) {
      failure = "no chooser here";
      return false;
    }
    started.push_back(Started{id, request, answer, context});
    return true;
  }
  void shutdown() override { started.clear(); }

  void reply(size_t index, zan::CFileChooserAnswer::Kind kind, std::vector<std::string> paths = {})
  {
    zan::CFileChooserAnswer answer;
    answer.kind = kind;
    answer.paths = std::move(paths);
    const Started& s = started.at(index);
    s.answer(s.context, s.id, answer);
  }
};

class FileDialogWorld : public BridgeWorld
{
protected:
  explicit FileDialogWorld(bool virtualClock = true) : BridgeWorld(virtualClock) {}

  void SetUp() override
  {
    BridgeWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:requester", &Requester::createObject, &Requester::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    requester = makeRequester(ui);
    zan::CFileDialog::setup();
    zan::CFileDialog::setChooser(&chooser);
  }

  void TearDown() override
  {
    zan::CFileDialog::teardown();
    BridgeWorld::TearDown();
  }

  Requester* makeRequester(zan::CObject* parent)
  {
    auto* made = static_cast<Requester*>(add(parent, "requester", "test:requester"));
    made->listenObject(made->getFullName(), "on-file", "got-file");
    made->listenObject(made->getFullName(), zan::kFileDialogStartFailedEvent, "got-file");
    return made;
  }

  static zan::CFileDialogParams params(uint32_t mode, const char* fileName = "")
  {
    zan::CFileDialogParams p;
    p.mode = mode;
    p.fileName = fileName;
    p.resultEvent = "on-file";
    return p;
  }

  // Asks, then lets the loop open the chooser.
  void ask(const zan::CFileDialogParams& p, Requester* who = nullptr)
  {
    EXPECT_EQ(firstLine(zan::CFileDialog::show(who ? who : requester, p)), "");
    loop.runPending();
  }

  // The latest chooser answers; then the posted event and close run.
  void reply(zan::CFileChooserAnswer::Kind kind, std::vector<std::string> paths = {})
  {
    ASSERT_FALSE(chooser.started.empty());
    chooser.reply(chooser.started.size() - 1, kind, std::move(paths));
    loop.runPending();
  }

  // The last result without what every dispatch adds.
  Params lastResult()
  {
    if (requester->received.empty())
      return {{"<none>", ""}};
    Params p = requester->received.back();
    for (const char* added : {"sender", "event-name", "listener", "listener-id", "listener-proc"})
      p.erase(added);
    return p;
  }

  AppDataWorld appData;
  FakeChooser chooser;
  Requester* requester = nullptr;
};

} // namespace zantest
