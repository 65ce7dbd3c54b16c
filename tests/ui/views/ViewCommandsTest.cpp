/*
 * Tests how a view's command children react to events. Each test builds a view under the fixture's
 * main view, adds command children (and sometimes state children), runs initChilds, then fires an
 * event with runEvent. It then reads which probes got "ping" from the shared recorder. The fixture
 * adds two probes whose paths, ui.a and ui.b, serve as run-event targets. Commands run in the
 * order they were added. State conditions, a failing command, detachment and bridging each decide
 * whether a later command still runs.
 */
#include "tests/ui/views/ViewTestUtil.h"

namespace viewtest {
namespace {

using zantest::Call;

class ViewCommandsTest : public ViewWorld
{
protected:
  void SetUp() override
  {
    ViewWorld::SetUp();
    // The probes are children of ui, so commands reach them as "ui.a" and "ui.b", and the recorder
    // lists them under those names.
    a = probe(ui, "a");
    b = probe(ui, "b");
  }

  // Who received "ping", in order.
  std::vector<std::string> pinged()
  {
    std::vector<std::string> out;
    // take drains the recorder, so each call sees only the pings since the previous call, as the
    // single "ui.b" after the state switch shows.
    for (const Call& c : zantest::recorder().take())
      if (c.proc == "ping")
        out.push_back(c.listener);
    return out;
  }

  // An empty result means the event ran without error. Without p the event gets an empty attribute
  // list.
  std::string press(zan::CObject* v, zan::CAttrList* p = nullptr)
  {
    zan::CAttrList none;
    return firstLine(v->runEvent("mouse-press", p ? *p : none));
  }

  zantest::Probe* a = nullptr;
  zantest::Probe* b = nullptr;
};

TEST_F(ViewCommandsTest, StateConditionsGateCommands)
{
  TestView* v = view(main, "v", {{"color-state", "x"}}, false);
  state(v, "s", {{"state-name", "on"}, {"state-attrs", "color-state"}, {"color-state", "y"}, {"morph-duration", "1"}});
  // No state named "off" is defined, so this command's set condition never holds and it never
  // pings.
  command(v, "gated", {{"on-event", "mouse-press"}, {"condition-state-set", "off"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}});
  command(v, "free", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.b"}});
  command(v, "when-on", {{"on-event", "mouse-press"}, {"condition-state-set", "on"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}});
  command(v, "when-not-on", {{"on-event", "mouse-press"}, {"condition-state-unset", "on"}, {"run-event", "ping"}, {"run-event-target", "ui.b"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");

  // Before "on" is set: "free" pings ui.b and "when-not-on" pings ui.b; "gated" and "when-on" are
  // skipped. That gives two ui.b entries.
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(pinged(), (std::vector<std::string>{"ui.b", "ui.b"}));

  // morph-duration "1" starts a one-second look morph, and until it finishes "when-on" still does
  // not run.
  ASSERT_EQ(firstLine(v->setState("on", false)), "");
  ASSERT_TRUE(v->isMorphRunning());
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(pinged(), std::vector<std::string>{"ui.b"}); // "on" is active, but its look is still fading
  // These two ticks carry the morph past its one-second duration. After that "when-on" pings ui.a,
  // while "when-not-on" stays off because "on" is active.
  tick(1.0);
  tick(1.1);
  ASSERT_FALSE(v->isMorphRunning());
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(pinged(), (std::vector<std::string>{"ui.b", "ui.a"}));
}

TEST_F(ViewCommandsTest, MissingTargetsAreReportedAndPassedOver)
{
  TestView* v = view(main, "v", {}, false);
  // The double space is passed over like a single one. The unknown middle target is logged and
  // skipped, and the targets on either side still get the event.
  command(v, "c", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.a  ui.nothing ui.b"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");
  // The console is cleared so the check sees only the report this press produces.
  console.lines.clear();
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(pinged(), (std::vector<std::string>{"ui.a", "ui.b"}));
  EXPECT_EQ(console.lines, std::vector<std::string>{"Target not found: 'ui.nothing' (command mouse-press) // ui.main.v"});
}

TEST_F(ViewCommandsTest, ParametersFromParamDataAndForwarding)
{
  // Attributes of the params object itself, here popup-tag, arrive among the parameters alongside
  // its param-data children.
  zan::CObject* params = make(ui, "content", "params", {{"popup-tag", "menu"}});
  make(params, "ui:param-data", "p1", {{"attr", "count"}, {"value", "3"}});
  make(params, "ui:param-data", "p2", {{"attr", "label"}, {"value", "hello"}});
  TestView* v = view(main, "v", {}, false);
  command(v, "c", {{"on-event", "mouse-move"},
                   {"run-event", "ping"},
                   {"run-event-target", "ui.a"},
                   {"run-event-params", "ui.params"},
                   {"run-event-forward-params", "x y missing"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");

  zan::CAttrList received;
  // The probe copies whatever parameters reach it, so the test can count and inspect them
  // afterwards.
  a->onPing = [&](zantest::Probe*, zan::CAttrList& p) {
    received.copyNodes(p);
    return nullptr;
  };
  zan::CAttrList move;
  move.findOrInsert("x")->value.setDouble(12.5);
  move.findOrInsert("y")->value.setInt(7);
  move.findOrInsert("z")->value.setInt(1);
  ASSERT_EQ(firstLine(v->runEvent("mouse-move", move)), "");
  // Five entries: count and label from the param-data children, popup-tag from the params object,
  // and x and y forwarded from the event. z is not listed for forwarding, and "missing" is not in
  // the event, so neither arrives.
  EXPECT_EQ(received.count(), 5u);
  // The value "3" arrives typed as an integer, not as text.
  EXPECT_EQ(received.find("count")->value.getType(), zan::CAttrValue::kInt);
  EXPECT_EQ(zantest::param(received, "label"), "hello");
  EXPECT_EQ(zantest::param(received, "popup-tag"), "menu");
  EXPECT_DOUBLE_EQ(received.find("x")->value.getDouble(), 12.5);
  EXPECT_EQ(received.find("y")->value.getInt(), 7);

  // Once a child that is not param-data sits under params, every later run of the command fails
  // with this message.
  make(params, "content", "stray", {});
  EXPECT_EQ(firstLine(v->runEvent("mouse-move", move)), "Unexpected tag 'content', expected <param>.");
}

TEST_F(ViewCommandsTest, AttributeAndStateActions)
{
  TestView* v = view(main, "v", {{"has-view-states", "1"}}, false);
  TestView* other = view(main, "other", {{"has-view-states", "1"}});
  command(v, "c", {{"on-event", "mouse-press"},
                   {"set-attr", "tip"},
                   {"set-attr-value", "shown"},
                   {"toggle-attr", "flag"},
                   {"toggle-attr-target", "ui.a"},
                   {"set-state", "busy"}});
  // "^.other" reaches v's sibling. set-state takes a space-separated list, and toggle-state flips
  // z on the first press and off on the second.
  command(v, "d", {{"on-event", "mouse-press"}, {"state-target", "^.other"}, {"set-state", "x y"}, {"toggle-state", "z"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(text(v->getAttrString("tip")), "shown"); // no target: the view
  EXPECT_EQ(a->getAttrInt("flag"), 1);            // absent reads false
  EXPECT_FALSE(v->isStateActive("busy"));          // no state-target: nothing
  EXPECT_TRUE(other->isStateActive("x"));
  EXPECT_TRUE(other->isStateActive("y"));
  EXPECT_TRUE(other->isStateActive("z"));
  // The second press sets x and y again but flips both toggles back. So flag returns to 0 and z
  // goes inactive.
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(a->getAttrInt("flag"), 0);
  EXPECT_FALSE(other->isStateActive("z"));
}

TEST_F(ViewCommandsTest, AFailingCommandStopsTheRest)
{
  TestView* v = view(main, "v", {}, false);
  command(v, "bad", {{"on-event", "mouse-press"}, {"run-event", "no-such-event"}, {"run-event-target", "ui.a"}});
  command(v, "later", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.b"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");
  // The unknown event aborts the press with its message, and "later", added after "bad", never
  // pings ui.b.
  EXPECT_EQ(press(v), "Unknown event 'no-such-event'.");
  EXPECT_TRUE(pinged().empty());
}

TEST_F(ViewCommandsTest, CommandsDetachedByAnEarlierCommandDoNotRun)
{
  TestView* v = view(main, "v", {}, false);
  command(v, "first", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}});
  zan::CObject* second = command(v, "second", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}});
  command(v, "third", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.b"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");
  // While "first" is running, the probe destroys "second". The press must then skip it and still
  // reach "third", giving ui.a then ui.b.
  a->onPing = [&](zantest::Probe*, zan::CAttrList&) {
    if (second) {
      zan::CObject::destroyObject(second);
      second = nullptr;
    }
    return nullptr;
  };
  ASSERT_EQ(press(v), "");
  EXPECT_EQ(pinged(), (std::vector<std::string>{"ui.a", "ui.b"}));
}

TEST_F(ViewCommandsTest, BridgedRunEventIsPosted)
{
  TestView* v = view(main, "v", {}, false);
  command(v, "c", {{"on-event", "mouse-press"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}, {"is-run-event-bridged", "1"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");
  // A bridged run-event does not call the probe directly. It is posted once to the bridge, with
  // the sending view's path as "sender".
  ASSERT_EQ(press(v), "");
  EXPECT_TRUE(pinged().empty());
  ASSERT_EQ(bridge.posts.size(), 1u);
  EXPECT_EQ(zantest::param(bridge.posts[0], "sender"), "ui.main.v");
}

TEST_F(ViewCommandsTest, HoverSwitchesAfterTheCommands)
{
  TestView* v = view(main, "v", {}, false);
  state(v, "hover", {{"state-name", "hover"}, {"state-attrs", "tip"}, {"tip", "hovered"}});
  // Each runs only while "hover" is still as it was before the switch.
  command(v, "enter", {{"on-event", "mouse-enter"}, {"condition-state-unset", "hover"}, {"run-event", "ping"}, {"run-event-target", "ui.a"}});
  command(v, "exit", {{"on-event", "mouse-exit"}, {"condition-state-set", "hover"}, {"run-event", "ping"}, {"run-event-target", "ui.b"}});
  ASSERT_EQ(firstLine(v->initChilds()), "");

  // At entry, hover is still unset, so "enter" runs. Only after the commands does hover switch on
  // and apply its tip.
  ASSERT_EQ(firstLine(v->runEvent("mouse-enter")), "");
  EXPECT_EQ(pinged(), std::vector<std::string>{"ui.a"});
  EXPECT_TRUE(v->isStateActive("hover"));
  EXPECT_EQ(text(v->getAttrString("tip")), "hovered");
  // "exit" sees hover still set, runs, and only afterwards is hover cleared, which removes the
  // state's tip.
  ASSERT_EQ(firstLine(v->runEvent("mouse-exit")), "");
  EXPECT_EQ(pinged(), std::vector<std::string>{"ui.b"});
  EXPECT_FALSE(v->isStateActive("hover"));
  EXPECT_EQ(text(v->getAttrString("tip")), "");
}

TEST_F(ViewCommandsTest, ControlEventDefaultsAndFlags)
{
  TestView* v = view(main, "v", {{"is-click-through", "1"}, {"is-focusable", "1"}, {"is-intercepting", "1"},
                                 {"is-intercepting-allow-childs", "1"}, {"is-intercepting-hover-other", "yes"}});
  EXPECT_TRUE(v->isClickThrough());
  EXPECT_TRUE(v->isFocusable());
  EXPECT_TRUE(v->isIntercepting());
  EXPECT_TRUE(v->isInterceptingAllowChilds());
  EXPECT_FALSE(v->isInterceptingHoverOther()); // unreadable: false
  ASSERT_EQ(setAttr(v, "is-click-through", "0"), "");
  EXPECT_FALSE(v->isClickThrough());
  ASSERT_EQ(setAttr(v, "is-focusable", "0"), ""); // read at init only
  EXPECT_TRUE(v->isFocusable());

  zan::CAttrList p;
  // With no commands attached, each of these events, whether given a parameter list or none, runs
  // without an error.
  for (const char* e : {"focus", "key-press", "key-release", "mouse-wheel", "mouse-xbutton-press", "mouse-xbutton-release",
                        "mouse-move", "mouse-press", "mouse-press-r", "mouse-release", "mouse-release-r"})
    EXPECT_EQ(firstLine(v->runEvent(e, p)), "") << e;
  for (const char* e : {"blur", "mouse-cancel", "mouse-cancel-r", "mouse-enter", "mouse-enter-top", "mouse-exit",
                        "mouse-exit-top", "mouse-top-exit", "timer"})
    EXPECT_EQ(firstLine(v->runEvent(e)), "") << e;

  // No renderer at the root view's "window" path... then one that has
  // no "focus-lost" handler.
  TestView* lonely = view(ui, "lonely", {{"is-root-view", "1"}, {"window", "ui.nowhere"}});
  // A child of a root view whose window path resolves to nothing loses focus without an error.
  TestView* child = view(lonely, "c");
  EXPECT_EQ(firstLine(child->loseFocus()), "");
  EXPECT_EQ(firstLine(v->loseFocus()), "Unknown event 'focus-lost'.");
}

} // namespace
} // namespace viewtest
