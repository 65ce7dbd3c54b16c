// The setters of the layout attributes: placement settings, and the size
// formulas handed to the solver as postfix code, left operand first.

#include "Sources/UI/Layout/ViewArea.h"

#include "Sources/Core/Runtime/Console.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace zan {

namespace {

// NaN counts as 0.
double atLeastZero(double v)
{
  return v > 0.0 ? v : 0.0;
}

// NaN counts as 0.
double clampAreaFraction(double f)
{
  return f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0;
}

// A factor of 1 is left out of the formulas.
bool isUnitFactor(double f)
{
  return std::fabs(f - 1.0) <= std::fabs(f) * 2.2204461e-16 + 2.2204461e-16;
}

} // namespace

// --- settings --------------------------------------------------------------------

void CViewArea::setAlignment(Axis axis, int32_t a)
{
  if (mAlignment[axis] == a)
    return;
  mAlignment[axis] = a;
  fileParentForLayout();
}

void CViewArea::setInlineAlignmentH(int32_t a)
{
  mInlineAlignment[kHorizontal] = a;
  fileSelfForLayout();
}

void CViewArea::setInlineAlignmentV(int32_t a)
{
  mInlineAlignment[kVertical] = a;
  fileSelfForLayout();
}

void CViewArea::setInlineVertical(bool vertical)
{
  mInlineVertical = vertical ? 1 : 0;
  fileSelfForLayout();
}

void CViewArea::setNewInlineRow(bool newRow)
{
  mNewInlineRow = newRow ? 1 : 0;
  fileParentForLayout();
}

void CViewArea::setOpaqueBorder(bool on, double left, double top, double right, double bottom)
{
  mOpaqueBorderOn = on ? 1 : 0;
  mOpaqueBorder[kBottom] = bottom;
  mOpaqueBorder[kLeft] = left;
  mOpaqueBorder[kRight] = right;
  mOpaqueBorder[kTop] = top;
}

void CViewArea::setPlacement(int32_t kind)
{
  assert(kind >= kPlaceNone && kind <= kPlaceScrollerP);
  if (!mParent)
    return;
  mPlacement = kind;
  if (kind >= kPlaceScrollerH) {
    mScrollerPlacement = 1; // kept even when refused below
    if (!mParent->mScrollSupport) {
      char line[96];
      std::snprintf(line, sizeof line, "Invalid placement %i, parent view does not support scrolling", int(kind));
      writeConsole(line, true);
      mPlacement = kPlaceInline;
      fileParentForLayout();
      return;
    }
  }
  if (kind == kPlaceFull)
    mAutoCompact[kHorizontal] = 0;
  fileParentForLayout();
}

bool CViewArea::setMatchTarget(CViewArea* target)
{
  // Variable indices of another tree name records of another solver.
  const bool accepted = !target || target->mSolver == mSolver;
  if (!accepted)
    target = nullptr;
  if (target == mMatchTarget)
    return accepted;
  if (mMatchTarget)
    mMatchTarget->mMatchFollowers.removeFirst(this);
  mMatchTarget = target;
  if (target)
    target->mMatchFollowers.add(this);
  fileParentForLayout();
  return accepted;
}

void CViewArea::setSpread(Side side, double v)
{
  mSpread[side] = v / drawingScale();
  mSolver->markChanged(this);
}

void CViewArea::setUnclipLevel(int32_t level)
{
  mUnclipLevel = level;
  mNeedsRedraw = 1;
  mSolver->markChanged(this);
}

void CViewArea::setMinRatio(Axis axis, double v)
{
  const double r = clampAreaFraction(v);
  mMinRatio[axis] = r > 0.0001 ? r : 0.0001;
}

// --- single quantities ----------------------------------------------------------------

void CViewArea::setCompactSize(Axis axis, double v)
{
  mAutoCompact[axis] = 0;
  setQuantity(axisQuantities(axis).compact, true, true, atLeastZero(v));
}

void CViewArea::setScrollQuantity(Quantity k, double v)
{
  if (mScrollSupport)
    setQuantity(k, true, true, v);
}

void CViewArea::setOffset(Quantity k, double v)
{
  if (mScrollSupport)
    mSolver->setValue(mQuantityVars[k], v);
}

void CViewArea::setRatio(Axis axis, double v)
{
  if (mScrollSupport)
    mSolver->setValue(mQuantityVars[axis == kHorizontal ? kRatioX : kRatioY], v > mMinRatio[axis] ? v : mMinRatio[axis]);
}

void CViewArea::setMaxSize(Axis axis, double v)
{
  setQuantity(axisQuantities(axis).max, true, true, atLeastZero(v));
  mMaxMode[axis] = kModeFixed;
}

void CViewArea::setMinSize(Axis axis, double v)
{
  setQuantity(axisQuantities(axis).min, true, true, atLeastZero(v));
  mMinMode[axis] = kModeFixed;
}

void CViewArea::setMinBalanced(Axis axis)
{
  CViewAreaExpr e;
  if (mParent) {
    addBalancedShare(e, axis);
    addOuterSubtracted(e, axis);
  }
  // A root area's minimum becomes a plain value.
  setQuantityExpression(axisQuantities(axis).min, e);
  mMinMode[axis] = kModeBalanced;
}

void CViewArea::setMinCompact(Axis axis)
{
  CViewAreaExpr e;
  addCompactCore(e, axis);
  setQuantityExpression(axisQuantities(axis).min, e);
  mMinMode[axis] = kModeCompact;
}

void CViewArea::setLimitFraction(Axis axis, bool min, double f)
{
  CViewAreaExpr e;
  addQuantity(e, axisQuantities(axis).available);
  addNumber(e, clampAreaFraction(f));
  e.op(kAreaOpMultiply);
  addOuterSubtracted(e, axis);
  setQuantityExpression(min ? axisQuantities(axis).min : axisQuantities(axis).max, e);
  (min ? mMinMode : mMaxMode)[axis] = kModeFraction;
}

// --- size modes ----------------------------------------------------------------------

void CViewArea::setSizeBalanced(Axis axis)
{
  CViewAreaExpr e;
  if (mParent) {
    addBalancedShare(e, axis);
    addOuterSubtracted(e, axis);
  } else {
    addNumber(e, 0.0);
  }
  addClamp(e, axis);
  e.op(kAreaOpRound);
  setQuantityExpression(axisQuantities(axis).size, e);
  mSizeMode[axis] = kModeBalanced;
}

void CViewArea::setSizeCompact(Axis axis)
{
  CViewAreaExpr e;
  addCompactCore(e, axis);
  addClamp(e, axis);
  if (mParent)
    e.op(kAreaOpRound);
  else
    addSnapToPoints(e);
  setQuantityExpression(axisQuantities(axis).size, e);
  mSizeMode[axis] = kModeCompact;
}

void CViewArea::setSizeCompactFraction(Axis axis, double f)
{
  // The formula reads the parent's compact size; a root has none.
  if (!mParent)
    return;
  const CAxisQuantities& q = axisQuantities(axis);
  const bool unit = isUnitFactor(f);
  CViewAreaExpr e;
  e.variable(mParent->mQuantityVars[q.compact]);
  addQuantity(e, q.available);
  addOuterSubtracted(e, axis);
  e.op(kAreaOpMax);
  if (!unit) {
    addNumber(e, f);
    e.op(kAreaOpMultiply);
  }
  addClamp(e, axis);
  if (unit)
    e.op(kAreaOpRound);
  setQuantityExpression(q.size, e);
  mSizeMode[axis] = kModeCompactFraction;
}

void CViewArea::setSizeFull(Axis axis)
{
  const CAxisQuantities& q = axisQuantities(axis);
  CViewAreaExpr e;
  addQuantity(e, q.available);
  addOuterSubtracted(e, axis);
  if (mScrollSupport)
    addTerm(e, q.scroller, kAreaOpAdd);
  addClamp(e, axis);
  e.op(kAreaOpRound);
  setQuantityExpression(q.size, e);
  mSizeMode[axis] = kModeFull;
}

void CViewArea::setSizeFixed(Axis axis, double v)
{
  const double size = atLeastZero(v);
  CViewAreaExpr e;
  addNumber(e, size / drawingScale());
  e.variable(mDrawingScaleVar).op(kAreaOpMultiply);
  addClamp(e, axis);
  if (mParent) {
    e.op(kAreaOpRound);
  } else {
    addSnapToPoints(e);
    // The root's fixed size is the window size.
    (axis == kHorizontal ? mClip.width : mClip.height) = size;
  }
  setQuantityExpression(axisQuantities(axis).size, e);
  mSizeMode[axis] = kModeFixed;
}

void CViewArea::setSizeFraction(Axis axis, double f)
{
  const double factor = clampAreaFraction(f);
  CViewAreaExpr e;
  addQuantity(e, axisQuantities(axis).available);
  if (!isUnitFactor(factor)) {
    addNumber(e, factor);
    e.op(kAreaOpMultiply);
  }
  addOuterSubtracted(e, axis);
  addClamp(e, axis);
  e.op(kAreaOpRound);
  setQuantityExpression(axisQuantities(axis).size, e);
  mSizeMode[axis] = kModeFraction;
}

// --- word builders -------------------------------------------------------------------

// divide-or-fallback(available, parent's flow child count, available)
void CViewArea::addBalancedShare(CViewAreaExpr& e, Axis axis) const
{
  const Quantity available = axisQuantities(axis).available;
  addQuantity(e, available);
  e.variable(mParent->mQuantityVars[kFlowChildCount]);
  addTerm(e, available, kAreaOpDivideOrFallback);
}

// − outer start − outer end
void CViewArea::addOuterSubtracted(CViewAreaExpr& e, Axis axis) const
{
  const CAxisQuantities& q = axisQuantities(axis);
  addTerm(e, q.outerStart, kAreaOpSubtract);
  addTerm(e, q.outerEnd, kAreaOpSubtract);
}

// compact + inner start + inner end (+ scroller)
void CViewArea::addCompactCore(CViewAreaExpr& e, Axis axis) const
{
  const CAxisQuantities& q = axisQuantities(axis);
  addQuantity(e, q.compact);
  addTerm(e, q.innerStart, kAreaOpAdd);
  addTerm(e, q.innerEnd, kAreaOpAdd);
  if (mScrollSupport)
    addTerm(e, q.scroller, kAreaOpAdd);
}

// clamp(top, min, max)
void CViewArea::addClamp(CViewAreaExpr& e, Axis axis) const
{
  const CAxisQuantities& q = axisQuantities(axis);
  addQuantity(e, q.min);
  addTerm(e, q.max, kAreaOpClamp);
}

// round(round(top / pixel) × pixel): whole points of the display.
void CViewArea::addSnapToPoints(CViewAreaExpr& e) const
{
  e.variable(mPixelScaleVar).op(kAreaOpDivide).op(kAreaOpRound);
  e.variable(mPixelScaleVar).op(kAreaOpMultiply).op(kAreaOpRound);
}

} // namespace zan
