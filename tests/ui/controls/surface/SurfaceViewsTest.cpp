// The surface's child views: point-number labels made from "point-num-tag"
// and, in slider mode, one hairlines view per track from "hairlines-tag",
// whose two rulers take the plot's span.

#include "tests/ui/controls/surface/SurfaceImageWorld.h"

#include "Sources/UI/Layout/ViewArea.h"

#include <gtest/gtest.h>

namespace {

using surfacetest::Attrs;
using surfacetest::CStructs;
using surfacetest::firstLine;
using surfacetest::text;
using zan::CControlSurface;

class SurfaceViews : public surfacetest::SurfaceImageWorld
{
protected:
  void SetUp() override
  {
    SurfaceImageWorld::SetUp();
    childTemplates();
  }

  static std::vector<zan::CObject*> childrenNamed(zan::CObject* o, const std::string& prefix)
  {
    std::vector<zan::CObject*> out;
    for (int32_t i = 0; i < o->children.count(); ++i)
      if (text(o->children[i]->getName()).rfind(prefix, 0) == 0)
        out.push_back(o->children[i]);
    return out;
  }

  // Runs what the surface posted to itself (releases of children).
  void deliver()
  {
    for (int i = 0; i < 4; ++i)
      loop.runPending();
  }
};

TEST_F(SurfaceViews, PointNumbersLabelTheFirstPointsAndHideTheRest)
{
  CControlSurface* s = surface({{"max-point-number-shown", "4"}, {"max-point-number-shown-groups", "1"},
                                {"point-num-tag", "test:point-num"}},
                               {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  // One view a point at least (the list only grows).
  std::vector<zan::CView*> views = s->pointNumberViews();
  ASSERT_EQ(s->displayPoints.size(), 16u);
  ASSERT_GE(views.size(), 16u);
  for (size_t i = 0; i < views.size(); ++i) {
    ASSERT_NE(views[i], nullptr);
    const bool shown = i < 4;
    EXPECT_EQ(views[i]->getAttrInt("is-hidden"), shown ? 0 : 1) << i;
    if (!shown)
      continue;
    EXPECT_EQ(text(views[i]->getAttrString("title")), std::string(1, char('1' + i)));
    const CStructs::CDisplayPoint& d = s->displayPoints[i];
    EXPECT_DOUBLE_EQ(views[i]->area()->value(zan::CViewArea::kOuterLeft), d.ix - s->areaX) << i;
    EXPECT_DOUBLE_EQ(views[i]->area()->value(zan::CViewArea::kOuterTop), d.iy - s->areaY) << i;
  }
  // Fewer points: the surplus views are hidden, never deleted.
  ASSERT_EQ(firstLine(s->setPointCount(0, 3)), "");
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  const size_t made = views.size();
  views = s->pointNumberViews();
  ASSERT_EQ(views.size(), made);
  EXPECT_EQ(views[2]->getAttrInt("is-hidden"), 0);
  EXPECT_EQ(views[3]->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(childrenNamed(s, "point-num").size(), made);
}

TEST_F(SurfaceViews, NoPointNumberViewsWhenNoneAreShown)
{
  CControlSurface* s = surface({{"max-point-number-shown", "0"}, {"point-num-tag", "test:point-num"}},
                               {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_TRUE(s->pointNumberViews().empty());
  EXPECT_TRUE(childrenNamed(s, "point-num").empty());
}

TEST_F(SurfaceViews, HairlinesFollowTheTracksAndTheirRulersThePlot)
{
  CControlSurface* s = sliders({{"is-editable", "true"}}, {{"hairlines-tag", "test:hairlines"},
                                                           {"ruler-stepping", "10%/20%"}});
  ASSERT_EQ(firstLine(s->setPointCount(0, 5)), "");
  ASSERT_EQ(layout(s, 320, 160), "");
  std::vector<zan::CView*> views = s->hairlineViews();
  ASSERT_EQ(views.size(), 5u);
  ASSERT_EQ(s->rulerTargets().size(), 10u);
  EXPECT_EQ(text(s->rulerTargets()[0]), text(views[0]->getFullName()) + ".ruler1");
  EXPECT_EQ(text(s->rulerTargets()[9]), text(views[4]->getFullName()) + ".ruler2");
  for (size_t i = 0; i < views.size(); ++i) {
    const CStructs::CSliderTrack& t = s->sliderTracks[i];
    EXPECT_DOUBLE_EQ(views[i]->area()->value(zan::CViewArea::kOuterLeft),
                     t.knobPos[0] - s->areaX - t.trackRect.width / 2.0)
        << i;
    EXPECT_EQ(text(views[i]->getAttrString("ruler-stepping")), "10%/20%");
  }
  // Laid out, each is as wide as its track.
  ASSERT_EQ(firstLine(panel->updateLayout()), "");
  for (size_t i = 0; i < views.size(); ++i)
    EXPECT_DOUBLE_EQ(views[i]->area()->totalRect().width, s->sliderTracks[i].trackRect.width) << i;
  // Every ruler spans the plot, top to bottom.
  for (const zan::CString& path : s->rulerTargets()) {
    auto* ruler = dynamic_cast<zan::CRuler*>(s->findObject(path));
    ASSERT_NE(ruler, nullptr) << text(path);
    EXPECT_TRUE(ruler->isSpanExternal());
    EXPECT_DOUBLE_EQ(ruler->scale().startPos, s->plotRect.y);
    EXPECT_DOUBLE_EQ(ruler->scale().endPos, s->plotRect.y + s->plotRect.height - 1.0);
  }

  // Five tracks to three: the last two views go with their four rulers.
  const std::string fourth = text(views[3]->getFullName());
  ASSERT_EQ(firstLine(s->setPointCount(0, 3)), "");
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_EQ(s->hairlineViews().size(), 3u);
  EXPECT_EQ(s->rulerTargets().size(), 6u);
  for (const zan::CString& path : s->rulerTargets())
    EXPECT_NE(text(path).rfind(fourth, 0), 0u) << text(path);
  deliver();
  EXPECT_EQ(childrenNamed(s, "hairlines").size(), 3u);
  // And back to five: two new ones.
  ASSERT_EQ(firstLine(s->setPointCount(0, 5)), "");
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_EQ(s->hairlineViews().size(), 5u);
  EXPECT_EQ(s->rulerTargets().size(), 10u);
  EXPECT_EQ(childrenNamed(s, "hairlines").size(), 5u);

  // A new plot size reaches every ruler.
  ASSERT_EQ(layout(s, 320, 200), "");
  auto* last = dynamic_cast<zan::CRuler*>(s->findObject(s->rulerTargets().back()));
  ASSERT_NE(last, nullptr);
  EXPECT_DOUBLE_EQ(last->scale().endPos, s->plotRect.y + s->plotRect.height - 1.0);
}

// Laid out once, the display follows its parameters with no further
// layout: new values, the first after the layout too, are drawn by the
// next prepare, and a new count places the tracks and their hairlines at
// once, before the next layout pass.
TEST_F(SurfaceViews, TheDisplayFollowsTheValuesAndTheCountWithoutALayout)
{
  CControlSurface* s = sliders({{"is-editable", "true"}, {"is-fixed-x", "true"}}, {{"hairlines-tag", "test:hairlines"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  zan::CUIParam* ys = s->getLayer(0)->param(CStructs::kParamY);
  zan::CUIParam* count = s->getLayer(0)->param(CStructs::kParamCount);
  ASSERT_TRUE(ys && count);
  const struct
  {
    const char* change;
    zan::CUIParam* param;
    int32_t element;
    double to;
  } changes[] = {
      {"a time, the first change after the layout", ys, 3, 0.9},
      {"fewer bands", count, 0, 6},
      {"more bands", count, 0, 12},
      {"another time", ys, 10, 0.05},
  };
  int32_t n = 16;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.param->setValue(c.element, -1, value(c.to));
    if (c.param == count)
      n = int32_t(c.to);
    ASSERT_EQ(s->getLayer(0)->pointCount, n);
    const std::vector<zan::CView*> views = s->hairlineViews();
    ASSERT_EQ(s->sliderTracks.size(), size_t(n));
    ASSERT_EQ(views.size(), size_t(n));
    for (size_t i = 0; i < views.size(); ++i) {
      const CStructs::CSliderTrack& t = s->sliderTracks[i];
      EXPECT_DOUBLE_EQ(views[i]->area()->value(zan::CViewArea::kOuterLeft),
                       t.knobPos[0] - s->areaX - t.trackRect.width / 2.0)
          << i;
    }
    EXPECT_TRUE(s->prepare());
    ASSERT_EQ(s->displayPoints.size(), size_t(n));
    for (const CStructs::CDisplayPoint& d : s->displayPoints) {
      const double y = s->paramToDisplay(1, 0, ys->getNormValue(d.ref.point, -1)[0]);
      EXPECT_NEAR(d.y, (1.0 - y) * s->plotRect.height + s->plotRect.y, 1e-9) << d.ref.point;
    }
  }
}

TEST_F(SurfaceViews, LeavingSliderModeLeavesTheHairlinesAlone)
{
  CControlSurface* s = sliders({{"is-editable", "true"}}, {{"hairlines-tag", "test:hairlines"}});
  ASSERT_EQ(firstLine(s->setPointCount(0, 4)), "");
  ASSERT_EQ(layout(s, 320, 160), "");
  ASSERT_EQ(firstLine(s->setAttribute("is-slider-mode", "false", true)), "");
  ASSERT_EQ(firstLine(s->setPointCount(0, 2)), "");
  ASSERT_EQ(layout(s, 320, 160), "");
  EXPECT_EQ(s->hairlineViews().size(), 4u);
}

TEST_F(SurfaceViews, ZoomLabelShowsFromTenPixelsBesideTheRectangle)
{
  zan::CView* label = static_cast<zan::CView*>(
      makeIn(panel, "zoom-label", "ui:view", {{"placement", "overlay"}, {"width", "30"}, {"height", "10"}}));
  CControlSurface* s = surface({{"is-zooming-enabled", "true"}, {"zoom-in-label", "^zoom-label"}},
                               {{"is-editable", "true"}});
  ASSERT_EQ(layout(s, 320, 160), "");
  s->areaAnchor[0] = 20;
  s->areaAnchor[1] = 30;
  // A rubber band that is no zoom leaves the label alone.
  ASSERT_EQ(firstLine(s->updateSelectionArea(60, 70)), "");
  EXPECT_TRUE(label->getAttrString("is-hidden").isEmpty());
  s->isZoomRectangle = true;
  ASSERT_EQ(firstLine(s->updateSelectionArea(25, 35)), ""); // 6 x 6: shorter than 10
  EXPECT_EQ(label->getAttrInt("is-hidden"), 1);
  ASSERT_EQ(firstLine(s->updateSelectionArea(40, 50)), "");
  EXPECT_EQ(label->getAttrInt("is-hidden"), 0);
  // 4 and 1 layout units right of and below the corner, at scale 2.
  EXPECT_DOUBLE_EQ(label->area()->value(zan::CViewArea::kOuterLeft), 28.0);
  EXPECT_DOUBLE_EQ(label->area()->value(zan::CViewArea::kOuterTop), 32.0);
}

} // namespace
