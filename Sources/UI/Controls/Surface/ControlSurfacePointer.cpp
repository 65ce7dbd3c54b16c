// Pointer movement: hover, the dispatch of a held gesture, and the drags
// it runs (points, bandwidth, dynamics).

#include "Sources/UI/Controls/Surface/ControlSurfacePointer.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

double unitClamp(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

} // namespace

CControlSurfacePointer::~CControlSurfacePointer()
{
  // A gesture cut short: the trackers give back their pointer hides while
  // the view still reaches its window, and the timer stops calling.
  bwDrag.stopDrag();
  dynDrag.stopDrag();
  pointDrag.stopDrag();
  unsubscribeUpdateTimer();
}

void CControlSurfacePointer::clearSelected(bool publish)
{
  if (mSelection)
    mSelection->clear();
  if (publish)
    publishReadoutBand(CPointRef{});
  isPointsChanged = true;
  redraw();
}

void CControlSurfacePointer::subscribeUpdateTimer()
{
  CObject* timer = mUpdateTimer.find();
  if (!timer || mIsUpdateTimerSubscribed)
    return;
  mSubscribedTimer = timer->getFullName();
  listenObject(mSubscribedTimer, CString("tick"), CString("update-timer"));
  mIsUpdateTimerSubscribed = true;
}

void CControlSurfacePointer::unsubscribeUpdateTimer()
{
  if (!mIsUpdateTimerSubscribed)
    return;
  unlistenObject(mSubscribedTimer, CString("tick"));
  mIsUpdateTimerSubscribed = false;
}

// Enter, exit, move ----------------------------------------------------------------

CError* CControlSurfacePointer::onMouseEnter()
{
  if (CError* e = CControlSurfaceEditing::onMouseEnter())
    return ZAN_ERROR_PASS(e, getFullName());
  isPointerOutside = false;
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::onMouseExit()
{
  if (CError* e = CControlSurfaceEditing::onMouseExit())
    return ZAN_ERROR_PASS(e, getFullName());
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  isPointsChanged = true;
  redraw();
  hoveredLabel = CPointRef{};
  mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
  hoveredSegment = -1;
  isPointerOutside = true;
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  updateBandStates();
  return nullptr;
}

void CControlSurfacePointer::updateHoveredLabel(double x, double y)
{
  hoveredLabel = CPointRef{};
  const std::vector<CView*> labels = pointNumberViews();
  for (size_t i = 0; i < labels.size() && i < displayPoints.size(); ++i) {
    CView* view = labels[i];
    const CViewArea* a = view ? view->area() : nullptr;
    if (!a || view->getAttrBool("is-hidden"))
      continue;
    // Placed at the point's image, as the number views are.
    const double left = displayPoints[i].ix - areaX;
    const double top = displayPoints[i].iy - areaY;
    if (x >= left && y >= top && x < left + a->totalRect().width && y < top + a->totalRect().height) {
      hoveredLabel = displayPoints[i].ref;
      mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
      return;
    }
  }
}

void CControlSurfacePointer::setAxisLock(bool horizontal, bool on, bool pinAtZero)
{
  bool& hold = horizontal ? pointDrag.holdX : pointDrag.holdY;
  if (hold == on)
    return;
  hold = on;
  for (int32_t i = 0; i < pointDrag.pointCount(); ++i) {
    CDragPoint* p = pointDrag.point(i);
    if (horizontal) {
      p->heldX = pinAtZero ? 0.0 : p->x;
      p->heldTotalX = pinAtZero ? 0.0 : p->totalX;
    } else {
      p->heldY = pinAtZero ? 0.0 : p->y;
      p->heldTotalY = pinAtZero ? 0.0 : p->totalY;
    }
  }
}

CError* CControlSurfacePointer::onMouseMove(CAttrList& parameters)
{
  if (CError* e = CControlSurfaceEditing::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const bool sliderMode = mIsSliderMode;
  const int32_t button = eventInt(parameters, "button", 0);
  const bool buttonL = eventBool(parameters, "is-button-l");
  const bool buttonR = eventBool(parameters, "is-button-r");
  const bool alt = eventBool(parameters, "is-alt");
  const bool ctrl = eventBool(parameters, "is-ctrl");
  const bool shift = eventBool(parameters, "is-shift");
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool fine = shift || (sliderMode && button == 'L' && buttonR);
  isCtrlHeld = ctrl;

  if (isPanning) {
    pointDrag.getDragDelta(fine, false);
    pointDrag.wrapAroundPointer();
    const CDragPoint* p = pointDrag.point(0);
    const double w = std::max(plotRect.width, 1e-3);
    const double h = std::max(plotRect.height, 1e-3);
    if (CError* e = panScroll(p->deltaX * pointDrag.speed / w, p->deltaY * pointDrag.speed / h))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }

  if (!sliderMode && sweepPointCount() < 1) {
    setAxisLock(true, ctrl && !alt, false);
    setAxisLock(false, ctrl && alt, false);
  }
  if (pointDrag.isActive()) {
    if (dragTargetSegment >= 0) {
      setAxisLock(true, !ctrl, true);
    } else if (mIsSimpleXY && mIsDrawSegments && mSelection && mSelection->entries().size() >= 2) {
      const int32_t layer = mSelection->entries()[0].ref.layer;
      const auto shown = std::count_if(displayPoints.begin(), displayPoints.end(),
                                       [layer](const CDisplayPoint& d) { return d.ref.layer == layer; });
      if (shown >= 3)
        setAxisLock(false, !ctrl, true);
    }
  }

  const bool allowed = sweepPointCount() > 0 || !mIsSimpleXY;
  const bool bwCondition = allowed && buttonL && button == 'L' && (buttonR || (alt && !ctrl));
  const bool dynCondition = allowed && buttonL && buttonR && ctrl;
  if (isBandwidthDrag && !bwCondition)
    stopValueDrag(true);
  if (isDynamicsDrag && !dynCondition)
    stopValueDrag(false);

  bool stroke = false;
  CError* e = nullptr;
  if (!sliderMode && dynCondition && !draggedPoints.empty()) {
    e = dynDragStep(shift);
  } else if (!sliderMode && bwCondition && !draggedPoints.empty()) {
    e = bwDragStep(shift);
  } else if (isBandwidthDrag || isDynamicsDrag) {
    // The value drag waits for its buttons.
  } else if (isFreeformStroke) {
    e = freeformStep(ctrl, x, y);
    stroke = true;
  } else if (isSnapAddPending && std::hypot(x - pressPos[0], y - pressPos[1]) > 1.0) {
    e = snappedAdd(sliderMode, fine, x, y);
  } else if (isSelectionAreaOpen) {
    e = updateSelectionArea(x, y);
  } else if (isButtonHeld) {
    e = movePoints(sliderMode && ctrl, fine);
  } else {
    updateHover(x, y);
    updateHoveredLabel(x, y);
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  if (isButtonHeld || stroke)
    updateBandStates();
  if (CError* r = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(r, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::snappedAdd(bool sliderMode, bool fine, double x, double y)
{
  isSnapAddPending = false;
  const CLayerData* current = getLayer(mCurrentLayer);
  if (!current || current->isPointsHidden)
    return nullptr;
  stopPointDrag();
  const double px = mSnapAddPos[0] * areaW;
  const double py = mIsSimpleXY ? (1.0 - mSnapAddPos[1]) * areaH : 0.5 * areaH;
  if (CError* e = addPoint(mCurrentLayer, false, -1, px, py))
    return ZAN_ERROR_PASS(e, getFullName());
  const CPointRef added = lastAddedPoint;
  mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
  clearSelected(true);
  if (!added.isValid())
    return nullptr;
  selectPoint(added, true);
  draggedPoints.assign(1, added);
  hoveredPoint = added;
  if (CError* e = startPointDrag(added, x, y, pressPos[0], pressPos[1]))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = movePoints(sliderMode, fine))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Point drag -------------------------------------------------------------------------

double CControlSurfacePointer::clampToAxis(int32_t axis, int32_t layer, double v)
{
  v = unitClamp(v);
  const double lo = paramToDisplay(axis, layer, 0.0);
  const double hi = paramToDisplay(axis, layer, 1.0);
  if (v < lo)
    return lo;
  return v > hi ? hi : v;
}

void CControlSurfacePointer::stopPointDrag()
{
  editedParams.clear();
  pointDrag.stopDrag();
  if (isPointDragActive) {
    isPointDragActive = false;
    dragTargetPoint = CPointRef{};
    dragTargetSegment = -1;
  }
}

CError* CControlSurfacePointer::startPointDrag(const CPointRef& ref, double x, double y, double pressX, double pressY)
{
  // The tracker starts from the press, not from where the pointer is now:
  // the recorded pointer stands at the press for the start call.
  CHIDInfo* record = getHIDInfo();
  const double savedX = record ? record->trackedX : 0.0;
  const double savedY = record ? record->trackedY : 0.0;
  if (record) {
    double ox = 0.0;
    double oy = 0.0;
    getWindowOrigin(ox, oy);
    double scale = area() ? area()->scaleRecord()->pixelScale : 1.0;
    if (!(scale > 0.0))
      scale = 1.0;
    record->trackedX = ox + ((savedX - ox) * scale - x + pressX) / scale;
    record->trackedY = oy + ((savedY - oy) * scale - y + pressY) / scale;
  }
  CError* started = pointDrag.startDrag(this, nullptr, isSlidersVertical, true, false);
  if (record) {
    record->trackedX = savedX;
    record->trackedY = savedY;
  }
  if (started)
    return ZAN_ERROR_PASS(started, getFullName());
  isPointDragMoved = false;
  isDragTargetReordered = false;

  const bool sweeping = sweepPointCount() > 0;
  dragTargetSegment = -1;
  segmentDragPos = 0.0;
  if (sweeping) {
    dragTargetPoint = mSweep.sweptPoint;
  } else if (ref.isValid()) {
    dragTargetPoint = ref;
  } else {
    const int32_t found = findDisplayPointAt(true, false, false, x, y, 1e10);
    if (found >= 0) {
      dragTargetPoint = displayPoints[size_t(found)].ref;
    } else {
      dragTargetPoint = CPointRef{};
      const int32_t segment = findSegmentAt(x, y);
      if (segment >= 0 && size_t(segment) < displaySegments.size()) {
        const CDisplaySegment& s = displaySegments[size_t(segment)];
        dragTargetSegment = segment;
        segmentPoints[0] = s.from;
        segmentPoints[1] = s.to;
        double distance = 0.0;
        projectOntoSegment(s.line, x, y, segmentDragPos, distance);
      }
    }
  }
  setupPointDrag(!ref.isValid() && !sweeping);

  const std::vector<CPointRef> selected = mSelection ? mSelection->refs() : std::vector<CPointRef>();
  scaleAnchorPoint = CPointRef{};
  scaleSign = 1.0;
  if (getAttrBool("is-scale-multiple-points") && !mIsSimpleXY && selected.size() >= 2) {
    bool anchorBelow = false;
    double farthest = 0.0;
    for (size_t i = 0; i < selected.size() && i < dragStartPositions.size(); ++i) {
      const double d = std::fabs(dragStartPositions[i].y - 0.5);
      if (d > farthest) {
        farthest = d;
        scaleAnchorPoint = selected[i];
        anchorBelow = dragStartPositions[i].y < 0.5;
      }
    }
    const CPointRef reference = mPendingReadoutPoint.layer != -1 && mPendingReadoutPoint.point != -1
                                    ? mPendingReadoutPoint
                                    : mReadoutPoint;
    bool clickedBelow = false;
    for (size_t i = 0; i < selected.size() && i < dragStartPositions.size(); ++i)
      if (selected[i] == reference) {
        const double r = dragStartPositions[i].y;
        clickedBelow = std::fabs(r - 0.5) <= (std::fabs(r) + 0.5) * kSurfaceTolerance ? anchorBelow : r < 0.5;
        break;
      }
    scaleSign = clickedBelow == anchorBelow ? 1.0 : -1.0;
  }
  draggedPoints = selected;
  isPointDragActive = !isSelectionAreaOpen;
  return nullptr;
}

void CControlSurfacePointer::setupPointDrag(bool keepOffset)
{
  dragTargetOffset[0] = dragTargetOffset[1] = 0.0;
  double tx = 0.0;
  double ty = 0.0;
  if (keepOffset && getDragTargetPosition(tx, ty)) {
    dragTargetOffset[0] = pressPos[0] - tx;
    dragTargetOffset[1] = pressPos[1] - ty;
  }
  dragStartPositions.clear();
  for (const auto& layer : mLayers)
    for (const auto& p : layer->points)
      p->dragIndex = 0;
  double minX = 1.0, maxX = 0.0, minT = 1.0, maxT = 0.0;
  const std::vector<CPointRef> selected = mSelection ? mSelection->refs() : std::vector<CPointRef>();
  for (const CPointRef& ref : selected) {
    CStartPosition start;
    if (CPointData* p = getPointData(ref)) {
      start.x = unitClamp(p->baseX);
      start.y = mIsGlued ? p->liveY : unitClamp(p->baseY);
      pointDrag.addPoint();
      p->dragIndex = pointDrag.pointCount() - 1;
      minX = std::min(minX, start.x);
      maxX = std::max(maxX, start.x);
      minT = std::min(minT, 1.0 - start.y);
      maxT = std::max(maxT, 1.0 - start.y);
    }
    dragStartPositions.push_back(start);
  }
  const double w = plotRect.width;
  const double h = plotRect.height;
  const CLayoutRect inner{minX * w + plotRect.x, minT * h + plotRect.y, (maxX - minX) * w, (maxT - minT) * h};
  CLayoutRect outer = plotRect;
  // Glued: only the part of the plot the y parameter reaches inside the
  // y range, counted from the plot's top like the inner rectangle.
  CLayerData* current = getLayer(mCurrentLayer);
  CMinMax* range = current ? current->rangeY.find() : nullptr;
  CUIParam* paramY = current ? current->param(kParamY) : nullptr;
  if (mIsGlued && range && paramY) {
    const double lo = range->getMin();
    const double hi = range->getMax();
    const double d0 = paramY->normToDisplay(0, 0.0);
    const double d1 = paramY->normToDisplay(0, 1.0);
    if (std::fabs(hi - lo) > 0.0 && std::isfinite(d0) && std::isfinite(d1)) {
      outer.y = plotRect.y + (hi - std::max(d0, d1)) / (hi - lo) * h;
      outer.height = std::fabs(d1 - d0) / (hi - lo) * h;
    }
  }
  pointDrag.setBounds(outer, inner);
}

CError* CControlSurfacePointer::movePoints(bool moveLinked, bool fine)
{
  const double w = plotRect.width;
  const double h = plotRect.height;
  if (w < 1.0 || h < 1.0)
    return nullptr;
  const std::vector<CPointRef> selected = mSelection ? mSelection->refs() : std::vector<CPointRef>();
  if (mIsGlued)
    if (const CPointData* readout = getPointData(mReadoutPoint))
      for (const CPointRef& ref : selected)
        if (const CPointData* p = getPointData(ref))
          if (p->dragIndex < pointDrag.pointCount()) {
            pointDrag.point(p->dragIndex)->factorX = readout->slopeFactor;
            pointDrag.point(p->dragIndex)->factorY = 1.0;
          }
  pointDrag.getDragDelta(fine, false);
  if (pointDrag.getDragDistance() < 1.0)
    return nullptr;
  pointDrag.wrapAroundPointer();

  const bool hasTarget = (dragTargetPoint.layer != -1 && dragTargetPoint.point != -1) || dragTargetSegment >= 0;
  if (!isPointDragMoved && hasTarget) {
    isPointDragMoved = true;
    for (size_t i = 0; i < selected.size(); ++i) {
      const CPointRef& ref = selected[i];
      if (!ref.isValid())
        continue;
      const bool wasOff = getPointFilterModeValue(ref) == 0;
      bool glued = false;
      if (CError* e = toggleBand(ref, true, false, glued))
        return ZAN_ERROR_PASS(e, getFullName());
      CLayerData* r = getLayer(ref.layer);
      CPointData* p = getPointData(ref);
      CUIParam* paramY = r ? r->param(kParamY) : nullptr;
      if (wasOff && getPointFilterModeValue(ref) > 0 && paramY && p) {
        mUndoGroup.addParam(paramY);
        paramY->setNormValue(ref.point, -1, CParamValue{{0.5, 0.0, 0.0, 0.0}});
        p->baseY = p->liveY = 0.5;
        setupPointDrag(true);
        markPointForWrite(ref);
      }
    }
    const CPointRef firstEnd =
        dragTargetSegment >= 0 && size_t(dragTargetSegment) < displaySegments.size()
            ? displaySegments[size_t(dragTargetSegment)].from
            : dragTargetPoint;
    const CLayerData* target = getLayer(firstEnd.layer);
    if (!target)
      return nullptr;
    editedParams.clear();
    for (int32_t slot : {kParamXY, kParamX, kParamY, kParamBW, kParamDyn})
      if (CUIParam* p = target->param(slot)) {
        editedParams.push_back(p);
        mUndoGroup.addParam(p);
      }
  }

  const double s = pointDrag.speed;
  const CDragPoint* lead = pointDrag.point(0);
  const double dy = s * lead->y / h;
  const bool scaleMode = getAttrBool("is-scale-multiple-points") && !mIsSimpleXY && selected.size() >= 2;
  double f = 1.0;
  if (scaleMode)
    for (size_t k = 0; k < selected.size() && k < dragStartPositions.size(); ++k)
      if (selected[k] == scaleAnchorPoint && getPointData(scaleAnchorPoint)) {
        const double d = dragStartPositions[k].y - 0.5;
        if (std::fabs(d) * kSurfaceTolerance < std::fabs(d))
          f = (d - (s * lead->sumY / h) * scaleSign) / d;
        break;
      }

  const bool sweeping = sweepPointCount() > 0;
  bool writeNow = false;
  for (size_t i = 0; i < selected.size(); ++i) {
    const CPointRef& ref = selected[i];
    CPointData* p = getPointData(ref);
    CLayerData* layer = getLayer(ref.layer);
    if (!p || !layer)
      continue;
    const bool hasStart = i < dragStartPositions.size();
    const int32_t last = layer->pointCount - 1;
    bool fixedX = p->isFixedX != 0;
    if (mIsSimpleXY && !(sweeping && ref.layer == mSweep.tempPointLayer) && (ref.point == 0 || ref.point == last))
      fixedX = true;
    const CPointData* previous = ref.point > 0 ? getLayerPoint(layer, ref.point - 1) : nullptr;
    const CPointData* next = ref.point < last ? getLayerPoint(layer, ref.point + 1) : nullptr;
    if (!fixedX) {
      const CDragPoint* own =
          mIsGlued && p->dragIndex < pointDrag.pointCount() ? pointDrag.point(p->dragIndex) : lead;
      double x = hasStart ? dragStartPositions[i].x + s * own->x / w : p->baseX;
      if (mIsSimpleXY && !sweeping) {
        const CPointData* first = getLayerPoint(layer, 0);
        const CPointData* end = getLayerPoint(layer, last);
        if (first && end)
          x = std::min(std::max(x, first->baseX + 0.001), end->baseX - 0.001);
      }
      if (!layer->isVertical && layer->minDistance > 0.0) {
        if (previous)
          x = std::max(x, previous->baseX + layer->minDistance);
        if (next)
          x = std::min(x, next->baseX - layer->minDistance);
      }
      x = clampToAxis(0, ref.layer, x);
      p->baseX = p->liveX = x;
      if (CError* e = updateGluedPoints())
        return ZAN_ERROR_PASS(e, getFullName());
      markPointForWrite(ref);
    }
    if (!p->isFixedY) {
      double y = p->baseY;
      if (hasStart)
        y = scaleMode ? (dragStartPositions[i].y - 0.5) * f + 0.5 : dragStartPositions[i].y - dy;
      if (layer->isVertical && layer->minDistance > 0.0) {
        if (previous)
          y = std::max(y, previous->baseY + layer->minDistance);
        if (next)
          y = std::min(y, next->baseY - layer->minDistance);
      }
      if (!mIsGlued)
        y = clampToAxis(1, ref.layer, y);
      p->baseY = p->liveY = y;
      markPointForWrite(ref);
    }
    if (moveLinked) {
      const CPointRef linked{findLayer(layer->linkedLayer), ref.point};
      auto move = std::find_if(mPendingMoves.begin(), mPendingMoves.end(),
                               [&linked](const CPointMove& m) { return m.ref == linked; });
      if (move == mPendingMoves.end()) {
        CPointMove made;
        made.ref = linked;
        mPendingMoves.push_back(made);
        move = mPendingMoves.end() - 1;
      }
      move->moveX |= p->isFixedX ? 0 : 1;
      move->moveY |= p->isFixedY ? 0 : 1;
      move->dx -= s * lead->deltaX / w;
      move->dy -= s * lead->deltaY / h;
    }
    if (mIsSimpleXY && layer->isDragSegments)
      writeNow = true;
  }
  for (const auto& written : mPointWrites)
    rebuildSortedOrder(written.first);
  updateScrollOffsets();
  if (writeNow)
    if (CError* e = flushPointWrites())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Value drags ------------------------------------------------------------------------

CError* CControlSurfacePointer::startValueDrag(bool bandwidth)
{
  bool& running = bandwidth ? isBandwidthDrag : isDynamicsDrag;
  if (running)
    return nullptr;
  running = true;
  CDragInfo& drag = bandwidth ? bwDrag : dynDrag;
  if (CError* e = drag.startDrag(this, nullptr, false, true, false))
    return ZAN_ERROR_PASS(e, getFullName());
  std::vector<double>& starts = bandwidth ? bwStartValues : dynStartValues;
  starts.clear();
  if (mSelection)
    for (const CPointRef& ref : mSelection->refs())
      if (const CPointData* p = getPointData(ref))
        starts.push_back(bandwidth ? p->bw : p->dyn);
  return nullptr;
}

CError* CControlSurfacePointer::startBwDrag() { return startValueDrag(true); }
CError* CControlSurfacePointer::startDynDrag() { return startValueDrag(false); }

void CControlSurfacePointer::stopValueDrag(bool bandwidth)
{
  bool& running = bandwidth ? isBandwidthDrag : isDynamicsDrag;
  if (!running)
    return;
  running = false;
  (bandwidth ? bwDrag : dynDrag).stopDrag();
  pointDrag.lockPointer();
}

void CControlSurfacePointer::stopBwDrag() { stopValueDrag(true); }
void CControlSurfacePointer::stopDynDrag() { stopValueDrag(false); }

CError* CControlSurfacePointer::valueDragStep(bool bandwidth, bool fine)
{
  if (CError* e = startValueDrag(bandwidth))
    return ZAN_ERROR_PASS(e, getFullName());
  CDragInfo& drag = bandwidth ? bwDrag : dynDrag;
  drag.getDragDelta(fine, true);
  drag.wrapAroundPointer();
  if (!mSelection || mSelection->isEmpty() || plotRect.width <= 0.0)
    return nullptr;
  const double delta = drag.speed * drag.point(0)->x / plotRect.width;
  const std::vector<double>& starts = bandwidth ? bwStartValues : dynStartValues;
  const std::vector<CPointRef> selected = mSelection->refs();
  for (size_t i = 0; i < selected.size() && i < starts.size(); ++i) {
    CPointData* p = getPointData(selected[i]);
    if (!p)
      continue;
    const double v = starts[i] + delta;
    // Past an end the drag stops accumulating, so moving back acts at once.
    if (v < -0.0001 || v > 1.0001)
      drag.setSingleBound();
    (bandwidth ? p->bw : p->dyn) = unitClamp(v);
    markPointForWrite(selected[i]);
  }
  return nullptr;
}

CError* CControlSurfacePointer::bwDragStep(bool fine) { return valueDragStep(true, fine); }
CError* CControlSurfacePointer::dynDragStep(bool fine) { return valueDragStep(false, fine); }

} // namespace zan
