#pragma once
// The display curves of a bank of filters edited through UI parameters: one
// magnitude curve in dB per filter, their sum (the summary) and per filter a
// weighted curve that shows how strongly the filter acts while it fades out.
// Nothing is filtered: the current parameter values go through the same
// generators the audio side uses ("gen-array", an "audio:fltgen-array"),
// and their sections are evaluated on a log grid that the response graph
// sets. Changes only mark curves dirty; the getters recompute what is dirty.
//
// Parameters: UI parameter children with a "genname" feed the generator
// values in registration order ("is-spline" ones first, one per name of
// "spline-filters"); "filter-count-param" and "filter-type-param" are found
// by name. Activity comes from level meter listener children.
//
// Main thread, inside the editor's object tree; only FIR sections borrow
// worker threads while a getter runs.

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Analysis/DoubleBuffer.h"
#include "Sources/UI/Analysis/FilterMagnitude.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CAudioFilterGenArray;
class CSampleRateMonitor;
class CUIParam;
class CWindowSharedData;

// One filter's curves.
struct CFilterCurve
{
  uint8_t isDirty = 1;
  uint8_t isWeightDirty = 0;
  double lastStamp = 0.0;    // of the last band-level report taken
  double activityTime = 0.0; // frame time of that report
  double weight = 1.0;       // 0..1
  CDoubleBuffer power;       // |H|^2 per grid point
  CDoubleBuffer levels;      // dB per grid point
  CDoubleBuffer weightedLevels; // empty while the weight is 0.99 or more
};

class CFilterResponse : public CObject, public CUIParamUpdateHandler, public CLevelMeterListenerOwner
{
public:
  // The rate of a curve computed while the monitor has no rate yet.
  static constexpr double kFallbackRate = 44100.0;

  CFilterResponse() = default;
  ~CFilterResponse() override = default;

  static CObject* createObject();
  // CObject's names, then the event "sample-rate-change".
  static void initObjectClass(CObjectClass* record);

  // "window-shared-data" (default "ui.window-shared-data"),
  // "sample-rate-monitor" and "gen-array" (all required), "gen-array-points",
  // "inactive-timeout", "filter-count", "spline-filters".
  [[nodiscard]] CError* init() override;
  // Children, then the level meter listeners among them.
  [[nodiscard]] CError* initChilds() override;

  // Every curve and the summary dirty, then "update".
  [[nodiscard]] virtual CError* onSampleRateChange();

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  bool isRawData() override { return true; }
  void onBandLevels(int32_t listenerIndex, int32_t band, double stamp) override;

  // The grid: points log-spaced from startFreq to endFreq (Hz). A change
  // marks everything dirty and raises "update".
  void setFrequencyRange(uint32_t points, double startFreq, double endFreq);
  // Null when there is nothing to show. The summary adds the curves' dB
  // over the shortest non-empty length; isWithoutLast leaves the last
  // filter out (never the first).
  const CDoubleBuffer* getSummaryCurve(bool isWithoutLast);
  const CDoubleBuffer* getFilterCurve(int32_t n);
  // 20 log10(w |H| + 1 - w); the plain curve while the weight is 0.99 or
  // more; null once the filter was inactive for "inactive-timeout" seconds.
  const CDoubleBuffer* getWeightedFilterCurve(int32_t n);

  // Spline filters (one per "spline-filters" name) first, then the plain ones.
  void updateFilterCount();
  int32_t getFilterCount() const { return mCurves.count(); }
  CFilterCurve* getCurve(int32_t n) { return n >= 0 && n < mCurves.count() ? &mCurves[n] : nullptr; }
  // The window's frame time, 0 without the window data.
  double frameTime();
  double getInactiveTimeout() const { return mInactiveTimeout; }
  const CFilterMagnitude& magnitude() const { return mMagnitude; }

  // Set by the response graph too.
  uint8_t isSummaryDirty = 1;

private:
  void computeCurve(int32_t i);
  void recomputeDirty();
  void markAllDirty();
  void notifyUpdate();
  // Prints a console line, with " // " and the full name when there is one.
  void printLine(const CString& text);
  void setCurvesDirty(int32_t from, int32_t to);

  int32_t mFilterCount = 1;
  CUIParam* mFilterCountParam = nullptr;
  CFilterNameMap mParamIndexMap;
  COwnedArray<CFilterCurve> mCurves;
  CUIParam* mFilterTypeParam = nullptr;
  CUIParam* mFreqParam = nullptr;
  CTarget<CAudioFilterGenArray*> mGenArray;
  CTarget<CAudioFilterGenArray*> mGenArrayPoints;
  double mInactiveTimeout = 0.0;
  CArray<uint8_t> mIsSplineParam;
  double mEndFreq = 1.0;
  double mStartFreq = 0.1;
  CArray<CUIParam*> mParams;
  int32_t mPointCount = 0;
  CStringArray mSplineFilterNames;
  CTarget<CSampleRateMonitor*> mSampleRateMonitor;
  CDoubleBuffer mSummary;
  CTarget<CWindowSharedData*> mWindowSharedData;
  CFilterMagnitude mMagnitude;
};

} // namespace zan
