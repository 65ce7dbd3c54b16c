/*
 * Converts enumerated parameters, whose whole-number values stand for states named by the
 * converter's own "state-names" list or else by the parameter description. The attribute handlers
 * registered in initObjectClass fill mIsBoolean and the paired full and short name lists.
 * matchStateName and formatText then read those lists, trying the converter's own before the
 * description's. Reading tries an integer first and then names. Name positions count from a base:
 * the rounded minimum for bounded parsing, and 0 for unbounded parsing.
 */
#include "Sources/Audio/Converters/AudioParamConverterEnum.h"

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

namespace {

// The position of the first name equal to text in lower case, or -1.
int32_t findLowerCase(const CStringArray& names, const CString& text)
{
  // The names are lowered but text is not, so callers must pass a key that is already in lower
  // case, as matchStateName does.
  for (int32_t i = 0; i < names.count(); ++i)
    if (names[i].toLower() == text)
      return i;
  return -1;
}

} // namespace

CObject* CAudioParamConverterEnum::createObject()
{
  return createInPool<CAudioParamConverterEnum>();
}

void CAudioParamConverterEnum::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("is-boolean", &CAudioParamConverterEnum::handleIsBoolean);
  record->attrHandlers.bind("state-names", &CAudioParamConverterEnum::handleStateNames);
}

CError* CAudioParamConverterEnum::handleIsBoolean(CObject* object, CAttrValue& value)
{
  static_cast<CAudioParamConverterEnum*>(object)->attrIsBoolean(value);
  return nullptr;
}

CError* CAudioParamConverterEnum::handleStateNames(CObject* object, CAttrValue& value)
{
  static_cast<CAudioParamConverterEnum*>(object)->attrStateNames(value);
  return nullptr;
}

void CAudioParamConverterEnum::attrIsBoolean(CAttrValue& value)
{
  mIsBoolean = value.getBool();
}

void CAudioParamConverterEnum::attrStateNames(CAttrValue& value)
{
  // mStateNames is rebuilt by the split and mShortNames is cleared, so setting the attribute again
  // replaces both lists. The loop adds exactly one short name per entry, which keeps the two lists
  // the same length for formatText's indexing.
  value.getString().split(mStateNames, ';', true, true);
  mShortNames.clear();
  CStringArray pieces;
  for (int32_t i = 0; i < mStateNames.count(); ++i) {
    CString& name = mStateNames[i];
    name.split(pieces, '|', true, true);
    // For "Low|Lo" the full name becomes "Low" and the short name "Lo". A name without "|" is cut
    // to kShortNameUnits units and used as its own short name. Pieces after the second are
    // ignored.
    if (pieces.count() >= 2) {
      name = pieces[0];
      mShortNames.add(pieces[1].substr(0, kShortNameUnits));
    } else {
      mShortNames.add(name.substr(0, kShortNameUnits));
    }
  }
}

bool CAudioParamConverterEnum::matchStateName(const CString& text, const CAudioParamInfo& desc, double base,
                                              double& index) const
{
  const CString t = text.trim().toLower();
  // The boolean words give 0 or 1 directly, not base plus a position, and they are tried before
  // any name list.
  if (mIsBoolean) {
    if (t == "false" || t == "0") {
      index = 0;
      return true;
    }
    if (t == "true" || t == "1") {
      index = 1;
      return true;
    }
  }
  // Short names keep at most kShortNameUnits units, so the key is cut the same way: "Sawtooth"
  // becomes "sawtoot" and can match a short name "Sawtoot".
  const CString t7 = t.substr(0, kShortNameUnits);
  const struct
  {
    const CStringArray& names;
    const CString& key;
  } lists[] = {
      {mStateNames, t},
      {desc.getStateNames(), t},
      {mShortNames, t7},
      {desc.getStateShortNames(), t7},
  };
  // The first list with a match wins, so a description's full name outranks the converter's own
  // short names.
  for (const auto& list : lists) {
    const int32_t at = findLowerCase(list.names, list.key);
    if (at >= 0) {
      index = base + at;
      return true;
    }
  }
  return false;
}

double CAudioParamConverterEnum::parseFrom(const CAudioParamInfo& desc, const CString& text, double base,
                                           bool* ok) const
{
  bool recognised = false;
  // A number is returned as typed, without adding base; only a matched name is offset by base.
  double v = text.toInt(0, &recognised);
  if (!recognised)
    recognised = matchStateName(text, desc, base, v);
  setOk(ok, recognised);
  // On failure base is returned, which is the rounded minimum for parseText and 0 for
  // parseTextUnbounded.
  return recognised ? v : base;
}

double CAudioParamConverterEnum::parseText(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                           bool* ok) const
{
  // With a minimum of 2.4, base is 2, so the third name parses to 4 before clamping.
  const double base = roundHalfAway(desc.getMinValue(element));
  return desc.clampToRange(element, parseFrom(desc, text, base, ok));
}

double CAudioParamConverterEnum::parseTextUnbounded(const CAudioParamInfo& desc, int32_t, const CString& text,
                                                    bool* ok) const
{
  return parseFrom(desc, text, 0, ok);
}

CString CAudioParamConverterEnum::formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData*,
                                             uint32_t mode, double value) const
{
  if (!std::isfinite(value))
    return CString();
  const int32_t own = mStateNames.count();
  const int32_t described = desc.getStateNames().count();
  // With no names anywhere the value is shown as a rounded integer, for example 3.5 as 4.
  if (own == 0 && described == 0)
    return CString::fromInt64(roundHalfAwayToInt64(value));
  // In doubles: a far-off value or minimum cannot overflow the difference.
  const double k = roundHalfAway(value) - roundHalfAway(desc.getMinValue(element));
  const CStringArray* names = nullptr;
  const CStringArray* shortNames = nullptr;
  // k counts from the rounded minimum: a value of 5 with a minimum of 3 gives k = 2, the third
  // name. A description with more names than the converter supplies the positions past the
  // converter's list.
  if (k >= 0 && k < own) {
    names = &mStateNames;
    shortNames = &mShortNames;
  } else if (k >= 0 && k < described) {
    names = &desc.getStateNames();
    shortNames = &desc.getStateShortNames();
  } else {
    // This covers values below the minimum and positions past both lists.
    return CString(mode == kDisplayCompact ? "Rsv" : "Reserve");
  }
  // Both terms of k were rounded and k lies inside a list here, so the cast is exact.
  const int32_t at = int32_t(k);
  // Compact cuts the short name further, to 3 units. Any mode other than compact and short gets
  // the full name.
  if (mode == kDisplayCompact)
    return (*shortNames)[at].substr(0, 3);
  if (mode == kDisplayShort)
    return (*shortNames)[at];
  return (*names)[at];
}

} // namespace zan
