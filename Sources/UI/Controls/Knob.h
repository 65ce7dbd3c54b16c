#pragma once
// "ui:knob": the rotary control. It shows component 0 of one element of
// its UI parameter ("ui-param") as a pointer on a 270-degree dial painted
// from pre-rendered image-set layers, fades a hover glow in over 0.15 s
// while the pointer is inside its outer circle, and shows its value labels
// (a "ui:knob-labels" child made from "knob-labels-tag") while the pointer
// is over it or over its read-out.
//
// Painting: handleViewAreaUpdate works out the geometry in pixels, the
// zero tick and which of three kinds of set the image set is (toothed dial
// "KnobTeeth", layered dial "BG", plain); prepare builds the list of layers
// to blit and draw blits it. Styles, ranges and frames: KnobPainting.cpp.
//
// Input: a press inside the inner circle drags linearly through the child
// ".ui-param-controller"; in the ring it drags radially with the global
// "radial-knob-mode", linearly otherwise. A double click resets, the wheel
// steps; Ctrl or the right button moves the knobs named by "linked-knob"
// by the same display amount (the right button's direction flipped by
// Ctrl and "is-link-inversed"); Alt edits every active group and shows the
// "multichange-display".
//
// Ownership: the labels child belongs to the object tree (released
// bridged); the UI parameter is the knob's child, never owned here.
// Threads: main thread, except prepare and draw (renderer passes), which
// only write and read the draw list and the pointer colour.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CColorSwatch;
class CGlobalSettings;
class CImageLayer;
class CKnobLabels;
class CMultiChangeDisplay;
class CUIParamController;
class CValueList;

// Values of one element per channel group, in display units.
struct CKnobValueRecord
{
  CArray<int32_t, 16> editGroups;
  CArray<int32_t, 16> entryGroups;
  CArray<double, 16> entryValues;

  void clear()
  {
    editGroups.clear();
    entryGroups.clear();
    entryValues.clear();
  }
};

// An inclusive range of image numbers; last below first: no frames.
struct CKnobRange
{
  int32_t first = 0;
  int32_t last = -1;

  bool isEmpty() const { return last < first; }
  // The frame at u (limited to 0..1), rounded half away from zero; -1
  // when the range is empty.
  int32_t frameAt(double u) const;
};

class CKnob : public CView, public CUIParamUpdateHandler
{
public:
  enum Style : int32_t { kStylePlain = 1, kStyleLayered = 2, kStyleToothed = 4 };
  enum RangeIndex : int32_t {
    kBase,
    kIndicator,
    kLed,
    kColor,
    kColorHover,
    kHairlines,
    kHairlineZero,
    kKnobPointer,
    kKnobLight,
    kKnobTeeth,
    kKnobStatic,
    kKnobStaticColor,
    kRangeCount
  };
  static constexpr double kFadeSeconds = 0.15;

  struct CDrawEntry
  {
    CPrepareJob* job = nullptr;
    int32_t x = 0;
    int32_t y = 0;
  };

  CKnob();
  ~CKnob() override;

  static CObject* createObject();
  // The view's names, then "element" and the five events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  void detach() override;

  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseExit() override;
  // A press that ends without its release (another client took the
  // pointer) ends the drag as the release would.
  [[nodiscard]] CError* onMouseCancel() override;
  [[nodiscard]] CError* onMouseCancelR() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePressR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;

  // Painting (KnobPainting.cpp).
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  bool prepare() override;
  void draw(CSector* context) override;

  // Update handler.
  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // Handlers, in table order.
  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);
  [[nodiscard]] virtual CError* onAdjustValue(CAttrList& parameters);
  [[nodiscard]] virtual CError* onKnobLabelValuesChange();
  [[nodiscard]] virtual CError* onReadoutEnter();
  [[nodiscard]] virtual CError* onReadoutExit();
  // "window-render": one step of the glow's fade while it runs.
  [[nodiscard]] virtual CError* onWindowRender();
  // The view's render uses, then the fade's (kRenderOwn while it runs).
  [[nodiscard]] CError* onRenderTick() override;

  // The dial's value for a point in view pixels: its angle around the
  // centre against "zone-start" and "zone-end", the dead zone between them
  // snapping to the nearer end.
  double radialValue(double x, double y) const;
  static double radialValueOfTurn(double a, double zoneStart, double zoneEnd);
  // 0: outside the outer circle, 1: inside the inner one, 2: the ring.
  int32_t pressZone(double x, double y) const;

  // Values of the element in display units: the current group, or (not
  // currentOnly, with "show-all-channels-bridge" at 0.5 or more) every
  // active group.
  void collectValues(CKnobValueRecord& record, bool currentOnly);
  // Writes a record back; not nested: in an edit gesture of its own.
  void applyValues(const CKnobValueRecord& record, bool nested);
  // Display change of the current group since startRecord was collected.
  double getDisplayDelta();
  // startRecord + delta into every entry, inside the open gesture.
  void applyDisplayDelta(double delta);
  CKnobValueRecord& startRecord() { return mStartRecord; }

  enum DragMode : int32_t { kNoDrag = 0, kLinearDrag = 1, kRadialDrag = 2 };
  // Starts this knob's drag (or, on a double click, resets the element).
  // master: the knob whose drag a linked knob follows, or null.
  void beginKnobDrag(bool linearZone, bool doubleClick, bool alt, CKnob* master, bool fromMeter, bool meterVertical,
                     double x, double y);
  void endKnobDrag();
  // Starts (start) or stops the linked knobs' drags.
  void linkDrag(bool start, bool doubleClick, bool alt, double x, double y);
  void resolveLinkedKnobs();
  [[nodiscard]] CError* showMultiChangeDisplay(bool on);
  [[nodiscard]] CError* refreshMultiChangeDisplay();

  int32_t dragMode() const { return mDragMode; }
  bool isLinkedDragActive() const { return mLinkedDragActive; }
  CUIParamController* controller() const { return mController; }

  // The hover glow and the labels as the pointer state asks.
  void updateFade();
  [[nodiscard]] CError* updateKnobLabels();

  // Geometry and painting state, for the renderer's tests.
  double value() const { return mValue; }
  void setShownValue(double v) { mValue = v; }
  double fadeLevel() const { return mFadeLevel; }
  void setFadeLevel(double level) { mFadeLevel = level; }
  bool isFading() const { return mFading; }
  bool isHovered() const { return mHovered; }
  bool isRenderListening() const { return usesRender(kRenderOwn); }
  CKnobLabels* knobLabels() const { return mKnobLabels; }
  int32_t element() const { return mElement; }
  int32_t style() const { return mStyle; }
  int32_t imageX() const { return mImageX; }
  int32_t imageY() const { return mImageY; }
  int32_t zeroTickX() const { return mZeroTickX; }
  int32_t zeroTickY() const { return mZeroTickY; }
  double centerPxX() const { return mCenterPxX; }
  double centerPxY() const { return mCenterPxY; }
  double innerRadiusPx() const { return mInnerRadiusPx; }
  double outerRadiusPx() const { return mOuterRadiusPx; }
  const CKnobRange& range(int32_t index) const { return mRanges[index]; }
  const CArray<CDrawEntry, 16>& drawList() const { return mDrawList; }
  // What prepare queued, as image number, layer number and opacity per
  // entry, in drawing order.
  struct CDrawnLayer
  {
    int32_t image = 0;
    int32_t layer = 0;
    double opacity = 1.0;
  };
  const CArray<CDrawnLayer, 16>& drawnLayers() const { return mDrawnLayers; }
  CUIParam* uiParam() const { return mUIParam; }
  // The colour of slot 2 with "is-use-knob-pointer-color", and the change
  // count of the palette colour it was last built from (-1: not yet).
  const CColor& pointerColor() const { return mPointerColor; }
  int32_t pointerColorStamp() const { return mPointerColorStamp; }

  // Fills color with the pointer's highlight ramp of (r, g, b), each 0..1:
  // darker shades more saturated (up to 1.65 times), the top 62 brighter
  // (up to 1.35 times the value). Opacity 1; counts one change.
  static void fillHighlightRamp(CColor& color, double r, double g, double b);

  // The zero tick's position on the dial as a fraction 0..1 for display
  // values d0 at normalised 0 and d1 at 1; negative when there is none (a
  // zero near an end, in the middle, or no usable range).
  static double zeroTickFraction(double d0, double d1);
  // The zero tick for the display range d0..d1 at the current geometry:
  // on the outer circle, relative to the image's position; (0, 0): none.
  void placeZeroTick(double d0, double d1);

private:
  [[nodiscard]] CError* updateDisabled();
  bool isEnabledWithAncestors() const;
  double displayValueOf(int32_t group);
  void nameColorSlots();
  // Press and release shared by both buttons; rightButton always links.
  [[nodiscard]] CError* press(CAttrList& parameters, bool rightButton);
  [[nodiscard]] CError* release();
  // The pointer moved during a drag.
  [[nodiscard]] CError* dragStep(CAttrList& parameters);
  // Calls f for every linked knob that resolves.
  template <class F>
  void forEachLinkedKnob(F f);

  // Painting helpers.
  // The active view state's range name, else "image-set-range".
  const CString& currentRangeName();
  CKnobRange findRangePair(const CString& name);
  int32_t viewRangeFirst();
  void addLayer(int32_t image, int32_t layer, int32_t x, int32_t y, double opacity);
  void addToothedLayers();
  void addLayeredLayers();
  void addPlainLayers();
  // Rebuilds the pointer colour when its palette colour changed.
  void updatePointerColor();
  void setRawColorSlot(int32_t slot, const CColor& color);

  double mCenterX = 0.0;
  double mCenterY = 0.0;
  int32_t mDragMode = kNoDrag;
  CTarget<CColorSwatch*> mColorSwatch;
  int32_t mColorIndex = 0;
  double mValue = -1.0;
  int32_t mImageX = 0;
  int32_t mImageY = 0;
  int32_t mZeroTickX = 0;
  int32_t mZeroTickY = 0;
  double mCenterPxX = 0.0;
  double mCenterPxY = 0.0;
  double mInnerRadiusPx = 0.0;
  double mOuterRadiusPx = 0.0;
  CKnobRange mRanges[kRangeCount];
  CKnobValueRecord mStartRecord;
  double mDragStartX = 0.0;
  double mDragStartY = 0.0;
  CArray<CDrawEntry, 16> mDrawList;
  CArray<CDrawnLayer, 16> mDrawnLayers;
  int32_t mStyle = 0;
  int32_t mElement = 0;
  CTarget<CGlobalSettings*> mGlobalSettings;
  double mFadeLevel = 0.0;
  double mFadeStart = -1.0;
  bool mFadeTarget = false;
  double mInnerRadius = 0.0;
  bool mCtrlAtPress = false;
  bool mHovered = false;
  bool mFading = false;
  bool mIsKnobLabels = false;
  bool mLabelsShown = false;
  bool mIsLinkInversed = false;
  bool mReadoutHovered = false;
  bool mLastMeterInvert = false;
  bool mIsUseKnobPointerColor = false;
  bool mLinkedDragActive = false;
  CTarget<CView*> mLabelMin;
  CTarget<CView*> mLabelMax;
  CTarget<CValueList*> mLabelValues;
  CKnobLabels* mKnobLabels = nullptr;
  CColor mPointerColor;
  int32_t mPointerColorStamp = -1;
  // The palette colour the stamp belongs to: a name may come to stand for
  // another colour whose count happens to match.
  const CColor* mPointerColorSource = nullptr;
  CString mPointerColorName;
  COwnedArray<CTarget<CKnob*>> mLinkedKnobs;
  CTarget<CMultiChangeDisplay*> mMultiChangeDisplay;
  double mOuterRadius = 0.0;
  CUIParam* mUIParam = nullptr;
  CUIParamController* mController = nullptr; // a child, owned by the tree
  double mZoneStart = 0.0;
  double mZoneEnd = 0.0;
};

} // namespace zan
