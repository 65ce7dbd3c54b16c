// The container process: automatic chains, explicit links in link-state
// groups, nodes, bypass states, pruning, pass-through, the run order and its
// cycle report, and children whose process cannot be made.

#include "Sources/Audio/Graph/AudioProcess.h"
#include "tests/audio/GraphTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zantest {
namespace {

// Builds container processes from audio:process-def definitions with test multiplier children and
// checks the gain a ramp sees through them, the product of the gains of the children the signal
// passes. Definitions are added with mul, link and addDef, then initTree and build make the graph.
// The first ramp's prepare creates the children, chooses links by state, prunes, orders and
// connects them. The helpers read back the run order, each child record's process, input items and
// use counts. setParam queues a change and runs a sub-block, so the next ramp sees it.
class ContainerTest : public GraphWorld
{
protected:
  // Every container is added under root and named "box" unless a case needs its own name.
  zan::CObject* container(const DefAttrs& attributes = {}, const char* name = "box")
  {
    return addDef(root, "audio:process-def", name, attributes);
  }

  zan::CObject* mul(zan::CObject* box, const char* name, const char* gain, DefAttrs more = {})
  {
    // The gain goes after any extra attributes.
    more.emplace_back("gain", gain);
    return addDef(box, "test:mul-def", name, more);
  }

  void link(zan::CObject* box, const char* src, const char* dst, DefAttrs more = {})
  {
    more.emplace_back("src", src);
    more.emplace_back("dst", dst);
    // Links are named l0, l1 and so on from mLinks, so each one is a distinct child of the box.
    addDef(box, "audio:process-link", ("l" + std::to_string(mLinks++)).c_str(), more);
  }

  // The cast assumes graph was built from a container definition.
  zan::CAudioProcess* box() { return static_cast<zan::CAudioProcess*>(graph.get()); }
  zan::CAudioProcess::CChildRecord* child(const char* name) { return box()->findChild(name); }

  // Sets a float parameter through the audio change queue, as the host does.
  void setParam(zan::CAudioParam* p, double v)
  {
    p->setValue(0, nullptr, nullptr, v);
    // The change waits in the audio queue until runSubBlock delivers it.
    runSubBlock();
  }

  int mLinks = 0;
};

TEST_F(ContainerTest, AutoLinksChainTheChildrenAndABypassedChildLeavesTheChain)
{
  // Made before build, so the bypass state's relative "bypass-b" finds it under plugin.box.
  zan::CAudioParam* bypassB = floatParam("plugin.box.bypass-b", "0");
  zan::CObject* def = container({{"is-auto-links", "true"}});
  mul(def, "A", "2");
  mul(def, "B", "3", {{"bypass-state-id", "1"}});
  mul(def, "C", "5");
  addDef(def, "audio:process-bypass-state", "s1", {{"id", "1"}, {"param", "bypass-b"}, {"value", "1"}});
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.box"), "");
  EXPECT_EQ(child("A")->process, nullptr) << "children appear at the first prepare";

  // Gains of 2, 3 and 5 in a chain multiply to 30.
  EXPECT_TRUE(rampTimes(ramp(), 30.0));
  ASSERT_EQ(box()->runOrder().count(), 3);
  EXPECT_EQ(box()->runOrder()[0], child("A")->process);
  EXPECT_EQ(box()->runOrder()[1], child("B")->process);
  EXPECT_EQ(box()->runOrder()[2], child("C")->process);
  EXPECT_EQ(text(child("B")->process->getFullName()), "plugin.box.B");
  EXPECT_EQ(box()->useCount(child("B")), 2u) << "one link in, one out";
  EXPECT_EQ(box()->useCount(nullptr), 1u) << "the container output";

  // Bypassing B removes its process and links A straight to C, so the ramp sees 2 × 5 = 10.
  setParam(bypassB, 1.0);
  EXPECT_TRUE(rampTimes(ramp(), 10.0));
  EXPECT_EQ(child("B")->process, nullptr);
  EXPECT_EQ(box()->useCount(child("B")), 0u);
  ASSERT_EQ(box()->runOrder().count(), 2);
  ASSERT_EQ(child("C")->items.count(), 1);
  EXPECT_EQ(child("C")->items[0].source, child("A"));

  setParam(bypassB, 0.0);
  EXPECT_TRUE(rampTimes(ramp(), 30.0));
  EXPECT_NE(child("B")->process, nullptr) << "made anew";
  // Restoring B makes its process again, the second one its definition has made.
  EXPECT_EQ(static_cast<MulLeafDef*>(child("B")->def)->made, 2);
}

TEST_F(ContainerTest, NodesPassTheirInputsOnWithoutAProcess)
{
  const struct
  {
    const char* name;
    bool autoLinks;
    std::vector<std::pair<const char*, const char*>> links;
    double factor;
  } cases[] = {
      {"auto A, node, B", true, {}, 6.0},
      {"explicit through two nodes", false, {{"*", "N"}, {"N", "M"}, {"M", "A"}, {"A", "B"}, {"B", "*"}}, 6.0},
      {"explicit node into the output", false, {{"*", "A"}, {"A", "N"}, {"N", "*"}}, 2.0},
      {"node between input and output only", false, {{"*", "N"}, {"N", "*"}}, 1.0},
  };
  // Expected factors: A (2) and B (3) through nodes give 6, A into a node into the output gives 2,
  // and a node alone between input and output passes the input at 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zan::CObject* def = container({{"is-auto-links", c.autoLinks ? "true" : "false"}}, c.name);
    mul(def, "A", "2");
    addDef(def, "audio:modNode", "N");
    if (!c.autoLinks)
      addDef(def, "audio:modNode", "M");
    mul(def, "B", "3");
    for (const auto& l : c.links)
      link(def, l.first, l.second);
    ASSERT_EQ(initTree(def), "");
    ASSERT_EQ(build(def, "plugin.box"), "");
    EXPECT_TRUE(rampTimes(ramp(), c.factor));
    // A node never gets a process of its own.
    EXPECT_EQ(child("N")->process, nullptr);
    if (c.factor == 6.0) {
      ASSERT_EQ(child("B")->items.count(), 1);
      EXPECT_EQ(child("B")->items[0].source, child("A")) << "A feeds B directly";
    }
    // The graph is torn down each round because every case builds under plugin.box.
    graph->disconnect();
    graph.reset();
  }
}

TEST_F(ContainerTest, LinkStatesChooseGroupsAndIdenticalLinksCountOnce)
{
  zan::CAudioParam* select = floatParam("plugin.select", "0");
  zan::CObject* def = container();
  mul(def, "A", "2");
  mul(def, "B", "3");
  addDef(def, "test:link-state", "state", {{"param", "plugin.select"}});
  // The two identical "*" to "A" links count as two definitions in A's item but make a single port
  // link.
  link(def, "*", "A");
  link(def, "*", "A");
  link(def, "A", "*", {{"state-id", "1"}});
  link(def, "*", "B", {{"state-id", "2"}});
  link(def, "B", "*", {{"state-id", "2"}});
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.box"), "");

  EXPECT_TRUE(rampTimes(ramp(), 1.0)) << "no child feeds the output: the input passes through";
  ASSERT_EQ(child("A")->items.count(), 1);
  EXPECT_EQ(child("A")->items[0].count, 2u);
  EXPECT_EQ(child("A")->process->port(0).links.count(), 1) << "one link for the two definitions";

  const struct
  {
    double value;
    double factor;
  } states[] = {{1.0, 2.0}, {2.4, 3.0}, {1.6, 3.0}, {0.9, 2.0}, {-1.0, 1.0}};
  for (const auto& s : states) {
    setParam(select, s.value);
    EXPECT_TRUE(rampTimes(ramp(), s.factor)) << "state " << s.value;
  }
}

TEST_F(ContainerTest, PruningLeavesChildrenThatNoPort0ChainFeedsWithoutInputs)
{
  zan::CObject* def = container();
  mul(def, "A", "2");
  mul(def, "X", "3");
  mul(def, "Y", "5");
  mul(def, "P", "7");
  mul(def, "Q", "11");
  link(def, "*", "A");
  link(def, "A", "*");
  link(def, "X", "Y");
  link(def, "*", "Y/1"); // port 1 starts no chain
  link(def, "P", "Q");
  link(def, "Q", "P"); // a ring of port-0 chains: pruning must still end
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.box"), "");
  // Only the "*" to A to "*" chain carries signal, so the gain is 2 and only A runs; X, Y and the
  // P-Q ring get no process, and their items count 0.
  EXPECT_TRUE(rampTimes(ramp(), 2.0));
  for (const char* name : {"X", "Y", "P", "Q"}) {
    EXPECT_EQ(child(name)->process, nullptr) << name;
    for (const auto& item : child(name)->items)
      EXPECT_EQ(item.count, 0u) << name;
  }
  EXPECT_EQ(box()->runOrder().count(), 1);
}

TEST_F(ContainerTest, ACycleIsReportedAndItsChildrenDoNotRun)
{
  ConsoleCapture console;
  zan::CObject* def = container();
  mul(def, "A", "2");
  mul(def, "B", "3");
  link(def, "*", "A");
  link(def, "A", "B");
  // B feeds A's port 1 while A feeds B, which makes a cycle; "*" to "*" also links the input
  // straight to the output.
  link(def, "B", "A/1");
  link(def, "*", "*");
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.box"), "");
  ramp();
  // The cycle is reported once with the container's name, and no child runs.
  EXPECT_EQ(std::count(console.lines.begin(), console.lines.end(), "process seq err // plugin.box"), 1);
  EXPECT_EQ(box()->runOrder().count(), 0);
  // A second ramp does not order again, so the count stays at 1.
  ramp();
  EXPECT_EQ(std::count(console.lines.begin(), console.lines.end(), "process seq err // plugin.box"), 1) << "ordered once, run on";
}

TEST_F(ContainerTest, ReportsOfInitAndChildrenThatCannotBeMade)
{
  zan::CObject* def = container({{"is-auto-links", "true"}});
  mul(def, "A", "2");
  // test:null-def makes no process, so Z's child is never made.
  addDef(def, "test:null-def", "Z");
  mul(def, "C", "5");
  mul(def, "proto", "7", {{"is-prototype", "true"}});
  ASSERT_EQ(initTree(def), "");
  ASSERT_EQ(build(def, "plugin.box"), "");
  EXPECT_EQ(box()->childCount(), 3) << "prototypes are not children";
  // A second process named "A" is refused.
  EXPECT_EQ(firstLine(box()->addProcess(dynamic_cast<zan::CAudioProcessDefBase*>(def->findChild("A")), "A")),
            "Duplicate audio process name 'A'.");
  {
    ConsoleCapture console;
    ramp();
    EXPECT_EQ(child("Z")->process, nullptr);
    EXPECT_NE(child("A")->process, nullptr);
    EXPECT_NE(child("C")->process, nullptr);
    EXPECT_EQ(child("C")->process->port(0).links.count(), 0) << "nothing links the missing process";
    bool reported = false;
    for (const std::string& t : console.lines)
      reported = reported || t.find("Unable to create process 'plugin.box.Z'") != std::string::npos;
    EXPECT_TRUE(reported);
  }

  zan::CObject* leafDef = addDef(root, "test:leaf-def", "leaf");
  ASSERT_EQ(initTree(leafDef), "");
  zan::CAudioProcess wrong;
  // A container configured with a leaf definition fails at init because the definition is not of
  // the container's class.
  wrong.configure("plugin.wrong", dynamic_cast<zan::CAudioProcessDefBase*>(leafDef), &context, 0, false, 0, pool);
  EXPECT_EQ(firstLine(wrong.init()), "Audio process def of invalid class supplied.");
}

} // namespace
} // namespace zantest
