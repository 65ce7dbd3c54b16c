#pragma once
// Value converters: one parameter element between its normalised value
// (0..1, host automation and knobs), its plain value (what storages and
// modules use), its display number (the unit the user reads) and its text.
// Converters are objects of the shared definition data, one per style of
// parameter, shared by every parameter and instance: after loading they do
// not change, so every operation may run on any thread at once. Each
// operation reads the element's range from the parameter description.
//
// Parsing never fails: a text that is not recognised gives the converter's
// fallback and, through the optional ok flag, false. No mapping clamps;
// callers clamp normalised values that come from outside.

#include "Sources/Core/Objects/Object.h"

#include <cstdint>

namespace zan {

class CAudioParamData;
class CAudioParamInfo;

// What formatText writes; a converter that does not tell a mode apart writes
// it as full.
enum CDisplayMode : uint32_t
{
  kDisplayFull = 0,
  kDisplayCompact = 1, // read-outs with little room
  kDisplayShort = 2,   // the host's parameter display
  kDisplayPrecise = 3,
};

class CAudioParamConverter : public CObject
{
public:
  CAudioParamConverter() = default;
  ~CAudioParamConverter() override = default;

  // Reads "label" and "is-discrete" after the object model's own step.
  [[nodiscard]] CError* initChilds() override;

  // The plain value of a text as typed or stored, clamped into the range.
  virtual double parseText(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok) const = 0;
  // The same without the clamp; the description's ranges are read this way.
  virtual double parseTextUnbounded(const CAudioParamInfo& desc, int32_t element, const CString& text,
                                    bool* ok) const = 0;
  // The text of a plain value, without unit; data (may be null) holds the
  // parameter's data items. A value that is not finite gives the empty text.
  virtual CString formatText(const CAudioParamInfo& desc, int32_t element, const CAudioParamData* data, uint32_t mode,
                             double value) const = 0;

  // Linear here: lo + n (hi - lo) and back.
  virtual double normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const;
  virtual double valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const;
  // The display number is the plain value here; both go through this
  // object's own mapping, and the display number is clamped first.
  virtual double normalisedToDisplay(const CAudioParamInfo& desc, int32_t element, double n) const;
  virtual double displayToNormalised(const CAudioParamInfo& desc, int32_t element, double d) const;

  const CString& getLabel() const { return mLabel; }
  bool isDiscrete() const { return mIsDiscrete; }

protected:
  // lo + n (hi - lo) and back.
  static double linearToValue(const CAudioParamInfo& desc, int32_t element, double n);
  static double valueToLinear(const CAudioParamInfo& desc, int32_t element, double v);
  // lo + n^2 (hi - lo) and back (sqrt of the magnitude): finer steps near lo.
  static double squaredToValue(const CAudioParamInfo& desc, int32_t element, double n);
  static double valueToSquared(const CAudioParamInfo& desc, int32_t element, double v);
  // The number text holds times scale, or fallback when the whole text is
  // not one number.
  static double parseNumber(const CString& text, double scale, double fallback, bool* ok);
  // The description's first switch value, clamped into the range, when text
  // is its name; ok is then set.
  static bool parseSwitch(const CAudioParamInfo& desc, int32_t element, const CString& text, bool* ok, double& value);
  // "decimals" (0 when absent or not a number), which must lie in 0..10;
  // invalidMessage reports it with the attribute's text as %1.
  [[nodiscard]] CError* readDecimals(int32_t& decimals, const char* invalidMessage);
  // value rounded half away from zero to `decimals` digits after the point
  // (0 to 10); 0 gives the whole number without a point.
  static CString formatDecimals(double value, int32_t decimals);
  static void setOk(bool* ok, bool recognised)
  {
    if (ok)
      *ok = recognised;
  }

private:
  CString mLabel;
  bool mIsDiscrete = false;
};

// Logarithmic mapping with a power p ("scale-power") and an optional
// threshold t ("scale-threshold"): with t > 0 the normalised value t maps to
// 1, lo..1 below it and 1..hi above. Needs lo > 0 and hi > 0, and with t > 0
// also lo < 1 < hi.
class CAudioParamConverterLog : public CAudioParamConverter
{
public:
  // Reads the power (default 1, must be above 0) and the threshold (default
  // -1, at most 1).
  [[nodiscard]] CError* init() override;

  double normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const override;
  double valueToNormalised(const CAudioParamInfo& desc, int32_t element, double v) const override;

  double getScalePower() const { return mScalePower; }
  double getScaleThreshold() const { return mScaleThreshold; }

private:
  double mScalePower = 1.0;
  double mScaleThreshold = -1.0;
};

// Whole-number mapping: the linear value rounded half away from zero; the
// way back is the plain linear inverse.
class CAudioParamConverterRound : public CAudioParamConverter
{
public:
  double normalisedToValue(const CAudioParamInfo& desc, int32_t element, double n) const override;
};

} // namespace zan
