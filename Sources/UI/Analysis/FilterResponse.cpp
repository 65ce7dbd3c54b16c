#include "Sources/UI/Analysis/FilterResponse.h"

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/SampleRateMonitor.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>
#include <limits>

namespace zan {

namespace {

constexpr double kResponsePi = 3.14159265358979323846;
// 20 log10 x as a multiple of ln x.
constexpr double kAmplitudeToDecibels = 8.685889638065035;

CError* responseBindSampleRateChange(CObject* object)
{
  if (CError* e = static_cast<CFilterResponse*>(object)->onSampleRateChange())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Rounded half away from zero into an int32 (values that are not finite or
// do not fit give the nearer end, NaN 0).
int32_t responseRoundToInt32(double v)
{
  if (!(v == v))
    return 0;
  if (v >= double(INT32_MAX))
    return INT32_MAX;
  if (v <= double(INT32_MIN))
    return INT32_MIN;
  return int32_t(roundHalfAwayToInt64(v));
}

} // namespace

CObject* CFilterResponse::createObject()
{
  return createInPool<CFilterResponse>();
}

void CFilterResponse::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("sample-rate-change", &responseBindSampleRateChange);
}

CError* CFilterResponse::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mWindowSharedData.init(this, CString("ui.window-shared-data"), gEmptyString, nullptr, gEmptyString);
  mWindowSharedData.required = 1;
  mSampleRateMonitor.init(this, gEmptyString, gEmptyString, nullptr, "sample-rate-monitor");
  mSampleRateMonitor.required = 1;
  mSampleRateMonitor.listen("update", "sample-rate-change");
  mGenArray.init(this, gEmptyString, gEmptyString, nullptr, "gen-array");
  mGenArray.required = 1;
  mGenArrayPoints.init(this, gEmptyString, gEmptyString, nullptr, "gen-array-points");

  mInactiveTimeout = getAttrDouble("inactive-timeout");
  mFilterCount = getAttrInt("filter-count");
  if (mFilterCount < 2)
    mFilterCount = 1;
  getAttrString("spline-filters").split(mSplineFilterNames, ' ', true, true);
  mStartFreq = 0.1;
  mEndFreq = 1.0;
  mPointCount = 0;
  isSummaryDirty = 1;
  if (!mSplineFilterNames.isEmpty())
    updateFilterCount();
  return nullptr;
}

CError* CFilterResponse::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = initListeners(this))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CFilterResponse::printLine(const CString& text)
{
  CString line = text;
  const CString& fullName = getFullName();
  if (!fullName.isEmpty()) {
    line.append(" // ");
    line.append(fullName);
  }
  writeConsole(line.getNarrow().narrow(), true);
}

void CFilterResponse::notifyUpdate()
{
  CError::printAndDestroy(runEventBridged("update", false));
}

void CFilterResponse::markAllDirty()
{
  isSummaryDirty = 1;
  for (CFilterCurve* curve : mCurves)
    curve->isDirty = 1;
}

void CFilterResponse::setCurvesDirty(int32_t from, int32_t to)
{
  for (int32_t i = std::max(from, 0); i < to && i < mCurves.count(); ++i)
    mCurves[i].isDirty = 1;
}

CError* CFilterResponse::onSampleRateChange()
{
  markAllDirty();
  notifyUpdate();
  return nullptr;
}

double CFilterResponse::frameTime()
{
  CWindowSharedData* shared = mWindowSharedData.getChecked();
  return shared ? shared->frameTime : 0.0;
}

// Parameters -----------------------------------------------------------------------

void CFilterResponse::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  if (name == "filter-count-param" || name == "filter-type-param") {
    (name == "filter-count-param" ? mFilterCountParam : mFilterTypeParam) = param;
    updateFilterCount();
    return;
  }
  const CString genName = param->getAttrString("genname");
  if (genName.isEmpty()) {
    updateFilterCount();
    return;
  }
  const bool isSpline = param->getAttrBool("is-spline");
  const int32_t index = mParams.count();
  mParams.add(param);
  mIsSplineParam.add(isSpline ? 1 : 0);
  mParamIndexMap.findOrAdd(genName)->value = uint32_t(index);
  if (genName == "freq")
    mFreqParam = param;
  // Spline parameter i belongs to curve i: they must come first, one per name.
  const int32_t splines = mSplineFilterNames.count();
  if (isSpline ? index >= splines : index < splines) {
    char line[512];
    std::snprintf(line, sizeof line, "Invalid filter '%s' precedence.", genName.getNarrow().narrow());
    printLine(CString(line));
  }
  updateFilterCount();
}

void CFilterResponse::onUIParamActivate(CUIParam*)
{
  updateFilterCount();
}

void CFilterResponse::onUIParamDeactivate(CUIParam*)
{
  updateFilterCount();
}

void CFilterResponse::updateFilterCount()
{
  const int32_t splines = mSplineFilterNames.count();
  int64_t n = splines;
  if (mFilterCountParam && mFilterCountParam->isActive() && mFilterCountParam->getElementOffset() >= 0)
    n += std::max(responseRoundToInt32(mFilterCountParam->getValue(0)[0]), 0);
  else
    n += mFilterCount;
  for (CUIParam* param : mParams)
    if (!param->isActive())
      n = 0;
  if (n > INT32_MAX)
    n = INT32_MAX;
  if (n == mCurves.count())
    return;
  while (mCurves.count() > n)
    mCurves.removeAt(mCurves.count() - 1);
  while (mCurves.count() < n)
    mCurves.addNew();
  isSummaryDirty = 1;
  notifyUpdate();
}

CError* CFilterResponse::onUIParamChange(CUIParam* param, int32_t first, int32_t count)
{
  if (param == mFilterCountParam) {
    updateFilterCount();
    return nullptr;
  }
  const int32_t index = mParams.indexOf(param);
  const int32_t splines = mSplineFilterNames.count();
  if (index >= 0 && mIsSplineParam[index]) {
    setCurvesDirty(index, index + 1);
  } else if (param == mFilterTypeParam || index >= 0) {
    if (count != 0)
      setCurvesDirty(int32_t(std::min<int64_t>(int64_t(splines) + first, INT32_MAX)),
                     int32_t(std::min<int64_t>(int64_t(splines) + first + count, INT32_MAX)));
    else
      setCurvesDirty(splines, mCurves.count());
  } else {
    return nullptr;
  }
  isSummaryDirty = 1;
  notifyUpdate();
  return nullptr;
}

// Level reports ------------------------------------------------------------------------

void CFilterResponse::onBandLevels(int32_t listenerIndex, int32_t band, double stamp)
{
  const int32_t splines = mSplineFilterNames.count();
  if (band < 0) {
    for (int32_t i = splines; i < mCurves.count(); ++i) {
      mCurves[i].weight = 1.0;
      mCurves[i].isWeightDirty = 1;
    }
    return;
  }
  CFilterCurve* reporting = getCurve(int32_t(std::min<int64_t>(int64_t(splines) + band, INT32_MAX)));
  if (reporting) {
    if (stamp < reporting->lastStamp)
      return;
    reporting->lastStamp = stamp;
    reporting->activityTime = frameTime();
  }
  if (listenerIndex < 0 || listenerIndex >= listeners.count())
    return;
  const CLevelMeterListener* listener = listeners[listenerIndex];
  const int32_t bands = listener->getBandCount();
  if (bands <= 0)
    return;
  for (int32_t i = splines; i < mCurves.count(); ++i) {
    const int32_t j = i - splines;
    mCurves[i].weight = j < bands && listener->bandHasData(j) ? listener->getBandLevel(j) : 1.0;
  }
  if (reporting)
    reporting->isWeightDirty = 1;
  notifyUpdate();
}

// Curves -------------------------------------------------------------------------------

void CFilterResponse::setFrequencyRange(uint32_t points, double startFreq, double endFreq)
{
  if (int64_t(points) == mPointCount && startFreq == mStartFreq && endFreq == mEndFreq)
    return;
  mPointCount = int32_t(std::min<uint32_t>(points, INT32_MAX));
  mStartFreq = startFreq;
  mEndFreq = endFreq;
  markAllDirty();
  notifyUpdate();
}

void CFilterResponse::computeCurve(int32_t i)
{
  CFilterCurve& curve = mCurves[i];
  curve.isDirty = 0;
  curve.isWeightDirty = 1;
  const auto clear = [&curve]() {
    curve.power.resize(0);
    curve.levels.resize(0);
  };
  if (mPointCount <= 0) {
    clear();
    return;
  }

  const int32_t splines = mSplineFilterNames.count();
  CArray<double> values;
  const double* pointData = nullptr;
  int32_t pointValueCount = 0;
  const CAudioFilterGen* generator = nullptr;
  if (i < splines) {
    const auto* entry = mParamIndexMap.find(mSplineFilterNames[i]);
    CUIParam* spline = entry && int64_t(entry->value) < mParams.count() ? mParams[int32_t(entry->value)] : nullptr;
    if (!spline || !spline->getBridge() || spline->getElementOffset() < 0) {
      clear();
      return;
    }
    for (CUIParam* param : mParams) {
      if (param->getElementCount() <= 0) {
        clear();
        return;
      }
      values.add(param->getValue(0)[0]);
    }
    CParamBridge* bridge = spline->getBridge();
    const int32_t group = bridge->isSingleGroup() ? 0 : spline->getElementOffset();
    mParamIndexMap.findOrAdd(CString("element-size"))->value = uint32_t(values.count());
    values.add(double(spline->getComponentCount()));
    mParamIndexMap.findOrAdd(CString("element-count"))->value = uint32_t(values.count());
    values.add(double(bridge->getElementCount(group)));
    // The points are the group's stored values as the mirror holds them.
    const CAudioParamStorage& mirror = bridge->getMirror();
    if (mirror.isInitialised() && mirror.isFloat() && group < mirror.getGroupCount()) {
      const int64_t n = int64_t(mirror.getElementCount(group)) * mirror.getLayout().elementSize;
      if (n > 0 && n <= INT32_MAX) {
        pointData = mirror.getGroupValues(group);
        pointValueCount = int32_t(n);
      }
    }
    CAudioFilterGenArray* points = mGenArrayPoints.find();
    if (!points) {
      printLine(CString("CFilterResponse :: GenArrayPoints is NULL"));
      return;
    }
    generator = points->getGen(0);
  } else {
    const int32_t element = i - splines;
    if (!mFilterTypeParam || !mFilterTypeParam->isActive()) {
      clear();
      return;
    }
    for (CUIParam* param : mParams) {
      if (param->getElementCount() <= element) {
        clear();
        return;
      }
      values.add(param->getValue(element)[0]);
    }
    CAudioFilterGenArray* array = mGenArray.find();
    if (!array) {
      printLine(CString("CFilterResponse :: GenArray is NULL"));
      return;
    }
    generator = array->getGen(responseRoundToInt32(mFilterTypeParam->getValue(element)[0]));
  }

  CSampleRateMonitor* monitor = mSampleRateMonitor.find();
  double rate = monitor ? monitor->getEffectiveRate() : -1.0;
  if (!(rate > 0.0))
    rate = kFallbackRate;
  // A grid of one point or with equal ends has no step; a start at 0 or
  // below none either.
  const double span = std::log(mEndFreq / mStartFreq);
  if (!generator || 2.0 * mStartFreq > rate || mPointCount < 2 || !(mStartFreq > 0.0) || !std::isfinite(span) ||
      span == 0.0) {
    clear();
    return;
  }

  CFilterPoints sections;
  const CFilterParamSet params{&mParamIndexMap, values.count(), values.data(), pointData, pointValueCount};
  generator->generateFilter(sections, params, nullptr, rate);

  const double w0 = 2.0 * kResponsePi * mStartFreq / rate;
  const double x = span / double(mPointCount - 1);
  const double ratio = std::exp(x);
  // Only the points below the Nyquist frequency.
  const double below = std::ceil(std::log(kResponsePi / w0) / x);
  const int32_t m = below >= double(mPointCount) || !(below == below) ? mPointCount : std::max(int32_t(below), 0);
  curve.power.resize(m);
  curve.levels.resize(m);
  if (sections.isEmpty()) {
    for (int32_t k = 0; k < m; ++k) {
      curve.power[k] = 1.0;
      curve.levels[k] = 0.0;
    }
    return;
  }
  for (int32_t s = 0; s < sections.count(); ++s)
    mMagnitude.evaluateSection(CFilterSection::fromPoint(sections[s]), curve.power.data(), curve.levels.data(), m,
                               s == 0, w0, ratio);

  // The curve passes exactly through the filter's own frequency.
  if (const auto* freq = mParamIndexMap.find(CString("freq"))) {
    if (int64_t(freq->value) < values.count()) {
      const double f = values[int32_t(freq->value)];
      const double at = roundHalfAway(double(mPointCount - 1) * std::log(f / mStartFreq) / span);
      if (at >= 0.0 && at < double(m)) {
        double power = 1.0, level = 0.0;
        for (int32_t s = 0; s < sections.count(); ++s)
          mMagnitude.evaluateSection(CFilterSection::fromPoint(sections[s]), &power, &level, 1, s == 0,
                                     2.0 * kResponsePi * f / rate, 1.0);
        curve.power[int32_t(at)] = power;
        curve.levels[int32_t(at)] = level;
      }
    }
  }
  destroyFilterPoints(sections, 0);
}

void CFilterResponse::recomputeDirty()
{
  for (int32_t i = 0; i < mCurves.count(); ++i)
    if (mCurves[i].isDirty)
      computeCurve(i);
}

const CDoubleBuffer* CFilterResponse::getFilterCurve(int32_t n)
{
  CFilterCurve* curve = getCurve(n);
  if (!curve)
    return nullptr;
  if (curve->isDirty)
    computeCurve(n);
  return curve->levels.isEmpty() ? nullptr : &curve->levels;
}

const CDoubleBuffer* CFilterResponse::getSummaryCurve(bool isWithoutLast)
{
  if (mCurves.isEmpty())
    return nullptr;
  recomputeDirty();
  if (!isSummaryDirty)
    return &mSummary;
  isSummaryDirty = 0;
  const int32_t c = mCurves.count() - (isWithoutLast ? 1 : 0);
  int32_t length = mCurves[0].levels.count();
  for (int32_t i = 1; i < c; ++i) {
    const int32_t n = mCurves[i].levels.count();
    if (n > 0 && n < length)
      length = n;
  }
  mSummary.resize(length);
  if (length == 0)
    return &mSummary;
  for (int32_t k = 0; k < length; ++k)
    mSummary[k] = mCurves[0].levels[k];
  for (int32_t i = 1; i < c; ++i) {
    const CDoubleBuffer& levels = mCurves[i].levels;
    if (levels.isEmpty())
      continue;
    for (int32_t k = 0; k < length; ++k)
      mSummary[k] += levels[k];
  }
  return &mSummary;
}

const CDoubleBuffer* CFilterResponse::getWeightedFilterCurve(int32_t n)
{
  CFilterCurve* curve = getCurve(n);
  if (!curve || frameTime() - mInactiveTimeout > curve->activityTime)
    return nullptr;
  if (curve->isDirty)
    computeCurve(n);
  if (curve->isWeightDirty) {
    curve->isWeightDirty = 0;
    const double w = curve->weight;
    if (w < 0.99 && !curve->power.isEmpty()) {
      curve->weightedLevels.resize(curve->power.count());
      for (int32_t k = 0; k < curve->power.count(); ++k)
        curve->weightedLevels[k] = kAmplitudeToDecibels * std::log(w * std::sqrt(curve->power[k]) + 1.0 - w);
    } else {
      curve->weightedLevels.resize(0);
    }
  }
  if (!curve->weightedLevels.isEmpty())
    return &curve->weightedLevels;
  return curve->levels.isEmpty() ? nullptr : &curve->levels;
}

} // namespace zan
