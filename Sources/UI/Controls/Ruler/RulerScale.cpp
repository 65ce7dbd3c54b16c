#include "Sources/UI/Controls/Ruler/RulerScale.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Runtime/FloatFormat.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>
#include <cstdio>

namespace zan {

namespace {

constexpr double kScaleEpsilon = 2.2204461e-16;
// No window is wider or taller: a span beyond it counts as this many pixels
// when a pass decides whether its steps are finer than a pixel.
constexpr double kMaxSpanPixels = 65536.0;

bool scaleNearlyEqual(double a, double b)
{
  return std::fabs(a - b) <= kScaleEpsilon * (std::fabs(a) + std::fabs(b));
}

// Whether the range min..max holds 0, in either direction.
bool rangeHoldsZero(double min, double max)
{
  const double lo = min < max ? min : max;
  const double hi = min < max ? max : min;
  return lo <= 0.0 && hi >= 0.0;
}

} // namespace

CString formatRulerValue(bool isKilo, const CString& format, CValueList* list, double value, double min,
                         double max)
{
  if (list) {
    double t = max == min ? 0.0 : (value - min) / (max - min);
    if (!(t > 0.0)) // NaN too
      t = 0.0;
    if (t > 1.0)
      t = 1.0;
    const double index = roundHalfAway(t * (list->titles.count() - 1));
    if (index < 0.0 || index >= list->titles.count())
      return CString();
    return list->titles[int32_t(index)];
  }
  bool kilo = false;
  if (isKilo && value > 999.9) {
    value *= 0.001;
    kilo = true;
  }
  const CString narrow = format.getNarrow();
  const char* pattern = isFloatFormat(narrow.narrow()) ? narrow.narrow() : "%g";
  char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, pattern, value);
#pragma GCC diagnostic pop
  CString result(text[0] == '-' && text[1] == '0' && text[2] == 0 ? "0" : text);
  if (kilo)
    result.appendChar('k');
  return result;
}

double CRulerScale::normalise(double v) const
{
  if (isLog) {
    if (!(minValue > 0.0 && maxValue > 0.0) || maxValue == minValue)
      return 0.0;
    return std::log(v / minValue) / std::log(maxValue / minValue);
  }
  if (maxValue == minValue)
    return 0.0;
  return (v - minValue) / (maxValue - minValue);
}

double CRulerScale::pixelCount() const
{
  const double pixels = std::fabs(span);
  return pixels > kMaxSpanPixels ? kMaxSpanPixels : pixels;
}

CString CRulerScale::evenLabelText(double t)
{
  CString text;
  CParamBridge* bridge = lineCountParam ? lineCountParam->getBridge() : nullptr;
  if (!bridge)
    return text;
  // A parameter of value pairs labels by its second component.
  const int32_t component = bridge->getElementSize() == 2 ? 1 : 0;
  bridge->normToText(text, component, kDisplayFull, t);
  return text;
}

double CRulerScale::rel(double v) const
{
  return valueToPos(false, false, v);
}

double CRulerScale::valueToPos(bool isInverted, bool isAbsolute, double value) const
{
  double u = normalise(value);
  if (std::fabs(power - 1.0) > std::fabs(power) * kScaleEpsilon + kScaleEpsilon)
    u = u < 0.0 ? 0.0 : std::pow(u, power);
  if (isInverted)
    u = 1.0 - u;
  const double s = (endPos - startPos) * (isWaveform ? 0.5 : 1.0);
  if (isAbsolute)
    return startPos + s * (1.0 - u);
  return endPos > startPos ? s * (1.0 - u) : -s * u;
}

CRulerHairlineArray& CRulerScale::getLevelHairlines(int32_t level)
{
  return levelHairlines.findOrAdd(level)->value;
}

void CRulerScale::addLabel(double position, const CString& text)
{
  labels.addNew(CRulerLabel{position, text});
}

void CRulerScale::addHairline(int32_t level, double position, uint8_t isSub)
{
  getLevelHairlines(level).add(CRulerHairline{position, isSub});
}

CString CRulerScale::formatLabel(double value)
{
  if (CValueList* list = valueList.find())
    return formatRulerValue(isLog, labelFormat, list, value, minValue, maxValue);
  if (displayParam)
    return formatRulerValue(isLog, labelFormat, nullptr, displayParam->normToDisplay(0, normalise(value)), 0.0, 1.0);
  return formatRulerValue(isLog, labelFormat, nullptr, value, minValue, maxValue);
}

void CRulerScale::build(bool isVertical)
{
  levelHairlines.clear();
  labels.clear();
  labelValues.clear();

  span = endPos - startPos;
  lowEnd = span > 0.0 ? startPos : endPos;
  if (isWaveform)
    span *= 0.5;

  if (minValue == 0.0 && maxValue == 0.0)
    return;
  if (span == 0.0) {
    addLabel(startPos, formatLabel(maxValue));
    return;
  }
  if (lineCount >= 2) {
    addEvenLabels(true, 0.0, 1.0 / (lineCount - 1));
    return;
  }
  if (isLabelsLinear) {
    addValueListLabels();
    return;
  }
  addEndLabels();
  if (stepping.isEmpty())
    return;

  for (CRulerStepSet& set : stepping)
    for (int k = 0; k < 3; ++k)
      if (set.isRelative[k])
        set.step[k] = set.fraction[k] * (maxValue - minValue);

  int32_t chosen = stepping.count() - 1;
  const double topPos = rel(maxValue);
  for (int32_t i = 0; i < stepping.count(); ++i)
    if (std::fabs(topPos - rel(maxValue - stepping[i].step[CRulerStepSet::kMinor])) > uiScale * labelSpacing) {
      chosen = i;
      break;
    }

  const int32_t firstLevelLabel = labelValues.count();
  addLevelHairlines(true, false, isVertical, chosen);
  addLevelHairlines(false, false, isVertical, chosen);
  addLevelHairlines(false, true, isVertical, chosen);

  // Formats that print decimals keep every label; whole numbers collapse.
  if (!(labelFormat.matchWildcard("*.*") && !labelFormat.matchWildcard("*.0f")))
    removeDuplicateLabels(firstLevelLabel);

  if (isWaveform) {
    const int32_t end = labels.count();
    for (int32_t i = firstLevelLabel; i < end; ++i) {
      const CRulerLabel& label = labels[i];
      addLabel(endPos - label.position + startPos, CString(label.text));
    }
  }
}

void CRulerScale::addEndLabels()
{
  const int32_t level = isLog ? 1 : 3;
  addHairline(level, startPos, 0);
  labelValues.add(maxValue);
  addLabel(startPos, formatLabel(maxValue));
  if (isWaveform) {
    addHairline(level, endPos, 0);
    labelValues.add(maxValue);
    addLabel(endPos, formatLabel(maxValue));
  }
  addHairline(level, startPos + span, 0);
  labelValues.add(minValue);
  addLabel(startPos + span, formatLabel(minValue));

  if (isLog || !rangeHoldsZero(minValue, maxValue))
    return;
  const double zero = rel(0.0);
  addHairline(level, lowEnd + zero, 0);
  const double gap = labelSize * 0.5 * uiScale;
  if (std::fabs(zero - rel(maxValue)) > gap && std::fabs(zero - rel(minValue)) > gap) {
    labelValues.add(0.0);
    addLabel(lowEnd + zero, formatLabel(0.0));
  }
  if (isWaveform)
    addHairline(level, endPos - (lowEnd + zero) + startPos, 0);
}

void CRulerScale::addLevelHairlines(bool isMajor, bool isSub, bool isVertical, int32_t stepSetIndex)
{
  const int32_t level = isLog ? 1 : (isMajor ? 2 : (isSub ? 0 : 1));
  const double posMin = rel(minValue);
  const double posMax = rel(maxValue);
  const double posZero = rangeHoldsZero(minValue, maxValue) ? rel(0.0) : -1e20;
  double prevHairline = 2.0 * span;
  double prevLabel = 2.0 * span;

  if (isLog) {
    // 1,000,000 down to 10,000 in steps of 10,000, then 9..1 of each decade
    // down to 10, then 9..2.
    bool wasAbove = false;
    bool droppedFirstBelow = false;
    auto offer = [&](double c) {
      if (c > maxValue) {
        wasAbove = true;
      } else if (c < maxValue && wasAbove && !droppedFirstBelow) {
        droppedFirstBelow = true;
        if (std::fabs(rel(c) - posMax) <= uiScale * labelSize)
          return;
      }
      placeCandidate(c, isMajor, isSub, isVertical, posMin, posMax, posZero, prevHairline, prevLabel, level);
    };
    for (int m = 100; m >= 1; --m)
      offer(m * 1e4);
    for (double decade = 1e3; decade >= 10.0; decade *= 0.1)
      for (int m = 9; m >= 1; --m)
        offer(m * decade);
    for (int m = 9; m >= 2; --m)
      offer(m);
    return;
  }

  const int part = isMajor ? CRulerStepSet::kMajor : (isSub ? CRulerStepSet::kSub : CRulerStepSet::kMinor);
  double step = stepping[stepSetIndex].step[part];
  // A step of 0 or below never reaches the minimum, and one finer than a
  // pixel draws nothing the eye could tell apart: such a pass is skipped.
  if (!(step > 0.0))
    return;
  const double candidates = std::fabs(maxValue - minValue) / step;
  if (!(candidates <= pixelCount()))
    return;
  const bool descending = maxValue >= minValue;
  if (!descending)
    step = -step;

  auto reachedMin = [&](double v) {
    if (std::fabs(v - minValue) <= kScaleEpsilon * (std::fabs(v) + std::fabs(minValue)))
      return true;
    return descending ? v < minValue : v > minValue;
  };
  auto aboveMax = [&](double v) { return descending ? v > maxValue : v < maxValue; };

  // Every subtraction moves one step; the budget also ends a pass whose step
  // is lost in the magnitude of the values.
  int64_t budget = int64_t(candidates) + 8;
  double value = (roundHalfAway(maxValue / step) + 1.0) * step + step;
  for (;;) {
    if (reachedMin(value))
      return;
    do {
      if (--budget < 0)
        return;
      value -= step;
      if (reachedMin(value))
        return;
    } while (aboveMax(value));
    placeCandidate(value, isMajor, isSub, isVertical, posMin, posMax, posZero, prevHairline, prevLabel, level);
  }
}

void CRulerScale::placeCandidate(double c, bool isMajor, bool isSub, bool isVertical, double posMin, double posMax,
                                 double posZero, double& prevHairline, double& prevLabel, int32_t level)
{
  const double lo = minValue < maxValue ? minValue : maxValue;
  const double hi = minValue < maxValue ? maxValue : minValue;
  if (scaleNearlyEqual(c, minValue) || scaleNearlyEqual(c, maxValue) || c == 0.0 || !(c > lo && c < hi))
    return;
  const double r = rel(c);
  const double p = lowEnd + r;

  bool addHair = std::fabs(prevHairline - r) > 2.0 && std::fabs(r - posZero) > 3.0 && std::fabs(r - posMin) > 3.0 &&
                 std::fabs(r - posMax) > 3.0;
  if (addHair && !isMajor && isHideOverlappingLabels)
    if (CMap<int32_t, CRulerHairlineArray>::Node* major = levelHairlines.find(2))
      for (const CRulerHairline& m : major->value)
        if (std::fabs(m.position + 1.0 - p) < 2.0) {
          addHair = false;
          break;
        }
  if (addHair && isVertical && p > startPos + span)
    addHair = false;
  if (addHair) {
    addHairline(level, p, isSub ? 1 : 0);
    if (isWaveform)
      addHairline(level, endPos - p + startPos, isSub ? 1 : 0);
    prevHairline = r;
  }

  if (isSub)
    return;
  const double d = uiScale * labelSize;
  if (!(std::fabs(r - prevLabel) > d && std::fabs(r - posMin) > d && std::fabs(r - posMax) > d &&
        std::fabs(r - posZero) > d))
    return;
  if (!isMajor && isHideOverlappingLabels)
    for (const CRulerLabel* label : labels)
      if (std::fabs(label->position - p) < d)
        return;
  labelValues.add(c);
  addLabel(p, formatLabel(c));
  prevLabel = r;
}

void CRulerScale::removeDuplicateLabels(int32_t firstIndex)
{
  COwnedArray<CRulerLabel> kept;
  kept.reserve(labels.count());
  for (int32_t i = 0; i < firstIndex && i < labels.count(); ++i)
    kept.addNew(labels[i]);
  for (int32_t i = firstIndex; i < labels.count(); ++i) {
    const CString text = labels[i].text;
    if (text.isEmpty())
      continue;
    bool isEndText = false;
    for (int32_t e = 0; e < firstIndex && !isEndText; ++e)
      isEndText = labels[e].text == text;
    if (isEndText)
      continue;
    bool ok = false;
    double number = parseDouble(text, &ok);
    if (!ok)
      number = -999.0;
    int32_t best = i;
    double bestDistance = i < labelValues.count() ? std::fabs(labelValues[i] - number) : 999.0;
    for (int32_t j = i + 1; j < labels.count(); ++j) {
      if (labels[j].text != text || j >= labelValues.count())
        continue;
      const double distance = std::fabs(labelValues[j] - number);
      if (distance < 999.0 && distance < bestDistance) {
        best = j;
        bestDistance = distance;
      }
    }
    kept.addNew(labels[best]);
    for (int32_t j = i; j < labels.count(); ++j)
      if (labels[j].text == text)
        labels[j].text = CString();
  }
  labels.clear();
  labels.reserve(kept.count());
  for (const CRulerLabel* label : kept)
    labels.addNew(*label);
}

void CRulerScale::addEvenLabels(bool isFirstPass, double first, double step)
{
  for (;;) {
    // Positions closer than a pixel tell nothing apart; a pass that adds no
    // label (the visible range holds none of its positions) ends the passes
    // too, since halving the step again would run on without end.
    if (!(step > 0.0) || !(1.0 / step <= pixelCount() + 1.0))
      return;
    const int32_t before = labels.count();
    for (double t = first; t < 1.0001; t += step) {
      const double p = startPos + (1.0 - t) * span;
      if (!(p >= visibleStart - 0.1 && p <= visibleEnd + 0.1))
        continue;
      addLabel(p, evenLabelText(t));
      if (labels.count() > lineCount) {
        while (labels.count() > before)
          labels.removeAt(labels.count() - 1);
        return;
      }
    }
    if (labels.count() == before)
      return;
    for (int32_t i = before; i < labels.count(); ++i)
      addHairline(isFirstPass ? 1 : 0, labels[i].position, 0);
    if (labels.count() >= lineCount)
      return;
    if (isFirstPass) {
      first = step / 2.0;
    } else {
      first /= 2.0;
      step /= 2.0;
    }
    isFirstPass = false;
  }
}

void CRulerScale::addValueListLabels()
{
  CValueList* list = valueList.find();
  if (!list || list->titles.count() == 0)
    return;
  const int32_t n = list->titles.count();
  if (n == 1) {
    addLabel(startPos + 0.5 * span, formatLabel(minValue));
    return;
  }
  const double d = uiScale * labelSize;
  const double farEnd = startPos + span;
  double previous = 0.0;
  bool hasPrevious = false;
  for (int32_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n - 1);
    const double p = startPos + span * t;
    const bool inner = i > 0 && i < n - 1;
    if (inner && isHideOverlappingLabels &&
        ((hasPrevious && std::fabs(p - previous) < d) || std::fabs(p - startPos) < d || std::fabs(p - farEnd) < d))
      continue;
    addLabel(p, formatLabel(minValue + (maxValue - minValue) * t));
    previous = p;
    hasPrevious = true;
  }
}

} // namespace zan
