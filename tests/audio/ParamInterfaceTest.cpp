// The parameter interface end to end: subscriptions and their answers, the
// wire sizes, changes echoed to every listening client, undo items with
// their host gestures, registry subscriptions and requests, the client's
// identifiers and teardown, and messages cut short.

#include "Sources/Audio/Params/AudioEnv.h"
#include "tests/audio/ParamInterfaceTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using zan::CAudioParam;
using zan::CAudioParamLock;
using zan::CAudioParamValueSet;
using zantest::firstLine;
using zantest::linesOf;
using zantest::PlainClient;
using zantest::RecordingParamListener;
using zantest::RecordingRegistryListener;
using zantest::Stored;
using zantest::text;

constexpr uint32_t kNone = 0xFFFFFFFFu;

uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

bool hasLineContaining(const std::vector<std::string>& lines, const std::string& part)
{
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos)
      return true;
  return false;
}

class ParamInterfaceTest : public zantest::ParamInterfaceWorld
{
protected:
  void SetUp() override
  {
    ParamInterfaceWorld::SetUp();
    ab = param("plugin.modMain.ab-state", "0.5", Stored::kStorable);
    time = param("plugin.modMain.time", "1", Stored::kStorable);
    // A second group of its own.
    ab->setValue(1, nullptr, nullptr, 0.25);
  }

  // The client's change of one float value in one group.
  void change(PlainClient* client, uint32_t listenId, uint32_t group, double v, uint32_t undoId = kNone)
  {
    std::vector<double> values{v};
    client->changeParam(listenId, floatSet(group, values), undoId);
  }

  std::vector<std::string> historyOf(PlainClient* client)
  {
    std::vector<std::string> out;
    for (int32_t i = 0; i < client->getUndoHistory().count(); ++i)
      out.push_back(text(client->getUndoHistory()[i]));
    return out;
  }

  CAudioParam* ab = nullptr;
  CAudioParam* time = nullptr;
};

// Subscriptions ----------------------------------------------------------------------------------

TEST_F(ParamInterfaceTest, FirstListenOfClientTwoIsAnsweredQueuedWithInfoThenEveryGroup)
{
  openEditor();
  openEditor();
  PlainClient* client = openEditor().client;
  ASSERT_EQ(client->getClientId(), 2u);
  takeQueued(2); // the undo history asked for by init

  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  EXPECT_EQ(id, 0x00020001u);
  EXPECT_TRUE(listener.seen.empty()); // replies are queued

  // The queue holds exactly the answer, each naming the listen id.
  const auto queued = takeQueued(2);
  ASSERT_EQ(names(queued), (std::vector<std::string>{"update-param-info", "update-param", "update-param"}));
  for (const auto& m : queued)
    EXPECT_EQ(u32At(m.payload, 0), 0x00020001u);
  // "update-param" with one 8-byte element is 60 bytes and stays inline.
  EXPECT_EQ(queued[1].size, 60u);

  // A second subscription's answer, delivered: the description with the
  // base values, then group 0 and 1.
  EXPECT_EQ(client->listenParam("plugin.modMain.ab-state", &listener), 0x00020002u);
  tick();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"info 1", "set 9999 0 0.5", "set 0 0 0.5", "set 1 0 0.25"}));
  ASSERT_TRUE(listener.info);
  EXPECT_EQ(listener.info->getLayout(), ab->getInfo()->getLayout());
}

TEST_F(ParamInterfaceTest, UnknownNameAnswersEmptyInfoAndStillGetsLaterUpdates)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  client->listenParam("plugin.modMain.later", &listener);
  tick();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"info 0"}));

  CAudioParam* later = param("plugin.modMain.later", "3", Stored::kStorable);
  later->setValue(0, nullptr, nullptr, 4.0);
  tick();
  ASSERT_GE(listener.seen.size(), 2u);
  EXPECT_EQ(listener.seen.back(), "set 0 0 4");
}

TEST_F(ParamInterfaceTest, SecondListenWithAUsedIdSendsNothingAndKeepsTheFirst)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  takeQueued(0);
  // The same id again, for another parameter, as a raw message.
  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(w.writeString("listen-param")), "");
  ASSERT_EQ(firstLine(w.writeString("plugin.modMain.time")), "");
  ASSERT_EQ(firstLine(w.writeValue(id)), "");
  EXPECT_TRUE(client->sendToBase(w));
  EXPECT_TRUE(takeQueued(0).empty());
  EXPECT_EQ(base->countParamListeners(), 1u);
  ab->setValue(0, nullptr, nullptr, 0.75);
  EXPECT_EQ(names(takeQueued(0)), (std::vector<std::string>{"update-param"}));
}

// Changes ----------------------------------------------------------------------------------------

TEST_F(ParamInterfaceTest, ChangeFromOneClientReachesEveryListeningClient)
{
  PlainClient* a = openEditor().client;
  PlainClient* b = openEditor().client;
  RecordingParamListener la, lb;
  const uint32_t idA = a->listenParam("plugin.modMain.ab-state", &la);
  b->listenParam("plugin.modMain.ab-state", &lb);
  tick();
  la.seen.clear();
  lb.seen.clear();

  change(a, idA, 0, 0.7);
  EXPECT_EQ(base->changeSizes, (std::vector<uint64_t>{64})); // inline too
  EXPECT_EQ(value(ab, 0), 0.7);
  tick();
  EXPECT_EQ(la.seen, (std::vector<std::string>{"set 0 0 0.7"}));
  EXPECT_EQ(lb.seen, (std::vector<std::string>{"set 0 0 0.7"}));

  // An all-groups set comes back as "update-param-info".
  std::vector<double> all{0.1};
  a->changeParam(idA, floatSet(CAudioParamValueSet::kWholeStorage, all), kNone);
  tick();
  EXPECT_EQ(lb.seen.back(), "set 9999 0 0.1");
  EXPECT_EQ(lb.seen[lb.seen.size() - 2], "info 1");
}

// Changes the audio thread makes queue nothing there; the next drain sends
// each changed group of each subscription once, with the values it holds
// then, and after a whole-storage change the whole parameter.
TEST_F(ParamInterfaceTest, AudioThreadChangesReachTheClientsAtTheNextDrain)
{
  PlainClient* a = openEditor().client;
  PlainClient* b = openEditor().client;
  RecordingParamListener aAb, aTime, bAb;
  a->listenParam("plugin.modMain.ab-state", &aAb);
  a->listenParam("plugin.modMain.time", &aTime);
  b->listenParam("plugin.modMain.ab-state", &bAb);
  tick();
  for (RecordingParamListener* l : {&aAb, &aTime, &bAb})
    l->seen.clear();

  {
    zan::CAudioThreadScope audioThread;
    ab->setValue(1, nullptr, nullptr, 0.3);
    ab->setValue(1, nullptr, nullptr, 0.4);
    time->setValue(0, nullptr, nullptr, 2.0);
  }
  EXPECT_EQ(baseConnector->getPendingSize(0), 0u);
  EXPECT_EQ(baseConnector->getPendingSize(1), 0u);
  // A change made here meanwhile goes out at once, before the drain's.
  ab->setValue(0, nullptr, nullptr, 0.8);
  tick();
  EXPECT_EQ(aAb.seen, (std::vector<std::string>{"set 0 0 0.8", "set 1 0 0.4"}));
  EXPECT_EQ(bAb.seen, aAb.seen);
  EXPECT_EQ(aTime.seen, (std::vector<std::string>{"set 0 0 2"}));
  tick();
  EXPECT_EQ(aAb.seen.size(), 2u) << "sent once";

  aAb.seen.clear();
  {
    zan::CAudioThreadScope audioThread;
    std::vector<double> one{0.9};
    CAudioParamLock lock(ab, nullptr);
    zan::CAudioParamChangeContext context;
    ab->setValues(floatSet(CAudioParamValueSet::kWholeStorage, one), &lock, &context);
    ab->setValue(1, nullptr, &lock, 0.5);
  }
  tick();
  // As a new subscription's answer: description, base values, every group.
  EXPECT_EQ(aAb.seen, (std::vector<std::string>{"info 1", "set 9999 0 0.9", "set 0 0 0.9", "set 1 0 0.5"}));
}

TEST_F(ParamInterfaceTest, SetOfAnotherLayoutChangesAndSendsNothing)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  takeQueued(0);
  struct Case
  {
    const char* what;
    int32_t elementSize;
    uint32_t dataType;
    bool singleGroup;
  };
  const Case cases[] = {{"element size", 2, zan::kParamFloat, false},
                        {"data type", 1, zan::kParamString, false},
                        {"flag", 1, zan::kParamFloat, true}};
  for (const Case& c : cases) {
    std::vector<double> values(size_t(c.elementSize), 0.9);
    CAudioParamValueSet s = floatSet(0, values, c.elementSize);
    s.layout.dataType = c.dataType;
    s.layout.singleGroup = c.singleGroup;
    zan::CAudioParamData items;
    if (c.dataType != zan::kParamFloat) {
      values[0] = double(items.addString("x"));
      s.items = &items;
    }
    client->changeParam(id, s, kNone);
    EXPECT_EQ(value(ab, 0), 0.5) << c.what;
    EXPECT_TRUE(takeQueued(0).empty()) << c.what;
  }
}

TEST_F(ParamInterfaceTest, ChangeWithoutUndoItemRecordsNothingAndOpensNoGesture)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  change(client, id, 0, 0.3);
  EXPECT_EQ(value(ab, 0), 0.3);
  EXPECT_TRUE(base->gestures.empty());
  EXPECT_EQ(zantest::undoLabels(base), (std::vector<std::string>{"Undo history start"}));
}

// Undo items -------------------------------------------------------------------------------------

TEST_F(ParamInterfaceTest, OneGesturePerElementInAnItemClosedOnceBySubmit)
{
  PlainClient* a = openEditor().client;
  PlainClient* b = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = a->listenParam("plugin.modMain.ab-state", &listener);
  tick();

  const uint32_t undoId = a->createUndoData("Move AB", 0, kNone);
  for (double v : {0.6, 0.7, 0.8})
    change(a, id, 0, v, undoId);
  change(a, id, 1, 0.9, undoId);
  EXPECT_EQ(base->gestures, (std::vector<std::string>{"begin plugin.modMain.ab-state 0 0",
                                                      "begin plugin.modMain.ab-state 1 0"}));
  a->submitUndoData(undoId, "");
  EXPECT_EQ(base->gestures, (std::vector<std::string>{
                                "begin plugin.modMain.ab-state 0 0", "begin plugin.modMain.ab-state 1 0",
                                "end plugin.modMain.ab-state 0 0", "end plugin.modMain.ab-state 1 0"}));
  EXPECT_EQ(base->countOpenUndoData(), 0u);

  int32_t position = -1;
  EXPECT_EQ(zantest::undoLabels(base, &position), (std::vector<std::string>{"Undo history start", "Move AB"}));
  EXPECT_EQ(position, 1);
  tick();
  for (PlainClient* c : {a, b}) {
    EXPECT_EQ(historyOf(c), (std::vector<std::string>{"Undo history start", "Move AB"}));
    EXPECT_EQ(c->getUndoHistoryPos(), 1u);
  }

  // A second submit of the same id finds nothing and sends nothing.
  a->submitUndoData(undoId, "again");
  EXPECT_TRUE(takeQueued(0).empty());

  // Undo through the client moves the history and the value back.
  a->setUndoHistoryPos(0);
  EXPECT_EQ(value(ab, 0), 0.5);
  tick();
  EXPECT_EQ(b->getUndoHistoryPos(), 0u);
}

TEST_F(ParamInterfaceTest, SubmitLabelRemovalAndWholeStorageChanges)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);

  // A non-empty submit label replaces the creation label.
  uint32_t undoId = client->createUndoData("Created", 0, kNone);
  change(client, id, 0, 0.6, undoId);
  client->submitUndoData(undoId, "Submitted");
  EXPECT_EQ(zantest::undoLabels(base).back(), "Submitted");

  // Removal closes the gestures once and leaves the values changed.
  base->gestures.clear();
  undoId = client->createUndoData("Dropped", 0, kNone);
  change(client, id, 0, 0.65, undoId);
  change(client, id, 0, 0.66, undoId);
  client->removeUndoData(undoId);
  client->removeUndoData(undoId); // unknown by now: nothing
  EXPECT_EQ(base->gestures, (std::vector<std::string>{"begin plugin.modMain.ab-state 0 0",
                                                      "end plugin.modMain.ab-state 0 0"}));
  EXPECT_EQ(value(ab, 0), 0.66);
  EXPECT_EQ(zantest::undoLabels(base).back(), "Submitted");

  // Group 9999 (all groups) closes what it opened, not group 9999 & 0xFF.
  base->gestures.clear();
  undoId = client->createUndoData("All", 0, kNone);
  std::vector<double> all{0.2};
  client->changeParam(id, floatSet(CAudioParamValueSet::kWholeStorage, all), undoId);
  client->submitUndoData(undoId, "");
  EXPECT_EQ(base->gestures, (std::vector<std::string>{"begin plugin.modMain.ab-state 9999 0",
                                                      "end plugin.modMain.ab-state 9999 0"}));
  EXPECT_EQ(zantest::undoLabels(base).back(), "All");
}

TEST_F(ParamInterfaceTest, CreatingOverAnOpenItemEndsItsGesturesFirst)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  const uint32_t undoId = client->createUndoData("First", 0, kNone);
  change(client, id, 0, 0.6, undoId);

  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(w.writeString("create-undo-data")), "");
  ASSERT_EQ(firstLine(w.writeValue(undoId)), "");
  ASSERT_EQ(firstLine(w.writeString("Second")), "");
  ASSERT_EQ(firstLine(w.writeValue(uint32_t(0))), "");
  ASSERT_EQ(firstLine(w.writeValue(kNone)), "");
  EXPECT_TRUE(client->sendToBase(w));
  EXPECT_EQ(base->gestures, (std::vector<std::string>{"begin plugin.modMain.ab-state 0 0",
                                                      "end plugin.modMain.ab-state 0 0"}));
  EXPECT_EQ(base->countOpenUndoData(), 1u);
  // The replacement starts empty: a change opens its own gesture.
  change(client, id, 0, 0.7, undoId);
  client->submitUndoData(undoId, "");
  EXPECT_EQ(base->gestures.size(), 4u);
  EXPECT_EQ(zantest::undoLabels(base).back(), "Second");
}

TEST_F(ParamInterfaceTest, ResetInsideAnItemIsOneUndoStep)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.time", &listener);
  time->setValue(0, nullptr, nullptr, 7.0);
  const uint32_t undoId = client->createUndoData("Reset", 0, kNone);
  client->resetParam(id, kNone, kNone, undoId, 0);
  client->submitUndoData(undoId, "");
  EXPECT_EQ(value(time, 0), 1.0);
  EXPECT_EQ(zantest::undoLabels(base).back(), "Reset");
  client->setUndoHistoryPos(0);
  EXPECT_EQ(value(time, 0), 7.0);
}

TEST_F(ParamInterfaceTest, ResetBeyondWhatAValueSetMayAddressChangesNothing)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.time", &listener);
  takeQueued(0);
  struct Case
  {
    uint32_t group;
    uint32_t element;
  };
  // An element that would grow the group by 80 million values; groups a
  // value set cannot name.
  const Case cases[] = {{0, 0x05000000}, {0, 65537}, {9999, kNone}, {0x7FFFFFFF, 0}};
  for (const Case& c : cases) {
    client->resetParam(id, c.group, c.element, kNone, 0);
    EXPECT_EQ(time->getValues().getGroupCount(), 1) << c.group << "/" << c.element;
    EXPECT_EQ(time->getValues().getElementCount(0), 1) << c.group << "/" << c.element;
    EXPECT_TRUE(takeQueued(0).empty()) << c.group << "/" << c.element;
  }
}

// Counts the value sets a parameter announces, each as "<group> <first> <count>".
class SetCounter : public zan::CUpdateListener
{
public:
  explicit SetCounter(CAudioParam* p) { setNotifier(p->getCollector(), uint64_t(uintptr_t(p))); }
  ~SetCounter() override { detach(); }
  void onUpdate(const zan::CUpdate* u) override
  {
    const CAudioParamValueSet* s = static_cast<const zan::CAudioParamUpdate*>(u)->valueSet;
    sets.push_back(std::to_string(s->group) + " " + std::to_string(s->first) + " " + std::to_string(s->count));
  }
  std::vector<std::string> sets;
};

TEST_F(ParamInterfaceTest, ResetOfTheFarthestElementAppendsTheGapInOneSet)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.time", &listener);
  time->setValue(0, nullptr, nullptr, 7.0);
  tick();
  listener.seen.clear();
  SetCounter counter(time);

  // The farthest element a message may name for one value per element.
  const uint32_t last = uint32_t(CAudioParamValueSet::kMaxGapValues);
  const uint32_t undoId = client->createUndoData("Reset", 0, kNone);
  client->resetParam(id, 0, last, undoId, 0);
  client->submitUndoData(undoId, "");
  EXPECT_EQ(counter.sets, (std::vector<std::string>{"0 1 65535", "0 65536 1"}));
  tick();
  EXPECT_EQ(listener.seen.size(), 2u);

  ASSERT_EQ(time->getValues().getElementCount(0), int32_t(last) + 1);
  const double* v = time->getValues().getGroupValues(0);
  EXPECT_EQ(v[0], 7.0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[last - 1], 1.0);
  EXPECT_EQ(v[last], 1.0);
  // One undo step takes the whole growth back.
  client->setUndoHistoryPos(0);
  EXPECT_EQ(time->getValues().getElementCount(0), 1);
  EXPECT_EQ(value(time, 0), 7.0);
}

// Registries -------------------------------------------------------------------------------------

class ParamInterfaceRegistryTest : public ParamInterfaceTest
{
protected:
  void SetUp() override
  {
    ParamInterfaceTest::SetUp();
    makeRegistries();
  }

  // A registry message of u32 fields, run on the base; its report.
  std::string runRegistryMessage(const char* name, std::vector<uint32_t> fields)
  {
    zan::CWriteSeqBuffer w;
    EXPECT_EQ(firstLine(w.writeString(name)), "");
    for (uint32_t f : fields)
      EXPECT_EQ(firstLine(w.writeValue(f)), "");
    zan::CByteBuffer block;
    w.getData(block);
    return firstLine(runOnBase(block));
  }

};

TEST_F(ParamInterfaceRegistryTest, ListenAnswersProgramsAndFactoryNamesOfTheMasterOnly)
{
  PlainClient* client = openEditor().client;
  RecordingRegistryListener lm, lo;
  uint32_t idMaster = 0, idOther = 0;
  client->listenRegistry("plugin.param-registry", &lm, idMaster);
  // Ready before anything could arrive.
  EXPECT_EQ(lm.seen, (std::vector<std::string>{"ready"}));
  client->listenRegistry("plugin.sub-registry", &lo, idOther);
  tick();
  EXPECT_EQ(lm.seen, (std::vector<std::string>{"ready", "names 0 tbqz 0 tbqz:Default|tbqz:Hall",
                                               "names 1 tbqz 4294967295 tbqz:Default|tbqz:Hall"}));
  EXPECT_EQ(lo.seen, (std::vector<std::string>{"ready", "names 0 subr 4294967295 "}));

  // A program switch reaches the subscription as mode 0.
  client->setCurrentProgram(idMaster, 1);
  tick();
  EXPECT_EQ(lm.seen.back(), "names 0 tbqz 1 tbqz:Default|tbqz:Hall");
  client->renamePreset(idMaster, 1, "Big Hall");
  tick();
  EXPECT_EQ(lm.seen.back(), "names 0 tbqz 1 tbqz:Default|tbqz:Big Hall");
}

TEST_F(ParamInterfaceRegistryTest, UnknownIdsAndUnknownNamesAreReported)
{
  EXPECT_EQ(runRegistryMessage("set-current-program", {77, 0}), "No param registry object '77' found.");
  PlainClient* client = openEditor().client;
  RecordingRegistryListener listener;
  uint32_t id = 0;
  client->listenRegistry("plugin.no-such-registry", &listener, id);
  EXPECT_EQ(base->countRegistryListeners(), 1u);
  EXPECT_EQ(runRegistryMessage("set-current-program", {id, 0}),
            "Param registry object '" + std::to_string(id) + "' is NULL.");
  // Through the client the report only shows as a refusal.
  EXPECT_FALSE(client->activatePreset(id, preset("tbqz:X", {{"time", 3}}), kNone));
  tick();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ready"}));
}

TEST_F(ParamInterfaceRegistryTest, PresetsAndBanksOnRequest)
{
  PlainClient* client = openEditor().client;
  RecordingRegistryListener listener;
  uint32_t id = 0;
  client->listenRegistry("plugin.param-registry", &listener, id);
  tick();
  listener.seen.clear();

  client->requestPreset(id, 41, 0, kNone, kNone);
  client->requestPreset(id, 42, 1, 1, kNone);
  client->requestBank(id, 43, 1);
  client->requestBank(id, 44, 0);
  tick();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"preset 41 tbqz:Default", "preset 42 tbqz:Hall", "bank 43 2",
                                                     "bank 44 2"}));

  // A failing acquisition is printed and sends no partial record.
  listener.seen.clear();
  client->requestPreset(id, 45, 1, 9, kNone);
  EXPECT_TRUE(takeQueued(0).empty());
  EXPECT_TRUE(hasLineContaining(console.lines, "Invalid preset index 9 specified."));
}

TEST_F(ParamInterfaceRegistryTest, ActivatePresetReportsIncompatiblePresets)
{
  PlainClient* client = openEditor().client;
  RecordingRegistryListener listener;
  uint32_t id = 0;
  client->listenRegistry("plugin.param-registry", &listener, id);
  EXPECT_FALSE(client->activatePreset(id, preset("xxxx:Foreign", {{"time", 3}}), kNone));
  EXPECT_EQ(value(time, 0), 10.0);
  EXPECT_TRUE(client->activatePreset(id, preset("tbqz:Mine", {{"time", 3}}), kNone));
  EXPECT_EQ(value(time, 0), 3.0);

  // A/B: the shadow keeps the state it was given.
  client->updateShadowPreset(id);
  time->setValue(0, nullptr, nullptr, 5.0);
  client->exchangeShadowPreset(id);
  EXPECT_EQ(value(time, 0), 3.0);

  // The default preset becomes the state of "Master reset".
  client->setDefaultPreset(id, preset("tbqz:Def", {{"time", 8}}));
  client->activateDefaultPreset(id);
  EXPECT_EQ(value(time, 0), 8.0);
  client->activateFactoryPreset(id, 1);
  EXPECT_EQ(value(time, 0), 10.0);
}

// The client's identifiers and teardown ----------------------------------------------------------

TEST_F(ParamInterfaceTest, IdentifiersCountPerKindAndWrapWithinTheClientsHalf)
{
  PlainClient* c0 = openEditor().client;
  RecordingParamListener pl;
  RecordingRegistryListener rl;
  EXPECT_EQ(c0->listenParam("plugin.modMain.ab-state", &pl), 1u);
  EXPECT_EQ(c0->listenParam("plugin.modMain.time", &pl), 2u);
  uint32_t rid = 0;
  c0->listenRegistry("plugin.none", &rl, rid);
  EXPECT_EQ(rid, 1u);
  EXPECT_EQ(c0->createUndoData("u", 0, kNone), 1u);

  PlainClient* c1 = openEditor().client;
  const uint32_t held = c1->createUndoData("held", 0, kNone);
  EXPECT_EQ(held, 0x00010001u);
  for (uint32_t i = 2; i <= 0xFFFF; ++i) {
    const uint32_t id = c1->createUndoData("x", 0, kNone);
    ASSERT_EQ(id, 0x00010000u | i);
    c1->removeUndoData(id);
  }
  // Past 65535 the count wraps within the client's half and skips the
  // item still open.
  EXPECT_EQ(c1->createUndoData("wrapped", 0, kNone), 0x00010002u);
}

TEST_F(ParamInterfaceTest, ClientIdsStayBelow65536SoAnswersReachTheirClient)
{
  // Identifiers carry the client id in their high 16 bits. 4464 clients come
  // and go, A stays, and more come and go until 70,000 have registered: had
  // ids grown on, the last one's identifiers would be A's.
  zan::CParamInterfaceClientConnectorUni* stand = nullptr;
  auto comeAndGo = [&](uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t id = baseConnector->registerClient(stand);
      ASSERT_LT(id, 65536u);
      baseConnector->unregisterClient(id);
    }
  };
  comeAndGo(4464);
  const zantest::ParamEditor a = openEditor();
  const uint32_t idA = a.client->getClientId();
  EXPECT_EQ(idA, 4464u);
  stand = a.connector;
  comeAndGo(70000 - 4464 - 1);
  PlainClient* b = openEditor().client;
  EXPECT_LT(b->getClientId(), 65536u);
  EXPECT_NE(b->getClientId(), idA) << "an id still registered is passed over";
  tick();

  RecordingParamListener atA, atB;
  a.client->listenParam("plugin.modMain.time", &atA);
  tick();
  ASSERT_EQ(atA.seen.size(), 3u);
  b->listenParam("plugin.modMain.ab-state", &atB);
  tick();
  EXPECT_EQ(atB.seen, (std::vector<std::string>{"info 1", "set 9999 0 0.5", "set 0 0 0.5", "set 1 0 0.25"}));
  EXPECT_EQ(atA.seen.size(), 3u) << "B's answer reached A";
}

TEST_F(ParamInterfaceTest, ARegistrationIsRefusedOnlyWhileEveryIdIsTaken)
{
  const zantest::ParamEditor first = openEditor();
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i < 65536; ++i)
    ids.push_back(baseConnector->registerClient(first.connector));
  EXPECT_EQ(ids.back(), 65535u);
  EXPECT_EQ(baseConnector->registerClient(first.connector), zan::CParamInterfaceBaseConnector::kAllClients);
  // An editor opened now has no base connector: it delivers nothing.
  zan::CObject* top = add(ui, "refused");
  zan::CObject* child = nullptr;
  ASSERT_EQ(firstLine(top->addChild(child, "other:param-interface-client-connector-uni", "connector", false)), "");
  set(child, "base-connector", "plugin.interface-base-connector", false);
  EXPECT_EQ(firstLine(child->init()), "The base connector serves 65536 clients already.");
  auto* refused = dynamic_cast<zan::CParamInterfaceClientConnectorUni*>(child);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->getBaseConnector(), nullptr);
  zan::CObject::destroyObject(top);
  // One id given back is the next one given out.
  baseConnector->unregisterClient(ids[1000]);
  EXPECT_EQ(baseConnector->registerClient(first.connector), ids[1000]);
  for (uint32_t id : ids)
    baseConnector->unregisterClient(id);
}

TEST_F(ParamInterfaceTest, DestroyedEditorClosesItemsThenUnlistensEverySubscription)
{
  zantest::ParamEditor& editor = openEditor();
  PlainClient* client = editor.client;
  RecordingParamListener l1, l2;
  RecordingRegistryListener rl;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &l1);
  const uint32_t id2 = client->listenParam("plugin.modMain.time", &l2);
  client->unlistenParam(id2);
  client->unlistenParam(id2); // no entry any more: nothing is sent
  uint32_t rid = 0;
  client->listenRegistry("plugin.none", &rl, rid);
  const uint32_t undoId = client->createUndoData("open", 0, kNone);
  change(client, id, 0, 0.6, undoId);
  base->log.clear();

  closeEditor(editor);
  EXPECT_EQ(base->log, (std::vector<std::string>{"remove-undo-data", "unlisten-param", "unlisten-registry"}));
  EXPECT_EQ(base->gestures.back(), "end plugin.modMain.ab-state 0 0");
  EXPECT_EQ(base->countOpenUndoData(), 0u);
  EXPECT_EQ(base->countParamListeners(), 0u);
  EXPECT_EQ(base->countRegistryListeners(), 0u);
  EXPECT_EQ(value(ab, 0), 0.6);
}

TEST_F(ParamInterfaceTest, AfterDetachNoListenerSends)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  client->listenParam("plugin.modMain.ab-state", &listener);
  takeQueued(0);
  base->detachListeners();
  ab->setValue(0, nullptr, nullptr, 0.1);
  EXPECT_TRUE(takeQueued(0).empty());
  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(w.writeString("request-undo-history")), "");
  ASSERT_EQ(firstLine(w.writeValue(uint32_t(0))), "");
  EXPECT_FALSE(client->sendToBase(w)); // "No base object defined."
}

// Bad input --------------------------------------------------------------------------------------

// Every client message, complete; its fields name things the base holds,
// so only the cut can make it fail.
class CutMessageTest : public ParamInterfaceRegistryTest
{
};

TEST_F(CutMessageTest, EveryClientMessageCutShortFailsAndChangesNothing)
{
  zantest::ParamEditor& editor = openEditor();
  PlainClient* client = editor.client;
  RecordingParamListener pl;
  RecordingRegistryListener rl;
  const uint32_t listenId = client->listenParam("plugin.modMain.ab-state", &pl);
  uint32_t registryId = 0;
  client->listenRegistry("plugin.param-registry", &rl, registryId);
  const uint32_t undoId = client->createUndoData("open", 0, kNone);
  takeQueued(0);

  struct Field
  {
    uint32_t u32;
    const char* str;
    const zan::CByteBuffer* record;
  };
  const std::vector<double> one{0.9};
  zan::CWriteSeqBuffer setOut;
  ASSERT_EQ(firstLine(zan::CAudioParamStorage::saveValueSet(floatSet(0, one), setOut)), "");
  const zan::CByteBuffer valueSet = zantest::bufferOf(setOut);
  const zan::CByteBuffer presetRecord = recordOf(preset("tbqz:Cut", {{"time", 3}}));
  auto u = [](uint32_t v) { return Field{v, nullptr, nullptr}; };
  auto s = [](const char* v) { return Field{0, v, nullptr}; };
  auto r = [](const zan::CByteBuffer& v) { return Field{0, nullptr, &v}; };
  struct Message
  {
    const char* name;
    std::vector<Field> fields;
  };
  const std::vector<Message> messages = {
      {"create-undo-data", {u(0x123), s("label"), u(1), u(kNone)}},
      {"remove-undo-data", {u(undoId)}},
      {"submit-undo-data", {u(undoId), s("label")}},
      {"request-undo-history", {u(0)}},
      {"set-undo-history-pos", {u(0)}},
      {"listen-param", {s("plugin.modMain.time"), u(0x77)}},
      {"unlisten-param", {u(listenId)}},
      {"change-param", {u(listenId), u(undoId), r(valueSet)}},
      {"reset-param", {u(listenId), u(kNone), u(kNone), u(undoId), u(0)}},
      {"listen-registry", {s("plugin.param-registry"), u(0x78)}},
      {"unlisten-registry", {u(registryId)}},
      {"set-current-program", {u(registryId), u(1)}},
      {"rename-preset", {u(registryId), u(0), s("Renamed")}},
      {"activate-factory-preset", {u(registryId), u(1)}},
      {"activate-preset", {u(registryId), u(kNone), r(presetRecord)}},
      {"request-preset", {u(registryId), u(5), u(0), u(kNone), u(kNone)}},
      {"request-bank", {u(registryId), u(6), u(1)}},
      {"set-default-preset", {u(registryId), r(presetRecord)}},
      {"activate-default-preset", {u(registryId)}},
      {"exchange-shadow-preset", {u(registryId)}},
      {"update-shadow-preset", {u(registryId)}},
  };
  const double before = value(ab, 0), timeBefore = value(time, 0);
  const std::vector<std::string> history = zantest::undoLabels(base);
  for (const Message& m : messages) {
    zan::CWriteSeqBuffer w;
    ASSERT_EQ(firstLine(w.writeString(m.name)), "");
    std::vector<uint32_t> ends; // where each field ends
    for (const Field& f : m.fields) {
      if (f.str)
        ASSERT_EQ(firstLine(w.writeString(f.str)), "");
      else if (f.record)
        ASSERT_EQ(firstLine(w.write(f.record->data(), int32_t(f.record->size()))), "");
      else
        ASSERT_EQ(firstLine(w.writeValue(f.u32)), "");
      ends.push_back(w.getSize());
    }
    const zan::CByteBuffer whole = zantest::bufferOf(w);
    const uint32_t nameEnd = 4 + uint32_t(std::strlen(m.name));
    uint32_t fieldStart = nameEnd;
    for (uint32_t end : ends) {
      // Just after the previous field, and one byte short of this one's end.
      for (uint32_t keep : {fieldStart, end - 1}) {
        const zan::CByteBuffer cut = zantest::cutBytes(whole, keep);
        zan::CError* report = runOnBase(cut);
        ASSERT_NE(report, nullptr) << m.name << " cut at " << keep;
        const std::vector<std::string> lines = linesOf(report);
        zan::CError::destroy(report);
        // The reader's report: a short read, or a count beyond the end.
        EXPECT_TRUE(lines[0].rfind("Premature end", 0) == 0 || lines[0].find(" beyond the ") != std::string::npos)
            << m.name << " cut at " << keep << ": " << lines[0];
        EXPECT_TRUE(hasLineContaining(lines, "ParamInterfaceBase.cpp(")) << m.name << " cut at " << keep;
        // The client's own path says only false.
        zan::CByteBuffer copy = zantest::cutBytes(whole, keep);
        EXPECT_FALSE(editor.connector->sendClientData(copy)) << m.name;
      }
      fieldStart = end;
    }
  }
  EXPECT_EQ(value(ab, 0), before);
  EXPECT_EQ(value(time, 0), timeBefore);
  EXPECT_EQ(zantest::undoLabels(base), history);
  EXPECT_EQ(base->countOpenUndoData(), 1u);
  EXPECT_EQ(base->countParamListeners(), 1u);
  EXPECT_EQ(base->countRegistryListeners(), 1u);
  EXPECT_TRUE(base->gestures.empty());
  EXPECT_TRUE(takeQueued(0).empty());
}

TEST_F(ParamInterfaceTest, CutBaseMessageIsPrintedAndTheNextStillArrives)
{
  PlainClient* client = openEditor().client;
  RecordingParamListener listener;
  const uint32_t id = client->listenParam("plugin.modMain.ab-state", &listener);
  tick();
  listener.seen.clear();
  console.lines.clear();

  ab->setValue(0, nullptr, nullptr, 0.4);
  const auto queued = takeQueued(0);
  ASSERT_EQ(queued.size(), 1u);
  // Rebuilt from the name and payload, the value set cut in its values.
  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(w.writeString("update-param")), "");
  ASSERT_EQ(firstLine(w.write(queued[0].payload.data(), int32_t(queued[0].payload.size()) - 4)), "");
  zan::CByteBuffer cut;
  w.getData(cut);
  baseConnector->sendBaseData(0, cut);
  ab->setValue(0, nullptr, nullptr, 0.45);
  tick();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"set 0 0 0.45"}));
  EXPECT_TRUE(hasLineContaining(console.lines, "ParamInterfaceClient.cpp("));
  (void)id;
}

} // namespace
