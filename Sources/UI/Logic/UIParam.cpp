// The UI parameter's binding, events and readers; its writers are in
// UIParamEdit.cpp.

#include "Sources/UI/Logic/UIParam.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cmath>

namespace zan {

namespace {

// These names serve both as the events listened for on the bridge or group selector and as the
// names the handlers are bound under.
const CString kParamChange("param-change");
const CString kParamGroupChange("group-change");

// Adapts a member handler to the class table's free-function signature by casting the object, and
// passes errors on with an empty name.
template <CError* (CUIParam::*M)(CAttrValue&)>
CError* uiParamAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CUIParam*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CUIParam::*M)(CAttrList&)>
CError* uiParamEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CUIParam*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CUIParam::createObject()
{
  return createInPool<CUIParam>();
}

void CUIParam::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("bridge", &uiParamAttrStub<&CUIParam::attrBridge>);
  record->attrHandlers.bind("element", &uiParamAttrStub<&CUIParam::attrElement>);
  record->attrHandlers.bind("shared-attribute-value", &uiParamAttrStub<&CUIParam::attrSharedAttributeValue>);
  record->events.bindWithParams(kParamGroupChange, &uiParamEventStub<&CUIParam::onGroupChange>);
  record->events.bindWithParams(kParamChange, &uiParamEventStub<&CUIParam::onParamChange>);
}

// Binding ---------------------------------------------------------------------------

CError* CUIParam::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The flags and simple bounds are read before the parent is checked. Without "is-simple-attr"
  // the bounds stay 0 and 1.
  mIsUpdateOnAnyGroup = getAttrBool("is-update-on-any-group") ? 1 : 0;
  mIsSimpleAttr = getAttrBool("is-simple-attr") ? 1 : 0;
  mSimpleMin = mIsSimpleAttr ? getAttrDouble("simple-min-value") : 0.0;
  mSimpleMax = mIsSimpleAttr ? getAttrDouble("simple-max-value") : 1.0;
  // The parent must implement CUIParamUpdateHandler, or init fails and no source is bound.
  mHandler = parent ? dynamic_cast<CUIParamUpdateHandler*>(parent) : nullptr;
  if (!mHandler)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CUIParam_init_InvalidParent Parent object does not support ui-param.");

  const CString sharedPath = getAttrString("shared-attribute");
  // A shared attribute takes precedence: no bridge or group selector is bound, the parameter
  // counts as active, and it is registered and reported activated before init returns.
  if (!sharedPath.isEmpty()) {
    mSharedAttribute = dynamic_cast<CSharedAttribute*>(findObject(sharedPath));
    if (!mSharedAttribute)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CUIParam_init_NoSharedAttribute Invalid parameter shared attribute '%1'.",
                           sharedPath);
    mActive = 1;
    if (CError* e = mHandler->registerUIParam(this))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = mHandler->notifyUIParamActivated(this))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }

  // The pointer is reset on an error, so no half-bound bridge remains. Without a bridge the
  // parameter starts inactive.
  if (CError* e = findObjectByAttr(mBridge, "bridge", false)) {
    mBridge = nullptr;
    return ZAN_ERROR_PASS(e, getFullName());
  }
  mElementOffset = getAttrInt("element");
  mActive = mBridge ? 1 : 0;

  bool isNumber = false;
  // A numeric "group-selector" fixes the group (for example "2" gives group 2). Otherwise a
  // selector found at that path supplies its index and its "group-change" is followed, and with
  // neither the group is 0.
  const int32_t number = getAttrString("group-selector").toInt(0, &isNumber);
  if (isNumber) {
    mGroup = number;
  } else {
    if (CError* e = findObjectByAttr(mGroupSelector, "group-selector", false)) {
      mGroupSelector = nullptr;
      return ZAN_ERROR_PASS(e, getFullName());
    }
    if (mGroupSelector) {
      mGroup = mGroupSelector->getGroupIndex();
      listenObject(mGroupSelector->getFullName(), kParamGroupChange, kParamGroupChange);
    } else {
      mGroup = 0;
    }
  }

  // The handler learns of the parameter before any activity report, so that report can find it.
  if (CError* e = mHandler->registerUIParam(this))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mBridge) {
    // Here activity depends only on the bridge having a description; isActive later also requires
    // a non-negative "element".
    mActive = mBridge->hasInfo() ? 1 : 0;
    if (CError* e = reportActivity())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Follows the bridge only once the children are initialised, then delivers one change of
// everything, (0, 0), before raising "ui-param-ready".
CError* CUIParam::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (mBridge)
    listenObject(mBridge->getFullName(), kParamChange, kParamChange);
  if (CError* e = deliverAll())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged("ui-param-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParam::reportActivity()
{
  if (!mHandler)
    return nullptr;
  return mActive ? mHandler->notifyUIParamActivated(this) : mHandler->notifyUIParamDeactivated(this);
}

CError* CUIParam::deliverAll()
{
  return mHandler ? mHandler->handleUIParam(this, 0, 0) : nullptr;
}

CError* CUIParam::deliverAllOrDefer()
{
  // -1 records a pending change of everything, which the flush delivers as one whole change.
  if (!mDeferNotifications)
    return deliverAll();
  deferElement(-1);
  return nullptr;
}

// Shared attribute first, then bridge, then the simple flag. A flip is reported to the handler,
// and since a bool is returned, a report error is printed and destroyed here.
bool CUIParam::isActive()
{
  bool now = false;
  if (mSharedAttribute)
    now = true;
  else if (mBridge)
    now = mElementOffset >= 0 && mBridge->hasInfo();
  else
    now = mIsSimpleAttr != 0;
  if (now != (mActive != 0)) {
    mActive = now ? 1 : 0;
    CError::printAndDestroy(reportActivity());
  }
  return now;
}

// Handlers --------------------------------------------------------------------------

CError* CUIParam::attrBridge(CAttrValue&)
{
  // During loading init binds the bridge.
  if (initState < kChildsDone)
    return nullptr;
  // The old bridge is no longer followed before rebinding, so its changes stop arriving. The new
  // one is followed only after the activity report and the full delivery.
  if (mBridge)
    unlistenObject(mBridge->getFullName(), kParamChange);
  mBridge = nullptr;
  if (CError* e = findObjectByAttr(mBridge, "bridge", false)) {
    mBridge = nullptr;
    return ZAN_ERROR_PASS(e, getFullName());
  }
  mActive = mBridge && mBridge->hasInfo() ? 1 : 0;
  if (CError* e = reportActivity())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = deliverAll())
    return ZAN_ERROR_PASS(e, getFullName());
  if (mBridge)
    listenObject(mBridge->getFullName(), kParamChange, kParamChange);
  return nullptr;
}

CError* CUIParam::attrElement(CAttrValue& value)
{
  const int32_t offset = value.getInt();
  // An unchanged offset delivers nothing.
  if (offset == mElementOffset)
    return nullptr;
  mElementOffset = offset;
  if (CError* e = deliverAll())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParam::attrSharedAttributeValue(CAttrValue& value)
{
  const CString& text = value.getString();
  // Booleans become "0" and "1" so that attrNumber reads them as numbers.
  if (text == "false")
    mValueText = CString("0");
  else if (text == "true")
    mValueText = CString("1");
  else
    mValueText = text;
  if (CError* e = deliverAllOrDefer())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParam::onGroupChange(CAttrList& parameters)
{
  // A missing index gives -1, and an index equal to the current group changes nothing.
  const int32_t index = eventInt(parameters, "index", -1);
  if (index == mGroup)
    return nullptr;
  mGroup = index;
  // Called for its side effect of reporting an activity flip before the change is delivered.
  isActive();
  if (CError* e = deliverAllOrDefer())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParam::onParamChange(CAttrList& parameters)
{
  const int32_t group = eventInt(parameters, "group", 0);
  // Accepted for a whole-storage change, the own group, "is-update-on-any-group", or a bridge with
  // a single group.
  const bool accepted = group == int32_t(CAudioParamValueSet::kWholeStorage) || group == mGroup ||
                        mIsUpdateOnAnyGroup || (mBridge && mBridge->isSingleGroup());
  if (!accepted)
    return nullptr;
  isActive();
  const int32_t first = eventInt(parameters, "element-offset", 0);
  // A replacing change gets count 0, a change of everything. Example: offset 4 and count 3 defer
  // elements 4, 5 and 6. The 64-bit loop keeps first + count from overflowing.
  const int32_t count = eventBool(parameters, "is-replacing") ? 0 : eventInt(parameters, "element-count", 0);
  if (mDeferNotifications) {
    if (count <= 0)
      deferElement(-1);
    else
      for (int64_t e = first; e < int64_t(first) + count; ++e)
        deferElement(int32_t(e));
    return nullptr;
  }
  if (mHandler)
    if (CError* e = mHandler->handleUIParam(this, first, count))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The flag is cleared first. A pending -1 gives one full delivery. Otherwise keys that follow each
// other by one in iteration order form a run: keys 2, 3, 4, 7 deliver (2, 3) and then (7, 1). On
// an error the rest is not delivered and the keys stay recorded.
CError* CUIParam::flushPendingUpdates()
{
  if (!mDeferNotifications)
    return nullptr;
  mDeferNotifications = 0;
  if (mPendingElements.find(-1)) {
    if (CError* e = deliverAll())
      return ZAN_ERROR_PASS(e, getFullName());
    mPendingElements.clear();
    return nullptr;
  }
  auto* node = mPendingElements.first();
  while (node) {
    const int32_t start = node->key;
    int32_t length = 1;
    node = CMap<int32_t, uint8_t>::next(node);
    while (node && int64_t(node->key) == int64_t(start) + length) {
      ++length;
      node = CMap<int32_t, uint8_t>::next(node);
    }
    if (mHandler)
      if (CError* e = mHandler->handleUIParam(this, start, length))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  mPendingElements.clear();
  return nullptr;
}

// Reading ---------------------------------------------------------------------------

double CUIParam::attrNumber() const
{
  // Text that is not a number reads as 0.
  bool ok = false;
  const double v = parseDouble(mValueText, &ok);
  return ok ? v : 0.0;
}

double CUIParam::normaliseAttr(double v) const
{
  if (!mIsSimpleAttr)
    return v;
  // The test holds for any nonzero finite span, so a zero span gives 0. Example: min 0 and max 10
  // map 5 to 0.5, 12 to 1 and -3 to 0. A NaN result also gives 0 through the negated comparison.
  const double span = mSimpleMax - mSimpleMin;
  double n = 0.0;
  if (std::fabs(span) * 2.220446049250313e-16 < std::fabs(span))
    n = (v - mSimpleMin) / span;
  if (!(n > 0.0))
    return 0.0;
  return n > 1.0 ? 1.0 : n;
}

CParamValue CUIParam::getValue(int32_t element, int32_t group)
{
  CParamValue out;
  // An attribute source fills only component 0, with the raw number; getNormValue fills it with
  // the number scaled to 0..1.
  if (readsAttribute()) {
    out[0] = attrNumber();
    return out;
  }
  // While inactive, out is returned as constructed.
  if (mBridge && isActive())
    mBridge->getValues(groupOf(group), shifted(element), out);
  return out;
}

CParamValue CUIParam::getNormValue(int32_t element, int32_t group)
{
  CParamValue out;
  if (readsAttribute()) {
    out[0] = normaliseAttr(attrNumber());
    return out;
  }
  if (mBridge && isActive())
    mBridge->getNormValues(groupOf(group), shifted(element), out);
  return out;
}

void CUIParam::getValueText(int32_t element, CString& out, int32_t mode, int32_t group, int32_t component)
{
  if (readsAttribute()) {
    out = mValueText;
    return;
  }
  out = CString();
  if (mBridge && isActive())
    mBridge->formatValue(groupOf(group), shifted(element), component, out, mode);
}

// Uses the current group rather than an argument, and returns null for an element outside the
// bridge's element count.
const CByteBuffer* CUIParam::getValueData(int32_t element, int32_t component)
{
  if (!mBridge || !isActive())
    return nullptr;
  const int32_t e = shifted(element);
  if (e < 0 || e >= mBridge->getElementCount(mGroup))
    return nullptr;
  return &mBridge->getValueData(mGroup, e, component);
}

double CUIParam::getMinValue(int32_t component)
{
  if (readsAttribute() || !mBridge || !isActive())
    return 0.0;
  const CAudioParamInfo* info = mBridge->getInfo();
  // A component outside the description's ranges gives 0.
  return component >= 0 && component < info->getRangeCount() ? info->getMinValue(component) : 0.0;
}

double CUIParam::getMaxValue(int32_t component)
{
  // A simple attribute reports a maximum of 1, matching normaliseAttr's 0..1, while a shared
  // attribute reports 0.
  if (readsAttribute())
    return mIsSimpleAttr ? 1.0 : 0.0;
  if (!mBridge || !isActive())
    return 0.0;
  const CAudioParamInfo* info = mBridge->getInfo();
  return component >= 0 && component < info->getRangeCount() ? info->getMaxValue(component) : 0.0;
}

int32_t CUIParam::getElementCount(int32_t group)
{
  // An attribute source always counts as one element and, below, one component.
  if (readsAttribute())
    return 1;
  return mBridge && isActive() ? mBridge->getElementCount(groupOf(group)) : 0;
}

int32_t CUIParam::getComponentCount()
{
  if (readsAttribute())
    return 1;
  return mBridge && isActive() ? mBridge->getElementSize() : 0;
}

double CUIParam::getDefaultNormValue(int32_t element, int32_t component)
{
  // Defaults and conversions check only for a bridge, not for activity.
  return mBridge ? mBridge->getDefaultNormValue(shifted(element), component) : 0.0;
}

double CUIParam::getDefaultValue(int32_t element, int32_t component)
{
  return mBridge ? mBridge->getDefaultValue(shifted(element), component) : 0.0;
}

void CUIParam::getDefaultValueText(CString& out, int32_t element, int32_t component, int32_t mode)
{
  out = CString();
  // The default text is the bridge's text for its default normalised value of the shifted element.
  if (mBridge)
    mBridge->normToText(out, component, mode, mBridge->getDefaultNormValue(shifted(element), component));
}

double CUIParam::displayToNorm(int32_t component, double value)
{
  return mBridge ? mBridge->displayToNorm(component, value) : 0.0;
}

double CUIParam::normToDisplay(int32_t component, double value)
{
  return mBridge ? mBridge->normToDisplay(component, value) : 0.0;
}

} // namespace zan
