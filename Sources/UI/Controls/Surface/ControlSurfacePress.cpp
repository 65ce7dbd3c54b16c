// The left button: what a press starts, the double-click actions, and the
// release that ends the gesture and closes its undo entry.

#include "Sources/UI/Controls/Surface/ControlSurfacePointer.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <algorithm>
#include <cmath>

namespace zan {

// The base class handles the press first, and any error it returns ends the press.
CError* CControlSurfacePointer::onMousePress(CAttrList& parameters)
{
  if (CError* e = CControlSurfaceEditing::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const bool alt = eventBool(parameters, "is-alt");
  const bool ctrl = eventBool(parameters, "is-ctrl");
  const bool shift = eventBool(parameters, "is-shift");
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  pressPos[0] = x;
  pressPos[1] = y;
  // Kept for the release, where a double-click keeps the plain click from resetting the layer.
  isDoubleClick = eventBool(parameters, "is-double-click");
  isCtrlHeld = ctrl;
  const bool zooming = getAttrBool("is-zooming-enabled");

  // Alt with a double-click resets the zoom when zooming is enabled. The press ends here: no
  // selection change, no held updates and no timer.
  if (alt && zooming && isDoubleClick) {
    isZoomRectangle = false;
    if (CError* e = resetZoom())
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  const CLayerData* current = getLayer(mCurrentLayer);
  // In the simple XY mode, a freeform layer pressed without ctrl or shift starts a stroke. Only
  // the update timer is set up; selection and held updates are skipped.
  if (mIsSimpleXY && current && current->isFreeformDrawing && !ctrl && !shift) {
    isPointsChanged = true;
    redraw();
    if (CError* e = startFreeformStroke(false, x, y))
      return ZAN_ERROR_PASS(e, getFullName());
    subscribeUpdateTimer();
    return nullptr;
  }
  // A handled double-click ends the press before the selection is saved and before parameter
  // updates are held.
  if (isDoubleClick) {
    bool handled = false;
    if (CError* e = handleDoubleClick(ctrl, handled, x, y))
      return ZAN_ERROR_PASS(e, getFullName());
    if (handled)
      return nullptr;
  }

  // The saved selection comes back in endGesture after a sweep. hadSelectionAtPress later stops
  // the release from resetting the layer.
  saveSelection();
  hadSelectionAtPress = mSelection && !mSelection->isEmpty();
  isSelectionAreaOpen = false;
  // Over a selected point with no shift: when two or more points are selected, the selection is
  // kept for selectAt. When fewer are selected, it is first emptied, and it publishes only when no
  // display point is found under the pointer. With shift, selectAt receives true as its first
  // argument.
  if (isOverSelectedPoint(x, y)) {
    const size_t n = mSelection ? mSelection->entries().size() : 0;
    if (!shift && n >= 2) {
      selectAt(false, true, true, x, y);
    } else if (!shift) {
      clearSelected(findDisplayPointAt(true, false, false, x, y, 1e10) < 0);
      selectAt(false, true, true, x, y);
    } else {
      selectAt(true, true, true, x, y);
    }
  } else {
    clickSelect(shift, x, y);
  }

  // Parameter updates stay held until endGesture starts the unhold timer.
  holdParamUpdates();
  isButtonHeld = true;
  isShiftAtPress = shift;
  // With nothing selected, the press either marks a pending snap-add (a snap-add band whose
  // position is not (0, 0)) or opens a selection area. Ctrl with sweeping enabled, outside slider
  // mode, starts a sweep in place of the area.
  if (!mSelection || mSelection->isEmpty()) {
    if (mIsSnapAddBand && (mSnapAddPos[0] != 0.0 || mSnapAddPos[1] != 0.0)) {
      isSnapAddPending = true;
    } else {
      isSelectionAreaOpen = true;
      if (ctrl && getAttrBool("is-sweeping-enabled") && !mIsSliderMode &&
          (!mIsSimpleXY || mSweep.tempPointFilterMode != -1)) {
        isSelectionAreaOpen = false;
        if (CError* e = startSweep(x, y))
          return ZAN_ERROR_PASS(e, getFullName());
      }
    }
  }
  // The area starts empty at the press point. Clip slots numbered 2 and up are given the empty
  // rectangle too.
  selectionArea = CLayoutRect{0.0, 0.0, 0.0, 0.0};
  areaAnchor[0] = x;
  areaAnchor[1] = y;
  if (areaClipSlot >= 2)
    setClipArea(areaClipSlot, selectionArea);
  // When an area would open but areas are disabled and this is no alt-zoom, the press returns
  // here. The button is marked held and updates are held, but no drag starts and no timer runs.
  if (isSelectionAreaOpen && !getAttrBool("is-selection-area-enabled") && !(alt && zooming)) {
    isSelectionAreaOpen = false;
    return nullptr;
  }
  // The empty ref lets startPointDrag take whatever lies under the press point.
  if (CError* e = startPointDrag(CPointRef{}, x, y, x, y))
    return ZAN_ERROR_PASS(e, getFullName());
  // The zoom anchor is a fraction of the plot, for example x 150 on a 600 px plot gives 0.25. A
  // plot with no width or height gives 0.
  if (isSelectionAreaOpen && alt && zooming) {
    isZoomRectangle = true;
    zoomAnchor[0] = plotRect.width > 0.0 ? x / plotRect.width : 0.0;
    zoomAnchor[1] = plotRect.height > 0.0 ? y / plotRect.height : 0.0;
  }
  // From here on, each tick of the update timer runs "update-timer" until endGesture unsubscribes
  // it.
  subscribeUpdateTimer();
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfacePointer::clickSelect(bool shift, double x, double y)
{
  // The count before selecting shows whether a shift-click on empty space added nothing.
  const size_t n = mSelection ? mSelection->entries().size() : 0;
  const bool found = findDisplayPointAt(true, false, false, x, y, 1e10) >= 0;
  const bool onSegment = findSegmentAt(x, y) >= 0;
  // Without shift, the pre-click points are stored for restorePreClickSelection. The selection is
  // emptied unless the press lands on a segment, and the emptying publishes only when no point is
  // found.
  if (!shift) {
    if (mSelection)
      mSelection->preClickPoints = mSelection->refs();
    if (!onSegment)
      clearSelected(!found);
  }
  // A press on a segment while exactly one point is selected drops that point.
  if (onSegment && mSelection && mSelection->entries().size() == 1)
    clearSelected(true);
  selectAt(shift, true, true, x, y);
  // Shift on empty space opens an area adding to the selection.
  if (shift && mSelection && mSelection->entries().size() == n)
    isSelectionAreaOpen = true;
}

CError* CControlSurfacePointer::handleDoubleClick(bool ctrl, bool& handled, double x, double y)
{
  handled = false;
  // In slider mode every double-click resets the point under the pointer and ends the press.
  if (mIsSliderMode) {
    resetPointAt(ctrl, x, y);
    handled = true;
    return nullptr;
  }
  const std::vector<CPointRef> selected = mSelection ? mSelection->refs() : std::vector<CPointRef>();
  // Ctrl resets the Y of each selected point and closes one unnamed undo entry.
  // isDoubleClickHandled makes the matching release return at once.
  if (ctrl) {
    for (const CPointRef& ref : selected) {
      if (mIsSimpleXY) {
        if (CError* e = resetPointY(ref))
          return ZAN_ERROR_PASS(e, getFullName());
      } else if (const CLayerData* r = getLayer(ref.layer)) {
        if (CUIParam* paramY = r->param(kParamY)) {
          mUndoGroup.addParam(paramY);
          // Through the entry the undo group handed the parameter's bridge.
          paramY->resetToDefault(ref.point, true, false, paramY->getGroup(), -1);
        }
      }
    }
    mUndoGroup.submit(CString());
    isDoubleClickHandled = true;
    handled = true;
    return nullptr;
  }
  // A double-click on a display point acts on the selection, not only on the clicked point.
  const int32_t found = findDisplayPointAt(true, false, false, x, y, 1e10);
  if (found >= 0) {
    if (mIsSimpleXY) {
      std::vector<CPointRef> order = selected;
      // The key orders by layer, then point, in descending order, for example (1,3) gives 10003
      // and (0,7) gives 7. Only the last removal receives true.
      std::sort(order.begin(), order.end(), [](const CPointRef& a, const CPointRef& b) {
        return int64_t(a.layer) * 10000 + a.point > int64_t(b.layer) * 10000 + b.point;
      });
      for (size_t i = 0; i < order.size(); ++i)
        if (CError* e = removePoint(order[i], false, -1, i + 1 == order.size(), nullptr))
          return ZAN_ERROR_PASS(e, getFullName());
      handled = true;
      return nullptr;
    }
    // Each selected band whose off state (filter mode 0) matches the clicked band's is toggled.
    // When glued, the clicked point also gets a pending cursor write.
    const CPointRef clicked = displayPoints[size_t(found)].ref;
    if (clicked.layer != -1 && clicked.point != -1) {
      // Switches the selected bands that are in the clicked band's state.
      const bool off = getPointFilterModeValue(clicked) == 0;
      for (const CPointRef& ref : selected)
        if ((getPointFilterModeValue(ref) == 0) == off) {
          bool glued = false;
          if (CError* e = toggleBand(ref, false, false, glued))
            return ZAN_ERROR_PASS(e, getFullName());
        }
      if (mIsGlued)
        if (CPointData* p = getPointData(clicked)) {
          p->isCursorPending = 1;
          markPointForWrite(clicked);
        }
    }
    handled = true;
    return nullptr;
  }
  // On empty space with double-click adding enabled, hidden points or a full layer end the press
  // with nothing added. Glued points are added at half of areaH.
  if (getAttrBool("is-dblclick-add-point") && getLayerCount() > 0) {
    const CLayerData* current = getLayer(mCurrentLayer);
    if (current && current->isPointsHidden) {
      handled = true;
      return nullptr;
    }
    int32_t count = 0;
    int32_t maximum = 0;
    if (CError* e = getPointCount(mCurrentLayer, -1, count, maximum))
      return ZAN_ERROR_PASS(e, getFullName());
    if (count < maximum) {
      if (CError* e = addPoint(mCurrentLayer, false, -1, x, mIsGlued ? areaH * 0.5 : y))
        return ZAN_ERROR_PASS(e, getFullName());
      // When no point was added, handled stays false and the press goes on as a normal click.
      if (!lastAddedPoint.isValid())
        return nullptr;
    }
    handled = true;
  }
  return nullptr;
}

CError* CControlSurfacePointer::onMouseRelease(CAttrList& parameters)
{
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool alt = eventBool(parameters, "is-alt");
  const bool shift = eventBool(parameters, "is-shift");
  // Any release ends a freeform stroke.
  isFreeformStroke = false;
  // After a ctrl double-click reset, the release returns at once, so the base class's release does
  // not run either.
  if (isDoubleClickHandled) {
    isDoubleClickHandled = false;
    return nullptr;
  }

  // The pointer comes back over the dragged point, where it was grabbed.
  bool restore = false;
  double pos[2] = {0.0, 0.0};
  const CGlobalSettings* settings = mGlobalSettings.find();
  const CHIDInfo* record = getHIDInfo();
  double tx = 0.0;
  double ty = 0.0;
  // Outside tablet mode, with the pointer hidden during the drag and a known target, the pointer
  // is put back at the target plus the grab offset.
  if (!(settings && settings->tabletMode) && record && record->pointerHidden && getDragTargetPosition(tx, ty)) {
    pos[0] = tx + dragTargetOffset[0];
    pos[1] = ty + dragTargetOffset[1];
    restore = true;
  }
  // The sweep ends before any click handling. wasSweeping also picks the undo outcome in
  // endGesture.
  const bool wasSweeping = sweepPointCount() > 0;
  if (wasSweeping)
    if (CError* e = endSweep())
      return ZAN_ERROR_PASS(e, getFullName());

  const CDragPoint* lead = pointDrag.point(0);
  // For example, a lead offset of (0.3, 0.4) at speed 1 gives 0.5, which counts as unmoved.
  const bool unmoved = std::hypot(lead->x, lead->y) * pointDrag.speed < 1.0;
  // For a click without a drag, the selection is emptied unless the point under the pointer is
  // selected. A point just added in the simple XY mode is not reselected.
  if (!isShiftAtPress && unmoved && !isBandwidthDrag && !isDynamicsDrag) {
    const int32_t found = findDisplayPointAt(true, false, false, x, y, 1e10);
    if (found < 0 || !mSelection || !mSelection->contains(displayPoints[size_t(found)].ref))
      clearSelected(true);
    if (!(mIsSimpleXY && lastAddedPoint.isValid()))
      selectAt(false, true, false, x, y);
    const bool emptyArea = selectionArea.width < 1e-5 || selectionArea.height < 1e-5;
    // A plain click on empty space, with nothing selected before or after and no area, sets the
    // current layer's reset parameter to zeros.
    if (!alt && !isDoubleClick && !hadSelectionAtPress && emptyArea && (!mSelection || mSelection->isEmpty()) &&
        getLayerCount() > 0 && !isSnapAddPending)
      if (const CLayerData* current = getLayer(mCurrentLayer))
        if (CUIParam* reset = current->param(kParamReset))
          reset->setValue(0, -1, CParamValue{{0.0, 0.0, 0.0, 0.0}});
  }
  hadSelectionAtPress = false;

  // Without an area the pre-click selection returns. A zoom rectangle ends as plot fractions, with
  // a width or height of 1 used for an empty plot. Otherwise the area selects, and a single
  // selected point publishes its band when the readout point is gone.
  if (!isSelectionAreaOpen) {
    restorePreClickSelection();
  } else if (isZoomRectangle) {
    const double w = plotRect.width > 0.0 ? plotRect.width : 1.0;
    const double h = plotRect.height > 0.0 ? plotRect.height : 1.0;
    if (CError* e = zoomToRect(x / w, y / h))
      return ZAN_ERROR_PASS(e, getFullName());
  } else {
    selectInArea();
    if (mSelection && mSelection->entries().size() == 1 && !pointExists(mReadoutPoint))
      publishReadoutBand(mSelection->entries()[0].ref);
  }

  const int32_t found = findDisplayPointAt(true, false, false, x, y, 1e10);
  // A shift-click on empty space that moved under one pixel adds a point at the release position
  // while the layer is below its maximum.
  if (getAttrBool("is-dblclick-add-point") && !mIsSliderMode && shift && found < 0 &&
      std::hypot(x - pressPos[0], y - pressPos[1]) < 1.0 && getLayerCount() > 0) {
    int32_t count = 0;
    int32_t maximum = 0;
    if (CError* e = getPointCount(mCurrentLayer, -1, count, maximum))
      return ZAN_ERROR_PASS(e, getFullName());
    if (count < maximum)
      if (CError* e = addPoint(mCurrentLayer, false, -1, x, y))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  // endGesture runs before the base class's release.
  if (CError* e = endGesture(restore, pos, wasSweeping))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = CControlSurfaceEditing::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Works like the release but without pointer restore, click selection, zoom or point adding. The
// base class's cancel always runs.
CError* CControlSurfacePointer::onMouseCancel()
{
  isFreeformStroke = false;
  hadSelectionAtPress = false;
  if (isDoubleClickHandled) {
    isDoubleClickHandled = false;
  } else {
    const bool wasSweeping = sweepPointCount() > 0;
    if (wasSweeping)
      if (CError* e = endSweep())
        return ZAN_ERROR_PASS(e, getFullName());
    if (!isSelectionAreaOpen)
      restorePreClickSelection();
    const double nowhere[2] = {0.0, 0.0};
    if (CError* e = endGesture(false, nowhere, wasSweeping))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = CControlSurfaceEditing::onMouseCancel())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::endGesture(bool restore, const double restorePos[2], bool wasSweeping)
{
  // The count is taken before slider mode empties the selection, since it names the undo entry.
  const size_t n = mSelection ? mSelection->entries().size() : 0;
  if (mIsSliderMode)
    clearSelected(true);
  // The pointer moves back only while a point drag is active.
  if (restore && isPointDragActive)
    setMousePosLocal(restorePos[0], restorePos[1]);
  stopPointDrag();
  stopValueDrag(true);
  stopValueDrag(false);
  isButtonHeld = false;
  isShiftAtPress = false;
  isSelectionAreaOpen = false;
  isDragTargetReordered = false;
  isSnapAddPending = false;
  mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
  if (isZoomRectangle) {
    isZoomRectangle = false;
    if (CView* label = mZoomInLabel.find())
      if (CError* e = label->setAttrInt(CString("is-hidden"), 1, true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (restore)
    updateHover(restorePos[0], restorePos[1]);
  // Writes are flushed before the undo entry is closed.
  if (CError* e = loseFocus())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = flushPointWrites())
    return ZAN_ERROR_PASS(e, getFullName());
  // The sweep's temporary edits leave no entry.
  if (!wasSweeping)
    mUndoGroup.submit(CString(n < 2 ? "Control point position change" : "Control points group position change"));
  else
    mUndoGroup.reset();
  // The unhold timer ends the updates held at the press.
  unsubscribeUpdateTimer();
  if (CError* e = startUnholdTimer())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  updateBandStates();
  // After a gesture, every layer in the simple XY mode is sorted.
  if (mIsSimpleXY)
    for (int32_t i = 0; i < getLayerCount(); ++i)
      if (CError* e = sortSimpleXYPoints(i, true, -1, nullptr))
        return ZAN_ERROR_PASS(e, getFullName());
  // The selection saved at the press comes back only after a sweep.
  lastAddedPoint = CPointRef{};
  if (wasSweeping)
    restoreSelection();
  return nullptr;
}

// Zoom ---------------------------------------------------------------------------------

CError* CControlSurfacePointer::resetZoom()
{
  // Both axes go back to offset 0 and ratio 1; a missing scroller view is skipped.
  const char* const views[2] = {"scroller-base-view-x", "scroller-base-view-y-alt"};
  const char* const offsets[2] = {"offset-x", "offset-y"};
  const char* const ratios[2] = {"ratio-x", "ratio-y"};
  for (int32_t axis = 0; axis < 2; ++axis)
    if (CView* view = scrollerView(views[axis])) {
      if (CError* e = view->setAttrDouble(CString(offsets[axis]), 0.0, true))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = view->setAttrDouble(CString(ratios[axis]), 1.0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  isAutoScrolling = false;
  return nullptr;
}

CError* CControlSurfacePointer::zoomToRect(double endX, double endY)
{
  auto unit = [](double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); };
  const double a[2] = {unit(zoomAnchor[0]), unit(zoomAnchor[1])};
  const double b[2] = {unit(endX), unit(endY)};
  // Rectangles whose diagonal is under 10 px are ignored, for example 0.01 of 600 and 0.01 of 400
  // gives about 7.2 px.
  if (std::hypot((b[0] - a[0]) * plotRect.width, (b[1] - a[1]) * plotRect.height) < 10.0)
    return nullptr;
  const char* const views[2] = {"scroller-base-view-x", "scroller-base-view-y-alt"};
  const char* const minimums[2] = {"min-ratio-x", "min-ratio-y"};
  const char* const offsets[2] = {"offset-x", "offset-y"};
  const char* const ratios[2] = {"ratio-x", "ratio-y"};
  for (int32_t axis = 0; axis < 2; ++axis) {
    CView* view = scrollerView(views[axis]);
    if (!view)
      continue;
    double left = std::min(a[axis], b[axis]);
    double width = std::max(a[axis], b[axis]) - left;
    const double minimum = view->getAttrDouble(minimums[axis]);
    // For example, a span of 0.4 to 0.45 with a minimum of 0.1 becomes left 0.375 and width 0.1. A
    // left of 0.95 with width 0.1 is then pulled back to 0.9.
    if (width < minimum) {
      // Narrow rectangles grow about their centre.
      left += (width - minimum) * 0.5;
      width = minimum;
    }
    if (left < 0.0)
      left = 0.0;
    else if (left + width > 1.0)
      left = 1.0 - width;
    // The ratio is set before the offset on each axis.
    if (CError* e = view->setAttrDouble(CString(ratios[axis]), width, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = view->setAttrDouble(CString(offsets[axis]), left, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

} // namespace zan
