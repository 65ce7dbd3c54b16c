// The surface's pointer input on a band layer laid out 1000 x 200 pixels:
// hover, drags with their locks and limits, value drags, press and release
// with their undo entries, the right button, the wheel, the side buttons,
// the popup's answer and the update timer's subscription.

#include "tests/ui/controls/surface/SurfaceImageWorld.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace surfacetest;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;

// Four bands at x 0.1, 0.3, 0.5, 0.7 and y 0.5 (gain 0 of -24..24), bw 0.1,
// dyn 0.75; modes 4, 0, 1, 5: band 1 is off, its previous mode 3.
class SurfacePointer : public SurfaceImageWorld
{
protected:
  // Declares the nine plugin parameters with their ranges and defaults, then bridges each one.
  // With count 4, only the first four of the eight band slots are live. The stated positions
  // follow from the defaults: freq 2020 in 20..20020 gives x (2020-20)/20000 = 0.1, gain 0 in
  // -24..24 gives y 0.5, width 1 in 0..10 gives 0.1, and dyn 0.5 in -1..1 gives 0.75.
  void SetUp() override
  {
    SurfaceImageWorld::SetUp();
    // Joins eight copies of v with commas, so all("0") gives "0,0,0,0,0,0,0,0": one value for each
    // band slot.
    auto all = [](const char* v) {
      std::string out;
      for (int i = 0; i < 8; ++i)
        out += (i ? "," : "") + std::string(v);
      return out;
    };
    describedParam("plugin.modMain.pcount", "Bands", "0", "8", "4", "shared::real", false);
    describedParam("plugin.modMain.pfreq", "Band freq", "20", "20020", "2020,6020,10020,14020,18020,18020,18020,18020",
                   "shared::real", false);
    describedParam("plugin.modMain.pgain", "Band gain", "-24", "24", all("0").c_str(), "shared::real", false);
    describedParam("plugin.modMain.pbw", "Band width", "0", "10", all("1").c_str(), "shared::real", false);
    describedParam("plugin.modMain.pdyn", "Band dyn", "-1", "1", all("0.5").c_str(), "shared::real", false);
    describedParam("plugin.modMain.pmode", "Band mode", "0", "8", "4,0,1,5,0,0,0,0", "shared::real", false);
    describedParam("plugin.modMain.pprev", "Band prev", "0", "8", "0,3,0,0,0,0,0,0", "shared::real", false);
    describedParam("plugin.modMain.psel", "Band sel", "0", "8", "0", "shared::real", true);
    describedParam("plugin.modMain.preset", "Reset", "0", "1", "1", "shared::real", true);
    // Each bridge is named "<name>-bridge", which is the name bandSurface binds the layer's ui
    // params to.
    for (const char* name : {"pcount", "pfreq", "pgain", "pbw", "pdyn", "pmode", "pprev", "psel", "preset"})
      bridge((std::string(name) + "-bridge").c_str(), ("plugin.modMain." + std::string(name)).c_str());
    // Drops the setup's log, so each test reads only the entries its own events produce.
    takeBaseLog();
  }

  // Builds a surface with a single editable band layer bound to all nine bridges, then lays it out
  // at 1000 x 200. An empty layout string means no error. The log is cleared before the surface is
  // returned.
  CControlSurface* bandSurface(const Attrs& surfaceAttrs = {}, const Attrs& layerAttrs = {})
  {
    CControlSurface* s = makeSurface(surfaceAttrs);
    s->setImageSet(&set);
    Attrs attrs = {{"is-editable", "true"}};
    // The caller's layer attributes are appended after "is-editable", so each case adds its own
    // options such as is-vertical or min-distance.
    attrs.insert(attrs.end(), layerAttrs.begin(), layerAttrs.end());
    makeLayer(s, "bands", attrs,
              {bound("ui-param-count", "pcount-bridge"), bound("ui-param-x", "pfreq-bridge"),
               bound("ui-param-y", "pgain-bridge"), bound("ui-param-bw", "pbw-bridge"),
               bound("ui-param-dyn", "pdyn-bridge"), bound("ui-param-filter-mode", "pmode-bridge"),
               bound("ui-param-prev-filter-mode", "pprev-bridge"), bound("ui-param-sel", "psel-bridge"),
               bound("ui-param-reset", "preset-bridge")});
    // The layout must happen before any use of at(), because displayPoints and plotRect are filled
    // from it.
    EXPECT_EQ(layout(s, 1000, 200), "");
    takeBaseLog();
    return s;
  }

  // Where a point is drawn (view pixels).
  static void at(CControlSurface* s, CPointRef ref, double& x, double& y)
  {
    // Leaves -1, -1 when the point is not drawn. If several display points share the ref, the last
    // one wins.
    x = y = -1.0;
    for (const CStructs::CDisplayPoint& d : s->displayPoints)
      if (d.ref == ref) {
        x = d.x;
        y = d.y;
      }
  }

  // The pointer at (x, y) view pixels: screen points from the window's origin.
  void pointerAt(CControlSurface* s, double x, double y)
  {
    // Converts view pixels to screen points by dividing by the pixel scale, then adds the window's
    // offset of (100, 50). At scale 2, view x 300 becomes 100 + 150 = 250.
    const double scale = s->area()->scaleRecord()->pixelScale;
    user(100.0 + x / scale, 50.0 + y / scale);
  }

  // Runs a pointer event at (x, y) with the flags named in flags ("is-ctrl
  // is-alt ...") set and extra parameters as text; the error's first line.
  std::string ev(CControlSurface* s, const char* name, double x, double y, const std::string& flags = "",
                 const Attrs& extra = {})
  {
    // The user's pointer is moved first, so the surface's own pointer reading agrees with the
    // event's x and y.
    pointerAt(s, x, y);
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    std::istringstream words(flags);
    // Every word in flags becomes an integer 1, for example "is-ctrl is-alt" sets both keys. An
    // empty string sets none.
    for (std::string flag; words >> flag;)
      list.findOrInsert(flag.c_str())->value.setInt(1);
    // Extra parameters are stored as text, which is how "delta", "index", "button" and "xbutton"
    // reach the surface.
    for (const auto& p : extra)
      list.findOrInsert(p.first)->value.setString(zan::CString(p.second.c_str()));
    // Returns the first line of the event's error text, so an empty string means the event ran
    // cleanly.
    return firstLine(s->runEvent(zan::CString(name), list));
  }
  // A left-button drag step.
  std::string drag(CControlSurface* s, double x, double y, const std::string& flags = "")
  {
    // Every drag step carries the left button flag, and extra flags are added after it, for
    // example "is-button-r" for both buttons at once.
    return ev(s, "mouse-move", x, y, "is-button-l " + flags, {{"button", "76"}});
  }

  double param(CControlSurface* s, int32_t slot, int32_t element)
  {
    // Reads the first component of one element of a layer-0 parameter slot, which is what the
    // bridge writes out.
    return s->getLayer(0)->param(slot)->getValue(element, -1)[0];
  }
  static void select(CControlSurface* s, std::initializer_list<int32_t> points)
  {
    // Selects each point on layer 0 in the order given, which matters where the test depends on
    // which band comes first.
    for (int32_t p : points)
      s->selectPoint(CPointRef{0, p}, true);
  }
};

// Dragging ------------------------------------------------------------------------

TEST_F(SurfacePointer, CtrlAndAltLockTheAxesAndLettingGoContinuesWithoutAJump)
{
  CControlSurface* s = bandSurface();
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 2}, x, y);
  const double w = s->plotRect.width;
  const double h = s->plotRect.height;
  // The press lands on band 2, which is drawn at x 0.5 and y 0.5.
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  // Under a pixel from the press nothing moves.
  ASSERT_EQ(drag(s, x, y + 0.5), "");
  // A pixel upward in view space lowers baseY, so a half-pixel move would still show here if the
  // threshold did not hold.
  EXPECT_DOUBLE_EQ(point(s, 0, 2)->baseY, 0.5);
  EXPECT_FALSE(s->isPointDragMoved);

  struct Step
  {
    const char* keys;
    double x, y; // expected, from the drag's start
  };
  // Each step moves the pointer 40 px right and 20 px down.
  const Step steps[] = {{"is-ctrl", 0.5, 0.5 - 20 / h},
                        {"is-ctrl is-alt", 0.5 + 40 / w, 0.5 - 20 / h},
                        {"", 0.5 + 80 / w, 0.5 - 40 / h}};
  // Each step's target is 40 px right and 20 px down of the one before it. Ctrl keeps x and moves
  // y; ctrl and alt together keep y and move x. The last step has no keys and adds only the latest
  // 40 and 20 px to where the point already stood: (0.5 + 40/w, 0.5 - 20/h) becomes (0.5 + 80/w,
  // 0.5 - 40/h). The offsets that the locks held back are not replayed.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(drag(s, x + 40.0 * (i + 1), y + 20.0 * (i + 1), steps[i].keys), "");
    EXPECT_NEAR(point(s, 0, 2)->baseX, steps[i].x, 1e-9) << i;
    EXPECT_NEAR(point(s, 0, 2)->baseY, steps[i].y, 1e-9) << i;
  }
  // Beyond the plot the point stays at its edge.
  ASSERT_EQ(drag(s, x, y + 1000.0), "");
  // The point is clamped to the plot's bottom, 0, rather than following the pointer 1000 px
  // further down.
  EXPECT_DOUBLE_EQ(point(s, 0, 2)->baseY, 0.0);
  ASSERT_EQ(ev(s, "mouse-release", x, y + 1000.0), "");
  // At release, the clamped y of 0 is written as -24 dB, the bottom of the gain range.
  EXPECT_DOUBLE_EQ(param(s, CStructs::kParamY, 2), -24.0);
}

TEST_F(SurfacePointer, ASegmentMovesVerticallyUnlessCtrlIsHeld)
{
  struct Case
  {
    const char* keys;
    bool horizontal;
  };
  // Each case builds a fresh surface, so the first case's move does not change where the second
  // one presses.
  for (const Case c : {Case{"", false}, Case{"is-ctrl", true}}) {
    CControlSurface* s = bandSurface({}, {{"is-drag-segments", "true"}});
    ASSERT_FALSE(s->displaySegments.empty());
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    at(s, CPointRef{0, 2}, x0, y0);
    at(s, CPointRef{0, 3}, x1, y1);
    // Halfway along the segment from band 2 to band 3.
    const double x = (x0 + x1) / 2.0;
    const double y = (y0 + y1) / 2.0;
    ASSERT_EQ(ev(s, "mouse-press", x, y, c.keys), "");
    // The press must hit the segment itself, not either of its end points.
    ASSERT_GE(s->dragTargetSegment, 0) << c.keys;
    ASSERT_EQ(drag(s, x + 30.0, y + 20.0, c.keys), "");
    for (int32_t i : {2, 3}) {
      EXPECT_LT(point(s, 0, i)->baseY, 0.5) << c.keys << i;
      // Bands 2 and 3 start at x 0.5 and 0.7. Their x changes only when ctrl is held, while both
      // always move down.
      EXPECT_EQ(point(s, 0, i)->baseX != (i == 2 ? 0.5 : 0.7), c.horizontal) << c.keys << i;
    }
    ASSERT_EQ(ev(s, "mouse-release", x + 30.0, y + 20.0), "");
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfacePointer, MinDistanceKeepsNeighboursApartOnTheLayersAxis)
{
  struct Case
  {
    bool vertical;
    double dx, dy;
  };
  // Point 2 dragged onto point 1: in x on a horizontal layer, in y (point 1
  // placed lower first) on a vertical one.
  for (const Case c : {Case{false, -400.0, 0.0}, Case{true, 0.0, 150.0}}) {
    CControlSurface* s = bandSurface({}, {{"min-distance", "0.05"}, {"is-vertical", c.vertical ? "true" : "false"}});
    // Putting point 1 at 0.2, below point 2 at 0.5, lets a 150 px downward drag bring point 2 onto
    // it in y.
    if (c.vertical)
      point(s, 0, 1)->baseY = 0.2;
    double x = 0.0, y = 0.0;
    at(s, CPointRef{0, 2}, x, y);
    ASSERT_EQ(ev(s, "mouse-press", x, y), "");
    ASSERT_EQ(drag(s, x + c.dx, y + c.dy), "");
    // The dragged point stops 0.05 from its neighbour: at 0.2 + 0.05 = 0.25 in y, or at point 1's
    // x plus 0.05 in x.
    if (c.vertical)
      EXPECT_NEAR(point(s, 0, 2)->baseY, 0.25, 1e-9);
    else
      EXPECT_NEAR(point(s, 0, 2)->baseX, point(s, 0, 1)->baseX + 0.05, 1e-9);
    ASSERT_EQ(ev(s, "mouse-release", x + c.dx, y + c.dy), "");
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfacePointer, SeveralSelectedPointsScaleAboutTheMiddleKeepingTheirRatios)
{
  CControlSurface* s = bandSurface({{"is-scale-multiple-points", "true"}});
  const double h = s->plotRect.height;
  // Bands 0, 2 and 3 (all on).
  const int32_t bands[] = {0, 2, 3};
  // Around the middle value 0.5, these starts lie 0.4, 0.1 and -0.2 away.
  const double starts[] = {0.9, 0.6, 0.3};
  for (int i = 0; i < 3; ++i)
    point(s, 0, bands[i])->baseY = point(s, 0, bands[i])->liveY = starts[i];
  // Redraws the display points after the direct writes to baseY and liveY, so at() finds band 0 at
  // its new place.
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  select(s, {0, 2, 3});
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 0}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  ASSERT_EQ(drag(s, x, y + 20.0), "");
  // The dragged band's distance from 0.5 shrinks from 0.4 by 20/h, and every other band's distance
  // is scaled by the same ratio. If h were 200, f would be 0.75, putting band 2 at 0.575 and band
  // 3 at 0.35.
  const double f = (0.4 - 20.0 / h) / 0.4;
  EXPECT_NEAR(point(s, 0, 0)->baseY, 0.9 - 20.0 / h, 1e-9);
  EXPECT_NEAR(point(s, 0, 2)->baseY, 0.1 * f + 0.5, 1e-9);
  EXPECT_NEAR(point(s, 0, 3)->baseY, -0.2 * f + 0.5, 1e-9);
  ASSERT_EQ(ev(s, "mouse-release", x, y + 20.0), "");

  // All at 0.5: nothing to scale.
  for (int32_t i : bands)
    point(s, 0, i)->baseY = point(s, 0, i)->liveY = 0.5;
  // With every band at 0.5, the dragged band's distance is zero, so there is no ratio to scale by
  // and even it stays put.
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  select(s, {0, 2, 3});
  at(s, CPointRef{0, 0}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  ASSERT_EQ(drag(s, x, y + 20.0), "");
  for (int32_t i : bands)
    EXPECT_DOUBLE_EQ(point(s, 0, i)->baseY, 0.5) << i;
}

TEST_F(SurfacePointer, ABandThatIsOffIsSwitchedOnAtTheFirstMovement)
{
  CControlSurface* s = bandSurface();
  // Band 1 is off (mode 0, previous mode 3). Its y is moved to 0.8 and redrawn so the press can
  // find it there.
  point(s, 0, 1)->baseY = point(s, 0, 1)->liveY = 0.8;
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 1}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  // The press alone leaves the band off.
  EXPECT_EQ(param(s, CStructs::kParamFilterMode, 1), 0.0);
  ASSERT_EQ(drag(s, x + 30.0, y), "");
  EXPECT_NE(param(s, CStructs::kParamFilterMode, 1), 0.0);
  // The drag was purely horizontal, yet y ends at 0.5: the 0.8 set while the band was off is not
  // kept once it turns on.
  EXPECT_DOUBLE_EQ(point(s, 0, 1)->baseY, 0.5);
  ASSERT_EQ(ev(s, "mouse-release", x + 30.0, y), "");
  // A y of 0.5 is written as 0 dB, the middle of -24..24.
  EXPECT_DOUBLE_EQ(param(s, CStructs::kParamY, 1), 0.0);
}

TEST_F(SurfacePointer, BothButtonsDragTheBandwidthAndWithCtrlTheDynamicsStoppingAtTheEnds)
{
  struct Case
  {
    const char* keys;
    bool dyn;
  };
  for (const Case c : {Case{"", false}, Case{"is-ctrl", true}}) {
    CControlSurface* s = bandSurface();
    const double w = s->plotRect.width;
    double x = 0.0, y = 0.0;
    at(s, CPointRef{0, 2}, x, y);
    ASSERT_EQ(ev(s, "mouse-press", x, y), "");
    const std::string both = std::string("is-button-r ") + c.keys;
    // Reads the width, or with ctrl the dyn value, of band 2, normalised to 0..1.
    auto value = [&]() { return c.dyn ? point(s, 0, 2)->dyn : point(s, 0, 2)->bw; };
    const double start = value();
    // The first step starts the value drag; the next moves it.
    ASSERT_EQ(drag(s, x, y, both), "");
    ASSERT_EQ(drag(s, x + 50.0, y, both), "");
    EXPECT_NEAR(value(), start + 50.0 / w, 1e-9) << c.keys;
    EXPECT_DOUBLE_EQ(point(s, 0, 2)->baseX, 0.5);
    // Past the end the drag stops accumulating: far beyond it stays at 1,
    // and turning back acts at once.
    const double reach = (1.0 - start) * w;
    // Each pair is a pointer offset from the press and the value expected after that drag step.
    const std::pair<double, double> steps[] = {
        {reach - 50.0, 1.0 - 50.0 / w}, {reach + 5.0, 1.0}, {reach + 600.0, 1.0}, {reach + 590.0, 1.0 - 5.0 / w}};
    for (const auto& step : steps) {
      ASSERT_EQ(drag(s, x + step.first, y, both), "");
      EXPECT_NEAR(value(), step.second, 1e-9) << c.keys << " " << step.first;
    }
    ASSERT_EQ(ev(s, "mouse-release", x + reach, y), "");
    // The release ends whichever value drag was running.
    EXPECT_FALSE(s->isBandwidthDrag || s->isDynamicsDrag);
    zan::CObject::destroyObject(s);
  }
}

// Press and release ---------------------------------------------------------------

TEST_F(SurfacePointer, ReleasesSubmitOneEntryNamedAfterHowManyPointsMoved)
{
  CControlSurface* s = bandSurface();
  double x = 0.0, y = 0.0;
  // A click that moves nothing leaves no entry.
  at(s, CPointRef{0, 2}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  ASSERT_EQ(ev(s, "mouse-release", x, y), "");
  EXPECT_EQ(submitted(takeBaseLog()), Strings{});

  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  ASSERT_EQ(drag(s, x + 20.0, y + 20.0), "");
  ASSERT_EQ(ev(s, "mouse-release", x + 20.0, y + 20.0), "");
  EXPECT_EQ(submitted(takeBaseLog()), Strings{"Control point position change"});

  // The selection is cleared first so that exactly bands 2 and 3 move together.
  s->clearSelection();
  select(s, {0, 2, 3});
  at(s, CPointRef{0, 3}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  ASSERT_EQ(drag(s, x - 10.0, y + 20.0), "");
  ASSERT_EQ(ev(s, "mouse-release", x - 10.0, y + 20.0), "");
  EXPECT_EQ(submitted(takeBaseLog()), Strings{"Control points group position change"});
}

TEST_F(SurfacePointer, CtrlDoubleClickResetsTheSelectedYsInOneEntryAndSkipsTheRelease)
{
  CControlSurface* s = bandSurface();
  // Gain 12 dB on bands 0 and 2 gives the reset something to change.
  for (int i : {0, 2})
    s->getLayer(0)->param(CStructs::kParamY)->setValue(i, -1, zan::CParamValue{{12.0, 0.0, 0.0, 0.0}});
  select(s, {0, 2});
  // Drops the setup writes so the log holds only the double click's lines.
  takeBaseLog();
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 2}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y, "is-ctrl is-double-click"), "");
  // Both resets inside the one entry the undo group submits.
  const Strings log = takeBaseLog();
  Strings resets;
  for (const std::string& line : log)
    if (line.rfind("reset", 0) == 0)
      resets.push_back(line);
  EXPECT_EQ(resets, (Strings{"reset #1 g0 e0", "reset #1 g0 e2"}));
  EXPECT_EQ(submitted(log), Strings{"Band gain change"});
  // The first undo line is the submit for group #1, the same group the reset lines name.
  EXPECT_EQ(undoLines(log).front().rfind("submit #1", 0), 0u);
  EXPECT_TRUE(s->isDoubleClickHandled);
  // The release only clears the flag: the selection stays.
  ASSERT_EQ(ev(s, "mouse-release", x, y), "");
  EXPECT_FALSE(s->isDoubleClickHandled);
  EXPECT_EQ(s->currentSelection()->entries().size(), 2u);
}

TEST_F(SurfacePointer, APlainClickOnEmptySpaceResetsTheResetParameterUnlessAltIsHeld)
{
  CControlSurface* s = bandSurface();
  // The alt case runs first, while the reset parameter still has its default of 1. If it ran after
  // the plain click had set 0, it could not show that alt leaves the value alone.
  for (const char* keys : {"is-alt", ""}) {
    // The point (900, 20) is far from every band, which are drawn at x 100 to 700.
    ASSERT_EQ(ev(s, "mouse-press", 900.0, 20.0, keys), "");
    ASSERT_EQ(ev(s, "mouse-release", 900.0, 20.0, keys), "");
    EXPECT_EQ(param(s, CStructs::kParamReset, 0), *keys ? 1.0 : 0.0) << keys;
  }
}

TEST_F(SurfacePointer, ZoomRectanglesBelowTenPixelsDoNotZoomAndNarrowOnesWiden)
{
  CControlSurface* s = bandSurface();
  zan::CObject* scroller = makeIn(panel, "scroller", "ui:view", {{"min-ratio-x", "0.2"}, {"min-ratio-y", "0.1"}});
  // Links the surface's horizontal zoom to the scroller, which enforces a minimum width ratio of
  // 0.2.
  ASSERT_EQ(firstLine(s->setAttrString(zan::CString("scroller-base-view-x"), scroller->getFullName(), false)), "");
  struct Case
  {
    double ax, ay, bx, by;
    double ratioX, offsetX;
  };
  // The first two columns are the zoom anchor and the next two the released corner, all
  // normalised. The last two are the scroller's expected ratio-x and offset-x. On 1000 x 200, the
  // first rectangle is 0.005 x 1000 = 5 px wide and 0.01 x 200 = 2 px tall, both under ten. The
  // second is 0.05 wide, so it widens to 0.2 about 0.525, giving offset 0.525 - 0.1 = 0.425. The
  // third is centred at 0.97 and would run to 1.07, so it shifts to end at 1, giving offset 0.8.
  const Case cases[] = {
      {0.5, 0.5, 0.505, 0.51, 1.0, 0.0},   // 5 x 2 px: no zoom
      {0.5, 0.2, 0.55, 0.8, 0.2, 0.425},   // narrow: 0.2 about the centre 0.525
      {0.95, 0.2, 0.99, 0.8, 0.2, 0.8},    // past the right edge: moved left
      {0.3, 0.1, 0.7, 0.9, 0.4, 0.3},      // wide enough: as drawn
  };
  for (const Case& c : cases) {
    // Each case starts from a full view, so the zooms do not compound.
    ASSERT_EQ(firstLine(s->resetZoom()), "");
    s->zoomAnchor[0] = c.ax;
    s->zoomAnchor[1] = c.ay;
    ASSERT_EQ(firstLine(s->zoomToRect(c.bx, c.by)), "");
    EXPECT_NEAR(scroller->getAttrDouble("ratio-x"), c.ratioX, 1e-9) << c.bx;
    EXPECT_NEAR(scroller->getAttrDouble("offset-x"), c.offsetX, 1e-9) << c.bx;
  }
}

TEST_F(SurfacePointer, TheUpdateTimerTicksIntoTheSurfaceOnlyWhileAButtonIsHeld)
{
  // A nonzero update-fps gives the surface an update timer.
  CControlSurface* s = bandSurface({{"update-fps", "15"}});
  zan::CObject* timer = s->updateTimer();
  ASSERT_NE(timer, nullptr);
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 2}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  EXPECT_TRUE(s->isUpdateTimerSubscribed());
  ASSERT_EQ(drag(s, x, y + 40.0), "");
  // Clears the log so changes() shows only what the tick writes.
  takeBaseLog();
  // A tick writes the drag's pending moves before the release.
  zan::CAttrList none;
  ASSERT_EQ(firstLine(timer->runEventBridged(zan::CString("tick"), none, false)), "");
  EXPECT_NE(changes(), Strings{});
  ASSERT_EQ(ev(s, "mouse-release", x, y + 40.0), "");
  EXPECT_FALSE(s->isUpdateTimerSubscribed());
  takeBaseLog();
  // Nothing pending and nobody listening: no change.
  s->markPointForWrite(CPointRef{0, 1});
  point(s, 0, 1)->baseY = point(s, 0, 1)->liveY = 0.9;
  ASSERT_EQ(firstLine(timer->runEventBridged(zan::CString("tick"), none, false)), "");
  EXPECT_EQ(changes(), Strings{});
  // Discards the mark left on layer 0 by this test.
  s->dropScheduledPoints(0);
}

// Right button, wheel, side buttons, popup --------------------------------------------

TEST_F(SurfacePointer, TheRightButtonCopiesTheFrequencyUnderThePointerAndReplacesItsNotification)
{
  templ("test:freq-notify", new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                                windowtest::AttrBody("ui:view", {{"width", "10"}, {"height", "10"}}));
  // A logarithmic range from 20 to 20000, which only the ranged surface uses for its x axis.
  makeIn(editor.top, "range", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}, {"scale-power", "1"}});
  const Attrs copying = {{"copy-freq-to-clipboard", "true"},
                         {"freq-notify-parent", "ui.panel"},
                         {"freq-notify-tag", "test:freq-notify"}};
  CControlSurface* ranged = bandSurface(copying, {{"min-max-x", "ui.range"}});
  CControlSurface* plain = makeSurface(copying, "plain");
  // A plot 1001 px wide makes x 0 and x 1000 its two ends. On the log range, x 500 maps to sqrt(20
  // x 20000), which is 632.46.
  for (CControlSurface* s : {ranged, plain})
    s->plotRect = zan::CLayoutRect{0.0, 0.0, 1001.0, 200.0};
  struct Case
  {
    CControlSurface* surface;
    double x;
    const char* text;
  };
  const Case cases[] = {{ranged, 0.0, "20.00"}, {ranged, 500.0, "632.46"}, {ranged, 1000.0, "20000.00"},
                        {plain, 500.0, "1.00"}};
  for (const Case& c : cases) {
    // Kept so the test can check that each press replaces the notification rather than reusing it.
    zan::CObject* before = c.surface->freqNotification;
    ASSERT_EQ(ev(c.surface, "mouse-press-r", c.x, 50.0), "");
    zan::CString copied;
    zan::CClipboard::getText(copied);
    EXPECT_EQ(text(copied), c.text) << c.x;
    // A new notification under the parent each time; the release does nothing.
    ASSERT_NE(c.surface->freqNotification, nullptr);
    EXPECT_NE(c.surface->freqNotification, before);
    EXPECT_EQ(c.surface->freqNotification->parent, panel);
    ASSERT_EQ(ev(c.surface, "mouse-release-r", c.x, 50.0), "");
    // Neither right press nor right release submits any undo entry.
    EXPECT_EQ(submitted(takeBaseLog()), Strings{});
  }
  // Its timer's tick takes it away.
  ASSERT_EQ(firstLine(ranged->runEvent(zan::CString("freq-notify-timer"))), "");
  EXPECT_EQ(ranged->freqNotification, nullptr);
}

TEST_F(SurfacePointer, TheWheelOverABandStepsItsBandwidthOrDynamicsInAnEntryPerEvent)
{
  struct Case
  {
    const char* keys;
    double delta;
    double bw, dyn; // changes, normalised
    const char* title;
  };
  // Each case gives the modifier keys, the wheel delta, the expected change in normalised width
  // and dyn, and the title of the one entry. Shift gives a smaller step than plain, and ctrl moves
  // dyn instead of width.
  const Case cases[] = {{"", 1.0, 0.0316228, 0.0, "Band width change (1)"},
                        {"", -1.0, -0.0316228, 0.0, "Band width change (1)"},
                        {"is-shift", 1.0, 0.0081650, 0.0, "Band width change (1)"},
                        {"is-ctrl", -1.0, 0.0, -0.0316228, "Band dyn change (1)"}};
  for (const Case& c : cases) {
    CControlSurface* s = bandSurface();
    double x = 0.0, y = 0.0;
    at(s, CPointRef{0, 2}, x, y);
    // Hovering over band 2 makes it the wheel's target. No button is held.
    ASSERT_EQ(ev(s, "mouse-move", x, y), "");
    ASSERT_EQ(s->hoveredPoint, (CPointRef{0, 2}));
    const double bw = point(s, 0, 2)->bw;
    const double dyn = point(s, 0, 2)->dyn;
    takeBaseLog();
    ASSERT_EQ(ev(s, "mouse-wheel", x, y, c.keys, {{"delta", std::to_string(c.delta)}}), "");
    EXPECT_NEAR(point(s, 0, 2)->bw - bw, c.bw, 1e-6) << c.keys << c.delta;
    EXPECT_NEAR(point(s, 0, 2)->dyn - dyn, c.dyn, 1e-6) << c.keys << c.delta;
    // One entry, named after what the step changed although the write
    // sends the band's every value.
    const Strings log = takeBaseLog();
    Strings titles;
    for (const std::string& line : log)
      if (line.rfind("submit", 0) == 0)
        titles.push_back(line.substr(line.find('\'')));
    EXPECT_EQ(titles, Strings{"'" + std::string(c.title) + "'"}) << c.keys << c.delta;
    // The wheeled band is read out.
    EXPECT_EQ(param(s, CStructs::kParamSel, 0), 3.0);
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfacePointer, TheWheelDuringADragChangesEverySelectedBandInsideTheDragsEntry)
{
  CControlSurface* s = bandSurface();
  select(s, {0, 2});
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 2}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  // Clears the press from the log, so that submitted() below sees only what the wheel events
  // produce.
  takeBaseLog();
  ASSERT_EQ(ev(s, "mouse-wheel", x, y, "", {{"delta", "1"}}), "");
  ASSERT_EQ(ev(s, "mouse-wheel", x, y, "", {{"delta", "1"}}), "");
  // During a drag, each wheel step joins the drag's pending entry instead of submitting its own.
  EXPECT_EQ(submitted(takeBaseLog()), Strings{});
  for (int32_t i : {0, 2})
    EXPECT_NEAR(point(s, 0, i)->bw, 0.1 + 2 * 0.0316228, 1e-6) << i;
  EXPECT_NEAR(point(s, 0, 3)->bw, 0.1, 1e-12);
  // The press moved nothing: the drag's entry is named after the width.
  ASSERT_EQ(ev(s, "mouse-release", x, y), "");
  EXPECT_EQ(submitted(takeBaseLog()), Strings{"Band width change"});
}

TEST_F(SurfacePointer, SideButtonsStepTheHoveredModeAroundAndThePopupRemovesOrSetsModes)
{
  // The value list maps popup indices to filter modes for the layer.
  auto* list = dynamic_cast<zan::CValueList*>(makeIn(editor.top, "modes", "ui:value-list-manual", {}));
  ASSERT_NE(list, nullptr);
  // Two leading entries ("Remove", a separator), then modes 0..5.
  for (const char* item : {"Remove", "-", "Off", "A", "B", "C", "D", "E"})
    list->items.add(zan::CString(item));
  // The first two items come before any mode, so popup index i selects mode i - 2.
  list->fixedCount = 2;
  CControlSurface* s = bandSurface();
  s->setLayerFilterModeValueList(0, list->getFullName());
  struct Case
  {
    int32_t band;
    const char* button;
    double mode;
  };
  // Band 3 holds the last mode, band 1 mode 0; 3 is no side button.
  for (const Case c : {Case{3, "1", 0.0}, Case{1, "2", 5.0}, Case{2, "1", 2.0}, Case{2, "3", 2.0}}) {
    double x = 0.0, y = 0.0;
    at(s, CPointRef{0, c.band}, x, y);
    ASSERT_EQ(ev(s, "mouse-move", x, y), "");
    ASSERT_EQ(ev(s, "mouse-xbutton-release", x, y, "", {{"xbutton", c.button}}), "");
    EXPECT_EQ(param(s, CStructs::kParamFilterMode, c.band), c.mode) << c.band << " " << c.button;
  }
  takeBaseLog();

  // A mode for every selected band, an entry each.
  s->clearSelection();
  select(s, {2, 0});
  // Index 6 is mode 6 - 2 = 4, applied to bands 2 and 0.
  ASSERT_EQ(ev(s, "popup-result", 0.0, 0.0, "", {{"index", "6"}}), "");
  EXPECT_EQ(param(s, CStructs::kParamFilterMode, 2), 4.0);
  EXPECT_EQ(param(s, CStructs::kParamFilterMode, 0), 4.0);
  EXPECT_EQ(submitted(takeBaseLog()), (Strings{"Band mode change", "Band mode change"}));
  // Two before the first mode: only the first selected band goes.
  ASSERT_EQ(ev(s, "popup-result", 0.0, 0.0, "", {{"index", "0"}}), "");
  // Index 0 is "Remove". Only band 2, the first selected, is removed, so the count falls from 4 to
  // 3 on the layer and in its parameter.
  EXPECT_EQ(s->getLayer(0)->pointCount, 3);
  EXPECT_EQ(param(s, CStructs::kParamCount, 0), 3.0);
}

TEST_F(SurfacePointer, MissingOrMistypedEventValuesReadAsZeroOrFalse)
{
  CControlSurface* s = bandSurface();
  const double bw = point(s, 0, 2)->bw;
  const double x = point(s, 0, 2)->baseX;
  struct Case
  {
    const char* event;
    Attrs params;
  };
  // Each value is text where the surface reads a number or flag, or is left out, and every event
  // must still run without an error.
  const Case cases[] = {{"mouse-move", {{"x", "left"}, {"y", ""}, {"is-ctrl", "maybe"}, {"button", "L"}}},
                        {"mouse-press", {{"x", "nan-ish"}, {"is-double-click", "twice"}}},
                        {"mouse-move", {{"is-button-l", "yes"}, {"is-button-r", "1"}}},
                        {"mouse-release", {}},
                        {"mouse-wheel", {{"delta", "up"}}},
                        {"mouse-xbutton-release", {{"xbutton", "two"}}},
                        {"popup-result", {{"index", "first"}}},
                        {"mouse-press-r", {{"y", "-"}}},
                        {"mouse-release-r", {}}};
  for (const Case& c : cases) {
    zan::CAttrList list;
    for (const auto& p : c.params)
      list.findOrInsert(p.first)->value.setString(zan::CString(p.second.c_str()));
    EXPECT_EQ(firstLine(s->runEvent(zan::CString(c.event), list)), "") << c.event;
  }
  // Nothing moved, the band count did not change, and no gesture was left running.
  EXPECT_EQ(point(s, 0, 2)->bw, bw);
  EXPECT_EQ(point(s, 0, 2)->baseX, x);
  EXPECT_EQ(s->getLayer(0)->pointCount, 4);
  EXPECT_FALSE(s->isButtonHeld || s->isPointDragActive || s->isBandwidthDrag);
}

TEST_F(SurfacePointer, TearingDownMidGestureLeavesNoHiddenPointerOrSubscription)
{
  CControlSurface* s = bandSurface({{"update-fps", "15"}});
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 2}, x, y);
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  // The left drag moves band 2, then adding the right button switches to the bandwidth drag, which
  // hides the pointer.
  ASSERT_EQ(drag(s, x + 20.0, y + 20.0), "");
  ASSERT_EQ(drag(s, x + 30.0, y + 20.0, "is-button-r"), "");
  EXPECT_TRUE(s->isBandwidthDrag);
  EXPECT_GT(shared()->hidInfo.pointerHideCount, 0);
  // The timer's name is kept now, because the surface and its updateTimer() are gone after
  // destroyObject.
  const std::string timer = text(s->updateTimer()->getFullName());
  zan::CObject::destroyObject(s);
  // Destroying the surface mid-gesture must undo its pointer hiding and remove its timer.
  EXPECT_EQ(shared()->hidInfo.pointerHideCount, 0);
  EXPECT_FALSE(shared()->hidInfo.pointerHidden);
  EXPECT_EQ(editor.top->findObject(zan::CString(timer.c_str())), nullptr);
}

// A press whose release never comes (another client's grab, a release over
// another view) ends at the window's cancel as at a release: the gesture
// stops, the pointer shows, the entry is submitted and the held values go
// at the unhold timer.
TEST_F(SurfacePointer, ACancelledPressEndsAsItsReleaseWould)
{
  struct Case
  {
    const char* press;
    const char* moveFlags;
    const char* end;
    Strings entries;
  };
  // Each case lists the press with its flags, the move flags, the ending event, and the entries
  // expected from that ending. "grab" goes through the window's mouse-exit instead of an event on
  // the surface.
  const Case cases[] = {
      {"mouse-press", "is-button-l", "mouse-release", {"Control point position change"}},
      {"mouse-press", "is-button-l", "mouse-cancel", {"Control point position change"}},
      // The window's way there: another client's grab takes the pointer.
      {"mouse-press", "is-button-l", "grab", {"Control point position change"}},
      // Both buttons: the bandwidth drag.
      {"mouse-press", "is-button-l is-button-r", "mouse-cancel", {"Band width change"}},
      // The freehand stroke of the right button.
      {"mouse-press-r", "is-button-r", "mouse-release-r", {"Band freq change"}},
      {"mouse-press-r", "is-button-r", "mouse-cancel-r", {"Band freq change"}},
      // Alt: the pan, which holds nothing.
      {"mouse-press-r is-alt", "is-button-r", "mouse-cancel-r", {}},
  };
  // The window's mouse-exit can reach the surface only with the panel as its root view.
  window->setRootView(panel);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.press) + " / " + c.moveFlags + " / " + c.end);
    CControlSurface* s = bandSurface({{"update-fps", "15"},
                                      {"is-freehand-mode-allowed", "true"},
                                      {"is-zooming-enabled", "true"},
                                      {"unhold-time", "0.2"}});
    ASSERT_NE(s, nullptr);
    zan::CUIParam* gain = s->getLayer(0)->param(CStructs::kParamY);
    ASSERT_NE(gain, nullptr);
    double x = 0.0, y = 0.0;
    at(s, CPointRef{0, 2}, x, y);
    std::istringstream press(c.press);
    std::string pressEvent, pressFlags;
    press >> pressEvent;
    // The first word is the press event, and the rest of the line is its flags. The leading space
    // left by getline is skipped when ev splits the words.
    std::getline(press, pressFlags);
    ASSERT_EQ(ev(s, pressEvent.c_str(), x, y, pressFlags), "");
    for (int step = 1; step <= 3; ++step)
      ASSERT_EQ(ev(s, "mouse-move", x + 10.0 * step, y + 15.0 * step, c.moveFlags, {{"button", "76"}}), "");
    EXPECT_TRUE(s->isButtonHeld || s->isFreeformStroke || s->isPanning) << "the press started a gesture";
    // Clears the log of the press and moves, so the check below sees only what the ending submits.
    takeBaseLog();

    const std::string end = c.end;
    if (end == "grab") {
      // As the window holds the press the surface took.
      shared()->pressedButton = 'L';
      // Records the press in the window's shared data with the surface as its view. The mouse-exit
      // with is-pointer-taken then acts on the surface's gesture.
      shared()->pressViewPath = s->getFullName();
      zan::CAttrList exit;
      exit.findOrInsert("is-pointer-taken")->value.setInt(1);
      ASSERT_EQ(firstLine(window->runEvent(zan::CString("mouse-exit"), exit)), "");
    } else {
      // The window's cancel carries nothing.
      const bool cancel = end.find("cancel") != std::string::npos;
      // Cancels are sent with no parameters. A release is sent at the last move's position, (30,
      // 45) from the press.
      ASSERT_EQ(cancel ? firstLine(s->runEvent(zan::CString(c.end))) : ev(s, c.end, x + 30.0, y + 45.0), "");
    }
    EXPECT_FALSE(s->isButtonHeld || s->isPointDragActive || s->isBandwidthDrag || s->isDynamicsDrag);
    EXPECT_FALSE(s->isFreeformStroke || s->isPanning || s->isSelectionAreaOpen);
    EXPECT_FALSE(s->isUpdateTimerSubscribed());
    EXPECT_EQ(shared()->hidInfo.pointerHideCount, 0);
    EXPECT_EQ(submitted(takeBaseLog()), c.entries);
    // If the gain is still holding its notifications, the unhold timer must exist, and running its
    // event lets them go.
    if (gain->isDeferringNotifications()) {
      ASSERT_NE(s->unholdTimer(), nullptr) << "the gain's changes are held with no timer to let them go";
      ASSERT_EQ(firstLine(s->runEvent(zan::CString("unhold-timer"))), "");
    }
    EXPECT_FALSE(gain->isDeferringNotifications());
    zan::CObject::destroyObject(s);
  }
}

// Slider mode -------------------------------------------------------------------------

TEST_F(SurfacePointer, SlidersDragWithoutValueDragsResetOnDoubleClickAndClearTheSelection)
{
  CControlSurface* s = sliders({{"is-editable", "true"}, {"linked-layer", "twin"}});
  // The twin layer, bound to its own count and y bridges, is the layer the sliders name as linked.
  makeLayer(s, "twin", {{"is-editable", "true"}, {"is-vertical", "true"}, {"is-balanced", "true"}},
            {bound("ui-param-count", "count-bridge", "1"), bound("ui-param-y", "ys-bridge", "1")});
  ASSERT_EQ(layout(s, 320, 160), "");
  takeBaseLog();
  double x = 0.0, y = 0.0;
  at(s, CPointRef{0, 3}, x, y);
  const double y0 = point(s, 0, 3)->baseY;
  ASSERT_EQ(ev(s, "mouse-press", x, y), "");
  // On sliders, adding the right button keeps moving the point and starts no width or dyn drag.
  // Moving the pointer up raises baseY.
  ASSERT_EQ(drag(s, x, y - 10.0, "is-button-r"), "");
  ASSERT_EQ(drag(s, x + 20.0, y - 20.0, "is-button-r"), "");
  EXPECT_FALSE(s->isBandwidthDrag || s->isDynamicsDrag);
  EXPECT_GT(point(s, 0, 3)->baseY, y0);
  ASSERT_EQ(ev(s, "mouse-release", x + 20.0, y - 20.0), "");
  // A slider drag leaves no selection behind.
  EXPECT_TRUE(s->currentSelection()->isEmpty());
  takeBaseLog();

  struct Case
  {
    const char* keys;
    Strings resets;
  };
  // A plain double click resets slider 3 on group 0. With ctrl, slider 3 on the linked group 1 is
  // reset too.
  const Case cases[] = {{"", {"g0 e3"}}, {"is-ctrl", {"g0 e3", "g1 e3"}}};
  for (const Case& c : cases) {
    // Laid out again before each double click, and at() is read afterwards so the press lands on
    // slider 3.
    ASSERT_EQ(layout(s, 320, 160), "");
    at(s, CPointRef{0, 3}, x, y);
    ASSERT_EQ(ev(s, "mouse-press", x, y, std::string("is-double-click ") + c.keys), "");
    Strings resets;
    for (const std::string& line : takeBaseLog())
      if (line.rfind("reset", 0) == 0)
        resets.push_back(line.substr(line.find(" g") + 1, 5));
    EXPECT_EQ(resets, c.resets) << c.keys;
    ASSERT_EQ(ev(s, "mouse-release", x, y), "");
  }
}

TEST_F(SurfacePointer, InSliderModeTheWheelMovesTheSliderWhoseLabelIsHovered)
{
  CControlSurface* s = sliders({{"is-editable", "true"}, {"is-fixed-x", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  const double y0 = point(s, 0, 5)->baseY;
  // With no label hovered, the wheel changes no slider, whatever is under the pointer.
  ASSERT_EQ(ev(s, "mouse-wheel", 10.0, 10.0, "", {{"delta", "1"}}), "");
  EXPECT_EQ(point(s, 0, 5)->baseY, y0);
  // Setting the hovered label directly makes slider 5 the wheel's target without moving the
  // pointer.
  s->hoveredLabel = CPointRef{0, 5};
  takeBaseLog();
  ASSERT_EQ(ev(s, "mouse-wheel", 10.0, 10.0, "", {{"delta", "1"}}), "");
  // One wheel step moves slider 5 by the same normalised step as one step of the width, in a
  // single "Times change" entry.
  EXPECT_NEAR(point(s, 0, 5)->baseY, y0 + 0.0316228, 1e-6);
  EXPECT_EQ(submitted(takeBaseLog()), Strings{"Times change"});
}

} // namespace
