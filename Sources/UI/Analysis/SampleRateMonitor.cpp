/*
 * Recomputes the host and effective sample rates and runs "update" only when either one moved. A
 * recompute happens when the interface client signals a rate change and when a quality parameter
 * registers, activates, deactivates or changes. The effective rate is the host rate times a power
 * of two taken from the rounded quality values. That factor applies only while both quality
 * parameters exist and are active; otherwise the effective rate equals the host rate.
 */
#include "Sources/UI/Analysis/SampleRateMonitor.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cstdint>

namespace zan {

namespace {

CError* monitorBindSampleRateChange(CObject* object)
{
  if (CError* e = static_cast<CSampleRateMonitor*>(object)->onSampleRateChange())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t monitorRoundedValue(CUIParam* param)
{
  // Rounds half away from zero, then clamps into plus or minus INT32_MAX; e.g. 2.5 gives 3 and
  // 1e12 gives INT32_MAX.
  const int64_t v = roundHalfAwayToInt64(param->getValue(0)[0]);
  return v > INT32_MAX ? INT32_MAX : (v < -INT32_MAX ? -INT32_MAX : int32_t(v));
}

} // namespace

CObject* CSampleRateMonitor::createObject()
{
  return createInPool<CSampleRateMonitor>();
}

void CSampleRateMonitor::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("sample-rate-change", &monitorBindSampleRateChange);
}

CError* CSampleRateMonitor::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mLastHostRate = -1.0;
  mLastEffectiveRate = -1.0;
  mInterfaceClient.init(this, gEmptyString, "sample-rate-change", nullptr, "interface-client");
  mInterfaceClient.required = 1;
  mInterfaceClient.listen("update-sample-rate", "sample-rate-change");
  if (CError* e = onSampleRateChange())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

uint32_t CSampleRateMonitor::oversamplingFactor(int32_t quality, int32_t hostQuality)
{
  // A nonzero quality with a non-negative host quality gives shift quality - 1; otherwise the host
  // quality is the shift. E.g. quality 3 gives shift 2 and factor 4; quality 0 with host -2 gives
  // shift 2 after negation, so 4; quality 1 gives factor 1.
  int64_t shift = quality != 0 && hostQuality >= 0 ? int64_t(quality) - 1 : int64_t(hostQuality);
  if (shift < 0)
    shift = -shift;
  // A factor of 2^31 and more would not fit.
  if (shift > kMaxShift)
    shift = kMaxShift;
  return shift >= 1 ? 1u << shift : 1u;
}

CError* CSampleRateMonitor::onSampleRateChange()
{
  CAudioInterfaceClient* client = mInterfaceClient.getChecked();
  if (!client)
    return nullptr;
  const double rate = client->getSampleRate();
  double effective = rate;
  if (mQualityParam && mHostQualityParam && mQualityParam->isActive() && mHostQualityParam->isActive())
    effective = double(oversamplingFactor(monitorRoundedValue(mQualityParam), monitorRoundedValue(mHostQualityParam))) * rate;
  if (!isDoubleChanged(rate, mLastHostRate) && !isDoubleChanged(effective, mLastEffectiveRate))
    return nullptr;
  // The new rates are stored before "update" runs, so handlers reading getHostRate or
  // getEffectiveRate see them.
  mLastHostRate = rate;
  mLastEffectiveRate = effective;
  // Errors of the "update" handlers are printed, not returned, so the stored rates keep their new
  // values either way.
  CError::printAndDestroy(runEventBridged("update", false));
  return nullptr;
}

void CSampleRateMonitor::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  if (name == "quality-param")
    mQualityParam = param;
  else if (name == "host-quality-param")
    mHostQualityParam = param;
  CError::printAndDestroy(onSampleRateChange());
}

void CSampleRateMonitor::onUIParamActivate(CUIParam*)
{
  CError::printAndDestroy(onSampleRateChange());
}

void CSampleRateMonitor::onUIParamDeactivate(CUIParam*)
{
  CError::printAndDestroy(onSampleRateChange());
}

CError* CSampleRateMonitor::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  if (CError* e = onSampleRateChange())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
