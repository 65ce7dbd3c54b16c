#include "Sources/Audio/Params/AudioParamInfo.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Objects/Object.h"

#include <cmath>

namespace zan {

namespace {

constexpr uint32_t kRecordVersion = 1;
// The range of string and raw elements, whose values are item ids.
constexpr double kMaxItemId = 8388608.0;

CError* writeFlag(COutputStream& stream, bool flag)
{
  return stream.writeValue(uint32_t(flag ? 1 : 0));
}

CError* readFlag(CInputStream& stream, bool& flag)
{
  uint32_t v = 0;
  if (CError* e = stream.readValue(v))
    return ZAN_ERROR_PASS(e, gEmptyString);
  flag = v != 0;
  return nullptr;
}

// Refuses a count that the stream cannot hold entries of bytesEach for.
CError* checkStoredCount(CInputStream& stream, uint32_t count, uint64_t bytesEach)
{
  if (count > 0x7FFFFFFFu)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamInfo_load_CountError Count %1 too large.",
                         CString::fromInt64(count));
  if (CError* e = stream.checkCountLeft(count, bytesEach))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

void CAudioParamInfo::setRegistryFlags(bool global, bool storable, bool persistent)
{
  mGlobal = global;
  mStorable = storable;
  mPersistent = persistent;
}

void CAudioParamInfo::setNames(const CString& visualName, const CString& fullName, const CString& registryName)
{
  mVisualName = visualName;
  mFullName = fullName;
  mRegistryName = registryName;
}

// Record ------------------------------------------------------------------------------

CError* CAudioParamInfo::save(COutputStream& stream) const
{
  CError* e = stream.writeValue(kRecordVersion);
  if (!e)
    e = writeFlag(stream, mGlobal);
  if (!e)
    e = writeFlag(stream, mStorable);
  if (!e)
    e = writeFlag(stream, mPersistent);
  if (!e)
    e = stream.writeString(mVisualName);
  if (!e)
    e = stream.writeString(mFullName);
  if (!e)
    e = stream.writeString(mRegistryName);
  if (!e)
    e = stream.writeValue(uint32_t(mLayout.elementSize));
  if (!e)
    e = stream.writeValue(mLayout.dataType);
  if (!e)
    e = writeFlag(stream, mLayout.singleGroup);
  if (!e)
    e = writeFlag(stream, mLayout.singleElement);
  for (int32_t i = 0; !e && i < mLayout.elementSize; ++i) {
    e = stream.writeString(i < mConverterNames.count() ? mConverterNames[i] : gEmptyString);
    if (!e)
      e = stream.writeValue(i < mMinValues.count() ? mMinValues[i] : 0.0);
    if (!e)
      e = stream.writeValue(i < mMaxValues.count() ? mMaxValues[i] : 0.0);
  }
  if (!e)
    e = stream.writeValue(uint32_t(mStateNames.count()));
  for (int32_t i = 0; !e && i < mStateNames.count(); ++i) {
    e = stream.writeString(mStateNames[i]);
    if (!e)
      e = stream.writeString(mStateShortNames[i]);
  }
  if (!e)
    e = stream.writeValue(uint32_t(mSwitchValues.count()));
  for (int32_t i = 0; !e && i < mSwitchValues.count(); ++i) {
    e = stream.writeValue(mSwitchValues[i]);
    if (!e)
      e = stream.writeString(mSwitchNames[i]);
  }
  if (!e)
    e = saveDefaults(stream);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioParamInfo::saveDefaults(COutputStream& stream) const
{
  const CAudioParamLayout& held = mDefaults.getLayout();
  if (mDefaults.isInitialised() && held.elementSize == mLayout.elementSize && held.dataType == mLayout.dataType)
    return mDefaults.save(stream, -1);
  // Defaults that never took the description's layout (a description built
  // in code without a default text): a reader checks the record's layout
  // against the description's, so they go out as no groups in that layout.
  CAudioParamStorage none;
  none.setLayout(mLayout);
  return none.save(stream, -1);
}

CError* CAudioParamInfo::load(CInputStream& stream)
{
  uint32_t version = 0;
  if (CError* e = stream.readValue(version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (version != kRecordVersion)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamInfo_load_VersionError Unsupported data set version %1.",
                         CString::fromInt64(version));
  uint32_t elementSize = 0;
  CError* e = readFlag(stream, mGlobal);
  if (!e)
    e = readFlag(stream, mStorable);
  if (!e)
    e = readFlag(stream, mPersistent);
  if (!e)
    e = stream.readString(mVisualName);
  if (!e)
    e = stream.readString(mFullName);
  if (!e)
    e = stream.readString(mRegistryName);
  if (!e)
    e = stream.readValue(elementSize);
  if (!e)
    e = stream.readValue(mLayout.dataType);
  if (!e)
    e = readFlag(stream, mLayout.singleGroup);
  if (!e)
    e = readFlag(stream, mLayout.singleElement);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Only layouts a definition can give: the storage divides by the element
  // size, and string and raw elements are single ids.
  if (elementSize < 1 || mLayout.dataType > kParamRaw || (mLayout.dataType != kParamFloat && elementSize != 1))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamInfo_load_LayoutError Unsupported layout (esize=%1, dtype=%2).",
                         CString::fromInt64(elementSize), CString::fromInt64(mLayout.dataType));
  // Per element a name (at least its length) and two f64.
  if (CError* e2 = checkStoredCount(stream, elementSize, 4 + 8 + 8))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  mLayout.elementSize = int32_t(elementSize);

  mConverterNames.clear();
  clearRanges();
  for (uint32_t i = 0; i < elementSize; ++i) {
    CString* name = mConverterNames.addNew();
    double minValue = 0.0;
    double maxValue = 0.0;
    e = stream.readString(*name);
    if (!e)
      e = stream.readValue(minValue);
    if (!e)
      e = stream.readValue(maxValue);
    if (e)
      return ZAN_ERROR_PASS(e, gEmptyString);
    // A NaN bound would let every value through the clamp.
    if (minValue != minValue || maxValue != maxValue)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamInfo_load_RangeError Invalid range of element %1.",
                           CString::fromInt64(i));
    addRange(minValue, maxValue);
  }
  mConverters.clear();
  if (CError* e2 = parseConverterNames())
    return ZAN_ERROR_PASS(e2, gEmptyString);

  clearStateNames();
  uint32_t states = 0;
  if (CError* e2 = stream.readValue(states))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  if (CError* e2 = checkStoredCount(stream, states, 4 + 4))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  for (uint32_t i = 0; i < states; ++i) {
    CString name;
    CString shortName;
    e = stream.readString(name);
    if (!e)
      e = stream.readString(shortName);
    if (e)
      return ZAN_ERROR_PASS(e, gEmptyString);
    addStateName(name, shortName);
  }

  clearSwitches();
  uint32_t switches = 0;
  if (CError* e2 = stream.readValue(switches))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  if (CError* e2 = checkStoredCount(stream, switches, 8 + 4))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  for (uint32_t i = 0; i < switches; ++i) {
    double value = 0.0;
    CString name;
    e = stream.readValue(value);
    if (!e)
      e = stream.readString(name);
    if (e)
      return ZAN_ERROR_PASS(e, gEmptyString);
    addSwitch(value, name);
  }

  mDefaults.setLayout(mLayout);
  if (CError* e2 = mDefaults.load(stream))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  mDefaults.setBaseFromFirstGroup();
  return nullptr;
}

CError* CAudioParamInfo::loadNew(COwnedPtr<CAudioParamInfo>& info, CInputStream& stream)
{
  if (!info)
    info.create();
  if (CError* e = info->load(stream)) {
    info.reset();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

// Definitions ---------------------------------------------------------------------------

CError* CAudioParamInfo::parseConverterNames()
{
  CObject* shared = CObject::getSharedObject();
  for (const CString* name : mConverterNames) {
    CObject* found = name->isEmpty() || !shared ? nullptr : shared->findObject(*name);
    const CAudioParamConverter* converter = dynamic_cast<const CAudioParamConverter*>(found);
    if (!converter)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CAudioParamInfo_parseConverterNames_ConverterNotFound Audio parameter converter '%1' "
                           "not found.",
                           *name);
    mConverters.add(converter);
  }
  if (mConverters.count() < mLayout.elementSize)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters defined "
                         "%1 (should be %2).",
                         CString::fromInt(mConverters.count()), CString::fromInt(mLayout.elementSize));
  return nullptr;
}

CError* CAudioParamInfo::parseMinMaxValues(const CString& minText, const CString& maxText)
{
  clearRanges();
  const int32_t size = mLayout.elementSize;
  if (mLayout.dataType != kParamFloat) {
    for (int32_t i = 0; i < size; ++i)
      addRange(0.0, kMaxItemId);
    return nullptr;
  }
  CStringArray minPieces;
  CStringArray maxPieces;
  minText.split(minPieces, ' ', true, true);
  if (minPieces.count() < size)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMin Not enough minimum values defined %1 "
                         "(should be %2).",
                         CString::fromInt(minPieces.count()), CString::fromInt(size));
  if (mConverters.count() < size)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters defined "
                         "%1 (should be %2).",
                         CString::fromInt(mConverters.count()), CString::fromInt(size));
  // The converters read a piece against the element's range, so the ranges
  // exist (0 .. 0) while they are filled.
  for (int32_t i = 0; i < size; ++i)
    addRange(0.0, 0.0);
  for (int32_t i = 0; i < size; ++i)
    mMinValues[i] = mConverters[i]->parseTextUnbounded(*this, i, minPieces[i], nullptr);
  maxText.split(maxPieces, ' ', true, true);
  if (maxPieces.count() < size)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMax Not enough maximum values defined %1 "
                         "(should be %2).",
                         CString::fromInt(maxPieces.count()), CString::fromInt(size));
  for (int32_t i = 0; i < size; ++i) {
    mMaxValues[i] = mConverters[i]->parseTextUnbounded(*this, i, maxPieces[i], nullptr);
    if (mMaxValues[i] - mMinValues[i] == 0.0)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CAudioParamInfo_parseMinMaxValues_Zero Zero default min-max values difference "
                           "detected in element %1.",
                           CString::fromInt(i));
  }
  return nullptr;
}

void CAudioParamInfo::addRange(double minValue, double maxValue)
{
  mMinValues.add(minValue);
  mMaxValues.add(maxValue);
}

void CAudioParamInfo::clearRanges()
{
  mMinValues.clear();
  mMaxValues.clear();
}

double CAudioParamInfo::clampToRange(int32_t element, double v) const
{
  double low = mMinValues[element];
  double high = mMaxValues[element];
  if (high < low) {
    const double t = low;
    low = high;
    high = t;
  }
  return v < low ? low : (v > high ? high : v);
}

void CAudioParamInfo::addStateName(const CString& name, const CString& shortName)
{
  mStateNames.add(name);
  mStateShortNames.add(shortName);
}

void CAudioParamInfo::clearStateNames()
{
  mStateNames.clear();
  mStateShortNames.clear();
}

void CAudioParamInfo::addSwitch(double value, const CString& name)
{
  mSwitchValues.add(value);
  mSwitchNames.add(name);
}

void CAudioParamInfo::clearSwitches()
{
  mSwitchValues.clear();
  mSwitchNames.clear();
}

bool CAudioParamInfo::getSwitchValue(const CString& name, double& value) const
{
  if (mSwitchValues.isEmpty() || name != mSwitchNames[0])
    return false;
  value = mSwitchValues[0];
  return true;
}

bool CAudioParamInfo::getSwitchName(double value, CString& name) const
{
  if (mSwitchValues.isEmpty())
    return false;
  const double s = mSwitchValues[0];
  const double distance = std::fabs(value - s);
  // The relative tolerance serves large switch values (1000 Hz and up).
  if (!(distance < 0.005 * s || distance < 0.005))
    return false;
  name = mSwitchNames[0];
  return true;
}

} // namespace zan
