// The surface's draw list: what prepare records, in which order, with
// which image, colour and opacity. Records are read back as short lines:
// "<image> <colour>[ <opacity>]" for images, "fill c<slot>" for fills of a
// colour slot, "curve <width>" for strokes.

#include "tests/ui/controls/surface/SurfaceImageWorld.h"

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/UI/Palette/DynamicPalette.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

using surfacetest::Attrs;
using surfacetest::CStructs;
using surfacetest::firstLine;
using surfacetest::Strings;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;
using CDrawRecord = zan::CControlSurfaceVisual::CDrawRecord;

const char* const kNames[] = {"Off",          "Off_Hover", "Band1",      "Band1_Hover",   "CSSliderBarPit",
                              "Shadow",       "CSPoint",   "CSSelectLine", "CSSelectBG",     "CSSegment",
                              "CrosshairLine", "GraphCurrentLines"};

class SurfacePaint : public surfacetest::SurfaceImageWorld
{
protected:
  void SetUp() override
  {
    SurfaceImageWorld::SetUp();
    palette = static_cast<zan::CDynamicPalette*>(editor.top->findChild("palette"));
    ASSERT_NE(palette, nullptr);
    for (const char* name : kNames)
      paint(name, 1.0, 10 + int(colours.size()), 20, 30);
  }

  std::string colourName(const zan::CColor* c)
  {
    for (const char* name : kNames)
      if (c && c == palette->getColor(name, 0.0))
        return name;
    return c ? "band" : "none";
  }

  Strings records(CControlSurface* s)
  {
    Strings out;
    for (size_t i = 0; i < s->drawCount(); ++i) {
      const CDrawRecord& r = *s->drawList()[i];
      std::ostringstream line;
      if (r.kind == CDrawRecord::kImage) {
        line << r.imageIndex << " " << colourName(r.color);
        if (r.opacity != 1.0)
          line << " " << r.opacity;
      } else if (r.kind == CDrawRecord::kFill) {
        line << "fill";
        for (int32_t slot = 0; slot < 7; ++slot)
          if (r.fillColor == s->slotColor(slot)) {
            line << " c" << slot;
            break;
          }
      } else {
        line << "curve";
        for (double w : {3.6, 5.0})
          if (r.curve.pen == &zan::gBrushCache->get(w))
            line << " " << w;
      }
      out.push_back(line.str());
    }
    return out;
  }

  // The draw list of a fresh prepare, the model's pass included.
  Strings prepared(CControlSurface* s)
  {
    s->prepareColorStates();
    EXPECT_TRUE(s->prepare());
    return records(s);
  }

  // Three sliders, point 1 selected.
  CControlSurface* threeSliders(const Attrs& surfaceAttrs = {})
  {
    CControlSurface* s = sliders({{"is-editable", "true"}}, surfaceAttrs);
    EXPECT_EQ(firstLine(s->setPointCount(0, 3)), "");
    EXPECT_EQ(layout(s, 320, 160), "");
    s->currentSelection()->select(CPointRef{0, 1}, true);
    return s;
  }

  // Four points of a plain layer on a 320 x 160 surface.
  CControlSurface* points(const Attrs& surfaceAttrs = {}, const Attrs& layerAttrs = {{"is-editable", "true"}})
  {
    CControlSurface* s = surface(surfaceAttrs, layerAttrs);
    EXPECT_EQ(firstLine(s->setPointCount(0, 4)), "");
    EXPECT_EQ(layout(s, 320, 160), "");
    return s;
  }

  zan::CDynamicPalette* palette = nullptr;
};

TEST_F(SurfacePaint, SliderTracksThenShadowedKnobsAndTheSelectedKnobWithoutShadow)
{
  CControlSurface* s = threeSliders();
  const Strings tracks = {"102 CSSliderBarPit", "103 CSSliderBarPit", "104 CSSliderBarPit"};
  Strings expected;
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), tracks.begin(), tracks.end());
  for (const char* knob : {"105 Shadow", "100 Off", "101 Off", "105 Shadow", "100 Off"})
    expected.push_back(knob);
  EXPECT_EQ(prepared(s), expected);

  // Far end and body at the far end, the body clipped to the track's slot,
  // the near end at the near end; knobs at their points.
  const CStructs::CSliderTrack& t = s->sliderTracks[2];
  const auto& list = s->drawList();
  EXPECT_EQ((std::vector<int32_t>{list[6]->x, list[6]->y, list[6]->clipSlot}),
            (std::vector<int32_t>{t.farEnd[0], t.farEnd[1], 1}));
  EXPECT_EQ((std::vector<int32_t>{list[7]->x, list[7]->y, list[7]->clipSlot}),
            (std::vector<int32_t>{t.farEnd[0], t.farEnd[1], t.clipSlot}));
  EXPECT_EQ((std::vector<int32_t>{list[8]->x, list[8]->y, list[8]->clipSlot}),
            (std::vector<int32_t>{t.nearEnd[0], t.nearEnd[1], 1}));
  EXPECT_EQ((std::vector<int32_t>{list[13]->x, list[13]->y}), (std::vector<int32_t>{t.knobPos[0], t.knobPos[1]}));

  // The style without shadows; a hovered knob in its hover colour.
  ASSERT_EQ(firstLine(s->setAttribute("ui-style-shadow-hidden", "true", true)), "");
  s->hoveredPoint = CPointRef{0, 2};
  s->draggedPoints = {CPointRef{0, 2}};
  const Strings knobs = prepared(s);
  EXPECT_EQ(Strings(knobs.begin() + 9, knobs.end()), (Strings{"100 Off", "101 Off", "100 Off_Hover"}));
}

TEST_F(SurfacePaint, OpacityFollowsActivityAndRangeOutsideSliderMode)
{
  struct Case
  {
    const char* what;
    bool slider;
    bool inactive;
    double liveX;
    const char* knob;
  };
  const Case cases[] = {
      {"plain", false, false, 0.5, "0 Off"},
      {"inactive layer", false, true, 0.5, "0 Off 0.25"},
      {"out of range", false, false, 1.2, "0 Off 0.5"},
      {"both", false, true, 1.2, "0 Off 0.125"},
      {"slider out of range", true, false, 1.2, "100 Off"},
      {"slider inactive", true, true, 0.5, "100 Off 0.25"},
  };
  for (const Case& c : cases) {
    CControlSurface* s = c.slider ? sliders({}) : points({}, {});
    s->getLayer(0)->isInactive = c.inactive;
    CStructs::CPointData* p = surfacetest::SurfaceWorld::point(s, 0, 0);
    p->liveX = c.liveX;
    ASSERT_EQ(firstLine(s->updatePointViews()), "");
    const Strings list = prepared(s);
    // The first point of the layer is drawn first (no tracks: read-only).
    ASSERT_FALSE(list.empty()) << c.what;
    EXPECT_EQ(list[c.slider ? 1 : 0], c.knob) << c.what;
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfacePaint, AnAnchorsLineSpansTheSurfaceBeforeItsMarker)
{
  CControlSurface* s = points();
  surfacetest::SurfaceWorld::point(s, 0, 2)->kind = 3;
  ASSERT_EQ(firstLine(s->updatePointViews()), "");
  EXPECT_EQ(prepared(s), (Strings{"0 Off", "0 Off", "fill c5", "30 Off", "0 Off"}));
  const CDrawRecord& line = *s->drawList()[2];
  const zan::CIntRect& r = s->clipSlot(line.clipSlot).base;
  const CStructs::CDisplayPoint& anchor = s->displayPoints[2];
  EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}),
            (std::vector<int32_t>{int32_t(std::lround(anchor.x)), 0, 1, 160}));
  // Its slot is kept for the next frame.
  prepared(s);
  EXPECT_EQ(s->drawList()[2]->clipSlot, line.clipSlot);
}

TEST_F(SurfacePaint, SelectionAndReadOutOverlaysFollowThePoints)
{
  CControlSurface* s = points();
  s->currentSelection()->select(CPointRef{0, 1}, true);
  s->currentSelection()->select(CPointRef{0, 3}, true);
  ASSERT_EQ(firstLine(s->setReadoutPoint(CPointRef{0, 3})), "");
  EXPECT_EQ(prepared(s), (Strings{"0 Off", "0 Off", "0 Off", "0 Off", "10 CSSelectLine 0.5", "20 CSSelectLine"}));

  // Band hiding while a point is dragged: only highlighted points, and no
  // overlays; the highlighted ones take the band-hiding variant.
  ASSERT_EQ(firstLine(s->setAttribute("is-band-hiding-enabled", "true", true)), "");
  s->isPointDragActive = true;
  EXPECT_EQ(prepared(s), (Strings{"300 Off", "300 Off"}));
  // Not dragging: every point; overlays take the variant as well.
  s->isPointDragActive = false;
  EXPECT_EQ(prepared(s),
            (Strings{"0 Off", "300 Off", "0 Off", "300 Off", "310 CSSelectLine 0.5", "320 CSSelectLine"}));
}

TEST_F(SurfacePaint, SnapAddMarkerIsImageZeroAtHalfOpacityInSliderModeToo)
{
  for (bool slider : {false, true}) {
    CControlSurface* s = slider ? sliders({}, {{"is-snap-add-band", "true"}})
                                : points({{"is-snap-add-band", "true"}});
    // The snapped add position comes from the graph; set here as it would be.
    const_cast<double*>(s->snapAddPos())[0] = 0.5;
    const_cast<double*>(s->snapAddPos())[1] = 0.25;
    const Strings list = prepared(s);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), "0 CSPoint 0.5") << slider;
    const CDrawRecord& marker = *s->drawList()[s->drawCount() - 1];
    EXPECT_EQ(marker.x, int32_t(std::lround(0.5 * (s->plotRect.width - 1) + s->plotRect.x)));
    EXPECT_EQ(marker.y, int32_t(std::lround(0.75 * s->plotRect.height + s->plotRect.y)));
    // Held buttons hide it unless a snapped add waits.
    s->isButtonHeld = true;
    EXPECT_NE(prepared(s).back(), "0 CSPoint 0.5");
    s->isSnapAddPending = true;
    EXPECT_EQ(prepared(s).back(), "0 CSPoint 0.5");
    zan::CObject::destroyObject(s);
  }
}

TEST_F(SurfacePaint, SegmentsAreStrokedAndTheHoveredOneThicker)
{
  // The product's widths, times the world's scale 2.
  CControlSurface* s = points({{"is-draw-segments", "true"}, {"brush-size-segment", "1.8"},
                               {"brush-size-hovered-segment", "2.5"}},
                              {{"is-editable", "true"}, {"is-drag-segments", "true"}});
  ASSERT_EQ(s->displaySegments.size(), 3u);
  s->hoveredSegment = 1;
  const Strings list = prepared(s);
  EXPECT_EQ(Strings(list.begin(), list.begin() + 3), (Strings{"curve 3.6", "curve 5", "curve 3.6"}));
  const CDrawRecord& first = *s->drawList()[0];
  EXPECT_EQ(first.curve.count, 2);
  EXPECT_DOUBLE_EQ(first.points[1].x, s->displaySegments[0].line[2]);
  // A re-sorted drag target keeps the hovered segment thin.
  s->isDragTargetReordered = true;
  EXPECT_EQ(prepared(s)[1], "curve 3.6");
}

TEST_F(SurfacePaint, SelectionAreaIsFilledAndFramedByTiledBorderImages)
{
  CControlSurface* s = points();
  shaped(50, 4, 1, 0, 0, [](double, double) { return 1.0; });
  shaped(60, 1, 4, 0, 0, [](double, double) { return 1.0; });
  s->isSelectionAreaOpen = true;
  s->areaAnchor[0] = 20;
  s->areaAnchor[1] = 30;
  ASSERT_EQ(firstLine(s->updateSelectionArea(59, 69)), "");
  // 40 x 40 pixels from (20, 30); the images 2 px thick at scale 2.
  const int32_t(&c)[4][2] = s->areaCornerImages;
  EXPECT_EQ((std::vector<int32_t>{c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], c[3][0], c[3][1]}),
            (std::vector<int32_t>{20, 30, 20, 30, 52, 68, 58, 62}));
  const Strings list = prepared(s);
  EXPECT_EQ(Strings(list.end() - 5, list.end()), (Strings{"fill c0", "50 CSSelectLine", "50 CSSelectLine",
                                                          "60 CSSelectLine", "60 CSSelectLine"}));
  const auto& records = s->drawList();
  const size_t n = s->drawCount();
  EXPECT_EQ(records[n - 4]->tileX, 1);
  EXPECT_EQ(records[n - 4]->tileY, 0);
  EXPECT_EQ(records[n - 1]->tileY, 1);
  EXPECT_EQ(records[n - 1]->clipSlot, s->areaClipSlot);
  // Inside the open area every point of the editable layer is highlighted.
  EXPECT_TRUE(s->isHighlightedPoint(s->displayPoints[0]) == s->isInSelectionBounds(s->displayPoints[0].x,
                                                                                    s->displayPoints[0].y));
}

TEST_F(SurfacePaint, BandColoursSkipSwitchedOffBands)
{
  CControlSurface* s = surface({{"colorized-bands-enable", "true"}}, {}, false);
  makeLayer(s, "layer", {{"is-editable", "true"}},
            {bound("ui-param-count", "count-bridge"), bound("ui-param-y", "ys-bridge"),
             bound("ui-param-filter-mode", "modes-bridge")});
  for (int32_t k = 0; k < 4; ++k)
    surfacetest::SurfaceWorld::point(s, 0, k)->colorIndex = 1;
  ASSERT_EQ(layout(s, 320, 160), "");
  const Strings list = prepared(s);
  // Modes 0, 2, 0, 1: the switched-off bands keep swatch colour 0.
  EXPECT_EQ(Strings(list.begin(), list.begin() + 4), (Strings{"0 Off", "0 band", "0 Off", "0 band"}));
  ASSERT_EQ(s->bandColors.size(), s->displayPoints.size());
  EXPECT_EQ(s->drawList()[1]->color, &s->bandColors[1]->color);
  // Unchanged points keep their colours from frame to frame.
  const uint32_t builds = s->bandColors[1]->builds;
  prepared(s);
  EXPECT_EQ(s->bandColors[1]->builds, builds);
}

TEST_F(SurfacePaint, NothingToDrawLeavesTheListAlone)
{
  CControlSurface* s = surface({}, {}, false);
  ASSERT_EQ(layout(s, 320, 160), "");
  s->prepareColorStates();
  EXPECT_FALSE(s->prepare());
  EXPECT_EQ(s->drawCount(), 0u);
  // The crosshair alone is something to draw.
  ASSERT_EQ(firstLine(s->setAttribute("is-crosshair-shown", "true", true)), "");
  EXPECT_EQ(prepared(s), (Strings{"fill c4", "fill c4"}));
}

} // namespace
