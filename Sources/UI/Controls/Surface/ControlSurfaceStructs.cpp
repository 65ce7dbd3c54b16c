/*
 * Small numeric and parsing rules behind the surface records. A relative float comparison decides
 * when positions and colours count as changed. There is an even spread for a layer's points and a
 * stable display order. Auto-type rules are parsed from comma triples and looked up by rounded
 * value. Band colours are built from rgb, an optional luminance normalisation and an optional
 * modifier colour, and are cached until any of those inputs changes.
 */
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/ColorPickerMath.h"

#include <algorithm>
#include <cmath>

namespace zan {

bool surfaceValuesDiffer(double a, double b)
{
  // The tolerance is relative to the magnitudes, so it scales with the values. Two zeros never
  // differ, because 0 > 0 is false.
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * kSurfaceTolerance;
}

int32_t surfaceRound(double v)
{
  const int64_t r = roundHalfAwayToInt64(v);
  // Values beyond the int32 range saturate instead of wrapping. For example, 3e9 becomes
  // INT32_MAX.
  return r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : int32_t(r));
}

void layerSpread(int32_t n, double& start, double& step)
{
  if (n < 2) {
    start = 0.5;
    step = 0.0;
  } else {
    start = 0.0;
    // For n = 3 the step is 0.5, which places the points at 0, 0.5 and 1.
    step = 1.0 / double(n - 1);
  }
}

void parseAutoTypes(const CString& text, std::vector<CAutoType>& rules)
{
  if (text.isEmpty())
    return;
  CStringArray pieces;
  text.split(pieces, ',', true, true);
  // Only whole triples are read. With "10,20,1,30", one rule {10..20 → 1} is added and the lone
  // "30" is dropped. A piece that fails toInt gives 0.
  for (int32_t i = 0; i + 2 < pieces.count(); i += 3) {
    CAutoType rule;
    rule.low = pieces[i].trim().toInt(0);
    rule.high = pieces[i + 1].trim().toInt(0);
    rule.filterMode = pieces[i + 2].trim().toInt(0);
    rules.push_back(rule);
  }
}

int32_t autoTypeFor(const std::vector<CAutoType>& rules, double plainValue)
{
  // Rounding happens before the range test. A value of 2.5 becomes 3, so a rule with low = 3
  // matches it. Rules are tried in order and the first match wins.
  const int64_t v = roundHalfAwayToInt64(plainValue);
  for (const CAutoType& rule : rules)
    if (v >= rule.low && v <= rule.high)
      return rule.filterMode;
  return 0;
}

void sortedOrder(const std::vector<double>& keys, std::vector<int32_t>& order)
{
  order.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    order[i] = int32_t(i);
  std::stable_sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
}

const char* const CControlSurfaceStructs::kParamSlotNames[kParamSlotCount] = {
    "ui-param-count",  "ui-param-xy",       "ui-param-x",     "ui-param-y",
    "ui-param-bw",     "ui-param-dyn",      "ui-param-filter-mode",
    "ui-param-prev-filter-mode",            "ui-param-sel",   "ui-param-hover",
    "ui-param-reset",  "ui-param-freeform-drawing",           "ui-param-hide-points"};

int32_t CControlSurfaceStructs::paramSlotOf(const CString& name)
{
  for (int32_t i = 0; i < kParamSlotCount; ++i)
    if (name == CString(kParamSlotNames[i]))
      return i;
  return -1;
}

namespace {

// Hue, saturation and value back to red, green and blue by the six sectors.
CRGB rgbFromHSV(double h, double s, double v)
{
  const double scaled = h * 6.0;
  const double sector = std::floor(scaled);
  const double f = scaled - sector;
  // The double modulo keeps the sector within 0..5 for negative hues as well. h = 1.0 gives sector
  // 6, which maps to 0, the same as h = 0.
  const int32_t i = ((int32_t(sector) % 6) + 6) % 6;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - f * s);
  const double t = v * (1.0 - (1.0 - f) * s);
  switch (i) {
  case 0: return {v, t, p};
  case 1: return {q, v, p};
  case 2: return {p, v, t};
  case 3: return {p, q, v};
  case 4: return {t, p, v};
  default: return {v, p, q};
  }
}

int32_t channel(double c)
{
  return int32_t(roundHalfAwayToInt64(c * 255.0));
}

} // namespace

void CControlSurfaceStructs::CBandColor::update(const double rgb[3], const CColor* modifierColor, bool normaliseLuminance)
{
  const uint32_t count = modifierColor ? modifierColor->getChangeCount() : 0;
  // This is a cache check. The colour is rebuilt only when the modifier pointer, its change count,
  // the normalise flag or any rgb component differs from what was last built.
  if (isBuilt && modifier == modifierColor && modifierChangeCount == count && (normalise != 0) == normaliseLuminance &&
      !surfaceValuesDiffer(rgb[0], input[0]) && !surfaceValuesDiffer(rgb[1], input[1]) &&
      !surfaceValuesDiffer(rgb[2], input[2]))
    return;
  CRGB c{rgb[0], rgb[1], rgb[2]};
  if (normaliseLuminance) {
    // This is a gamma-2.2 weighted luminance. Dividing each channel by it, then clamping to 0..1,
    // pulls colours towards the same brightness. Black (l = 0) is left as it is, which avoids a
    // division by zero.
    const double l = std::pow(0.299 * std::pow(c.r, 2.2) + 0.587 * std::pow(c.g, 2.2) + 0.114 * std::pow(c.b, 2.2),
                              1.0 / 2.2);
    if (l > 0.0) {
      c.r = std::min(1.0, std::max(0.0, c.r / l));
      c.g = std::min(1.0, std::max(0.0, c.g / l));
      c.b = std::min(1.0, std::max(0.0, c.b / l));
    }
  }
  double opacity = 1.0;
  if (modifierColor) {
    // The modifier's last shade supplies the hue offset, saturation and value.
    const CPixel m = modifierColor->getShade(CColor::kShadeCount - 1);
    const CHSV mod = convertRGBToHSV({m.r / 255.0, m.g / 255.0, m.b / 255.0});
    const CHSV own = convertRGBToHSV(c);
    // Hues add and wrap past 1. For example, 0.7 + 0.5 gives 1.2, which becomes 0.2.
    double h = own.h + mod.h;
    if (h > 1.0)
      h -= 1.0;
    c = rgbFromHSV(h, mod.s, mod.v);
    opacity = modifierColor->getOpacity();
  }
  color.setLinear(channel(c.r), channel(c.g), channel(c.b));
  color.setOpacity(opacity);
  modifier = modifierColor;
  modifierChangeCount = count;
  normalise = normaliseLuminance ? 1 : 0;
  input[0] = rgb[0];
  input[1] = rgb[1];
  input[2] = rgb[2];
  isBuilt = 1;
  ++builds;
}

} // namespace zan
