#pragma once
// Two object trees joined by the in-process connector pair: an instance tree
// ("plugin" with its base connector and a recording base) and the editor
// tree of the bridge world, whose root leads to the instance through
// "BaseConnectorRootPtr". Editors are opened below "ui" with a client
// connector and a recording client; the loop runs on a virtual clock, and
// "timer-tag" is a run-time template of type "core:timer". The instance
// also holds the environment and parameter collector the base requires.
//
// Both recording ends handle "note" (a string payload, appended to notes)
// and "note-pair" (two u32, appended as "a:b"); the base also handles
// "echo" (u32 client id, string: sends "note" with the string to that
// client) and "ping-back" (the same, as "ping"); the client "fail" (returns
// a report), "ping" (a string, noted as "ping <s>"; while pingsLeft is
// above 0 it counts down and asks the base to ping it back with the same
// string, an answer that comes through the queue) and "drain" (noted, then
// its connector drains its queue inside the delivery, as a bridge's setter
// does).

#include "tests/core/BridgeTestUtil.h"

#include "Sources/Audio/Interface/ParamInterfaceBase.h"
#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Objects/TemplateBody.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/TimerQueued.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

constexpr int64_t kMs = 1000000;

// A message block: the name, then the strings as payload.
inline zan::CByteBuffer message(const char* name, std::initializer_list<const char*> strings = {})
{
  zan::CWriteSeqBuffer w;
  EXPECT_EQ(firstLine(w.writeString(name)), "");
  for (const char* s : strings)
    EXPECT_EQ(firstLine(w.writeString(s)), "");
  zan::CByteBuffer block;
  w.getData(block);
  return block;
}

// An interface end (Self, derived from End) that records "note" and
// "note-pair" from its message reader.
template <class End, class Self>
struct RecordingEnd : End
{
  std::vector<std::string> notes;

  static zan::CObject* createObject() { return zan::CObject::createInPool<Self>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    End::initObjectClass(record);
    record->events.bindPlain("note", &note);
    record->events.bindPlain("note-pair", &notePair);
  }
  [[nodiscard]] static zan::CError* note(zan::CObject* o)
  {
    Self* self = static_cast<Self*>(o);
    zan::CString text;
    if (zan::CError* e = self->msgReader.readString(text))
      return ZAN_ERROR_PASS(e, self->getFullName());
    self->notes.push_back(zantest::text(text));
    return nullptr;
  }
  [[nodiscard]] static zan::CError* notePair(zan::CObject* o)
  {
    Self* self = static_cast<Self*>(o);
    uint32_t a = 0, b = 0;
    if (zan::CError* e = self->msgReader.readValue(a))
      return ZAN_ERROR_PASS(e, self->getFullName());
    if (zan::CError* e = self->msgReader.readValue(b))
      return ZAN_ERROR_PASS(e, self->getFullName());
    self->notes.push_back(std::to_string(a) + ":" + std::to_string(b));
    return nullptr;
  }
};

struct TestBase : RecordingEnd<zan::CParamInterfaceBase, TestBase>
{
  static void initObjectClass(zan::CObjectClass* record)
  {
    RecordingEnd::initObjectClass(record);
    record->events.bindPlain("echo", &echo);
    record->events.bindPlain("ping-back", &pingBack);
  }
  [[nodiscard]] static zan::CError* echo(zan::CObject* o) { return answer(o, "note"); }
  [[nodiscard]] static zan::CError* pingBack(zan::CObject* o) { return answer(o, "ping"); }
  // Reads a u32 client id and a string, and sends that client the message
  // name with the string.
  [[nodiscard]] static zan::CError* answer(zan::CObject* o, const char* name)
  {
    TestBase* self = static_cast<TestBase*>(o);
    uint32_t clientId = 0;
    zan::CString text;
    if (zan::CError* e = self->msgReader.readValue(clientId))
      return ZAN_ERROR_PASS(e, self->getFullName());
    if (zan::CError* e = self->msgReader.readString(text))
      return ZAN_ERROR_PASS(e, self->getFullName());
    zan::CWriteSeqBuffer reply;
    EXPECT_EQ(firstLine(reply.writeString(name)), "");
    EXPECT_EQ(firstLine(reply.writeString(text)), "");
    self->sendToClient(clientId, reply);
    return nullptr;
  }
};

struct TestClient : RecordingEnd<zan::CParamInterfaceClient, TestClient>
{
  static void initObjectClass(zan::CObjectClass* record)
  {
    RecordingEnd::initObjectClass(record);
    record->events.bindPlain("fail", &fail);
    record->events.bindPlain("ping", &ping);
    record->events.bindPlain("drain", &drain);
  }
  [[nodiscard]] static zan::CError* fail(zan::CObject* o) { return ZAN_ERROR_NEW(o->getFullName(), "Refused."); }
  [[nodiscard]] static zan::CError* ping(zan::CObject* o)
  {
    TestClient* self = static_cast<TestClient*>(o);
    zan::CString text;
    if (zan::CError* e = self->msgReader.readString(text))
      return ZAN_ERROR_PASS(e, self->getFullName());
    self->notes.push_back("ping " + zantest::text(text));
    if (self->pingsLeft <= 0)
      return nullptr;
    --self->pingsLeft;
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(out.writeString("ping-back")), "");
    EXPECT_EQ(firstLine(out.writeValue(self->getClientId())), "");
    EXPECT_EQ(firstLine(out.writeString(text)), "");
    EXPECT_TRUE(self->sendToBase(out));
    return nullptr;
  }
  [[nodiscard]] static zan::CError* drain(zan::CObject* o)
  {
    TestClient* self = static_cast<TestClient*>(o);
    self->notes.push_back("drain");
    if (zan::CError* e = self->getClientConnector()->pullBaseData())
      return ZAN_ERROR_PASS(e, self->getFullName());
    return nullptr;
  }

  int32_t pingsLeft = 0;
};

// The loader's stored node, reduced to its type.
struct TypeOnlyBody : zan::CTemplateBody
{
  zan::CString type;
  explicit TypeOnlyBody(const char* t) : type(t) {}
  const zan::CString& getTypeString() const override { return type; }
  zan::CError* readAttributes(zan::CObject*) override { return nullptr; }
  zan::CError* readChildren(zan::CObject*) override { return nullptr; }
};

struct Editor
{
  zan::CParamInterfaceClientConnectorUni* connector = nullptr;
  TestClient* client = nullptr;
};

using Attributes = std::vector<std::pair<const char*, const char*>>;

class InterfaceWorld : public BridgeWorld
{
protected:
  InterfaceWorld() : BridgeWorld(true) {}

  void SetUp() override
  {
    BridgeWorld::SetUp();
    zan::createLiveNotifierTable();
    static const zan::CCreatorEntry table[] = {
        {"audio:audio-env", &zan::CAudioEnv::createObject, &zan::CObject::initObjectClass},
        {"audio:param-collector", &zan::CAudioParamCollector::createObject, &zan::CObject::initObjectClass},
        {"core:timer", &zan::CTimerQueued::createObject, &zan::CTimerQueued::initObjectClass},
        {"other:param-interface-base-connector-uni", &zan::CParamInterfaceBaseConnectorUni::createObject,
         &zan::CObject::initObjectClass},
        {"other:param-interface-client-connector-uni", &zan::CParamInterfaceClientConnectorUni::createObject,
         &zan::CParamInterfaceClientConnectorUni::initObjectClass},
        {"test:base", &TestBase::createObject, &TestBase::initObjectClass},
        {"test:client", &TestClient::createObject, &TestClient::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::CObject* timerTemplate = add(root, "timer-tag", "template");
    timerTemplate->templateBody.reset(
        new (zan::CMemPool::allocateOrAbort(sizeof(TypeOnlyBody))) TypeOnlyBody("core:timer"));
    root->templates.findOrAdd("timer-tag")->value = timerTemplate;

    instance = zan::CObject::createObject();
    instance->initRoot(zan::CObjectTree::create());
    zan::CObject* plugin = add(instance, "plugin");
    zan::CObject* env = nullptr;
    ASSERT_EQ(firstLine(make(plugin, "audio-env", "audio:audio-env", {}, env)), "");
    ASSERT_EQ(firstLine(make(plugin, "param-collector", "audio:param-collector", {{"env", "^audio-env"}}, collector)),
              "");
    ASSERT_EQ(firstLine(make(plugin, "interface-base-connector", "other:param-interface-base-connector-uni", {},
                             baseConnector)),
              "");
    ASSERT_EQ(firstLine(make(plugin, "interface-base", "test:base",
                             {{"base-connector", "^interface-base-connector"}, {"param-collector", "^param-collector"}},
                             base)),
              "");
    instanceRoot = instance;
    ASSERT_EQ(firstLine(root->setAttrPointer("BaseConnectorRootPtr", &instanceRoot, true)), "");
  }

  void TearDown() override
  {
    for (zan::CObject* editor : editors)
      zan::CObject::destroyObject(editor);
    editors.clear();
    zan::CObject::destroyObject(instance);
    instance = nullptr;
    BridgeWorld::TearDown();
    zan::destroyLiveNotifierTable();
  }

  // An object of that type with the attributes as definition data gives
  // them, initialised; the report of the first stage that fails.
  template <class T>
  zan::CError* make(zan::CObject* parent, const char* name, const char* type, Attributes attributes, T*& made)
  {
    made = nullptr;
    zan::CObject* child = nullptr;
    if (zan::CError* e = parent->addChild(child, type, name, false))
      return e;
    made = dynamic_cast<T*>(child);
    for (const auto& [key, value] : attributes)
      EXPECT_EQ(firstLine(child->setAttribute(key, value, false)), "");
    if (zan::CError* e = child->init())
      return e;
    if (zan::CError* e = child->initAttrs())
      return e;
    return child->initChilds();
  }

  // An editor below "ui": its client connector (with these attributes on
  // top of timer-tag and base-connector), then its client.
  Editor openEditor(const char* name, Attributes connectorAttributes = {{"fps", "40"}},
                    const char* basePath = "plugin.interface-base-connector")
  {
    Editor editor;
    zan::CObject* top = add(ui, name);
    editors.push_back(top);
    Attributes attributes = {{"timer-tag", "timer-tag"}, {"base-connector", basePath}};
    attributes.insert(attributes.end(), connectorAttributes.begin(), connectorAttributes.end());
    EXPECT_EQ(firstLine(make(top, "interface-client-connector", "other:param-interface-client-connector-uni",
                             attributes, editor.connector)),
              "");
    EXPECT_EQ(firstLine(make(top, "interface-client", "test:client",
                             {{"client-connector", "^interface-client-connector"}}, editor.client)),
              "");
    // The undo history that the client's init asks for is dropped, so a
    // test starts with an empty queue.
    if (editor.client) {
      zan::CByteBuffer answer;
      baseConnector->takeClientData(editor.client->getClientId(), answer);
    }
    return editor;
  }

  void closeEditor(Editor& editor)
  {
    zan::CObject* top = editor.connector->parent;
    editors.erase(std::find(editors.begin(), editors.end(), top));
    zan::CObject::destroyObject(top);
    editor = Editor();
  }

  // Lets the update timers fire once (40 frames per second) and runs what
  // they posted.
  void tick()
  {
    loop.runFor(30 * kMs);
    loop.runPending();
  }

  zan::CObject* instance = nullptr;
  zan::CObject* instanceRoot = nullptr; // where "BaseConnectorRootPtr" leads
  zan::CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
  TestBase* base = nullptr;
  std::vector<zan::CObject*> editors;
};

} // namespace zantest
