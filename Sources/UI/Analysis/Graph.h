#pragma once
// The response graph: the view behind a control surface that draws the
// magnitude curves of up to three filter responses (the main one,
// "filter-response"; "filter-response-alt-current" and
// "filter-response-alt-summary"): the summary, the current band's curve,
// weighted band curves that fade out after a band was touched and, with the
// surface's colorized bands, each band in its own colour with a fill.
// x spans the frequency range of "min-max-freq", y the gain range (dB) of
// "min-max-gain"; "zero-level-ruler" places the fills' zero line. The graph
// follows the surface's current band ("current-graph") and cross-fades from
// the old band to the new one on the ticks of "fade-timer".
//
// Threads: everything on the main thread but draw, which render workers run
// per tile; draw only reads the draw items, the records' points, colours and
// pens, which only the next prepare changes.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CBrush;
class CControlSurfaceExtern;
class CFilterResponse;
class CMinMax;
class CParamGroupSelector;
class CRuler;
class CUpdateTimer;

// One curve to draw, in window pixels.
struct CGraphCurve
{
  double startOpacity = 1.0; // at fade factor 0
  double endOpacity = 1.0;   // at fade factor 1
  double penWidth = 1.5;     // before the window scale
  int32_t colorSlot = 5;
  uint8_t isAlt = 0;
  uint8_t isCurrent = 0;
  uint8_t isFlat = 0; // every value 0, or no points
  uint8_t isColorized = 0;
  uint8_t isGraph = 1; // points at unit x steps
  uint8_t isSummary = 0;
  int32_t band = -1;
  CArray<CCurvePoint, 4> points;
  CArray<CCurvePoint, 4> secondPoints; // the summary, for stacked fills

  double opacityAt(double fade) const { return startOpacity + (endOpacity - startOpacity) * fade; }
};

class CGraph : public CView, public CControlSurfaceGraph
{
public:
  // Colour slots of the view's record.
  enum Slot : int32_t {
    kCurrentColor = 0,
    kCurrentAltColor = 1,
    kSummaryColor = 2,
    kSummaryAltColor = 3,
    kWeightedColor = 4,
    kLineColor = 5,
  };
  // A current-graph change this soon after a group change shows at once.
  static constexpr double kGroupChangeWindow = 0.1;

  CGraph();
  ~CGraph() override;

  static CObject* createObject();
  // The view's names, then the graph's attributes and events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  void detach() override;
  // The base's update, then the frequency range follows at the next prepare.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // Updates the range and the records when flagged, then builds the draw
  // list: every fill, then every stroke. False when nothing is drawn.
  bool prepare() override;
  void draw(CSector* context) override;

  // Attribute handlers: each stores a changed value, flags a rebuild and
  // redraws.
  [[nodiscard]] virtual CError* setAltCurrentGraph(CAttrValue& value);
  [[nodiscard]] virtual CError* setAltCurrentActive(CAttrValue& value);
  [[nodiscard]] virtual CError* attrCurrentGraph(CAttrValue& value);
  [[nodiscard]] virtual CError* setStackedFills(CAttrValue& value);
  [[nodiscard]] virtual CError* setAllBandsShown(CAttrValue& value);
  [[nodiscard]] virtual CError* setSummaryWithoutLast(CAttrValue& value);
  [[nodiscard]] virtual CError* setAltSummaryActive(CAttrValue& value);
  [[nodiscard]] virtual CError* setCurrentIsLast(CAttrValue& value);
  // Event handlers.
  [[nodiscard]] virtual CError* onBandModeChanged(CAttrList& parameters);
  [[nodiscard]] virtual CError* onColorizedBandsEnableChanged();
  [[nodiscard]] virtual CError* onFadeTimer();
  [[nodiscard]] virtual CError* onFilterResponseChange();
  [[nodiscard]] virtual CError* onGroupChange();
  [[nodiscard]] virtual CError* onMinMaxFreqUpdate();
  [[nodiscard]] virtual CError* onMinMaxGainUpdate();

  // The current band (-1 none); the surface may keep the lists.
  void setCurrentGraph(int32_t k);

  // What the control surface asks.
  double getCurveLevel(int32_t band, uint8_t* found, double x, double fallback) override;
  void findNearestCurvePoint(const double position[2], double result[2], bool currentOnly,
                             double maxDistance) override;

  // State, for tests and the surface.
  int32_t currentGraph() const { return mCurrentGraph; }
  int32_t previousGraph() const { return mPreviousGraph; }
  const CArray<int32_t, 16>& currentList() const { return mCurrentList; }
  const CArray<int32_t, 16>& previousList() const { return mPreviousList; }
  double fadeFactor() const { return mFadeFactor; }
  bool isFading() const { return mFading; }
  double zeroLevel() const { return mZeroLevel; }
  const COwnedArray<CGraphCurve>& curves() const { return mCurves; }
  const COwnedArray<CCurveInfo>& drawItems() const { return mDrawItems; }

private:
  // The window's frame time in seconds (0 without the window data).
  double now() const;
  void requestRebuild();
  void updateFrequencyRange();
  [[nodiscard]] CError* rebuildCurves();
  void addCurve(CFilterResponse* response, int32_t n, bool weighted, int32_t band);
  CGraphCurve* newCurveRecord();
  [[nodiscard]] CError* setIntState(int32_t& field, CAttrValue& value);
  [[nodiscard]] CError* setBoolState(bool& field, CAttrValue& value);

  CTarget<CControlSurfaceExtern*> mControlSurface;
  CTarget<CFilterResponse*> mResponse;
  CTarget<CFilterResponse*> mAltCurrentResponse;
  CTarget<CFilterResponse*> mAltSummaryResponse;
  CTarget<CRuler*> mZeroLevelRuler;
  CTarget<CUpdateTimer*> mFadeTimer;
  CTarget<CMinMax*> mFreqRange;
  CTarget<CMinMax*> mGainRange;
  CParamGroupSelector* mGroupSelector = nullptr;

  double mCurrentPen = 1.5;
  double mSummaryPen = 1.5;
  double mWeightedPen = 1.5;
  double mFillOpacity = 0.0;
  double mFillDamping = 0.0;
  const CColor* mColorModifier = nullptr;
  double mFadeTime = 0.0;
  bool mUseWeights = false;
  bool mEmptyResponseShown = false;

  int32_t mAltCurrentIndex = -1;
  int32_t mAltCurrentActive = -1;
  int32_t mAltSummaryActive = -1;
  bool mStackedFills = false;
  bool mAllBandsShown = false;
  bool mSummaryWithoutLast = false;
  bool mCurrentIsLast = false;

  int32_t mCurrentGraph = -1;
  int32_t mPreviousGraph = -1;
  CArray<int32_t, 16> mCurrentList;
  CArray<int32_t, 16> mPreviousList;
  double mFadeFactor = 1.0;
  bool mFading = false;
  double mFadeStart = 0.0;
  double mGroupChangeTime = 0.0;

  bool mFrequencyDirty = true;
  bool mCurvesDirty = true;
  bool mRecomputeDirty = false;

  COwnedArray<CGraphCurve> mCurves;
  CArray<const CBrush*> mPens;
  CArray<const CColor*> mColors;
  CArray<double> mFillOpacities;
  COwnedArray<CControlSurfaceStructs::CBandColor> mBandColors;
  COwnedArray<CCurveInfo> mDrawItems;
  double mClipX = 0.0;
  double mClipY = 0.0;
  double mZeroLevel = 0.0;
};

} // namespace zan
