// The surface's side of the selection: clicks, next/previous, the rubber
// band, saving and restoring around a press, the read-out band.

#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zan {

void CControlSurfaceVisual::selectPoint(const CPointRef& ref, bool isExplicit)
{
  const CLayerData* r = getLayer(ref.layer);
  // Missing points and points on inactive, hidden-point or freeform-drawing layers are never
  // selected.
  if (!mSelection || !pointExists(ref) || !r || r->isInactive || r->isPointsHidden || r->isFreeformDrawing)
    return;
  mSelection->select(ref, isExplicit);
}

void CControlSurfaceVisual::publishReadoutBand(const CPointRef& ref)
{
  const CLayerData* oldLayer = getLayer(mReadoutPoint.layer);
  const CLayerData* newLayer = getLayer(ref.layer);
  CUIParam* oldParam = oldLayer ? oldLayer->param(kParamSel) : nullptr;
  CUIParam* newParam = newLayer ? newLayer->param(kParamSel) : nullptr;
  // The old layer's selection parameter is zeroed unless the new layer shares its bridge, since
  // the write below then replaces the value anyway.
  if (oldParam && oldParam->getBridge() && (!newParam || oldParam->getBridge() != newParam->getBridge()))
    oldParam->setValue(0, -1, CParamValue{{0.0, 0.0, 0.0, 0.0}});
  if (newParam)
    newParam->setValue(0, -1, CParamValue{{double(ref.point + 1), 0.0, 0.0, 0.0}});
}

bool CControlSurfaceVisual::isOverSelectedPoint(double x, double y) const
{
  if (!mSelection)
    return false;
  // Hit test on each display rectangle, including the left and top edges and excluding the right
  // and bottom ones.
  for (const CDisplayPoint& d : displayPoints)
    if (x >= d.rect[0] && y >= d.rect[1] && x < d.rect[0] + d.rect[2] && y < d.rect[1] + d.rect[3] &&
        mSelection->contains(d.ref))
      return true;
  return false;
}

void CControlSurfaceVisual::selectAt(bool toggle, bool editableOnly, bool trySegments, double x, double y)
{
  // Points are marked changed and redrawn even when the click hits nothing.
  isPointsChanged = true;
  redraw();
  if (displayPoints.empty() || !mSelection)
    return;
  const int32_t found = findDisplayPointAt(editableOnly, false, false, x, y, 1e10);
  if (found < 0) {
    if (trySegments) {
      // A segment hit selects both its end points and records them, so restorePreClickSelection
      // can later undo it.
      mSelection->segmentIndex = findSegmentAt(x, y);
      if (mSelection->segmentIndex >= 0) {
        // Only vertical movement from here: every recorded drag point keeps
        // its present x.
        if (!pointDrag.holdX) {
          pointDrag.holdX = true;
          for (int32_t i = 0; i < pointDrag.pointCount(); ++i) {
            CDragPoint* p = pointDrag.point(i);
            p->heldX = p->x;
            p->heldTotalX = p->totalX;
          }
        }
        const CDisplaySegment& s = displaySegments[size_t(mSelection->segmentIndex)];
        selectPoint(s.from, false);
        selectPoint(s.to, false);
        mSelection->segmentPoints = {s.from, s.to};
      }
    }
    updateBandStates();
    return;
  }
  const CPointRef r = displayPoints[size_t(found)].ref;
  // A plain click, or a toggle click on an unselected point, selects and publishes it; a toggle
  // click on a selected point deselects it and clears the band if it was the readout point.
  if (!toggle || mSelection->isEmpty() || !mSelection->contains(r)) {
    publishReadoutBand(r);
    selectPoint(r, true);
  } else {
    if (r == mReadoutPoint)
      publishReadoutBand(CPointRef{});
    mSelection->deselect(r);
  }
  updateBandStates();
}

void CControlSurfaceVisual::selectNextPrevious(int32_t step)
{
  if (mLayers.empty() || !mSelection)
    return;
  auto selectOnly = [this](const CPointRef& ref) {
    mSelection->clear();
    isPointsChanged = true;
    redraw();
    selectPoint(ref, false);
    publishReadoutBand(ref);
  };
  // Without a readout point, the current layer's first point is chosen.
  if (!mReadoutPoint.isValid()) {
    selectOnly(CPointRef{mCurrentLayer, 0});
    return;
  }
  // Left to right by pixel column; one column keeps the list's order.
  std::map<int64_t, CPointRef> ordered;
  for (const CDisplayPoint& d : displayPoints) {
    // Keys are pixel column times 1000, bumped by one on collision, so up to 1000 points in one
    // column keep their list order.
    int64_t key = int64_t(d.ix) * 1000;
    while (ordered.count(key))
      ++key;
    ordered[key] = d.ref;
  }
  std::vector<CPointRef> order;
  for (const auto& entry : ordered)
    order.push_back(entry.second);
  CPointRef next = mReadoutPoint;
  if (!order.empty()) {
    int32_t p = -1;
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == mReadoutPoint)
        p = int32_t(i);
    // Wraps at both ends; a readout point missing from the list gives p = -1, so step 1 picks the
    // first entry and step -1 picks the last.
    int32_t q = p + step;
    if (q < 0)
      q = int32_t(order.size()) - 1;
    else if (q >= int32_t(order.size()))
      q = 0;
    next = order[size_t(q)];
    // A chosen point that no longer exists falls back to the first point of its layer going
    // forward, or the current layer's last point going back.
    if (!pointExists(next)) {
      const CLayerData* current = getLayer(mCurrentLayer);
      next = step > 0 ? CPointRef{next.layer, 0} : CPointRef{mCurrentLayer, current ? current->pointCount - 1 : -1};
    }
  }
  selectOnly(next);
}

void CControlSurfaceVisual::saveSelection()
{
  mSavedReadoutPoint = mReadoutPoint;
  if (mSelection)
    mSelection->savedPoints = mSelection->refs();
}

void CControlSurfaceVisual::restoreSelection()
{
  if (!mSelection)
    return;
  // The saved points are consumed: they are assigned, then cleared, and the readout band reverts
  // to the point saved with them.
  mSelection->assign(mSelection->savedPoints);
  mSelection->savedPoints.clear();
  publishReadoutBand(mSavedReadoutPoint);
}

void CControlSurfaceVisual::restorePreClickSelection()
{
  // Runs only after a segment click, the one case that records pre-click points and a segment.
  if (!mSelection || mSelection->segmentIndex == -1)
    return;
  mSelection->assign(mSelection->preClickPoints);
  mSelection->segmentIndex = -1;
  mSelection->segmentPoints.clear();
}

CError* CControlSurfaceVisual::updateSelectionArea(double x, double y)
{
  double cx = x;
  double cy = y;
  // The far edge is moved one pixel past the pointer so the pointer's pixel is inside: anchor
  // (10,10) and pointer (20,5) give x 10, y 5, width 11, height 5.
  if (cx > areaAnchor[0])
    cx += 1.0;
  if (cy > areaAnchor[1])
    cy += 1.0;
  selectionArea = CLayoutRect{std::min(areaAnchor[0], cx), std::min(areaAnchor[1], cy), std::fabs(cx - areaAnchor[0]),
                              std::fabs(cy - areaAnchor[1])};
  // Clip slots below 2 get no clip area or corner images.
  if (areaClipSlot >= 2) {
    setClipArea(areaClipSlot, selectionArea);
    const int32_t align[4][2] = {{50, -1}, {60, -1}, {50, 1}, {60, 1}};
    for (int32_t i = 0; i < 4; ++i)
      getAlignedImageCoords(align[i][0], true, align[i][1], align[i][1], areaClipSlot, areaCornerImages[i][0],
                            areaCornerImages[i][1]);
  }
  redraw();
  CView* label = isZoomRectangle ? mZoomInLabel.find() : nullptr;
  if (!label)
    return nullptr;
  const double d = std::hypot(selectionArea.width, selectionArea.height);
  // The zoom label is hidden while the band's diagonal is under 10 px, and otherwise placed 4 by 1
  // scaled pixels inside its top-left corner.
  if (CError* e = label->setAttrInt(CString("is-hidden"), d < 10.0 ? 1 : 0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (d >= 10.0 && label->area()) {
    const double scale = drawingScaleOf();
    label->area()->setOuterBorderLeft(selectionArea.x + 4.0 * scale);
    label->area()->setOuterBorderTop(selectionArea.y + 1.0 * scale);
  }
  return nullptr;
}

void CControlSurfaceVisual::selectInArea()
{
  for (const CDisplayPoint& d : displayPoints) {
    const CLayerData* r = getLayer(d.ref.layer);
    // Adds to the present selection without clearing it, and only from editable layers.
    if (r && r->isEditable && isInSelectionBounds(d.x, d.y))
      selectPoint(d.ref, true);
  }
}

} // namespace zan
