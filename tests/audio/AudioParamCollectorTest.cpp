// The collector: its environment, parameters by name, remapping, update
// counters with deferred host notifications, and shared parameters.

#include "Sources/Platform/RecursiveMutex.h"
#include "tests/audio/ParamCollectorTestUtil.h"

namespace zantest {
namespace {

using Collector = CollectorWorld;

TEST_F(Collector, EnvironmentStartsWithTheDocumentedState)
{
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->sampleRate, 44100.0);
  EXPECT_EQ(env->vizRate, 30.0);
  EXPECT_EQ(env->requestedVizRate, 30.0);
  EXPECT_FALSE(env->processingActive);
  EXPECT_EQ(env->latency, 0u);
  EXPECT_EQ(env->processedTime, 0.0);
  EXPECT_EQ(env->positionTime, 0.0);
  ASSERT_NE(collector, nullptr);
  EXPECT_EQ(collector->getEnv(), env);
  EXPECT_FALSE(collector->isInitialised());
  collector->bindAllParams();
  EXPECT_TRUE(collector->isInitialised());
  // Both types bind no attribute and answer only the object model's event.
  for (const char* type : {"audio:audio-env", "audio:param-collector"}) {
    const zan::CCreator* creator = zan::CCreatorRegistry::find(type);
    ASSERT_NE(creator, nullptr) << type;
    EXPECT_TRUE(creator->record->attrHandlers.isEmpty()) << type;
    EXPECT_EQ(creator->record->events.count(), 1u) << type;
  }
}

TEST_F(Collector, InitNeedsAnEnvironment)
{
  struct Case
  {
    const char* env;
    const char* report;
  } cases[] = {
      {nullptr, "Object name attribute 'env' cannot be empty at bad.param-collector."},
      {"^nowhere", "Name attribute 'env' refers to a non-existent object '^nowhere' ('bad.nowhere') at "
                   "bad.param-collector."},
      {"^other", "Name attribute 'env' refers to object '^other' ('bad.other') of incompatible type at "
                 "bad.param-collector."},
  };
  zan::CObject* instance = add(root, "bad");
  add(instance, "other");
  for (const Case& c : cases) {
    zan::CObject* child = nullptr;
    ASSERT_EQ(firstLine(instance->addChild(child, "audio:param-collector", "param-collector", false)), "");
    if (c.env)
      set(child, "env", c.env, false);
    zan::CError* report = child->init();
    ASSERT_NE(report, nullptr) << c.report;
    const std::vector<std::string> lines = linesOf(report);
    EXPECT_EQ(lines[0], c.report);
    EXPECT_NE(lines.back().find("// bad.param-collector"), std::string::npos) << lines.back();
    zan::CError::destroy(report);
    zan::CObject::destroyObject(child);
  }
}

TEST_F(Collector, ParametersByName)
{
  zan::CAudioParam* a = collector->findParam("plugin.a");
  EXPECT_EQ(collector->findParam("plugin.a"), a);
  EXPECT_NE(collector->findParam("plugin.b"), a);
  EXPECT_EQ(text(a->getName()), "plugin.a");
  EXPECT_EQ(a->getCollector(), collector);
  EXPECT_EQ(a->getInfo(), nullptr);
  EXPECT_FALSE(a->getValues().isInitialised());
}

TEST_F(Collector, RemapChains)
{
  collector->addRemapUse("a", "b");
  collector->addRemapUse("b", "c");
  EXPECT_EQ(collector->findRemappedParam("a"), collector->findParam("c"));
  EXPECT_EQ(collector->findRemappedParam("b"), collector->findParam("c"));
  EXPECT_TRUE(collector->isParamRemapped("a"));
  EXPECT_FALSE(collector->isParamRemapped("c"));
  collector->addRemapUse("self", "self");
  EXPECT_FALSE(collector->isParamRemapped("self"));

  // Uses are counted: the entry lives until its last user goes.
  collector->addRemapUse("a", "b");
  collector->removeRemapUse("a");
  EXPECT_TRUE(collector->isParamRemapped("a"));
  collector->removeRemapUse("a");
  EXPECT_FALSE(collector->isParamRemapped("a"));
  EXPECT_EQ(collector->findRemappedParam("a"), collector->findParam("a"));
  collector->removeRemapUse("unknown");
}

// A loop would be followed for ever: the walk stops with a console line.
TEST_F(Collector, RemapLoopStops)
{
  collector->addRemapUse("a", "b");
  collector->addRemapUse("b", "a");
  collector->addRemapUse("self", "self");
  zan::CAudioParam* p = collector->findRemappedParam("a");
  EXPECT_TRUE(p == collector->findParam("a") || p == collector->findParam("b"));
  EXPECT_NE(collector->findRemappedParam("self"), nullptr);
  ASSERT_EQ(console.lines.size(), 2u);
  EXPECT_NE(console.lines[0].find("Parameter remapping of 'a' forms a loop"), std::string::npos) << console.lines[0];
}

// Host notifications wait for the outermost update: a parameter lock nested
// in a registry operation does not deliver them, the operation's end does,
// including those the bridge posts while they are delivered.
TEST_F(Collector, HostNotificationsWaitForTheOutermostUpdate)
{
  zan::CAudioParam* p = floatParam("p", "0");
  FakeHostBridge bridge;
  int nested = 0;
  bridge.onEdit = [&](uint32_t index) {
    if (index != 1)
      return;
    // A lock taken meanwhile delivers nothing of its own.
    zan::CAudioParamLock lock(p, nullptr);
    collector->postHostNotification(&bridge, 2, 0.25);
    lock.unlock();
    nested = int(bridge.edits.size());
  };

  collector->beginRegistryUpdate();
  {
    zan::CAudioParamLock outer(p, nullptr);
    zan::CAudioParamLock joined(p, &outer);
    EXPECT_EQ(joined.outer, &outer);
    collector->postHostNotification(&bridge, 1, 0.5);
    joined.unlock();
    EXPECT_TRUE(bridge.edits.empty());
  }
  EXPECT_TRUE(bridge.edits.empty());
  collector->endUpdate(1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(bridge.edits, (std::vector<std::pair<uint32_t, double>>{{1, 0.5}, {2, 0.25}}));

  // A plain lock is the outermost update itself.
  bridge.edits.clear();
  {
    zan::CAudioParamLock lock(p, nullptr);
    collector->postHostNotification(&bridge, 7, 1.0);
    collector->postHostNotification(&bridge, 8, 0.0);
    collector->postHostNotification(&bridge, 9, 0.5);
  }
  EXPECT_EQ(bridge.edits, (std::vector<std::pair<uint32_t, double>>{{7, 1.0}, {8, 0.0}, {9, 0.5}}));
  // The counters are back at zero: the next lock delivers at once again.
  bridge.edits.clear();
  {
    zan::CAudioParamLock lock(p, nullptr);
    collector->postHostNotification(&bridge, 3, 1.0);
  }
  EXPECT_EQ(bridge.edits.size(), 1u);
}

// Shared parameters ------------------------------------------------------------

class SharedParams : public CollectorWorld
{
protected:
  void SetUp() override
  {
    CollectorWorld::SetUp();
    zan::initRecursiveMutex(&heldMutex, "a framework mutex");
  }
  void TearDown() override
  {
    zan::destroyMutex(&heldMutex);
    CollectorWorld::TearDown();
  }

  zan::CAppData* store() { return zan::gAppDataLocal; }

  std::string stored(const char* name)
  {
    zan::CString value;
    store()->getString(value, name, "<none>");
    return text(value);
  }

  // Counts the store's notifications of one item.
  struct ItemWatch : zan::CUpdateListener
  {
    ItemWatch(zan::CAppData* store, const zan::CString& name) { setNotifier(store, uint64_t(uintptr_t(&name))); }
    ~ItemWatch() override { detach(); }
    void onUpdate(const zan::CUpdate*) override { ++count; }
    int count = 0;
  };

  pthread_mutex_t heldMutex;
};

TEST_F(SharedParams, FloatFollowsTheStoreAndWritesItsOwnChanges)
{
  store()->setString("shared-level", "12.5", nullptr);
  zan::CAudioParam* p = floatParam("plugin.level", "3");
  collector->addSharedParam("plugin.level", store(), "shared-level");
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{12.5}));

  // Its own change goes to the store as mode-0 text.
  p->setValue(0, nullptr, nullptr, 4.25);
  EXPECT_EQ(stored("shared-level"), "4.25");

  // A change from the store is taken, not written back.
  const zan::CString name("shared-level");
  ItemWatch watch(store(), name);
  store()->setString("shared-level", "-7", nullptr);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{-7}));
  EXPECT_EQ(watch.count, 1);

  // Text the converter cannot read leaves the value.
  store()->setString("shared-level", "loud", nullptr);
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{-7}));
}

TEST_F(SharedParams, MissingItemGivesTheDefaultText)
{
  zan::CAudioParam* p = floatParam("plugin.level", "3");
  p->setValue(0, nullptr, nullptr, 8);
  collector->addSharedParam("plugin.level", store(), "absent-level");
  EXPECT_EQ(groupValues(p->getValues(), 0), (std::vector<double>{3}));
  EXPECT_EQ(stored("absent-level"), "<none>");

  zan::CAudioParam* s = bound("plugin.name", "Hall", zan::kParamString, "shared::text");
  collector->addSharedParam("plugin.name", store(), "shared-name");
  EXPECT_EQ(text(s->getString(0, 0)), "Hall");
  zan::CAudioParamChangeContext context;
  s->setString(0, 0, "Room", nullptr, nullptr, &context);
  EXPECT_EQ(stored("shared-name"), "Room");
}

TEST_F(SharedParams, RawParametersUseTheirBytes)
{
  zan::CAudioParam* r = bound("plugin.blob", "", zan::kParamRaw, "shared::text");
  collector->addSharedParam("plugin.blob", store(), "shared-blob");
  zan::CByteBuffer bytes = zantest::bytes("abc");
  zan::CAudioParamChangeContext context;
  r->setRaw(0, 0, bytes, nullptr, nullptr, &context);
  zan::CByteBuffer read;
  store()->readData("shared-blob", read, zan::kAppDataRawId, false);
  EXPECT_EQ(str(read), "abc");
  store()->writeData("shared-blob", zantest::bytes("xyz"), nullptr, zan::kAppDataRawId);
  const zan::CAudioParamStorage& values = r->getValues();
  EXPECT_EQ(str(values.getItems().getRaw(uint32_t(values.getGroupValues(0)[0]))), "xyz");
}

// The store is written once the changing thread holds no framework lock:
// its notification locks the other instances' parameters. A write made stale
// by a later change of the same parameter never lands.
TEST_F(SharedParams, StoreWriteWaitsForTheLastLock)
{
  auto [a, b] = twoInstancesSharing("shared-level");
  const zan::CString name("shared-level");
  ItemWatch watch(store(), name);
  {
    zan::CAudioParamLock lock(a, nullptr);
    a->setValue(0, nullptr, &lock, 3);
    a->setValue(0, nullptr, &lock, 4);
    EXPECT_EQ(stored("shared-level"), "<none>");
    EXPECT_EQ(groupValues(b->getValues(), 0), (std::vector<double>{1}));
  }
  EXPECT_EQ(stored("shared-level"), "4.00");
  EXPECT_EQ(watch.count, 1) << "the write of 3 was stale";
  EXPECT_EQ(groupValues(b->getValues(), 0), (std::vector<double>{4}));

  // Under another framework lock (a notifier's) it waits for that one too.
  {
    zan::CMutexGuard guard(&heldMutex);
    b->setValue(0, nullptr, nullptr, -5);
    EXPECT_EQ(stored("shared-level"), "4.00");
  }
  EXPECT_EQ(stored("shared-level"), "-5.00");
  EXPECT_EQ(groupValues(a->getValues(), 0), (std::vector<double>{-5}));
}

// Two instances sharing one item follow each other.
TEST_F(SharedParams, TwoCollectorsOnOneKey)
{
  auto [a, b] = twoInstancesSharing("shared-level");

  a->setValue(0, nullptr, nullptr, 6.5);
  EXPECT_EQ(groupValues(b->getValues(), 0), (std::vector<double>{6.5}));
  b->setValue(0, nullptr, nullptr, -2);
  EXPECT_EQ(groupValues(a->getValues(), 0), (std::vector<double>{-2}));
  EXPECT_EQ(stored("shared-level"), "-2.00");
}

// A drag changes the parameter many times a second: the other instance and
// the store's readers follow each change at once, while the file gets only
// the latest value, once, and gets it before the store goes.
TEST_F(SharedParams, QuickChangesReachTheOtherInstanceAtOnceAndTheFileOnce)
{
  auto [a, b] = twoInstancesSharing("shared-level");
  const zan::CString name("shared-level");
  ItemWatch watch(store(), name);
  const auto file = appData->localFolder() / "shared-level";
  for (int i = 1; i <= 20; ++i) {
    a->setValue(0, nullptr, nullptr, i);
    ASSERT_EQ(groupValues(b->getValues(), 0), (std::vector<double>{double(i)}));
    EXPECT_LE(store()->pendingWriteCount(), 1);
  }
  EXPECT_EQ(watch.count, 20);
  EXPECT_EQ(stored("shared-level"), "20.00");

  store()->flushPendingWrites();
  EXPECT_EQ(store()->pendingWriteCount(), 0);
  EXPECT_EQ(zantest::fileItem(file), zantest::stringPayload("20.00"));

  // The last change before the stores go still reaches the file.
  b->setValue(0, nullptr, nullptr, -3);
  EXPECT_EQ(groupValues(a->getValues(), 0), (std::vector<double>{-3}));
  zan::flushAppDataStores();
  EXPECT_EQ(zantest::fileItem(file), zantest::stringPayload("-3.00"));
}

} // namespace
} // namespace zantest
