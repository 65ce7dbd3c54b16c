/*
 * A rotary knob bound to one element of a UI parameter through a CUIParamController. A press in
 * the inner disc starts a linear drag; a press in the ring starts a radial drag when the global
 * setting asks for one. dragStep then drives the controller and carries the display-unit change
 * since the press to the other groups and to the knobs named in "linked-knob". Releasing or
 * cancelling ends every drag. Hover runs a timed glow fade through render ticks and can create a
 * labels child.
 */
#include "Sources/UI/Controls/Knob.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/KnobLabels.h"
#include "Sources/UI/Controls/MultiChangeDisplay.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

// Relative tolerance used in the float comparisons below.
constexpr double kKnobEpsilon = 2.2204461e-16;
constexpr double kTwoPi = 6.283185307179586;

// Same as controlParamStub, with the class fixed to CKnob.
template <CError* (CKnob::*M)(CAttrList&)>
CError* knobParamStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CKnob*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

template <class F>
void CKnob::forEachLinkedKnob(F f)
{
  // Linked knobs whose target does not resolve are skipped.
  for (CTarget<CKnob*>* target : mLinkedKnobs)
    if (CKnob* k = target->find())
      f(k);
}

CKnob::CKnob() = default;
CKnob::~CKnob() = default;

CObject* CKnob::createObject()
{
  return createInPool<CKnob>();
}

void CKnob::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->attrHandlers.bind("element", &controlAttrStub<CKnob, &CKnob::attrElement>);
  CEventMap& events = record->events;
  events.bindWithParams("adjust-value", &knobParamStub<&CKnob::onAdjustValue>);
  events.bindPlain("knob-label-values-change", &controlPlainStub<CKnob, &CKnob::onKnobLabelValuesChange>);
  events.bindPlain("readout-enter", &controlPlainStub<CKnob, &CKnob::onReadoutEnter>);
  events.bindPlain("readout-exit", &controlPlainStub<CKnob, &CKnob::onReadoutExit>);
  events.bindPlain("window-render", &controlPlainStub<CKnob, &CKnob::onWindowRender>);
}

CError* CKnob::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mColorSwatch.init(this, gEmptyString, gEmptyString, nullptr, "color-swatch");
  mColorSwatch.required = 1;
  mGlobalSettings.init(this, "ui.global-settings", gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  mIsLinkInversed = getAttrBool("is-link-inversed");
  mIsKnobLabels = getAttrBool("is-knob-labels");
  mCenterX = getAttrDouble("center-x");
  mCenterY = getAttrDouble("center-y");
  mZoneStart = getAttrDouble("zone-start");
  mZoneEnd = getAttrDouble("zone-end");
  mInnerRadius = getAttrDouble("inner-radius");
  mOuterRadius = getAttrDouble("outer-radius");
  mColorIndex = getAttrInt("color-index");
  mElement = getAttrInt("element");
  mReadoutHovered = false;
  mLastMeterInvert = false;
  mLinkedDragActive = false;
  mLabelMin.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-min");
  mLabelMax.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-max");
  mLabelValues.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-values");
  mLabelValues.listen("values-changed", "knob-label-values-change");
  // Run once here, so the min and max labels have their titles before any change arrives.
  if (CError* e = onKnobLabelValuesChange())
    return ZAN_ERROR_PASS(e, getFullName());
  mIsUseKnobPointerColor = getAttrBool("is-use-knob-pointer-color");
  nameColorSlots();
  return nullptr;
}

void CKnob::nameColorSlots()
{
  CViewColors* record = colors();
  if (!record || isColorShared())
    return;
  // The swatch is looked up here, on the main thread: prepare, which
  // builds the pointer colour, may run on a worker.
  CColorSwatch* swatch = mColorSwatch.find();
  // An empty name when the swatch is missing.
  const CString& swatchName = swatch ? swatch->nameAt(mColorIndex) : gEmptyString;
  // setSlotName leaves a slot whose name is unchanged as it is.
  record->setSlotName(0, gEmptyString);
  record->setSlotName(1, "Indicator");
  // In pointer-colour mode the swatch name is kept and the cached stamp and source are reset
  // instead of naming slot 2.
  if (mIsUseKnobPointerColor) {
    mPointerColorName = swatchName;
    mPointerColorStamp = -1;
    mPointerColorSource = nullptr;
  } else {
    record->setSlotName(2, CString("/") + swatchName);
  }
  record->setSlotName(3, "/RulerLabelText");
  record->setSlotName(4, "/KnobHoverGlow");
}

CError* CKnob::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mController, CString(".ui-param-controller")))
    return ZAN_ERROR_PASS(e, getFullName());
  mMultiChangeDisplay.init(this, gEmptyString, gEmptyString, nullptr, "multichange-display");
  if (CError* e = updateDisabled())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CKnob::detach()
{
  // Render ticks stop before the view leaves its parent.
  useRender(kRenderOwn, false);
  CView::detach();
}

// Enabled state ---------------------------------------------------------------

CError* CKnob::updateDisabled()
{
  // Disabled with no element, or while the bound parameter is inactive.
  const bool disabled = mElement < 0 || (mUIParam && !mUIParam->isActive());
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CKnob::isEnabledWithAncestors() const
{
  // Any disabled ancestor disables the knob.
  for (const CViewBasePlacement* v = this; v; v = v->parentView())
    if (v->isDisabled())
      return false;
  return true;
}

// Update handler ----------------------------------------------------------------

void CKnob::performRegisterUIParam(CUIParam* param)
{
  // Only the parameter named "ui-param" binds.
  if (param && param->getName() == "ui-param")
    mUIParam = param;
}

void CKnob::onUIParamActivate(CUIParam* param)
{
  if (param == mUIParam)
    if (CError* e = updateDisabled())
      CError::printAndDestroy(e);
}

void CKnob::onUIParamDeactivate(CUIParam* param)
{
  // Deactivation takes the same path, because updateDisabled reads isActive itself.
  onUIParamActivate(param);
}

CError* CKnob::onUIParamChange(CUIParam* param, int32_t first, int32_t count)
{
  if (mElement < 0 || !param || param != mUIParam)
    return nullptr;
  // A count of 0 means all elements. Example: first 2, count 3 covers elements 2 to 4.
  if (count > 0 && (mElement < first || mElement > first + count - 1))
    return nullptr;
  const double v = param->getNormValue(mElement)[0];
  // Repaints only on a real change, within the relative tolerance.
  if (std::fabs(v - mValue) > (std::fabs(mValue) + std::fabs(v)) * kKnobEpsilon) {
    mValue = v;
    invalidate();
  }
  return nullptr;
}

CError* CKnob::attrElement(CAttrValue& value)
{
  const int32_t element = value.getString().toInt(0);
  if (element == mElement)
    return nullptr;
  mElement = element;
  if (CError* e = updateDisabled())
    return ZAN_ERROR_PASS(e, getFullName());
  // A count of 0 reloads mValue for the new element.
  if (CError* e = onUIParamChange(mUIParam, 0, 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Radial value and zones ------------------------------------------------------------

double CKnob::radialValueOfTurn(double a, double zoneStart, double zoneEnd)
{
  // Between zoneEnd and zoneStart lies the dead zone; its half nearer zoneStart gives 0, the other
  // half 1. Example: start 0.875, end 0.625, so the midpoint is 0.75; a 0.8 gives 0 and a 0.7
  // gives 1.
  if (a > zoneEnd && a < zoneStart)
    return a > (zoneStart + zoneEnd) / 2.0 ? 0.0 : 1.0;
  // The active arc wraps through 0. With the example zones, span 0.75, a 0.875 gives 0, a 0.25
  // gives 0.5 and a 0.625 gives 1.
  const double span = zoneEnd + 1.0 - zoneStart;
  if (a <= zoneEnd)
    return (a + 1.0 - zoneStart) / span;
  return (a - zoneStart) / span;
}

double CKnob::radialValue(double x, double y) const
{
  // The angle maps to a 0..1 turn. Pointing left gives 1, right gives 0.5 and straight down (y
  // grows downwards) gives 0.75.
  const double a = std::atan2(y - mCenterPxY, x - mCenterPxX) / kTwoPi + 0.5;
  return radialValueOfTurn(a, mZoneStart, mZoneEnd);
}

int32_t CKnob::pressZone(double x, double y) const
{
  const double dx = x - mCenterPxX;
  const double dy = y - mCenterPxY;
  const double d2 = dx * dx + dy * dy;
  // Zone 1 is the inner disc, 2 the ring, 0 outside the knob.
  if (d2 < mInnerRadiusPx * mInnerRadiusPx)
    return 1;
  if (d2 < mOuterRadiusPx * mOuterRadiusPx)
    return 2;
  return 0;
}

// Pointer ------------------------------------------------------------------------------

CError* CKnob::onMouseEnter()
{
  if (CError* e = CView::onMouseEnter())
    return ZAN_ERROR_PASS(e, getFullName());
  // An enabled knob resolves its links early; a disabled one drops any hover it still shows.
  if (isEnabledWithAncestors()) {
    resolveLinkedKnobs();
    return nullptr;
  }
  if (!mHovered)
    return nullptr;
  mHovered = false;
  updateFade();
  if (CError* e = updateKnobLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::onMouseExit()
{
  if (CError* e = CView::onMouseExit())
    return ZAN_ERROR_PASS(e, getFullName());
  if (mHovered) {
    mHovered = false;
    updateFade();
  }
  if (CError* e = updateKnobLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  if (isEnabledWithAncestors())
    resolveLinkedKnobs();
  return nullptr;
}

CError* CKnob::onMouseMove(CAttrList& parameters)
{
  if (CError* e = CView::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!isEnabledWithAncestors())
    return nullptr;
  const double dx = eventDouble(parameters, "x") - mCenterPxX;
  const double dy = eventDouble(parameters, "y") - mCenterPxY;
  const bool inside = dx * dx + dy * dy < mOuterRadiusPx * mOuterRadiusPx;
  // Hover stays on through a drag even outside the ring.
  const bool hovered = mDragMode != kNoDrag || inside || eventBool(parameters, "is-from-level-meter");
  if (hovered != mHovered) {
    mHovered = hovered;
    invalidate();
    updateFade();
    if (CError* e = updateKnobLabels())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (mDragMode == kNoDrag)
    return nullptr;
  if (CError* e = dragStep(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::dragStep(CAttrList& parameters)
{
  // The renderer sends the pressed button as its character code.
  const int32_t button = eventInt(parameters, "button", 0);
  const bool left = button == 'L';
  const bool right = button == 'R';
  // Fine steps come with Shift, or with the other button also held.
  const bool fine = eventBool(parameters, "is-shift") || (left && eventBool(parameters, "is-button-r")) ||
                    (right && eventBool(parameters, "is-button-l"));
  const bool link = right || eventBool(parameters, "is-ctrl");
  bool meterInvert = false;
  if (eventBool(parameters, "is-from-level-meter")) {
    const bool inverse = eventBool(parameters, "is-level-meter-inverse");
    // A vertical meter takes its inverse flag as is; a horizontal one flips it.
    meterInvert = eventBool(parameters, "is-level-meter-vertical") ? inverse : !inverse;
  }
  // The right button moves the linked knobs the other way when exactly one
  // of Ctrl at the press and "is-link-inversed" holds.
  const bool linkInvert = right && (mCtrlAtPress != mIsLinkInversed);
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool multi = mController->isMultiGroupEditing();
  // When the meter's direction flips mid-drag, the linked drags end and start again. The next call
  // then ends them once more if linking is off.
  if (meterInvert != mLastMeterInvert) {
    if (mLinkedDragActive) {
      forEachLinkedKnob([](CKnob* k) { k->endKnobDrag(); });
      mLinkedDragActive = false;
    }
    linkDrag(true, false, multi, x, y);
    mLastMeterInvert = meterInvert;
  }
  linkDrag(link, false, multi, x, y);
  if (CMultiChangeDisplay* display = mMultiChangeDisplay.find()) {
    CError* failure = nullptr;
    forEachLinkedKnob([&](CKnob* k) {
      if (!failure)
        failure = k->showMultiChangeDisplay(display->isShown() && mLinkedDragActive);
    });
    if (failure)
      return ZAN_ERROR_PASS(failure, getFullName());
  }
  if (mDragMode == kRadialDrag)
    mController->setValue(radialValue(x, y));
  else
    mController->drag(fine, meterInvert, !mLinkedDragActive);
  // The change since the press, in display units, for the current group.
  double delta = getDisplayDelta();
  // While several groups are edited, every group in the start record moves by the same delta.
  if (mController->isMultiGroupEditing())
    applyDisplayDelta(delta);
  if (mLinkedDragActive && !mLinkedKnobs.isEmpty()) {
    if (linkInvert)
      delta = -delta;
    forEachLinkedKnob([&](CKnob* k) {
      // Each linked parameter joins this controller's gesture.
      mController->addParamToGesture(k->uiParam());
      k->applyDisplayDelta(delta);
    });
  }
  if (CError* e = refreshMultiChangeDisplay())
    return ZAN_ERROR_PASS(e, getFullName());
  // The first failure is kept and the remaining knobs are skipped.
  CError* failure = nullptr;
  forEachLinkedKnob([&](CKnob* k) {
    if (!failure)
      failure = k->refreshMultiChangeDisplay();
  });
  if (failure)
    return ZAN_ERROR_PASS(failure, getFullName());
  return nullptr;
}

// Press, release, wheel ---------------------------------------------------------------

CError* CKnob::onMousePress(CAttrList& parameters)
{
  if (CError* e = CView::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return press(parameters, false);
}

CError* CKnob::onMousePressR(CAttrList& parameters)
{
  if (CError* e = CView::onMousePressR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return press(parameters, true);
}

CError* CKnob::press(CAttrList& parameters, bool rightButton)
{
  if (!isEnabledWithAncestors())
    return nullptr;
  mCtrlAtPress = eventBool(parameters, "is-ctrl");
  bool alt = eventBool(parameters, "is-alt");
  // A parameter kept once for all groups has nothing to edit across them.
  if (alt && mUIParam && mUIParam->isActive() && mUIParam->getBridge() && mUIParam->getBridge()->isSingleGroup())
    alt = false;
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool doubleClick = eventBool(parameters, "is-double-click");
  const bool fromMeter = eventBool(parameters, "is-from-level-meter");
  const bool meterVertical = eventBool(parameters, "is-level-meter-vertical");
  const bool link = rightButton || mCtrlAtPress;
  const int32_t zone = pressZone(x, y);
  // Meter drags are always linear.
  if (zone == 1 || fromMeter) {
    beginKnobDrag(true, doubleClick, alt, nullptr, fromMeter, meterVertical, x, y);
    linkDrag(link, doubleClick, alt, x, y);
  } else if (zone == 2) {
    beginKnobDrag(false, doubleClick, alt, nullptr, false, meterVertical, x, y);
    linkDrag(link, doubleClick, alt, x, y);
  }
  if (CError* e = showMultiChangeDisplay(alt))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = refreshMultiChangeDisplay())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::onMouseRelease(CAttrList& parameters)
{
  if (CError* e = CView::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return release();
}

CError* CKnob::onMouseReleaseR(CAttrList& parameters)
{
  if (CError* e = CView::onMouseReleaseR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return release();
}

CError* CKnob::onMouseCancel()
{
  if (CError* e = CView::onMouseCancel())
    return ZAN_ERROR_PASS(e, getFullName());
  return release();
}

CError* CKnob::onMouseCancelR()
{
  if (CError* e = CView::onMouseCancelR())
    return ZAN_ERROR_PASS(e, getFullName());
  return release();
}

CError* CKnob::release()
{
  // Even a knob disabled during its drag closes the drag, so the gesture
  // and the hidden pointer do not stay behind.
  endKnobDrag();
  // The first failure is returned; any later ones are printed and destroyed.
  CError* failure = showMultiChangeDisplay(false);
  forEachLinkedKnob([&](CKnob* k) {
    if (CError* e = k->showMultiChangeDisplay(false)) {
      if (failure)
        CError::printAndDestroy(e);
      else
        failure = e;
    }
  });
  if (failure)
    return ZAN_ERROR_PASS(failure, getFullName());
  return nullptr;
}

CError* CKnob::onMouseWheel(CAttrList& parameters)
{
  if (CError* e = CView::onMouseWheel(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!isEnabledWithAncestors() || mElement < 0 || !mController)
    return nullptr;
  const bool fine = eventBool(parameters, "is-shift");
  const double delta = eventDouble(parameters, "delta");
  // A NaN wheel delta is ignored.
  if (std::isnan(delta))
    return nullptr;
  mController->wheel(uint32_t(mElement), 1, fine, delta);
  resolveLinkedKnobs();
  // With Ctrl held, every resolved linked knob steps by the same wheel delta.
  if (eventBool(parameters, "is-ctrl"))
    forEachLinkedKnob([&](CKnob* k) {
      // Each linked knob steps its own element.
      if (k->controller() && k->element() >= 0)
        k->controller()->wheel(uint32_t(k->element()), 1, fine, delta);
    });
  return nullptr;
}

// Drags ---------------------------------------------------------------------------------

void CKnob::beginKnobDrag(bool linearZone, bool doubleClick, bool alt, CKnob* master, bool fromMeter,
                          bool meterVertical, double x, double y)
{
  // A linked knob started by a master skips its own enabled check.
  if ((!master && !isEnabledWithAncestors()) || mElement < 0 || !mController)
    return;
  if (doubleClick) {
    // A double-click resets the element instead of starting a drag.
    mController->resetElements(uint32_t(mElement), 1);
  } else {
    // Without Alt only the current group is recorded.
    collectValues(mStartRecord, !alt);
    CGlobalSettings* settings = mGlobalSettings.find();
    if (!linearZone && settings && settings->radialKnobMode) {
      mDragMode = kRadialDrag;
      mController->startDrag(CUIParamController::kSet, uint32_t(mElement), 1, nullptr, fromMeter, meterVertical);
      mController->setValue(radialValue(x, y));
    } else {
      mDragMode = kLinearDrag;
      const CLayoutRect& r = area()->totalRect();
      // Start position kept for endKnobDrag.
      mDragStartX = r.x;
      mDragStartY = r.y;
      // A linked knob's drag follows its master's controller.
      mController->startDrag(CUIParamController::kShift, uint32_t(mElement), 1,
                             master ? master->controller() : nullptr, fromMeter, meterVertical);
    }
  }
  mLinkedDragActive = false;
  mLastMeterInvert = false;
  resolveLinkedKnobs();
}

void CKnob::endKnobDrag()
{
  mDragMode = kNoDrag;
  if (mController) {
    // A knob that moved during the drag gets the pointer back on the same
    // spot of itself.
    const CLayoutRect& r = area()->totalRect();
    CDragInfo& info = mController->dragInfo();
    // Example: a knob that moved 10 pixels right during the drag calls moveStart(10, 0).
    info.moveStart(r.x - mDragStartX, r.y - mDragStartY);
    mController->endDrag();
  }
  // Reloads mValue from the parameter once the drag is over.
  if (CError* e = onUIParamChange(mUIParam, 0, 0))
    CError::printAndDestroy(e);
  if (mLinkedDragActive) {
    forEachLinkedKnob([](CKnob* k) { k->endKnobDrag(); });
    mLinkedDragActive = false;
    mLastMeterInvert = false;
  }
}

void CKnob::linkDrag(bool start, bool doubleClick, bool alt, double x, double y)
{
  if (start && !mLinkedDragActive) {
    mLinkedDragActive = true;
    // The start record is taken again, so the linked delta counts from this moment.
    collectValues(mStartRecord, !alt);
    const bool linear = mDragMode == kLinearDrag;
    forEachLinkedKnob([&](CKnob* k) { k->beginKnobDrag(linear, doubleClick, alt, this, false, false, x, y); });
  } else if (!start && mLinkedDragActive) {
    forEachLinkedKnob([](CKnob* k) { k->endKnobDrag(); });
    mLinkedDragActive = false;
  }
}

void CKnob::resolveLinkedKnobs()
{
  // Resolved once; while no names resolve into targets, the attribute is read again on the next
  // call.
  if (!mLinkedKnobs.isEmpty())
    return;
  CStringArray names;
  getAttrString("linked-knob").split(names, ' ', true, true);
  const CString own = getFullName();
  for (const CString* name : names) {
    // A plain name is a sibling of the view holding this knob; a path
    // ('.', '^' or '/' first) is taken from that view.
    const int32_t first = name->unitAt(0);
    // Example: "gain" becomes "^gain.knob-base".
    CString path(first == '.' || first == '^' || first == '/' ? "" : "^");
    path.append(*name);
    path.append(".knob-base");
    const CString full = parent ? parent->makeFullName(path) : path;
    // The knob never links to itself.
    if (full == own)
      continue;
    CTarget<CKnob*>* target = mLinkedKnobs.addNew();
    target->init(this, full, gEmptyString, nullptr, gEmptyString);
    target->required = 1;
  }
}

// Multi-change display -------------------------------------------------------------------

CError* CKnob::showMultiChangeDisplay(bool on)
{
  CMultiChangeDisplay* display = mMultiChangeDisplay.find();
  if (!display)
    return nullptr;
  if (on) {
    CGlobalSettings* settings = mGlobalSettings.find();
    // Placed higher (-62) when knob labels are on, otherwise -50.
    if (CError* e = display->setAttrInt("offset-y", settings && settings->showKnobLabels ? -62 : -50, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = display->show(on))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::refreshMultiChangeDisplay()
{
  if (CMultiChangeDisplay* display = mMultiChangeDisplay.find())
    if (CError* e = display->refresh())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::onReadoutEnter()
{
  mReadoutHovered = true;
  updateFade();
  if (CError* e = updateKnobLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::onReadoutExit()
{
  mReadoutHovered = false;
  updateFade();
  if (CError* e = updateKnobLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnob::onWindowRender()
{
  if (mFading)
    updateFade();
  return nullptr;
}

// Hover glow ---------------------------------------------------------------------------

void CKnob::updateFade()
{
  const bool show = mHovered && !mReadoutHovered;
  const double target = show ? 1.0 : 0.0;
  const double now = getTime();
  // A negative start marks the first fade.
  if (show != mFadeTarget || mFadeStart < 0.0) {
    mFadeTarget = show;
    // A fade that turns midway goes on from the level it reached.
    mFadeStart = now - kFadeSeconds * (1.0 - std::fabs(target - mFadeLevel));
  }
  double t = (now - mFadeStart) / kFadeSeconds;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  mFadeLevel = show ? t : 1.0 - t;
  invalidate();
  // Render ticks stay on until t reaches 1.
  mFading = std::fabs(t - 1.0) > (std::fabs(t) + 1.0) * kKnobEpsilon;
  useRender(kRenderOwn, mFading);
}

CError* CKnob::onRenderTick()
{
  if (CError* e = CView::onRenderTick())
    return ZAN_ERROR_PASS(e, getFullName());
  if (usesRender(kRenderOwn))
    if (CError* e = onWindowRender())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Labels -------------------------------------------------------------------------------

CError* CKnob::updateKnobLabels()
{
  // Leaving hover or being disabled releases the labels child.
  if ((!mHovered && !mReadoutHovered) || !isEnabledWithAncestors()) {
    if (mKnobLabels)
      mKnobLabels->releaseBridged();
    mKnobLabels = nullptr;
    mLabelsShown = false;
    return nullptr;
  }
  CGlobalSettings* settings = mGlobalSettings.find();
  // The labels are placed once per hover.
  if (!mIsKnobLabels || mLabelsShown || !settings || !settings->showKnobLabels)
    return nullptr;
  if (!mKnobLabels) {
    CAttrList attrs;
    attrs.findOrInsert("bridge")->value.setText(getAttrString("bridge"));
    attrs.findOrInsert("group-selector")->value.setText(getAttrString("group-selector"));
    attrs.findOrInsert("knob-label-count")->value.setInt(getAttrInt("knob-label-count"));
    if (CError* e = createChild(mKnobLabels, getAttrString("knob-labels-tag"), "knob-labels", true, nullptr, &attrs)) {
      mKnobLabels = nullptr;
      return ZAN_ERROR_PASS(e, getFullName());
    }
    if (CError* e = updateLayout())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // Whole pixels, so the labels' picture lands on the knob's own grid.
  const CLayoutRect& knob = area()->totalRect();
  const CLayoutRect& labels = mKnobLabels->area()->totalRect();
  // Rounding to 1/128 first absorbs float error. Example: 10.499 becomes 10.5 and then 11, where a
  // single rounding would give 10.
  auto snap = [](double v) { return roundHalfAway(roundHalfAway(v * 128.0) / 128.0); };
  const double x = snap(knob.x + (knob.width - labels.width) / 2.0);
  const double y = snap(knob.y + (knob.height - labels.height) / 2.0);
  mKnobLabels->area()->setOuterBorderLeft(x - knob.x);
  mKnobLabels->area()->setOuterBorderTop(y - knob.y);
  if (CError* e = mKnobLabels->setState("show", false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = mKnobLabels->onScaleValuesChange())
    return ZAN_ERROR_PASS(e, getFullName());
  mLabelsShown = true;
  return nullptr;
}

CError* CKnob::onKnobLabelValuesChange()
{
  CValueList* list = mLabelValues.find();
  CView* low = mLabelMin.find();
  CView* high = mLabelMax.find();
  // The label values must hold exactly two titles: min, then max.
  if (!list || !low || !high || list->titles.count() != 2)
    return nullptr;
  if (CError* e = low->setAttrString("title", list->titles[0], true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = high->setAttrString("title", list->titles[1], true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Values in display units -----------------------------------------------------------------

double CKnob::displayValueOf(int32_t group)
{
  return mUIParam->normToDisplay(0, mUIParam->getNormValue(mElement, group)[0]);
}

void CKnob::collectValues(CKnobValueRecord& record, bool currentOnly)
{
  record.clear();
  if (!mUIParam || mElement < 0 || !mUIParam->getGroupSelector() || !mUIParam->isActive())
    return;
  CParamGroupSelector* selector = mUIParam->getGroupSelector();
  // All-channel mode, when the bridge's first value is at least 0.5, records every active group.
  if (!currentOnly && !getAttrString("show-all-channels-bridge").isEmpty()) {
    CParamBridge* bridge = nullptr;
    if (CError* e = findObjectByAttr(bridge, "show-all-channels-bridge", false))
      CError::printAndDestroy(e);
    CParamValue all;
    if (bridge && bridge->getValues(0, 0, all) >= 0 && all[0] >= 0.5) {
      CArray<int32_t> groups;
      selector->getActiveGroups(groups);
      for (int32_t g : groups) {
        // editGroups holds no duplicates; the entry lists stay parallel.
        if (record.editGroups.indexOf(g) < 0)
          record.editGroups.add(g);
        record.entryGroups.add(g);
        record.entryValues.add(displayValueOf(g));
      }
      return;
    }
  }
  const int32_t g = selector->getGroupIndex();
  record.entryGroups.add(g);
  record.entryValues.add(displayValueOf(g));
}

void CKnob::applyValues(const CKnobValueRecord& record, bool nested)
{
  if (!mUIParam || mElement < 0 || !mUIParam->isActive())
    return;
  if (!nested) {
    CArray<int32_t> groups;
    for (int32_t g : record.editGroups)
      groups.add(g);
    // An empty group list passes nullptr.
    mUIParam->beginEdit(false, -1, groups.isEmpty() ? nullptr : &groups, false);
  }
  for (int32_t i = 0; i < record.entryGroups.count(); ++i) {
    CParamValue v;
    v[0] = mUIParam->displayToNorm(0, record.entryValues[i]);
    mUIParam->setNormValue(mElement, record.entryGroups[i], v);
  }
  if (!nested)
    mUIParam->endEdit(false);
}

double CKnob::getDisplayDelta()
{
  if (!mUIParam || !mUIParam->isActive() || !mUIParam->getGroupSelector())
    return 0.0;
  CKnobValueRecord fresh;
  collectValues(fresh, false);
  const int32_t g = mUIParam->getGroupSelector()->getGroupIndex();
  const int32_t before = mStartRecord.entryGroups.indexOf(g);
  const int32_t now = fresh.entryGroups.indexOf(g);
  if (before < 0 || now < 0)
    return 0.0;
  // Example: 3 at the press and 5 now gives 2.
  return fresh.entryValues[now] - mStartRecord.entryValues[before];
}

void CKnob::applyDisplayDelta(double delta)
{
  if (!mUIParam || mElement < 0 || !mUIParam->isActive())
    return;
  for (int32_t i = 0; i < mStartRecord.entryGroups.count(); ++i) {
    CParamValue v;
    // Each group starts from its own recorded value. Example: 3 and -1 with delta 2 become 5 and
    // 1.
    v[0] = mUIParam->displayToNorm(0, mStartRecord.entryValues[i] + delta);
    mUIParam->setNormValue(mElement, mStartRecord.entryGroups[i], v);
  }
}

CError* CKnob::onAdjustValue(CAttrList& parameters)
{
  auto* node = parameters.find("delta");
  if (!node || !isEnabledWithAncestors() || !mUIParam || !mUIParam->isActive())
    return nullptr;
  const double delta = node->value.getDouble();
  // Rejects zero, NaN and infinite deltas.
  if (!(std::fabs(delta) * kKnobEpsilon < std::fabs(delta)))
    return nullptr;
  CKnobValueRecord record;
  collectValues(record, false);
  for (double& v : record.entryValues)
    v -= delta;
  applyValues(record, false);
  return nullptr;
}

} // namespace zan
