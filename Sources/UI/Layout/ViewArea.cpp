#include "Sources/UI/Layout/ViewArea.h"

#include "Sources/Core/Runtime/Console.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace zan {

const CViewArea::CAxisQuantities& CViewArea::axisQuantities(Axis axis)
{
  static const CAxisQuantities kAxes[2] = {
    {kWidth, kAvailableWidth, kOuterLeft, kOuterRight, kCompactWidth, kInnerLeft, kInnerRight, kScrollerWidth,
     kMinWidth, kMaxWidth, kX, kPlacementX, kPlacementWidth, kOffsetX, kRatioX},
    {kHeight, kAvailableHeight, kOuterTop, kOuterBottom, kCompactHeight, kInnerTop, kInnerBottom, kScrollerHeight,
     kMinHeight, kMaxHeight, kY, kPlacementY, kPlacementHeight, kOffsetY, kRatioY},
  };
  return kAxes[axis];
}

CViewArea::CViewArea(CViewAreaUpdateHandler* owner, CViewArea* parent, bool scrollSupport)
  : mOwner(owner), mParent(parent), mScrollSupport(scrollSupport ? 1 : 0)
{
  if (!parent) {
    mPlacement = kPlaceFull;
    mRoot = this;
    mScale = new CViewAreaScale();
    mSolver = new CViewAreaSolver();
    mDrawingScaleVar = uint32_t(mSolver->allocVariable(this, &mDrawingScaleRecord));
    mPixelScaleVar = uint32_t(mSolver->allocVariable(this, &mPixelScaleRecord));
    mSolver->setValue(mDrawingScaleVar, 1.0);
    mSolver->setValue(mPixelScaleVar, 1.0);
  } else {
    mRoot = parent->mRoot;
    mSolver = mRoot->mSolver;
    mScale = mRoot->mScale;
    mDrawingScaleVar = mRoot->mDrawingScaleVar;
    mPixelScaleVar = mRoot->mPixelScaleVar;
    mDrawingScaleRecord = mRoot->mDrawingScaleRecord;
    mPixelScaleRecord = mRoot->mPixelScaleRecord;
    parent->mChildren.add(this);
    fileParentForLayout();
    mScrollerPlacement = parent->mScrollerPlacement;
    mEffectivelyVisible = parent->mEffectivelyVisible;
  }
  for (int32_t k = 0; k < quantityCount(); ++k)
    mQuantityVars[k] = uint32_t(mSolver->allocVariable(this, &mQuantityRecords[k]));
  setMaxSize(kHorizontal, 999999.0);
  setMaxSize(kVertical, 999999.0);
  if (mScrollSupport) {
    setRatio(kHorizontal, 1.0);
    setRatio(kVertical, 1.0);
  }
}

CViewArea::~CViewArea()
{
  // First: a follower that is a child files this area, which removeArea
  // below takes off again.
  detachMatchLinks();
  for (CViewAreaList*& list : mRunMarkers) {
    if (list)
      list->removeFirst(this);
    list = nullptr;
  }
  mSolver->removeArea(this);
  if (mParent) {
    mParent->mChildren.removeFirst(this);
    fileParentForLayout();
  }
  freeInlineRows();
  for (int32_t k = 0; k < quantityCount(); ++k)
    mSolver->freeVariable(mQuantityVars[k]);
  if (!mParent) {
    // Only the two scale variables may be left: the areas of the tree hold
    // their variables in this solver.
    assert(mSolver->liveVariableCount() == 2 && "a root area must outlive every area of its tree");
    delete mSolver;
    delete mScale;
  }
}

void CViewArea::detachMatchLinks()
{
  if (mMatchTarget)
    mMatchTarget->mMatchFollowers.removeFirst(this);
  mMatchTarget = nullptr;
  // Their parents' next rebuild must not read this area's variables.
  for (CViewArea* follower : mMatchFollowers) {
    follower->mMatchTarget = nullptr;
    follower->fileParentForLayout();
  }
  mMatchFollowers.clear();
}

void CViewArea::fileParentForLayout()
{
  if (mParent && !mParent->mRunMarkers[CViewAreaSolver::kChildLayoutList])
    mSolver->markLayout(mParent);
}

void CViewArea::fileSelfForLayout()
{
  if (!mRunMarkers[CViewAreaSolver::kChildLayoutList])
    mSolver->markLayout(this);
}

// --- quantities --------------------------------------------------------------------

void CViewArea::setQuantity(int32_t k, bool round, bool divideByScale, double value)
{
  assert(k >= 0 && k < quantityCount());
  // False for 0 and for non-finite values alike.
  if (!(std::fabs(value) > std::fabs(value) * 2.2204461e-16)) {
    mSolver->setValue(mQuantityVars[k], 0.0);
    return;
  }
  const double c = divideByScale ? value / drawingScale() : value;
  CViewAreaExpr e;
  addNumber(e, c);
  e.variable(mDrawingScaleVar).op(kAreaOpMultiply);
  if (round)
    e.op(kAreaOpRound);
  setQuantityExpression(k, e);
}

void CViewArea::setPixelScale(double drawingScale, double pixelScale)
{
  mSolver->setValue(mDrawingScaleVar, drawingScale);
  mSolver->setValue(mPixelScaleVar, pixelScale);
}

void CViewArea::getOpaqueRect(CLayoutRect& rect) const
{
  const double s = drawingScale();
  rect.x += mOpaqueBorder[kLeft] * s;
  rect.y += mOpaqueBorder[kTop] * s;
  rect.width -= (mOpaqueBorder[kLeft] + mOpaqueBorder[kRight]) * s;
  rect.height -= (mOpaqueBorder[kTop] + mOpaqueBorder[kBottom]) * s;
}

// --- visibility ----------------------------------------------------------------

void CViewArea::setVisible(bool visible)
{
  if (!mParent)
    return;
  mVisible = visible ? 1 : 0;
  updateVisibility();
}

void CViewArea::updateVisibility()
{
  const uint8_t effective = (!mParent || mParent->mEffectivelyVisible) ? mVisible : 0;
  if (effective == mEffectivelyVisible)
    return;
  mEffectivelyVisible = effective;
  for (CViewArea* child : mChildren)
    child->updateVisibility();
  fileParentForLayout();
}

// --- layout loop support ----------------------------------------------------------

void CViewArea::freeInlineRows()
{
  for (const CInlineRow& row : mInlineRows) {
    mSolver->freeVariable(row.length);
    mSolver->freeVariable(row.fixedLength);
    mSolver->freeVariable(row.thickness);
    mSolver->freeVariable(row.fixedThickness);
  }
  mInlineRows.clear();
}

void CViewArea::leaveChangedRun()
{
  CViewAreaList*& list = mRunMarkers[CViewAreaSolver::kChangedList];
  if (list)
    list->removeFirst(this);
  list = nullptr;
}

void CViewArea::dumpDebug(const CString& indent) const
{
  const CString narrowIndent = indent.getNarrow();
  const char* in = narrowIndent.narrow();
  char line[1024];
  std::snprintf(line, sizeof line, "%s* COMPACT-SIZE: %.1f %.1f (AUTO %i %i)", in, value(kCompactWidth),
                value(kCompactHeight), int(mAutoCompact[kHorizontal]), int(mAutoCompact[kVertical]));
  writeConsole(line, true);
  std::snprintf(line, sizeof line, "%s* CLIP-AREA: %.1f %.1f %.1f %.1f", in, value(kX), value(kY), value(kWidth),
                value(kHeight));
  writeConsole(line, true);
  std::snprintf(line, sizeof line, "%s* INNER-BORDER: %.1f %.1f %.1f %.1f", in, value(kInnerTop), value(kInnerRight),
                value(kInnerBottom), value(kInnerLeft));
  writeConsole(line, true);
  std::snprintf(line, sizeof line, "%s* OUTER-BORDER: %.1f %.1f %.1f %.1f", in, value(kOuterTop), value(kOuterRight),
                value(kOuterBottom), value(kOuterLeft));
  writeConsole(line, true);
  std::snprintf(line, sizeof line, "%s* PLACEMENT: %.1f %.1f %.1f %.1f | %.1f %.1f", in, value(kPlacementX),
                value(kPlacementY), value(kPlacementWidth), value(kPlacementHeight), value(kAvailableWidth),
                value(kAvailableHeight));
  writeConsole(line, true);
}

} // namespace zan
