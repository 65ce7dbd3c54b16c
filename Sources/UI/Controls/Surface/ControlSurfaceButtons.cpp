// The right button (frequency copy, pan, freehand stroke, filter-type
// popup), the wheel, the side buttons and the popup's answer.

#include "Sources/UI/Controls/Surface/ControlSurfacePointer.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>
#include <limits>

namespace zan {

// Right button --------------------------------------------------------------------------

double CControlSurfacePointer::frequencyAt(double px)
{
  CLayerData* current = getLayer(mCurrentLayer);
  const CMinMax* range = current ? current->rangeX.find() : nullptr;
  if (!range)
    return 1.0;
  const double lo = range->getMin();
  const double hi = range->getMax();
  if (range->isLog() && (lo <= 0.0 || hi <= 0.0))
    return lo;
  double t = (px - plotRect.x) / (std::max(1.1, plotRect.width) - 1.0);
  const double k = range->getScalePower();
  if (std::fabs(k - 1.0) > (std::fabs(k) + 1.0) * kSurfaceTolerance)
    t = std::pow(t, 1.0 / k);
  return range->isLog() ? std::exp(std::log(hi / lo) * t + std::log(lo)) : lo + (hi - lo) * t;
}

CString CControlSurfacePointer::frequencyText(double frequency)
{
  // Hundredths, rounded half away from zero; what does not fit reads 0.
  const double hundredths = frequency * 100.0;
  const double limit = double(std::numeric_limits<int64_t>::max() / 2);
  const int64_t n = std::isfinite(hundredths) && std::fabs(hundredths) < limit ? std::llround(hundredths) : 0;
  return formatFixedPoint(n, 2);
}

CError* CControlSurfacePointer::copyFrequency()
{
  double px = 0.0;
  double py = 0.0;
  getMousePos(px, py, false, true);
  CClipboard::setText(frequencyText(frequencyAt(px)));
  CObject* parentObject = nullptr;
  if (CError* e = findObjectByAttr(parentObject, CString("freq-notify-parent"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (freqNotification) {
    freqNotification->releaseBridged();
    freqNotification = nullptr;
  }
  freqNotificationTimer.unlistenAll();
  CObject* made = nullptr;
  if (CError* e = parentObject->createChild(made, getAttrString("freq-notify-tag"), CString("freq-notify"), false,
                                            nullptr, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  freqNotification = made;
  CString timerName = made->getFullName();
  timerName.append(CString(".timer"));
  freqNotificationTimer.init(this, timerName, gEmptyString, nullptr, gEmptyString);
  freqNotificationTimer.listen(CString("tick"), CString("freq-notify-timer"));
  return nullptr;
}

CError* CControlSurfacePointer::onMousePressR(CAttrList& parameters)
{
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool alt = eventBool(parameters, "is-alt");
  const bool ctrl = eventBool(parameters, "is-ctrl");
  if (getAttrBool("copy-freq-to-clipboard")) {
    if (CError* e = copyFrequency())
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (CError* e = CControlSurfaceEditing::onMousePressR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (alt && getAttrBool("is-zooming-enabled")) {
    if (CError* e = pointDrag.startDrag(this, nullptr, isSlidersVertical, true, true))
      return ZAN_ERROR_PASS(e, getFullName());
    isPanning = true;
    return nullptr;
  }
  holdParamUpdates();
  if (mIsFreehandModeAllowed) {
    isPointsChanged = true;
    redraw();
    if (CError* e = startFreeformStroke(ctrl, x, y))
      return ZAN_ERROR_PASS(e, getFullName());
  } else {
    // The window routes what follows, the release too, by its own hit test.
    if (CWindowSharedData* shared = sharedData()) {
      shared->pressViewPath = CString();
      shared->captureViewPath = CString();
    }
    if (CError* e = startUnholdTimer())
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = openFilterTypePopup(x, y))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  subscribeUpdateTimer();
  relayout();
  return nullptr;
}

CError* CControlSurfacePointer::onMouseReleaseR(CAttrList& parameters)
{
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  bool ended = false;
  if (CError* e = endRightGesture(ended))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!ended)
    return nullptr;
  if (!isOverSelectedPoint(x, y) && !mIsSliderMode &&
      (!mIsFreehandModeAllowed || freeformDistance < getAttrDouble("freehand-right-button-delta"))) {
    clearSelected(false);
    for (const CDisplayPoint& d : displayPoints) {
      const CLayerData* r = getLayer(d.ref.layer);
      if (r && r->isEditable && d.ref.layer == mCurrentLayer)
        selectPoint(d.ref, true);
    }
  }
  if (CError* e = CControlSurfaceEditing::onMouseReleaseR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::onMouseCancelR()
{
  bool ended = false;
  if (CError* e = endRightGesture(ended))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!ended)
    return nullptr;
  if (CError* e = CControlSurfaceEditing::onMouseCancelR())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::endRightGesture(bool& ended)
{
  ended = false;
  if (getAttrBool("copy-freq-to-clipboard"))
    return nullptr;
  if (isPanning) {
    pointDrag.stopDrag();
    isPanning = false;
    return nullptr;
  }
  ended = true;
  if (CError* e = flushPointWrites())
    return ZAN_ERROR_PASS(e, getFullName());
  mUndoGroup.submit(CString("Control point position change"));
  editedParams.clear();
  isFreeformStroke = false;
  relayout();
  unsubscribeUpdateTimer();
  if (CError* e = startUnholdTimer())
    return ZAN_ERROR_PASS(e, getFullName());
  stopValueDrag(true);
  stopValueDrag(false);
  return nullptr;
}

// Wheel -----------------------------------------------------------------------------------

CError* CControlSurfacePointer::onMouseWheel(CAttrList& parameters)
{
  const CGlobalSettings* settings = mGlobalSettings.find();
  const double wheel = settings ? settings->mouseWheelPrecision : 0.0;
  double step = eventBool(parameters, "is-shift") ? (settings ? settings->shiftKeyPrecision : 0.0) : 1.0;
  step *= eventDouble(parameters, "delta") * wheel;
  CError* e = nullptr;
  if (!mIsSliderMode && (!mIsSimpleXY || sweepPointCount() > 0))
    e = wheelBands(step, eventBool(parameters, "is-ctrl"));
  else
    e = wheelPosition(step, eventDouble(parameters, "x"), eventDouble(parameters, "y"));
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  if (hoveredPoint.isValid())
    if (CError* r = requestExportedReadoutsUpdate())
      return ZAN_ERROR_PASS(r, getFullName());
  return nullptr;
}

CError* CControlSurfacePointer::wheelBands(double step, bool ctrl)
{
  // Idle, each wheel event is an entry of its own; during a drag it joins
  // the drag's.
  if (!isButtonHeld)
    mUndoGroup.submitAndReopen();
  const std::vector<CPointRef> affected =
      isButtonHeld ? (mSelection ? mSelection->refs() : std::vector<CPointRef>()) : std::vector<CPointRef>{hoveredPoint};
  const bool useDyn = ctrl && sweepPointCount() < 1;
  bool published = false;
  for (const CPointRef& ref : affected) {
    CPointData* p = getPointData(ref);
    if (!p)
      continue;
    const CLayerData* r = getLayer(ref.layer);
    double& value = useDyn && r->param(kParamDyn) ? p->dyn : p->bw;
    value = std::min(1.0, std::max(0.0, value + step));
    markPointForWrite(ref);
    if (CError* e = flushPointWrites())
      return ZAN_ERROR_PASS(e, getFullName());
    if (!isButtonHeld && !published) {
      published = true;
      if (ref != readoutPoint()) {
        clearSelected(false);
        publishReadoutBand(ref);
      }
    }
  }
  if (!isButtonHeld)
    mUndoGroup.submit(CString());
  return nullptr;
}

CError* CControlSurfacePointer::wheelPosition(double step, double x, double y)
{
  if (mIsSimpleXY && isButtonHeld)
    return nullptr;
  CPointRef ref;
  if (!mIsSimpleXY) {
    if (!hoveredLabel.isValid() || isButtonHeld)
      return nullptr;
    ref = hoveredLabel;
  } else {
    const int32_t found = findDisplayPointAt(true, true, false, x, y, 1e10);
    if (found < 0)
      return nullptr;
    ref = displayPoints[size_t(found)].ref;
  }
  CPointData* p = getPointData(ref);
  const CLayerData* r = getLayer(ref.layer);
  if (!p || !r->isEditable || r->isInactive || r->isPointsHidden)
    return nullptr;
  if (!isButtonHeld)
    mUndoGroup.submitAndReopen();
  if (!p->isFixedX && !mIsSimpleXY) {
    p->liveX = p->baseX + step;
    p->baseX = std::min(1.0, std::max(0.0, p->baseX + step));
  } else {
    p->liveY = p->baseY + step;
    p->baseY = std::min(1.0, std::max(0.0, p->baseY + step));
  }
  markPointForWrite(ref);
  if (CError* e = flushPointWrites())
    return ZAN_ERROR_PASS(e, getFullName());
  updateBandStates();
  if (!isButtonHeld)
    mUndoGroup.submit(CString());
  return nullptr;
}

// Side buttons, popup -----------------------------------------------------------------

CError* CControlSurfacePointer::onMouseXbuttonRelease(CAttrList& parameters)
{
  if (!pointExists(hoveredPoint))
    return nullptr;
  const CLayerData* r = getLayer(hoveredPoint.layer);
  CUIParam* mode = r->param(kParamFilterMode);
  auto* list = dynamic_cast<CValueList*>(findObject(r->filterModeValueList));
  if (!mode || !list)
    return nullptr;
  int32_t m = surfaceRound(mode->getValue(hoveredPoint.point, -1)[0]);
  const int32_t last = list->items.count() - list->fixedCount - 1;
  const int32_t button = eventInt(parameters, "xbutton", 0);
  if (button == 1)
    ++m;
  else if (button == 2)
    --m;
  if (m < 0)
    m = last;
  else if (m > last)
    m = 0;
  mUndoGroup.submitAndReopen();
  mUndoGroup.addParam(mode);
  mode->setValue(hoveredPoint.point, -1, CParamValue{{double(m), 0.0, 0.0, 0.0}});
  mUndoGroup.submit(CString());
  return nullptr;
}

CError* CControlSurfacePointer::onPopupResult(CAttrList& parameters)
{
  if (CError* e = CControlSurfaceEditing::onPopupResult(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t index = eventInt(parameters, "index", 0);
  const std::vector<CPointRef> selected = mSelection ? mSelection->refs() : std::vector<CPointRef>();
  for (const CPointRef& ref : selected) {
    const CLayerData* r = getLayer(ref.layer);
    if (!getPointData(ref) || !r)
      continue;
    auto* list = dynamic_cast<CValueList*>(findObject(r->filterModeValueList));
    if (!list)
      continue;
    const int32_t v = index - list->fixedCount;
    // The entries before the modes: "remove" two before the first, one in
    // simple-xy mode.
    if (v == (mIsSimpleXY ? -1 : -2)) {
      if (CError* e = removePoint(ref, false, -1, true, nullptr))
        return ZAN_ERROR_PASS(e, getFullName());
      return nullptr;
    }
    CUIParam* mode = r->param(kParamFilterMode);
    if (v >= 0 && mode) {
      mUndoGroup.addParam(mode);
      mode->setValue(ref.point, -1, CParamValue{{double(v), 0.0, 0.0, 0.0}});
      mUndoGroup.submit(CString());
    }
  }
  return nullptr;
}

} // namespace zan
