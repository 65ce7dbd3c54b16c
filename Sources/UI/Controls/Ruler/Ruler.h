#pragma once
// "ui:ruler": an axis ruler beside one edge of another view (the ruled
// view, "ruled-view"). Its placement picks the edge: "left" and "right"
// make a vertical ruler, anything else a horizontal one. Every placement of
// the ruler rebuilds its scale (hairlines of four levels and value labels,
// CRulerScale) from the ruled view's rectangles, turns the hairlines into
// pixel points beside the edge, and shows the labels either as captions in
// a ruler area ("label-area-path", which other rulers may share) or as
// read-out views made from the run-time template "label-readout-tag"
// (children named "label"). Two
// optional read-outs ("readout-min", "readout-max") sit at the axis ends
// while the pointer is over the ruler or one of their edit boxes is open.
// The value range, its log flag and power come from a "ui:min-max"
// ("min-max"); each "min-max-update" of it lays the ruler out again.
// The ruler raises "ruler-ready" after initChilds and "hairlines-update"
// after every layout.
//
// Host views: isVertical() after a layout; scale() for valueToPos; a host
// that sets the scale's startPos and endPos itself calls
// setSpanExternal(true) and then requestLayoutUpdate().
//
// Ownership: owns its scale, hairline points and read-out titles; label
// read-out views are its children; the ruler area (which owns the captions,
// and which the ruler leaves when it goes or finds another), min-max, font,
// timer and the read-outs belong to the tree.
// Threads: main thread, except draw, which tile workers run several at
// once; it only reads the points and lengths the layout left and the colour
// prepare resolved.
// Failures: reports with the ruler's full name; see the handlers.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/Ruler/RulerScale.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

struct CCaptionText;
class CFontObject;
class CMinMax;
class CRulerArea;
class CUpdateTimer;
class CValueList;

// Where a hairline starts, in window pixels.
struct CRulerPoint
{
  int32_t x;
  int32_t y;
};

using CRulerPointArray = CArray<CRulerPoint, 8>;

class CRuler : public CView, public CUIParamUpdateHandler
{
public:
  CRuler();
  ~CRuler() override;

  static CObject* createObject();
  // The view's names, then 6 attributes and 6 events in handler order.
  static void initObjectClass(CObjectClass* record);

  // Reads the settings, declares the UI parameters ".ui-param-ruler-scale"
  // (its display values label the positions) and ".ui-param-ruler-stepping"
  // (a stepping text that replaces "ruler-stepping" while it parses) and
  // binds the targets; fails on "hairline-lengths" that are not four numbers.
  [[nodiscard]] CError* init() override;
  // Value list, hover timer, hint; then "ruler-ready".
  [[nodiscard]] CError* initChilds() override;
  // Takes its captions out of the ruler area that holds them.
  void detach() override;

  // Hover of a ruler that is not maxed.
  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseExit() override;

  // The view's handler, then layoutRuler.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // Resolves the hairline colour; false (nothing drawn) without hairlines.
  bool prepare() override;
  // One line per hairline point.
  void draw(CSector* context) override;

  // Rebuilds scale, points, labels and read-outs from the ruled view.
  [[nodiscard]] CError* layoutRuler();

  [[nodiscard]] virtual CError* attrFontName(CAttrValue& value);
  [[nodiscard]] virtual CError* attrLabelFormat(CAttrValue& value);
  [[nodiscard]] virtual CError* attrLabelShift(CAttrValue& value);
  [[nodiscard]] virtual CError* attrLabelSize(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinMax(CAttrValue& value);
  [[nodiscard]] virtual CError* attrRulerStepping(CAttrValue& value);
  [[nodiscard]] virtual CError* onHoverUpdateTimer();
  [[nodiscard]] virtual CError* onReadoutEditboxShown();
  [[nodiscard]] virtual CError* onReadoutEditboxHidden();
  [[nodiscard]] virtual CError* onTitlesUpdate();
  [[nodiscard]] virtual CError* onUpdateHint();
  [[nodiscard]] virtual CError* onUpdateRuler();
  // Scale parameter: a new layout. Stepping parameter: its text, or the
  // attribute's when that is empty or does not parse.
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;

  // A blank-separated list of entries sub/minor/major (or minor/major, the
  // minor step then also the sub step); a part is a number or a percentage
  // of the value range. False (and no sets) for an entry of another shape.
  static bool parseStepping(const CString& text, CArray<CRulerStepSet, 1>& sets);

  // Sets the layout area's update flag and files it: the next layout pass
  // places the ruler again.
  void requestLayoutUpdate();

  bool isVertical() const { return mIsVertical != 0; }
  CRulerScale& scale() { return mScale; }
  bool isSpanExternal() const { return mIsSpanExternal != 0; }
  void setSpanExternal(bool external) { mIsSpanExternal = external ? 1 : 0; }
  CView* findReadoutMin() { return mReadoutMin.find(); }
  CView* findReadoutMax() { return mReadoutMax.find(); }

  // What the last layout and prepare left (tests, the control surface).
  const CMap<int32_t, CRulerPointArray>& hairlinePoints() const { return mHairlinePoints; }
  const CArray<int32_t, 16>& hairlineLengths() const { return mHairlineLengths; }
  const CArray<CView*, 8>& labelViews() const { return mLabelViews; }
  CFontObject* font() const { return mFont; }
  bool isHovered() const { return mIsHovered != 0; }
  bool isEditboxShown() const { return mIsEditboxShown != 0; }
  const CColor* hairlineColor() const { return mHairlineColor; }

private:
  // The scale is built; then points, labels and read-outs.
  void placeHairlinePoints(double originX, double originY, const CLayoutRect& clip);
  // Whether labels show their short forms (after ";").
  bool useShortLabels(double labelWidth);
  [[nodiscard]] CError* prepareLabelViews(int32_t count);
  // This ruler's captions in labelArea, count of them set up (null without
  // an area); captions left in another area are taken out of it.
  COwnedArray<CCaptionText>* prepareCaptions(CRulerArea* labelArea, int32_t count);
  void leaveCaptionArea();

  CTarget<CValueList*> mRoutingLabels;
  const CColor* mHairlineColor = nullptr;
  CMap<int32_t, CRulerPointArray> mHairlinePoints;
  CArray<int32_t, 16> mHairlineLengths;
  CString mHintTemplate;
  CTarget<CUpdateTimer*> mHoverTimer;
  uint8_t mIsSpanExternal = 0;
  uint8_t mIsExportChannelsToHint = 0;
  uint8_t mIsHairlineInward = 0;
  uint8_t mIsLabelReadout = 0;
  uint8_t mIsMaxed = 0;
  uint8_t mIsShowHairlines = 0;
  uint8_t mIsEditboxShown = 0;
  uint8_t mIsHovered = 0;
  uint8_t mIsShowLabels = 0;
  uint8_t mIsUseInChannelLabels = 0;
  uint8_t mIsVertical = 1;
  CTarget<CRulerArea*> mLabelArea;
  // Full name of the ruler area holding this ruler's captions; empty for none.
  CString mCaptionAreaName;
  CFontObject* mFont = nullptr;
  CString mLabelReadoutTag;
  double mLabelShift = 0.0;
  int32_t mLabelTextAlign = 0;
  CStringArray mReadoutTitles;
  double mHoverThreshold = 0.0;
  double mReadoutOffsetInside = 0.0;
  double mReadoutOffsetMax = 0.0;
  double mReadoutOffsetMin = 0.0;
  double mReadoutWidthIncr = 0.0;
  CTarget<CMinMax*> mMinMax;
  CTarget<CView*> mReadoutMax;
  CTarget<CView*> mReadoutMaxTitle;
  CTarget<CView*> mReadoutMin;
  CTarget<CView*> mReadoutMinTitle;
  CArray<CView*, 8> mLabelViews;
  CTarget<CView*> mRuledView;
  CRulerScale mScale;
  double mRulerSize = 0.0;
  int32_t mScaleParamId = -1;
  int32_t mSteppingParamId = -1;
};

} // namespace zan
