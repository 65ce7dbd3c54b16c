#pragma once
// "ui:min-max": a value range in display units (min, max) with its scale
// shape (logarithmic or not, a power) for views that draw axes. The range
// is its own "min" and "max", or the full display range of one plug-in
// parameter (a child UI parameter "ui-param-param-min-max"), or the values
// of two ("ui-param-min", "ui-param-max"). "min-max-update" tells of every
// real change; "min-max-ready" comes once the children exist.
//
// Main thread, inside the editor's object tree; the UI parameters are its
// children.

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CUIParam;

// The value at position t (0..1) of a range: t limited to 0..1, then
// t^(1/scalePower) unless the power is 1; logarithmic between min and max
// when both are above 0 (min otherwise), else linear.
double mapMinMax(double t, double minValue, double maxValue, double scalePower, bool isLog);
// The same without limiting t, for positions outside the visible range.
double mapMinMaxUnclamped(double t, double minValue, double maxValue, double scalePower, bool isLog);
// The inverse: the position of value in the range, not limited; 0 where
// the range is empty (or, logarithmic, not above 0) and, with a power
// other than 1, below the range.
double unmapMinMax(double value, double minValue, double maxValue, double scalePower, bool isLog);

class CMinMax : public CObject, public CUIParamUpdateHandler
{
public:
  CMinMax() = default;
  ~CMinMax() override = default;

  static CObject* createObject();
  // CObject's names, then "min", "max" and "scale-power".
  static void initObjectClass(CObjectClass* record);

  // Reads "is-log".
  [[nodiscard]] CError* init() override;
  // Raises "min-max-ready".
  [[nodiscard]] CError* initChilds() override;

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  [[nodiscard]] virtual CError* attrMin(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMax(CAttrValue& value);
  [[nodiscard]] virtual CError* attrScalePower(CAttrValue& value);

  // The range from the UI parameters; "min-max-update" when it changed.
  [[nodiscard]] CError* updateRange();

  double getMin() const { return mMin; }
  double getMax() const { return mMax; }
  double getScalePower() const { return mScalePower; }
  bool isLog() const { return mIsLog != 0; }
  // The value at position t of this range.
  double map(double t) const { return mapMinMax(t, mMin, mMax, mScalePower, mIsLog != 0); }

private:
  void setActive(CUIParam* param, bool active);
  // Stores a new value when it differs, then raises "min-max-update".
  [[nodiscard]] CError* setField(double& field, double value);

  uint8_t mIsLog = 0;
  uint8_t mMinActive = 0;
  uint8_t mMaxActive = 0;
  uint8_t mRangeActive = 0;
  double mMin = 0.0;
  double mMax = 0.0;
  double mScalePower = 0.0;
  CUIParam* mMinParam = nullptr;
  CUIParam* mMaxParam = nullptr;
  CUIParam* mRangeParam = nullptr;
};

} // namespace zan
