// The scroller bar's state, its scrolled view and its input; the layout and
// the drawing are in ScrollerBarLayout.cpp.

#include "Sources/UI/Controls/ScrollerBar.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// Double-precision machine epsilon, used as a relative tolerance so that offsets and ratios
// differing only by rounding count as unchanged.
constexpr double kScrollerEpsilon = 2.2204461e-16;
// The mouse events' "button" value is compared against these two character codes.
constexpr int32_t kLeftButton = 'L';
constexpr int32_t kRightButton = 'R';

// Relative equality: true when the difference is within epsilon times the sum of magnitudes, so
// 1.0 and 1.0 + 1e-17 match while 0.0 matches only 0.0.
bool scrollerNearlyEqual(double a, double b)
{
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kScrollerEpsilon;
}

// NaN and infinities become fallback, so an attribute that did not convert reads as 0 (or a ratio
// as 1) instead of spreading NaN into the layout.
double scrollerFiniteOr(double v, double fallback)
{
  return std::isfinite(v) ? v : fallback;
}

} // namespace

CScrollerBar::CScrollerBar() = default;
CScrollerBar::~CScrollerBar() = default;

CObject* CScrollerBar::createObject()
{
  return createZeroedInPool<CScrollerBar>();
}

// Wires the step-size attribute and the named events to member handlers; "scroll-timer" comes from
// the timer's tick, "update-scroller" from the scrolled view, and "scrolled-view-changed" from the
// target when it re-resolves.
void CScrollerBar::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->attrHandlers.bind("scroll-step-size", &controlAttrStub<CScrollerBar, &CScrollerBar::attrScrollStepSize>);
  record->events.bindWithParams("change-ratio-by", &controlParamStub<CScrollerBar, &CScrollerBar::onChangeRatioBy>);
  record->events.bindWithParams("scroll-start", &controlParamStub<CScrollerBar, &CScrollerBar::onScrollStart>);
  record->events.bindPlain("scroll-stop", &controlPlainStub<CScrollerBar, &CScrollerBar::onScrollStop>);
  record->events.bindPlain("scroll-timer", &controlPlainStub<CScrollerBar, &CScrollerBar::onScrollTimer>);
  record->events.bindPlain("scrolled-view-changed",
                           &controlPlainStub<CScrollerBar, &CScrollerBar::onScrolledViewChanged>);
  record->events.bindPlain("switch-snapshot", &controlPlainStub<CScrollerBar, &CScrollerBar::onSwitchSnapshot>);
  record->events.bindPlain("update-scroller", &controlPlainStub<CScrollerBar, &CScrollerBar::onUpdateScroller>);
}

// One clock for the hold delay and the repeat interval of fast scrolling, so mHoldTime and 1 /
// mFastScrollRate are in its units.
double CScrollerBar::now()
{
  return CWindowSharedData::sClock();
}

// Life cycle ---------------------------------------------------------------------------

CError* CScrollerBar::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // Bars without the parameters work; none of the product's has them.
  disableWhenAbsent = 0;
  // Both ids are kept for writeParam and onRegisteredUIParamChange, which look the parameters up
  // again on each use.
  mOffsetParamId = registerUIParam(CString(".ui-param-offset"), true);
  mRatioParamId = registerUIParam(CString(".ui-param-ratio"), true);

  mResizeable = getAttrBool("is-resizeable");
  mShowRealRange = getAttrBool("is-show-real-range");
  mSnapshotsEnabled = getAttrBool("is-snapshots-enabled");
  mVertical = getAttrBool("is-vertical");
  // A missing or non-numeric value becomes 0, which turns the related behaviour off: roundToStep
  // rounds nothing for a zero step, and onScrollTimer repeats nothing at a zero rate.
  mFastFps = scrollerFiniteOr(getAttrDouble("scroll-fast-fps"), 0.0);
  mFrameSize = scrollerFiniteOr(getAttrDouble("scroll-frame-size"), 0.0);
  mHoldTime = scrollerFiniteOr(getAttrDouble("scroll-hold-time"), 0.0);
  mScreensPerSecond = scrollerFiniteOr(getAttrDouble("scroll-screens-per-second"), 0.0);
  mStepSize = scrollerFiniteOr(getAttrDouble("scroll-step-size"), 0.0);
  // Lets updateShownState show or hide the parent without animation during the first second after
  // init.
  mStartTime = sharedData() ? sharedData()->frameTime : 0.0;

  // Each part gets its own clip slot; the real-range slot exists only when that range is shown.
  for (int32_t& slot : mPartSlots)
    slot = addClipArea();
  if (mShowRealRange)
    mRealRangeSlot = addClipArea();
  if (CViewColors* record = colors()) {
    record->setSlotName(0, gEmptyString);
    record->setSlotName(1, CString("Edge"));
  }

  if (CError* e = syncFromScrolledView())
    return ZAN_ERROR_PASS(e, getFullName());
  CView* parent = parentViewObject();
  // A resizeable bar keeps its parent shown from the start; otherwise updateShownState shows or
  // hides the parent according to the ratio.
  if (mResizeable && parent)
    if (CError* e = parent->setState(CString("shown"), true))
      return ZAN_ERROR_PASS(e, getFullName());
  if (parent) {
    // The target fires "scrolled-view-changed" on this bar whenever the resolved scrolled view
    // changes.
    mScrolledView.init(parent, gEmptyString, CString("scrolled-view-changed"), this, CString("scrolled-view"));
    // The view's own "update-scroller" notifications are routed to onUpdateScroller so the bar
    // resyncs after the view scrolls itself.
    if (CView* view = mScrolledView.find())
      listenObject(view->getFullName(), CString("update-scroller"), CString("update-scroller"));
  }
  return nullptr;
}

CError* CScrollerBar::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // The timer is found through a target with required set, and its ticks are forwarded as
  // "scroll-timer", which drives repeated fast scrolling.
  mScrollTimer.init(this, gEmptyString, gEmptyString, nullptr, CString("scroll-timer"));
  mScrollTimer.required = 1;
  mScrollTimer.listen(CString("tick"), CString("scroll-timer"));
  mScrollTimer.find(); // a missing timer says so once, here
  return nullptr;
}

// The scrolled view -----------------------------------------------------------------------

double CScrollerBar::barLength()
{
  // Length of the bar along its axis in layout units, 0 without an area; callers treat anything
  // below 0.1 as not yet laid out.
  CViewArea* a = area();
  if (!a)
    return 0.0;
  const CLayoutRect& r = a->totalRect();
  return mVertical ? r.height : r.width;
}

// Outputs are normalised: an offset from 0 and a ratio of visible to whole. They default to 0 and
// 1 when there is no area, no scroll support, or a non-finite value.
void CScrollerBar::readScrolledView(CView* view, double& offset, double& ratio) const
{
  offset = 0.0;
  ratio = 1.0;
  CViewArea* a = view ? view->area() : nullptr;
  if (!a || !a->hasScrollSupport())
    return;
  offset = scrollerFiniteOr(a->value(mVertical ? CViewArea::kOffsetY : CViewArea::kOffsetX), 0.0);
  ratio = scrollerFiniteOr(a->value(mVertical ? CViewArea::kRatioY : CViewArea::kRatioX), 1.0);
}

// Non-finite values are dropped and nothing is written, so the view keeps its last valid state.
CError* CScrollerBar::writeScrolledView(CView* view, const char* name, double value)
{
  // Whatever came in, the view's scroll state stays a number.
  if (!std::isfinite(value))
    return nullptr;
  if (CError* e = view->setAttrDouble(name, value, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Parameters are written only while the bar is active and only with finite values; slot 0 of the
// value carries the number.
void CScrollerBar::writeParam(int32_t id, double value)
{
  if (!active || !std::isfinite(value))
    return;
  if (CUIParam* param = getRegisteredParam(id)) {
    CParamValue v;
    v[0] = value;
    param->setNormValue(0, -1, v);
  }
}

void CScrollerBar::redrawBoth()
{
  invalidate();
  if (CView* view = mScrolledView.find())
    view->invalidate();
}

// Values read from the view are applied with notify off, so nothing is echoed back to the view or
// to the parameters.
CError* CScrollerBar::syncFromScrolledView()
{
  CView* view = mScrolledView.find();
  if (!view)
    return nullptr;
  double offset = 0.0;
  double ratio = 1.0;
  readScrolledView(view, offset, ratio);
  // The first offset is clamped with the old ratio; the second holds.
  if (CError* e = setOffset(offset, false, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setRatio(0, false, ratio))
    return ZAN_ERROR_PASS(e, getFullName());
  // Example: old ratio 0.5, view offset 0.8, view ratio 0.1. The first call clamps the offset to
  // 0.5, setRatio then shifts it, and this call restores 0.8, which now fits below 1 - 0.1 = 0.9.
  if (CError* e = setOffset(offset, false, true))
    return ZAN_ERROR_PASS(e, getFullName());
  layoutParts();
  return nullptr;
}

// Offset and ratio --------------------------------------------------------------------------

CError* CScrollerBar::setOffset(double newOffset, bool notify, bool moveThumb)
{
  CView* view = mScrolledView.find();
  if (!view || !std::isfinite(newOffset))
    return nullptr;
  // Keeps the visible range inside 0..1: with a ratio of 0.25, a request of 0.9 becomes 0.75, and
  // any negative request becomes 0.
  const double o = newOffset < 0.0 ? 0.0 : std::min(newOffset, 1.0 - mRatio);
  const double d = o - mOffset;
  // An unchanged offset returns early, skipping notification, layout and redraw.
  if (std::fabs(d) <= (std::fabs(mOffset) + std::fabs(o)) * kScrollerEpsilon)
    return nullptr;
  mOffset = o;
  // The thumb moves with the offset only when asked; setRatio positions the thumb itself and
  // passes false.
  if (moveThumb) {
    mThumbStart += d;
    // The thumb is enlarged when it is larger than the ratio, which happens when the minimum pixel
    // size applies. Example: ratio 0.01, thumb 0.05, d 0.1 moves the thumb by only 0.05; the
    // branches below then stop the visible range from leaving the thumb.
    if (mRatio < mThumbSize) {
      // An enlarged thumb moves at half speed and stays over the range.
      mThumbStart -= d * 0.5;
      if (d < 0.0 && mThumbStart > o)
        mThumbStart = o;
      else if (d > 0.0 && mThumbStart + mThumbSize < o + mRatio)
        mThumbStart = o + mRatio - mThumbSize;
    }
    // Clamped last so that the enlarged thumb also stays within the bar.
    mThumbStart = std::max(0.0, std::min(mThumbStart, 1.0 - mThumbSize));
  }
  if (notify) {
    if (CError* e = writeScrolledView(view, offsetAttr(), mOffset))
      return ZAN_ERROR_PASS(e, getFullName());
    writeParam(mOffsetParamId, mOffset);
  }
  layoutParts();
  redrawBoth();
  return nullptr;
}

CError* CScrollerBar::setRatio(int32_t mode, bool notify, double newRatio)
{
  CView* view = mScrolledView.find();
  const double length = barLength();
  // A view whose bar has no length yet records that a sync is still owed and changes nothing.
  if (view && length < 0.1)
    mSyncPending = true;
  if (!view || length < 0.1 || !std::isfinite(newRatio))
    return nullptr;
  CViewArea* a = view->area();
  const double minimum = a ? (mVertical ? a->minRatioY() : a->minRatioX()) : 0.0;
  // The ratio is clamped between the view's minimum ratio (0 without an area) and 1.
  const double r = std::min(std::max(newRatio, minimum), 1.0);
  const double d = r - mRatio;
  if (std::fabs(d) <= (std::fabs(mRatio) + std::fabs(r)) * kScrollerEpsilon)
    return nullptr;
  // The minimum thumb size as a fraction of the bar: kMinThumbPixels scaled by the drawing scale,
  // capped at the bar length. For example, a 20-pixel minimum on a 200-pixel bar gives 0.1.
  const double m = std::min(kMinThumbPixels * drawingScale(), length) / length;

  // Mode 1 is the start handle. The end of the range stays fixed and growth is limited by the room
  // before the start. Example: offset 0.2, ratio 0.3, d 0.5 gives e 0.2, offset 0 and ratio 0.5,
  // so the end stays at 0.5.
  if (mode == 1) {
    const double oldOffset = mOffset;
    const double oldRatio = mRatio;
    const double oldThumbStart = mThumbStart;
    const double oldThumbEnd = mThumbStart + mThumbSize;
    const double e = std::min(d, mOffset);
    const double offset = mOffset - e;
    mRatio = oldRatio + e;
    if (mRatio > m) {
      mThumbStart = std::min(offset, 1.0 - mRatio);
      mThumbSize = mRatio;
    } else if (mRatio > oldRatio && oldThumbStart > oldOffset && oldThumbEnd > oldOffset + mRatio) {
      mThumbStart = oldOffset;
      mThumbSize = m;
    } else {
      mThumbStart = oldThumbEnd - m;
      mThumbSize = m;
    }
    if (CError* err = setOffset(offset, notify, false))
      return ZAN_ERROR_PASS(err, getFullName());
  } else if (mode == 0) {
    // The ratio is set before setOffset so that the offset is clamped against the new ratio.
    mRatio = r;
    const double offset = mOffset > 1.0 - r + 0.01 ? 1.0 - r : mOffset - d * 0.5;
    if (CError* err = setOffset(offset, notify, false))
      return ZAN_ERROR_PASS(err, getFullName());
    mThumbStart = mOffset;
    mThumbSize = mRatio;
    // A thumb under the minimum size is enlarged about the range's centre and kept inside the bar.
    if (mRatio < m) {
      mThumbSize = m;
      mThumbStart = std::max(0.0, std::min(mOffset + (mRatio - m) * 0.5, 1.0 - m));
    }
  } else if (mode == -1) {
    const double oldRatio = mRatio;
    const double oldThumbStart = mThumbStart;
    mRatio = mOffset > 1.0 - r ? 1.0 - mOffset : r;
    if (mRatio > m) {
      mThumbStart = mOffset;
      mThumbSize = mRatio;
    } else {
      mThumbSize = m;
      if (mRatio > oldRatio && mOffset + mRatio - m > oldThumbStart)
        mThumbStart = mOffset + mRatio - m;
    }
  }

  if (notify) {
    if (CError* e = writeScrolledView(view, ratioAttr(), mRatio))
      return ZAN_ERROR_PASS(e, getFullName());
    writeParam(mRatioParamId, mRatio);
  }
  if (CError* e = updateShownState())
    return ZAN_ERROR_PASS(e, getFullName());
  layoutParts();
  redrawBoth();
  return nullptr;
}

// A bar that is not resizeable hides its parent when the whole range is visible (ratio about 1)
// and shows it otherwise.
CError* CScrollerBar::updateShownState()
{
  CView* parent = parentViewObject();
  if (mResizeable || !parent)
    return nullptr;
  // No animation while the window is still opening.
  const double since = sharedData() ? sharedData()->frameTime - mStartTime : 0.0;
  const bool immediate = since < 1.0;
  CError* e = scrollerNearlyEqual(mRatio, 1.0) ? parent->unsetState(CString("shown"), immediate)
                                       : parent->setState(CString("shown"), immediate);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Drags ---------------------------------------------------------------------------------------

bool CScrollerBar::hitPart(int32_t part, bool pan, double x, double y) const
{
  if (pan)
    return part == kBody;
  // Half-open rectangle test; a pan gesture hits only the body, wherever the pointer is.
  const CLayoutRect& r = mPartRects[part];
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void CScrollerBar::setHoverPart(int32_t part)
{
  if (mHoverPart == part)
    return;
  mHoverPart = part;
  invalidate();
}

// Each hit part that is not already dragged becomes the dragged part and starts a drag.
CError* CScrollerBar::beginDrag(bool right, bool pan, bool trackPressAllowed, double x, double y)
{
  const double length = barLength();
  for (int32_t i = 0; i < kPartCount; ++i) {
    if (!hitPart(i, pan, x, y) || i == mDraggedPart)
      continue;
    mDraggedPart = i;
    // The pointer is locked for the handles, right-button and pan drags, and an enlarged thumb,
    // whose movement does not follow the pointer one to one. There is no lock when the drag began
    // from a move.
    const bool lock = i != kBody || right || pan || mThumbSize > mRatio;
    mPointerLock = lock && !mDragFromMove;
    if (CError* e = mDrag.startDrag(this, nullptr, mVertical, mPointerLock, mPointerLock))
      return ZAN_ERROR_PASS(e, getFullName());
    // The thumb cannot be dragged past either end.
    if (!mResizeable)
      mDrag.setBoundsAxis(-mOffset * length, (1.0 - mRatio) * length - mOffset * length);
  }
  // A left press on the track outside every part starts fast scrolling towards the press. The
  // direction is backwards when the press is before the body, and the target is the press position
  // as a fraction of the bar.
  if (trackPressAllowed && mDraggedPart == kNoPart && !right && length >= 0.1) {
    const double p = along(x, y);
    const double bodyStart = mVertical ? mPartRects[kBody].y : mPartRects[kBody].x;
    if (CError* e = startFastScroll(true, p < bodyStart ? -1.0 : 1.0, p / length))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Only drags started by onMouseMove in a popup are ended here; press-started drags end on release.
void CScrollerBar::endDragFromMove()
{
  if (!mDragFromMove)
    return;
  mDrag.stopDrag();
  mDraggedPart = kNoPart;
  if (CView* view = mScrolledView.find())
    view->invalidate();
  mDragFromMove = false;
}

// Fast scrolling ------------------------------------------------------------------------------

double CScrollerBar::roundToStep(double value) const
{
  // A step that did not convert rounds nothing.
  if (!(mStepSize > 0.0) || !std::isfinite(mStepSize))
    return value;
  // Rounds to the nearest multiple of the step: a step of 0.25 turns 0.6 into 0.5.
  return std::round(value / mStepSize) * mStepSize;
}

CError* CScrollerBar::startFastScroll(bool fromPress, double direction, double target)
{
  CUpdateTimer* timer = mScrollTimer.find();
  if (!timer)
    return nullptr;
  // Event-started scrolling takes a first jump of one step and repeats at every tick, each tick
  // moving the timer interval (converted from milliseconds) times the screens per second.
  // Press-started scrolling uses the frame size for both, at the fast fps rate.
  double first = mStepSize;
  double stepLength = timer->interval() * 0.001 * mScreensPerSecond;
  double rate = 9999.0; // every tick
  if (fromPress) {
    first = mFrameSize;
    stepLength = mFrameSize;
    rate = mFastFps;
  }
  first = roundToStep(first);
  stepLength = roundToStep(stepLength);
  // Amounts are in screens and are scaled by the ratio into offset units. Example: ratio 0.2, one
  // screen forward moves the offset by 0.2. The first jump happens at once, and repeats begin
  // after the hold time.
  if (CError* e = setOffset(mOffset + first * mRatio * direction, true, true))
    return ZAN_ERROR_PASS(e, getFullName());
  mFastScrollRate = rate;
  mFastScrollStep = stepLength * direction * mRatio;
  mFastScrollNextTime = now() + mHoldTime;
  mFastScrollTarget = target;
  mFastScrollActive = true;
  return nullptr;
}

CError* CScrollerBar::onScrollTimer()
{
  // A rate of 0 (or one that did not convert) repeats nothing.
  if (!mFastScrollActive || !(mFastScrollRate > 0.0) || !std::isfinite(mFastScrollRate))
    return nullptr;
  const double t = now();
  if (t < mFastScrollNextTime)
    return nullptr;
  const double target = mFastScrollTarget;
  // A press target of 0 or more stops repeating once the visible range covers it; event-started
  // scrolling passes -1 and never stops this way.
  if (target >= 0.0 && target >= mOffset && target <= mOffset + mRatio)
    return nullptr;
  if (CError* e = setOffset(mOffset + mFastScrollStep, true, true))
    return ZAN_ERROR_PASS(e, getFullName());
  // The next repeat is scheduled from this tick's time, so a rate of 9999 passes the check at
  // every tick.
  mFastScrollNextTime = t + 1.0 / mFastScrollRate;
  return nullptr;
}

CError* CScrollerBar::onScrollStart(CAttrList& parameters)
{
  const double delta = eventDouble(parameters, "delta");
  // Only the sign of delta matters; a zero or NaN delta scrolls backwards.
  if (CError* e = startFastScroll(false, delta > 0.0 ? 1.0 : -1.0, -1.0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onScrollStop()
{
  mFastScrollActive = false;
  return nullptr;
}

// Snapshots, parameters, events ------------------------------------------------------------

CError* CScrollerBar::switchSnapshot()
{
  if (!mSnapshotsEnabled)
    return nullptr;
  CView* view = mScrolledView.find();
  if (!view)
    return nullptr;
  // The view's current state is saved into the active slot, then the other slot is restored, so
  // repeated calls swap between two views of the range.
  readScrolledView(view, mSnapshots[mSnapshotIndex][0], mSnapshots[mSnapshotIndex][1]);
  mSnapshotIndex = 1 - mSnapshotIndex;
  if (CError* e = writeScrolledView(view, offsetAttr(), mSnapshots[mSnapshotIndex][0]))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = writeScrolledView(view, ratioAttr(), mSnapshots[mSnapshotIndex][1]))
    return ZAN_ERROR_PASS(e, getFullName());
  // The view is asked to update its scroller before the parameters are written from mOffset and
  // mRatio.
  if (CError* e = view->updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  writeParam(mOffsetParamId, mOffset);
  writeParam(mRatioParamId, mRatio);
  mHoverPart = kNoPart;
  invalidate();
  return nullptr;
}

CError* CScrollerBar::onSwitchSnapshot()
{
  if (CError* e = switchSnapshot())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onUpdateScroller()
{
  // Ignored during a drag, so the view's echo of the drag's own writes cannot overwrite the
  // dragged values.
  if (mDraggedPart != kNoPart)
    return nullptr;
  if (CError* e = syncFromScrolledView())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onChangeRatioBy(CAttrList& parameters)
{
  if (!mResizeable)
    return nullptr;
  // The change is made about the centre (mode 0) and written back to the view.
  if (CError* e = setRatio(0, true, mRatio + eventDouble(parameters, "delta")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CScrollerBar::attrScrollStepSize(CAttrValue& value)
{
  mStepSize = scrollerFiniteOr(value.getDouble(), 0.0);
  return nullptr;
}

CError* CScrollerBar::onRegisteredUIParamChange(CUIParamChange& change)
{
  // Only a change with a count of 0 is applied. The ratio is written before the offset, then both
  // are read back, so the bar ends up with whatever the view accepted.
  if (change.count != 0)
    return nullptr;
  CView* view = mScrolledView.find();
  CUIParam* ratioParam = getRegisteredParam(mRatioParamId);
  CUIParam* offsetParam = getRegisteredParam(mOffsetParamId);
  if (!view || !ratioParam || !offsetParam)
    return nullptr;
  if (CError* e = writeScrolledView(view, ratioAttr(), ratioParam->getNormValue(0, -1)[0]))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = writeScrolledView(view, offsetAttr(), offsetParam->getNormValue(0, -1)[0]))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = syncFromScrolledView())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onScrolledViewChanged()
{
  // Once a new view is found, the registered parameters are pushed to it as a full change.
  if (mScrolledView.find() && getRegisteredParam(mOffsetParamId) && getRegisteredParam(mRatioParamId)) {
    CUIParamChange all;
    if (CError* e = onRegisteredUIParamChange(all))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CViewArea* a = area())
    a->requestRedraw();
  return nullptr;
}

// Mouse -----------------------------------------------------------------------------------------

CError* CScrollerBar::onMousePress(CAttrList& parameters)
{
  if (CError* e = CView::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  // A press ends any drag begun by a move, and mButtonHeld then stops onMouseMove from starting
  // another.
  endDragFromMove();
  mButtonHeld = true;
  if (!mScrolledView.find())
    return nullptr;
  const bool pan = eventBool(parameters, "is-pan");
  // A double-click with snapshots enabled only swaps snapshots and starts no drag.
  if (eventBool(parameters, "is-double-click") && !pan && mSnapshotsEnabled)
    return switchSnapshot();
  if (CError* e = beginDrag(false, pan, true, eventDouble(parameters, "x"), eventDouble(parameters, "y")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (pan)
    setHoverPart(kBody);
  return nullptr;
}

CError* CScrollerBar::onMousePressR(CAttrList& parameters)
{
  if (CError* e = CView::onMousePressR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const bool pan = eventBool(parameters, "is-pan");
  // Right-button drags never start track fast scrolling; beginDrag also locks the pointer for
  // them.
  if (CError* e = beginDrag(true, pan, true, eventDouble(parameters, "x"), eventDouble(parameters, "y")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (pan)
    setHoverPart(kBody);
  return nullptr;
}

CError* CScrollerBar::onMouseMove(CAttrList& parameters)
{
  if (CError* e = CView::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const double length = barLength();
  if (length < 0.1)
    return nullptr;
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  const bool pan = eventBool(parameters, "is-pan");
  const int32_t button = eventInt(parameters, "button", 0);
  CView* root = rootViewObject();
  // A left button reported during a move with no press seen here happens in a popup window, so the
  // drag starts from this move.
  if (button == kLeftButton && root && root->getAttrBool("is-popup-window") && !mButtonHeld) {
    // The press went elsewhere: a popup list dragged into from its opener.
    mDragFromMove = true;
    if (CError* e = beginDrag(false, pan, false, x, y))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  bool anyHit = false;
  for (int32_t i = 0; i < kPartCount; ++i) {
    // With nothing dragged, parts only update the hover; with a drag, only the dragged part is
    // handled.
    if (mDraggedPart == kNoPart) {
      if (hitPart(i, false, x, y)) {
        anyHit = true;
        setHoverPart(i);
      }
      continue;
    }
    if (i != mDraggedPart)
      continue;
    mDrag.getDragDelta(eventBool(parameters, "is-shift"), false);
    // The locked pointer is locked again when it leaves the bar, or on every tenth pan move.
    if (mPointerLock) {
      const double p = along(x, y);
      if (!pan) {
        if (p < 0.0 || p > length)
          mDrag.lockPointer();
      } else if (++mPanMoveCounter % 10 == 0) {
        mDrag.lockPointer();
      }
    }
    const CDragPoint* point = mDrag.point(0);
    // The pixel delta becomes a fraction of the bar. Example: a 20-pixel move on a 200-pixel bar
    // gives d = 0.1, so dragging the start handle 20 pixels backwards grows the ratio by 0.1.
    const double d = (mVertical ? point->deltaY : point->deltaX) / length;
    CError* e = nullptr;
    // The start handle resizes from the start and the end handle from the end. A resizeable body
    // with the right button zooms about the centre, with the sign flipped on vertical bars. Any
    // other drag moves the offset.
    if (i == kStartHandle)
      e = setRatio(1, true, mRatio - d);
    else if (i == kEndHandle)
      e = setRatio(-1, true, mRatio + d);
    else if (mResizeable && button == kRightButton)
      e = setRatio(0, true, mVertical ? mRatio - d : mRatio + d);
    else
      e = setOffset(mOffset + d, true, true);
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (!anyHit && mDraggedPart == kNoPart)
    setHoverPart(kNoPart);
  // While fast scrolling, the direction and the target follow the pointer; the step keeps its
  // size.
  if (mFastScrollActive) {
    const double p = along(x, y);
    const double bodyStart = mVertical ? mPartRects[kBody].y : mPartRects[kBody].x;
    const double size = std::fabs(mFastScrollStep);
    mFastScrollStep = p < bodyStart ? -size : size;
    mFastScrollTarget = p / length;
  }
  return nullptr;
}

CError* CScrollerBar::onMouseRelease(CAttrList& parameters)
{
  if (CError* e = CView::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  mButtonHeld = false;
  CWindowSharedData* shared = sharedData();
  // With the pointer hidden by the drag, it is put back onto the dragged part's rectangle before
  // the drag ends.
  if (shared && shared->hidInfo.pointerHideCount > 0 && mDraggedPart != kNoPart)
    mDrag.centerPointerOnRect(mPartRects[mDraggedPart]);
  mDraggedPart = kNoPart;
  if (eventBool(parameters, "is-pan")) {
    mHoverPart = kNoPart;
    invalidate();
  }
  mDrag.stopDrag();
  // Releasing the left button also ends press-started fast scrolling.
  mFastScrollActive = false;
  return nullptr;
}

CError* CScrollerBar::onMouseReleaseR(CAttrList& parameters)
{
  if (CError* e = CView::onMouseReleaseR(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  // A right release with no drag does nothing; a non-pan release always puts the pointer back onto
  // the part.
  if (mDraggedPart == kNoPart)
    return nullptr;
  if (eventBool(parameters, "is-pan")) {
    mHoverPart = kNoPart;
    invalidate();
  } else {
    mDrag.centerPointerOnRect(mPartRects[mDraggedPart]);
  }
  mDraggedPart = kNoPart;
  mDrag.stopDrag();
  return nullptr;
}

CError* CScrollerBar::onMouseExit()
{
  setHoverPart(kNoPart);
  endDragFromMove();
  return nullptr;
}

CError* CScrollerBar::onMouseWheel(CAttrList& parameters)
{
  if (mDraggedPart != kNoPart)
    return nullptr;
  setHoverPart(kNoPart);
  const double delta = eventDouble(parameters, "delta");
  CView* view = mScrolledView.find();
  // A bar that is not resizeable scrolls by half a visible page per unit. Example: delta 1 with a
  // visible ratio of 0.2 moves the offset back by 0.1. A resizeable bar instead changes the ratio
  // by 0.1 per unit about the centre.
  if (std::isfinite(delta) && view) {
    CError* e = nullptr;
    if (!mResizeable) {
      // Half a visible page a unit: the view's visible height over its
      // whole height, which a view of no height does not have.
      CViewArea* a = view->area();
      const double visible = a && a->hasScrollSupport() ? a->value(CViewArea::kRatioY) : 1.0;
      if (std::isfinite(visible) && visible > 0.0)
        e = setOffset(mOffset - 0.5 * delta * visible, true, true);
    } else {
      e = setRatio(0, true, mRatio + delta * 0.1);
    }
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The hover follows the moved thumb.
  if (CError* e = onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
