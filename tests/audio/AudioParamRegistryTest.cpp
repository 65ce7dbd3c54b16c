// The parameter registry: configuration and binding, start-up, applying and
// capturing states, programs and their names, presets, banks, the default
// and shadow presets, and what a bad blob may not leave behind.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "tests/audio/ParamRegistryTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zan::CAudioParam;
using zan::CAudioParamRegistry;
using zan::CAudioPreset;
using zan::CAudioPresetBank;
using zan::CByteBuffer;
using zantest::firstLine;
using zantest::floatBlob;
using zantest::Stored;
using zantest::text;

// Configuration and binding ---------------------------------------------------------------------

class RegistryConfigTest : public zantest::RegistryWorld
{
};

// A remap string is split at spaces into pieces, and each piece must contain exactly one '=';
// "extra" has none, "a=b=c" has two, while doubled spaces and an empty string report nothing.
TEST_F(RegistryConfigTest, RemapPiecesNeedExactlyOneEqualsSign)
{
  struct Case
  {
    const char* remap;
    const char* expected;
  };
  const Case cases[] = {
      {"plugin=audio extra", "Invalid remapping string 'plugin=audio extra' defined."},
      {"a=b=c", "Invalid remapping string 'a=b=c' defined."},
      {"plugin=audio  other=x", ""},
      {"", ""},
  };
  // Each case makes its own registry, named r0, r1 and so on.
  int n = 0;
  for (const Case& c : cases) {
    zan::CError* report = nullptr;
    const std::string name = "r" + std::to_string(n++);
    makeRegistry(name.c_str(), {{"hierarchy", "plugin.x"}, {"def-name-remap", c.remap},
                                {"param-collector", "^param-collector"}},
                 &report);
    EXPECT_EQ(firstLine(report), c.expected) << c.remap;
  }
}

// Only the hierarchy is given, with no param-collector attribute, and init must report an error.
TEST_F(RegistryConfigTest, MissingCollectorFailsInit)
{
  zan::CError* report = nullptr;
  makeRegistry("r", {{"hierarchy", "plugin.x"}}, &report);
  EXPECT_NE(firstLine(report), "");
}

// The bank record is cut 20 bytes before its end, inside the second of three presets; no file, a
// missing file and this cut file must all fall back to one program.
TEST_F(RegistryConfigTest, WithoutAWholeFactoryBankTheMasterHasOneDefaultProgram)
{
  CAudioPresetBank bank;
  for (const char* name : {"tbqz:A", "tbqz:B", "tbqz:C"})
    bank.addPresetCopy(preset(name, {{"time", 1}}));
  const CByteBuffer whole = recordOf(bank);
  // Cut inside the second preset: the first one was read already.
  embedBank("Cut.cbf", bank, whole.size() - 20);
  // The registry name is "m" plus the file name, so each pass makes a new one.
  for (const char* file : {"", "NoSuchBank.cbf", "Cut.cbf"}) {
    CAudioParamRegistry* r = makeRegistry(("m" + std::string(file)).c_str(), masterAttrs(file));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getProgramCount(), 1) << file;
    EXPECT_EQ(text(r->getProgramName(0)), "tbqz:Default") << file;
    zan::CStringArray names;
    EXPECT_EQ(r->getPresetNames(false, names), 0);
    EXPECT_EQ(names.count(), 1);
  }
}

// Binding accepts a slot only with a non-empty name below "plugin.modMain."; the prefix itself, a
// bare trailing dot or a sibling such as modMainX are refused.
TEST_F(RegistryConfigTest, ClaimsSlotsStrictlyBelowItsHierarchy)
{
  CAudioParamRegistry* r = makeRegistry("m", masterAttrs(""));
  CAudioParam* p = collector->findParam("probe");
  EXPECT_FALSE(r->bindParam("plugin.modMain", p));
  EXPECT_FALSE(r->bindParam("plugin.modMain.", p));
  EXPECT_FALSE(r->bindParam("plugin.modMainX.a", p));
  EXPECT_TRUE(r->bindParam("plugin.modMain.a", p));
}

// Registries are found by their full name, and the enumerated sel registry claims depth even
// though it also lies below the master's hierarchy.
TEST_F(RegistryConfigTest, CollectorOrdersRegistriesByPrefixAndEnumeratedOnesClaimFirst)
{
  CAudioParam* depth = param("plugin.modMain.sel-params.depth", "0", Stored::kStorable);
  CAudioParam* time = param("plugin.modMain.time", "0", Stored::kStorable);
  CAudioParamRegistry* sub =
      makeRegistry("sub", {{"hierarchy", "plugin.modMain.sub-params"}, {"param-collector", "^param-collector"}});
  CAudioParamRegistry* sel = makeRegistry("sel", {{"hierarchy", "plugin.modMain.sel-params"},
                                                  {"is-enumerated", "true"},
                                                  {"param-collector", "^param-collector"}});
  CAudioParamRegistry* master = makeRegistry("master", masterAttrs(""));
  EXPECT_EQ(collector->findRegistry(master->getFullName()), master);
  EXPECT_EQ(collector->findRegistry(sel->getFullName()), sel);
  EXPECT_EQ(collector->findRegistry("plugin.nothing"), nullptr);

  edit(depth, 3);
  edit(time, 4);
  // The edits come before binding, so the captures below show which registry took which slot.
  collector->bindAllParams();
  // The master's state holds time, not the enumerated registry's depth.
  CAudioPreset captured;
  master->capturePreset(captured, -1);
  EXPECT_NE(captured.findEntry("time"), nullptr);
  // Entry keys are relative to the claiming registry's hierarchy: "time" for the master and
  // "depth" for sel, so the master holds no "sel-params.depth".
  EXPECT_EQ(captured.findEntry("sel-params.depth"), nullptr);
  sel->capturePreset(captured, -1);
  EXPECT_NE(captured.findEntry("depth"), nullptr);
  // A slot made after the start-up step is offered at once.
  CAudioParam* late = param("plugin.modMain.sub-params.late", "0", Stored::kStorable);
  edit(late, 1);
  sub->capturePreset(captured, -1);
  EXPECT_NE(captured.findEntry("late"), nullptr);

  // Detaching a registry's listeners also removes it from the collector's lookup.
  sub->detachListeners();
  EXPECT_EQ(collector->findRegistry(sub->getFullName()), nullptr);
}

// A master registry over four parameters and a factory bank -------------------------------------

class MasterRegistryTest : public zantest::RegistryWorld
{
protected:
  void SetUp() override
  {
    zantest::RegistryWorld::SetUp();
    // The definition defaults, 1 for time and 2 for size, are what later tests tell apart from the
    // factory programs' values.
    time = param("plugin.modMain.time", "1", Stored::kStorable);
    size = param("plugin.modMain.size", "2", Stored::kStorable);
    // Persistent: the tests below expect it to keep its value across editor-side activations.
    bypass = param("plugin.modMain.bypass-enable", "0", Stored::kPersistent);
    // Storable, as program name changes are undo steps.
    name = param("plugin.modMain.preset-name", "Init", Stored::kStorable, zan::kParamString);
    // Neither storable nor persistent, so it takes part in no preset.
    instance = param("plugin.modMain.instance-name", "inst", Stored::kNone, zan::kParamString);
  }

  // Programs "tbqz:P<i>" (2: "tbqz:Warm Hall") with time 10 + i, size 20 + i
  // and bypass-enable 1.
  static void factory(CAudioPresetBank& bank, int programs)
  {
    bank.setName("Test ROM");
    for (int i = 0; i < programs; ++i) {
      // For example i = 3 gives "tbqz:P3" with time 13 and size 23, and every program sets
      // bypass-enable to 1.
      const std::string n = i == 0 ? "tbqz:Default" : i == 2 ? "tbqz:Warm Hall" : "tbqz:P" + std::to_string(i);
      bank.addPresetCopy(preset(n.c_str(), {{"time", 10 + i}, {"size", 20 + i}, {"bypass-enable", 1}}));
    }
  }

  void start(int programs = 4)
  {
    CAudioPresetBank bank;
    factory(bank, programs);
    embedBank("TestFactory.cbf", bank);
    startWith("TestFactory.cbf");
  }

  // The sub-block after binding lets the audio side take the start-up values, which the tests read
  // through audioValue.
  void startWith(const char* file)
  {
    master = makeRegistry("param-registry", masterAttrs(file));
    ASSERT_NE(master, nullptr);
    collector->bindAllParams();
    runSubBlock();
  }

  // Reads element 0 of group 0 of the name parameter, which the tests expect to show the program
  // name without its "tbqz:" part.
  std::string presetName() { return text(name->getString(0, 0)); }

  // Captures the current state the way a host would ask for it; the error report must be empty.
  CByteBuffer hostState()
  {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(master->acquirePreset(false, -1, -1, out)), "");
    return zantest::bufferOf(out);
  }

  CAudioParam* time = nullptr;
  CAudioParam* size = nullptr;
  CAudioParam* bypass = nullptr;
  CAudioParam* name = nullptr;
  CAudioParam* instance = nullptr;
  CAudioParamRegistry* master = nullptr;
};

// The instance name is changed before start-up, and start-up must bring it back to its definition
// value "inst".
TEST_F(MasterRegistryTest, StartUpMakesProgramZeroLiveAndTheDefaultsOfMasterReset)
{
  zan::CAudioParamChangeContext context;
  instance->setString(0, 0, "renamed", nullptr, nullptr, &context);
  start();
  EXPECT_EQ(master->getProgramCount(), 4);
  EXPECT_EQ(value(time), 10);
  EXPECT_EQ(value(size), 20);
  EXPECT_EQ(value(bypass), 1); // persistent ones too
  EXPECT_EQ(audioValue(time), 10);
  EXPECT_EQ(text(instance->getString(0, 0)), "inst");

  edit(time, 5);
  edit(size, 6);
  zan::CAudioParamChangeContext none;
  name->setString(0, 0, "Mine", nullptr, nullptr, &none);
  // The reset returns to program 0's values (time 10, size 20, bypass 1), not to the definitions,
  // and takes the name "Default" from program 0.
  master->activateDefaultPreset();
  EXPECT_EQ(value(time), 10); // program 0's value, not the definition's 1
  EXPECT_EQ(value(size), 20);
  EXPECT_EQ(value(bypass), 1); // its definition default would be 0
  EXPECT_EQ(presetName(), "Default"); // program 0's name became its default
  EXPECT_EQ(history().back(), "Master reset");
  runSubBlock();
  EXPECT_EQ(audioValue(size), 20);
  // One step undoes the whole reset.
  undo->setHistoryPos(int32_t(history().size()) - 1, true);
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(value(size), 6);
}

TEST_F(MasterRegistryTest, ActivatedStatesResetWhatTheyLackAndPersistentOnesOnlyFromTheHost)
{
  start();
  zantest::FakeRoutingProvider routing;
  // The fake provider counts calls; one editor activation below must make exactly one.
  master->setRoutingInfoProvider(&routing);
  edit(time, 5);
  edit(size, 6);
  bypass->setValue(0, nullptr, nullptr, 0.5);

  // From the editor: persistent parameters stay.
  ASSERT_EQ(firstLine(activate(master, recordOf(preset("tbqz:Partial", {{"time", 7}})), false)), "");
  EXPECT_EQ(value(time), 7);
  EXPECT_EQ(value(size), 20); // the default program 0 gave it
  EXPECT_EQ(value(bypass), 0.5);
  EXPECT_EQ(text(master->getCurrentProgramName()), "tbqz:Partial");
  EXPECT_EQ(presetName(), "Partial");
  EXPECT_EQ(history().back(), "Master preset activate");
  EXPECT_EQ(routing.calls, 1);

  // The host's state: a persistent parameter it lacks is reset too.
  ASSERT_EQ(firstLine(activate(master, recordOf(preset("tbqz:Host", {{"time", 8}})), true)), "");
  EXPECT_EQ(value(bypass), 0);

  // A group of its own gets a label naming the group from 1.
  ASSERT_EQ(firstLine(activate(master, recordOf(preset("tbqz:G", {{"time", 9}})), false, 1)), "");
  EXPECT_EQ(history().back(), "Master preset activate (2)");
  master->setRoutingInfoProvider(nullptr);
}

TEST_F(MasterRegistryTest, RefusedPresetsChangeNothing)
{
  start();
  edit(time, 5);
  const std::vector<std::string> before = history();
  const std::string programName = text(master->getCurrentProgramName());

  CAudioPreset cut = preset("tbqz:Cut", {{"size", 33}});
  CByteBuffer blob = floatBlob("plugin.modMain.time", {44});
  // Six bytes are cut from the end of the blob, so reading the "time" entry fails after "size"
  // would already have been read.
  blob = zantest::cutBytes(blob, blob.size() - 6); // inside the storage record
  cut.findOrAddEntry("time")->value = blob;

  struct Case
  {
    const char* what;
    CByteBuffer record;
    const char* report; // first line, or "" for any
  };
  // The part before the colon must be exactly "tbqz": another id, no prefix at all or a longer
  // "tbqzz" are all refused as incompatible.
  const Case cases[] = {
      {"foreign", recordOf(preset("xxxx:Foo", {{"time", 3}})), "Incompatible preset."},
      {"no prefix", recordOf(preset("Foo", {{"time", 3}})), "Incompatible preset."},
      {"longer id", recordOf(preset("tbqzz:Foo", {{"time", 3}})), "Incompatible preset."},
      {"cut blob", recordOf(cut), ""},
  };
  for (const Case& c : cases) {
    const std::string report = firstLine(activate(master, c.record, true));
    // An empty expected report means any non-empty report is accepted.
    if (*c.report)
      EXPECT_EQ(report, c.report) << c.what;
    else
      EXPECT_NE(report, "") << c.what;
    EXPECT_EQ(value(time), 5) << c.what;
    EXPECT_EQ(value(size), 20) << c.what; // applied before "time" in key order, were it not refused
    EXPECT_EQ(text(master->getCurrentProgramName()), programName) << c.what;
    // A refused preset also adds no undo step.
    EXPECT_EQ(history(), before) << c.what;
  }
}

TEST_F(MasterRegistryTest, HostStateRoundTripsThroughAcquireAndActivate)
{
  start();
  edit(time, 5);
  bypass->setValue(0, nullptr, nullptr, 0.25);
  // The captured host state holds time 5 and bypass 0.25, and activating it later must restore
  // both.
  const CByteBuffer state = hostState();
  edit(time, 6);
  bypass->setValue(0, nullptr, nullptr, 0);
  ASSERT_EQ(firstLine(activate(master, state, true)), "");
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(value(bypass), 0.25);

  zan::CWriteSeqBuffer out;
  // With true the index names a factory program, so -1 is refused, and 4 is past the four programs
  // with either flag.
  EXPECT_EQ(firstLine(master->acquirePreset(true, -1, -1, out)), "Invalid preset index -1 specified.");
  EXPECT_EQ(firstLine(master->acquirePreset(true, 4, -1, out)), "Invalid preset index 4 specified.");
  EXPECT_EQ(firstLine(master->acquirePreset(false, 4, -1, out)), "Invalid preset index 4 specified.");
  // Failing calls leave the output buffer empty.
  EXPECT_EQ(out.getSize(), 0u);
  // Program 2 is read back as a preset and must carry its factory name.
  ASSERT_EQ(firstLine(master->acquirePreset(true, 2, -1, out)), "");
  const CByteBuffer bytes = zantest::bufferOf(out);
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  CAudioPreset read;
  ASSERT_EQ(firstLine(read.load(reader)), "");
  EXPECT_EQ(text(read.getName()), "tbqz:Warm Hall");
}

TEST_F(MasterRegistryTest, EntriesForMissingSlotsMakeThemAndBindThroughTheRemap)
{
  // A definition named "late" is added under shared.audio.modMain before start-up, so an entry for
  // it can make a working slot.
  zan::CObject* modMain = add(add(shared, "audio"), "modMain");
  zan::CObject* def = nullptr;
  ASSERT_EQ(firstLine(modMain->addChild(def, "audio:param", "late", false)), "");
  for (auto a : {std::make_pair("element-size", "1"), std::make_pair("converter", "shared::real"),
                 std::make_pair("min-values", "0"), std::make_pair("max-values", "100"),
                 std::make_pair("def-values", "1"), std::make_pair("is-storable", "true")})
    set(def, a.first, a.second, false);
  ASSERT_EQ(firstLine(def->init()), "");
  start();

  // "late" has a definition and ends with info and value 42; "ghost" has none, so its slot stays
  // without info.
  ASSERT_EQ(firstLine(activate(master, recordOf(preset("tbqz:X", {{"late", 42}, {"ghost", 7}})), false)), "");
  CAudioParam* late = collector->findParam("plugin.modMain.late");
  ASSERT_NE(late->getInfo(), nullptr);
  EXPECT_EQ(value(late), 42);
  EXPECT_EQ(collector->findParam("plugin.modMain.ghost")->getInfo(), nullptr);
  CAudioPreset captured;
  master->capturePreset(captured, -1);
  EXPECT_NE(captured.findEntry("late"), nullptr);
  // A slot without info is left out of captured presets.
  EXPECT_EQ(captured.findEntry("ghost"), nullptr);
}

// Programs ---------------------------------------------------------------------------------------

TEST_F(MasterRegistryTest, SwitchesOutsideTheProgramsOrOntoTheCurrentOneDoNothing)
{
  start();
  zantest::RegistryRecorder seen(master);
  edit(time, 5);
  // 0 is the current program and -1, 4 and 100 lie outside the four, so none of them switches,
  // notifies or touches the values.
  for (int32_t index : {0, -1, 4, 100}) {
    master->setCurrentProgram(index, this);
    EXPECT_EQ(master->getCurrentProgram(), 0) << index;
  }
  EXPECT_TRUE(seen.senders.empty());
  EXPECT_EQ(value(time), 5);
  // The single history step is the edit above.
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(MasterRegistryTest, EachProgramKeepsItsStateAndItsUndoHistory)
{
  start();
  zantest::RegistryRecorder seen(master);
  edit(time, 5, "on zero");
  // Switching loads program 2's factory values (time 12, bypass 1) and shows its own history,
  // empty at this point.
  master->setCurrentProgram(2, this);
  EXPECT_EQ(master->getCurrentProgram(), 2);
  EXPECT_EQ(value(time), 12);
  EXPECT_EQ(value(bypass), 1);
  EXPECT_EQ(presetName(), "Warm Hall");
  EXPECT_TRUE(history().empty());
  ASSERT_FALSE(seen.senders.empty());
  // The registry's notification passes on the sender given to setCurrentProgram.
  EXPECT_EQ(seen.senders.back(), this);
  runSubBlock();
  EXPECT_EQ(audioValue(time), 12);

  // This edit goes into program 2's history, and program 0's "on zero" comes back with it on the
  // switch below.
  edit(time, 6, "on two");
  master->setCurrentProgram(0, this);
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(presetName(), "Default");
  EXPECT_EQ(history(), std::vector<std::string>{"on zero"});
  master->setCurrentProgram(2, this);
  EXPECT_EQ(value(time), 6);
  EXPECT_EQ(history(), std::vector<std::string>{"on two"});
}

TEST_F(MasterRegistryTest, RenamingAndTheNameParameterFollowEachOther)
{
  start();
  master->setCurrentProgram(1, this);
  zantest::RegistryRecorder seen(master);

  // Renaming a program other than the current one changes only its stored name: the name parameter
  // still shows P1 and no undo step is made.
  master->renamePreset(2, "Room", this);
  EXPECT_EQ(text(master->getProgramName(2)), "tbqz:Room");
  EXPECT_EQ(presetName(), "P1");
  EXPECT_EQ(seen.senders.size(), 1u);
  EXPECT_TRUE(history().empty());

  // Renaming the current program also sets the name parameter, which as a storable parameter
  // records an undo step.
  master->renamePreset(1, "Mine", this);
  EXPECT_EQ(text(master->getProgramName(1)), "tbqz:Mine");
  EXPECT_EQ(presetName(), "Mine");
  EXPECT_EQ(history(), std::vector<std::string>{"Program name change"});

  // Undo moves the parameter back; the program name follows.
  undo->setHistoryPos(0, true);
  EXPECT_EQ(presetName(), "P1");
  EXPECT_EQ(text(master->getCurrentProgramName()), "tbqz:P1");

  // A name typed by the user.
  zan::CAudioParamChangeContext none;
  // A name written into the parameter goes the other way and renames the current program, with
  // "tbqz:" put in front.
  name->setString(0, 0, "Typed", this, nullptr, &none);
  EXPECT_EQ(text(master->getCurrentProgramName()), "tbqz:Typed");
  // Indexes outside the four programs are ignored, so program 3 keeps its name.
  master->renamePreset(7, "Nowhere", this);
  master->renamePreset(-1, "Nowhere", this);
  EXPECT_EQ(text(master->getProgramName(3)), "tbqz:P3");
}

TEST_F(MasterRegistryTest, AProgramNameWithoutColonShowsWhole)
{
  CAudioPresetBank bank;
  factory(bank, 2);
  // Without a colon, nothing is taken off the front of the name.
  bank.getPreset(1).setName("NoColon");
  embedBank("TestFactory.cbf", bank);
  startWith("TestFactory.cbf");
  master->setCurrentProgram(1, this);
  EXPECT_EQ(presetName(), "NoColon");
}

// Banks ------------------------------------------------------------------------------------------

class MasterBankTest : public MasterRegistryTest
{
protected:
  // Five presets named "tbqz:New<i>" with time 100 + i, without bypass-enable.
  static CByteBuffer smallBank()
  {
    CAudioPresetBank bank;
    for (int i = 0; i < 5; ++i)
      bank.addPresetCopy(preset(("tbqz:New" + std::to_string(i)).c_str(), {{"time", 100 + i}}));
    return recordOf(bank);
  }

  // The persistent flag defaults to true, so the bank counts as coming from the host.
  zan::CError* activateBank(const CByteBuffer& record, bool persistent = true)
  {
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    return master->activateBank(reader, persistent);
  }
};

// Eighteen programs, with program 7 current: the five-preset bank replaces programs 0 to 4 only
// and leaves 7's edited time and history alone.
TEST_F(MasterBankTest, ABankOutsideTheCurrentProgramOnlyReplacesPrograms)
{
  start(18);
  master->setCurrentProgram(7, this);
  edit(time, 5);
  zantest::RegistryRecorder seen(master);
  ASSERT_EQ(firstLine(activateBank(smallBank())), "");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(text(master->getProgramName(i)), "tbqz:New" + std::to_string(i));
  for (int i = 5; i < 18; ++i)
    EXPECT_EQ(text(master->getProgramName(i)), "tbqz:P" + std::to_string(i));
  EXPECT_EQ(master->getProgramCount(), 18);
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(history().size(), 1u);
  ASSERT_EQ(seen.senders.size(), 1u);
  // The single notification comes from the master itself, not from the test.
  EXPECT_EQ(seen.senders[0], master);

  // Program 3 now loads New3's time of 103 with an empty history.
  master->setCurrentProgram(3, this);
  EXPECT_EQ(value(time), 103);
  EXPECT_TRUE(history().empty());
}

// Program 2 lies inside the five replaced ones, so New2 is applied at once: time 102, and the
// host-side bypass, absent from the bank, is reset.
TEST_F(MasterBankTest, ABankOverTheCurrentProgramAppliesItAndEmptiesItsHistory)
{
  start(18);
  master->setCurrentProgram(2, this);
  edit(time, 5);
  ASSERT_EQ(firstLine(activateBank(smallBank())), "");
  EXPECT_EQ(value(time), 102);
  EXPECT_EQ(value(bypass), 0); // the host's bank includes persistent parameters
  EXPECT_EQ(presetName(), "New2");
  EXPECT_TRUE(history().empty());
}

TEST_F(MasterBankTest, RefusedBanksChangeNothing)
{
  start(18);
  CAudioPresetBank foreign;
  foreign.addPresetCopy(preset("tbqz:Fine", {{"time", 1}}));
  foreign.addPresetCopy(preset("xxxx:Other", {{"time", 1}}));
  CAudioPresetBank cut;
  cut.addPresetCopy(preset("tbqz:Fine", {{"time", 1}}));
  CAudioPreset& bad = *cut.addPresetCopy(preset("tbqz:Bad", {{"size", 1}}));
  CByteBuffer blob = floatBlob("plugin.modMain.time", {44});
  // The second preset's time blob is three bytes short, so loading fails after the first preset
  // was read.
  blob = zantest::cutBytes(blob, blob.size() - 3);
  bad.findOrAddEntry("time")->value = blob;

  EXPECT_EQ(firstLine(activateBank(recordOf(foreign))), "Incompatible bank.");
  EXPECT_NE(firstLine(activateBank(recordOf(cut))), "");
  CByteBuffer truncated = recordOf(cut);
  // Cut at half its size, the bank record ends inside its presets.
  truncated = zantest::cutBytes(truncated, truncated.size() / 2);
  EXPECT_NE(firstLine(activateBank(truncated)), "");
  // Each refused bank leaves the factory programs and the live time as they were.
  EXPECT_EQ(text(master->getProgramName(0)), "tbqz:Default");
  EXPECT_EQ(text(master->getProgramName(1)), "tbqz:P1");
  EXPECT_EQ(value(time), 10);
}

// Program 1 is current and edited; the acquired bank must hold bypass 0.75 in all three programs,
// not just the current one.
TEST_F(MasterBankTest, AcquiredBanksCarryTheLivePersistentValueInEveryProgram)
{
  start(3);
  master->setCurrentProgram(1, this);
  edit(time, 5);
  bypass->setValue(0, nullptr, nullptr, 0.75);
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(firstLine(master->acquireBank(false, out)), "");
  const CByteBuffer bytes = zantest::bufferOf(out);
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  CAudioPresetBank bank;
  ASSERT_EQ(firstLine(bank.load(reader)), "");
  ASSERT_EQ(bank.getPresetCount(), 3);
  const CByteBuffer live = floatBlob("plugin.modMain.bypass-enable", {0.75});
  for (int i = 0; i < 3; ++i) {
    const auto* entry = bank.getPreset(i).findEntry("bypass-enable");
    ASSERT_NE(entry, nullptr) << i;
    // Compares the blobs byte by byte through std::string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->value.data()), entry->value.size()),
              std::string(reinterpret_cast<const char*>(live.data()), live.size()))
        << i;
  }
  // Only the size is compared: program 1's time entry has the size of a blob holding 5.
  EXPECT_EQ(bank.getPreset(1).findEntry("time")->value.size(), floatBlob("plugin.modMain.time", {5}).size());

  CAudioParamRegistry* sub =
      makeRegistry("sub", {{"hierarchy", "plugin.modMain.sub"}, {"param-collector", "^param-collector"}});
  // acquireBank on a registry that is not the master reports an error.
  EXPECT_EQ(firstLine(sub->acquireBank(false, out)), "Acquiring bank in a non-master registry is an error.");
}

// A/B --------------------------------------------------------------------------------------------

TEST_F(MasterRegistryTest, ShadowExchangeTogglesTwoStatesWithTheirOwnHistories)
{
  start();
  edit(time, 5, "a1");
  // The first exchange shows the same time of 5 and history "a1".
  master->exchangeShadowPreset();
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(history(), std::vector<std::string>{"a1"});

  edit(time, 6, "b1");
  // Exchanging swaps the live state with the shadow, each keeping its own history: 6 with a1 and
  // b1 goes aside, 5 with a1 comes back.
  master->exchangeShadowPreset();
  EXPECT_EQ(value(time), 5);
  EXPECT_EQ(history(), std::vector<std::string>{"a1"});
  master->exchangeShadowPreset();
  EXPECT_EQ(value(time), 6);
  EXPECT_EQ(history(), (std::vector<std::string>{"a1", "b1"}));

  // Updating copies the live state (6, a1 and b1) into the shadow, so after c1 the exchange
  // returns to 6.
  master->updateShadowPreset();
  edit(time, 7, "c1");
  master->exchangeShadowPreset();
  EXPECT_EQ(value(time), 6);
  EXPECT_EQ(history(), (std::vector<std::string>{"a1", "b1"}));
}

// Bad blobs, defaults ----------------------------------------------------------------------------

TEST_F(MasterRegistryTest, ASwitchOntoABrokenProgramStillReachesTheAudioSideAndEndsItsUpdate)
{
  CAudioPresetBank bank;
  factory(bank, 2);
  CAudioPreset& broken = bank.getPreset(1);
  // In program 1, size 99 comes before a time blob cut five bytes short.
  broken.findOrAddEntry("size")->value = floatBlob("plugin.modMain.size", {99});
  CByteBuffer blob = floatBlob("plugin.modMain.time", {44});
  blob = zantest::cutBytes(blob, blob.size() - 5);
  broken.findOrAddEntry("time")->value = blob;
  embedBank("TestFactory.cbf", bank);
  startWith("TestFactory.cbf");

  master->setCurrentProgram(1, this);
  EXPECT_EQ(value(size), 99); // applied before the failing entry
  runSubBlock();
  // Despite the failure, the sub-block gives the audio side the same values as the editor side.
  EXPECT_EQ(audioValue(size), value(size));
  EXPECT_EQ(audioValue(time), value(time));

  // No registry operation is left open: a host notification is delivered
  // when the next parameter lock ends.
  zantest::FakeHostBridge host;
  {
    // The notification is posted while a parameter lock is held and is expected to be delivered
    // once when that lock ends.
    zan::CAudioParamLock lock(time, nullptr);
    collector->postHostNotification(&host, 3, 0.5);
  }
  EXPECT_EQ(host.edits.size(), 1u);
}

TEST_F(MasterRegistryTest, OnlyACompatibleStoredDefaultEntersProgramZero)
{
  struct Case
  {
    const char* stored;
    const char* programName;
    double time;
  };
  const Case cases[] = {{"tbqz:Mine", "tbqz:Mine", 3}, {"xxxx:Foreign", "tbqz:Default", 10}};
  CAudioPresetBank bank;
  factory(bank, 2);
  embedBank("TestFactory.cbf", bank);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The stored default goes under the "default-preset" name and the preset id; only the
    // compatible "tbqz:Mine" replaces program 0, while "xxxx:Foreign" leaves "tbqz:Default".
    zan::gAppDataLocal->writeData("default-preset", recordOf(preset(c.stored, {{"time", 3}})), nullptr,
                                  zan::kAppDataPresetId);
    const bool last = &c == &cases[1];
    // Each case makes its own registry, named a or b.
    CAudioParamRegistry* r = makeRegistry(last ? "b" : "a", masterAttrs());
    EXPECT_EQ(text(r->getProgramName(0)), c.programName);
    if (last) {
      // The host state saved afterwards still loads.
      master = r;
      collector->bindAllParams();
      EXPECT_EQ(value(time), c.time);
      // The host state captured from the registry that ignored the foreign default must still
      // activate.
      EXPECT_EQ(firstLine(activate(master, hostState(), true)), "");
    }
  }
}

TEST_F(MasterRegistryTest, SetDefaultPresetChangesWhatMasterResetReturnsTo)
{
  start();
  // Loads a one-entry preset as the new default through a reader over its record.
  auto setDefault = [&](const char* n, double t) {
    const CByteBuffer record = recordOf(preset(n, {{"time", t}}));
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    master->setDefaultPreset(reader);
  };
  // A foreign default is ignored, so the reset still returns to program 0's time of 10.
  setDefault("xxxx:Foreign", 3);
  master->activateDefaultPreset();
  EXPECT_EQ(value(time), 10);
  setDefault("tbqz:Mine", 4);
  EXPECT_EQ(value(time), 10); // only the defaults change
  master->activateDefaultPreset();
  EXPECT_EQ(value(time), 4);
}

// Sub-registries: preset names marked by user edits --------------------------------------------

TEST_F(MasterRegistryTest, UserEditsMarkTheSubRegistryPresetName)
{
  // depth is storable, while shown is stored in no preset; only edits of stored parameters mark
  // the name.
  CAudioParam* depth = param("plugin.modMain.mode-params.depth", "0", Stored::kStorable);
  CAudioParam* shown = param("plugin.modMain.mode-params.shown", "0", Stored::kNone);
  CAudioParam* modeName = param("plugin.modMain.mode-params.mode-name", "Hall", Stored::kNone, zan::kParamString);
  // The id 25w3A prefixes this registry's preset names, and preset-naming gives its undo labels.
  CAudioParamRegistry* mode = makeRegistry("mode", {{"hierarchy", "plugin.modMain.mode-params"},
                                                    {"id", "25w3A"},
                                                    {"param-collector", "^param-collector"},
                                                    {"param-undo", "^interface-base"},
                                                    {"preset-naming", "Reverb mode preset"},
                                                    {"preset-name-param", "plugin.modMain.mode-params.mode-name"}});
  start();

  zan::CAudioParamUndoData* entry = zan::CAudioParamUndoData::create("edit", false, -1);
  {
    zan::CAudioParamLock lock(shown, nullptr);
    // shown is not stored, so the mark leaves "Hall".
    shown->markPresetNameUser(&lock, 0, entry);
  }
  EXPECT_EQ(text(modeName->getString(0, 0)), "Hall"); // not stored: no mark
  {
    zan::CAudioParamLock lock(depth, nullptr);
    // depth is stored, so the mark sets the name parameter to "User".
    depth->markPresetNameUser(&lock, 0, entry);
  }
  EXPECT_EQ(text(modeName->getString(0, 0)), "User");
  // The name parameter is not storable, so the mark adds no snapshot to the undo entry.
  EXPECT_TRUE(entry->hasSnapshots() == false); // the name parameter is not storable
  zan::CAudioParamUndoData::destroy(entry);

  // The sub-registry's own presets are named after its name parameter.
  CAudioPreset captured;
  mode->capturePreset(captured, -1);
  // The captured name joins the registry id and the name parameter's value.
  EXPECT_EQ(text(captured.getName()), "25w3A:User");
  ASSERT_EQ(firstLine(activate(mode, recordOf(preset("25w3A:Plate", {})), false)), "");
  // The undo label comes from the preset-naming attribute.
  EXPECT_EQ(history().back(), "Reverb mode preset activate");
}

// Selection and routing ------------------------------------------------------------------------

TEST_F(RegistryConfigTest, ASelectorParameterAppliesTheStoredPresetItChooses)
{
  CAudioParam* level = param("plugin.modMain.sel-params.level", "0", Stored::kStorable);
  // The stored bank list: a count, then one bank of four presets.
  CAudioPresetBank bank;
  for (int i = 0; i < 4; ++i)
    bank.addPresetCopy(preset(("sel:S" + std::to_string(i)).c_str(), {{"level", 0}}));
  // Preset Si sets level to 10 × i, so S3 gives 30.
  for (int i = 0; i < 4; ++i)
    bank.getPreset(i).findOrAddEntry("level")->value = floatBlob("plugin.modMain.sel-params.level", {10.0 * i});
  zan::CWriteSeqBuffer out;
  // The stored list is a count of 1 followed by one saved bank, written under the list id.
  ASSERT_EQ(firstLine(out.writeValue(uint32_t(1))), "");
  ASSERT_EQ(firstLine(bank.save(out)), "");
  const CByteBuffer list = zantest::bufferOf(out);
  zan::gAppDataLocal->writeData("sel-list", list, nullptr, zan::kAppDataListId);
  makeRegistry("sel", {{"hierarchy", "plugin.modMain.sel-params"},
                       {"is-enumerated", "true"},
                       {"store-name", "sel-list"},
                       {"param-collector", "^param-collector"}});
  collector->bindAllParams();

  // The info is kept alive in infos for as long as the selector uses it.
  zan::CAudioParamInfo& info = *infos.emplace_back(std::make_unique<zan::CAudioParamInfo>());
  describe(info, 1, "0");
  // The "^sel" link makes the parameter the selector of the sel registry, checked below.
  info.setNames("selector", "plugin.selector", "^sel");
  CAudioParam* selector = collector->findParam("plugin.selector");
  zan::CAudioParamChangeContext context;
  selector->setInfo(&info, nullptr, &context);
  ASSERT_NE(selector->getSelectorRegistry(), nullptr);

  struct Case
  {
    double choice;
    double level;
  };
  // Choices trace to levels: 2.5 gives S3's 30, 1 gives 10, -0.5 gives S0's 0, 2 gives 20, and 7,
  // past the four presets, gives 0.
  for (const Case& c : {Case{2.5, 30}, Case{1, 10}, Case{-0.5, 0}, Case{2, 20}, Case{7, 0}}) {
    selector->setValue(0, nullptr, nullptr, c.choice);
    EXPECT_EQ(value(level), c.level) << c.choice;
  }
  // Selecting presets this way adds no undo steps.
  EXPECT_TRUE(history().empty());
}

TEST(RegistryRoutingTest, PresetsNeedingAbsentRoutingAreMarked)
{
  using Map = CAudioPreset::CStateMap;
  // Each map entry holds a float blob with one group of the given values.
  auto blob = [](std::vector<double> v) { return zantest::blobOf("x", zan::kParamFloat, {v}); };
  Map empty;
  Map identity;
  identity.findOrAdd("sidechain")->value = blob({0, 1, 2});
  identity.findOrAdd("ms-pairs")->value = blob({0, 0});
  Map swapped;
  swapped.findOrAdd("sidechain")->value = blob({0, 2, 1});
  Map muted;
  muted.findOrAdd("sidechain-mute")->value = blob({0, 1});
  Map midSide;
  midSide.findOrAdd("ms-pairs")->value = blob({1});
  Map unreadable;
  unreadable.findOrAdd("ms-pairs")->value = zantest::cutBytes(blob({1}), 3);

  struct Case
  {
    const char* what;
    const Map* states;
    bool ms, sc, usable;
  };
  // Per the table: a swapped sidechain is usable only when sc is true, sidechain-mute is not
  // usable with sc false, and non-zero ms-pairs only when ms is true; empty, identity and
  // unreadable maps are usable.
  const Case cases[] = {
      {"empty", &empty, false, false, true},         {"identity", &identity, false, false, true},
      {"swapped", &swapped, false, false, false},    {"swapped allowed", &swapped, false, true, true},
      {"muted", &muted, true, false, false},         {"mid/side", &midSide, false, true, false},
      {"mid/side allowed", &midSide, true, false, true}, {"unreadable", &unreadable, false, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAudioParamRegistry::checkPresetRouting(*c.states, c.ms, c.sc), c.usable) << c.what;
}

} // namespace
