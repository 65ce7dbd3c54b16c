// UI parameters over a live interface: edit gestures and their undo
// entries, attribute sources, the bridge's sends and reads, deferred
// notifications, groups, declared handlers with the owning view's disabled
// state, and damaged input.

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using uiparamtest::takeBaseLog;
using uiparamtest::takeEventLog;
using zantest::firstLine;
using zantest::text;

class UIParamTest : public uiparamtest::UIParamWorld
{
protected:
  // A direct owner with one UI parameter on the mix bridge, its
  // registration records taken.
  zan::CUIParam* mixParam(const char* groupSelector = "1", const Attrs& more = {})
  {
    if (!mixBridge)
      mixBridge = bridge("mix-bridge", "plugin.modMain.mix");
    if (!owner)
      owner = directOwner();
    Attrs attrs = {{"bridge", "^^mix-bridge"}, {"group-selector", groupSelector}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    zan::CUIParam* p = uiParam(owner, ("p" + std::to_string(count++)).c_str(), attrs);
    owner->take();
    takeBaseLog();
    return p;
  }

  zan::CParamBridge* mixBridge = nullptr;
  uiparamtest::DirectOwner* owner = nullptr;
  int count = 0;
};

// Gestures -------------------------------------------------------------------------------

TEST_F(UIParamTest, GestureOpensChangesAndSubmitsOneEntry)
{
  zan::CUIParam* p = mixParam("1");
  Strings seenInsideSetter;
  p->beginEdit(false, -1, nullptr, false);
  EXPECT_EQ(takeBaseLog(), Strings{}); // nothing until a value is set
  p->setNormValue(0, -1, value(0.5));
  seenInsideSetter = owner->take();
  p->endEdit(false);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Mix change (2)'", "change #1 g1 0+1 5", "submit #1 ''"}));
  // The local change and the audio side's answer both reached the owner
  // before the setter returned.
  ASSERT_FALSE(seenInsideSetter.empty());
  EXPECT_EQ(seenInsideSetter[0], "change p0 0 1");
  EXPECT_EQ(p->getValue(0)[0], 5.0);
  EXPECT_DOUBLE_EQ(p->getNormValue(0)[0], 0.5);
  EXPECT_EQ(mix->getValues().getGroupValues(1)[0], 5.0);
}

TEST_F(UIParamTest, GestureTitlesNestingAndCancel)
{
  // A single-group parameter's entry names no group.
  bridge("solo-bridge", "plugin.modMain.solo");
  uiparamtest::DirectOwner* o = directOwner("solo-owner");
  zan::CUIParam* single = uiParam(o, "p", {{"bridge", "^^solo-bridge"}, {"group-selector", "1"}});
  takeBaseLog();
  single->beginEdit(false, -1, nullptr, false);
  single->setValue(0, -1, value(0.75));
  single->endEdit(false);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Solo change'", "change #1 g0 0+1 0.75", "submit #1 ''"}));

  // Nested gestures: one entry, opened by the first value, submitted by
  // the outermost end; the edited groups name the entry.
  zan::CUIParam* p = mixParam("0");
  zan::CArray<int32_t> groups;
  groups.add(0);
  groups.add(1);
  p->beginEdit(false, -1, &groups, false);
  p->beginEdit(false, -1, nullptr, false);
  p->setNormValue(0, -1, value(0.1));
  p->setNormValue(1, -1, value(0.2));
  p->endEdit(false);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #2 'Mix change (1, 2)'", "change #2 g0 0+1 1", "change #2 g0 1+1 2"}));
  p->endEdit(false);
  EXPECT_EQ(takeBaseLog(), Strings{"submit #2 ''"});

  // A cancelled gesture submits nothing; the next entry discards it.
  p->beginEdit(true, 7, nullptr, false);
  p->setNormValue(0, -1, value(0.3));
  p->endEdit(true);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #3 'Mix change (1)' merge 7", "change #3 g0 0+1 3"}));
  p->beginEdit(false, -1, nullptr, false);
  p->setNormValue(0, -1, value(0.4));
  p->endEdit(false);
  EXPECT_EQ(takeBaseLog(), (Strings{"remove #3", "create #4 'Mix change (1)'", "change #4 g0 0+1 4", "submit #4 ''"}));

  // A gesture that sets nothing opens nothing; skip-undo leaves the entry
  // to whoever holds one.
  p->beginEdit(false, -1, nullptr, false);
  p->endEdit(false);
  p->beginEdit(false, -1, nullptr, true);
  p->setNormValue(0, -1, value(0.6));
  p->endEdit(true);
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g0 0+1 6"});
}

// Attribute sources ----------------------------------------------------------------------

TEST_F(UIParamTest, SimpleAttributeMapsAndStoresFourDecimals)
{
  uiparamtest::DirectOwner* o = directOwner();
  zan::CUIParam* p = uiParam(o, "simple", {{"is-simple-attr", "true"}, {"simple-min-value", "0.4"},
                                           {"simple-max-value", "1"}, {"simple-def-value", "0.55"}});
  events->follow(p, "value-changed");
  o->take();
  p->setNormValue(0, -1, value(0.5));
  EXPECT_EQ(attr(p, "shared-attribute-value"), "0.7000");
  EXPECT_EQ(takeEventLog(), Strings{"value-changed"});
  // The first access finds it active; the write comes back as a change.
  EXPECT_EQ(o->take(), (Strings{"activate simple", "change simple 0 0"}));
  EXPECT_DOUBLE_EQ(p->getNormValue(0)[0], 0.5);
  EXPECT_DOUBLE_EQ(p->getValue(0)[0], 0.7);
  EXPECT_EQ(p->getMaxValue(0), 1.0);
  EXPECT_EQ(p->getMinValue(0), 0.0);
  EXPECT_EQ(p->getElementCount(), 1);
  EXPECT_TRUE(p->isActive());
  // setValue maps like setNormValue; a reset writes the default.
  p->setValue(0, -1, value(1.5));
  EXPECT_EQ(attr(p, "shared-attribute-value"), "1.0000");
  p->resetToDefault(0, true, false, -1, -1);
  EXPECT_EQ(attr(p, "shared-attribute-value"), "0.5500");
  // Not a number and infinities write nothing.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    p->setNormValue(0, -1, value(bad));
  EXPECT_EQ(attr(p, "shared-attribute-value"), "0.5500");
  EXPECT_EQ(takeBaseLog(), Strings{});

  struct Case
  {
    const char* lo;
    const char* hi;
    const char* stored;
    double value, norm;
  };
  const Case cases[] = {
      {"0.4", "1", "true", 1.0, 1.0},   // "true" is kept as "1"
      {"0.4", "1", "false", 0.0, 0.0},
      {"2", "2", "2.5", 2.5, 0.0},      // equal bounds normalise to 0
      {"0", "10", "abc", 0.0, 0.0},     // no number reads as 0
      {"0", "10", "25", 25.0, 1.0},     // clamped to the range
  };
  int n = 0;
  for (const Case& c : cases) {
    zan::CUIParam* q = uiParam(o, ("case" + std::to_string(n++)).c_str(),
                               {{"is-simple-attr", "true"}, {"simple-min-value", c.lo}, {"simple-max-value", c.hi}});
    set(q, "shared-attribute-value", c.stored);
    EXPECT_EQ(q->getValue(0)[0], c.value) << c.stored;
    EXPECT_EQ(q->getNormValue(0)[0], c.norm) << c.stored;
  }
  zan::CString t;
  uiParam(o, "t", {{"is-simple-attr", "true"}})->getValueText(0, t, 0);
  EXPECT_EQ(text(t), "");
}

TEST_F(UIParamTest, SharedAttributeWritesThroughTheStore)
{
  zan::CObject* data = add(editor.top, "data");
  zan::CObject* sharedAttr = makeIn(data, "drag", "core:shared-attribute",
                                    {{"storage-type", "global"}, {"attribute", "value"}, {"def-value", "0.25"}});
  uiparamtest::DirectOwner* o = directOwner();
  zan::CUIParam* p = uiParam(o, "shared", {{"shared-attribute", "^^data.drag"}});
  EXPECT_TRUE(p->isActive());
  EXPECT_EQ(o->take(), (Strings{"register shared", "activate shared", "change shared 0 0"}));
  EXPECT_EQ(p->getMaxValue(0), 0.0);

  struct Case
  {
    double in;
    const char* stored; // the store's text afterwards
  };
  const Case cases[] = {
      {0.5, "0.5000"},
      {-2.25, "-2.2500"},
      {std::nan(""), "-2.2500"},
      {HUGE_VAL, "-2.2500"},
      {1e300, "922337203685477.5807"}, // beyond 64 bits: the largest value
  };
  for (const Case& c : cases) {
    p->setNormValue(0, -1, value(c.in));
    loop.runPending();
    zan::CString stored;
    zan::gAppDataGlobal->getString(stored, "drag", "");
    EXPECT_EQ(text(stored), c.stored) << c.in;
    EXPECT_EQ(attr(sharedAttr, "value"), c.stored) << c.in;
  }
  // A reset writes the shared attribute's default.
  p->resetToDefault(0, false, false, -1, -1);
  loop.runPending();
  EXPECT_EQ(attr(sharedAttr, "value"), "0.2500");
}

// The bridge -----------------------------------------------------------------------------

TEST_F(UIParamTest, BridgeFillsHolesClampsAndRefusesBadElements)
{
  zan::CParamBridge* b = bridge("mix-bridge", "plugin.modMain.mix");
  events->follow(b, "param-change");
  takeBaseLog();
  zan::CParamValue v = value(7.0);
  b->setPlainValues(0, 5, v);
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g0 3+3 1,1,7"});
  // Raised locally first, then with the audio side's answer.
  const Strings raised = takeEventLog();
  ASSERT_GE(raised.size(), 1u);
  EXPECT_EQ(raised[0], "param-change 0 3 3 false");
  EXPECT_EQ(b->getElementCount(0), 6);

  struct Case
  {
    double in;
    const char* sent;
  };
  for (const Case& c : {Case{12.0, "change #- g1 0+1 10"}, Case{-3.0, "change #- g1 0+1 0"},
                        Case{std::nan(""), "change #- g1 0+1 0"}}) {
    b->setPlainValues(1, 0, value(c.in));
    EXPECT_EQ(takeBaseLog(), Strings{c.sent}) << c.in;
  }
  // Normalised values are clamped to 0..1 before they are converted.
  b->setNormValues(1, 1, value(1.5));
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g1 1+1 10"});

  // Negative elements read zeros and send nothing; a run past element
  // 4095 is refused with one console line.
  zan::CParamValue read = value(99.0);
  EXPECT_EQ(b->getValues(0, -1, read), 0);
  EXPECT_EQ(read[0], 0.0);
  console.lines.clear();
  b->setPlainValues(0, -1, v);
  b->setPlainValues(0, 5000, v);
  zan::CParamValue run[2];
  b->setNormValuesRun(0, 4095, 2, run, false);
  b->setValueText(0, -1, 0, "3");
  b->setValueText(0, 0, 1, "3"); // component past the element size
  EXPECT_EQ(takeBaseLog(), Strings{});
  EXPECT_EQ(console.lines.size(), 2u);
  // The last element allowed: the run and the hole before it are sent.
  b->setNormValuesRun(0, 4094, 2, run, true);
  const Strings sent = takeBaseLog();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].rfind("change #- g0 6+4090 replace 1,1,", 0), 0u);
  EXPECT_EQ(b->getElementCount(0), 4096);
  // Negative groups send nothing either.
  b->setPlainValues(-1, 0, v);
  EXPECT_EQ(takeBaseLog(), Strings{});
}

TEST_F(UIParamTest, BridgeTextsUndoEntriesAndResets)
{
  zan::CParamBridge* b = bridge("mix-bridge", "plugin.modMain.mix");
  takeBaseLog();
  b->setValueText(1, 2, 0, "7.5");
  b->setValueText(1, 2, 0, "seven");
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g1 2+1 7.5"});
  zan::CString t;
  b->formatValue(1, 2, 0, t, zan::kDisplayFull);
  EXPECT_EQ(text(t), "7.50");

  // Two commits without a submit: the first entry is removed.
  b->commitChange(0, false, -1, nullptr, false);
  b->commitChange(1, false, -1, nullptr, false);
  b->submitUndo();
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Mix change (1)'", "remove #1", "create #2 'Mix change (2)'",
                                    "submit #2 ''"}));

  // A reset opens and submits its own entry, or joins an entry held.
  b->resetParam(1, 0, -1, true, false);
  b->resetParam(-1, -1, -1, false, true);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #3 'Mix reset (2)'", "reset #3 g1 e0", "submit #3 ''", "reset #- g-1 e-1 first"}));
  b->commitChange(0, false, -1, nullptr, false);
  b->resetParam(0, 1, -1, true, false);
  EXPECT_TRUE(b->isChanged());
  EXPECT_EQ(takeBaseLog(), (Strings{"create #4 'Mix change (1)'", "reset #4 g0 e1"}));
  // The event "reset" does the same with its parameters.
  zan::CAttrList params;
  params.findOrInsert("group")->value.setInt(1);
  params.findOrInsert("element")->value.setInt(2);
  params.findOrInsert("undo-id")->value.setText("-1");
  EXPECT_EQ(firstLine(b->runEvent("reset", params)), "");
  EXPECT_EQ(takeBaseLog(), Strings{"reset #- g1 e2"});
  // An entry taken from elsewhere replaces the one held.
  const uint32_t held = b->getUndoId();
  b->setUndoId(int32_t(recording->undoIds[0]));
  EXPECT_EQ(takeBaseLog(), Strings{"remove #4"});
  EXPECT_NE(held, b->getUndoId());
  b->setUndoId(-1);
  EXPECT_EQ(takeBaseLog(), Strings{});

  // The group copy sends the source's elements as a replacing change.
  b->copyGroup(0, 1, -1);
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g1 0+3 replace 1,2,3"});
}

TEST_F(UIParamTest, BridgeWithoutDescriptionOrClient)
{
  // No description: the defaults of the readers, and no sends.
  zan::CParamBridge* none = dynamic_cast<zan::CParamBridge*>(
      makeIn(editor.top, "none", "ui:param-bridge", {{"interface-client", "^interface-client"}}));
  EXPECT_EQ(none->getDefaultNormValue(0, 0), 0.5);
  EXPECT_EQ(none->getDefaultValue(0, 0), 0.0);
  zan::CString t("x");
  none->plainToText(t, 0, 0, 3.0);
  EXPECT_EQ(text(t), "");
  none->setPlainValues(0, 0, value(1.0));
  none->commitChange(0, false, -1, nullptr, false);
  EXPECT_EQ(takeBaseLog(), Strings{});

  // A parameter the audio side does not know empties the bridge.
  zan::CParamBridge* b = bridge("mix-bridge", "plugin.modMain.mix");
  ASSERT_TRUE(b->hasInfo());
  set(b, "param", "plugin.modMain.nothing-here");
  EXPECT_FALSE(b->hasInfo()); // dropped at once
  pull();
  EXPECT_FALSE(b->hasInfo());
  EXPECT_EQ(b->getElementCount(0), 0);
  set(b, "param", "plugin.modMain.solo");
  pull();
  ASSERT_TRUE(b->hasInfo());
  EXPECT_TRUE(b->isSingleGroup());
  EXPECT_DOUBLE_EQ(b->getDefaultNormValue(0, 0), 0.25);

  // A client that does not resolve: nothing is sent.
  zan::CParamBridge* lost = dynamic_cast<zan::CParamBridge*>(
      makeIn(editor.top, "lost", "ui:param-bridge", {{"interface-client", "^no-client"}, {"param", "plugin.modMain.mix"}}));
  EXPECT_FALSE(lost->hasInfo());
  EXPECT_EQ(takeBaseLog(), Strings{});
}

// Descriptions the audio side holds without default values (built in code,
// not from a definition's "def-values"): the bridge loads each.
TEST_F(UIParamTest, BridgeLoadsDescriptionsWithoutDefaults)
{
  struct Case
  {
    const char* name;
    uint32_t dataType;
    int32_t elementSize;
    const char* converter;
  };
  const Case cases[] = {{"plugin.modMain.blob", zan::kParamRaw, 1, "shared::text"},
                        {"plugin.modMain.label", zan::kParamString, 1, "shared::text"},
                        {"plugin.modMain.pair", zan::kParamFloat, 2, "shared::real"}};
  for (const Case& c : cases) {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    zan::CAudioParamInfo& info = *infos.back();
    describe(info, c.elementSize, nullptr, c.dataType, c.converter);
    info.setNames("Described", c.name, "");
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    collector->findParam(c.name)->setInfo(&info, nullptr, &context);

    zantest::ConsoleCapture console;
    zan::CParamBridge* b = bridge((std::string(c.name).substr(15) + "-bridge").c_str(), c.name);
    EXPECT_EQ(console.lines, Strings{}) << c.name;
    ASSERT_TRUE(b->hasInfo()) << c.name;
    EXPECT_EQ(b->getInfo()->getLayout(), info.getLayout()) << c.name;
    EXPECT_EQ(text(b->getInfo()->getVisualName()), "Described") << c.name;
  }
}

TEST_F(UIParamTest, SingleGroupParametersIgnoreTheGroup)
{
  zan::CParamBridge* b = bridge("solo-bridge", "plugin.modMain.solo");
  takeBaseLog();
  b->setPlainValues(3, 0, value(0.5));
  b->copyGroup(0, 1, -1);
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g0 0+1 0.5"});
  zan::CParamValue v;
  EXPECT_EQ(b->getValues(5, 0, v), 1);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(b->getElementCount(7), 1);
}

// Reading through the UI parameter ---------------------------------------------------------

TEST_F(UIParamTest, ReadersFollowElementOffsetAndGroup)
{
  zan::CUIParam* p = mixParam("1", {{"element", "1"}});
  EXPECT_EQ(p->getValue(0)[0], 5.0);     // group 1, element 1
  EXPECT_EQ(p->getValue(0, 0)[0], 2.0);  // group 0
  EXPECT_DOUBLE_EQ(p->getNormValue(1)[0], 0.6);
  zan::CString t;
  p->getValueText(1, t, zan::kDisplayFull);
  EXPECT_EQ(text(t), "6.00");
  EXPECT_EQ(p->getElementCount(), 3);
  EXPECT_EQ(p->getComponentCount(), 1);
  EXPECT_EQ(p->getMinValue(0), 0.0);
  EXPECT_EQ(p->getMaxValue(0), 10.0);
  EXPECT_DOUBLE_EQ(p->getDefaultNormValue(0, 0), 0.2); // base element 1
  EXPECT_EQ(p->getDefaultValue(0, 0), 2.0);
  p->getDefaultValueText(t, 0, 0, zan::kDisplayFull);
  EXPECT_EQ(text(t), "2.00");
  EXPECT_DOUBLE_EQ(p->normToDisplay(0, 0.5), 5.0);
  EXPECT_DOUBLE_EQ(p->displayToNorm(0, 5.0), 0.5);
  ASSERT_NE(p->getValueData(0, 0), nullptr); // a number names no raw item
  EXPECT_EQ(p->getValueData(0, 0)->size(), 0u);
  EXPECT_EQ(p->getValueData(2, 0), nullptr); // past the group's elements

  // Reads past the group's elements come from the base values.
  EXPECT_EQ(p->getValue(10)[0], 1.0);

  // "element" moves the parameter and delivers a change of everything.
  set(p, "element", "2");
  EXPECT_EQ(owner->take(), Strings{"change p0 0 0"});
  EXPECT_EQ(p->getValue(0)[0], 6.0);

  // A negative element makes it inactive: zeros, and writes are dropped.
  set(p, "element", "-1");
  EXPECT_FALSE(p->isActive());
  EXPECT_EQ(p->getValue(0)[0], 0.0);
  p->setNormValue(0, -1, value(0.5));
  EXPECT_EQ(takeBaseLog(), Strings{});
}

TEST_F(UIParamTest, NothingBoundIsInactiveAndIgnoresWrites)
{
  uiparamtest::DirectOwner* o = directOwner();
  zan::CUIParam* p = uiParam(o, "idle", {});
  EXPECT_EQ(o->take(), (Strings{"register idle", "change idle 0 0"}));
  EXPECT_FALSE(p->isActive());
  EXPECT_EQ(p->getValue(0)[0], 0.0);
  EXPECT_EQ(p->getElementCount(), 0);
  p->setNormValue(0, -1, value(0.5));
  p->resetToDefault(0, true, false, -1, -1);
  EXPECT_EQ(attr(p, "shared-attribute-value"), "");
  EXPECT_EQ(takeBaseLog(), Strings{});
}

TEST_F(UIParamTest, CopyAndResetThroughTheUIParameter)
{
  zan::CUIParam* p = mixParam("1");
  p->copyToGroup(1); // the current group itself
  EXPECT_EQ(takeBaseLog(), Strings{});
  p->copyFromGroup(0);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Mix change (2)'", "change #1 g1 0+3 replace 1,2,3", "submit #1 ''"}));
  EXPECT_DOUBLE_EQ(p->getValue(2)[0], 3.0);
  p->resetToDefault(0, true, false, -1, -1);
  EXPECT_EQ(takeBaseLog(), (Strings{"create #2 'Mix reset (2)'", "reset #2 g1 e0", "submit #2 ''"}));
}

// Notifications and groups ---------------------------------------------------------------

TEST_F(UIParamTest, DeferredChangesFlushAsRuns)
{
  zan::CUIParam* p = mixParam("0");
  EXPECT_EQ(firstLine(p->flushPendingUpdates()), ""); // not deferring: nothing
  EXPECT_EQ(owner->take(), Strings{});

  auto change = [&](int first, int n, bool replacing) {
    zan::CAttrList params;
    params.findOrInsert("group")->value.setInt(0);
    params.findOrInsert("element-offset")->value.setInt(first);
    params.findOrInsert("element-count")->value.setInt(n);
    params.findOrInsert("is-replacing")->value.setBool(replacing);
    EXPECT_EQ(firstLine(p->runEvent("param-change", params)), "");
  };
  p->setDeferNotifications(true);
  change(4, 3, false);
  change(9, 1, false);
  change(5, 1, false);
  EXPECT_EQ(owner->take(), Strings{});
  EXPECT_EQ(firstLine(p->flushPendingUpdates()), "");
  EXPECT_EQ(owner->take(), (Strings{"change p0 4 3", "change p0 9 1"}));
  EXPECT_FALSE(p->isDeferringNotifications());

  // A change of everything collapses what was collected.
  p->setDeferNotifications(true);
  change(2, 2, false);
  change(7, 5, true);
  EXPECT_EQ(firstLine(p->flushPendingUpdates()), "");
  EXPECT_EQ(owner->take(), Strings{"change p0 0 0"});
  // Undeferred, a replacing change arrives as (first, 0).
  change(7, 5, true);
  EXPECT_EQ(owner->take(), Strings{"change p0 7 0"});
}

TEST_F(UIParamTest, GroupBindingAndTheAcceptanceOfChanges)
{
  struct Binding
  {
    const char* selector;
    int32_t group;
  };
  for (const Binding& b : {Binding{"2", 2}, Binding{"", 0}, Binding{"0x3", 3}, Binding{"#1", 1}})
    EXPECT_EQ(mixParam(b.selector)->getGroup(), b.group) << b.selector;

  struct Case
  {
    int32_t group;
    bool anyGroup;
    bool delivered;
  };
  const Case cases[] = {{1, false, true}, {0, false, false}, {9999, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    zan::CUIParam* p = mixParam("1", c.anyGroup ? Attrs{{"is-update-on-any-group", "true"}} : Attrs{});
    zan::CAttrList params;
    params.findOrInsert("group")->value.setInt(c.group);
    params.findOrInsert("element-offset")->value.setInt(1);
    params.findOrInsert("element-count")->value.setInt(2);
    EXPECT_EQ(firstLine(p->runEvent("param-change", params)), "");
    EXPECT_EQ(owner->take().size(), c.delivered ? 1u : 0u) << c.group << " " << c.anyGroup;
  }
  // A single-group parameter takes every group's change.
  bridge("solo-bridge", "plugin.modMain.solo");
  zan::CUIParam* single = uiParam(owner, "single", {{"bridge", "^^solo-bridge"}, {"group-selector", "1"}});
  owner->take();
  zan::CAttrList params;
  params.findOrInsert("group")->value.setInt(0);
  EXPECT_EQ(firstLine(single->runEvent("param-change", params)), "");
  EXPECT_EQ(owner->take(), Strings{"change single 0 0"});

  // A change sent in another group's UI parameter is not delivered here.
  zan::CUIParam* g0 = mixParam("0");
  zan::CUIParam* g1 = mixParam("1");
  owner->take();
  g0->setNormValue(0, -1, value(0.9));
  for (const std::string& line : owner->take())
    EXPECT_EQ(line.rfind("change " + text(g1->getName()), 0), std::string::npos) << line;
}

TEST_F(UIParamTest, GroupSelectorMovesItsUIParameters)
{
  zan::CObject* selector = makeIn(editor.top, "groupsel", "ui:param-group-selector", {{"group-index", "1"}});
  events->follow(selector, "group-change");
  zan::CUIParam* p = mixParam("^^groupsel");
  EXPECT_EQ(p->getGroupSelector(), selector);
  EXPECT_EQ(p->getGroup(), 1);
  EXPECT_EQ(p->getValue(0)[0], 4.0);
  set(selector, "group-index", "0");
  EXPECT_EQ(takeEventLog(), Strings{"group-change 0"});
  EXPECT_EQ(p->getGroup(), 0);
  EXPECT_EQ(owner->take(), Strings{"change p0 0 0"});
  EXPECT_EQ(p->getValue(0)[0], 1.0);
}

TEST_F(UIParamTest, ReentrantSettersInsideTheChangeOperation)
{
  zan::CUIParam* p = mixParam("0");
  int depth = 0;
  owner->onChange = [&](zan::CUIParam* q, int32_t first, int32_t) {
    // The owner answers a change of element 0 by writing element 1.
    if (first == 0 && depth++ < 3)
      q->setNormValue(1, -1, value(0.8));
  };
  p->setNormValue(0, -1, value(0.2));
  owner->onChange = nullptr;
  EXPECT_EQ(p->getValue(0)[0], 2.0);
  EXPECT_EQ(p->getValue(1)[0], 8.0);
  EXPECT_EQ(mix->getValues().getGroupValues(0)[1], 8.0);
}

// Declared handlers ----------------------------------------------------------------------

TEST_F(UIParamTest, DeclaredModeTracksActivityAndDisablesTheView)
{
  zan::CParamBridge* b = bridge("mix-bridge", "plugin.modMain.mix");
  (void)b;
  uiparamtest::DeclaredView* view = declaredView("view", {{"declare", ".value,.extra?"}});
  // The optional one links; the required one is absent: inactive, the
  // view disabled, and nothing delivered.
  uiParam(view, "extra", {{"bridge", "^^mix-bridge"}});
  EXPECT_EQ(view->active, 0);
  EXPECT_TRUE(view->isDisabled());
  EXPECT_EQ(view->take(), Strings{});
  zan::CUIParam* value = uiParam(view, "value", {{"bridge", "^^mix-bridge"}, {"group-selector", "1"}});
  EXPECT_EQ(view->active, 1);
  EXPECT_FALSE(view->isDisabled());
  EXPECT_EQ(view->take(), (Strings{"active 1", "change 0 0 0"}));

  value->setNormValue(2, -1, uiparamtest::UIParamWorld::value(0.5));
  const Strings seen = view->take();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "change 0 2 1");
  for (const std::string& line : seen)
    EXPECT_NE(line.rfind("active", 0), 0u) << line; // no flip, no report

  // The bridge loses its description: inactive once, disabled, deaf.
  set(b, "param", "plugin.modMain.nothing-here");
  EXPECT_FALSE(value->isActive());
  EXPECT_EQ(view->take(), Strings{"active 0"});
  EXPECT_TRUE(view->isDisabled());
  zan::CAttrList params;
  params.findOrInsert("group")->value.setInt(1);
  EXPECT_EQ(firstLine(value->runEvent("param-change", params)), "");
  EXPECT_EQ(view->take(), Strings{});
}

TEST_F(UIParamTest, DeclaredModeFlags)
{
  bridge("mix-bridge", "plugin.modMain.mix");
  struct Case
  {
    Attrs attrs;
    uint8_t active;
    bool disabled;
  };
  const Case cases[] = {
      {{{"declare", ".value"}, {"allow-absent", "true"}}, 1, false},
      {{{"declare", ".value"}, {"keep-when-absent", "true"}}, 0, false},
      {{{"declare", ".value?"}}, 1, false},
      {{{"declare", ".value"}}, 0, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    uiparamtest::DeclaredView* view = declaredView(("view" + std::to_string(n++)).c_str(), c.attrs);
    EXPECT_EQ(firstLine(view->checkUIParamActivity()), "");
    EXPECT_EQ(view->active, c.active) << n;
    EXPECT_EQ(view->isDisabled(), c.disabled) << n;
  }
  // The view's own "is-disabled" keeps it disabled while all is active.
  uiparamtest::DeclaredView* own = declaredView("own", {{"declare", ".value"}, {"is-disabled", "true"}});
  uiParam(own, "value", {{"bridge", "^^mix-bridge"}});
  EXPECT_EQ(own->active, 1);
  EXPECT_TRUE(own->isDisabled());

  // Two declarations of one name: the lower id takes the parameter; an
  // undeclared child stays unlinked.
  uiparamtest::DeclaredView* twice = declaredView("twice", {{"declare", ".value?,.value?"}});
  uiParam(twice, "value", {{"bridge", "^^mix-bridge"}});
  uiParam(twice, "stray", {{"bridge", "^^mix-bridge"}});
  EXPECT_EQ(twice->take(), (Strings{"active 1", "change 0 0 0"}));
  EXPECT_NE(twice->getRegisteredParam(0), nullptr);
  EXPECT_EQ(twice->getRegisteredParam(1), nullptr);
}

TEST_F(UIParamTest, TraceLinesOfADeclaredHandler)
{
  bridge("mix-bridge", "plugin.modMain.mix");
  console.lines.clear();
  uiparamtest::DeclaredView* view = declaredView("view", {{"declare", ".value"}, {"trace", "true"}});
  EXPECT_EQ(firstLine(view->checkUIParamActivity()), "");
  uiParam(view, "value", {{"bridge", "^^mix-bridge"}});
  uiParam(view, "stray", {});
  std::vector<std::string> kept;
  for (const std::string& line : console.lines)
    if (line.find("0x") == std::string::npos)
      kept.push_back(line);
  const Strings expected = {"registerUIParam 0 .value",
                            "param .value is absent or inactive",
                            "checkUIParamActivity active=0 disable=1",
                            "checkUIParamActivity active=1 disable=0", // linking
                            "checkUIParamActivity active=1 disable=0", // its activity report
                            "checkUIParamActivity active=1 disable=0", // its first change
                            "handleUIParam active=1",
                            "performRegisterUIParam NOT HANDLED ui.view.stray",
                            "checkUIParamActivity active=1 disable=0",
                            "handleUIParam active=1"};
  EXPECT_EQ(kept, expected);
}

// Damaged input --------------------------------------------------------------------------

TEST_F(UIParamTest, InitRefusesWhatItCannotBind)
{
  struct Case
  {
    bool plainParent;
    Attrs attrs;
    const char* failure;
  };
  const Case cases[] = {
      {true, {}, "Parent object does not support ui-param."},
      {false, {{"shared-attribute", "^^nowhere"}}, "Invalid parameter shared attribute '^^nowhere'."},
      {false, {{"shared-attribute", "^^events"}}, "Invalid parameter shared attribute '^^events'."},
      {false, {{"bridge", "^^events"}}, "Name attribute 'bridge' refers to object '^^events' ('ui.events') "
                                        "of incompatible type at ui.owner.bad3."},
  };
  uiparamtest::DirectOwner* o = directOwner();
  zan::CObject* plain = add(editor.top, "plain");
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "bad" + std::to_string(n++);
    EXPECT_EQ(uiParamFailure(c.plainParent ? plain : o, name.c_str(), c.attrs), c.failure);
  }
}

} // namespace
