// Parameter binding of processes made by createProcess: slots bound to
// collector parameters, definition defaults or nothing; the reading rule;
// masks around prepare; remappings and parameter filters.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamFilter.h"
#include "tests/audio/ParamCollectorTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"
#include "tests/audio/TerminalTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace zantest {
namespace {

// Builds processes with createProcess from definitions under a terminal fixture and checks what
// each parameter slot points at. A slot reads a collector parameter's audio values for a global
// parameter, the definition's defaults for a local one, or the shared empty storage when the name
// resolves to nothing. The tests also cover paramValue's group-and-element rule, the change masks
// seen around prepare, remappings that last while a process holds them, and filter names resolved
// against the process name. kReal describes a one-element real parameter limited to -100..100.
const DefAttrs kReal = {{"element-size", "1"}, {"min-values", "-100"}, {"max-values", "100"},
                        {"converter", "shared::real"}};

// Appends def-values and then any extra attributes to a copy of kReal, so the extras can add flags
// such as is-global.
DefAttrs withDefaults(const char* defValues, DefAttrs more = {})
{
  DefAttrs a = kReal;
  a.emplace_back("def-values", defValues);
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

class ProcessBindingTest : public TerminalWorld
{
protected:
  TestLeaf* create(TestLeafDef* def, const char* name, int32_t element = 0)
  {
    // Each process made is kept in processes, so the fixture owns and destroys it; the cast
    // assumes a TestLeafDef makes a TestLeaf.
    zan::CAudioProcessBase* out = nullptr;
    EXPECT_EQ(firstLine(zan::CAudioProcessDefBase::createProcess(def, out, name, &context, 0, element, pool, false,
                                                                 false)),
              "");
    processes.emplace_back(out);
    return static_cast<TestLeaf*>(out);
  }

  zan::CAudioParamDef* paramDef(zan::CObject* parent, const char* name) const
  {
    // Gives null when the child is missing or is not a parameter definition.
    return dynamic_cast<zan::CAudioParamDef*>(parent->findChild(name));
  }
};

TEST_F(ProcessBindingTest, SlotsReadParametersDefaultsOrNothingAndPrepareSeesTheirMasks)
{
  zan::CObject* def = addDef(root, "test:leaf-def", "mod", {{"stack-index-shift", "2"}});
  addDef(def, "audio:param", "local", withDefaults("0.25"));
  addDef(def, "audio:param", "glob", withDefaults("0.5", {{"is-global", "true"}}));
  zan::CObject* group = addDef(def, "core:object", "mode-params");
  addDef(group, "audio:param", "op-count", withDefaults("3", {{"is-global", "true"}}));
  addDef(def, "audio:param-alloc", "a0", {{"index", "0"}, {"param-name", "local"}});
  addDef(def, "audio:param-alloc", "a1", {{"index", "1"}, {"param-name", "glob"}});
  addDef(def, "audio:param-alloc", "a2", {{"index", "2"}, {"param-name", "missing"}});
  // A name with a group path resolves inside the "mode-params" child.
  addDef(def, "audio:param-alloc", "a3", {{"index", "3"}, {"param-name", "mode-params.op-count"}, {"use-all-elements", "true"}});
  ASSERT_EQ(initTree(def), "");

  // Made with element 1 under a stack-index-shift of 2, the leaf reports element 3.
  TestLeaf* leaf = create(dynamic_cast<TestLeafDef*>(def), "plugin.mod", 1);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->getElement(), 3);
  zan::CAudioParam* glob = collector->findParam("plugin.mod.glob");
  zan::CAudioParam* opCount = collector->findParam("plugin.mod.mode-params.op-count");
  EXPECT_EQ(glob->getInfo(), &paramDef(def, "glob")->getInfo()) << "global parameters are made with the process";
  EXPECT_EQ(opCount->getInfo(), &paramDef(group, "op-count")->getInfo());
  // A local parameter's slot points at the definition's defaults, not at any collector parameter.
  EXPECT_EQ(leaf->values[0], &paramDef(def, "local")->getInfo().getDefaults());
  EXPECT_EQ(leaf->values[1], &glob->getAudioValues());
  // "missing" names no parameter, so slot 2 reads the shared empty storage, which gives 0.
  EXPECT_EQ(leaf->values[2], &zan::gEmptyParamStorage);
  EXPECT_EQ(leaf->values[3], &opCount->getAudioValues());
  // Group 0, element 3: beyond the stored element, so base value 0.
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[0], 0, 3), 0.25);
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[1], 0, 3), 0.5);
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[2], 0, 3), 0.0);
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[3], 0, 0), 3.0);

  GraphInput in;
  in.open(leaf, pool, {0}, 44100.0);
  auto block = [&] {
    in.feed(32, [](uint32_t, uint32_t) { return 0.0; });
    leaf->process();
  };
  // The first block finds a new layout, so prepare runs once and sees every mask bit set; the
  // masks are cleared after it.
  block();
  EXPECT_EQ(leaf->prepares, 1);
  for (int i = 0; i < TestLeaf::kSlots; ++i) {
    EXPECT_EQ(leaf->masksSeen[i], ~0u) << "slot " << i << ": every mask set after a layout change";
    EXPECT_EQ(leaf->masks[i], 0u) << "slot " << i;
  }
  // Nothing changed, so there is no second prepare.
  block();
  EXPECT_EQ(leaf->prepares, 1);

  // A change of the global parameter reaches its slot; the local one's
  // parameter is not what its slot reads.
  glob->setValue(0, nullptr, nullptr, 0.75);
  collector->findParam("plugin.mod.local")->setValue(0, nullptr, nullptr, 9.0);
  // runSubBlock delivers the queued changes. Only the global parameter's slot then shows a change,
  // with mask 1, and prepare runs again.
  runSubBlock();
  block();
  EXPECT_EQ(leaf->prepares, 2);
  EXPECT_EQ(leaf->masksSeen[0], 0u);
  EXPECT_EQ(leaf->masksSeen[1], 1u);
  EXPECT_EQ(leaf->masksSeen[2], 0u);
  EXPECT_EQ(leaf->masksSeen[3], 0u);
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[1], 0, 0), 0.75);
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[1], 0, 3), 0.5) << "element 3 reads base value 0";
  // The local slot still reads its default of 0.25, not the 9 set on the collector parameter.
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(leaf->values[0], 0, 0), 0.25);
  block();
  EXPECT_EQ(leaf->prepares, 2);
  leaf->disconnect();
}

TEST_F(ProcessBindingTest, TheReadingRule)
{
  zan::CObject* defs = add(root, "defs");
  // Semicolons separate groups and commas separate elements, so "7,8;9" is group 0 holding 7 and 8
  // and group 1 holding 9.
  addDef(defs, "audio:param", "single-group", withDefaults("3;4", {{"is-single-group", "true"}}));
  addDef(defs, "audio:param", "groups", withDefaults("7,8;9"));
  addDef(defs, "audio:param", "single-element", withDefaults("5,6", {{"is-single-element", "true"}}));
  for (zan::CObject* c : defs->children)
    ASSERT_EQ(initTree(c), "");
  auto storage = [&](const char* name) { return &paramDef(defs, name)->getInfo().getDefaults(); };
  const struct
  {
    const char* param;
    int32_t group, element;
    double value;
  } cases[] = {
      {"single-group", 5, 0, 3.0}, // group 0 whatever the group
      {"groups", 0, 1, 8.0},
      {"groups", 1, 0, 9.0},
      {"groups", 1, 1, 8.0},       // beyond group 1's elements: base value 1
      {"groups", 6, 1, 8.0},       // beyond the groups: base value 1
      {"groups", 0, 5, 7.0},       // beyond the base values too: base value 0
      {"single-element", 0, 4, 5.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zan::CAudioProcessBase::paramValue(storage(c.param), c.group, c.element), c.value)
        << c.param << " " << c.group << " " << c.element;
  // A storage with no layout reads 0 for any group and element.
  zan::CAudioParamStorage noLayout;
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(&noLayout, 0, 0), 0.0);
}

TEST_F(ProcessBindingTest, RemappingsLiveWhileAProcessHoldsThem)
{
  zan::CObject* def = addDef(root, "test:leaf-def", "mod");
  addDef(def, "audio:param", "p", withDefaults("1", {{"is-global", "true"}}));
  // The remap sends "p" to "^shared-p", which resolves one level above plugin.mod to
  // plugin.shared-p; that parameter is made before either process.
  addDef(def, "audio:param-remap", "r", {{"orig", "p"}, {"new", "^shared-p"}});
  addDef(def, "audio:param-alloc", "a0", {{"index", "0"}, {"param-name", "p"}});
  ASSERT_EQ(initTree(def), "");
  floatParam("plugin.shared-p", "4");

  TestLeaf* first = create(dynamic_cast<TestLeafDef*>(def), "plugin.mod");
  TestLeaf* second = create(dynamic_cast<TestLeafDef*>(def), "plugin.mod");
  EXPECT_TRUE(collector->isParamRemapped("plugin.mod.p"));
  // Both processes read the shared parameter, whose value of 4 replaces p's default of 1.
  EXPECT_EQ(first->values[0], &collector->findParam("plugin.shared-p")->getAudioValues());
  EXPECT_EQ(zan::CAudioProcessBase::paramValue(second->values[0], 0, 0), 4.0);
  EXPECT_EQ(first->remapNameCount(), 1);

  // Erasing the first process leaves the second holding the remap, so it stays; clearing both ends
  // it.
  processes.erase(processes.begin());
  EXPECT_TRUE(collector->isParamRemapped("plugin.mod.p"));
  processes.clear();
  EXPECT_FALSE(collector->isParamRemapped("plugin.mod.p"));
  EXPECT_EQ(collector->findParam("plugin.mod.p")->getInfo(), nullptr)
      << "a remapped global parameter is not made under its own name";
  EXPECT_EQ(collector->findParam("plugin.shared-p")->firstWatch(), nullptr) << "the watches went with the processes";
}

TEST_F(ProcessBindingTest, FiltersResolveTheirNamesAndAFailingOneEndsCreation)
{
  zan::CObject* def = addDef(root, "test:leaf-def", "mod");
  zan::CObject* group = addDef(def, "core:object", "g");
  // The filter sits in group g: "^x" resolves against the process name to plugin.mod.x, while "y"
  // resolves inside the group to plugin.mod.g.y.
  addDef(group, "audio:param-filter-bypass-group-solo", "f", {{"src", "^x"}, {"dst", "y"}});
  ASSERT_EQ(initTree(def), "");
  TestLeaf* leaf = create(dynamic_cast<TestLeafDef*>(def), "plugin.mod");
  ASSERT_EQ(leaf->filterCount(), 1);
  EXPECT_EQ(text(leaf->filter(0)->source(0)->getName()), "plugin.mod.x");
  EXPECT_EQ(text(leaf->filter(0)->destination(0)->getName()), "plugin.mod.g.y");

  zan::CObject* bad = addDef(root, "test:leaf-def", "bad");
  // Ten source names exceed what a filter accepts, so creation fails with that count in the
  // message.
  addDef(bad, "audio:param-filter-bypass-group-solo", "f", {{"src", "a,b,c,d,e,f,g,h,i,j"}, {"dst", "y"}});
  ASSERT_EQ(initTree(bad), "");
  // out starts as the existing leaf, so the test can see that a failed creation leaves it
  // untouched.
  zan::CAudioProcessBase* out = leaf;
  zan::CError* report = zan::CAudioProcessDefBase::createProcess(dynamic_cast<TestLeafDef*>(bad), out, "plugin.bad",
                                                                 &context, 0, 0, pool, false, false);
  EXPECT_EQ(firstLine(report), "Too many source parameters 10 defined in the param filter.");
  EXPECT_EQ(out, leaf) << "the process out held stays";
}

} // namespace
} // namespace zantest
