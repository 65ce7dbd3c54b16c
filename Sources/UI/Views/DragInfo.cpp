#include "Sources/UI/Views/DragInfo.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <algorithm>
#include <cmath>

namespace zan {

CDragInfo::CDragInfo()
{
  addPoint();
}

CDragInfo::~CDragInfo()
{
  stopDrag();
  // Followers that joined while this tracker was idle.
  releaseFollowers();
  detachFromMaster();
  freePoints();
}

void CDragInfo::onHIDInfoUpdate()
{
  getPointerPos(mLast[0], mLast[1]);
}

CError* CDragInfo::startDrag(CView* view, CDragInfo* master, bool vertical, bool hidePointer,
                             bool returnPointerAtEnd)
{
  // A drag started anew gives back the hide of the one running, through the
  // view that took it, so the window's hide count stays balanced.
  showPointerIfHidden();
  clearLimits();
  detachFromMaster();
  mView = view;
  mMaster = master != this ? master : nullptr;
  if (mMaster && mMaster->mFollowers.indexOf(this) < 0)
    mMaster->mFollowers.add(this);
  mMasterGone = false;
  mVertical = vertical;
  mHidePointer = hidePointer;
  mReturnPointerAtEnd = returnPointerAtEnd;
  speed = 1.0;
  mSoftLimits = false;
  holdX = false;
  holdY = false;
  freePoints();
  addPoint();
  if (view) {
    mGlobalSettings.init(view, CString("ui.global-settings"), gEmptyString, nullptr, gEmptyString);
    mGlobalSettings.required = 1;
  }
  if (mMaster) {
    mStart[0] = mMaster->mStart[0];
    mStart[1] = mMaster->mStart[1];
  } else {
    getPointerPos(mStart[0], mStart[1]);
  }
  if (CHIDInfo* record = view ? view->getHIDInfo() : nullptr)
    if (record->updateListeners.indexOf(this) < 0)
      record->updateListeners.add(this);
  mLast[0] = mStart[0];
  mLast[1] = mStart[1];
  mActive = true;
  return nullptr;
}

void CDragInfo::getDragDelta(bool fine, bool usePointerScale)
{
  if (!mActive)
    return;
  if (mMaster) {
    const CDragPoint* lead = mMaster->mPoints[0];
    mPoints[0]->deltaX = lead->deltaX;
    mPoints[0]->deltaY = lead->deltaY;
    mLast[0] = mMaster->mLast[0];
    mLast[1] = mMaster->mLast[1];
  } else if (mMasterGone) {
    for (int32_t i = 0; i < mPoints.count(); ++i)
      mPoints[i]->deltaX = mPoints[i]->deltaY = 0.0;
  } else {
    double f = fine ? finePrecision() : 1.0;
    if (usePointerScale && mView)
      f *= mView->getPointerScale();
    double cx = 0.0;
    double cy = 0.0;
    getPointerPos(cx, cy);
    for (int32_t i = 0; i < mPoints.count(); ++i) {
      CDragPoint* p = mPoints[i];
      p->deltaX = p->factorX * (cx - mLast[0]) * f;
      p->deltaY = p->factorY * (cy - mLast[1]) * f;
    }
    mLast[0] = cx;
    mLast[1] = cy;
  }
  for (int32_t i = 0; i < mPoints.count(); ++i)
    applyLimits(*mPoints[i]);
  if (mHidePointer && !mPointerHidden && !isTabletMode())
    hidePointerOnce();
}

void CDragInfo::applyLimits(CDragPoint& p)
{
  p.sumX += p.deltaX;
  p.sumY += p.deltaY;
  p.totalX += p.deltaX;
  p.totalY += p.deltaY;
  bool limitedX = false;
  bool limitedY = false;
  if (mSoftLimits) {
    if (mHasLimit[kMaxX] && p.sumX > mLimit[kMaxX]) {
      p.deltaX = std::max(0.0, mLimit[kMaxX] - p.x);
      p.x = mLimit[kMaxX];
      limitedX = true;
    }
    if (mHasLimit[kMaxY] && p.sumY > mLimit[kMaxY]) {
      p.deltaY = std::max(0.0, mLimit[kMaxY] - p.y);
      p.y = mLimit[kMaxY];
      limitedY = true;
    }
    if (mHasLimit[kMinX] && p.sumX < mLimit[kMinX]) {
      p.deltaX = std::min(0.0, mLimit[kMinX] - p.x);
      p.x = mLimit[kMinX];
      limitedX = true;
    }
    if (mHasLimit[kMinY] && p.sumY < mLimit[kMinY]) {
      p.deltaY = std::min(0.0, mLimit[kMinY] - p.y);
      p.y = mLimit[kMinY];
      limitedY = true;
    }
  }
  if (holdX) {
    p.deltaX = 0.0;
    p.x = p.heldX;
    p.totalX = p.heldTotalX;
  }
  if (holdY) {
    p.deltaY = 0.0;
    p.y = p.heldY;
    p.totalY = p.heldTotalY;
  }
  if (!limitedX)
    p.x += p.deltaX;
  if (!limitedY)
    p.y += p.deltaY;
  if (!mSoftLimits) {
    if (mHasLimit[kMinX])
      p.x = std::max(p.x, mLimit[kMinX]);
    if (mHasLimit[kMinY])
      p.y = std::max(p.y, mLimit[kMinY]);
    if (mHasLimit[kMaxX])
      p.x = std::min(p.x, mLimit[kMaxX]);
    if (mHasLimit[kMaxY])
      p.y = std::min(p.y, mLimit[kMaxY]);
  }
}

void CDragInfo::stopDrag()
{
  if (!mActive)
    return;
  if (CHIDInfo* record = mView ? mView->getHIDInfo() : nullptr)
    record->updateListeners.removeFirst(this);
  detachFromMaster();
  releaseFollowers();
  freePoints();
  addPoint();
  if (mReturnPointerAtEnd && mView && !isTabletMode()) {
    if (mHidePointer && !mPointerHidden)
      hidePointerOnce();
    mView->setMousePos(mStart[0], mStart[1]);
  }
  showPointerIfHidden();
  mActive = false;
}

void CDragInfo::lockPointer()
{
  if (!mActive || !mView || isTabletMode())
    return;
  if (mHidePointer && !mPointerHidden)
    hidePointerOnce();
  mView->setMousePos(mStart[0], mStart[1]);
}

void CDragInfo::wrapAroundPointer()
{
  if (!mActive || !mView || isTabletMode())
    return;
  if (CWindowRenderer* renderer = mView->getWindowRenderer()) {
    if (CError* e = renderer->runEvent("wrap-around-mouse-cursor")) {
      CError::print(e);
      CError::destroy(e);
    }
  }
  getPointerPos(mLast[0], mLast[1]);
}

void CDragInfo::centerPointerOnRect(const CLayoutRect& rect)
{
  if (!mView || isTabletMode())
    return;
  mView->setMousePosLocal(rect.x + rect.width * 0.5, rect.y + rect.height * 0.5);
  getPointerPos(mStart[0], mStart[1]);
}

double CDragInfo::getDragDistance()
{
  if (!mView)
    return 0.0;
  double cx = 0.0;
  double cy = 0.0;
  getPointerPos(cx, cy);
  return std::sqrt((mStart[0] - cx) * (mStart[0] - cx) + (mStart[1] - cy) * (mStart[1] - cy));
}

void CDragInfo::getPointerPos(double& x, double& y)
{
  x = 0.0;
  y = 0.0;
  CHIDInfo* record = mView ? mView->getHIDInfo() : nullptr;
  if (!record)
    return;
  double ox = 0.0;
  double oy = 0.0;
  mView->getWindowOrigin(ox, oy);
  const double s = mView->area() ? mView->area()->scaleRecord()->pixelScale : 1.0;
  x = (record->trackedX - ox) * s;
  y = (record->trackedY - oy) * s;
}

void CDragInfo::setBoundsAxis(double minimum, double maximum)
{
  mSoftLimits = true;
  clearLimits();
  const Limit low = mVertical ? kMinY : kMinX;
  const Limit high = mVertical ? kMaxY : kMaxX;
  mHasLimit[low] = mHasLimit[high] = true;
  mLimit[low] = minimum;
  mLimit[high] = maximum;
}

void CDragInfo::setSingleBound()
{
  mSoftLimits = false;
  clearLimits();
  const double v = mVertical ? mPoints[0]->y : mPoints[0]->x;
  const Limit which = v > 0.0 ? (mVertical ? kMaxY : kMaxX) : (mVertical ? kMinY : kMinX);
  mHasLimit[which] = true;
  mLimit[which] = v;
}

void CDragInfo::setBounds(const CLayoutRect& outer, const CLayoutRect& inner)
{
  mSoftLimits = false;
  for (bool& has : mHasLimit)
    has = true;
  mLimit[kMinX] = outer.x - inner.x - inner.width;
  mLimit[kMinY] = outer.y - inner.y - inner.height;
  mLimit[kMaxX] = outer.x + outer.width - inner.x;
  mLimit[kMaxY] = outer.y + outer.height - inner.y;
}

CDragPoint* CDragInfo::addPoint()
{
  CDragPoint* p = new CDragPoint();
  mPoints.add(p);
  return p;
}

void CDragInfo::clearLimits()
{
  for (int32_t i = 0; i < 4; ++i) {
    mHasLimit[i] = false;
    mLimit[i] = 0.0;
  }
}

void CDragInfo::freePoints()
{
  for (int32_t i = 0; i < mPoints.count(); ++i)
    delete mPoints[i];
  mPoints.clear();
}

bool CDragInfo::isTabletMode()
{
  CGlobalSettings* settings = mGlobalSettings.owner ? mGlobalSettings.getChecked() : nullptr;
  return settings && settings->tabletMode;
}

double CDragInfo::finePrecision()
{
  CGlobalSettings* settings = mGlobalSettings.owner ? mGlobalSettings.getChecked() : nullptr;
  return settings ? settings->shiftKeyPrecision : 1.0;
}

void CDragInfo::hidePointerOnce()
{
  if (mView)
    mView->setCursorVisible(false);
  mPointerHidden = true;
}

void CDragInfo::showPointerIfHidden()
{
  if (!mPointerHidden)
    return;
  if (mView)
    mView->setCursorVisible(true);
  mPointerHidden = false;
}

void CDragInfo::releaseFollowers()
{
  // Followers would otherwise go on reading this tracker's first point
  // after it was renewed or freed; from now on they move by 0.
  for (int32_t i = 0; i < mFollowers.count(); ++i) {
    mFollowers[i]->mMaster = nullptr;
    mFollowers[i]->mMasterGone = true;
  }
  mFollowers.clear();
}

void CDragInfo::detachFromMaster()
{
  if (mMaster)
    mMaster->mFollowers.removeFirst(this);
  mMaster = nullptr;
}

} // namespace zan
