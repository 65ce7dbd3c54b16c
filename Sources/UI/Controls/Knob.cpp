#include "Sources/UI/Controls/Knob.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/KnobLabels.h"
#include "Sources/UI/GlobalSettings.h"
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

constexpr double kEpsilon = 2.2204461e-16;
constexpr double kTwoPi = 6.283185307179586;

template <CError* (CKnob::*M)(CAttrList&)>
CError* knobParamStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CKnob*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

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
  mLabelMin.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-min");
  mLabelMax.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-max");
  mLabelValues.init(this, gEmptyString, gEmptyString, nullptr, "knob-path-label-values");
  mLabelValues.listen("values-changed", "knob-label-values-change");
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
  // setSlotName leaves a slot whose name is unchanged as it is.
  record->setSlotName(0, gEmptyString);
  record->setSlotName(1, "Indicator");
  if (!mIsUseKnobPointerColor) {
    CColorSwatch* swatch = mColorSwatch.find();
    record->setSlotName(2, CString("/") + (swatch ? swatch->nameAt(mColorIndex) : gEmptyString));
  }
  record->setSlotName(3, "/RulerLabelText");
  record->setSlotName(4, "/KnobHoverGlow");
}

CError* CKnob::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateDisabled())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CKnob::detach()
{
  setRenderListening(false);
  CView::detach();
}

// Enabled state ---------------------------------------------------------------

CError* CKnob::updateDisabled()
{
  const bool disabled = mElement < 0 || (mUIParam && !mUIParam->isActive());
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CKnob::isEnabledWithAncestors() const
{
  for (const CViewBasePlacement* v = this; v; v = v->parentView())
    if (v->isDisabled())
      return false;
  return true;
}

// Update handler ----------------------------------------------------------------

void CKnob::performRegisterUIParam(CUIParam* param)
{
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
  onUIParamActivate(param);
}

CError* CKnob::onUIParamChange(CUIParam* param, int32_t first, int32_t count)
{
  if (mElement < 0 || !param || param != mUIParam)
    return nullptr;
  if (count > 0 && (mElement < first || mElement > first + count - 1))
    return nullptr;
  const double v = param->getNormValue(mElement)[0];
  if (std::fabs(v - mValue) > (std::fabs(mValue) + std::fabs(v)) * kEpsilon) {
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
  if (CError* e = onUIParamChange(mUIParam, 0, 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Radial value and zones ------------------------------------------------------------

double CKnob::radialValueOfTurn(double a, double zoneStart, double zoneEnd)
{
  if (a > zoneEnd && a < zoneStart)
    return a > (zoneStart + zoneEnd) / 2.0 ? 0.0 : 1.0;
  const double span = zoneEnd + 1.0 - zoneStart;
  if (a <= zoneEnd)
    return (a + 1.0 - zoneStart) / span;
  return (a - zoneStart) / span;
}

double CKnob::radialValue(double x, double y) const
{
  const double a = std::atan2(y - mCenterPxY, x - mCenterPxX) / kTwoPi + 0.5;
  return radialValueOfTurn(a, mZoneStart, mZoneEnd);
}

int32_t CKnob::pressZone(double x, double y) const
{
  const double dx = x - mCenterPxX;
  const double dy = y - mCenterPxY;
  const double d2 = dx * dx + dy * dy;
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
  if (isEnabledWithAncestors() || !mHovered)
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
  const bool hovered = inside || eventBool(parameters, "is-from-level-meter");
  if (hovered != mHovered) {
    mHovered = hovered;
    invalidate();
    updateFade();
    if (CError* e = updateKnobLabels())
      return ZAN_ERROR_PASS(e, getFullName());
  }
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
  if (show != mFadeTarget || mFadeStart < 0.0) {
    mFadeTarget = show;
    // A fade that turns midway goes on from the level it reached.
    mFadeStart = now - kFadeSeconds * (1.0 - std::fabs(target - mFadeLevel));
  }
  double t = (now - mFadeStart) / kFadeSeconds;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  mFadeLevel = show ? t : 1.0 - t;
  invalidate();
  mFading = std::fabs(t - 1.0) > (std::fabs(t) + 1.0) * kEpsilon;
  setRenderListening(mFading);
}

void CKnob::setRenderListening(bool on)
{
  if (on == mRenderListening)
    return;
  if (on) {
    CViewBasePlacement* root = rootView();
    if (!root)
      return;
    mRenderSender = root->makeFullName(root->getAttrString("window"));
    listenObject(mRenderSender, "render", "window-render");
  } else {
    unlistenObject(mRenderSender, "render");
  }
  mRenderListening = on;
}

// Labels -------------------------------------------------------------------------------

CError* CKnob::updateKnobLabels()
{
  if ((!mHovered && !mReadoutHovered) || !isEnabledWithAncestors()) {
    if (mKnobLabels)
      mKnobLabels->releaseBridged();
    mKnobLabels = nullptr;
    mLabelsShown = false;
    return nullptr;
  }
  CGlobalSettings* settings = mGlobalSettings.find();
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
  if (!currentOnly && !getAttrString("show-all-channels-bridge").isEmpty()) {
    CParamBridge* bridge = nullptr;
    if (CError* e = findObjectByAttr(bridge, "show-all-channels-bridge", false))
      CError::printAndDestroy(e);
    CParamValue all;
    if (bridge && bridge->getValues(0, 0, all) >= 0 && all[0] >= 0.5) {
      CArray<int32_t> groups;
      selector->getActiveGroups(groups);
      for (int32_t g : groups) {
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
  return fresh.entryValues[now] - mStartRecord.entryValues[before];
}

void CKnob::applyDisplayDelta(double delta)
{
  if (!mUIParam || mElement < 0 || !mUIParam->isActive())
    return;
  for (int32_t i = 0; i < mStartRecord.entryGroups.count(); ++i) {
    CParamValue v;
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
  if (!(std::fabs(delta) * kEpsilon < std::fabs(delta)))
    return nullptr;
  CKnobValueRecord record;
  collectValues(record, false);
  for (double& v : record.entryValues)
    v -= delta;
  applyValues(record, false);
  return nullptr;
}

} // namespace zan
