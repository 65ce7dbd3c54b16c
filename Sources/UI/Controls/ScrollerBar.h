#pragma once
// "ui:scroller-bar": the scroll bar of a scrollable view. Its state is the
// visible part of the scrolled view's content along one axis, an offset and
// a ratio (the visible fraction), both content fractions from 0 to 1, shown
// as a thumb. The thumb can be dragged, the track pressed to page with
// auto-repeat, the wheel turned; a resizeable bar has handles at the
// thumb's ends to zoom and zooms around the centre on a right drag; a
// double click switches between two remembered positions. Every change is
// written into the scrolled view's "offset-x/y" and "ratio-x/y" (and into
// the optional ".ui-param-offset" and ".ui-param-ratio"); the view's
// "update-scroller" makes the bar read them back.
//
// The scrolled view is named by the parent's "scrolled-view"; the parent
// (a picture placed as the view's scroller) gets the state "shown" while
// part of the content is hidden, or always for a resizeable bar.
//
// A thumb shorter than 40 pixels at the drawing scale is drawn at that
// length: the drawn thumb (thumbStart, thumbSize) then differs from the
// visible range and moves at half speed, kept over the range.
//
// Images, counted from the view's "image-set-range": 0 thumb middle (tiled
// along the axis), 1 end cap, 2 start cap, 3 end handle, 4 start handle
// (the handles only when resizeable). Colour slots: 0 the view's colour,
// 1 "Edge"; colour states "Hilite" (thumb hovered) and "Hover" (a handle).
//
// Ownership: the scrolled view, the timer and the UI parameters belong to
// the object tree; the bar owns its prepared images and drag tracker.
// Threads: main thread, except draw (tile workers, read-only).

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Layout/LayoutRect.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/DragInfo.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CUpdateTimer;

class CScrollerBar : public CView, public CUIParamUpdateHandler
{
public:
  // Parts, numbered as the hit rectangles.
  enum Part : int32_t { kNoPart = -1, kBody = 0, kEndHandle = 1, kStartHandle = 2 };
  static constexpr int32_t kPartCount = 3;
  static constexpr int32_t kImageCount = 5;
  // The shortest drawn thumb, unscaled pixels.
  static constexpr double kMinThumbPixels = 40.0;
  // Handles are grabbed on this share of their image length.
  static constexpr double kHandleGrab = 0.6;

  CScrollerBar();
  ~CScrollerBar() override;

  static CObject* createObject();
  // The view's names, then the bar's attribute and events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Binds the scroll timer (a missing one disables auto-repeat).
  [[nodiscard]] CError* initChilds() override;

  // Handlers --------------------------------------------------------------------

  [[nodiscard]] virtual CError* attrScrollStepSize(CAttrValue& value);
  [[nodiscard]] virtual CError* onChangeRatioBy(CAttrList& parameters);
  [[nodiscard]] virtual CError* onScrollStart(CAttrList& parameters);
  [[nodiscard]] virtual CError* onScrollStop();
  [[nodiscard]] virtual CError* onScrollTimer();
  [[nodiscard]] virtual CError* onScrolledViewChanged();
  [[nodiscard]] virtual CError* onSwitchSnapshot();
  [[nodiscard]] virtual CError* onUpdateScroller();
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;

  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePressR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;

  // Layout and drawing (ScrollerBarLayout.cpp) ------------------------------------

  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  bool prepare() override;
  void draw(CSector* context) override;
  // Clip slots, hit rectangles and image positions from the drawn thumb.
  void layoutParts();

  // Operations ---------------------------------------------------------------------

  // Clamped to 0 .. 1 - ratio; moveThumb moves the drawn thumb along.
  [[nodiscard]] CError* setOffset(double offset, bool notify, bool moveThumb);
  // mode 0 around the centre, 1 from the start edge, -1 from the end edge;
  // kept to the scrolled view's minimum ratio and 1.
  [[nodiscard]] CError* setRatio(int32_t mode, bool notify, double ratio);
  [[nodiscard]] CError* syncFromScrolledView();
  // x, y in view coordinates.
  [[nodiscard]] CError* beginDrag(bool right, bool pan, bool trackPressAllowed, double x, double y);
  // target: a fraction of the bar length, -1 for none.
  [[nodiscard]] CError* startFastScroll(bool fromPress, double direction, double target);
  [[nodiscard]] CError* switchSnapshot();

  // Readers for tests and the layout --------------------------------------------------

  double offset() const { return mOffset; }
  double ratio() const { return mRatio; }
  double thumbStart() const { return mThumbStart; }
  double thumbSize() const { return mThumbSize; }
  double stepSize() const { return mStepSize; }
  double fastScrollStep() const { return mFastScrollStep; }
  double fastScrollRate() const { return mFastScrollRate; }
  double fastScrollTarget() const { return mFastScrollTarget; }
  bool isFastScrollActive() const { return mFastScrollActive; }
  bool isVertical() const { return mVertical; }
  bool isResizeable() const { return mResizeable; }
  int32_t hoverPart() const { return mHoverPart; }
  int32_t draggedPart() const { return mDraggedPart; }
  int32_t snapshotIndex() const { return mSnapshotIndex; }
  bool isPointerLocked() const { return mPointerLock; }
  // Hit rectangle of a part, view coordinates.
  const CLayoutRect& partRect(int32_t part) const { return mPartRects[part]; }
  // Image i's slot and drawing point (window pixels).
  int32_t partSlot(int32_t image) const { return mPartSlots[image]; }
  int32_t partX(int32_t image) const { return mPartPos[image][0]; }
  int32_t partY(int32_t image) const { return mPartPos[image][1]; }
  int32_t realRangeSlot() const { return mRealRangeSlot; }
  CDragInfo& dragInfo() { return mDrag; }
  CView* scrolledView() { return mScrolledView.find(); }
  // The bar's length along its axis, view pixels.
  double barLength();
  // The monotonic clock in seconds (the window's shared clock).
  static double now();

private:
  // The scrolled view's offset and ratio along the bar's axis.
  void readScrolledView(CView* view, double& offset, double& ratio) const;
  const char* offsetAttr() const { return mVertical ? "offset-y" : "offset-x"; }
  const char* ratioAttr() const { return mVertical ? "ratio-y" : "ratio-x"; }
  // Writes a finite value into the scrolled view's attribute (handler runs).
  [[nodiscard]] CError* writeScrolledView(CView* view, const char* name, double value);
  // Into the declared UI parameter id when the handler is active.
  void writeParam(int32_t id, double value);
  [[nodiscard]] CError* updateShownState();
  bool hitPart(int32_t part, bool pan, double x, double y) const;
  void setHoverPart(int32_t part);
  // Ends a drag that a move in a popup window started.
  void endDragFromMove();
  void redrawBoth();
  // Rounds to a whole multiple of the step size; unchanged for a step of 0.
  double roundToStep(double value) const;
  // The position along the axis of a pointer at (x, y).
  double along(double x, double y) const { return mVertical ? y : x; }

  int32_t mPartSlots[kImageCount] = {0, 0, 0, 0, 0};
  // A sync met a bar without length; the first area update repeats it.
  bool mSyncPending = false;
  double mFastScrollRate = 0.0;
  double mFastScrollStep = 0.0;
  double mFastScrollTarget = 0.0;
  double mFastScrollNextTime = 0.0;
  int32_t mPartPos[kImageCount][2] = {};
  int32_t mSnapshotIndex = 0;
  CViewImageList mImages[kImageCount];
  int32_t mPanMoveCounter = 0;
  int32_t mHoverPart = kNoPart;
  CDragInfo mDrag;
  bool mFastScrollActive = false;
  bool mPointerLock = false;
  bool mDragFromMove = false;
  bool mButtonHeld = false;
  bool mResizeable = false;
  bool mShowRealRange = false;
  bool mSnapshotsEnabled = false;
  bool mVertical = false;
  int32_t mDraggedPart = kNoPart;
  CLayoutRect mPartRects[kPartCount];
  int32_t mRealRangeSlot = -1;
  CTarget<CView*> mScrolledView;
  double mFastFps = 0.0;
  double mFrameSize = 0.0;
  double mHoldTime = 0.0;
  double mOffset = 0.0;
  double mRatio = 1.0;
  double mScreensPerSecond = 0.0;
  double mStepSize = 0.0;
  CTarget<CUpdateTimer*> mScrollTimer;
  double mSnapshots[2][2] = {{0.0, 1.0}, {0.0, 1.0}};
  double mStartTime = 0.0;
  int32_t mOffsetParamId = -1;
  int32_t mRatioParamId = -1;
  double mThumbStart = 0.0;
  double mThumbSize = 1.0;
};

} // namespace zan
