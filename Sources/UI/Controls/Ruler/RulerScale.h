#pragma once
// The value-to-pixel scale of a ruler: from a value range and a pixel span
// it builds the hairlines of four levels and the value labels the ruler
// shows. The ruler copies its configuration into the public fields before
// every build; the response graph reads positions through valueToPos.
//
// Levels: 3 the end and zero hairlines of a linear scale, 2 its major
// steps, 1 its minor steps (and every hairline of a log scale, and the
// first pass of evenly spaced labels), 0 its sub steps (and later passes of
// evenly spaced labels).
//
// Ownership: a plain member of its ruler; it owns its hairline lists and
// labels, and references (never owns) the value list and the two UI
// parameters.
// Threads: build on the main thread (the ruler's layout); the tile workers
// of a paint and the response graph's prepare only read afterwards.
// No operation fails: every build ends, whatever the configuration.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CUIParam;
class CValueList;

struct CRulerHairline
{
  double position;       // absolute pixel coordinate
  uint8_t isSubHairline; // set on the hairlines of the sub pass
};

struct CRulerLabel
{
  double position; // absolute pixel coordinate
  CString text;
};

// One candidate set of steps; index 0 sub, 1 minor, 2 major. A relative
// part is a fraction of the value range, turned into a step by each build.
struct CRulerStepSet
{
  enum Part { kSub = 0, kMinor = 1, kMajor = 2 };
  uint8_t isRelative[3];
  double step[3];
  double fraction[3];
};

using CRulerHairlineArray = CArray<CRulerHairline, 4>;

class CRulerScale
{
public:
  CRulerScale() = default;
  CRulerScale(const CRulerScale&) = delete;
  CRulerScale& operator=(const CRulerScale&) = delete;

  // The pixel position of value: relative to the low end, or absolute from
  // startPos; isInverted mirrors the normalised position first. Only reads.
  double valueToPos(bool isInverted, bool isAbsolute, double value) const;
  // Rebuilds levelHairlines, labels, labelValues, lowEnd and span from the
  // configuration; isVertical is the ruler's orientation.
  void build(bool isVertical);
  // The hairlines of level, inserted empty when absent.
  CRulerHairlineArray& getLevelHairlines(int32_t level);

  // Configuration, set by the ruler (startPos and endPos also by a host view).
  double startPos = 0.0; // where the maximum sits
  double endPos = 0.0;   // where the minimum sits
  uint8_t isHideOverlappingLabels = 1;
  uint8_t isLabelsLinear = 0;
  uint8_t isLog = 0; // also formats values above 999.9 in thousands with "k"
  uint8_t isWaveform = 0;
  CString labelFormat;
  double labelSize = 0.0; // layout units
  int32_t lineCount = 0;  // below 2: no evenly spaced labels
  CUIParam* lineCountParam = nullptr;
  CUIParam* displayParam = nullptr;
  CArray<CRulerStepSet, 1> stepping;
  double labelSpacing = 0.0;
  double power = 1.0;
  CTarget<CValueList*> valueList;
  double minValue = 0.0;
  double maxValue = 1.0;
  double visibleStart = 0.0;
  double visibleEnd = 0.0;
  double uiScale = 1.0;

  // Results of the last build.
  CMap<int32_t, CRulerHairlineArray> levelHairlines;
  COwnedArray<CRulerLabel> labels;
  CArray<double> labelValues; // values of the automatic layout, parallel to labels until deduplication
  double lowEnd = 0.0;
  double span = 0.0;

private:
  // Normalised position of v: log or linear, without the power.
  double normalise(double v) const;
  // Position of v relative to lowEnd.
  double rel(double v) const;
  // |span| in pixels, NaN passed on, at most the widest window.
  double pixelCount() const;
  CString formatLabel(double value);
  // The text of the evenly spaced label at normalised position t.
  CString evenLabelText(double t);
  void addLabel(double position, const CString& text);
  void addHairline(int32_t level, double position, uint8_t isSub);
  void addEvenLabels(bool isFirstPass, double first, double step);
  void addValueListLabels();
  void addEndLabels();
  void addLevelHairlines(bool isMajor, bool isSub, bool isVertical, int32_t stepSetIndex);
  // Called by addLevelHairlines for each candidate it produces.
  void placeCandidate(double c, bool isMajor, bool isSub, bool isVertical, double posMin, double posMax,
                      double posZero, double& prevHairline, double& prevLabel, int32_t level);
  void removeDuplicateLabels(int32_t firstIndex);
};

// The label text of value: with list, the item the value names across
// min..max; else value printed with format (a format that is not exactly
// one floating conversion prints with "%g"), "-0" as "0", and with isKilo
// values above 999.9 in thousands followed by "k".
CString formatRulerValue(bool isKilo, const CString& format, CValueList* list, double value, double min,
                         double max);

} // namespace zan
