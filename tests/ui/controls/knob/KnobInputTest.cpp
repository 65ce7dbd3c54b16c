// The knob's pointer input over a live interface client at backing scale 2:
// press zones (linear, radial, outside), drags through its controller,
// double-click reset, the wheel, linked knobs (Ctrl, the right button,
// inversion) and Alt with the multi-change display.

#include "tests/ui/controls/ParamControlTestUtil.h"

#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/MultiChangeDisplay.h"

#include <gtest/gtest.h>

namespace {

using namespace paramcontroltest;
using zan::CKnob;

class KnobInput : public ParamControlWorld
{
protected:
  void SetUp() override
  {
    ParamControlWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:multichange-display", &zan::CMultiChangeDisplay::createObject,
                                                &zan::CMultiChangeDisplay::initObjectClass},
                                               {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    makeIn(editor.top, "groupsel", "ui:param-group-selector", {{"group-index", "0"}});
  }

  // A 74 x 74 knob "ui.panel.<name>.knob-base" at (x, 10) with the
  // product's geometry, editing element of the bridged parameter.
  CKnob* knob(const char* name, const char* bridge, int element, int x, const Attrs& extra = {})
  {
    const std::string border = "l" + std::to_string(x) + " t10";
    zan::CObject* holder =
        makeIn(panel, name, "ui:view",
               {{"placement", "overlay"}, {"outer-border", border}, {"width", "74"}, {"height", "74"}});
    Attrs attrs = {{"placement", "overlay"},
                   {"width", "74"},
                   {"height", "74"},
                   {"center-x", "0.5"},
                   {"center-y", "0.4527027027027027"},
                   {"inner-radius", "0.27"},
                   {"outer-radius", "0.44"},
                   {"zone-start", "0.89"},
                   {"zone-end", "0.60"},
                   {"element", std::to_string(element)},
                   {"is-intercepting", "true"},
                   {"color-swatch", ""}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(holder->addChild(made, "ui:knob", "knob-base", false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    Attrs paramAttrs = {{"bridge", std::string("ui.") + bridge}, {"group-selector", "ui.groupsel"}};
    uiParam(made, "ui-param", paramAttrs);
    makeIn(made, "ui-param-controller", "ui:ui-param-controller",
           withClient({{"ui-param", "^ui-param"},
                       {"sensitivity", "1.0"},
                       {"timer-tag", "ui:update-timer"},
                       {"is-vertical", "true"}}));
    EXPECT_EQ(firstLine(made->initChilds()), "");
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
    auto* k = dynamic_cast<CKnob*>(made);
    EXPECT_NE(k, nullptr);
    if (k) {
      EXPECT_EQ(firstLine(k->onUIParamChange(k->uiParam(), 0, 0)), "");
    }
    return k;
  }

  double display(CKnob* k, int32_t group = 0)
  {
    return k->uiParam()->normToDisplay(0, k->uiParam()->getNormValue(k->element(), group)[0]);
  }

  static zan::CAttrList params(const Attrs& values)
  {
    zan::CAttrList list;
    for (const auto& v : values)
      list.findOrInsert(v.first)->value.setText(v.second.c_str());
    return list;
  }

  // Events at (x, y) of the knob's pixels, with flags.
  std::string press(CKnob* k, double x, double y, const Attrs& flags = {}, bool right = false)
  {
    Attrs all = {{"x", std::to_string(x)}, {"y", std::to_string(y)}};
    all.insert(all.end(), flags.begin(), flags.end());
    zan::CAttrList list = params(all);
    return firstLine(right ? k->onMousePressR(list) : k->onMousePress(list));
  }
  std::string moveTo(CKnob* k, double x, double y, const Attrs& flags = {})
  {
    Attrs all = {{"x", std::to_string(x)}, {"y", std::to_string(y)}};
    all.insert(all.end(), flags.begin(), flags.end());
    zan::CAttrList list = params(all);
    return firstLine(k->onMouseMove(list));
  }
  std::string release(CKnob* k, bool right = false)
  {
    zan::CAttrList list;
    return firstLine(right ? k->onMouseReleaseR(list) : k->onMouseRelease(list));
  }
  std::string wheel(CKnob* k, const Attrs& flags)
  {
    zan::CAttrList list = params(flags);
    return firstLine(k->onMouseWheel(list));
  }

  // The user drags by dy window points (0.001 of the range per pixel, so
  // 50 points are 0.1) and the knob hears of it.
  void dragBy(CKnob* k, double dy, const Attrs& flags = {})
  {
    k->controller()->dragInfo().speed = 0.001;
    userBy(0.0, dy);
    EXPECT_EQ(moveTo(k, k->centerPxX(), k->centerPxY() + dy * 2.0, flags), "");
  }
};

// Inside the inner circle a drag is linear; in the ring it is radial with
// the global setting and sets the value at once; outside nothing starts.
TEST_F(KnobInput, PressZonesChooseTheDrag)
{
  CKnob* k = knob("k", "solo-bridge", 0, 10);
  ASSERT_NE(k, nullptr);
  const double cx = k->centerPxX(), cy = k->centerPxY();
  const double ring = 0.3 * 148.0; // 0.3 x the width, in pixels at scale 2
  ASSERT_EQ(k->pressZone(cx - ring, cy), 2);
  const double start = k->value();

  // Ring, radial mode off: a linear drag without a jump.
  ASSERT_EQ(press(k, cx - ring, cy), "");
  EXPECT_EQ(k->dragMode(), CKnob::kLinearDrag);
  EXPECT_DOUBLE_EQ(k->value(), start);
  dragBy(k, -50.0);
  EXPECT_NEAR(k->uiParam()->getNormValue(0)[0], start + 0.1, 1e-9);
  ASSERT_EQ(release(k), "");
  EXPECT_EQ(k->dragMode(), CKnob::kNoDrag);
  EXPECT_NEAR(k->value(), start + 0.1, 1e-9);

  // Ring, radial mode on: pointing left is 0.11 / 0.71 of the dial.
  settings->radialKnobMode = true;
  ASSERT_EQ(press(k, cx - ring, cy), "");
  EXPECT_EQ(k->dragMode(), CKnob::kRadialDrag);
  EXPECT_NEAR(k->uiParam()->getNormValue(0)[0], 0.11 / 0.71, 1e-6);
  // Straight up (a quarter turn from the left) is about half the dial; the
  // pointer need not stay in the ring.
  ASSERT_EQ(moveTo(k, cx, cy - 100.0), "");
  EXPECT_NEAR(k->uiParam()->getNormValue(0)[0], (0.25 - 0.89 + 1.0) / 0.71, 1e-6);
  ASSERT_EQ(release(k), "");

  // The inner circle stays linear in radial mode.
  const double before = k->uiParam()->getNormValue(0)[0];
  ASSERT_EQ(press(k, cx + 5.0, cy), "");
  EXPECT_EQ(k->dragMode(), CKnob::kLinearDrag);
  ASSERT_EQ(release(k), "");

  // Outside the outer circle: nothing.
  ASSERT_EQ(press(k, 1.0, 1.0), "");
  EXPECT_EQ(k->dragMode(), CKnob::kNoDrag);
  EXPECT_FALSE(k->controller()->isDragActive());
  EXPECT_DOUBLE_EQ(k->uiParam()->getNormValue(0)[0], before);
}

// While a drag runs the knob stays hovered wherever the pointer goes; one
// drag is one undo entry.
TEST_F(KnobInput, DragKeepsHoverAndMakesOneUndoEntry)
{
  CKnob* k = knob("k", "mix-bridge", 0, 10);
  ASSERT_NE(k, nullptr);
  takeBaseLog();
  ASSERT_EQ(press(k, k->centerPxX(), k->centerPxY()), "");
  dragBy(k, -25.0);
  dragBy(k, -25.0);
  EXPECT_EQ(moveTo(k, -500.0, -500.0), "");
  EXPECT_TRUE(k->isHovered());
  ASSERT_EQ(release(k), "");
  EXPECT_NEAR(display(k), 1.0 + 1.0, 1e-6);
  int submits = 0;
  for (const std::string& line : takeBaseLog())
    if (line.rfind("submit", 0) == 0)
      ++submits;
  EXPECT_EQ(submits, 1);
  // The next move outside drops the hover.
  EXPECT_EQ(moveTo(k, -500.0, -500.0), "");
  EXPECT_FALSE(k->isHovered());
}

TEST_F(KnobInput, DoubleClickResetsWithoutADrag)
{
  CKnob* k = knob("k", "mix-bridge", 1, 10);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(press(k, k->centerPxX(), k->centerPxY()), "");
  dragBy(k, -50.0);
  ASSERT_EQ(release(k), "");
  ASSERT_NEAR(display(k), 3.0, 1e-6);
  ASSERT_EQ(press(k, k->centerPxX(), k->centerPxY(), {{"is-double-click", "1"}}), "");
  EXPECT_EQ(k->dragMode(), CKnob::kNoDrag);
  pull(); // the reset comes back from the effect
  EXPECT_NEAR(display(k), 2.0, 1e-6);
  ASSERT_EQ(release(k), "");
  EXPECT_NEAR(k->value(), k->uiParam()->getNormValue(1)[0], 1e-12);
}

TEST_F(KnobInput, WheelStepsShiftIsFinerDisabledDoesNothing)
{
  CKnob* k = knob("k", "solo-bridge", 0, 10);
  ASSERT_NE(k, nullptr);
  const double v0 = k->uiParam()->getNormValue(0)[0];
  ASSERT_EQ(wheel(k, {{"delta", "1"}}), "");
  const double coarse = k->uiParam()->getNormValue(0)[0] - v0;
  EXPECT_GT(coarse, 0.0);
  ASSERT_EQ(wheel(k, {{"delta", "1"}, {"is-shift", "1"}}), "");
  const double fine = k->uiParam()->getNormValue(0)[0] - v0 - coarse;
  EXPECT_GT(fine, 0.0);
  EXPECT_LT(fine, coarse);

  zan::CAttrValue off;
  off.setText("-1");
  ASSERT_EQ(firstLine(k->attrElement(off)), "");
  EXPECT_TRUE(k->isDisabled());
  const double v1 = k->uiParam()->getNormValue(0)[0];
  ASSERT_EQ(wheel(k, {{"delta", "1"}}), "");
  ASSERT_EQ(press(k, k->centerPxX(), k->centerPxY()), "");
  EXPECT_EQ(k->dragMode(), CKnob::kNoDrag);
  EXPECT_DOUBLE_EQ(k->uiParam()->getNormValue(0)[0], v1);
}

// A knob linked to another whose display value differs: Ctrl moves both by
// the same display amount, the right button with "is-link-inversed" moves
// the other the opposite way, a Ctrl double click resets both, and without
// Ctrl the linked knob stays.
TEST_F(KnobInput, LinkedKnobsFollowInDisplayUnits)
{
  const struct
  {
    const char* name;
    bool right, ctrl, inversed;
    double a, b; // display values after a drag of +2
  } cases[] = {
      {"plain", false, false, false, 3.0, 3.0},
      {"ctrl", false, true, false, 3.0, 5.0},
      {"right", true, false, false, 3.0, 5.0},
      {"right inversed", true, false, true, 3.0, 1.0},
      {"right ctrl inversed", true, true, true, 3.0, 5.0},
  };
  int n = 0;
  CKnob* a = nullptr;
  CKnob* b = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A pair of its own: "is-link-inversed" is read when the knob is made.
    const std::string an = "a" + std::to_string(n), bn = "b" + std::to_string(n++);
    a = knob(an.c_str(), "mix-bridge", 0, 10,
             {{"linked-knob", bn + " " + an}, {"is-link-inversed", c.inversed ? "true" : "false"}});
    b = knob(bn.c_str(), "mix-bridge", 2, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NEAR(display(a), 1.0, 1e-6);
    ASSERT_NEAR(display(b), 3.0, 1e-6);
    const double cx = a->centerPxX(), cy = a->centerPxY();
    // The pressed button as the window renderer sends it: its character code.
    const Attrs flags = {{"is-ctrl", c.ctrl ? "1" : "0"}, {"button", std::to_string(c.right ? 'R' : 'L')}};
    ASSERT_EQ(press(a, cx, cy, {{"is-ctrl", c.ctrl ? "1" : "0"}}, c.right), "");
    EXPECT_EQ(a->isLinkedDragActive(), c.right || c.ctrl);
    dragBy(a, -50.0, flags);
    dragBy(a, -50.0, flags);
    ASSERT_EQ(release(a, c.right), "");
    EXPECT_NEAR(display(a), c.a, 1e-6);
    EXPECT_NEAR(display(b), c.b, 1e-6);
    EXPECT_FALSE(b->controller()->isDragActive());
    // Both back to their defaults by a Ctrl double click.
    ASSERT_EQ(press(a, cx, cy, {{"is-ctrl", "1"}, {"is-double-click", "1"}}), "");
    ASSERT_EQ(release(a), "");
    pull();
    EXPECT_NEAR(display(a), 1.0, 1e-6);
    EXPECT_NEAR(display(b), 3.0, 1e-6);
  }

  // The Ctrl wheel steps the linked knob's own element too; without Ctrl
  // only this knob's.
  ASSERT_EQ(wheel(a, {{"delta", "1"}}), "");
  EXPECT_GT(display(a), 1.0);
  EXPECT_NEAR(display(b), 3.0, 1e-6);
  const double a1 = display(a);
  ASSERT_EQ(wheel(a, {{"delta", "1"}, {"is-ctrl", "1"}}), "");
  EXPECT_NEAR(display(a) - a1, a1 - 1.0, 1e-6);
  EXPECT_NEAR(display(b) - 3.0, a1 - 1.0, 1e-6);
}

// Alt shows the multi-change display (which makes the controller edit every
// active group) for a press anywhere, and hides it at the release; on a
// single-group parameter Alt is a plain press.
TEST_F(KnobInput, AltShowsTheMultiChangeDisplayUnlessSingleGroup)
{
  CKnob* mix = knob("mix", "mix-bridge", 0, 10, {{"multichange-display", "ui.panel.mcd"}});
  CKnob* solo = knob("solo", "solo-bridge", 0, 100, {{"multichange-display", "ui.panel.mcd2"}});
  ASSERT_NE(mix, nullptr);
  ASSERT_NE(solo, nullptr);
  // Displays with no rows: one active group list, empty.
  makeIn(editor.top, "groups", "ui:value-list-manual", {});
  auto display = [&](const char* name, const char* owner) {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(panel->addChild(made, "test:multichange-display", name, false)), "");
    const Attrs attrs = {
        {"owner-path", std::string("ui.panel.") + owner + ".knob-base"},
        {"ui-param-controller-path", std::string("ui.panel.") + owner + ".knob-base.ui-param-controller"},
        {"active-audio-groups", "ui.groups"},
        {"multichange-item-tag", "ui:view"},
        {"placement", "overlay"},
        {"width", "60"},
        {"height", "30"}};
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    makeIn(made, "items", "ui:view", {{"placement", "top"}, {"width", "100%"}, {"height", "compact"}});
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return dynamic_cast<zan::CMultiChangeDisplay*>(made);
  };
  zan::CMultiChangeDisplay* shown = display("mcd", "mix");
  zan::CMultiChangeDisplay* never = display("mcd2", "solo");
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(never, nullptr);

  ASSERT_EQ(press(mix, mix->centerPxX(), mix->centerPxY(), {{"is-alt", "1"}}), "");
  EXPECT_TRUE(shown->isShown());
  EXPECT_TRUE(mix->controller()->isMultiGroupEditing());
  EXPECT_EQ(shown->offsetY(), -62.0);
  ASSERT_EQ(release(mix), "");
  EXPECT_FALSE(shown->isShown());
  EXPECT_FALSE(mix->controller()->isMultiGroupEditing());

  // Outside the knob nothing drags, but Alt still shows the display.
  settings->showKnobLabels = false;
  ASSERT_EQ(press(mix, 1.0, 1.0, {{"is-alt", "1"}}), "");
  EXPECT_EQ(mix->dragMode(), CKnob::kNoDrag);
  EXPECT_TRUE(shown->isShown());
  EXPECT_EQ(shown->offsetY(), -50.0);
  ASSERT_EQ(release(mix), "");

  ASSERT_EQ(press(solo, solo->centerPxX(), solo->centerPxY(), {{"is-alt", "1"}}), "");
  EXPECT_EQ(solo->dragMode(), CKnob::kLinearDrag);
  EXPECT_FALSE(never->isShown());
  EXPECT_FALSE(solo->controller()->isMultiGroupEditing());
  ASSERT_EQ(release(solo), "");
}

} // namespace
