// Process, link and bypass-state definitions: attributes, child collection,
// parameter names, link ends and ranges, and each failure's message.

#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Graph/AudioProcessDef.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"
#include "Sources/Audio/Params/AudioParamSharedStorage.h"
#include "tests/audio/ParamInfoTestUtil.h"
#include "tests/audio/ProcessTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zantest {
namespace {

using Attrs = DefAttrs;

// Initialises single process, link, bypass-state and link-state definitions under root. It checks
// the attributes each reads, the failure message each bad value gives, and how a process
// definition files its children into lists of allocations, parameters, filters, shared storages,
// sub-processes, links by state and bypass states. SetUp registers the test process types and a
// link-state type on top of ParamWorld. failure adds one numbered object and returns the first
// line of its init. Static parsers such as resolveParamName and parseRange are checked directly
// against tables of inputs and expected results.
class ProcessDefTest : public ParamWorld
{
protected:
  // Both registrations run after ParamWorld::SetUp, so the test types are known before any
  // definition is added.
  void SetUp() override
  {
    ParamWorld::SetUp();
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kProcessTestTypes)), "");
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(kLinkStateType)), "");
  }

  // No type string makes a link-state definition in the product.
  static constexpr zan::CCreatorEntry kLinkStateType[] = {
      {"test:link-state", &zan::CAudioProcessLinkStateDef::createObject, &zan::CObject::initObjectClass},
      {"", nullptr, nullptr},
  };

  zan::CObject* child(zan::CObject* parent, const char* type, const char* name, const Attrs& attributes = {})
  {
    return addDef(parent, type, name, attributes);
  }

  // The first line of initialising one object of type with attributes.
  std::string failure(const char* type, const Attrs& attributes, zan::CObject** made = nullptr)
  {
    // Names o0, o1 and so on keep each call's object distinct under root.
    zan::CObject* o = child(root, type, ("o" + std::to_string(mCount++)).c_str(), attributes);
    // made is set before init, so it points at the object even when init fails.
    if (made)
      *made = o;
    // "" means init succeeded.
    return initTree(o);
  }

  int mCount = 0;
};

// Each caret steps up one dot-separated level of the process name, "/" starts from the top, and an
// empty path gives the process name itself; for example, "^^p" on "A.B.C" gives "A.p".
TEST_F(ProcessDefTest, ParamPathsResolveAgainstTheProcessName)
{
  const struct
  {
    const char* path;
    const char* name;
    const char* full;
  } cases[] = {
      {"p", "A.B.C", "A.B.C.p"},
      {"^eq-band-count", "A.B.C", "A.B.eq-band-count"},
      {"^^p", "A.B.C", "A.p"},
      {"/X.p", "A.B.C", "X.p"},
      {"^^^^p", "X.Y", ".p"},
      {"^^", "X.Y", ""},
      {"", "X.Y", "X.Y"},
      {"^.q", "X.Y", "X.q"},
      {"^^^p", "A.B.C", ".p"},
  };
  // Climbing past the top leaves a leading dot, as "^^^p" on "A.B.C" gives ".p", and "^.q" on
  // "X.Y" gives "X.q".
  for (const auto& c : cases) {
    EXPECT_EQ(text(zan::CAudioProcessDefBaseInit::resolveParamName(c.path, c.name)), c.full) << c.path << " " << c.name;
    zan::CString wide(c.path);
    // The same path widened to 32-bit characters must resolve to the same name.
    wide.makeWide(wide.length());
    EXPECT_EQ(text(zan::CAudioProcessDefBaseInit::resolveParamName(wide, c.name)), c.full) << "32-bit " << c.path;
  }
}

TEST_F(ProcessDefTest, ProcessAttributes)
{
  zan::CObject* o = nullptr;
  // A negative stack-index-shift is refused, with the value in the message.
  EXPECT_EQ(failure("test:leaf-def", {{"stack-index-shift", "-1"}}),
            "Invalid stack index shift value '-1' specified.");
  EXPECT_EQ(failure("test:leaf-def", {{"stack-index-shift", "2"}, {"input-combo-mode", "avg"}, {"is-comp-input", "true"},
                                      {"bypass-state-id", "-1"}, {"stack-param", "^count"}},
                    &o),
            "");
  auto* def = dynamic_cast<TestLeafDef*>(o);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->stackIndexShift(), 2);
  // An explicit bypass-state-id of -1 is kept, while an absent one reads 0 further down.
  EXPECT_EQ(def->bypassStateId(), -1);
  EXPECT_TRUE(def->isCompInput());
  EXPECT_EQ(text(def->stackParam()), "^count");
  // multibandFreqParam was not set and reads empty.
  EXPECT_EQ(text(def->multibandFreqParam()), "");
  const struct
  {
    const char* mode;
    uint32_t code;
  } combos[] = {{"avg", 1}, {"max", 2}, {"Avg", 0}, {"", 0}, {"sum", 0}};
  for (const auto& c : combos) {
    EXPECT_EQ(failure("test:leaf-def", {{"input-combo-mode", c.mode}}, &o), "");
    EXPECT_EQ(dynamic_cast<TestLeafDef*>(o)->inputComboMode(), c.code) << c.mode;
  }
  EXPECT_EQ(failure("test:leaf-def", {}, &o), "");
  EXPECT_EQ(dynamic_cast<TestLeafDef*>(o)->bypassStateId(), 0) << "absent reads 0";
}

TEST_F(ProcessDefTest, ChildrenAreSortedIntoTheDefinitionsLists)
{
  zan::CObject* def = child(root, "audio:process-def", "P", {{"is-auto-links", "true"}});
  const Attrs real = {{"element-size", "1"}, {"min-values", "0"}, {"max-values", "10"}, {"converter", "shared::real"},
                      {"def-values", "1"}};
  child(def, "audio:param", "time", real);
  // Two allocations share index 3, so the map keeps one entry, the later one.
  zan::CObject* first = child(def, "audio:param-alloc", "a1", {{"index", "3"}, {"param-name", "time"}});
  zan::CObject* second = child(def, "audio:param-alloc", "a2", {{"index", "3"}, {"param-name", "mode-params.op-count"}});
  child(def, "audio:param-filter-bypass-group-solo", "f", {{"src", "a"}, {"dst", "b"}});
  child(def, "audio:param-shared-storage", "s",
        {{"param", "time"}, {"data-name", "t"}, {"storage-type", "local"}});
  zan::CObject* group = child(def, "core:object", "mode-params");
  child(group, "audio:param", "op-count", real);
  child(group, "audio:param-filter-bypass-group-solo", "gf", {{"src", "a"}, {"dst", "b"}});
  child(group, "audio:param-shared-storage", "gs", {{"param", "x"}, {"data-name", "gx"}, {"storage-type", "local"}});
  // A process definition inside the group is not collected; only "sub", a direct child, becomes a
  // process definition.
  child(group, "test:leaf-def", "ignored");
  zan::CObject* sub = child(def, "test:leaf-def", "sub");
  zan::CObject* l1 = child(def, "audio:process-link", "l1", {{"src", "*"}, {"dst", "sub"}});
  zan::CObject* l2 = child(def, "audio:process-link", "l2", {{"src", "sub"}, {"dst", "*"}, {"state-id", "2"}});
  zan::CObject* l3 = child(def, "audio:process-link", "l3", {{"src", "*"}, {"dst", "*"}});
  zan::CObject* bs = child(def, "audio:process-bypass-state", "bs", {{"id", "4"}, {"param", "time"}});
  ASSERT_EQ(initTree(def), "");

  auto* p = dynamic_cast<zan::CAudioProcessDef*>(def);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isAutoLinks());
  ASSERT_EQ(p->allocations().count(), 1u);
  EXPECT_EQ(p->allocations().find(3)->value, second) << "a later index replaces the earlier";
  EXPECT_NE(p->allocations().find(3)->value, first);
  std::vector<std::string> params, filters, shared;
  for (int32_t i = 0; i < p->paramCount(); ++i)
    params.push_back("P" + text(p->paramSuffix(i)));
  for (int32_t i = 0; i < p->filterCount(); ++i)
    filters.push_back("P" + text(p->filterSuffix(i)));
  for (int32_t i = 0; i < p->sharedStorageCount(); ++i)
    shared.push_back("P" + text(p->sharedStorageSuffix(i)));
  EXPECT_EQ(params, (std::vector<std::string>{"P.time", "P.mode-params.op-count"}));
  // The definition's own filter has an empty suffix, so it shows as just "P".
  EXPECT_EQ(filters, (std::vector<std::string>{"P", "P.mode-params"}));
  EXPECT_EQ(shared, (std::vector<std::string>{"P.time", "P.mode-params.x"}));
  EXPECT_NE(p->findParamDef("mode-params.op-count"), nullptr);
  // A group parameter is found only by its group path.
  EXPECT_EQ(p->findParamDef("op-count"), nullptr);
  ASSERT_EQ(p->processDefs().count(), 1);
  EXPECT_EQ(p->processDefs()[0], sub);
  ASSERT_EQ(p->linksByState().count(), 2u);
  // Links without a state-id are filed under -1, in definition order.
  const auto& always = p->linksByState().find(-1)->value;
  ASSERT_EQ(always.count(), 2);
  EXPECT_EQ(always[0], l1);
  EXPECT_EQ(always[1], l3);
  EXPECT_EQ(p->linksByState().find(2)->value[0], l2);
  ASSERT_EQ(p->bypassStates().count(), 1);
  EXPECT_EQ(p->bypassStates()[0], bs);
  // newProcess returns an owned object, held here by unique_ptr; a process-def makes a container.
  std::unique_ptr<zan::CAudioProcessBase> made(p->newProcess());
  EXPECT_NE(dynamic_cast<zan::CAudioProcess*>(made.get()), nullptr) << "a container";
}

TEST_F(ProcessDefTest, LinkEnds)
{
  const struct
  {
    const char* src;
    const char* dst;
    const char* failure;
    const char* srcName;
    int32_t srcPort;
    int32_t dstPort;
  } cases[] = {
      {"modBypass/1", "*", "", "modBypass", 1, 0},
      {"modWetGain", "out/3", "", "modWetGain", 0, 3},
      {"/1", "*", "Invalid process in the 'src' attribute value '/1' specified.", "", 0, 0},
      {"modBypass/", "*", "Invalid port in the 'src' attribute value 'modBypass/' specified.", "", 0, 0},
      {"modBypass/x", "*", "Invalid port in the 'src' attribute value 'modBypass/x' specified.", "", 0, 0},
      {"a/-2", "*", "Invalid port in the 'src' attribute value 'a/-2' specified.", "", 0, 0},
      {"a", "/1", "Invalid process in the 'dst' attribute value '/1' specified.", "", 0, 0},
      {"a", "b/y", "Invalid port in the 'dst' attribute value 'b/y' specified.", "", 0, 0},
      {"", "b", "No 'src' attribute defined.", "", 0, 0},
      {"a", "", "No 'dst' attribute defined.", "", 0, 0},
  };
  // A link end is a process name with an optional "/port", and the port is 0 without one. An empty
  // name or an empty, non-numeric or negative port fails, and a missing attribute has its own
  // message.
  for (const auto& c : cases) {
    zan::CObject* o = nullptr;
    Attrs attributes;
    if (*c.src)
      attributes.emplace_back("src", c.src);
    if (*c.dst)
      attributes.emplace_back("dst", c.dst);
    EXPECT_EQ(failure("audio:process-link", attributes, &o), c.failure) << c.src << " " << c.dst;
    if (*c.failure)
      continue;
    auto* link = dynamic_cast<zan::CAudioProcessLinkDef*>(o);
    EXPECT_EQ(text(link->sourceName()), c.srcName);
    EXPECT_EQ(link->sourcePort(), c.srcPort);
    EXPECT_EQ(link->destinationPort(), c.dstPort);
  }
}

TEST_F(ProcessDefTest, LinkStatesAndBypassIds)
{
  const struct
  {
    const char* state; // null: absent
    int32_t id;
    bool fails;
  } states[] = {{"-2", 0, true}, {"-1", -1, false}, {nullptr, -1, false}, {"x", -1, false}, {"7", 7, false}};
  // state-id -1 and an absent one both give -1, as does "x", which does not fail; -2 is refused.
  for (const auto& c : states) {
    zan::CObject* o = nullptr;
    Attrs attributes = {{"src", "a"}, {"dst", "b"}};
    if (c.state)
      attributes.emplace_back("state-id", c.state);
    const std::string line = failure("audio:process-link", attributes, &o);
    if (c.fails) {
      EXPECT_EQ(line, "Invalid state identifier '-2' specified.");
      continue;
    }
    EXPECT_EQ(line, "");
    EXPECT_EQ(dynamic_cast<zan::CAudioProcessLinkDef*>(o)->stateId(), c.id) << (c.state ? c.state : "absent");
  }
  zan::CObject* o = nullptr;
  // bypass-state-id is a space-separated list: "x" and -1 are dropped and the double space is
  // skipped, which leaves 3 and 5.
  ASSERT_EQ(failure("audio:process-link", {{"src", "a"}, {"dst", "b"}, {"bypass-state-id", "3  x 5 -1"}}, &o), "");
  const auto& ids = dynamic_cast<zan::CAudioProcessLinkDef*>(o)->bypassStateIds();
  ASSERT_EQ(ids.count(), 2);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 5);

  // Both bypass states and link states need a param attribute.
  EXPECT_EQ(failure("audio:process-bypass-state", {{"id", "1"}}), "Invalid parameter name specified.");
  EXPECT_EQ(failure("test:link-state", {}), "Invalid parameter name specified.");
  ASSERT_EQ(failure("test:link-state", {{"param", "plugin.mode"}}, &o), "");
  EXPECT_EQ(text(dynamic_cast<zan::CAudioProcessLinkStateDef*>(o)->paramName()), "plugin.mode");
}

TEST_F(ProcessDefTest, Ranges)
{
  const struct
  {
    const char* text;
    bool ok;
    int32_t low = 0, high = 0;
    bool lowOpen = false, lowInclusive = false, highOpen = false, highInclusive = false;
    double step = 0;
  } cases[] = {
      {"[0;1]", true, 0, 100, false, true, false, true, 0.01},
      {"[0;10;1)", true, 0, 10, false, true, false, false, 1.0},
      {"(0.5;*]", true, 50, 0, false, false, true, true, 0.01},
      {"[*;3]", true, 0, 300, true, true, false, true, 0.01},
      {"[0.004; 1.006 ]", true, 0, 101, false, true, false, true, 0.01},
      {"[ -1 ;\t2; 0.5 ]", true, -2, 4, false, true, false, true, 0.5},
      {"[5;3]", false, 0, 0, false, false, false, false, 0},
      {"[1;2;0.5;7]", false, 0, 0, false, false, false, false, 0},
      {"[1]", false, 0, 0, false, false, false, false, 0},
      {"[1;2;x]", false, 0, 0, false, false, false, false, 0},
      {"[0;1;0]", false, 0, 0, false, false, false, false, 0},
      {"[0;1;-1]", false, 0, 0, false, false, false, false, 0},
      {"[0;x]", false, 0, 0, false, false, false, false, 0},
      {"0;1]", false, 0, 0, false, false, false, false, 0},
      {"[0;1", false, 0, 0, false, false, false, false, 0},
  };
  // Bounds are stored as counts of the step, which is 0.01 unless a third field gives it. "[0;1]"
  // gives 0 to 100, "[ -1 ;\t2; 0.5 ]" gives -1/0.5 = -2 to 4, and "[0.004; 1.006 ]" rounds 0.4 to
  // 0 and 100.6 to 101. A "*" bound is open, a bracket makes its end inclusive and a parenthesis
  // makes it exclusive.
  for (const auto& c : cases) {
    zan::CAudioProcessRange r;
    // Refused texts: low above high, one field or four, a non-numeric field, a step of 0 or below,
    // or a missing bracket.
    EXPECT_EQ(zan::CAudioProcessBypassStateDef::parseRange(c.text, r), c.ok) << c.text;
    // defined mirrors whether the parse succeeded.
    EXPECT_EQ(r.defined, c.ok) << c.text;
    if (!c.ok)
      continue;
    EXPECT_EQ(r.lowOpen, c.lowOpen) << c.text;
    EXPECT_EQ(r.highOpen, c.highOpen) << c.text;
    // An open end's bound is not checked.
    if (!c.lowOpen) {
      EXPECT_EQ(r.low, c.low) << c.text;
    }
    if (!c.highOpen) {
      EXPECT_EQ(r.high, c.high) << c.text;
    }
    EXPECT_EQ(r.lowInclusive, c.lowInclusive) << c.text;
    EXPECT_EQ(r.highInclusive, c.highInclusive) << c.text;
    EXPECT_EQ(r.step, c.step) << c.text;
  }

  zan::CObject* o = nullptr;
  // A range failure names the attribute that held it.
  EXPECT_EQ(failure("audio:process-bypass-state", {{"param", "p"}, {"range", "[0;1;0]"}}),
            "Invalid 'range' attribute value '[0;1;0]' specified.");
  EXPECT_EQ(failure("audio:process-bypass-state", {{"param", "p"}, {"and-range", "[0;1;0]"}}),
            "Invalid 'and-range' attribute value '[0;1;0]' specified.");
  ASSERT_EQ(failure("audio:process-bypass-state", {{"id", "35"}, {"param", "^solo"}, {"value", "1.0"}, {"and-param", "q"},
                                                  {"and-range", "[2;4]"}, {"and-value", "9"}, {"is-inverted", "true"}},
                    &o),
            "");
  auto* b = dynamic_cast<zan::CAudioProcessBypassStateDef*>(o);
  EXPECT_EQ(b->id(), 35);
  EXPECT_EQ(text(b->paramName()), "^solo");
  EXPECT_EQ(b->value(), 1.0);
  // Without a range attribute the range stays undefined.
  EXPECT_FALSE(b->range().defined);
  EXPECT_EQ(text(b->andParamName()), "q");
  EXPECT_EQ(b->andValue(), 0.0) << "read only without a range";
  // "[2;4]" with the default 0.01 step stores the high end as 400.
  EXPECT_EQ(b->andRange().high, 400);
  EXPECT_TRUE(b->isInverted());
}

} // namespace
} // namespace zantest
