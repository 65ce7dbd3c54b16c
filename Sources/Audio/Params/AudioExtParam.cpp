#include "Sources/Audio/Params/AudioExtParam.h"

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"

#include <cmath>

namespace zan {

namespace {

double clampUnit(double n)
{
  return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

// First value of base element k, base element 0 beyond them; 0.0 without.
double baseValue(const CAudioParamStorage& values, int64_t k)
{
  const int32_t size = values.getLayout().elementSize;
  const CArray<double>& base = values.getBaseValues();
  if (size < 1 || base.count() < size)
    return 0.0;
  if ((k + 1) * size > base.count())
    k = 0;
  return base[int32_t(k * size)];
}

} // namespace

CAudioExtParam::~CAudioExtParam()
{
  CUpdateListener::detach();
}

CObject* CAudioExtParam::createObject()
{
  return createInPool<CAudioExtParam>();
}

CError* CAudioExtParam::init()
{
  if (CError* e = CObject::init())
    return e;
  mNormalized = 0.0;
  mHostBridge = nullptr;
  if (CError* e = findObjectByAttr(mCollector, "param-collector", true))
    return e;
  mExtName = getAttrString("ext-name");
  if (mExtName.isEmpty() || mExtName.length() > kMaxNameUnits)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioExtParam_attrExtName_LongName Externalized parameter name '%1' is too long",
                         mExtName);
  mElement = getAttrInt("element-index");
  mGroup = getAttrInt("group");
  mParam = mCollector->findParam(getAttrString("param-name"));
  setNotifier(mCollector, uint64_t(uintptr_t(mParam)));
  CAudioParamLock lock(mParam, nullptr);
  refresh(false);
  return nullptr;
}

void CAudioExtParam::detachListeners()
{
  CUpdateListener::detach();
  CObject::detachListeners();
}

void CAudioExtParam::setHost(uint32_t index, CAudioExtParamHostBridge* bridge)
{
  CAudioParamLock lock(mParam, nullptr);
  mHostIndex = index;
  mHostBridge = bridge;
}

const CAudioParamConverter* CAudioExtParam::converter() const
{
  const CAudioParamInfo* info = mParam->getInfo();
  return info && info->getConverterCount() > 0 ? info->getConverter(0) : nullptr;
}

double CAudioExtParam::readPlain() const
{
  return CAudioParam::readValue(mParam->getValues(), mGroup, mElement);
}

void CAudioExtParam::refresh(bool post)
{
  const CAudioParamConverter* cvt = converter();
  if (!cvt)
    return;
  const double v = readPlain();
  mPlain = v;
  mNormalized = cvt->valueToNormalised(*mParam->getInfo(), 0, v);
  if (post && mHostBridge)
    mCollector->postHostNotification(mHostBridge, mHostIndex, mNormalized);
}

void CAudioExtParam::onUpdate(const CUpdate* update)
{
  const CAudioParamUpdate* u = static_cast<const CAudioParamUpdate*>(update);
  const CAudioParamValueSet& set = *u->valueSet;
  if (set.group == CAudioParamValueSet::kWholeStorage) {
    refresh(true);
    return;
  }
  if (set.changer == this)
    return;
  const bool addressed = int64_t(set.group) == mGroup && mElement >= int64_t(set.first) &&
                         mElement < int64_t(set.first) + set.count;
  if (addressed) {
    refresh(true);
    return;
  }
  // A set that does not name the element can still change what it reads: a
  // truncating set drops it (it reads its base value then), a group emptied
  // or refilled moves it. The host hears of such a change, and only of one:
  // the kept value may be the host's own, which the element's round trip
  // through the converter misses by a rounding step; told that step, a host
  // that echoes sets this element, which moves the kept value of another
  // element of the parameter the same way, and the two never settle.
  const double plain = readPlain();
  if (plain == mPlain || (std::isnan(plain) && std::isnan(mPlain)))
    return;
  const double kept = mNormalized;
  refresh(false);
  if (mNormalized != kept && !(std::isnan(mNormalized) && std::isnan(kept)) && mHostBridge)
    mCollector->postHostNotification(mHostBridge, mHostIndex, mNormalized);
}

void CAudioExtParam::setNormalized(double n)
{
  // A NaN passes every clamp and would reach the audio side.
  if (std::isnan(n))
    return;
  CAudioParamLock lock(mParam, nullptr);
  mNormalized = clampUnit(n);
  const CAudioParamConverter* cvt = converter();
  if (!cvt || mGroup < 0 || mElement < 0)
    return;
  const CAudioParamInfo& info = *mParam->getInfo();
  // The mapping's ends may miss the range by a rounding step; a value out of
  // range would be stored, then clamped by the next load.
  double v = cvt->normalisedToValue(info, 0, mNormalized);
  if (info.getRangeCount() > 0)
    v = info.clampToRange(0, v);
  const CAudioParamStorage& values = mParam->getValues();
  const int32_t c = values.isInitialised() && mGroup < values.getGroupCount() ? values.getElementCount(mGroup) : 0;
  CAudioParamValueSet set;
  set.group = uint32_t(mGroup);
  set.truncate = false;
  set.changer = this;
  set.layout = values.getLayout();
  set.items = &values.getItems();
  CArray<double> filled;
  if (mElement <= c) {
    set.first = uint32_t(mElement);
    set.count = 1;
    set.values = &v;
  } else {
    for (int32_t k = c; k < mElement; ++k)
      filled.add(baseValue(values, k));
    filled.add(v);
    set.first = uint32_t(c);
    set.count = filled.count();
    set.values = filled.data();
  }
  CAudioParamChangeContext context;
  mParam->setValues(set, &lock, &context);
  mPlain = readPlain();
}

double CAudioExtParam::getNormalized()
{
  CAudioParamLock lock(mParam, nullptr);
  return mNormalized;
}

double CAudioExtParam::defaultNormalizedLocked() const
{
  const CAudioParamConverter* cvt = converter();
  if (!cvt)
    return 0.5;
  const double v = baseValue(mParam->getValues(), mElement < 0 ? 0 : mElement);
  return cvt->valueToNormalised(*mParam->getInfo(), 0, v);
}

double CAudioExtParam::getDefaultNormalized()
{
  CAudioParamLock lock(mParam, nullptr);
  return defaultNormalizedLocked();
}

CString CAudioExtParam::getUnitLabel()
{
  CAudioParamLock lock(mParam, nullptr);
  const CAudioParamConverter* cvt = converter();
  return cvt ? cvt->getLabel() : CString();
}

CString CAudioExtParam::textLocked(double n) const
{
  const CAudioParamConverter* cvt = converter();
  if (!cvt)
    return CString();
  const CAudioParamInfo& info = *mParam->getInfo();
  return cvt->formatText(info, 0, &mParam->getValues().getItems(), kDisplayShort, cvt->normalisedToValue(info, 0, n));
}

CString CAudioExtParam::normalizedToText(double n)
{
  CAudioParamLock lock(mParam, nullptr);
  return textLocked(clampUnit(n));
}

double CAudioExtParam::textToNormalized(const CString& text, bool* recognised)
{
  CAudioParamLock lock(mParam, nullptr);
  bool ok = false;
  const CAudioParamConverter* cvt = converter();
  double result = 0.5;
  if (cvt) {
    const CAudioParamInfo& info = *mParam->getInfo();
    const double v = cvt->parseText(info, 0, text, &ok);
    result = ok ? cvt->valueToNormalised(info, 0, v) : defaultNormalizedLocked();
  }
  if (recognised)
    *recognised = ok;
  return result;
}

CString CAudioExtParam::getText()
{
  CAudioParamLock lock(mParam, nullptr);
  return textLocked(mNormalized);
}

CObject* CAudioExtParamList::createObject()
{
  return createInPool<CAudioExtParamList>();
}

CError* CAudioExtParamList::onChildAdded(CObject* child)
{
  if (CError* e = CObject::onChildAdded(child))
    return e;
  if (CAudioExtParam* param = dynamic_cast<CAudioExtParam*>(child))
    mParams.add(param);
  return nullptr;
}

void CAudioExtParamList::removeChild(CObject* child)
{
  mParams.removeFirst(dynamic_cast<CAudioExtParam*>(child));
  CObject::removeChild(child);
}

} // namespace zan
