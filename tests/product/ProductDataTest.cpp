// The product's embedded data: its parameter definitions, the graph an
// instance builds from them, the factory bank and the start-up state of an
// instance.

#include "Sources/Audio/Graph/AudioProcessStack.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Audio/Processes/ModBrReverb.h"
#include "Sources/Audio/Processes/ModFilterIIR.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "tests/product/ProductInstanceUtil.h"
#include "tests/tools/BandLayoutUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace zan {
// The product's embedded resource rows; ProductData returns them from resources() so that
// ProductWorld loads this product's data and not another's.
extern const CResourceRow gProductDataResources[];
}

namespace zantest {
namespace {

// Fixture over ProductWorld that supplies the product's resources and looks up parameter
// definitions by their path below "shared::audio".
class ProductData : public ProductWorld
{
protected:
  const zan::CResourceRow* resources() const override { return zan::gProductDataResources; }

  // Returns the information of the definition at "shared::audio." plus path, or null when nothing
  // is there or the object found is not a CAudioParamDef, so every caller asserts non-null before
  // reading through it.
  const zan::CAudioParamInfo* info(const std::string& path)
  {
    auto* def = dynamic_cast<zan::CAudioParamDef*>(root->findObject(("shared::audio." + path).c_str()));
    return def ? &def->getInfo() : nullptr;
  }
};

// Converts decibels to a linear amplitude factor, the unit the modules store. Example: dB(-6) =
// 10^(-0.3) ≈ 0.5011872336272722 and dB(-10) ≈ 0.316227766016838, the numbers that appear in the
// program 0 rows below.
double dB(double decibels)
{
  return std::pow(10.0, decibels / 20.0);
}

// Walks the object tree depth first, pushing a definition before its children, so nested
// definitions such as the band copies' are also counted.
void collectDefinitions(zan::CObject* object, std::vector<zan::CAudioParamDef*>& out)
{
  if (auto* def = dynamic_cast<zan::CAudioParamDef*>(object))
    out.push_back(def);
  for (int32_t i = 0; i < object->children.count(); ++i)
    collectDefinitions(object->children[i], out);
}

// Definitions ---------------------------------------------------------------------

TEST_F(ProductData, EveryDefinitionLoadsWithItsConverters)
{
  std::vector<zan::CAudioParamDef*> defs;
  collectDefinitions(root->findObject("shared::audio"), defs);
  // The count covers the whole subtree, so adding or removing any definition under "shared::audio"
  // changes it.
  EXPECT_EQ(defs.size(), 87u);
  for (zan::CAudioParamDef* def : defs) {
    const zan::CAudioParamInfo& i = def->getInfo();
    // Every value in an element's layout needs its own converter; a null one means the definition
    // loaded without a way to map that value.
    for (int32_t k = 0; k < i.getLayout().elementSize; ++k)
      EXPECT_NE(i.getConverter(k), nullptr) << text(def->getFullName());
  }
  // Loading may write only its timing line to the console; a warning or error line from any
  // definition fails here.
  for (const std::string& line : console.lines)
    EXPECT_NE(line.find("init time:"), std::string::npos) << "loading reports nothing: " << line;
}

// Checks each definition's effective flags and layout, which can differ from what its own text
// says, as the row comments note.
TEST_F(ProductData, LayoutsAndEffectiveFlags)
{
  // One expected outcome: the default element count of group 0 and the five flags as the loaded
  // information reports them.
  struct Row
  {
    const char* path;
    int32_t elements;
    bool global, storable, persistent, singleGroup, singleElement;
  };
  const Row rows[] = {
      {"modMain.modBrindlehall.diff-params.time", 16, true, true, false, false, false},
      {"modMain.modBrindlehall.modEQ.index", 3, false, false, false, false, false},
      {"modMain.modBrindlehall.modEQ.freq", 3, false, false, false, false, false},
      {"modMain.modBrindlehall.modEQ.bw", 3, false, false, false, false, false},
      {"modMain.main-window-size", 2, true, false, false, true, false},
      // Persistent although its definition also says storable.
      {"modMain.groupsel", 1, true, false, true, true, true},
      // Storable and so global, with no "is-global" of its own.
      {"modMain.modBrindlehall.eq-gain", 1, true, true, false, true, false},
      {"modMain.modBrindlehall.drymute", 1, true, false, true, true, false},
      {"modMain.bypass-enable", 1, true, false, true, true, true},
      {"modMain.preset-name", 1, true, true, false, true, true},
      {"modMain.instance-name", 1, true, false, true, true, false},
      {"modMain.channel-counts", 1, true, false, false, false, true},
      // The band layout: persistent, so the host's state keeps it and programs leave it.
      {"modMain.modBrindlehall.param-group-mb.band-count", 1, true, false, true, true, true},
      {"modMain.modBrindlehall.param-group-mb.min-freq", 1, true, false, true, true, false},
      {"modMain.modBrindlehall.param-group-mb.max-freq", 1, true, false, true, true, false},
      {"modMain.modBrindlehall.param-group-mb.bandwidth", 1, true, false, true, true, true},
      // Outputs of the band filter: derived, never stored.
      {"modMain.modBrindlehall.param-group-mb.freqs", 1, true, false, false, true, false},
      {"modMain.modBrindlehall.diff-params.type", 1, true, true, false, false, true},
      {"modMain.modBrindlehall.modBrReverb.time", 1, false, false, false, false, false},
      {"modMain.uicolor-params.palette", 1, true, false, false, true, true},
      {"param-enable-viz", 1, true, false, false, true, true},
  };
  // Every row expects elementSize 1 and a single default group, so only the element count, the
  // flags and the layout shape vary.
  for (const Row& r : rows) {
    const zan::CAudioParamInfo* i = info(r.path);
    ASSERT_NE(i, nullptr) << r.path;
    EXPECT_EQ(i->getLayout().elementSize, 1) << r.path;
    ASSERT_EQ(i->getDefaults().getGroupCount(), 1) << r.path;
    EXPECT_EQ(i->getDefaults().getElementCount(0), r.elements) << r.path;
    EXPECT_EQ(i->isGlobal(), r.global) << r.path;
    EXPECT_EQ(i->isStorable(), r.storable) << r.path;
    EXPECT_EQ(i->isPersistent(), r.persistent) << r.path;
    EXPECT_EQ(i->getLayout().singleGroup, r.singleGroup) << r.path;
    EXPECT_EQ(i->getLayout().singleElement, r.singleElement) << r.path;
  }
  // Two definitions are not numeric: the palette holds raw data and the preset name a string.
  EXPECT_EQ(info("modMain.uicolor-params.palette")->getLayout().dataType, zan::kParamRaw);
  EXPECT_EQ(info("modMain.preset-name")->getLayout().dataType, zan::kParamString);
}

// Written in display units, stored in the modules' own: seconds, fractions,
// linear factors.
TEST_F(ProductData, DefaultsAndRangesAreStoredInTheModulesUnits)
{
  // Element index into group 0's defaults, with the expected default and range bounds in module
  // units.
  struct Row
  {
    const char* path;
    int32_t element;
    double value, low, high;
  };
  // Display units convert on load. Example: predelay is written as 50 ms in a 10 to 150 ms range
  // and is stored as 0.05 s within 0.01 to 0.15 s.
  const Row rows[] = {
      {"modMain.modBrindlehall.predelay", 0, 0.05, 0.01, 0.15},
      {"modMain.modBrindlehall.space", 0, 0.07, 0.01, 0.15},
      {"modMain.modBrindlehall.time", 0, 3.0, 0.2, 10.0},
      {"modMain.modBrindlehall.width", 0, 0.75, 0.0, 1.0},
      {"modMain.modBrindlehall.damphi", 0, 7000.0, 2000.0, 21000.0},
      {"modMain.modBrindlehall.wetgain", 0, dB(-6), dB(-30), dB(12)},
      {"modMain.modBrindlehall.mode-params.vol-ramp", 0, dB(-6), dB(-18), dB(18)},
      {"modMain.modBrindlehall.mode-params.cross-gain", 0, dB(-10), dB(-36), dB(-1)},
      {"modMain.modBrindlehall.mode-params.op-count", 0, 24.0, 3.0, 60.0},
      {"modMain.modBrindlehall.diff-params.time", 15, 0.008, 0.001, 0.25},
      {"modMain.modBrindlehall.modBrReverb.pre-delay", 0, 0.05, 0.01, 0.15},
      {"modMain.modBrindlehall.modBrReverb.width", 0, 0.5, 0.0, 1.0},
      {"modMain.modBrindlehall.modDiffusor.time", 0, 0.15, 0.001, 0.25},
      {"modMain.modBrindlehall.modEQ.bw", 1, 4.82, 0.01, 7.0},
      {"modMain.modBrindlehall.modEQ.gain", 0, 1.0, dB(-48), dB(48)},
      {"modMain.meter-peaktime", 0, 1.0, 0.1, 10.0},
      {"modMain.main-window-size", 1, 168.0, 10.0, 8192.0},
  };
  for (const Row& r : rows) {
    const zan::CAudioParamInfo* i = info(r.path);
    ASSERT_NE(i, nullptr) << r.path;
    // The tolerance is relative, 1e-12 times the expected value, so a conversion that is off only
    // in the last bits still passes.
    EXPECT_NEAR(i->getDefaults().getGroupValues(0)[r.element], r.value, 1e-12 * std::fabs(r.value)) << r.path;
    // Clamping a huge value yields the upper bound. Example: time clamps 1e9 to 10.0.
    EXPECT_NEAR(i->clampToRange(0, 1e9), r.high, 1e-12 * r.high) << r.path;
    // For a low bound of 0.0, as for width, the tolerance is zero, so the clamp must give exactly
    // 0.
    EXPECT_NEAR(i->clampToRange(0, -1e9), r.low, 1e-12 * r.low) << r.path;
  }
}

// Instance template ----------------------------------------------------------------

TEST_F(ProductData, TheTemplateHoldsWhatTheWrapperLooksUp)
{
  // makeInstance returns the first line of its error, so an empty string means the instance was
  // built.
  ASSERT_EQ(makeInstance(), "");
  zan::CAudioInterfaceBase* base = nullptr;
  zan::CAudioExtParamList* list = nullptr;
  zan::CAudioCCTable* cctable = nullptr;
  // findObjectChecked fills the typed pointer when an object of that type is found at the path; an
  // empty first line of its error means found.
  ASSERT_EQ(firstLine(root->findObjectChecked(base, "plugin.interface-base")), "");
  ASSERT_EQ(firstLine(root->findObjectChecked(list, "plugin.ext-param-list")), "");
  ASSERT_EQ(firstLine(root->findObjectChecked(cctable, "plugin.cctable")), "");

  // One host parameter: its title, the parameter under "plugin.modMain." it drives, the element it
  // drives, and the unit label.
  struct Host
  {
    const char* title;
    const char* param;
    int32_t element;
    const char* unit;
  };
  // In this order these are the thirteen host parameters whose titles ProductBundle's
  // HostParametersAndPrograms test reads as ids 0 to 12. The three EQ titles share eq-gain and
  // differ only in element 0, 1 and 2.
  const Host hosts[] = {
      {"Bypass", "bypass-enable", 0, ""},
      {"PreDly", "modBrindlehall.predelay", 0, "ms"},
      {"Space", "modBrindlehall.space", 0, "ms"},
      {"Time", "modBrindlehall.time", 0, "ms"},
      {"Width", "modBrindlehall.width", 0, "%"},
      {"DampLo", "modBrindlehall.damplo", 0, "Hz"},
      {"DampHi", "modBrindlehall.damphi", 0, "Hz"},
      {"EQLo", "modBrindlehall.eq-gain", 0, "dB"},
      {"EQMid", "modBrindlehall.eq-gain", 1, "dB"},
      {"EQHi", "modBrindlehall.eq-gain", 2, "dB"},
      {"RevGain", "modBrindlehall.wetgain", 0, "dB"},
      {"DryGain", "modBrindlehall.drygain", 0, "dB"},
      {"DryMute", "modBrindlehall.drymute", 0, ""},
  };
  // Exactly thirteen entries; the program parameter is not in this list.
  ASSERT_EQ(list->count(), 13);
  for (int32_t i = 0; i < 13; ++i) {
    zan::CAudioExtParam* host = list->at(i);
    EXPECT_EQ(text(host->getExtName()), hosts[i].title);
    // Compared by pointer, so each entry must be bound to the instance's live parameter and not
    // merely to one with the same name.
    EXPECT_EQ(host->getParam(), param((std::string("plugin.modMain.") + hosts[i].param).c_str())) << hosts[i].title;
    EXPECT_EQ(host->getGroup(), 0);
    EXPECT_EQ(host->getElementIndex(), hosts[i].element) << hosts[i].title;
    EXPECT_EQ(text(host->getUnitLabel()), hosts[i].unit) << hosts[i].title;
  }

  // Expected identity of one parameter registry: its id, the hierarchy prefix it covers, whether
  // it is the master, whether its global parameters are storable, and its preset-name parameter or
  // null.
  struct Registry
  {
    const char* name;
    const char* id;
    const char* prefix;
    bool master, globalStorable;
    const char* presetName;
  };
  // Only "param-registry" is the master, with id "tbqz", the prefix that the factory bank's preset
  // names carry. The io registry has no preset-name parameter, so null is expected there.
  const Registry registries[] = {
      {"param-registry-io", "QMIO", "plugin.modMain.io-params.", false, false, nullptr},
      {"param-registry", "tbqz", "plugin.modMain.", true, false, "plugin.modMain.preset-name"},
      {"param-registry-uicolor", "QMUS", "plugin.modMain.uicolor-params.", false, true,
       "plugin.modMain.uicolor-params.mode-name"},
      {"param-registry-mode", "25w3A", "plugin.modMain.modBrindlehall.mode-params.", false, false,
       "plugin.modMain.modBrindlehall.mode-params.mode-name"},
      {"param-registry-diff", "25w3B", "plugin.modMain.modBrindlehall.diff-params.", false, false,
       "plugin.modMain.modBrindlehall.diff-params.mode-name"},
  };
  for (const Registry& r : registries) {
    zan::CAudioParamRegistry* reg = nullptr;
    ASSERT_EQ(firstLine(root->findObjectChecked(reg, (std::string("plugin.") + r.name).c_str())), "") << r.name;
    EXPECT_EQ(text(reg->getId()), r.id);
    EXPECT_EQ(text(reg->getHierarchyPrefix()), r.prefix);
    EXPECT_EQ(reg->isMaster(), r.master) << r.name;
    // None of the five registries is enumerated.
    EXPECT_FALSE(reg->isEnumerated()) << r.name;
    EXPECT_EQ(reg->isGlobalParamStorable(), r.globalStorable) << r.name;
    EXPECT_EQ(reg->getPresetNameParam(), r.presetName ? param(r.presetName) : nullptr) << r.name;
  }

  // The registries keep the interface base as their undo history, so a
  // factory preset can be undone.
  registry->activateFactoryPreset(1);
  zan::CStringArray labels;
  int32_t position = 0;
  // getHistory fills the undo labels and the current position; one factory preset activation
  // leaves the position at 1.
  base->getHistory(labels, position);
  EXPECT_EQ(position, 1);
  // Factory preset 1 is "Bright Studio", whose time the bank stores as 1.2 s (1200 ms), so the
  // preset really reached the parameter.
  EXPECT_EQ(zan::CAudioParam::readValue(param("plugin.modMain.modBrindlehall.time")->getValues(), 0, 0), 1.2);
}

// Graph ---------------------------------------------------------------------------

using Item = zan::CAudioProcess::CLinkItem;
using Record = zan::CAudioProcess::CChildRecord;

// The source record of the item of dest feeding port (null: the container
// input); 'x' when there is none or more than one.
std::string sourceOf(const zan::CArray<Item>& items, uint32_t port)
{
  // "x" is the answer for no match, for more than one match, and so for a missing or ambiguous
  // link alike.
  std::string found = "x";
  int n = 0;
  for (int32_t i = 0; i < items.count(); ++i) {
    if (items[i].destinationPort != port)
      continue;
    ++n;
    // A null source means the container's own input, reported as "input".
    found = items[i].source ? text(items[i].source->fullName) : "input";
  }
  // With two items feeding the same port, found holds the last one, but n is 2 and the answer is
  // still "x".
  return n == 1 ? found : "x";
}

// The main chain has eight children. Nodes without a process pass their input on, and while
// group-solo-bypass is set modGroupSolo drops out of the chain.
TEST_F(ProductData, TheMainChainLeavesOutGroupSoloWhileNoGroupIsSoloed)
{
  ASSERT_EQ(makeInstance(), "");
  // Each check of the links follows a call to silence(), after which the graph reflects the
  // parameters as they stand.
  silence();
  zan::CAudioProcess* graph = mainGraph();
  std::vector<std::string> names;
  for (int32_t i = 0; i < graph->childCount(); ++i)
    names.push_back(text(graph->child(i).fullName));
  const std::string p = "plugin.modMain.";
  // Child order as the graph lists it, which is not the run order checked below.
  EXPECT_EQ(names, (std::vector<std::string>{p + "modDualMono", p + "modInputNode", p + "modPreUpsampler",
                                             p + "modMainPre", p + "modBrindlehall", p + "modPostDownsampler",
                                             p + "modGroupSolo", p + "modBypass"}));
  // The link items of a named child, held by reference so each check sees the graph as it is after
  // the last silence().
  auto items = [&](const char* name) -> const zan::CArray<Item>& { return graph->findChild(name)->items; };

  // All eight in a row: the nodes pass their input on.
  EXPECT_EQ(sourceOf(graph->outputItems(), 0), p + "modBypass");
  // With group-solo-bypass at 0, modGroupSolo stands between the reverb and modBypass.
  EXPECT_EQ(sourceOf(items("modBypass"), 0), p + "modGroupSolo");
  EXPECT_EQ(sourceOf(items("modGroupSolo"), 0), p + "modBrindlehall");
  // modBrindlehall is fed straight from modDualMono because the three nodes between them have no
  // process and pass the input through.
  EXPECT_EQ(sourceOf(items("modBrindlehall"), 0), p + "modDualMono");
  EXPECT_EQ(sourceOf(items("modDualMono"), 0), "input");
  // The explicit link reaches through the node to what feeds it.
  EXPECT_EQ(sourceOf(items("modBypass"), 1), p + "modDualMono");
  // These four are nodes only; none of them gets a process.
  for (const char* node : {"modInputNode", "modPreUpsampler", "modMainPre", "modPostDownsampler"})
    EXPECT_EQ(graph->findChild(node)->process, nullptr) << node;
  // Eight children minus the four processless nodes leaves four that run: modDualMono,
  // modBrindlehall, modGroupSolo and modBypass.
  EXPECT_EQ(graph->runOrder().count(), 4);

  // State 35: no group soloed.
  param("plugin.modMain.group-solo-bypass")->setValue(0, nullptr, nullptr, 1.0);
  // The bypass now reads the reverb directly, and the solo stage loses its process, so only three
  // stages run.
  silence();
  EXPECT_EQ(sourceOf(items("modBypass"), 0), p + "modBrindlehall");
  EXPECT_EQ(sourceOf(items("modBypass"), 1), p + "modDualMono");
  EXPECT_EQ(graph->findChild("modGroupSolo")->process, nullptr);
  EXPECT_EQ(graph->runOrder().count(), 3);

  // Setting the flag back to 0 puts modGroupSolo in the chain again.
  param("plugin.modMain.group-solo-bypass")->setValue(0, nullptr, nullptr, 0.0);
  silence();
  EXPECT_EQ(sourceOf(items("modBypass"), 0), p + "modGroupSolo");
}

// Fixture that builds an instance, runs silence() so the reverb stack has its copies, and keeps
// the reverb's one copy for group 0 in copy.
class ProductGraph : public ProductData
{
protected:
  void SetUp() override
  {
    ProductData::SetUp();
    ASSERT_EQ(makeInstance(), "");
    silence();
    Record* stacked = mainGraph()->findChild("modBrindlehall");
    ASSERT_NE(stacked->process, nullptr);
    // The cast relies on modBrindlehall's process being a CAudioProcessStack.
    auto& group = static_cast<zan::CAudioProcessStack*>(stacked->process)->groupRecord(0);
    ASSERT_EQ(group.copies.count(), 1) << "one copy for the stereo input's one group";
    // Slot 0 of the only copy is the per-group graph whose children the tests look up by name.
    copy = static_cast<zan::CAudioProcess*>(group.copies[0].slots[0].process);
    ASSERT_NE(copy, nullptr);
  }

  // What module process `terminal` reads at slot index, for its own group
  // and element.
  static double reads(zan::CAudioProcessBase* terminal, int32_t index)
  {
    // Gives the value a module reads at a slot. The reverb answers through slotValue; any other
    // terminal is searched for a binding with that index and read through record 0's current
    // module. Returns NaN when there is no terminal, no record, no current module or no matching
    // binding; NaN never compares equal, so such a case fails its check.
    if (auto* reverb = dynamic_cast<zan::CModBrReverb*>(terminal))
      return reverb->slotValue(index);
    auto* t = dynamic_cast<zan::CAudioProcessTerminalBase*>(terminal);
    if (!t || t->recordCount() < 1 || !t->record(0).current)
      return NAN;
    // The first binding with a matching index wins.
    for (int32_t b = 0; b < t->bindingCount(); ++b)
      if (t->binding(b).index == index)
        return t->record(0).current->readParam(t->binding(b).param, NAN);
    return NAN;
  }

  // The process of the named child of copy, or null when copy has no child of that name.
  zan::CAudioProcessBase* module(const char* name)
  {
    Record* r = copy->findChild(name);
    return r ? r->process : nullptr;
  }

  // Set by SetUp; null until then.
  zan::CAudioProcess* copy = nullptr;
};

TEST_F(ProductGraph, TheEqualiserCopiesReadTheirBandsOfTheLocalLists)
{
  // The equaliser inside the reverb copy is itself a stack with one copy per band.
  Record* eq = copy->findChild("modEQ");
  ASSERT_NE(eq->process, nullptr);
  auto& group = static_cast<zan::CAudioProcessStack*>(eq->process)->groupRecord(0);
  ASSERT_EQ(group.copies.count(), 3);
  // Per band k: filter type, centre frequency in Hz and bandwidth, which the copy reads at slots
  // 0, 1 and 3.
  const double type[] = {2, 1, 3}, freq[] = {121, 641, 3300}, bw[] = {2.62, 4.82, 2.62};
  // The gain follows "eq-gain", whose program-0 list has two elements.
  const double gain[] = {1.0, 0.7079457843841379, 1.0};
  for (int32_t k = 0; k < 3; ++k) {
    zan::CAudioProcessBase* band = group.copies[k].slots[0].process;
    ASSERT_NE(band, nullptr);
    // Copy k is bound to element k, which is how each band reads its own entry of the
    // three-element lists.
    EXPECT_EQ(band->getElement(), k);
    EXPECT_EQ(reads(band, 0), type[k]) << "band " << k;
    EXPECT_EQ(reads(band, 1), freq[k]) << "band " << k;
    EXPECT_NEAR(reads(band, 2), gain[k], 1e-15) << "band " << k;
    EXPECT_EQ(reads(band, 3), bw[k]) << "band " << k;
    auto* t = static_cast<zan::CAudioProcessTerminalBase*>(band);
    // The filter module's own type index must match the bound slot, so the value reached the
    // module and not just its binding.
    EXPECT_EQ(static_cast<zan::CModFilterIIRModule*>(t->record(0).current)->typeIndex(), type[k]);
  }
}

// Through the remapping the modules read the user's parameters, as program 0
// left them, in seconds, fractions and linear factors.
TEST_F(ProductGraph, TheModulesReadProgramZeroInTheirOwnUnits)
{
  // One slot read: the module's name inside the copy, the slot index, and the expected number in
  // module units.
  struct Row
  {
    const char* module;
    int32_t index;
    double value;
  };
  // The numbers are program 0's stored values, for example 0.316227766016838 = dB(-10), its
  // cross-gain, and 0.5011872336272722 = dB(-6).
  const Row rows[] = {
      {"modBrReverb", 0, 24},     {"modBrReverb", 1, 0.5011872336272722},
      {"modBrReverb", 2, 3.0},    {"modBrReverb", 3, 2.25},
      {"modBrReverb", 4, 100},    {"modBrReverb", 5, 5500},
      {"modBrReverb", 6, 0.05},   {"modBrReverb", 7, 0.07},
      {"modBrReverb", 8, 2.0},    {"modBrReverb", 9, 0.75},
      {"modBrReverb", 10, 0.316227766016838},
      {"modBrReverb", 11, 0},     {"modBrReverb", 12, 1.0},
      {"modDiffusor", 4, 0.04172366998269896},
      {"modDiffusor", 5, 2},      {"modDiffusor", 6, 5000},
      {"modDiffusor", 7, 0.0},    {"modDiffusor", 9, 1.0},
      {"modWetGain", 0, 0.5011872336272722},
      {"modWetGain", 1, 0.0},     {"modDryGain", 0, 1.0},
      {"modDryGain", 1, 0.0},
  };
  for (const Row& r : rows) {
    zan::CAudioProcessBase* m = module(r.module);
    ASSERT_NE(m, nullptr) << r.module;
    // Exact equality: the remapping must hand the stored double over unchanged.
    EXPECT_EQ(reads(m, r.index), r.value) << r.module << " slot " << r.index;
  }
  // Program 0 stores bypass-enable as 0, so the bypass stage reads 0.
  EXPECT_EQ(reads(mainGraph()->findChild("modBypass")->process, 0), 0.0);
}

// Bank ----------------------------------------------------------------------------

const char* const kNames[] = {"Default",       "Bright Studio", "Warm Hall",          "In Your Face",
                              "Plate Reverb",  "Grand Hall",    "Empty Stage",        "Mono Verb",
                              "Wide Plate",    "Smooth Reverb", "Spatial Plate",      "Nice Hall",
                              "Drum Room",     "Master Mix Reverb", "School Gym",     "Big Reflective Room",
                              "Vintage Plate", "Deep Reverb"};

// Every key a full program stores, in the order the preset's states list them, which is ascending
// byte order of the key.
const char* const kKeys[] = {"bypass-enable", "groupsel", "instance-name", "modBrindlehall.damphi",
                             "modBrindlehall.damplo", "modBrindlehall.diff-params.mode-name",
                             "modBrindlehall.diff-params.seed", "modBrindlehall.diff-params.time",
                             "modBrindlehall.diff-params.type", "modBrindlehall.drygain", "modBrindlehall.drymute",
                             "modBrindlehall.eq-gain", "modBrindlehall.mode-params.cross-gain",
                             "modBrindlehall.mode-params.delay-ramp", "modBrindlehall.mode-params.len-ramp",
                             "modBrindlehall.mode-params.makeup-gain", "modBrindlehall.mode-params.mode-name",
                             "modBrindlehall.mode-params.op-count", "modBrindlehall.mode-params.ramp-type",
                             "modBrindlehall.mode-params.vol-ramp", "modBrindlehall.predelay", "modBrindlehall.rnd",
                             "modBrindlehall.space", "modBrindlehall.time", "modBrindlehall.wetgain",
                             "modBrindlehall.width", "preset-name"};

// Fixture that loads "FactoryROM.cbf" from the product's resources into bank before each test.
class FactoryBank : public ProductData
{
protected:
  void SetUp() override
  {
    ProductData::SetUp();
    ASSERT_EQ(firstLine(bank.loadFromResource("FactoryROM.cbf")), "");
  }

  // The factory bank as loaded; its presets are read, never changed.
  zan::CAudioPresetBank bank;
};

TEST_F(FactoryBank, NamesOrderAndKeySets)
{
  // The bank's own name; each preset's name is checked separately.
  EXPECT_EQ(text(bank.getName()), "Bank");
  ASSERT_EQ(bank.getPresetCount(), 18);
  // Only these ten programs store bypass-enable and modBrindlehall.rnd; the other eight hold the
  // remaining 25 keys.
  const std::set<int> full = {0, 1, 3, 5, 6, 10, 12, 13, 14, 17};
  for (int p = 0; p < 18; ++p) {
    const zan::CAudioPreset& preset = bank.getPreset(p);
    // Preset names carry the master registry's id "tbqz" as a prefix, while the preset-name blob
    // holds the bare name.
    EXPECT_EQ(text(preset.getName()), std::string("tbqz:") + kNames[p]);
    std::vector<std::string> expected;
    for (const char* key : kKeys)
      if (full.count(p) || (std::string(key) != "bypass-enable" && std::string(key) != "modBrindlehall.rnd"))
        expected.push_back(key);
    std::vector<std::string> keys;
    for (const auto& entry : preset.getStates()) {
      keys.push_back(text(entry.key));
      // Blob decodes a state value; a non-empty error means the value could not be read.
      const Blob blob(entry.value);
      ASSERT_EQ(blob.error, "") << kNames[p] << " " << keys.back();
      // Each blob names its parameter as "audio.modMain." plus the key under which it is stored.
      EXPECT_EQ(blob.name, "audio.modMain." + keys.back());
      EXPECT_EQ(blob.storage.getLayout().elementSize, 1);
      EXPECT_EQ(blob.storage.getGroupCount(), 1);
    }
    EXPECT_EQ(keys, expected) << kNames[p];
    // In these five programs eq-gain holds two elements; all others hold three.
    const bool twoBands = p == 0 || p == 3 || p == 4 || p == 5 || p == 8;
    const zan::CAudioPreset::CEntry* eq = preset.findEntry("modBrindlehall.eq-gain");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(Blob(eq->value).storage.getElementCount(0), twoBands ? 2 : 3) << kNames[p];
    const zan::CAudioPreset::CEntry* name = preset.findEntry("preset-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Blob(name->value).string(), kNames[p]);
  }
}

// Program 0 holds the values an instance starts with, all in module units.
TEST_F(FactoryBank, ProgramZeroHoldsTheStartUpValues)
{
  ASSERT_GE(bank.getPresetCount(), 1);
  const zan::CAudioPreset& preset = bank.getPreset(0);
  struct Row
  {
    const char* key;
    std::vector<double> values;
  };
  const Row numbers[] = {
      {"bypass-enable", {0}},
      {"groupsel", {0}},
      {"modBrindlehall.drymute", {0}},
      {"modBrindlehall.mode-params.ramp-type", {0}},
      {"modBrindlehall.damphi", {5500}},
      {"modBrindlehall.damplo", {100}},
      {"modBrindlehall.diff-params.seed", {5000}},
      {"modBrindlehall.diff-params.type", {2}},
      {"modBrindlehall.diff-params.time",
       {0.04172366998269896, 0.03881579801038061, 0.03881579801038061, 0.03881579801038061, 0.04473924091695501,
        0.05274935121107267, 0.07672583261245676, 0.09599048442906576, 0.12766744160899654, 0.15802508650519034,
        0.1410625, 0.09826562499999998, 0.05109347967128028, 0.016780491919029746, 0.010050186624480918,
        0.00762798902487166}},
      {"modBrindlehall.drygain", {1.0}},
      {"modBrindlehall.rnd", {1.0}},
      {"modBrindlehall.mode-params.makeup-gain", {1.0}},
      {"modBrindlehall.eq-gain", {1.0, 0.7079457843841379}},
      {"modBrindlehall.mode-params.cross-gain", {0.316227766016838}},
      {"modBrindlehall.mode-params.delay-ramp", {3.0}},
      {"modBrindlehall.mode-params.len-ramp", {2.25}},
      {"modBrindlehall.mode-params.op-count", {24}},
      {"modBrindlehall.mode-params.vol-ramp", {0.5011872336272722}},
      {"modBrindlehall.wetgain", {0.5011872336272722}},
      {"modBrindlehall.predelay", {0.05}},
      {"modBrindlehall.space", {0.07}},
      {"modBrindlehall.time", {2.0}},
      {"modBrindlehall.width", {0.75}},
  };
  for (const Row& r : numbers) {
    const zan::CAudioPreset::CEntry* entry = preset.findEntry(r.key);
    ASSERT_NE(entry, nullptr) << r.key;
    const Blob blob(entry->value);
    EXPECT_EQ(blob.storage.getLayout().dataType, zan::kParamFloat) << r.key;
    // Vectors of doubles compare exactly, so each stored value must be bit for bit the number
    // listed.
    EXPECT_EQ(blob.values(), r.values) << r.key;
  }
  // The four string entries, each stored as a single element.
  const std::pair<const char*, const char*> strings[] = {{"instance-name", ""},
                                                         {"preset-name", "Default"},
                                                         {"modBrindlehall.diff-params.mode-name", "Default"},
                                                         {"modBrindlehall.mode-params.mode-name", "Default"}};
  for (const auto& s : strings) {
    const zan::CAudioPreset::CEntry* entry = preset.findEntry(s.first);
    ASSERT_NE(entry, nullptr) << s.first;
    const Blob blob(entry->value);
    EXPECT_EQ(blob.storage.getLayout().dataType, zan::kParamString) << s.first;
    ASSERT_EQ(blob.storage.getElementCount(0), 1) << s.first;
    EXPECT_EQ(blob.string(), s.second);
  }
}

// The table's display units reach the blobs as the modules' units.
TEST_F(FactoryBank, DisplayUnitsAreStoredInModuleUnits)
{
  // Program 1 is the first whose values differ from the definitions' defaults in each unit kind.
  const zan::CAudioPreset& preset = bank.getPreset(1);
  ASSERT_EQ(text(preset.getName()), "tbqz:Bright Studio");
  // Example: 15 ms is stored as 0.015 s, 70% as 0.7, and -9 dB as dB(-9) ≈ 0.3548; damphi in Hz
  // needs no conversion.
  const std::pair<const char*, std::vector<double>> rows[] = {
      {"modBrindlehall.predelay", {0.015}},          // 15ms
      {"modBrindlehall.time", {1.2}},                // 1200ms
      {"modBrindlehall.width", {0.7}},               // 70%
      {"modBrindlehall.wetgain", {dB(-9)}},          // -9dB
      {"modBrindlehall.eq-gain", {dB(-2), 1.0, dB(3)}},
      {"modBrindlehall.damphi", {14000}},            // plain
  };
  for (const auto& r : rows) {
    const zan::CAudioPreset::CEntry* entry = preset.findEntry(r.first);
    ASSERT_NE(entry, nullptr) << r.first;
    // Exact equality: the bank's conversion must give the same double as dB() computed here.
    EXPECT_EQ(Blob(entry->value).values(), r.second) << r.first;
  }
}

// Our own presets stay inside what each parameter allows.
TEST_F(FactoryBank, EveryValueLiesWithinItsParametersRange)
{
  for (int p = 0; p < bank.getPresetCount(); ++p)
    for (const auto& entry : bank.getPreset(p).getStates()) {
      const std::string key = text(entry.key);
      // Preset keys are relative to modMain, so "modMain." plus the key finds the definition.
      const zan::CAudioParamInfo* i = info("modMain." + key);
      ASSERT_NE(i, nullptr) << key;
      const Blob blob(entry.value);
      // A blob of another data type than its definition fails here, before any range check.
      ASSERT_EQ(blob.storage.getLayout().dataType, i->getLayout().dataType) << key;
      // Only float values have a range; string and raw entries are skipped.
      if (i->getLayout().dataType != zan::kParamFloat)
        continue;
      for (double v : blob.values())
        EXPECT_EQ(i->clampToRange(0, v), v) << kNames[p] << " " << key;
    }
}

// Start-up ------------------------------------------------------------------------

TEST_F(ProductData, StartUpMakesProgramZeroCurrentAndTheDefault)
{
  ASSERT_EQ(makeInstance(), "");
  // Eighteen programs, as many as the factory bank holds.
  EXPECT_EQ(registry->getProgramCount(), 18);
  EXPECT_EQ(registry->getCurrentProgram(), 0);
  // The registry reports the prefixed name, while the preset-name parameter holds the bare name.
  EXPECT_EQ(text(registry->getCurrentProgramName()), "tbqz:Default");
  zan::CAudioParam* time = param("plugin.modMain.modBrindlehall.time");
  zan::CAudioParam* damphi = param("plugin.modMain.modBrindlehall.damphi");
  zan::CAudioParam* bypass = param("plugin.modMain.bypass-enable");
  zan::CAudioParam* name = param("plugin.modMain.preset-name");
  // 2.0 is program 0's time and not the definition's default of 3.0, so start-up applied the
  // program over the defaults.
  EXPECT_EQ(zan::CAudioParam::readValue(time->getValues(), 0, 0), 2.0);
  EXPECT_EQ(zan::CAudioParam::readValue(damphi->getValues(), 0, 0), 5500.0);
  EXPECT_EQ(text(name->getString(0, 0)), "Default");

  time->setValue(0, nullptr, nullptr, 5.0);
  damphi->setValue(0, nullptr, nullptr, 9000.0);
  bypass->setValue(0, nullptr, nullptr, 1.0);
  // setString takes a change context, which setValue here does without.
  zan::CAudioParamChangeContext context;
  name->setString(0, 0, zan::CString("Mine"), nullptr, nullptr, &context);
  ASSERT_EQ(text(name->getString(0, 0)), "Mine");

  // Resetting to the default preset applies program 0 again over the user's changes.
  registry->activateDefaultPreset();
  EXPECT_EQ(zan::CAudioParam::readValue(time->getValues(), 0, 0), 2.0);
  EXPECT_EQ(zan::CAudioParam::readValue(damphi->getValues(), 0, 0), 5500.0);
  // bypass-enable is persistent, so the reset keeps the user's 1.0 while every other value goes
  // back.
  EXPECT_EQ(zan::CAudioParam::readValue(bypass->getValues(), 0, 0), 1.0) << "persistent: left alone";
  EXPECT_EQ(text(name->getString(0, 0)), "Default");
}

// The band layout is persistent: the host's state and a bank restore bring
// it back, while every other way of applying a preset leaves it as the user
// set it. A state without it (saved before it was kept) resets it.
TEST_F(ProductData, TheBandLayoutGoesOnlyWithTheHostStateAndTheBank)
{
  // Shows which of the registry's ways of applying presets change the band layout, checked over
  // the same instance step by step.
  ASSERT_EQ(makeInstance(), "");
  // The first block makes the reverberation copies, whose diffusor binds the layout.
  silence();
  const auto& keys = kBandLayoutKeys;
  using Layout = std::vector<double>;
  const Layout& defaults = kDefaultBandLayout;
  const Layout& mine = kNarrowBandLayout;
  // A third layout, unlike both others, set before each restore so that the layout found
  // afterwards can only have come from the restore.
  const Layout other = {3, 200, 5000, 3};
  // Reads the current layout through the collector, in the order of the band layout keys.
  auto layout = [&] { return bandLayoutOf(collector); };
  auto setLayout = [&](const Layout& v) { setBandLayout(collector, v); };
  // Copies the writer's bytes out, so the record stays valid once the writer is gone.
  auto bytesOf = [](zan::CWriteSeqBuffer& out) {
    zan::CByteBuffer bytes;
    bytes.setSize(out.getSize());
    out.copyTo(bytes.data());
    return bytes;
  };
  // The instance's state as the host saves it, with the layout as it stands at the call.
  auto hostState = [&] {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(registry->acquirePreset(false, -1, -1, out)), "");
    return bytesOf(out);
  };
  // Applies a saved record; persistent true applies it as a host state, so persistent parameters
  // are restored too.
  auto activate = [&](const zan::CByteBuffer& record, bool persistent) {
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    return firstLine(registry->activatePreset(reader, persistent, -1));
  };
  ASSERT_EQ(layout(), defaults);
  // Taken while the layout is still the default, so applying it later would bring the defaults
  // back if the layout went with it.
  const zan::CByteBuffer startState = hostState();
  // The A/B copy now also holds the default layout; exchanging it below must not apply that.
  registry->updateShadowPreset();
  setLayout(mine);
  ASSERT_EQ(layout(), mine);

  const zan::CByteBuffer state = hostState();
  zan::CAudioPreset saved;
  {
    zan::CMemoryReader reader(state.data(), int32_t(state.size()));
    ASSERT_EQ(firstLine(saved.load(reader)), "");
  }
  // The host state stores each layout key with a single element, the value set from mine.
  for (size_t k = 0; k < std::size(keys); ++k) {
    const zan::CAudioPreset::CEntry* entry = saved.findEntry(keys[k]);
    ASSERT_NE(entry, nullptr) << keys[k] << " is not in the state";
    EXPECT_EQ(Blob(entry->value).values(), Layout{mine[k]}) << keys[k];
  }
  // The same state as saved before the layout was kept.
  const zan::CByteBuffer oldState = recordWithoutBandLayout(state);

  // Each of these would put the defaults back if it applied the layout: the
  // A/B copy and the editor's preset were taken with them, the programs and
  // the factory presets hold none.
  const struct
  {
    const char* what;
    std::function<std::string()> run;
  } leave[] = {
      {"program switch", [&] { registry->setCurrentProgram(3, nullptr); return std::string(); }},
      {"factory preset", [&] { registry->activateFactoryPreset(5); return std::string(); }},
      {"A/B", [&] { registry->exchangeShadowPreset(); return std::string(); }},
      {"Master reset", [&] { registry->activateDefaultPreset(); return std::string(); }},
      {"preset from the editor", [&] { return activate(startState, false); }},
  };
  // Each step runs over the same instance in table order, and after every one the user's layout
  // must still be in place.
  for (const auto& step : leave) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(step.run(), "");
    EXPECT_EQ(layout(), mine);
  }

  // A saved bank carries the live layout in every program.
  zan::CByteBuffer bank;
  {
    zan::CWriteSeqBuffer out;
    // Saving a bank writes the current layout into every program, even though the factory programs
    // hold none.
    ASSERT_EQ(firstLine(registry->acquireBank(false, out)), "");
    bank = bytesOf(out);
  }
  {
    zan::CAudioPresetBank programs;
    zan::CMemoryReader reader(bank.data(), int32_t(bank.size()));
    ASSERT_EQ(firstLine(programs.load(reader)), "");
    // All eighteen programs are in the saved bank.
    ASSERT_EQ(programs.getPresetCount(), 18);
    for (int32_t p = 0; p < programs.getPresetCount(); ++p) {
      // Index 3 is the last of the layout keys this check covers.
      const zan::CAudioPreset::CEntry* entry = programs.getPreset(p).findEntry(keys[3]);
      ASSERT_NE(entry, nullptr) << "program " << p;
      EXPECT_EQ(Blob(entry->value).values(), Layout{mine[3]}) << "program " << p;
    }
  }
  // The ways that do apply the layout, each with the layout it must leave behind.
  const struct
  {
    const char* what;
    std::function<std::string()> run;
    Layout expected;
  } restore[] = {
      {"host state", [&] { return activate(state, true); }, mine},
      {"bank restore",
       [&] {
         zan::CMemoryReader reader(bank.data(), int32_t(bank.size()));
         // Restores the bank as persistent, which brings back the layout stored in its programs.
         return firstLine(registry->activateBank(reader, true));
       },
       mine},
      {"host state without the layout", [&] { return activate(oldState, true); }, defaults},
  };
  for (const auto& step : restore) {
    SCOPED_TRACE(step.what);
    // The layout is set to other first, so a restore that applied nothing would leave other and
    // fail.
    setLayout(other);
    ASSERT_EQ(step.run(), "");
    // A host state without the layout keys resets the layout to the defaults rather than keeping
    // other.
    EXPECT_EQ(layout(), step.expected);
  }
}

} // namespace
} // namespace zantest
