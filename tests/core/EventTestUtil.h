#pragma once
// Objects that record the events they receive, for the event, bridge and
// object-reference tests. A probe records "ping" (with parameters) and
// "poke" (plain); a script per probe may react to "ping". A hub is an object
// owning a bridge that runs on the test thread and keeps what is posted.

#include "tests/core/ObjectTestUtil.h"

#include "Sources/Core/Objects/ObjectEventBridge.h"

#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace zantest {

inline std::string param(zan::CAttrList& p, const char* key)
{
  auto* node = p.find(key);
  return node ? text(node->value.getString()) : "<none>";
}

struct Call
{
  std::string listener; // full name of the object that ran the handler
  std::string proc;
  std::string sender, eventName, paramListener, listenerId, listenerProc, value;
  pthread_t thread;
};

class Recorder
{
public:
  void add(Call call)
  {
    std::lock_guard<std::mutex> g(mMutex);
    mCalls.push_back(std::move(call));
  }
  std::vector<Call> take()
  {
    std::lock_guard<std::mutex> g(mMutex);
    std::vector<Call> out;
    out.swap(mCalls);
    return out;
  }
  size_t count()
  {
    std::lock_guard<std::mutex> g(mMutex);
    return mCalls.size();
  }

private:
  std::mutex mMutex;
  std::vector<Call> mCalls;
};

inline Recorder& recorder()
{
  static Recorder r;
  return r;
}

struct Probe : zan::CObject
{
  std::function<zan::CError*(Probe*, zan::CAttrList&)> onPing;

  static zan::CObject* createObject() { return createInPool<Probe>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("ping", &ping);
    record->events.bindWithParams("pong", &ping);
    record->events.bindPlain("poke", &poke);
  }

  [[nodiscard]] static zan::CError* ping(zan::CObject* o, zan::CAttrList& p)
  {
    recorder().add(Call{text(o->getFullName()), "ping", param(p, "sender"), param(p, "event-name"),
                        param(p, "listener"), param(p, "listener-id"), param(p, "listener-proc"), param(p, "value"),
                        pthread_self()});
    Probe* self = static_cast<Probe*>(o);
    return self->onPing ? self->onPing(self, p) : nullptr;
  }
  [[nodiscard]] static zan::CError* poke(zan::CObject* o)
  {
    recorder().add(Call{text(o->getFullName()), "poke", "", "", "", "", "", "", pthread_self()});
    return nullptr;
  }
};

// A bridge that keeps copies of what is posted to it.
struct KeepingBridge : zan::CObjectEventBridge
{
  std::vector<zan::CAttrList> posts;
  [[nodiscard]] zan::CError* postEvent(const zan::CAttrList& parameters) override
  {
    posts.push_back(parameters);
    return nullptr;
  }
};

class EventWorld : public ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:probe", &Probe::createObject, &Probe::initObjectClass},
                                               {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    recorder().take();
    hub = add(root, "hub");
    hub->inheritBridge = 0;
    hub->bridgeThreadId = pthread_self();
    hub->eventBridge = &bridge;
  }

  void TearDown() override
  {
    recorder().take();
    ObjectWorld::TearDown();
  }

  Probe* probe(zan::CObject* parent, const char* name) { return static_cast<Probe*>(add(parent, name, "test:probe")); }

  // Raises event of sender with "value" set.
  std::string raise(zan::CObject* sender, const char* event, const char* value = "v", bool alwaysPost = false)
  {
    zan::CAttrList p;
    p.findOrInsert("value")->value.setText(value);
    return firstLine(sender->runEventBridged(event, p, alwaysPost));
  }

  KeepingBridge bridge;
  zan::CObject* hub = nullptr;
};

} // namespace zantest
