#include "tests/other/InterfaceTestUtil.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using zan::CByteBuffer;
using zan::CParamInterfaceBaseConnector;
using zantest::Editor;
using zantest::firstLine;
using zantest::linesOf;
using zantest::message;

namespace {

using Connectors = zantest::InterfaceWorld;

size_t countLine(const std::vector<std::string>& lines, const std::string& line)
{
  return size_t(std::count(lines.begin(), lines.end(), line));
}

bool hasLineContaining(const std::vector<std::string>& lines, const std::string& part)
{
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

void send(zan::CParamInterfaceBaseConnectorUni* connector, uint32_t clientId, const char* name, const char* note)
{
  CByteBuffer block = message(name, {note});
  connector->sendBaseData(clientId, block);
}

TEST_F(Connectors, ClientIdsAndQueuesPerClient)
{
  // Without "fps" there is no timer: the queues keep what they get.
  Editor first = openEditor("first", {});
  Editor second = openEditor("second", {});
  EXPECT_EQ(first.connector->getClientId(), 0u);
  EXPECT_EQ(first.client->getClientId(), 0u);
  EXPECT_EQ(second.connector->getClientId(), 1u);
  EXPECT_EQ(second.client->getClientId(), 1u);

  // A broadcast copies the block for id 0 and moves it into id 1's queue.
  for (const std::string& note : {std::string("short"), std::string(200, 'x')}) {
    SCOPED_TRACE(note.size());
    CByteBuffer block = message("note", {note.c_str()});
    const uint8_t* data = block.data();
    const uint32_t size = block.size();
    baseConnector->sendBaseData(CParamInterfaceBaseConnector::kAllClients, block);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(baseConnector->getPendingSize(0), size);
    EXPECT_EQ(baseConnector->getPendingSize(1), size);
    CByteBuffer toFirst, toSecond;
    ASSERT_TRUE(baseConnector->takeClientData(0, toFirst));
    ASSERT_TRUE(baseConnector->takeClientData(1, toSecond));
    ASSERT_EQ(toFirst.size(), size);
    ASSERT_EQ(toSecond.size(), size);
    EXPECT_EQ(std::memcmp(toFirst.data(), toSecond.data(), size), 0);
    EXPECT_NE(toFirst.data(), toSecond.data());
    if (size > CByteBuffer::kInlineBytes) {
      EXPECT_EQ(toSecond.data(), data); // the pool block itself
    }
    EXPECT_FALSE(baseConnector->takeClientData(0, toFirst));
    EXPECT_EQ(toFirst.size(), 0u);
  }

  // Oldest first, per client.
  send(baseConnector, 1, "note", "one");
  send(baseConnector, 1, "note", "three!");
  EXPECT_EQ(baseConnector->getPendingSize(0), 0u);
  EXPECT_EQ(baseConnector->getPendingSize(1), message("note", {"one"}).size());

  // Blocks of size 0 are never queued; a send to an id never registered is dropped.
  CByteBuffer empty;
  baseConnector->sendBaseData(0, empty);
  baseConnector->sendBaseData(CParamInterfaceBaseConnector::kAllClients, empty);
  empty.setSize(0);
  baseConnector->sendBaseData(0, empty);
  EXPECT_EQ(baseConnector->getPendingSize(0), 0u);
  send(baseConnector, 7, "note", "lost");
  EXPECT_EQ(baseConnector->getPendingSize(7), 0u);
  CByteBuffer out;
  EXPECT_FALSE(baseConnector->takeClientData(0, out));
  EXPECT_FALSE(baseConnector->takeClientData(7, out));
}

TEST_F(Connectors, BroadcastWithoutClientsLeavesTheBlock)
{
  CByteBuffer block = message("note", {std::string(100, 'y').c_str()});
  const uint8_t* data = block.data();
  const uint32_t size = block.size();
  baseConnector->sendBaseData(CParamInterfaceBaseConnector::kAllClients, block);
  EXPECT_EQ(block.data(), data);
  EXPECT_EQ(block.size(), size);
  // Ids are never reused: the first editor after that still gets 0, the next 1.
  Editor editor = openEditor("first", {});
  closeEditor(editor);
  EXPECT_EQ(openEditor("second", {}).client->getClientId(), 1u);
}

TEST_F(Connectors, ClosingAnEditorFreesItsUndeliveredBlocks)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  Editor editor = openEditor("editor", {});
  send(baseConnector, 0, "note", "small");
  send(baseConnector, 0, "note", std::string(3000, 'z').c_str());
  send(baseConnector, CParamInterfaceBaseConnector::kAllClients, "note", "to all");
  EXPECT_GT(baseConnector->getPendingSize(0), 0u);
  closeEditor(editor);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
  // Later sends to that id are dropped.
  send(baseConnector, 0, "note", "late");
  EXPECT_EQ(baseConnector->getPendingSize(0), 0u);
}

TEST_F(Connectors, TimerDeliversEachClientsBlocksInSendingOrder)
{
  Editor first = openEditor("first");
  Editor second = openEditor("second");
  for (const char* note : {"a", "b", "c"})
    send(baseConnector, 1, "note", note);
  send(baseConnector, CParamInterfaceBaseConnector::kAllClients, "note", "all");
  EXPECT_TRUE(second.client->notes.empty()); // only the timer delivers
  tick();
  EXPECT_EQ(first.client->notes, (std::vector<std::string>{"all"}));
  EXPECT_EQ(second.client->notes, (std::vector<std::string>{"a", "b", "c", "all"}));
  EXPECT_EQ(baseConnector->getPendingSize(1), 0u);

  // A name the client does not handle is reported and costs only its own
  // block: each block is delivered on its own.
  second.client->notes.clear();
  send(baseConnector, 1, "note", "before");
  send(baseConnector, 1, "xyz", "");
  send(baseConnector, 1, "fail", "");
  send(baseConnector, 1, "note", "after");
  tick();
  EXPECT_EQ(second.client->notes, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(countLine(console.lines, "Unknown event 'xyz'."), 1u);
  EXPECT_EQ(countLine(console.lines, "Refused."), 1u);
  EXPECT_TRUE(hasLineContaining(console.lines, "ParamInterfaceConnector.cpp"));
}

// A pass delivers what waited when it began: a handler whose answer comes
// back through the queue (a host echoing an edit) leaves the answer to the
// next pass, so a pass ends whatever the handlers send. A drain inside a
// delivery (a bridge's setter drains its answers) takes from the same
// front, in sending order, and the outer pass stops at its own end.
TEST_F(Connectors, APassDeliversWhatWaitedWhenItBegan)
{
  Editor editor = openEditor("editor", {});
  editor.client->pingsLeft = 1000;
  send(baseConnector, 0, "ping", "a");
  ASSERT_EQ(firstLine(editor.connector->pullBaseData()), "");
  EXPECT_EQ(editor.client->notes, (std::vector<std::string>{"ping a"}));
  EXPECT_EQ(baseConnector->getPendingCount(0), 1);
  for (int pass = 0; pass < 3; ++pass)
    ASSERT_EQ(firstLine(editor.connector->pullBaseData()), "");
  EXPECT_EQ(editor.client->notes.size(), 4u);
  EXPECT_EQ(baseConnector->getPendingCount(0), 1) << "one answer waits, as after every pass";

  editor.client->pingsLeft = 0;
  ASSERT_EQ(firstLine(editor.connector->pullBaseData()), "");
  editor.client->notes.clear();
  editor.client->pingsLeft = 1;
  send(baseConnector, 0, "note", "1");
  send(baseConnector, 0, "drain", "");
  send(baseConnector, 0, "note", "2");
  send(baseConnector, 0, "ping", "3");
  const uint64_t end = baseConnector->getQueueMark(0);
  ASSERT_EQ(firstLine(editor.connector->pullBaseData()), "");
  EXPECT_EQ(editor.client->notes, (std::vector<std::string>{"1", "drain", "2", "ping 3"}));
  EXPECT_EQ(baseConnector->getPendingCount(0), 1) << "the answer to ping 3, for the next pass";
  CByteBuffer answer;
  EXPECT_FALSE(baseConnector->takeClientData(0, answer, end));
  EXPECT_TRUE(baseConnector->takeClientData(0, answer));
  EXPECT_EQ(baseConnector->getPendingCount(0), 0);
}

TEST_F(Connectors, ClientMessagesRunOnTheBaseAtOnceAndRepliesWaitForTheTimer)
{
  Editor editor = openEditor("editor");
  zan::CWriteSeqBuffer m;
  ASSERT_EQ(firstLine(m.writeString("note")), "");
  ASSERT_EQ(firstLine(m.writeString("hello")), "");
  EXPECT_TRUE(editor.client->sendToBase(m));
  EXPECT_EQ(base->notes, (std::vector<std::string>{"hello"}));

  ASSERT_EQ(firstLine(m.writeString("echo")), "");
  ASSERT_EQ(firstLine(m.writeValue(editor.client->getClientId())), "");
  ASSERT_EQ(firstLine(m.writeString("pong")), "");
  EXPECT_TRUE(editor.client->sendToBase(m));
  EXPECT_TRUE(editor.client->notes.empty());
  tick();
  EXPECT_EQ(editor.client->notes, (std::vector<std::string>{"pong"}));

  // Failures come back as false: a name without handler, a short payload.
  ASSERT_EQ(firstLine(m.writeString("nothing")), "");
  EXPECT_FALSE(editor.client->sendToBase(m));
  ASSERT_EQ(firstLine(m.writeString("note")), "");
  EXPECT_FALSE(editor.client->sendToBase(m));
  EXPECT_EQ(base->notes.size(), 1u);

  // Once the base has gone, every message is refused.
  zan::CObject::destroyObject(base);
  base = nullptr;
  ASSERT_EQ(firstLine(m.writeString("note")), "");
  ASSERT_EQ(firstLine(m.writeString("late")), "");
  EXPECT_FALSE(editor.client->sendToBase(m));
  CByteBuffer block = message("note", {"late"});
  zan::CMemoryReader reader(block.data(), int32_t(block.size()));
  zan::CError* report = baseConnector->processClientData(reader);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = linesOf(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("ParamInterfaceConnector.cpp("), std::string::npos);
  EXPECT_EQ(firstLine(report), "No base object defined.");
}

TEST_F(Connectors, TimerFollowsFps)
{
  Editor quiet = openEditor("quiet", {});
  EXPECT_EQ(quiet.connector->getTimer(), nullptr);
  EXPECT_TRUE(quiet.connector->children.isEmpty());
  send(baseConnector, 0, "note", "waiting");
  tick();
  tick();
  EXPECT_TRUE(quiet.client->notes.empty());
  EXPECT_GT(baseConnector->getPendingSize(0), 0u);

  Editor busy = openEditor("busy");
  auto* timer = dynamic_cast<zan::CTimerQueued*>(busy.connector->getTimer());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(zantest::text(timer->getName()), "timer");
  EXPECT_DOUBLE_EQ(timer->getInterval(), 1.0 / 40);
  ASSERT_EQ(firstLine(busy.connector->setAttribute("fps", "10", true)), "");
  EXPECT_EQ(busy.connector->getTimer(), timer);
  EXPECT_EQ(busy.connector->children.count(), 1);
  EXPECT_DOUBLE_EQ(timer->getInterval(), 0.1);
  send(baseConnector, 1, "note", "slow");
  loop.runFor(50 * zantest::kMs);
  EXPECT_TRUE(busy.client->notes.empty());
  loop.runFor(60 * zantest::kMs);
  loop.runPending();
  EXPECT_EQ(busy.client->notes, (std::vector<std::string>{"slow"}));
}

TEST_F(Connectors, EditorFindsTheInstanceThroughTheRootPointer)
{
  Editor editor = openEditor("editor");
  EXPECT_EQ(editor.connector->getBaseConnector(), baseConnector);
  EXPECT_EQ(root->findObject(zan::CString("plugin.interface-base-connector")), nullptr);

  struct Case
  {
    const char* path;
    const char* line;
  };
  const Case cases[] = {
      {"plugin.nowhere", "Unable to find object 'plugin.nowhere' ('plugin.nowhere') at ui.lost.interface-client-connector."},
      {"plugin.interface-base",
       "Incompatible type of object 'plugin.interface-base' ('plugin.interface-base') at "
       "ui.lost.interface-client-connector."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    zan::CObject* top = add(ui, "lost");
    editors.push_back(top);
    zan::CParamInterfaceClientConnectorUni* connector = nullptr;
    zan::CError* report = make(top, "interface-client-connector", "other:param-interface-client-connector-uni",
                               {{"timer-tag", "timer-tag"}, {"base-connector", c.path}}, connector);
    ASSERT_NE(report, nullptr);
    const std::vector<std::string> lines = linesOf(report);
    EXPECT_EQ(firstLine(report), c.line);
    EXPECT_TRUE(hasLineContaining(lines, "ParamInterfaceConnectorUni.cpp("));
    EXPECT_TRUE(hasLineContaining(lines, "// ui.lost.interface-client-connector"));

    // Without a base connector it sends nothing and drains nothing, timer or not.
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->getBaseConnector(), nullptr);
    ASSERT_EQ(firstLine(connector->setAttribute("fps", "40", true)), "");
    CByteBuffer block = message("note", {"x"});
    EXPECT_FALSE(connector->sendClientData(block));
    EXPECT_EQ(firstLine(connector->pullBaseData()), "");
    tick();
    EXPECT_TRUE(base->notes.empty());
    zan::CObject::destroyObject(top);
    editors.pop_back();
  }
}

TEST_F(Connectors, InstanceGoneBeforeItsEditorLeavesNoDanglingLink)
{
  Editor editor = openEditor("editor");
  send(baseConnector, 0, "note", "undelivered");
  zan::CObject::destroyObject(instance);
  instance = nullptr;
  base = nullptr;
  baseConnector = nullptr;
  EXPECT_EQ(editor.connector->getBaseConnector(), nullptr);
  tick();
  EXPECT_TRUE(editor.client->notes.empty());
  zan::CWriteSeqBuffer m;
  ASSERT_EQ(firstLine(m.writeString("note")), "");
  EXPECT_FALSE(editor.client->sendToBase(m));
  closeEditor(editor);
}

TEST_F(Connectors, MessagesForAnAbsentClientAreDiscarded)
{
  Editor editor = openEditor("editor");
  editor.connector->unsetClient();
  send(baseConnector, 0, "note", "nobody");
  tick();
  EXPECT_TRUE(editor.client->notes.empty());
  EXPECT_EQ(countLine(console.lines, "No client object defined."), 1u);
  EXPECT_EQ(baseConnector->getPendingSize(0), 0u);
  // The next client set gets the next messages.
  EXPECT_EQ(editor.connector->setClient(editor.client), 0u);
  send(baseConnector, 0, "note", "somebody");
  tick();
  EXPECT_EQ(editor.client->notes, (std::vector<std::string>{"somebody"}));
}

} // namespace
