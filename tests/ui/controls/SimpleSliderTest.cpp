// The simple slider on the generated "csurface" set (range "HSlider") with a
// simple-attribute UI parameter, headless: geometry at scales 1 and 2, the
// thumb's hit box, drags through its controller at backing scale 2 with the
// pointer put back on the grab point, reset, wheel, activity, and golden
// pictures (within 1 a channel). Then the multi-change display beside a
// slider: showing, rows from a value list, and its place in the window.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Controls/MultiChangeDisplay.h"
#include "Sources/UI/Controls/SimpleSlider.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Views/ViewStateData.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

class SliderTest : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:multichange-display", &zan::CMultiChangeDisplay::createObject,
         &zan::CMultiChangeDisplay::initObjectClass},
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"ui:simple-slider", &zan::CSimpleSlider::createObject, &zan::CSimpleSlider::initObjectClass},
        {"ui:ui-param", &zan::CUIParam::createObject, &zan::CUIParam::initObjectClass},
        {"ui:ui-param-controller", &zan::CUIParamController::createObject,
         &zan::CUIParamController::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // Named colours with an opacity and RGB value; the window face and the slider's "color"
    // attribute refer to them by name.
    paint("Window", 1.0, 28, 30, 34);
    paint("CSSliderBar", 1.0, 200, 190, 170);
    paint("CSSliderBar_Hover", 1.0, 240, 230, 210);
    paint("CSSliderBarPit", 1.0, 90, 100, 120);
    paint("Shadow", 0.6, 0, 0, 0);
    // The drag, wheel and shift-key precisions that the controller reads; the expected speeds and
    // wheel steps in the tests below depend on these values.
    make(ui, "ui:global-settings", "global-settings",
         {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}});
    // The generated image set is kept in the member so that every slider made later can name it in
    // "image-set".
    set = generatedSet("csurface");
  }

  // A slider as the product's: its UI parameter (a simple attribute,
  // default 0.25) and its horizontal controller with the range check.
  zan::CSimpleSlider* slider(const char* name, const char* value, int top = 10)
  {
    // The top offset lets several sliders stand one above another in one window, for example at 6,
    // 24, 42, 60 and 78 in the golden test.
    const std::string border = "l10 t" + std::to_string(top);
    // The parameter and the controller are added as children first, and initChilds runs only after
    // both exist.
    zan::CObject* made = make(rootView, "ui:simple-slider", name,
                              {{"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", "100"},
                               {"height", "compact"}, {"image-set", set.c_str()}, {"image-set-range", "HSlider"},
                               {"is-intercepting", "true"}, {"color", "CSSliderBar"}},
                              false);
    // A simple attribute with range 0..1 and default 0.25; the double-click test expects the value
    // to return to 0.25, and "value" sets the starting position.
    make(made, "ui:ui-param", "ui-param",
         {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"},
          {"simple-def-value", "0.25"}, {"shared-attribute-value", value}});
    // Horizontal, with the range check enabled and a sensitivity of 1. The range check is what
    // holds the tracker at the end in the drag test.
    make(made, "ui:ui-param-controller", "ui-param-controller",
         {{"ui-param", "^ui-param"}, {"is-vertical", "false"}, {"is-param-min-max-enabled", "true"},
          {"sensitivity", "1.0"}, {"timer-tag", "ui:update-timer"}});
    // EXPECT rather than ASSERT, because a fatal assertion cannot leave a function that returns a
    // value.
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return dynamic_cast<zan::CSimpleSlider*>(made);
  }

  // Yields null when the slider has no child named "ui-param" or when that child is not a
  // CUIParam.
  zan::CUIParam* param(zan::CSimpleSlider* s) { return dynamic_cast<zan::CUIParam*>(s->findChild("ui-param")); }

  // The pointer at (x, y) of the slider's view coordinates (window pixels):
  // the input record holds screen points (the window at the origin).
  void pointAt(zan::CSimpleSlider* s, double x, double y)
  {
    // View coordinates are window pixels, but the input record holds screen points. Adding the
    // view's origin and dividing by the scale converts between them: at scale 2, a rect x of 20
    // and a view x of 12 give (20 + 12) / 2 = 16.
    const zan::CLayoutRect& r = s->area()->totalRect();
    zan::CHIDInfo& record = shared->hidInfo;
    record.x = record.trackedX = (r.x + x) / scale;
    record.y = record.trackedY = (r.y + y) / scale;
  }

  // Puts the pointer in the shared input record first, then sends the same x and y with the event.
  // An empty first line of the result means the event ran without error.
  std::string mouse(zan::CSimpleSlider* s, const char* event, double x, double y, bool doubleClick = false)
  {
    pointAt(s, x, y);
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    list.findOrInsert("is-double-click")->value.setInt(doubleClick ? 1 : 0);
    return firstLine(s->runEvent(event, list));
  }

  // The thumb centre in view coordinates.
  static double thumbX(zan::CSimpleSlider* s) { return s->thumbX() - s->area()->totalRect().x; }
  // thumbX and thumbY report window pixels, so the view's origin is subtracted to give coordinates
  // that mouse() and isOverThumb accept.
  static double thumbY(zan::CSimpleSlider* s) { return s->thumbY() - s->area()->totalRect().y; }

  std::string set;
};

// At scale s the thumb is 12s wide and travels 88s = 100s − 12s. Value 0 puts its centre at x + 6s
// and value 1 at x + 94s. The int32_t casts truncate the same way thumbX does.
TEST_F(SliderTest, ValuesZeroAndOnePutTheThumbHalfAThumbFromTheEnds)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    setScale(s);
    // Names differ per scale, and both sliders are destroyed at the end of each pass, so the
    // second pass starts from an empty root.
    zan::CSimpleSlider* low = slider(s == 1.0 ? "low1" : "low2", "0", 10);
    zan::CSimpleSlider* high = slider(s == 1.0 ? "high1" : "high2", "1", 30);
    layout(120, 50);
    EXPECT_TRUE(low->prepare());
    EXPECT_TRUE(high->prepare());
    EXPECT_DOUBLE_EQ(low->thumbWidth(), 12.0 * s);
    EXPECT_DOUBLE_EQ(low->travel(), 88.0 * s);
    const zan::CLayoutRect& r = low->area()->totalRect();
    EXPECT_DOUBLE_EQ(r.height, 12.0 * s) << "compact: as high as the thumb";
    EXPECT_EQ(low->thumbX(), int32_t(r.x + 6 * s));
    EXPECT_EQ(high->thumbX(), int32_t(high->area()->totalRect().x + 94 * s));
    EXPECT_EQ(low->thumbY(), int32_t(r.y + 6 * s)) << "the middle of the view";
    zan::CObject::destroyObject(low);
    zan::CObject::destroyObject(high);
  }
}

TEST_F(SliderTest, OnlyAPressInsideTheHitBoxStartsADrag)
{
  setScale(2.0);
  zan::CSimpleSlider* s = slider("s", "0.5");
  layout(120, 40);
  ASSERT_TRUE(s->prepare());
  zan::CUIParamController* ctl = s->controller();
  ASSERT_NE(ctl, nullptr);
  const double w = s->thumbWidth();
  const double cx = thumbX(s), cy = thumbY(s);
  // The hit box reaches 0.4 of the thumb width from the centre, so 0.39 is inside and 0.41 is
  // outside. The same distance above the centre is outside as well.
  EXPECT_TRUE(s->isOverThumb(cx + 0.39 * w, cy));
  EXPECT_FALSE(s->isOverThumb(cx + 0.41 * w, cy));
  EXPECT_FALSE(s->isOverThumb(cx, cy - 0.41 * w));

  // A press just outside the box, and one far out on the track, both leave the drag inactive and
  // the value at 0.5.
  ASSERT_EQ(mouse(s, "mouse-press", cx + 0.41 * w, cy), "");
  EXPECT_FALSE(ctl->isDragActive()) << "a press on the track does nothing";
  ASSERT_EQ(mouse(s, "mouse-press", 2.0, cy), "");
  EXPECT_FALSE(ctl->isDragActive());
  EXPECT_DOUBLE_EQ(s->value(), 0.5);

  ASSERT_EQ(mouse(s, "mouse-press", cx - 0.39 * w, cy), "");
  EXPECT_TRUE(ctl->isDragActive());
  // At backing scale 2 the speed is twice the one-point speed 0.0021867 × 0.5.
  EXPECT_NEAR(ctl->dragInfo().speed, 2 * 0.0021867 * 0.5, 1e-7) << "twice the precision, no sensitivity";
  zan::CAttrList none;
  // A release needs no coordinates; it ends the drag.
  ASSERT_EQ(firstLine(s->runEvent("mouse-release", none)), "");
  EXPECT_FALSE(ctl->isDragActive());
}

TEST_F(SliderTest, DragMovesTheThumbAndPutsThePointerBackOnTheGrabPoint)
{
  setScale(2.0);
  zan::CSimpleSlider* s = slider("s", "0.25");
  layout(120, 40);
  ASSERT_TRUE(s->prepare());
  // The grab point is offset from the thumb centre (+3, −2) so that the restored pointer position
  // can be told apart from the thumb centre.
  const double grabX = thumbX(s) + 3.0, grabY = thumbY(s) - 2.0;
  ASSERT_EQ(mouse(s, "mouse-press", grabX, grabY), "");
  // 100 points to the right in two moves: 2 x 0.0021867 x 100.
  ASSERT_EQ(mouse(s, "mouse-move", grabX + 100.0, grabY), "");
  ASSERT_EQ(mouse(s, "mouse-move", grabX + 200.0, grabY), "");
  // Two moves of 100 view pixels each are 100 points at scale 2: 0.25 + 2 × 0.0021867 × 100 =
  // 0.68734.
  EXPECT_NEAR(s->value(), 0.25 + 0.43734, 1e-4) << "the attribute keeps four decimals";
  EXPECT_NEAR(param(s)->getNormValue(0)[0], 0.25 + 0.43734, 1e-4);
  zan::CAttrList none;
  ASSERT_EQ(firstLine(s->runEvent("mouse-release", none)), "");
  EXPECT_FALSE(s->controller()->isDragActive());
  // The thumb moved; the pointer stands where the thumb was grabbed.
  const zan::CLayoutRect& r = s->area()->totalRect();
  // After release the pointer returns to the new thumb centre plus the same 3-pixel offset,
  // converted to points by dividing by 2. The y offset is kept unchanged.
  EXPECT_NEAR(shared->hidInfo.trackedX, (s->thumbX() + 3.0) / 2.0, 1e-9);
  EXPECT_NEAR(shared->hidInfo.trackedY, (r.y + grabY) / 2.0, 1e-9);
  EXPECT_EQ(zan::headlessPointer().state.x, shared->hidInfo.trackedX);
  // The pointer now lies over the thumb, so the slider counts as hovered.
  EXPECT_TRUE(s->isHovered());

  // Past the end the range check holds the tracker: moving back lowers at once.
  const double x0 = thumbX(s), y0 = thumbY(s);
  ASSERT_EQ(mouse(s, "mouse-press", x0, y0), "");
  // Thirty moves of 10 view pixels ask for far more than the rest of the range, so the value stops
  // at 1.
  for (int i = 1; i <= 30; ++i)
    ASSERT_EQ(mouse(s, "mouse-move", x0 + 10.0 * i, y0), "");
  EXPECT_DOUBLE_EQ(s->value(), 1.0);
  // Moving back by 10 pixels lowers the value straight away, because the tracker was held at the
  // end rather than running on past it.
  ASSERT_EQ(mouse(s, "mouse-move", x0 + 290.0, y0), "");
  EXPECT_LT(s->value(), 1.0);
  ASSERT_EQ(firstLine(s->runEvent("mouse-release", none)), "");
}

TEST_F(SliderTest, DoubleClickResetsWithoutADragAndTheWheelSteps)
{
  setScale(2.0);
  zan::CSimpleSlider* s = slider("s", "0.8");
  layout(120, 40);
  ASSERT_TRUE(s->prepare());
  // The double-click flag resets the value to the default 0.25 and starts no drag.
  ASSERT_EQ(mouse(s, "mouse-press", thumbX(s), thumbY(s), true), "");
  EXPECT_FALSE(s->controller()->isDragActive());
  EXPECT_DOUBLE_EQ(s->value(), 0.25);

  zan::CAttrList wheel;
  wheel.findOrInsert("delta")->value.setDouble(2.0);
  ASSERT_EQ(firstLine(s->runEvent("mouse-wheel", wheel)), "");
  // A wheel delta of 2 moves the value by two steps of 0.0316228.
  EXPECT_NEAR(s->value(), 0.25 + 2 * 0.0316228, 1e-4);
}

TEST_F(SliderTest, ADeactivatedParameterDisablesTheSlider)
{
  zan::CSimpleSlider* s = slider("s", "0.5");
  layout(120, 40);
  s->onUIParamDeactivate(param(s));
  EXPECT_TRUE(s->isDisabled());
  s->onUIParamActivate(param(s));
  EXPECT_FALSE(s->isDisabled());
  // Once "is-disabled" is set on the slider, re-activating the parameter leaves the slider
  // disabled.
  ASSERT_EQ(firstLine(s->setAttribute("is-disabled", "true", true)), "");
  s->onUIParamDeactivate(param(s));
  s->onUIParamActivate(param(s));
  EXPECT_TRUE(s->isDisabled()) << "back to \"is-disabled\"";
}

// Runs the golden test once for each backing scale given to INSTANTIATE_TEST_SUITE_P.
class SliderGolden : public SliderTest, public testing::WithParamInterface<double>
{
};

// At 0, 0.5 and 1, then hovered and pushed at 0.5, on the window's face.
TEST_P(SliderGolden, ValuesHoverAndPush)
{
  const double s = GetParam();
  setScale(s);
  const std::string faceSet = generatedSet("framex1");
  control<zan::CFrame>("ui:frame-base", "face",
                       {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"color", "Window"},
                        {"image-set", faceSet.c_str()}});
  zan::CSimpleSlider* sliders[5] = {slider("v0", "0", 6), slider("v5", "0.5", 24), slider("v1", "1", 42),
                                    slider("hover", "0.5", 60), slider("push", "0.5", 78)};
  layout(120, 96);
  for (zan::CSimpleSlider* one : sliders)
    ASSERT_TRUE(one->prepare());
  // The hover row comes from a move onto the thumb, and the push row from a press that leaves its
  // drag open while painting.
  ASSERT_EQ(mouse(sliders[3], "mouse-move", thumbX(sliders[3]), thumbY(sliders[3])), "");
  EXPECT_TRUE(sliders[3]->isHovered());
  ASSERT_EQ(mouse(sliders[4], "mouse-press", thumbX(sliders[4]), thumbY(sliders[4])), "");
  EXPECT_TRUE(sliders[4]->controller()->isDragActive());
  renderer->paintCount = 1;
  ASSERT_EQ(paintEvent(0, 0, 120, 96), "");
  const std::vector<uint8_t> picture = frame();
  // The stride is four bytes per pixel across the window's width; the golden name is chosen by
  // scale.
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "simple_slider_scale1" : "simple_slider_scale2",
                                           picture.data(), width, height, width * 4, kWithinOne));
}

// Scales 1 and 2 match the two golden names chosen in ValuesHoverAndPush.
INSTANTIATE_TEST_SUITE_P(Scales, SliderGolden, testing::Values(1.0, 2.0));

// A display of 60 points over a 20-point slider at the given left edge, its
// rows made from "row-tag" (a plain view) in its child "items", the active
// groups from "ui.groups".
class MultiChangeDisplayTest : public SliderTest
{
protected:
  // Adds the "row-tag" template (a plain view 10 high) to the root's template table, and puts the
  // group list under ui so that the path "ui.groups" finds it.
  void SetUp() override
  {
    SliderTest::SetUp();
    zan::CObject* row = add(root, "row-tag", "template");
    // The template body is placement-constructed in memory from CMemPool and handed to
    // templateBody.
    row->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                                windowtest::AttrBody("ui:view", {{"height", "10"}}));
    root->templates.findOrAdd("row-tag")->value = row;
    groups = dynamic_cast<zan::CValueList*>(make(ui, "ui:value-list-manual", "groups", {}));
    ASSERT_NE(groups, nullptr);
  }

  // Each call makes a new slider named "owner", 20 wide at the given left edge, with a hidden
  // display 60×30 as its child. The "show" view state clears "is-hidden", and rows are placed in
  // the "items" view.
  zan::CMultiChangeDisplay* display(const char* left)
  {
    // Because the name is fixed, a test that calls display() more than once must first destroy the
    // previous owner, as ItStaysInsideTheWindow does.
    owner = slider("owner", "0.5");
    EXPECT_EQ(firstLine(owner->setAttribute("width", "20", true)), "");
    EXPECT_EQ(firstLine(owner->setAttribute("outer-border", left, true)), "");
    zan::CObject* made = make(owner, "test:multichange-display", "display",
                              {{"placement", "overlay"}, {"width", "60"}, {"height", "30"}, {"is-hidden", "1"},
                               {"owner-path", "ui.root.owner"}, {"ui-param-controller-path", "^ui-param-controller"},
                               {"active-audio-groups", "ui.groups"}, {"multichange-item-tag", "row-tag"},
                               {"offset-y", "-50"}},
                              false);
    make(made, "ui:view-state", "show-state",
         {{"state-name", "show"}, {"state-attrs", "is-hidden"}, {"is-hidden", "0"}});
    cview(made, "items", {{"placement", "top"}, {"width", "100%"}, {"height", "compact"}});
    EXPECT_EQ(firstLine(made->initChilds()), "");
    layout(120, 60);
    return dynamic_cast<zan::CMultiChangeDisplay*>(made);
  }

  void setGroups(std::initializer_list<const char*> items)
  {
    zan::CStringArray values;
    for (const char* item : items)
      values.add(item);
    ASSERT_EQ(firstLine(groups->setValues(values)), "");
  }

  // The display counts as showing while "show" is among its active view states.
  static bool showing(zan::CMultiChangeDisplay* d)
  {
    return d->stateData()->activeStates.find(zan::CString("show")) != nullptr;
  }

  zan::CValueList* groups = nullptr;
  zan::CSimpleSlider* owner = nullptr;
};

TEST_F(MultiChangeDisplayTest, ShowSetsTheStateAndTheControllersGroupEditingOnce)
{
  zan::CMultiChangeDisplay* d = display("l40 t20");
  ASSERT_NE(d, nullptr);
  // Reads the "offset-y" attribute given at creation, −50.
  EXPECT_DOUBLE_EQ(d->offsetY(), -50.0) << "kept, not the view's own offset";
  // Hiding a display that is already hidden sets no state.
  ASSERT_EQ(firstLine(d->show(false)), "");
  EXPECT_FALSE(showing(d));
  ASSERT_EQ(firstLine(d->show(true)), "");
  EXPECT_TRUE(d->isShown());
  EXPECT_TRUE(showing(d));
  EXPECT_TRUE(owner->controller()->isMultiGroupEditing());
  // Shown already: the state is not set again.
  ASSERT_EQ(firstLine(d->unsetState(zan::CString("show"), false)), "");
  // isShown is still true, so show(true) returns without setting "show" again.
  ASSERT_EQ(firstLine(d->show(true)), "");
  EXPECT_FALSE(showing(d));
  ASSERT_EQ(firstLine(d->show(false)), "");
  EXPECT_FALSE(d->isShown());
  // Hiding turns the owner controller's multi-group editing off again.
  EXPECT_FALSE(owner->controller()->isMultiGroupEditing());
}

TEST_F(MultiChangeDisplayTest, RowsFollowTheActiveGroupsAndExtraRowsAreReleased)
{
  zan::CMultiChangeDisplay* d = display("l40 t20");
  ASSERT_NE(d, nullptr);
  // Five entries in the "name;value" form give five rows once the display is shown.
  setGroups({"A;1", "B;2", "C;3", "D;4", "E;5"});
  // As during the owner's drag, which has looked the UI parameter up.
  owner->controller()->startDrag(zan::CUIParamController::kShift, 0, 1, nullptr, false, false);
  ASSERT_EQ(firstLine(d->refresh()), "");
  zan::CObject* items = d->findChild("items");
  // While hidden, refresh makes no rows.
  EXPECT_EQ(items->children.count(), 0) << "hidden: nothing";
  ASSERT_EQ(firstLine(d->show(true)), "");
  ASSERT_EQ(firstLine(d->refresh()), "");
  ASSERT_EQ(items->children.count(), 5);

  // Entries that do not split into two pieces make no row.
  setGroups({"A;1", "lone", "B;", "B;2", "D;4"});
  zan::CStringArray names, values;
  ASSERT_EQ(firstLine(d->collectRows(names, values)), "");
  // "lone" has no separator and "B;" has an empty second piece, so three rows remain: A, B and D.
  ASSERT_EQ(names.count(), 3);
  EXPECT_EQ(text(names[2]), "D");
  ASSERT_EQ(values.count(), 3);
  EXPECT_FALSE(values[0].isEmpty());

  // Clears the recorded posts so that only those from the next refresh are counted.
  bridge.posts.clear();
  ASSERT_EQ(firstLine(d->refresh()), "");
  // The surplus rows stay as children but are hidden, and releasing each one posts once.
  EXPECT_EQ(items->children[3]->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(items->children[4]->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(items->children[2]->getAttrInt("is-hidden"), 0);
  EXPECT_EQ(bridge.posts.size(), 2u) << "rows 3 and 4 released";
  EXPECT_EQ(text(items->children[1]->getAttrString("group-name")), "B");
  EXPECT_EQ(text(items->children[2]->getAttrString("value")), text(values[2]));
}

// The display is centred over its owner and kept inside the window.
TEST_F(MultiChangeDisplayTest, ItStaysInsideTheWindow)
{
  // Relative to its owner, a centred display sits at (20 − 60) / 2 = −20. An owner at 4 would put
  // it at −16, so it is moved to 0, giving −4. An owner at 96 would end it at 136, so it is moved
  // to 120 − 60 = 60, giving 60 − 96 = −36.
  const struct
  {
    const char* left;
    double ownerX, x;
  } cases[] = {{"l4 t20", 4, -4}, {"l50 t20", 50, -20}, {"l96 t20", 96, 120 - 60 - 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    zan::CMultiChangeDisplay* d = display(c.left);
    ASSERT_NE(d, nullptr);
    setGroups({"A;1"});
    ASSERT_EQ(firstLine(d->show(true)), "");
    ASSERT_EQ(firstLine(d->refresh()), "");
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    EXPECT_DOUBLE_EQ(owner->area()->totalRect().x, c.ownerX);
    EXPECT_DOUBLE_EQ(d->area()->totalRect().x - c.ownerX, c.x);
    // Destroying the owner frees the name "owner" for the next case.
    zan::CObject::destroyObject(owner);
  }
}

} // namespace
