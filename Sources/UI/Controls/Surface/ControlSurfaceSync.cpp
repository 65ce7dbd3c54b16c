// The way back from the UI parameters to the points.

#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>

namespace zan {

void CControlSurfaceBase::markPointsMoved()
{
  // The display records are rebuilt from the points by the next prepare,
  // whichever points moved.
  isPointsChanged = true;
  isGeometryPending = true;
  redraw();
}

CError* CControlSurfaceBase::updateDisplayNow()
{
  // This is marked first, so the next prepare rebuilds the display even when this call returns
  // early.
  markPointsMoved();
  // Not laid out yet: the first layout builds them.
  if (!(areaW > 0.0) || !area())
    return nullptr;
  if (CError* e = updatePointViews())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceBase::syncFromParam(int32_t layer, CUIParam* param, int32_t first, int32_t count)
{
  CLayerData* r = getLayer(layer);
  if (!r || !param)
    return nullptr;
  // Hover changes never move points.
  if (param == r->param(kParamHover))
    return nullptr;
  if (param == r->param(kParamFreeformDrawing)) {
    // The parameter acts as a boolean, with values above 0.5 meaning on.
    r->isFreeformDrawing = param->getValue(0, -1)[0] > 0.5;
    redraw();
    return nullptr;
  }
  if (param == r->param(kParamHidePoints)) {
    r->isPointsHidden = param->getValue(0, -1)[0] > 0.5;
    if (r->isPointsHidden)
      clearSelection();
    redraw();
    return nullptr;
  }
  // For the current editable layer, the key is recorded as "Group=<n>,Bridge=<bridge full name>"
  // from the XY or X parameter. This happens before any branch below can return.
  if (r->isEditable && layer == mCurrentLayer) {
    CUIParam* keyParam = r->param(mIsSimpleXY ? kParamXY : kParamX);
    if (keyParam && keyParam->getBridge())
      mPendingKey = CString("Group=") + CString::fromInt(keyParam->getGroup()) + ",Bridge=" +
                    keyParam->getBridge()->getFullName();
  }
  // After the count is applied, the selection parameter is read again, so its point index refers
  // to the new count.
  if (param == r->param(kParamCount)) {
    if (CError* e = setPointCount(layer, surfaceRound(param->getValue(0, -1)[0])))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CUIParam* sel = r->param(kParamSel))
      if (CError* e = syncFromParam(layer, sel, 0, 0))
        return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  // In simple-XY mode the point count is taken again from getPointCount on every sync, not from
  // the count parameter.
  if (mIsSimpleXY) {
    int32_t n = 0, maximum = 0;
    if (CError* e = getPointCount(layer, -1, n, maximum))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setPointCount(layer, n))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (param == r->param(kParamSel)) {
    // The selection value is 1-based: 3 means point index 2. A value of 0 clears the readout, but
    // only when the readout is on this layer.
    const int32_t n = surfaceRound(param->getValue(0, -1)[0]);
    if (n != 0) {
      setPendingReadoutPoint(CPointRef{layer, n - 1});
      return nullptr;
    }
    if (mReadoutPoint.layer == layer)
      if (CError* e = setReadoutPoint(CPointRef()))
        return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }

  // This chooses the range of points to read. count < 1 reads the whole layer, as far as the
  // parameter or the layer reaches. first < 0 reads 0..pointCount. A range running past pointCount
  // also falls back to the whole layer. For example, first 4 and count 3 with 5 points give e = 7
  // > 5, so 0..5 is read.
  int32_t s = first;
  int32_t e = 0;
  if (count < 1) {
    s = 0;
    e = std::max(param->getElementCount(-1), r->pointCount);
  } else if (first < 0) {
    s = 0;
    e = r->pointCount;
  } else {
    // The sum is done in 64 bits, so a large count cannot overflow before clamping.
    e = int32_t(std::min<int64_t>(int64_t(first) + count, INT32_MAX));
    if (e > r->pointCount) {
      s = 0;
      e = r->pointCount;
    }
  }

  if (param == r->param(kParamFilterMode))
    for (int32_t k = s; k < e; ++k)
      if (CPointData* p = pointRecord(*r, k))
        p->filterMode = surfaceRound(param->getValue(k, -1)[0]);

  CUIParam* xy = r->param(kParamXY);
  // An empty range means no points are known yet. In simple-XY mode the layer is then read whole
  // from the bridge's stored values.
  if (s == 0 && e == 0 && mIsSimpleXY && xy && xy->isActive() && xy->getBridge()) {
    bool done = false;
    readWholeLayer(layer, *r, xy, done);
    return nullptr;
  }

  bool xRead = false;
  for (int32_t k = s; k < e; ++k) {
    // Reading point by point clears the whole-layer flag, so markPointForWrite schedules per-point
    // writes afterwards.
    mIsLayerReadWhole = false;
    readPointFromParams(CPointRef{layer, k}, param, xRead);
  }
  if (CError* err = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(err, getFullName());
  updateBandStates();
  rebuildSortedOrder(layer);
  // Glued points depend on x, so they are refreshed only when some x was read.
  if (xRead)
    if (CError* err = updateGluedPoints())
      return ZAN_ERROR_PASS(err, getFullName());

  // A point waiting for the cursor moves the mouse onto it. Its y is the curve value in glued
  // mode. The selection becomes that point alone, marked explicit. For example, with baseX 0.5,
  // plotRect.x 10 and width 101, the mouse x is 10 + 100 × 0.5 = 60.
  for (int32_t k = s; k < e; ++k) {
    CPointData* p = size_t(k) < r->points.size() ? r->points[size_t(k)].get() : nullptr;
    if (!p || !p->isCursorPending)
      continue;
    p->isCursorPending = 0;
    const double y = mIsGlued ? p->curveValue : p->baseY;
    setMousePosLocal(plotRect.x + (plotRect.width - 1.0) * p->baseX, plotRect.y + (1.0 - y) * plotRect.height);
    if (mSelection) {
      mSelection->clear();
      mSelection->select(CPointRef{layer, k}, true);
    }
    if (CError* err = setReadoutPoint(CPointRef{layer, k}))
      return ZAN_ERROR_PASS(err, getFullName());
  }
  markPointsMoved();
  updateScrollOffsets();
  return nullptr;
}

void CControlSurfaceBase::readWholeLayer(int32_t layer, CLayerData& r, CUIParam* xy, bool& done)
{
  mIsLayerReadWhole = true;
  CParamBridge* bridge = xy->getBridge();
  const CAudioParamStorage& stored = bridge->getMirror();
  // The first group holding any element supplies the layer. If no group has elements, nothing
  // changes.
  int32_t group = -1;
  for (int32_t g = 0; g < stored.getGroupCount(); ++g)
    if (stored.getElementCount(g) != 0) {
      group = g;
      break;
    }
  if (group < 0)
    return;
  r.pointCount = stored.getElementCount(group);
  const double* values = stored.getGroupValues(group);
  const int32_t size = stored.getLayout().elementSize;
  // Values are stored per point in strides of elementSize, with x at offset 0 and y at offset 1.
  // With size 3, point 2 reads values[6] and values[7].
  if (r.pointCount >= 1 && values && size >= 2)
    for (int32_t i = 0; i < r.pointCount; ++i) {
      CPointData* p = pointRecord(r, i);
      // Here base and live get the same normalised value, without the 0..1 clamp that
      // readPointFromParams applies.
      p->baseX = p->liveX = bridge->plainToNorm(0, values[size_t(i) * size_t(size)]);
      p->baseY = p->liveY = bridge->plainToNorm(1, values[size_t(i) * size_t(size) + 1]);
    }
  rebuildSortedOrder(layer);
  markPointsMoved();
  done = true;
}

void CControlSurfaceBase::readPointFromParams(const CPointRef& ref, CUIParam* param, bool& xRead)
{
  CLayerData* r = getLayer(ref.layer);
  if (!r)
    return;
  CPointData* p = pointRecord(*r, ref.point);
  if (!p)
    return;
  // A null param reads every slot the layer has; otherwise only the slot it matches is read.
  auto wants = [&](int32_t slot) { return r->param(slot) && (!param || param == r->param(slot)); };
  if (wants(kParamXY)) {
    const CParamValue v = r->param(kParamXY)->getNormValue(ref.point, -1);
    // The live values keep the unclamped display position, while base is clamped to 0..1 for
    // drawing and hit tests.
    p->liveX = paramToDisplay(0, ref.layer, v[0]);
    p->baseX = surface::clamp01(p->liveX);
    p->liveY = paramToDisplay(1, ref.layer, v[1]);
    p->baseY = surface::clamp01(p->liveY);
    xRead = true;
  }
  if (wants(kParamX)) {
    p->liveX = paramToDisplay(0, ref.layer, r->param(kParamX)->getNormValue(ref.point, -1)[0]);
    p->baseX = surface::clamp01(p->liveX);
    xRead = true;
  }
  if (wants(kParamY)) {
    p->liveY = paramToDisplay(1, ref.layer, r->param(kParamY)->getNormValue(ref.point, -1)[0]);
    p->baseY = surface::clamp01(p->liveY);
  }
  if (wants(kParamBW))
    p->bw = r->param(kParamBW)->getNormValue(ref.point, -1)[0];
  if (wants(kParamDyn))
    p->dyn = r->param(kParamDyn)->getNormValue(ref.point, -1)[0];
}

CError* CControlSurfaceBase::setPointCount(int32_t layer, int32_t count)
{
  CLayerData* r = getLayer(layer);
  if (!r || count == r->pointCount)
    return nullptr;
  const int32_t old = r->pointCount;
  r->pointCount = count;
  // Only the new indices old..count-1 are read from the position, bandwidth and dynamics
  // parameters. Shrinking keeps the records past pointCount.
  if (count > old)
    for (int32_t slot : {kParamXY, kParamX, kParamY, kParamBW, kParamDyn})
      if (CUIParam* p = r->param(slot))
        if (CError* e = syncFromParam(layer, p, old, count - old))
          return ZAN_ERROR_PASS(e, getFullName());
  rebuildSortedOrder(layer);
  if (CError* e = updateDisplayNow())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceBase::resyncLayer(int32_t layer)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  rebuildSortedOrder(layer);
  // Errors are printed and discarded, so every slot is still synced after one fails.
  for (int32_t slot : {kParamCount, kParamXY, kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode,
                       kParamPrevFilterMode})
    if (CUIParam* p = r->param(slot))
      CError::printAndDestroy(syncFromParam(layer, p, 0, 0));
  redraw();
}

void CControlSurfaceBase::rebuildSortedOrder(int32_t layer)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  // A negative count is treated as 0. An unsorted layer gets the identity order.
  const int32_t n = std::max(r->pointCount, 0);
  if (!r->isSorted) {
    r->sortedOrder.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
      r->sortedOrder[size_t(i)] = i;
    return;
  }
  std::vector<double> keys(static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    // Read without growing the array: a record made here would be an old
    // point to the next installPoints and hide the new point's position.
    const CPointData* p = size_t(i) < r->points.size() && r->points[size_t(i)] ? r->points[size_t(i)].get()
                                                                                 : &r->defaultPoint;
    // Vertical layers sort by y, others by x. sortedOrder keeps equal keys in index order.
    keys[size_t(i)] = r->isVertical ? p->baseY : p->baseX;
  }
  sortedOrder(keys, r->sortedOrder);
}

void CControlSurfaceBase::installPoints(int32_t layer, std::vector<CPointData>& points)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  std::vector<std::unique_ptr<CPointData>> old;
  // The old records are moved aside, so each new record can inherit from the record at the same
  // index.
  old.swap(r->points);
  r->points.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    r->points.push_back(std::make_unique<CPointData>(points[i]));
    if (i >= old.size() || !old[i])
      continue;
    CPointData& fresh = *r->points.back();
    const CPointData& before = *old[i];
    // An axis that is not fixed keeps the previous position. A fixed axis takes the position of
    // the installed point.
    if (!fresh.isFixedX) {
      fresh.baseX = before.baseX;
      fresh.liveX = before.liveX;
    }
    if (!fresh.isFixedY) {
      fresh.baseY = before.baseY;
      fresh.liveY = before.liveY;
    }
    fresh.filterMode = before.filterMode;
    fresh.dragIndex = before.dragIndex;
  }
  // Dragged and hovered refs may no longer match the new records, so they are reset. The readout
  // point is re-selected, non-explicitly, if it still exists.
  draggedPoints.clear();
  hoveredPoint = CPointRef();
  if (pointExists(mReadoutPoint) && mSelection)
    mSelection->select(mReadoutPoint, false);
  resyncLayer(layer);
  CError::printAndDestroy(updateDisplayNow());
}

void CControlSurfaceBase::markPointForWrite(const CPointRef& ref)
{
  // After a whole-layer read in simple-XY mode, the layer is written whole, and any per-point
  // writes already scheduled for it are dropped.
  if (mIsSimpleXY && mIsLayerReadWhole) {
    mWholeLayerWrites.insert(ref.layer);
    dropScheduledPoints(ref.layer);
    return;
  }
  // Once a layer is marked for a whole write, point marks on it are ignored.
  if (mWholeLayerWrites.count(ref.layer))
    return;
  mPointWrites[ref.layer].insert(ref.point);
}

void CControlSurfaceBase::dropScheduledPoints(int32_t layer)
{
  mPointWrites.erase(layer);
}

void CControlSurfaceBase::collectPointValues(int32_t layer, int32_t point, CWriteTable& table, std::set<int32_t>& xWritten)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  CPointData* p = pointRecord(*r, point);
  if (!p)
    return;
  // The unclamped live positions are the ones written to the parameters, so values outside 0..1
  // survive a round trip.
  const double x = displayToParam(0, layer, p->liveX);
  const double y = displayToParam(1, layer, p->liveY);
  if (CUIParam* xy = r->param(kParamXY)) {
    CParamValue& v = stageValue(table, xy, point);
    v[0] = x;
    v[1] = y;
    xWritten.insert(layer);
  }
  if (CUIParam* px = r->param(kParamX)) {
    stageValue(table, px, point)[0] = x;
    xWritten.insert(layer);
  }
  if (CUIParam* py = r->param(kParamY))
    stageValue(table, py, point)[0] = y;
  if (CUIParam* bw = r->param(kParamBW))
    stageValue(table, bw, point)[0] = p->bw;
  if (CUIParam* dyn = r->param(kParamDyn))
    stageValue(table, dyn, point)[0] = p->dyn;
}

int32_t CControlSurfaceBase::getLayerGroup(int32_t layer)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return -1;
  // The group comes from the first of X, Y and XY that the layer has, or is -1 when it has none of
  // them.
  for (int32_t slot : {kParamX, kParamY, kParamXY})
    if (CUIParam* p = r->param(slot))
      return p->getGroup();
  return -1;
}

} // namespace zan
