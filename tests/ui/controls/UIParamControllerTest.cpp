// The parameter controller over a live interface client: drag arithmetic
// with the window's backing scale 2, modes, stepped parameters, range
// checks, the wheel, several groups, the update timer and the undo entries
// the base receives.

#include "tests/ui/controls/ParamControlTestUtil.h"

#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Window/UpdateTimer.h"

#include <gtest/gtest.h>

namespace {

using namespace paramcontroltest;
using zan::CUIParamController;

class UIParamControllerTest : public ParamControlWorld
{
protected:
  // The lines the base received that change values or submit entries.
  static Strings changesAndSubmits()
  {
    Strings out;
    for (const std::string& line : takeBaseLog())
      if (line.rfind("change", 0) == 0 || line.rfind("submit", 0) == 0)
        out.push_back(line);
    return out;
  }

  static zan::CAttrList params(std::initializer_list<std::pair<const char*, const char*>> values)
  {
    zan::CAttrList list;
    for (const auto& v : values)
      list.findOrInsert(v.first)->value.setText(v.second);
    return list;
  }
};

// Shift drags of 100 window points: the backing scale cancels out, fine
// takes the shift-key precision, a horizontal drag rises to the right.
TEST_F(UIParamControllerTest, ShiftDragMovesByPrecisionTimesSensitivity)
{
  const struct
  {
    const char* vertical;
    const char* sensitivity;
    bool fine, invert;
    double dx, dy; // window points
    double change;
  } cases[] = {
      {"true", "1.0", false, false, 0, -100, 0.21867},   {"true", "1.0", true, false, 0, -100, 0.056460},
      {"true", "1.0", false, false, 0, 50, -0.109335},   {"false", "1.0", false, false, 100, 0, 0.21867},
      {"false", "1.0", false, true, 100, 0, -0.21867},   {"false", "1.0", false, false, -50, 0, -0.109335},
      {"true", "0.5", false, false, 0, -100, 0.109335},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "c" + std::to_string(n++);
    CUIParamController* ctl = controller(name.c_str(), bridged("solo-bridge"),
                                         {{"is-vertical", c.vertical}, {"sensitivity", c.sensitivity}});
    ASSERT_NE(ctl, nullptr);
    const double start = norm(ctl);
    ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
    EXPECT_NEAR(ctl->dragInfo().speed, 0.0021867 * 0.5 * std::stod(c.sensitivity), 1e-7);
    // Two motion events: each value comes from the whole movement.
    userBy(c.dx / 2, c.dy / 2);
    ctl->drag(c.fine, c.invert, false);
    userBy(c.dx / 2, c.dy / 2);
    ctl->drag(c.fine, c.invert, false);
    EXPECT_NEAR(norm(ctl) - start, c.change, 2e-5);
    ctl->endDrag();
    user(150.0, 100.0);
  }
}

TEST_F(UIParamControllerTest, OneDragIsOneUndoEntryTitledAfterTheParameter)
{
  CUIParamController* ctl = controller("knob", bridged("solo-bridge"));
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  EXPECT_TRUE(ctl->isDragActive());
  EXPECT_FALSE(ctl->isGestureOpen()) << "nothing written yet";
  for (int i = 0; i < 3; ++i) {
    userBy(0, -10);
    ctl->drag(false, false, false);
  }
  EXPECT_TRUE(ctl->isGestureOpen());
  ctl->endDrag();
  const Strings lines = changesAndSubmits();
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i].substr(0, 10), "change #1 ") << lines[i];
  EXPECT_EQ(lines[3], "submit #1 'Solo change'");
  EXPECT_FALSE(ctl->isDragActive());
  EXPECT_EQ(ctl->dragElementCount(), 0);

  // A drag that writes nothing leaves no entry; endDrag while idle only
  // clears the counters.
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  ctl->endDrag();
  ctl->endDrag();
  EXPECT_EQ(changesAndSubmits(), Strings{});
}

// Scale mode through the events the response editor's scale button sends:
// the read-out shows the percentage while the button is held.
TEST_F(UIParamControllerTest, ScaleModeScalesAboutTheAnchorAndShowsThePercentage)
{
  zan::CObject* anchorView = add(panel, "scale-anchor");
  zan::CObject* readout = add(anchorView, "label");
  CUIParamController* ctl =
      controller("scaler", bridged("mix-bridge"), {{"is-vertical", "true"}, {"scale-readout", "ui.panel.scale-anchor.label"}});
  // Elements 0..2 at 0.3, 0.9, 0.1: the anchor is the middle of all of them.
  zan::CParamValue v;
  for (const auto& e : {std::make_pair(0, 0.3), std::make_pair(1, 0.9), std::make_pair(2, 0.1)}) {
    v[0] = e.second;
    param(ctl)->setNormValue(e.first, -1, v);
  }
  pull();
  takeBaseLog();

  zan::CAttrList start = params({{"element", "0"}, {"element-count", "2"}});
  ASSERT_EQ(firstLine(ctl->runEvent("start-scale", start)), "");
  EXPECT_DOUBLE_EQ(ctl->anchor(), 0.5);
  EXPECT_EQ(ctl->dragElementCount(), 2);
  EXPECT_EQ(text(readout->getAttrString("title")), "100%");
  EXPECT_EQ(anchorView->getAttrInt("is-hidden"), 0);
  ctl->dragInfo().speed = 0.005; // d = 0.005 per device pixel

  zan::CAttrList move = params({{"is-shift", "false"}});
  userBy(0, 50); // 100 device pixels: d = 0.5
  ASSERT_EQ(firstLine(ctl->runEvent("advance-scale", move)), "");
  EXPECT_NEAR(norm(ctl, 0), 0.4, 1e-9);
  EXPECT_NEAR(norm(ctl, 1), 0.7, 1e-9);
  EXPECT_NEAR(norm(ctl, 2), 0.1, 1e-9) << "not dragged";
  EXPECT_EQ(text(readout->getAttrString("title")), "50%");

  userBy(0, -150); // d = -1: 0.1 and 1.3, which the bridge writes as 1.0
  ASSERT_EQ(firstLine(ctl->runEvent("advance-scale", move)), "");
  EXPECT_NEAR(norm(ctl, 0), 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(norm(ctl, 1), 1.0);
  EXPECT_EQ(text(readout->getAttrString("title")), "200%");

  ASSERT_EQ(firstLine(ctl->runEvent("finish-scale")), "");
  EXPECT_EQ(anchorView->getAttrInt("is-hidden"), 1);
  EXPECT_FALSE(ctl->isDragActive());
  const Strings lines = changesAndSubmits();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(0, 8), "submit #");

  // "scale" in one step, about the same anchor rule (one entry).
  zan::CAttrList scale = params({{"element", "0"}, {"element-count", "1"}, {"scale", "0.5"}});
  ASSERT_EQ(firstLine(ctl->runEvent("scale", scale)), "");
  EXPECT_NEAR(norm(ctl, 0), 0.55 + (0.1 - 0.55) * 0.5, 1e-9);
}

TEST_F(UIParamControllerTest, AxisZeroAnchorsAtTheDisplayZero)
{
  // mix is 0..10: display 0 is at normalised 0.
  CUIParamController* bridgedCtl = controller("a", bridged("mix-bridge"), {{"is-axis-zero", "true"}});
  bridgedCtl->startDrag(CUIParamController::kScale, 0, 1, nullptr, false, false);
  EXPECT_DOUBLE_EQ(bridgedCtl->anchor(), 0.0);
  bridgedCtl->endDrag();
  // Without a bridge the anchor is the middle; the UI parameter's own
  // "is-axis-zero" overrides the controller's.
  CUIParamController* simple = controller("b", {{"is-simple-attr", "true"}, {"is-axis-zero", "true"}});
  simple->startDrag(CUIParamController::kScale, 0, 1, nullptr, false, false);
  EXPECT_DOUBLE_EQ(simple->anchor(), 0.5);
  simple->endDrag();
  CUIParamController* off = controller("c", {{"is-simple-attr", "true"}, {"simple-max-value", "1"}, {"is-axis-zero", "false"}},
                                          {{"is-axis-zero", "true"}});
  zan::CParamValue v;
  v[0] = 0.2;
  param(off)->setNormValue(0, -1, v);
  off->startDrag(CUIParamController::kScale, 0, 1, nullptr, false, false);
  EXPECT_DOUBLE_EQ(off->anchor(), 0.2) << "the middle of min(1, values) and max(0, values)";
  off->endDrag();
}

TEST_F(UIParamControllerTest, SteppedValuesSnapAndTheRangeCheckStopsTheTracker)
{
  CUIParamController* steps = controller("steps", bridged("steps-bridge"), {{"is-vertical", "true"}});
  steps->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  steps->dragInfo().speed = 0.0037; // 100 device pixels up: 0.37
  userBy(0, -50);
  steps->drag(false, false, false);
  EXPECT_NEAR(norm(steps), 0.4, 1e-12);
  steps->endDrag();

  // From 0.9 upwards in 10-point steps (0.021867 each): the fifth passes
  // 1.0001 and fixes the tracker there, so moving back lowers at once.
  CUIParamController* solo = controller("solo", bridged("solo-bridge"), {{"is-vertical", "true"}});
  zan::CParamValue v;
  v[0] = 0.9;
  param(solo)->setNormValue(0, -1, v);
  solo->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  for (int i = 0; i < 10; ++i) {
    userBy(0, -10);
    solo->drag(false, false, true);
  }
  EXPECT_DOUBLE_EQ(norm(solo), 1.0);
  userBy(0, 10);
  solo->drag(false, false, true);
  EXPECT_NEAR(norm(solo), 0.9 + 4 * 0.021867, 1e-5);
  solo->endDrag();

  // Without the check the movement beyond the end is kept.
  param(solo)->setNormValue(0, -1, v);
  solo->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  userBy(0, -100);
  solo->drag(false, false, false);
  userBy(0, 10);
  solo->drag(false, false, false);
  EXPECT_DOUBLE_EQ(norm(solo), 1.0);
  solo->endDrag();

  // With the parameter's range as clamp a set drag still writes unclamped
  // and unsnapped.
  CUIParamController* set = controller("set", bridged("steps-bridge"), {{"is-param-min-max-enabled", "true"}});
  set->startDrag(CUIParamController::kSet, 0, 1, nullptr, false, false);
  set->setValue(0.37);
  EXPECT_NEAR(norm(set), 0.37, 1e-12);
  set->endDrag();
}

TEST_F(UIParamControllerTest, WheelStepsDiscreteByOnePlainStepAndContinuousByPrecision)
{
  CUIParamController* five = controller("five", bridged("five-bridge"));
  ASSERT_NEAR(norm(five), 0.5, 1e-12);
  const struct
  {
    double delta, after;
  } discrete[] = {{0.5, 0.75}, {-0.5, 0.5}, {0.0, 0.5}, {0.005, 0.5}, {-0.005, 0.5}, {0.01, 0.5}, {-3.0, 0.25}};
  for (const auto& c : discrete) {
    five->wheel(0, 1, false, c.delta);
    EXPECT_NEAR(norm(five), c.after, 1e-12) << c.delta;
  }
  // Wheel steps on one element are mergeable entries under the element's id.
  bool merged = false;
  for (const std::string& line : takeBaseLog())
    if (line.rfind("create", 0) == 0 && line.find(" merge 0") != std::string::npos)
      merged = true;
  EXPECT_TRUE(merged);

  CUIParamController* solo = controller("solo", bridged("solo-bridge"));
  const double start = norm(solo);
  solo->wheel(0, 1, false, 3.0);
  EXPECT_NEAR(norm(solo) - start, 0.0948683, 1e-6);
  solo->wheel(0, 1, true, 1.0);
  EXPECT_NEAR(norm(solo) - start, 0.0948683 + 0.0316228 * 0.2581989, 1e-6);
  solo->wheel(0, 1, false, 100.0);
  EXPECT_DOUBLE_EQ(norm(solo), 1.0);

  // During a drag that has written, the wheel does nothing; before the
  // first write it moves the start value with it.
  solo->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  solo->wheel(0, 1, false, -10.0);
  const double afterWheel = norm(solo);
  userBy(0, -10);
  solo->drag(false, false, false);
  EXPECT_NEAR(norm(solo), afterWheel + 0.021867, 1e-5);
  solo->wheel(0, 1, false, -10.0);
  EXPECT_NEAR(norm(solo), afterWheel + 0.021867, 1e-5);
  solo->endDrag();
}

TEST_F(UIParamControllerTest, MultiGroupEditingMovesEveryActiveGroupBySameAmount)
{
  zan::CObject* groups = makeIn(editor.top, "groups", "ui:value-list-manual", {});
  auto* list = dynamic_cast<zan::CValueList*>(groups);
  ASSERT_NE(list, nullptr);
  zan::CStringArray items;
  for (const char* item : {"A;1", "B;2", "no-group", "D;4"})
    items.add(item);
  ASSERT_EQ(firstLine(list->setValues(items)), "");

  CUIParamController* ctl = controller("knob", bridged("mix-bridge", "1"), {{"active-audio-groups", "ui.groups"}});
  ctl->setMultiGroupEditing(true);
  const double g0 = norm(ctl, 0, 0), g1 = norm(ctl, 0, 1), g3 = norm(ctl, 0, 3);
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  ctl->dragInfo().speed = 0.001;
  userBy(0, -50); // +0.1
  ctl->drag(false, false, false);
  EXPECT_EQ(ctl->activeGroups().count(), 3);
  EXPECT_NEAR(norm(ctl, 0, 1) - g1, 0.1, 1e-9);
  EXPECT_NEAR(norm(ctl, 0, 0) - g0, 0.1, 1e-9);
  EXPECT_NEAR(norm(ctl, 0, 3) - g3, 0.1, 1e-9);
  ctl->endDrag();

  // Off, only the current group moves.
  ctl->setMultiGroupEditing(false);
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  ctl->dragInfo().speed = 0.001;
  userBy(0, -50);
  ctl->drag(false, false, false);
  EXPECT_EQ(ctl->activeGroups().count(), 0);
  EXPECT_NEAR(norm(ctl, 0, 0) - g0, 0.1, 1e-9);
  ctl->endDrag();
}

TEST_F(UIParamControllerTest, ResetTakesTheCountFromTheCountParameter)
{
  zan::CObject* counter = makeIn(panel, "counter", "test:param-control", {});
  uiParam(counter, "count", {{"is-simple-attr", "true"}, {"simple-max-value", "10"},
                             {"shared-attribute-value", "5.6"}});
  CUIParamController* ctl = controller("knob", bridged("mix-bridge"), {{"ui-param-count", "ui.panel.counter.count"}});
  takeBaseLog();
  ctl->resetElements(CUIParamController::kAll, CUIParamController::kAll);
  int resets = 0;
  for (const std::string& line : takeBaseLog())
    if (line.rfind("reset", 0) == 0)
      ++resets;
  EXPECT_EQ(resets, 6);
}

// A control that follows another: the passed master lends its tracker and
// sensitivity, a forced master only its tracker; the follower's writes ride
// on the master's gesture when both edit the same parameter.
TEST_F(UIParamControllerTest, LinkedDragsFollowTheMastersTracker)
{
  CUIParamController* lead = controller("lead", bridged("solo-bridge"), {{"sensitivity", "2.0"}});
  CUIParamController* follower = controller("follower", bridged("mix-bridge"));
  CUIParamController* forced =
      controller("forced", bridged("mix-bridge", "1"), {{"forced-master-controller", "ui.panel.lead.ui-param-controller"}});
  lead->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  follower->startDrag(CUIParamController::kShift, 0, 1, lead, false, false);
  forced->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  EXPECT_NEAR(follower->dragInfo().speed, 2 * 0.0021867 * 0.5, 1e-7);
  EXPECT_NEAR(forced->dragInfo().speed, 0.0021867 * 0.5, 1e-7);
  const double f0 = norm(follower), c0 = norm(forced);
  userBy(0, -10);
  lead->drag(false, false, false);
  follower->drag(false, false, false);
  forced->drag(false, false, false);
  EXPECT_NEAR(norm(follower) - f0, 2 * 0.021867, 1e-5);
  EXPECT_NEAR(norm(forced) - c0, 0.021867, 1e-5);
  forced->endDrag();
  follower->endDrag();
  lead->endDrag();
}

TEST_F(UIParamControllerTest, AnUpdateRateWritesOnlyAtTicksAndAtTheEnd)
{
  CUIParamController* ctl = controller("knob", bridged("solo-bridge"), {{"update-fps", "30"}});
  ASSERT_NE(ctl->updateTimer(), nullptr);
  EXPECT_EQ(text(ctl->updateTimer()->getName()), "update-timer");
  const double start = norm(ctl);
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  userBy(0, -10);
  ctl->drag(false, false, false);
  userBy(0, -10);
  ctl->drag(false, false, false);
  EXPECT_DOUBLE_EQ(norm(ctl), start) << "waits for the tick";
  ASSERT_EQ(firstLine(static_cast<zan::CUpdateTimer*>(ctl->updateTimer())->fire()), "");
  EXPECT_NEAR(norm(ctl) - start, 0.043734, 1e-5);
  userBy(0, -10);
  ctl->drag(false, false, false);
  ctl->endDrag();
  EXPECT_NEAR(norm(ctl) - start, 0.065601, 1e-5);
  const Strings lines = changesAndSubmits();
  ASSERT_EQ(lines.size(), 3u) << "one change per tick and one at the end";
  EXPECT_EQ(lines[2], "submit #1 'Solo change'");

  // Rate 0 removes the timer: writes happen at once again.
  ASSERT_EQ(firstLine(ctl->setAttribute("update-fps", "0", true)), "");
  EXPECT_EQ(ctl->updateTimer(), nullptr);
  EXPECT_EQ(ctl->findChild("update-timer"), nullptr);
}

TEST_F(UIParamControllerTest, AMissingUIParameterIsReportedOnEveryCallAndNothingChanges)
{
  CUIParamController* ctl = controller("knob", {}, {{"ui-param", "^nothing-here"}});
  console.lines.clear();
  ctl->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  ctl->wheel(0, 1, false, 1.0);
  ctl->resetElements(0, 1);
  EXPECT_FALSE(ctl->isDragActive());
  int reports = 0;
  for (const std::string& line : console.lines)
    if (line.find("non-existent object '^nothing-here'") != std::string::npos)
      ++reports;
  EXPECT_EQ(reports, 3);
  EXPECT_EQ(changesAndSubmits(), Strings{});

  // An object of another class: the cast report.
  CUIParamController* wrong = controller("wrong", {}, {{"ui-param", "ui.panel"}});
  console.lines.clear();
  wrong->wheel(0, 1, false, 1.0);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_NE(console.lines[0].find("of incompatible type"), std::string::npos) << console.lines[0];
}

} // namespace
