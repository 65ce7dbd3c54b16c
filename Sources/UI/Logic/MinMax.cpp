#include "Sources/UI/Logic/MinMax.h"

#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kEpsilon = 2.2204461e-16;

bool sameDouble(double a, double b)
{
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kEpsilon;
}

template <CError* (CMinMax::*M)(CAttrValue&)>
CError* minMaxAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CMinMax*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

double mapMinMax(double t, double minValue, double maxValue, double scalePower, bool isLog)
{
  return mapMinMaxUnclamped(t > 1.0 ? 1.0 : (t > 0.0 ? t : 0.0), minValue, maxValue, scalePower, isLog);
}

double mapMinMaxUnclamped(double t, double minValue, double maxValue, double scalePower, bool isLog)
{
  if (std::fabs(scalePower - 1.0) > std::fabs(scalePower) * kEpsilon + kEpsilon)
    t = std::pow(t, 1.0 / scalePower);
  if (isLog) {
    if (minValue > 0.0 && maxValue > 0.0)
      return std::exp(std::log(maxValue / minValue) * t + std::log(minValue));
    return minValue;
  }
  return minValue + t * (maxValue - minValue);
}

double unmapMinMax(double value, double minValue, double maxValue, double scalePower, bool isLog)
{
  double p = 0.0;
  if (isLog) {
    if (minValue > 0.0 && maxValue > 0.0 && maxValue != minValue)
      p = std::log(value / minValue) / std::log(maxValue / minValue);
  } else if (maxValue != minValue) {
    p = (value - minValue) / (maxValue - minValue);
  }
  if (std::fabs(scalePower - 1.0) > std::fabs(scalePower) * kEpsilon + kEpsilon)
    return p < 0.0 ? 0.0 : std::pow(p, scalePower);
  return p;
}

CObject* CMinMax::createObject()
{
  return createInPool<CMinMax>();
}

void CMinMax::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("min", &minMaxAttrStub<&CMinMax::attrMin>);
  record->attrHandlers.bind("max", &minMaxAttrStub<&CMinMax::attrMax>);
  record->attrHandlers.bind("scale-power", &minMaxAttrStub<&CMinMax::attrScalePower>);
}

CError* CMinMax::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mIsLog = getAttrBool("is-log") ? 1 : 0;
  return nullptr;
}

CError* CMinMax::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged("min-max-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CMinMax::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  if (name == "ui-param-min")
    mMinParam = param;
  else if (name == "ui-param-max")
    mMaxParam = param;
  else if (name == "ui-param-param-min-max")
    mRangeParam = param;
}

void CMinMax::setActive(CUIParam* param, bool active)
{
  uint8_t* flag = param == mMinParam ? &mMinActive
                  : param == mMaxParam ? &mMaxActive
                  : param == mRangeParam ? &mRangeActive
                  : nullptr;
  if (!flag)
    return;
  *flag = active ? 1 : 0;
  CError::printAndDestroy(updateRange());
}

void CMinMax::onUIParamActivate(CUIParam* param)
{
  setActive(param, true);
}

void CMinMax::onUIParamDeactivate(CUIParam* param)
{
  setActive(param, false);
}

CError* CMinMax::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  if (CError* e = updateRange())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CMinMax::updateRange()
{
  double newMin = 0.0;
  double newMax = 0.0;
  if (mRangeParam) {
    CParamBridge* bridge = mRangeParam->getBridge();
    if (mRangeActive && bridge) {
      newMin = bridge->normToDisplay(0, 0.0);
      newMax = bridge->normToDisplay(0, 1.0);
    }
  } else if (mMinParam && mMaxParam) {
    if (mMinActive && mMaxActive) {
      newMin = mMinParam->normToDisplay(0, mMinParam->getNormValue(0)[0]);
      newMax = mMaxParam->normToDisplay(0, mMaxParam->getNormValue(0)[0]);
    }
  } else {
    return nullptr;
  }
  if (sameDouble(mMin, newMin) && sameDouble(mMax, newMax))
    return nullptr;
  mMin = newMin;
  mMax = newMax;
  if (CError* e = runEventBridged("min-max-update", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CMinMax::setField(double& field, double value)
{
  if (sameDouble(field, value))
    return nullptr;
  field = value;
  if (CError* e = runEventBridged("min-max-update", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CMinMax::attrMin(CAttrValue& value)
{
  return setField(mMin, value.getDouble());
}

CError* CMinMax::attrMax(CAttrValue& value)
{
  return setField(mMax, value.getDouble());
}

CError* CMinMax::attrScalePower(CAttrValue& value)
{
  return setField(mScalePower, value.getDouble());
}

} // namespace zan
