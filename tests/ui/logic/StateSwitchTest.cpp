// The state switch and its conditions over live bridges: parsing and its
// messages, evaluation, application order, tags, and the product's three
// kinds of switch on fixture objects.

#include "Sources/UI/Logic/StateSwitch.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;

class StateSwitchTest : public uiparamtest::UIParamWorld
{
protected:
  // Both parameters have the range -20..20; a has five elements, all 0, and b has one. Their
  // bridges sit directly under the root as a and b, so condition names need no prefix. pull runs
  // before any switch exists.
  void SetUp() override
  {
    UIParamWorld::SetUp();
    describedParam("plugin.modMain.a", "A", "-20", "20", "0,0,0,0,0", "shared::real", true);
    describedParam("plugin.modMain.b", "B", "-20", "20", "0", "shared::real", true);
    // Conditions name bridges by their path from the root.
    for (const char* name : {"a", "b"}) {
      makeIn(root, name, "ui:param-bridge",
             {{"interface-client", "ui.interface-client"}, {"param", std::string("plugin.modMain.") + name}});
    }
    pull();
    // Switch states reach these objects as ^targets.target from a switch that is a child of ui.
    targets = add(ui, "targets");
    target = add(targets, "target");
  }

  void setValue(const char* bridgeName, double v, int32_t element = 0)
  {
    // The bridge is looked up by path from the root, so both a and ui.drymute-bridge work; the
    // value goes into group 0 at the given element.
    auto* b = dynamic_cast<zan::CParamBridge*>(root->findObject(bridgeName));
    ASSERT_NE(b, nullptr) << bridgeName;
    b->setPlainValues(0, element, value(v));
  }

  // A switch made as the loader makes it: its attributes, init, then its
  // "ui:state-data" children (each given as its attributes), then
  // initChilds, whose report's first line goes to *failure when asked.
  zan::CStateSwitch* makeSwitch(zan::CObject* parent, const char* name, const Attrs& attrs,
                                const std::vector<Attrs>& states, std::string* failure = nullptr)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, "ui:state-switch", name, false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    int n = 0;
    for (const Attrs& state : states)
      makeIn(made, ("state" + std::to_string(n++)).c_str(), "ui:state-data", state);
    // Only the report's first line is kept, so a failing definition can be handed back to the
    // caller instead of failing the test.
    const std::string line = firstLine(made->initChilds());
    if (failure)
      *failure = line;
    else
      EXPECT_EQ(line, "") << name;
    return dynamic_cast<zan::CStateSwitch*>(made);
  }

  // Whether text holds now, parsed by a switch without states.
  bool holds(const char* text)
  {
    // The probe is made once and shared with parseFailure; since it has no states, it only parses
    // and evaluates.
    if (!probe)
      probe = makeSwitch(ui, "probe", {}, {});
    zan::CStateExpression expression;
    EXPECT_EQ(firstLine(probe->buildExpression(text, expression)), "") << text;
    return probe->evaluateExpression(expression);
  }

  std::string parseFailure(const char* text)
  {
    if (!probe)
      probe = makeSwitch(ui, "probe", {}, {});
    zan::CStateExpression expression;
    return firstLine(probe->buildExpression(text, expression));
  }

  zan::CObject* targets = nullptr;
  zan::CObject* target = nullptr;
  zan::CStateSwitch* probe = nullptr;
};

// Conditions -------------------------------------------------------------------------

TEST_F(StateSwitchTest, ConditionsCompareRoundedValues)
{
  // Values are rounded before comparing: 0.4 counts as 0, 0.5 as 1 and -0.5 as -1.
  setValue("b", 0.4);
  EXPECT_TRUE(holds("b=0"));
  EXPECT_FALSE(holds("b != 0"));
  setValue("b", 0.5);
  EXPECT_FALSE(holds("b=0"));
  EXPECT_TRUE(holds("b != 0"));
  setValue("b", -0.5);
  EXPECT_TRUE(holds("b=-1"));

  struct Case
  {
    double a, b;
    bool either, both;
  };
  // '|' joins groups, '&' joins conditions, and a space lists alternatives. a=2, b=5 holds through
  // a in 1 2 3 but fails a=1&b=0; only a=1, b=0 satisfies both.
  const Case cases[] = {{2, 5, true, false}, {4, 0, true, false}, {1, 0, true, true}, {4, 5, false, false}};
  for (const Case& c : cases) {
    setValue("a", c.a);
    setValue("b", c.b);
    EXPECT_EQ(holds("a=1 2 3|b=0"), c.either) << c.a << " " << c.b;
    EXPECT_EQ(holds("a=1&b=0"), c.both) << c.a << " " << c.b;
  }
  setValue("a", 1);
  // '==' reads as '=', and '=!' negates the whole list: 1 is neither 2 nor 3.
  EXPECT_TRUE(holds("a==1"));
  EXPECT_TRUE(holds("a=!2 3"));
  setValue("a", 16);
  // '#' and '0x' both prefix hexadecimal, so 10 here means 16.
  EXPECT_TRUE(holds("a=#10"));
  EXPECT_TRUE(holds("a=0x10"));
  EXPECT_TRUE(holds("a[x]=16")); // no number: element 0
  // Elements count from the switch's "element": a[2] is element 3 here.
  zan::CStateSwitch* shifted = makeSwitch(ui, "shifted", {{"element", "1"}}, {});
  setValue("a", 1, 3);
  // With element 1 as the base, a[2] reads element 3, just set to 1, and a[1] reads element 2,
  // which is still 0.
  for (const char* text : {"a[2]=1", "a[1]=0"}) {
    zan::CStateExpression expression;
    ASSERT_EQ(firstLine(shifted->buildExpression(text, expression)), "");
    EXPECT_TRUE(shifted->evaluateExpression(expression)) << text;
  }
}

TEST_F(StateSwitchTest, ConditionMessages)
{
  struct Case
  {
    const char* text;
    const char* message;
  };
  // Each text fails at parse time with this message, and the object lookup names the probe's own
  // path.
  const Case cases[] = {
      {"a=1=2", "Invalid 'if' attribute syntax."},
      {"a=1 !2", "The '!' sign is only allowed before the list of values: '1 !2'"},
      {"a=1x", "Invalid integer value '1x'"},
      {"|||", "Condition group list cannot be empty: '|||'"},
      {"a=1|&&", "Condition list cannot be empty: '&&'"},
      {"=1", "Default bridge name is not set."},
      {"a=   ", "Value list cannot be empty: 'a=   '"},
      {"nowhere=1", "Unable to find object 'nowhere' ('nowhere') at ui.probe."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseFailure(c.text), c.message) << c.text;
  // With a default bridge a condition may leave the name out.
  zan::CStateSwitch* withDefault = makeSwitch(ui, "defaulted", {{"bridge", "b"}}, {});
  zan::CStateExpression expression;
  // '=!1' names no bridge, so it uses b; b at 0 is not 1, so the condition holds.
  EXPECT_EQ(firstLine(withDefault->buildExpression("=!1", expression)), "");
  setValue("b", 0);
  EXPECT_TRUE(withDefault->evaluateExpression(expression));
}

TEST_F(StateSwitchTest, RelativeBridgeNamesFindTheirParameter)
{
  makeIn(ui, "rel-bridge", "ui:param-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.b"}});
  pull();
  // ^rel-bridge resolves from the switch to ui.rel-bridge, which follows b. The state without 'if'
  // is the default and applies when the first state's condition fails.
  zan::CStateSwitch* s = makeSwitch(ui, "relative", {},
                                    {{{"if", "^rel-bridge=1"}, {"state-target", "^targets.target"}, {"state-attrs", "on"}, {"on", "1"}},
                                     {{"state-target", "^targets.target"}, {"state-attrs", "on"}, {"on", "0"}}});
  EXPECT_EQ(attr(target, "on"), "0");
  setValue("b", 1);
  EXPECT_EQ(attr(target, "on"), "1");
  setValue("b", 0);
  EXPECT_EQ(attr(target, "on"), "0");
  // One UI parameter per bridge, however often conditions name it.
  EXPECT_NE(s->findUIParam("ui.rel-bridge"), nullptr);
  // A second child with the same name would carry '#1', as knob#1 below shows, so its absence
  // means only one dynamic UI parameter was made.
  EXPECT_EQ(s->findChild("ui-param-dynamic#1"), nullptr);
}

// States -----------------------------------------------------------------------------

TEST_F(StateSwitchTest, StatesApplyInOrderAndTheDefaultOtherwise)
{
  zan::CObject* other = add(targets, "other");
  zan::CStateSwitch* s = makeSwitch(
      ui, "switch", {},
      {{{"if", "a=1"}, {"state-target", "^targets.target"}, {"state-attrs", "value mark"}, {"value", "first"}, {"mark", "1"}},
       {{"if", "a=1 2"}, {"state-target", "^targets.target"}, {"state-attrs", "value"}, {"value", "second"}},
       {{"state-target", "^targets.target ^targets.other"}, {"state-attrs", "value missing"}, {"value", "default"}}});
  // There are three state children but the count is 2, because the default, having no 'if', is not
  // counted.
  EXPECT_EQ(s->getStateCount(), 2);
  // a starts at 0, so only the default applies at creation, and it applies to both of its targets.
  EXPECT_EQ(attr(target, "value"), "default");
  EXPECT_EQ(attr(other, "value"), "default");
  // A name the state does not carry sets the empty text.
  ASSERT_NE(target->attributes.find("missing"), nullptr);
  EXPECT_EQ(attr(target, "missing"), "");

  setValue("a", 1);
  EXPECT_EQ(attr(target, "value"), "second"); // both hold: the later stays
  // mark comes from the first state, which applied before the second.
  EXPECT_EQ(attr(target, "mark"), "1");
  setValue("a", 2);
  EXPECT_EQ(attr(target, "value"), "second");
  setValue("a", 5);
  EXPECT_EQ(attr(target, "value"), "default");
  // Nothing restores what a state set.
  EXPECT_EQ(attr(target, "mark"), "1");
}

TEST_F(StateSwitchTest, ALoneDefaultStateFollowsEveryChange)
{
  // The switch is built by hand so that its state can sit inside a plain group child and it can
  // get a ui-param of its own, bound to b.
  zan::CObject* s0 = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(s0, "ui:state-switch", "lone", false)), "");
  ASSERT_EQ(firstLine(s0->init()), "");
  ASSERT_EQ(firstLine(s0->initAttrs()), "");
  // Its states may sit inside other children; a UI parameter of its own.
  zan::CObject* group = add(s0, "group");
  makeIn(group, "state", "ui:state-data", {{"state-target", "^targets.target"}, {"state-attrs", "value"}, {"value", "d"}});
  makeIn(s0, "value", "ui:ui-param", {{"bridge", "b"}});
  ASSERT_EQ(firstLine(s0->initChilds()), "");
  EXPECT_EQ(attr(target, "value"), "d");
  set(target, "value", "changed");
  setValue("b", 3);
  // Any change of b re-applies the lone default state, overwriting the target's changed value.
  EXPECT_EQ(attr(target, "value"), "d");
}

TEST_F(StateSwitchTest, StateDefinitionsThatFail)
{
  std::string failure;
  // A state with a target but neither attributes nor a tag fails, and the message gives the
  // state's path.
  makeSwitch(ui, "empty", {}, {{{"state-target", "^targets.target"}}}, &failure);
  EXPECT_EQ(failure, "Both state-attrs and state-tag are empty in ui.empty.state0");
  // 'if' is a reserved name, so it cannot be listed as a state attribute.
  makeSwitch(ui, "reserved", {}, {{{"state-target", "^targets.target"}, {"state-attrs", "value if"}}}, &failure);
  EXPECT_EQ(failure, "Reserved attribute name specified in state-attrs in ui.reserved.state0");
  // The message gives both the relative name and the path it resolved to.
  makeSwitch(ui, "lost", {}, {{{"state-target", "^targets.nobody"}, {"state-attrs", "value"}}}, &failure);
  EXPECT_EQ(failure, "Unable to find object '^targets.nobody' ('ui.targets.nobody') at ui.lost.");
}

TEST_F(StateSwitchTest, TagsRecreateTargetsButNeverTheSwitchsOwn)
{
  zan::CObject* victim = add(targets, "victim");
  // When its condition holds, the state's tag names the class the target is re-created as.
  zan::CStateSwitch* s = makeSwitch(ui, "tagger", {{"target", "^targets.victim"}},
                                    {{{"if", "a=1"}, {"state-tag", "core:object"}}});
  // a is 0 and there is no default state, so no tag is current and the target is left untouched.
  EXPECT_EQ(text(s->getCurrentTag()), "");
  EXPECT_EQ(targets->findChild("victim"), victim);
  setValue("a", 1);
  zan::CObject* remade = targets->findChild("victim");
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(text(remade->tag), "core:object");
  EXPECT_EQ(text(s->getCurrentTag()), "core:object");
  // 1.2 rounds to 1, so the same tag stays current and the target object is kept.
  setValue("a", 1.2); // the same tag again: nothing is re-created
  EXPECT_EQ(targets->findChild("victim"), remade);

  // A switch whose target holds it refuses and destroys nothing.
  zan::CObject* holder = add(ui, "holder");
  std::string failure;
  // '^' names holder itself, which contains the switch, so re-creating it would destroy the
  // switch; initChilds reports this instead.
  zan::CStateSwitch* inner =
      makeSwitch(holder, "inner", {{"target", "^"}}, {{{"state-tag", "core:object"}}}, &failure);
  EXPECT_EQ(failure, "Target 'ui.holder' holds the state switch; it is not re-created.");
  EXPECT_EQ(ui->findChild("holder"), holder);
  EXPECT_EQ(holder->findChild("inner"), inner);
}

// The product's three switches, on fixture objects.
TEST_F(StateSwitchTest, ProductSwitchesOnFixtures)
{
  describedParam("plugin.modMain.drymute", "Dry mute", "0", "1", "0", "shared::real", true);
  describedParam("plugin.modMain.host-offline", "Offline", "0", "1", "0", "shared::real", true);
  makeIn(ui, "drymute-bridge", "ui:param-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.drymute"}});
  makeIn(ui, "host-offline-bridge", "ui:param-bridge",
         {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.host-offline"}});
  pull();
  zan::CObject* panel = add(ui, "panel");
  zan::CObject* frame = add(panel, "frame");
  add(panel, "knob");
  zan::CObject* second = add(panel, "knob");
  // Two children are named knob, so the second is renamed knob#1, which is what the switch
  // targets.
  ASSERT_EQ(text(second->getName()), "knob#1");
  makeSwitch(panel, "drymute-switch", {},
             {{{"if", "ui.drymute-bridge != 0"}, {"state-target", "^knob#1"}, {"state-attrs", "is-disabled"},
               {"is-disabled", "true"}},
              {{"state-target", "^knob#1"}, {"state-attrs", "is-disabled"}, {"is-disabled", "false"}}});
  makeSwitch(panel, "offline-switch", {},
             {{{"if", "ui.host-offline-bridge=0"}, {"state-target", "^frame"}, {"state-attrs", "is-hidden"},
               {"is-hidden", "true"}},
              {{"state-target", "^frame"}, {"state-attrs", "is-hidden"}, {"is-hidden", "false"}}});
  // At creation dry mute is 0, so the knob is enabled; offline 0 matches the first state, so the
  // frame is hidden.
  EXPECT_EQ(attr(second, "is-disabled"), "false");
  EXPECT_EQ(attr(frame, "is-hidden"), "true");
  struct Case
  {
    double mute, offline;
    const char* disabled;
    const char* hidden;
  };
  // Rounding decides each case: offline 0.4 counts as 0 and hides the frame, 0.6 counts as 1 and
  // shows it; mute 0.5 counts as 1 and disables the knob.
  for (const Case& c : {Case{1, 0.4, "true", "true"}, Case{0, 0.6, "false", "false"}, Case{0.5, 1, "true", "false"}}) {
    setValue("ui.drymute-bridge", c.mute);
    setValue("ui.host-offline-bridge", c.offline);
    EXPECT_EQ(attr(second, "is-disabled"), c.disabled) << c.mute;
    EXPECT_EQ(attr(frame, "is-hidden"), c.hidden) << c.offline;
  }
}

} // namespace
