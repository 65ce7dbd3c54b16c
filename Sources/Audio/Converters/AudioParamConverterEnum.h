#pragma once
// "audio:cvt-enum": whole-number values that index a list of states; state
// i of a list stands for round(lo) + i. Names come from the converter's
// "state-names" and then from the parameter description. The two
// attributes take effect whenever they are set.

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CAudioParamConverterEnum : public CAudioParamConverterRound
{
public:
  static CObject* createObject();
  // The object model's entries, then "is-boolean" and "state-names".
  static void initObjectClass(CObjectClass* record);

  // An integer (decimal or hexadecimal) or a state name, else round(lo);
  // clamped.
  double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const override;
  // The same counted from 0, else 0.
  double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                            bool* ok) const override;
  // The state's full name; compact the first 3 units of its short name,
  // short its short name. Without any names the number; past the names
  // "Reserve" ("Rsv" compact).
  CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                     double value) const override;

  // "is-boolean": false and 0, true and 1 name the states 0 and 1.
  virtual void attrIsBoolean(CAttrValue& value);
  // "state-names": names split at ';', each "full|short"; a short name
  // keeps at most 7 units, a name without one its own first 7.
  virtual void attrStateNames(CAttrValue& value);

  // text, trimmed and in lower case, against the full names (the
  // converter's, then the description's), then its first 7 units against
  // the short names in the same order; index is base plus the position.
  bool matchStateName(const CString& text, const CAudioParamInfo& desc, double base, double& index) const;

  bool isBoolean() const { return mIsBoolean; }
  const CStringArray& getStateNames() const { return mStateNames; }
  const CStringArray& getShortNames() const { return mShortNames; }

  // The longest short name.
  static constexpr int32_t kShortNameUnits = 7;

private:
  [[nodiscard]] static CError* handleIsBoolean(CObject* object, CAttrValue& value);
  [[nodiscard]] static CError* handleStateNames(CObject* object, CAttrValue& value);
  double parseFrom(const CAudioParamInfo& desc, const CString& text, double base, bool* ok) const;

  bool mIsBoolean = false;
  CStringArray mStateNames;
  CStringArray mShortNames;
};

} // namespace zan
