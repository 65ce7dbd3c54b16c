/*
 * Turns the layers' point data into display records and answers pointer hit tests against them. A
 * view-area update stores the area's origin and size and calls updatePointViews. That call first
 * recomputes plotRect through updatePlotArea, then rebuilds displayPoints, displaySegments and
 * sliderTracks, so findPointAt, findSegmentAt and getDragTargetPosition all work on the geometry
 * of the last rebuild. Point positions are relative to the area, while segment lines hold window
 * coordinates with the area origin added. holdParamUpdates defers the notifications of editable
 * layers' value parameters, and releaseHeldUpdates flushes them; the unhold timer made by
 * startUnholdTimer calls it through its tick.
 */
#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// Lower bound for the plot's width and height, so the plot keeps a positive size when the insets
// are as large as the area or larger.
constexpr double kMinPlotSize = 0.001;
// kVisualEpsilon * v >= v holds for a non-negative finite v only when v is 0, so the comparisons
// below act as zero tests on squared lengths and dot products.
constexpr double kVisualEpsilon = 2.2204461e-16;

// Rounded to 1/128 pixel, half away from zero.
double round128(double v) { return double(roundHalfAwayToInt64(v * 128.0)) / 128.0; }

// Accepts normalized values with a tolerance of 0.00001 on both sides: 1.000005 counts as in the
// plane, 1.00002 does not.
bool inPlane(double v) { return v > -0.00001 && v < 1.00001; }

} // namespace

// The value parameters of a layer, in the order they hold and release.
constexpr int32_t kValueSlots[] = {CControlSurfaceStructs::kParamXY,         CControlSurfaceStructs::kParamX,
                                   CControlSurfaceStructs::kParamY,          CControlSurfaceStructs::kParamBW,
                                   CControlSurfaceStructs::kParamDyn,        CControlSurfaceStructs::kParamFilterMode,
                                   CControlSurfaceStructs::kParamPrevFilterMode};

// The base registers its bindings first; "unhold-timer" is the event name to which
// startUnholdTimer routes the timer's tick, so each tick ends in releaseHeldUpdates.
void CControlSurfaceVisual::initObjectClass(CObjectClass* record)
{
  CControlSurfaceEvents::initObjectClass(record);
  using V = CControlSurfaceVisual;
  record->events.bindPlain("unhold-timer", &controlPlainStub<V, &V::releaseHeldUpdates>);
}

// The base's error stops init before any attribute is read.
CError* CControlSurfaceVisual::init()
{
  if (CError* e = CControlSurfaceEvents::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The two segment distances keep their member defaults (6 and 11) when the attribute is empty;
  // the attributes after them are read whatever their value.
  if (!getAttrString("max-dist-to-segment").isEmpty())
    maxDistToSegment = getAttrDouble("max-dist-to-segment");
  if (!getAttrString("min-dist-to-segment-vertex").isEmpty())
    minDistToSegmentVertex = getAttrDouble("min-dist-to-segment-vertex");
  maxPointNumberShown = getAttrInt("max-point-number-shown");
  maxPointNumberShownGroups = getAttrInt("max-point-number-shown-groups");
  mBrushSegment = getAttrDouble("brush-size-segment");
  mBrushHoveredSegment = getAttrDouble("brush-size-hovered-segment");
  mBrushHorizon = getAttrDouble("brush-size-horizon-segment");
  mIsDrawSegments = getAttrBool("is-draw-segments");
  // Each clip area is allocated once here and kept for the surface's lifetime; the painting uses a
  // slot only when it is at least 2.
  areaClipSlot = addClipArea();
  hLineClipSlot = addClipArea();
  vLineClipSlot = addClipArea();
  // Without zooming the zoom-in label target stays unbound.
  if (getAttrBool("is-zooming-enabled"))
    mZoomInLabel.init(this, gEmptyString, gEmptyString, nullptr, CString("zoom-in-label"));
  return nullptr;
}

// area() is not const, hence the cast; with no area or no scale record the scale is 1.0, so pixel
// thresholds keep their layout-unit values.
double CControlSurfaceVisual::drawingScaleOf() const
{
  CViewArea* a = const_cast<CControlSurfaceVisual*>(this)->area();
  const CViewAreaScale* s = a ? a->scaleRecord() : nullptr;
  return s ? s->drawingScale : 1.0;
}

void CControlSurfaceVisual::measureImage(int32_t n, double& w, double& h)
{
  getImageSize(n, false, w, h, true);
}

// Only the total rect is kept; any change of area position or size rebuilds the display geometry,
// since every position is derived from areaX/areaY/areaW/areaH.
CError* CControlSurfaceVisual::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CControlSurfaceEvents::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  areaX = total.x;
  areaY = total.y;
  areaW = total.width;
  areaH = total.height;
  if (CError* e = updatePointViews())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Insets apply only in slider mode, by half the largest knob image of layers with points, and per
// axis only when needed. Example: one vertical layer with 3 points and a 20x30 knob gives halfW 10
// and halfH 15; useX holds (2 or more points) and useY holds (15 > 0), so the plot is (10, 15,
// areaW - 20, areaH - 30).
void CControlSurfaceVisual::updatePlotArea()
{
  double insetX = 0.0;
  double insetY = 0.0;
  if (mIsSliderMode && !mLayers.empty()) {
    double halfW = 0.0;
    double halfH = 0.0;
    bool useX = false;
    bool useY = false;
    for (const auto& layer : mLayers) {
      if (layer->pointCount <= 0)
        continue;
      double w = 0.0;
      double h = 0.0;
      // Same knob image bases (100 vertical, 200 horizontal) that updatePointViews uses for slider
      // points.
      measureImage(layer->isVertical ? 100 : 200, w, h);
      // Compared before the max below, so useY/useX only take layers that actually grew the
      // largest half-size.
      const bool widened = w / 2.0 > halfW;
      const bool heightened = h / 2.0 > halfH;
      halfW = std::max(halfW, w / 2.0);
      halfH = std::max(halfH, h / 2.0);
      if (layer->isVertical) {
        useX = useX || layer->pointCount >= 2;
        useY = useY || heightened;
      } else {
        useY = useY || layer->pointCount >= 2;
        useX = useX || widened;
      }
    }
    insetX = useX ? halfW : 0.0;
    insetY = useY ? halfH : 0.0;
  }
  // The old rect is kept so that the ruler spans are pushed only when the plot really moved or
  // resized.
  const CLayoutRect old = plotRect;
  plotRect.x = insetX;
  plotRect.y = insetY;
  plotRect.width = std::max(kMinPlotSize, areaW - 2.0 * insetX);
  plotRect.height = std::max(kMinPlotSize, areaH - 2.0 * insetY);
  if (surfaceValuesDiffer(old.x, plotRect.x) || surfaceValuesDiffer(old.y, plotRect.y) ||
      surfaceValuesDiffer(old.width, plotRect.width) || surfaceValuesDiffer(old.height, plotRect.height))
    updateRulerSpans();
}

// The rebuild clears the pending flag before anything else. Each layer resolves its swatch before
// its visibility is checked, so a hidden layer without a layer swatch or surface swatch still ends
// the rebuild with an error.
CError* CControlSurfaceVisual::updatePointViews()
{
  isGeometryPending = false;
  // The plot's insets and the hairlines follow the point count.
  updatePlotArea();
  // Kept to raise "slider-count-changed" below only when the number of tracks differs after the
  // rebuild.
  const size_t previousTracks = sliderTracks.size();
  sliderTracks.clear();
  displayPoints.clear();
  displaySegments.clear();
  const double scale = drawingScaleOf();
  const double offX = plotRect.x;
  const double offY = plotRect.y;
  const double plotW = std::max(kMinPlotSize, plotRect.width);
  const double plotH = std::max(kMinPlotSize, plotRect.height);
  const double left = areaX + offX;
  const double top = areaY + offY;

  // Running backward puts layer 0's points last in displayPoints; preparePoints emits records in
  // list order, so they are painted over the other layers.
  for (int32_t li = int32_t(mLayers.size()) - 1; li >= 0; --li) {
    CLayerData& layer = *mLayers[size_t(li)];
    CColorSwatch* swatch = layer.isColorSwatchSet ? layer.colorSwatch.find() : nullptr;
    if (!swatch)
      swatch = mColorSwatch.find();
    if (!swatch)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CControlSurfaceVisual_updatePointViews_NoSwatch Unable to locate color swatch");
    if (!layer.isVisible)
      continue;
    // sortedOrder is used only when its size matches pointCount; otherwise the identity order
    // 0..n-1 is used, and a negative pointCount gives no points.
    std::vector<int32_t> order = layer.sortedOrder;
    if (int32_t(order.size()) != layer.pointCount) {
      order.resize(size_t(std::max(0, layer.pointCount)));
      for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    }
    for (size_t oi = 0; oi < order.size(); ++oi) {
      const int32_t k = order[oi];
      CPointData* p = pointRecord(layer, k);
      if (!p)
        continue;
      // Overwritten per laid-out point; because layers run backward, it ends as the orientation of
      // the lowest-indexed visible layer that has a point.
      isSlidersVertical = layer.isVertical;
      CDisplayPoint d;
      d.ref = CPointRef{li, k};
      // Slider knobs use base 100 (vertical) or 200 (horizontal); other points use kind * 10, e.g.
      // kind 3 gives 30.
      d.imageBase = mIsSliderMode ? (layer.isVertical ? 100 : 200) : p->kind * 10;
      double w = 0.0;
      double h = 0.0;
      measureImage(d.imageBase, w, h);
      // The measured image is shrunk into the hit and draw rectangle. Example: a non-slider 20x20
      // image of kind 3 that is a simple-xy end point becomes 20 * 0.85 * 0.7 * 1.3 = 15.47 per
      // side.
      if (mIsSliderMode) {
        if (layer.isVertical)
          w *= 0.65;
        else
          h *= 0.65;
      } else {
        w *= 0.85;
        h *= 0.85;
      }
      if (p->kind == 3) {
        w *= 0.7;
        h *= 0.7;
        d.isAnchorLine = 1;
      }
      // End points are the first and last in the (sorted) order, not the extreme indices.
      if (mIsSimpleXY && (oi == 0 || oi + 1 == order.size())) {
        d.isEndPoint = 1;
        w *= 1.3;
        h *= 1.3;
      }
      const double yValue = mIsGlued ? p->curveValue : p->baseY;
      // x spans plotW - 1 so that 1.0 lands on the last pixel column, while y spans the full plotH
      // and is inverted so that 1.0 is at the top. Example: plotW 201, offX 10, baseX 0.5 gives x
      // 110.
      d.x = surface::clamp01(p->baseX) * (plotW - 1.0) + offX;
      d.y = (1.0 - surface::clamp01(yValue)) * plotH + offY;
      // A fixed-Y anchor sits 15 scaled pixels above the plot's bottom, whatever its value.
      if (p->kind == 3 && p->isFixedY)
        d.y = offY + plotH - 15.0 * scale;
      // The in-range test uses the live values, while the position uses the base values;
      // out-of-range points are dimmed when painted.
      d.isInRange = inPlane(p->liveX) && inPlane(mIsGlued ? p->curveValue : p->liveY);
      d.colorName = swatch->nameAt(p->colorIndex);
      // A filter-mode element of 0 forces the swatch's first colour and marks the point as
      // uncoloured, which exempts it from band colouring.
      if (layer.param(kParamFilterMode) && layer.param(kParamFilterMode)->getValue(k, -1)[0] == 0.0) {
        d.colorName = swatch->nameAt(0);
        d.isUncolored = 1;
      }
      // The rect is centred on the 1/128-rounded position. Example: d.x 50.3 rounds to 50.296875,
      // and with w 13 rect[0] is 43.796875. ix/iy are whole window pixels.
      const double x128 = round128(d.x);
      const double y128 = round128(d.y);
      d.ix = surfaceRound(round128(areaX + d.x));
      d.iy = surfaceRound(round128(areaY + d.y));
      d.rect[0] = x128 - w / 2.0;
      d.rect[1] = y128 - h / 2.0;
      d.rect[2] = w;
      d.rect[3] = h;

      // Tracks exist only for editable layers, so non-editable sliders get no track, clip slot or
      // hairlines.
      if (mIsSliderMode && layer.isEditable) {
        CSliderTrack t;
        t.ref = d.ref;
        t.imageBase = d.imageBase;
        t.knobPos[0] = d.ix;
        t.knobPos[1] = d.iy;
        double w4 = 0.0, h4 = 0.0, w2 = 0.0, h2 = 0.0;
        // These are the near-end (+4) and far-end (|2) images that paint at the track's ends. The
        // body's clip excludes half of each. Example: vertical, plotH 200, h2 10, h4 14 gives a
        // clip from offY + 5 with height 188.
        measureImage(t.imageBase + 4, w4, h4);
        measureImage(t.imageBase | 2, w2, h2);
        CLayoutRect clipRect;
        if (layer.isVertical) {
          // A vertical track runs from the plot's bottom (near) to its top (far) in window pixels;
          // the track width is even, e.g. w2 7 gives 2 * round(3.5) = 8.
          t.nearEnd[0] = t.farEnd[0] = d.ix;
          t.nearEnd[1] = surfaceRound(areaY + offY + plotH);
          t.farEnd[1] = surfaceRound(areaY + offY);
          t.trackRect = CLayoutRect{x128 - w2 / 2.0, offY, 2.0 * double(surfaceRound(w2 / 2.0)), plotH};
          clipRect = CLayoutRect{0.0, offY + h2 / 2.0, areaW, plotH - (h2 + h4) / 2.0};
        } else {
          t.nearEnd[0] = surfaceRound(areaX + offX + plotW);
          t.farEnd[0] = surfaceRound(areaX + offX);
          t.nearEnd[1] = t.farEnd[1] = d.iy;
          t.trackRect = CLayoutRect{offX, y128 - h2 / 2.0, plotW, 2.0 * double(surfaceRound(h2 / 2.0))};
          clipRect = CLayoutRect{offX + w2 / 2.0, 0.0, plotW - (w2 + w4) / 2.0, areaH};
        }
        const size_t index = sliderTracks.size();
        // Grown with the track count: the product lays out up to 64 sliders.
        while (mTrackClipSlots.size() <= index)
          mTrackClipSlots.push_back(addClipArea());
        // Clip slots are reused by track index across rebuilds and never released, so a track
        // keeps its slot while the count changes.
        t.clipSlot = mTrackClipSlots[index];
        if (t.clipSlot >= 2)
          setClipArea(t.clipSlot, clipRect);
        sliderTracks.push_back(t);
      }

      // Segments join consecutive points of the order. They use the raw baseX/baseY, neither
      // clamped nor glued, in window coordinates. Editable layers colour them with slot 2, others
      // with slot 3.
      if (layer.isDragSegments && oi + 1 < order.size()) {
        const CPointData* next = pointRecord(layer, order[oi + 1]);
        if (next) {
          CDisplaySegment s;
          s.from = d.ref;
          s.to = CPointRef{li, order[oi + 1]};
          s.colorSlot = layer.isEditable ? 2 : 3;
          s.line[0] = p->baseX * (plotW - 1.0) + left;
          s.line[1] = (1.0 - p->baseY) * plotH + top;
          s.line[2] = next->baseX * (plotW - 1.0) + left;
          s.line[3] = (1.0 - next->baseY) * plotH + top;
          displaySegments.push_back(s);
        }
      }
      displayPoints.push_back(std::move(d));
    }
  }

  // Point numbers are refreshed only when numbers are shown; the hairlines and read-outs are
  // refreshed after every rebuild.
  if (maxPointNumberShown > 0)
    if (CError* e = updatePointNumberViews())
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateSliderHairlines())
    return ZAN_ERROR_PASS(e, getFullName());
  if (sliderTracks.size() != previousTracks)
    if (CError* e = runEventBridged(CString("slider-count-changed"), false))
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The projection is clamped to the segment: a dot product of zero or below gives the start, and
// one at len2 or above gives the end. Example: line (0,0)-(10,0) with point (4,3) gives dot 40 and
// len2 100, so the projection is (4,0), t 0.4 and distance 3; point (-2,1) gives the start, t 0
// and distance sqrt(5).
void CControlSurfaceVisual::projectOntoSegment(const double line[4], double x, double y, double& t, double& distance)
{
  const double dx = line[2] - line[0];
  const double dy = line[3] - line[1];
  const double len2 = dx * dx + dy * dy;
  const double dot = (x - line[0]) * dx + (y - line[1]) * dy;
  double px = line[0];
  double py = line[1];
  if (kVisualEpsilon * std::fabs(dot) >= std::fabs(dot) || dot < 0.0) {
    // the start
  } else if (dot >= len2) {
    px = line[2];
    py = line[3];
  } else if (kVisualEpsilon * len2 >= len2) {
    px = py = 0.0;
  } else {
    px = line[0] + dot / len2 * dx;
    py = line[1] + dot / len2 * dy;
  }
  const double length = std::sqrt(len2);
  // t is measured as a length from the start over the segment length, and is 0 for segments
  // shorter than 0.001.
  t = length < 0.001 ? 0.0 : std::hypot(px - line[0], py - line[1]) / length;
  distance = std::hypot(x - px, y - py);
}

// With the defaults and scale 2, a segment is hit within 12 px, but not within 22 px of either
// end, which leaves pointers near a vertex to the point hit test. Only a strictly smaller distance
// replaces the best, so on equal distances the earlier segment wins.
int32_t CControlSurfaceVisual::findSegmentAt(double x, double y) const
{
  const double scale = drawingScaleOf();
  double best = maxDistToSegment * scale;
  const double rEnd = minDistToSegmentVertex * scale;
  // Segment lines are stored in window coordinates, so the area-relative pointer is shifted to
  // match.
  const double wx = x + areaX;
  const double wy = y + areaY;
  int32_t result = -1;
  for (size_t i = 0; i < displaySegments.size(); ++i) {
    const CDisplaySegment& s = displaySegments[i];
    const CLayerData* r = getLayer(s.from.layer);
    if (!r || !r->isEditable || r->isInactive || r->isPointsHidden)
      continue;
    const double d0 = (wx - s.line[0]) * (wx - s.line[0]) + (wy - s.line[1]) * (wy - s.line[1]);
    const double d1 = (wx - s.line[2]) * (wx - s.line[2]) + (wy - s.line[3]) * (wy - s.line[3]);
    if (d0 < rEnd * rEnd || d1 < rEnd * rEnd)
      continue;
    const double dx = s.line[2] - s.line[0];
    const double dy = s.line[3] - s.line[1];
    if (kVisualEpsilon * (dx * dx + dy * dy) >= dx * dx + dy * dy)
      continue;
    double t = 0.0;
    double distance = 0.0;
    projectOntoSegment(s.line, wx, wy, t, distance);
    if (distance < best) {
      best = distance;
      result = int32_t(i);
    }
  }
  return result;
}

int32_t CControlSurfaceVisual::findPointAt(double x, double y)
{
  return findDisplayPointAt(true, false, false, x, y, 1e10);
}

// A point takes precedence: segments are searched only when no point was found. The snap-add
// position is computed only when neither was hit; otherwise it is reset to (0,0), which the
// painting treats as no marker.
void CControlSurfaceVisual::updateHover(double x, double y)
{
  hoveredSegment = -1;
  const int32_t found = findPointAt(x, y);
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  if (found >= 0) {
    hoveredPoint = displayPoints[size_t(found)].ref;
    draggedPoints.push_back(hoveredPoint);
  }
  isPointsChanged = true;
  redraw();
  if (draggedPoints.empty())
    hoveredSegment = findSegmentAt(x, y);
  if (!hoveredPoint.isValid() && hoveredSegment < 0) {
    updateSnapPoint();
  } else {
    mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
  }
}

// For a segment target the position is interpolated at segmentDragPos between its two ends.
// Example: f 0.25 between baseX 0.2 and 0.6 gives 0.3. The fraction is flipped when the segment
// now at that index neither starts at segmentPoints[0] nor ends at segmentPoints[1]. Unlike
// updatePointViews, x spans the full plot width.
bool CControlSurfaceVisual::getDragTargetPosition(double& x, double& y)
{
  double nx = 0.0;
  double ny = 0.0;
  if (dragTargetSegment >= 0 && segmentPoints[0].isValid() && segmentPoints[1].isValid()) {
    const CPointData* a = getPointData(segmentPoints[0]);
    const CPointData* b = getPointData(segmentPoints[1]);
    if (!a || !b)
      return false;
    double f = segmentDragPos;
    if (size_t(dragTargetSegment) < displaySegments.size()) {
      const CDisplaySegment& s = displaySegments[size_t(dragTargetSegment)];
      if (s.from != segmentPoints[0] && s.to != segmentPoints[1])
        f = 1.0 - f;
    }
    nx = surface::clamp01((b->baseX - a->baseX) * f + a->baseX);
    ny = (b->baseY - a->baseY) * f + a->baseY;
  } else {
    const CPointData* p = getPointData(dragTargetPoint);
    if (!p)
      return false;
    nx = surface::clamp01(p->baseX);
    ny = mIsGlued ? p->curveValue : p->baseY;
  }
  x = plotRect.x + nx * plotRect.width;
  y = plotRect.y + (1.0 - surface::clamp01(ny)) * plotRect.height;
  return true;
}

// The bounds are half-open and grow by 7 on every side only when both sides are at least 1e-5.
// Example: (10,10,20,20) becomes (3,3,34,34), so x 36.9 is inside and x 37 is not.
bool CControlSurfaceVisual::isInSelectionBounds(double x, double y) const
{
  CLayoutRect r = selectionArea;
  if (r.width >= 1e-5 && r.height >= 1e-5) {
    r.x -= 7.0;
    r.y -= 7.0;
    r.width += 14.0;
    r.height += 14.0;
  }
  return r.x <= x && r.y <= y && x < r.x + r.width && y < r.y + r.height;
}

// The label is one character whose code is labelBase plus the point index. It is empty without
// point data, outside groups 0..maxPointNumberShownGroups-1, or for point indices from
// maxPointNumberShown on.
CString CControlSurfaceVisual::getPointLabel(const CPointRef& ref)
{
  const CPointData* p = getPointData(ref);
  if (!p)
    return CString();
  const int32_t g = getLayerGroup(ref.layer);
  if (g < 0 || g >= maxPointNumberShownGroups || ref.point >= maxPointNumberShown)
    return CString();
  const char label[2] = {char(uint32_t(ref.point) + p->labelBase), 0};
  return CString(label);
}

// The hover and dragged points are cleared even when nothing was hit; the linked layer's reset
// uses the same point index, and only when that layer has that many points.
void CControlSurfaceVisual::resetPointAt(bool alsoLinked, double x, double y)
{
  if (!mIsSliderMode)
    return;
  const int32_t found = findPointAt(x, y);
  if (found >= 0) {
    const CPointRef ref = displayPoints[size_t(found)].ref;
    const CLayerData* r = getLayer(ref.layer);
    if (r && ref.point < r->pointCount)
      resetLayerPoint(ref.layer, ref.point, -1);
    if (alsoLinked && r) {
      const int32_t linked = findLayer(r->linkedLayer);
      const CLayerData* l = getLayer(linked);
      if (l && ref.point < l->pointCount)
        resetLayerPoint(linked, ref.point, -1);
    }
  }
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  isPointsChanged = true;
  redraw();
}

// undoId -1 turns on the undo flag and is passed on as the id as well. With k -1, freeform drawing
// element 0 is reset first, then every value slot with element -1, and the count last.
void CControlSurfaceVisual::resetLayerPoint(int32_t layer, int32_t k, int32_t undoId)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  const bool withUndo = undoId == -1;
  auto reset = [&](int32_t slot, int32_t element) {
    if (CUIParam* p = r->param(slot))
      p->resetToDefault(element, withUndo, false, p->getGroup(), undoId);
  };
  if (k == -1)
    reset(kParamFreeformDrawing, 0);
  for (int32_t slot : {kParamXY, kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode, kParamPrevFilterMode})
    reset(slot, k);
  if (k == -1)
    reset(kParamCount, -1);
}

// Non-editable layers are skipped; the slots are the same kValueSlots that releaseHeldUpdates
// flushes.
void CControlSurfaceVisual::holdParamUpdates()
{
  for (const auto& layer : mLayers) {
    if (!layer->isEditable)
      continue;
    for (int32_t slot : kValueSlots)
      if (CUIParam* p = layer->param(slot))
        if (!p->isDeferringNotifications())
          p->setDeferNotifications(true);
  }
}

// The timer is unlistened and destroyed before flushing, so no further tick reaches this method.
// The flush stops at the first error and leaves the remaining parameters unflushed.
CError* CControlSurfaceVisual::releaseHeldUpdates()
{
  if (CObject* timer = mUnholdTimer.find()) {
    mUnholdTimer.unlistenAll();
    CObject::destroyObject(timer);
  }
  for (const auto& layer : mLayers) {
    if (!layer->isEditable)
      continue;
    for (int32_t slot : kValueSlots)
      if (CUIParam* p = layer->param(slot))
        if (CError* e = p->flushPendingUpdates())
          return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// A running timer is first released, which also destroys it, so at most one unhold timer exists at
// a time.
CError* CControlSurfaceVisual::startUnholdTimer()
{
  if (mUnholdTimer.find())
    if (CError* e = releaseHeldUpdates())
      return ZAN_ERROR_PASS(e, getFullName());
  CAttrList attrs;
  attrs.findOrInsert("interval")->value.setDouble(getAttrDouble("unhold-time"));
  CObject* timer = nullptr;
  if (CError* e = createChild(timer, getAttrString("interval-timer-tag"), CString("unhold-timer"), false, nullptr,
                              &attrs))
    return ZAN_ERROR_PASS(e, getFullName());
  // Bound by the child's full name, with its "tick" routed to the "unhold-timer" event bound in
  // initObjectClass.
  mUnholdTimer.init(this, timer->getFullName(), gEmptyString, nullptr, gEmptyString);
  mUnholdTimer.listen(CString("tick"), CString("unhold-timer"));
  return nullptr;
}

} // namespace zan
