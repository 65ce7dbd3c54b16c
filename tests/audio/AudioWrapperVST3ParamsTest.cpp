// The effect's host parameters, edit gestures, programs and unit on the
// fixture product with a bank of 20 programs.

#include "tests/audio/WrapperParamsTestUtil.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"

#include <cmath>
#include <functional>
#include <map>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zantest::Call;
using zantest::firstLine;

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

std::string utf16(const TChar* text)
{
  std::string out;
  for (; *text; ++text)
    out += char(*text);
  return out;
}

std::u16string wide(const char* text)
{
  std::u16string out;
  for (; *text; ++text)
    out += char16_t(uint8_t(*text));
  return out;
}

// Counts the updates of what it listens to.
struct UpdateCounter : zan::CUpdateListener
{
  void onUpdate(const zan::CUpdate*) override { ++n; }
  int n = 0;
};

class HostParamsTest : public zantest::ParamsWorld
{
protected:
  void SetUp() override { build(20); }

  std::string textOf(ParamID id, double v)
  {
    String128 text{};
    EXPECT_EQ(effect->getParamStringByValue(id, v, text), kResultOk);
    return utf16(text);
  }
  // Processing on, with stereo buffers of up to maxSamples.
  void startProcessing(int32 maxSamples, zan::CProcessBuffers& buffers)
  {
    ProcessSetup setup{kRealtime, kSample32, maxSamples, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect->setProcessing(1), kResultOk);
    buffers.configure(kSample32, maxSamples, {2}, {2});
  }
  tresult valueOf(ParamID id, const char* text, double& v)
  {
    std::u16string units = wide(text);
    return effect->getParamValueByString(id, units.data(), v);
  }
};

TEST_F(HostParamsTest, OneParameterPerHostParameterInListOrderThenTheProgram)
{
  struct Row
  {
    ParamID id;
    const char* title;
    const char* units;
    int32 stepCount;
    int32 flags;
    double defaultValue;
  };
  const Row rows[] = {
      {zantest::kBypassId, "Bypass", "", 1, 0x10001, 0.0},
      {zantest::kTimeId, "Time", "s", 0, 1, 0.1},
      {zantest::kEQLoId, "EQLo", "dB", 0, 1, 0.25},
      {zantest::kEQHiId, "EQHi", "dB", 0, 1, 0.75},
      {zantest::kFarId, "Far", "dB", 0, 1, 0.5},
      {zantest::kProgramId, "Program", "", 19, 0x8008, 0.0},
  };
  // Program 0 is live after start-up, and it is the record's default.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(effect->getParameterCount(), 6);
    for (int32 i = 0; i < 6; ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE(row.title);
      ParameterInfo info{};
      ASSERT_EQ(effect->getParameterInfo(i, info), kResultOk);
      EXPECT_EQ(info.id, row.id);
      EXPECT_EQ(utf16(info.title), row.title);
      EXPECT_EQ(utf16(info.shortTitle), "");
      EXPECT_EQ(utf16(info.units), row.units);
      EXPECT_EQ(info.stepCount, row.stepCount);
      EXPECT_EQ(info.flags, row.flags);
      EXPECT_EQ(info.unitId, 0);
      EXPECT_NEAR(info.defaultNormalizedValue, row.defaultValue, 1e-12);
      EXPECT_NEAR(effect->getParamNormalized(row.id), row.defaultValue, 1e-12);
    }
    // terminate empties the container; initialize declares the same again.
    ASSERT_EQ(effect->terminate(), kResultOk);
    EXPECT_EQ(effect->getParameterCount(), 0);
    EXPECT_EQ(effect->programParameter(), nullptr);
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  }
}

TEST_F(HostParamsTest, TextsRoundTripAndUnreadableTextKeepsTheValue)
{
  EXPECT_EQ(textOf(zantest::kTimeId, 0.25), "2.50");
  EXPECT_EQ(textOf(zantest::kBypassId, 1.0), "On");
  const std::pair<ParamID, std::vector<double>> values[] = {
      {zantest::kBypassId, {0.0, 1.0}},
      {zantest::kTimeId, {0.0, 0.25, 1.0}},
      {zantest::kEQLoId, {0.0, 0.25, 1.0}},
      {zantest::kEQHiId, {0.0, 0.75}},
  };
  for (const auto& [id, list] : values)
    for (double v : list) {
      SCOPED_TRACE(std::to_string(id) + " " + std::to_string(v));
      const std::string text = textOf(id, v);
      double back = -1.0;
      ASSERT_EQ(valueOf(id, text.c_str(), back), kResultOk);
      EXPECT_NEAR(back, v, 1e-9);
    }

  // A typo leaves the host's value box alone: no default comes back.
  ASSERT_EQ(effect->setParamNormalized(zantest::kTimeId, 0.7), kResultOk);
  double v = 0.123;
  EXPECT_EQ(valueOf(zantest::kTimeId, "abc", v), kResultFalse);
  EXPECT_EQ(v, 0.123);
  EXPECT_NEAR(effect->getParamNormalized(zantest::kTimeId), 0.7, 1e-12);
  EXPECT_NEAR(value(param("time")), 7.0, 1e-9);

  // Programs are chosen, never typed.
  EXPECT_EQ(valueOf(zantest::kProgramId, "Warm Hall", v), kResultFalse);
  EXPECT_EQ(valueOf(zantest::kProgramId, "0", v), kResultFalse);
}

// A host change reaches the framework clamped, once, and is not echoed.
TEST_F(HostParamsTest, HostChangesReachTheFrameworkOnceAndNeverComeBack)
{
  zan::CAudioParam* time = param("time");
  UpdateCounter updates;
  updates.setNotifier(collector, uint64_t(uintptr_t(time)));

  ASSERT_EQ(effect->setParamNormalized(zantest::kTimeId, 1.5), kResultOk);
  EXPECT_EQ(effect->getParamNormalized(zantest::kTimeId), 1.0);
  EXPECT_NEAR(value(time), 10.0, 1e-12);
  EXPECT_EQ(updates.n, 1);
  ASSERT_EQ(effect->setParamNormalized(zantest::kTimeId, 1.0), kResultOk);
  EXPECT_EQ(updates.n, 1);
  ASSERT_EQ(effect->setParamNormalized(zantest::kEQHiId, 0.5), kResultOk);
  EXPECT_NEAR(value(param("eq"), 2), 0.0, 1e-12);
  EXPECT_NEAR(value(param("eq"), 0), -6.0, 1e-12); // the other band stays
  EXPECT_TRUE(calls().empty());
  updates.detach();
}

// A host that keeps values as floats hands back what it was told rounded
// (Ardour does, at once and in the next block): the parameter holds that
// value already, so nothing moves and nothing is told; a value one float
// step away is a change.
TEST_F(HostParamsTest, AValueRoundedToAFloatIsTheValueHeld)
{
  zan::CAudioParam* time = param("time");
  {
    zan::CAudioParamLock lock(time, nullptr);
    time->setValue(0, nullptr, &lock, 10.0 / 3.0);
  }
  const std::vector<Call> told = callsFor(zantest::kTimeId);
  ASSERT_EQ(told.size(), 1u);
  const double sent = told[0].value;
  ASSERT_NE(double(float(sent)), sent);
  handler->clear();
  UpdateCounter updates;
  updates.setNotifier(collector, uint64_t(uintptr_t(time)));

  ASSERT_EQ(effect->setParamNormalized(zantest::kTimeId, float(sent)), kResultOk);
  zan::CProcessBuffers buffers;
  ASSERT_NO_FATAL_FAILURE(startProcessing(256, buffers));
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(2, 2));
  ASSERT_TRUE(changes->addPoint(zantest::kTimeId, 0, float(sent)));
  ASSERT_EQ(effect->process(buffers.data(256, changes.get())), kResultOk);
  EXPECT_EQ(effect->getParamNormalized(zantest::kTimeId), sent);
  EXPECT_EQ(value(time), 10.0 / 3.0);
  EXPECT_EQ(updates.n, 0);

  const float next = std::nextafter(float(sent), 1.0f);
  ASSERT_EQ(effect->setParamNormalized(zantest::kTimeId, next), kResultOk);
  EXPECT_EQ(effect->getParamNormalized(zantest::kTimeId), double(next));
  EXPECT_EQ(updates.n, 1);
  EXPECT_TRUE(callsFor(zantest::kTimeId).empty()) << "nothing goes back to the host";
  ASSERT_EQ(effect->setProcessing(0), kResultOk);
  updates.detach();
}

// Automation inside process goes through the parameter objects: each keeps
// the value its ext parameter received, and nothing is sent back.
TEST_F(HostParamsTest, AutomationInProcessKeepsEachParameterObjectWithTheFramework)
{
  zan::CProcessBuffers buffers;
  ASSERT_NO_FATAL_FAILURE(startProcessing(4096, buffers));
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(8, 128));
  const struct
  {
    int32 samples;
    std::vector<std::tuple<ParamID, int32, double>> points;
  } blocks[] = {
      {600, {{zantest::kTimeId, 0, 0.3}, {zantest::kTimeId, 100, 0.6}, {zantest::kEQLoId, 520, 0.9}}},
      {64, {{zantest::kBypassId, 10, 1.0}, {zantest::kEQHiId, 63, 0.125}, {zantest::kTimeId, 5, 0.05}}},
      {0, {{zantest::kTimeId, 0, 0.8}}}, // applied at once
      {100, {{zantest::kProgramId, 0, 1.0}, {zantest::kFarId, 99, 0.4}}},
  };
  for (const auto& block : blocks) {
    changes->clear();
    for (const auto& [id, offset, v] : block.points)
      ASSERT_TRUE(changes->addPoint(id, offset, v));
    ASSERT_EQ(effect->process(buffers.data(block.samples, changes.get())), kResultOk);
  }
  const double expected[] = {1.0, 0.8, 0.9, 0.125, 0.4};
  for (int32_t i = 0; i < effect->extParamList->count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(effect->getParamNormalized(ParamID(i)), effect->extParamList->at(i)->getNormalized());
    EXPECT_NEAR(effect->getParamNormalized(ParamID(i)), expected[i], 1e-12);
  }
  EXPECT_NEAR(value(param("time")), 8.0, 1e-9);
  EXPECT_EQ(value(param("bypass")), 1.0);
  // No automation of the program list.
  EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), 0);
  EXPECT_TRUE(calls().empty());
  ASSERT_EQ(effect->setProcessing(0), kResultOk);
}

// Editor edits arrive through the interface base's messages: the gesture
// opens before the element's first performEdit and closes with the item.
TEST_F(HostParamsTest, AnEditorDragIsOneGestureAroundItsEdits)
{
  zan::CAudioParam* time = param("time");
  const uint32_t listenTime = listen("time");
  ASSERT_EQ(send("create-undo-data", {u(5), s("drag"), u(0), u(zan::CParamInterfaceBase::kNone)}), "");
  change(listenTime, 5, time, 0, {4.0});
  EXPECT_EQ(calls(), (std::vector<Call>{begin(zantest::kTimeId), perform(zantest::kTimeId, 0.4)}));
  change(listenTime, 5, time, 0, {5.0});
  ASSERT_EQ(send("submit-undo-data", {u(5), s("")}), "");
  EXPECT_EQ(calls(), (std::vector<Call>{begin(zantest::kTimeId), perform(zantest::kTimeId, 0.4),
                                        perform(zantest::kTimeId, 0.5), end(zantest::kTimeId)}));
  // The host's parameter follows without sending the value back.
  EXPECT_EQ(effect->getParamNormalized(zantest::kTimeId), 0.5);
  EXPECT_NEAR(value(time), 5.0, 1e-12);

  // A change outside any open item is no gesture, still one performEdit.
  handler->clear();
  change(listenTime, 77, time, 0, {6.0});
  EXPECT_EQ(calls(), (std::vector<Call>{perform(zantest::kTimeId, 0.6)}));
}

TEST_F(HostParamsTest, TwoElementsInOneItemAreTwoGesturesEndingTogether)
{
  zan::CAudioParam* eq = param("eq");
  const uint32_t listenEq = listen("eq");
  ASSERT_EQ(send("create-undo-data", {u(6), s("bands"), u(0), u(zan::CParamInterfaceBase::kNone)}), "");
  change(listenEq, 6, eq, 0, {0.0, 1.0, 12.0});
  change(listenEq, 6, eq, 1, {2.0}); // the middle band is not exposed
  EXPECT_EQ(callsFor(zantest::kEQLoId), (std::vector<Call>{begin(zantest::kEQLoId), perform(zantest::kEQLoId, 0.5)}));
  EXPECT_EQ(callsFor(zantest::kEQHiId), (std::vector<Call>{begin(zantest::kEQHiId), perform(zantest::kEQHiId, 1.0)}));
  EXPECT_EQ(calls().size(), 4u);
  handler->clear();
  ASSERT_EQ(send("remove-undo-data", {u(6)}), "");
  std::vector<Call> ends = calls();
  std::sort(ends.begin(), ends.end(), [](const Call& a, const Call& b) { return a.id < b.id; });
  EXPECT_EQ(ends, (std::vector<Call>{end(zantest::kEQLoId), end(zantest::kEQHiId)}));

  // An item touching only the middle band tells the host nothing.
  handler->clear();
  ASSERT_EQ(send("create-undo-data", {u(7), s("mid"), u(0), u(zan::CParamInterfaceBase::kNone)}), "");
  change(listenEq, 7, eq, 1, {3.0});
  ASSERT_EQ(send("submit-undo-data", {u(7), s("")}), "");
  EXPECT_TRUE(calls().empty());
}

// Group and element are keys in full: group 9999 is not element 39 of
// group 15 (9999 = 39 x 256 + 15).
TEST_F(HostParamsTest, GesturesFindTheirHostParameterByGroupAndElementInFull)
{
  zan::CAudioParam* eq = param("eq");
  effect->beginParamEdit(eq, 9999, 0);
  effect->endParamEdit(eq, 9999, 0);
  EXPECT_TRUE(calls().empty());
  effect->beginParamEdit(eq, 15, 39);
  effect->endParamEdit(eq, 15, 39);
  effect->beginParamEdit(eq, 0, 2);
  EXPECT_EQ(calls(), (std::vector<Call>{begin(zantest::kFarId), end(zantest::kFarId), begin(zantest::kEQHiId)}));
}

// Inside an open update (the editor's change holds the parameter's lock)
// the gesture waits in the host batch and goes out ahead of its value.
TEST_F(HostParamsTest, AGestureInsideAnUpdateWaitsForItsEnd)
{
  zan::CAudioParam* time = param("time");
  {
    zan::CAudioParamLock lock(time, nullptr);
    effect->beginParamEdit(time, 0, 0);
    zan::CAudioParamValueSet set;
    const double v = 3.0;
    set.count = 1;
    set.layout = time->getValues().getLayout();
    set.values = &v;
    set.items = &time->getValues().getItems();
    zan::CAudioParamChangeContext context;
    time->setValues(set, &lock, &context);
    EXPECT_TRUE(calls().empty());
  }
  EXPECT_EQ(calls(), (std::vector<Call>{begin(zantest::kTimeId), perform(zantest::kTimeId, 0.3)}));
}

TEST_F(HostParamsTest, APresetTellsTheHostEveryExposedElementItTouches)
{
  const uint32_t registry = listenRegistry();
  zan::CAudioPresetBank bank;
  zantest::fillFixtureBank(bank, 20);
  ASSERT_EQ(send("activate-preset", {u(registry), u(zan::CParamInterfaceBase::kNone),
                                     r(presetRecord(bank.getPreset(4)))}),
            "");
  // time 2 s, bands -4, 1 and 4 dB.
  std::vector<Call> performs;
  for (const Call& c : calls())
    if (c.kind == Call::kPerformEdit && c.id != zantest::kProgramId)
      performs.push_back(c);
  std::sort(performs.begin(), performs.end(), [](const Call& a, const Call& b) { return a.id < b.id; });
  ASSERT_EQ(performs.size(), 3u);
  EXPECT_EQ(performs[0].id, zantest::kTimeId);
  EXPECT_NEAR(performs[0].value, 0.2, 1e-12);
  EXPECT_EQ(performs[1].id, zantest::kEQLoId);
  EXPECT_NEAR(performs[1].value, 8.0 / 24.0, 1e-12);
  EXPECT_EQ(performs[2].id, zantest::kEQHiId);
  EXPECT_NEAR(performs[2].value, 16.0 / 24.0, 1e-12);
  for (const Call& c : performs)
    EXPECT_EQ(effect->getParamNormalized(ParamID(c.id)), c.value);
}

TEST_F(HostParamsTest, ProgramsAreAListOfTheBank)
{
  zan::CAudioWrapperVST3ProgramParameter* program = effect->programParameter();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->getProgramCount(), 20u);
  EXPECT_EQ(program->toNormalized(19), 1.0);
  struct Case
  {
    double value;
    int32_t program;
    const char* name;
  };
  const Case cases[] = {
      {0.0, 0, "Warm Hall"}, {1.0 / 19, 1, "Bare Name"}, {0.5, 10, "Program 10"}, {1.0, 19, "Program 19"},
      {0.47, 9, "Program 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(program->programOf(c.value), c.program);
    EXPECT_EQ(textOf(zantest::kProgramId, c.value), c.name);
  }
}

TEST_F(HostParamsTest, AHostProgramSwitchIsNotSentBack)
{
  ASSERT_EQ(effect->setParamNormalized(zantest::kProgramId, 0.5), kResultOk);
  EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), 10);
  EXPECT_NEAR(value(param("time")), 3.5, 1e-12);
  EXPECT_TRUE(callsFor(zantest::kProgramId).empty());
  for (const Call& c : calls())
    EXPECT_NE(c.kind, Call::kProgramListChange);
}

TEST_F(HostParamsTest, AnEditorProgramSwitchIsOneGestureAndAListChange)
{
  const uint32_t registry = listenRegistry();
  ASSERT_EQ(send("set-current-program", {u(registry), u(10)}), "");
  EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), 10);
  EXPECT_EQ(callsFor(zantest::kProgramId),
            (std::vector<Call>{begin(zantest::kProgramId), perform(zantest::kProgramId, 10.0 / 19),
                               end(zantest::kProgramId), listChange(zantest::kProgramId, -1)}));
  EXPECT_EQ(effect->getParamNormalized(zantest::kProgramId), 10.0 / 19);
  // The switch did not come back into the registry as a host switch.
  EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), 10);
}

TEST_F(HostParamsTest, TheUnitAnswers)
{
  IPtr<IUnitInfo> units = queryInterfaceOf<IUnitInfo>(static_cast<IComponent*>(effect));
  ASSERT_TRUE(units);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(utf16(unit.name), "Root");
  EXPECT_EQ(unit.programListId, 999);
  EXPECT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, 999);
  EXPECT_EQ(utf16(list.name), "Programs");
  EXPECT_EQ(list.programCount, 20);
  String128 name{};
  ASSERT_EQ(units->getProgramName(999, 0, name), kResultOk);
  EXPECT_EQ(utf16(name), "Warm Hall");
  ASSERT_EQ(units->getProgramName(999, 1, name), kResultOk);
  EXPECT_EQ(utf16(name), "Bare Name");
  EXPECT_EQ(units->getSelectedUnit(), 0);
  EXPECT_EQ(units->selectUnit(0), kResultOk);

  UnitID byBus = 7;
  const std::pair<const char*, tresult> refused[] = {
      {"getUnitInfo(1)", units->getUnitInfo(1, unit)},
      {"getProgramListInfo(1)", units->getProgramListInfo(1, list)},
      {"getProgramName(1000, 0)", units->getProgramName(1000, 0, name)},
      {"selectUnit(1)", units->selectUnit(1)},
      {"getProgramInfo", units->getProgramInfo(999, 0, "name", name)},
      {"hasProgramPitchNames", units->hasProgramPitchNames(999, 0)},
      {"getProgramPitchName", units->getProgramPitchName(999, 0, 60, name)},
      {"getUnitByBus", units->getUnitByBus(kAudio, kInput, 0, 0, byBus)},
      {"setUnitProgramData", units->setUnitProgramData(999, 0, nullptr)},
  };
  for (const auto& [what, result] : refused)
    EXPECT_EQ(result, kResultFalse) << what;
  EXPECT_EQ(units->getSelectedUnit(), 0);
}

// A host with a run loop in its context and one without (Ardour offers
// none, and with its editor closed nothing else ticks for the effect), both
// answering as Ardour does: every performEdit set back with
// setParamNormalized and sent again as a point in the next block.
class HostDeliveryTest : public zantest::ParamsWorld, public ::testing::WithParamInterface<bool>
{
protected:
  void SetUp() override
  {
    build(20, GetParam());
    // The values as they came (a float would round the programs' values).
    handler->startEcho(effect, zan::CRecordingComponentHandler::EEchoTiming::kInsideEdit,
                       zan::CRecordingComponentHandler::EEchoPrecision::kDouble);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect->setProcessing(1), kResultOk);
    buffers.configure(kSample32, 512, {2}, {2});
  }

  // One block on a thread of its own, as the host's audio thread runs it:
  // the host's echoes, then the given points, all at the block's start.
  void block(const std::vector<std::pair<ParamID, double>>& points)
  {
    IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(64, 4));
    // A round of the host's main thread first, where it answers what it
    // left for later.
    handler->echoToController();
    const int32_t waiting = handler->pendingEchoes();
    ASSERT_EQ(handler->takeEchoChanges(*changes.get()), waiting) << "room for every echo";
    for (const auto& [id, v] : points)
      ASSERT_TRUE(changes->addPoint(id, 0, v));
    std::thread audio([&] { EXPECT_EQ(effect->process(buffers.data(64, changes.get())), kResultOk); });
    audio.join();
  }

  zan::CProcessBuffers buffers;
};

INSTANTIATE_TEST_SUITE_P(RunLoop, HostDeliveryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithRunLoop" : "WithoutRunLoop");
                         });

// The switch as Ardour makes it when its user picks a program: the program
// parameter set on the controller, and the same value as a point in the next
// block. By the time the call returns the host has heard each value the
// switch changed, once, and reads the new program's values; the block
// switches nothing again, and no tick repeats a call.
TEST_P(HostDeliveryTest, AHostProgramSwitchReachesTheHostBeforeItsCallReturns)
{
  const int32_t count = effect->extParamList->count();
  // Every program once, in jumps of 7.
  for (int j = 0; j < 20; ++j) {
    const int k = (5 + 7 * j) % 20;
    SCOPED_TRACE(k);
    std::vector<double> before;
    for (int32_t i = 0; i < count; ++i)
      before.push_back(effect->getParamNormalized(ParamID(i)));
    handler->clear();
    ASSERT_EQ(effect->setParamNormalized(zantest::kProgramId, k / 19.0), kResultOk);
    const std::vector<Call> switched = heard();

    EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), k);
    EXPECT_NEAR(effect->getParamNormalized(zantest::kTimeId), (1.0 + 0.25 * k) / 10.0, 1e-12);
    EXPECT_NEAR(effect->getParamNormalized(zantest::kEQLoId), (6.0 + 0.5 * k) / 24.0, 1e-12);
    EXPECT_NEAR(effect->getParamNormalized(zantest::kEQHiId), (18.0 - 0.5 * k) / 24.0, 1e-12);
    std::map<int64_t, int> performs;
    for (const Call& c : switched) {
      // A host switch is no gesture and changes no program name.
      ASSERT_EQ(c.kind, Call::kPerformEdit);
      ASSERT_GE(c.id, 0);
      ASSERT_LT(c.id, count);
      EXPECT_EQ(++performs[c.id], 1) << "parameter " << c.id << " heard twice";
      EXPECT_EQ(c.value, effect->getParamNormalized(ParamID(c.id))) << c.id;
    }
    for (int32_t i = 0; i < count; ++i) {
      const double now = effect->getParamNormalized(ParamID(i));
      EXPECT_EQ(now, effect->extParamList->at(i)->getNormalized()) << i;
      if (now != before[size_t(i)]) {
        EXPECT_EQ(performs.count(i), 1u) << "parameter " << i << " changed unheard";
      }
    }

    tick();
    block({{zantest::kProgramId, k / 19.0}});
    tick();
    EXPECT_EQ(heard(), switched);
    EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), k);
  }
}

// Follows "eq" with "time" inside process, by its own hand, as a process
// that derives one parameter from another would: what it changes the host
// may hear only from the main thread.
struct TimeFollower : zan::CUpdateListener
{
  void onUpdate(const zan::CUpdate*) override
  {
    if (zan::CAudioThreadScope::active())
      time->setValue(0, this, nullptr, next);
  }
  zan::CAudioParam* time = nullptr;
  double next = 0.0;
};

// What the audio thread leaves for the host reaches it at the host's next
// call into the controller, whichever it is, before the call answers; a
// later tick does not repeat it.
TEST_P(HostDeliveryTest, WhatTheAudioThreadLeavesReachesTheHostAtItsNextControllerCall)
{
  TimeFollower follower;
  follower.time = param("time");
  follower.setNotifier(collector, uint64_t(uintptr_t(param("eq"))));
  String128 text{};
  double answer = 0.0;
  const struct
  {
    const char* call;
    std::function<void()> make;
  } calls[] = {
      {"getParamNormalized", [&] { answer = effect->getParamNormalized(zantest::kTimeId); }},
      {"setParamNormalized", [&] { (void)effect->setParamNormalized(zantest::kBypassId, 1.0); }},
      {"getParamStringByValue", [&] { (void)effect->getParamStringByValue(zantest::kTimeId, 0.5, text); }},
      {"getParameterCount", [&] { (void)effect->getParameterCount(); }},
      {"getProgramName", [&] { (void)effect->getProgramName(999, 3, text); }},
      {"getState", [&] {
         IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
         EXPECT_EQ(effect->getState(stream.get()), kResultOk);
       }},
  };
  double time = 1.0;
  for (const auto& row : calls) {
    SCOPED_TRACE(row.call);
    time += 1.0;
    follower.next = time;
    handler->clear();
    block({{zantest::kEQLoId, time / 20.0}});
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(collector->hasPendingHostNotifications());

    row.make();
    const std::vector<Call> told = heard();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, Call::kPerformEdit);
    EXPECT_EQ(told[0].id, zantest::kTimeId);
    EXPECT_NEAR(told[0].value, time / 10.0, 1e-12);
    EXPECT_EQ(effect->getParamNormalized(zantest::kTimeId), told[0].value);
    tick();
    EXPECT_EQ(heard(), told);
  }
  // The call read the value it had just told the host.
  EXPECT_NEAR(answer, 2.0 / 10.0, 1e-12);
  follower.detach();
}

// Without a factory bank the registry has its one default program: every
// value is program 0 and nothing divides by zero.
class OneProgramTest : public zantest::ParamsWorld
{
protected:
  void SetUp() override { build(0); }
};

TEST_F(OneProgramTest, EveryValueIsProgramZero)
{
  zan::CAudioWrapperVST3ProgramParameter* program = effect->programParameter();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->getProgramCount(), 1u);
  EXPECT_EQ(program->getInfo().stepCount, 0);
  for (double v : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(program->toPlain(v), 0.0);
    EXPECT_EQ(program->programOf(v), 0);
  }
  EXPECT_EQ(program->toNormalized(0), 0.0);
  EXPECT_EQ(program->toNormalized(3), 0.0);
  ASSERT_EQ(effect->setParamNormalized(zantest::kProgramId, 1.0), kResultOk);
  EXPECT_EQ(effect->paramRegistry->getCurrentProgram(), 0);
  String128 name{};
  ASSERT_EQ(effect->getProgramName(999, 0, name), kResultOk);
  EXPECT_EQ(utf16(name), "Default");
  ProgramListInfo list{};
  ASSERT_EQ(effect->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.programCount, 1);
}

} // namespace
