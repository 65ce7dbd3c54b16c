// The scroller bar's visible side: the drawn thumb turned into clip slots,
// hit rectangles and image positions; prepare and draw.

#include "Sources/UI/Controls/ScrollerBar.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

// Indices into mImages, mPartSlots and mPartPos, in the header's image order; they are separate
// from the Part values used for mPartRects.
enum Image : int32_t { kMiddle, kEndCap, kStartCap, kEndHandleImage, kStartHandleImage };

double nearest(double v)
{
  return std::round(v);
}

} // namespace

// The base class updates the area first so that barLength() reads the new size. A sync that was
// deferred runs only once the bar has length and no drag is in progress.
CError* CScrollerBar::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mSyncPending && barLength() >= 0.1 && mDraggedPart == kNoPart) {
    mSyncPending = false;
    if (CError* e = syncFromScrolledView())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  layoutParts();
  return nullptr;
}

// Returns with nothing changed when there is no area or the bar is shorter than 0.1 px, so the
// previous slots and rectangles stay in use.
void CScrollerBar::layoutParts()
{
  CViewArea* a = area();
  const double length = barLength();
  if (!a || length < 0.1)
    return;
  const double cross = mVertical ? a->totalRect().width : a->totalRect().height;
  const auto sizeAlong = [&](int32_t image) {
    double w = 0.0;
    double h = 0.0;
    getImageSize(image, true, w, h, true);
    return mVertical ? h : w;
  };
  const double s2 = sizeAlong(kStartCap);
  const double s1 = sizeAlong(kEndCap);
  const double s4 = mResizeable ? sizeAlong(kStartHandleImage) : 0.0;
  const double s3 = mResizeable ? sizeAlong(kEndHandleImage) : 0.0;
  // The grab zones are 60% of each handle image, rounded: a 10 px handle gives 6 px. A bar that
  // cannot be resized has 0 here, so the body covers the whole thumb.
  const double h4 = nearest(kHandleGrab * s4);
  const double h3 = nearest(kHandleGrab * s3);
  // The drawn thumb in view pixels, for example thumbStart 0.25 and thumbSize 0.5 on a 200 px bar
  // give p0 50, n 100 and e 150.
  const double p0 = mThumbStart * length;
  const double n = mThumbSize * length;
  const double e = p0 + n;

  // Spans along the axis become rectangles across the whole cross extent.
  const auto span = [&](double start, double size, double crossStart, double crossSize) {
    return mVertical ? CLayoutRect{crossStart, start, crossSize, size} : CLayoutRect{start, crossStart, size, crossSize};
  };
  // A thin strip across the middle fifth of the bar (from 0.4 to 0.6 of the cross extent) marks
  // the real offset and ratio, which can differ from the drawn thumb.
  if (mShowRealRange && mRealRangeSlot >= 0)
    setClipArea(mRealRangeSlot, span(mOffset * length, mRatio * length, 0.4 * cross, 0.2 * cross));

  // The caps on whole pixels (through 1/128), the middle between them.
  const double capStart = nearest(nearest(128.0 * p0) / 128.0);
  // Snapping to 1/128 before rounding settles values a float error away from half: p0 50.499
  // becomes 6464/128 = 50.5, which rounds to 51.
  const double capEnd = nearest(nearest(128.0 * (e - s1)) / 128.0);
  // The middle starts just after the start cap and its rounded length ends at the end cap, for
  // example capStart 50 and s2 4 give 54, and capEnd 146 gives a length of 92.
  const double middle = nearest(128.0 * (capStart + s2)) / 128.0;
  setClipArea(mPartSlots[kStartCap], span(capStart, s2, 0.0, cross));
  setClipArea(mPartSlots[kEndCap], span(capEnd, s1, 0.0, cross));
  setClipArea(mPartSlots[kMiddle], span(middle, nearest(capEnd - middle), 0.0, cross));
  // The handle slots span the full handle images at the thumb's two ends. When the bar cannot be
  // resized these sizes are 0.
  setClipArea(mPartSlots[kStartHandleImage], span(p0, s4, 0.0, cross));
  setClipArea(mPartSlots[kEndHandleImage], span(e - s3, s3, 0.0, cross));

  // The handles are grabbed at the thumb's outer ends.
  mPartRects[kStartHandle] = span(p0, h4, 0.0, cross);
  // The body lies between the two grab zones: with n 100 and 6 px zones it runs from 56 to 144, 88
  // px long.
  mPartRects[kBody] = span(p0 + h4, n - h4 - h3, 0.0, cross);
  mPartRects[kEndHandle] = span(e - h3, h3, 0.0, cross);

  for (int32_t i = 0; i < kImageCount; ++i) {
    // Only the end handle passes alignment 1 along the axis; every other image passes -1, and 0 is
    // passed across the axis.
    const int32_t alongAlign = i == kEndHandleImage ? 1 : -1;
    getAlignedImageCoords(i, true, mVertical ? 0 : alongAlign, mVertical ? alongAlign : 0, mPartSlots[i],
                          mPartPos[i][0], mPartPos[i][1]);
  }
}

// Returns false without a colour record. Each image is prepared in its own colour state, and the
// record's state is set back afterwards for its other users.
bool CScrollerBar::prepare()
{
  CViewColors* record = colors();
  if (!record)
    return false;
  const int32_t saved = record->currentState;
  const auto prepareIn = [&](int32_t image, const char* state) {
    record->currentState = record->findOrAddState(CString(state));
    drawImageSet(mImages[image], image, true, false, nullptr, 1.0);
  };
  // All three thumb images share the "Hilite" state while the body is hovered; each handle
  // switches to "Hover" on its own.
  const char* thumbState = mHoverPart == kBody ? "Hilite" : "";
  for (int32_t image : {kMiddle, kEndCap, kStartCap})
    prepareIn(image, thumbState);
  if (mResizeable) {
    prepareIn(kEndHandleImage, mHoverPart == kEndHandle ? "Hover" : "");
    prepareIn(kStartHandleImage, mHoverPart == kStartHandle ? "Hover" : "");
  } else {
    // Drops any handle jobs prepared while the bar could be resized.
    mImages[kEndHandleImage].jobs.clear();
    mImages[kStartHandleImage].jobs.clear();
  }
  record->currentState = saved;
  return true;
}

// Drawn in layers: the middle tiled along the axis, then the caps, then the handles, then the
// real-range highlight on top. It reads only state that prepare and layoutParts wrote.
void CScrollerBar::draw(CSector* context)
{
  drawImage(context, mImages[kMiddle], mPartPos[kMiddle][0], mPartPos[kMiddle][1], mPartSlots[kMiddle], !mVertical,
            mVertical);
  for (int32_t image : {kEndCap, kStartCap})
    drawImage(context, mImages[image], mPartPos[image][0], mPartPos[image][1], mPartSlots[image], false, false);
  if (mResizeable)
    for (int32_t image : {kEndHandleImage, kStartHandleImage})
      drawImage(context, mImages[image], mPartPos[image][0], mPartPos[image][1], mPartSlots[image], false, false);
  if (mShowRealRange && mRealRangeSlot >= 0)
    drawBrightenRect(context, mRealRangeSlot);
}

} // namespace zan
