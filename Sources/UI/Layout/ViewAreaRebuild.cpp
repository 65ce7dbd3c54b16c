// The child layout rebuild: inline rows, automatic compact sizes, the flow
// child count and the box term lists, then the three placement passes.
// Nothing is computed as a number here; every result is an expression the
// solver keeps current from then on.

#include "Sources/UI/Layout/ViewArea.h"

namespace zan {

namespace {

bool isDocked(int32_t kind)
{
  return kind >= CViewArea::kPlaceFull && kind <= CViewArea::kPlaceRight;
}

// Sizes that are a share or a fraction of the offered space say nothing
// about the content.
bool isOfferedShare(CViewArea::SizeMode mode)
{
  return mode == CViewArea::kModeBalanced || mode == CViewArea::kModeFraction;
}

} // namespace

void CViewArea::rebuildChildLayout()
{
  rebuildInlineRows();
  if (mAutoCompact[kHorizontal])
    buildAutoCompactWidth();
  if (mAutoCompact[kVertical])
    buildAutoCompactHeight();
  updateFlowChildCount();
  buildChildTermLists(true);
  clearChildExpressions();
  layoutDockedChildren();
  layoutInlineChildren();
  buildChildTermLists(false);
  layoutOverlayChildren();
}

// --- inline rows -------------------------------------------------------------------

void CViewArea::rebuildInlineRows()
{
  freeInlineRows();
  bool pending = true;
  int32_t first = -1;
  int32_t last = -1;
  for (int32_t i = 0; i < mChildren.count(); ++i) {
    const CViewArea* child = mChildren[i];
    if (child->mPlacement != kPlaceInline)
      continue;
    if (child->mNewInlineRow)
      pending = true; // hidden or not
    if (!child->mEffectivelyVisible)
      continue;
    if (pending) {
      if (first >= 0)
        buildInlineRow(first, last);
      first = i;
      pending = false;
    }
    last = i;
  }
  if (first >= 0)
    buildInlineRow(first, last);
}

void CViewArea::buildInlineRow(int32_t first, int32_t last)
{
  const Axis along = mInlineVertical ? kVertical : kHorizontal;
  const Axis across = mInlineVertical ? kHorizontal : kVertical;
  CViewAreaExpr length;
  CViewAreaExpr fixedLength;
  CViewAreaExpr thickness;
  CViewAreaExpr fixedThickness;
  int32_t members = 0;
  int32_t fixedAlong = 0;
  int32_t fixedAcross = 0;
  for (int32_t i = first; i <= last; ++i) {
    const CViewArea* child = mChildren[i];
    if (!child->mEffectivelyVisible || child->mPlacement != kPlaceInline)
      continue;
    child->addOuterTerms(length, along, false, members > 0);
    if (!isOfferedShare(child->mSizeMode[along]))
      child->addOuterTerms(fixedLength, along, false, fixedAlong++ > 0);
    child->addOuterSize(thickness, across);
    if (!isOfferedShare(child->mSizeMode[across])) {
      child->addOuterSize(fixedThickness, across);
      ++fixedAcross;
    }
    ++members;
  }
  appendMaxOfN(thickness, members);
  appendMaxOfN(fixedThickness, fixedAcross);

  CInlineRow row{first, last, 0, 0, 0, 0};
  CViewAreaSolver::CVariable* record;
  row.length = uint32_t(mSolver->allocVariable(this, &record));
  row.fixedLength = uint32_t(mSolver->allocVariable(this, &record));
  row.thickness = uint32_t(mSolver->allocVariable(this, &record));
  row.fixedThickness = uint32_t(mSolver->allocVariable(this, &record));
  mInlineRows.add(row);
  mSolver->setExpression(row.length, length);
  mSolver->setExpression(row.fixedLength, fixedLength); // empty: stays a plain 0
  mSolver->setExpression(row.thickness, thickness);
  mSolver->setExpression(row.fixedThickness, fixedThickness);
}

bool CViewArea::buildRowsSum(CViewAreaExpr& expr)
{
  expr.clear();
  if (mInlineRows.isEmpty()) {
    addNumber(expr, 0.0);
    return false;
  }
  for (int32_t i = 0; i < mInlineRows.count(); ++i) {
    expr.variable(mInlineRows[i].fixedThickness);
    if (i > 0)
      expr.op(kAreaOpAdd);
  }
  return true;
}

bool CViewArea::buildRowsMax(CViewAreaExpr& expr)
{
  expr.clear();
  if (mInlineRows.isEmpty()) {
    addNumber(expr, 0.0);
    return false;
  }
  for (const CInlineRow& row : mInlineRows)
    expr.variable(row.fixedLength);
  appendMaxOfN(expr, mInlineRows.count());
  return true;
}

void CViewArea::appendMaxOfN(CViewAreaExpr& expr, int32_t n)
{
  addNumber(expr, double(n));
  expr.op(kAreaOpMaxOfN);
}

// --- automatic compact sizes -----------------------------------------------------------

void CViewArea::buildAutoCompactSize(Axis axis)
{
  const CAxisQuantities& q = axisQuantities(axis);
  if (mChildren.isEmpty()) {
    mSolver->setValue(mQuantityVars[q.compact], 0.0);
    return;
  }
  CViewAreaExpr e;
  // Along the rows the widest row counts, across them their sum.
  const bool alongRows = (axis == kVertical) == (mInlineVertical != 0);
  const bool hasRows = alongRows ? buildRowsMax(e) : buildRowsSum(e);

  // Children docked along this axis sit side by side and add up; those
  // docked across it span the box, so each is a candidate of its own. The
  // last docked child counts with the sum too (without rows it lies beside
  // what came before).
  const int32_t nearKind = axis == kHorizontal ? kPlaceLeft : kPlaceTop;
  const int32_t farKind = axis == kHorizontal ? kPlaceRight : kPlaceBottom;
  const CViewArea* lastDocked = nullptr;
  if (!hasRows) {
    for (int32_t i = mChildren.count() - 1; i >= 0 && !lastDocked; --i)
      if (mChildren[i]->mEffectivelyVisible && isDocked(mChildren[i]->mPlacement))
        lastDocked = mChildren[i];
  }
  for (const CViewArea* child : mChildren) {
    const int32_t kind = child->mPlacement;
    const bool summed = kind == kPlaceFull || kind == nearKind || kind == farKind || child == lastDocked;
    const SizeMode mode = child->mSizeMode[axis];
    if (child->mEffectivelyVisible && summed && !isOfferedShare(mode))
      child->addOuterTerms(e, axis, mode == kModeCompactFraction || mode == kModeFull, true);
  }
  int32_t values = 1;
  for (const CViewArea* child : mChildren) {
    const int32_t kind = child->mPlacement;
    const bool separate = isDocked(kind) && kind != kPlaceFull && kind != nearKind && kind != farKind;
    const SizeMode mode = child->mSizeMode[axis];
    if (child->mEffectivelyVisible && separate && !isOfferedShare(mode)) {
      child->addOuterTerms(e, axis, mode == kModeCompactFraction || mode == kModeFull, false);
      ++values;
    }
  }
  appendMaxOfN(e, values);
  setQuantityExpression(q.compact, e);
}

void CViewArea::updateFlowChildCount()
{
  int32_t count = 0;
  for (const CViewArea* child : mChildren)
    if (child->mEffectivelyVisible && child->mPlacement >= kPlaceInline && child->mPlacement <= kPlaceRight)
      ++count;
  mSolver->setValue(mQuantityVars[kFlowChildCount], double(count));
}

// --- the box and the children's placement ----------------------------------------------

void CViewArea::buildChildTermLists(bool inner)
{
  for (Axis axis : {kHorizontal, kVertical}) {
    const CAxisQuantities& q = axisQuantities(axis);
    CViewAreaExpr& start = boxStart(axis);
    CViewAreaExpr& size = boxSize(axis);
    start.clear();
    size.clear();
    if (!mScrollSupport) {
      addQuantity(start, q.position);
      if (inner)
        addTerm(start, q.innerStart, kAreaOpAdd);
      start.op(kAreaOpRound);
      addQuantity(size, q.size);
      if (inner) {
        addTerm(size, q.innerStart, kAreaOpSubtract);
        addTerm(size, q.innerEnd, kAreaOpSubtract);
      }
      size.op(kAreaOpRound);
      continue;
    }
    // The scrolled content box, unrounded: position − offset × visible / ratio.
    addQuantity(start, q.position);
    addQuantity(start, q.offset);
    addQuantity(start, q.size);
    addTerm(start, q.scroller, kAreaOpSubtract);
    start.op(kAreaOpMultiply);
    addTerm(start, q.ratio, kAreaOpDivide);
    start.op(kAreaOpSubtract);
    if (inner)
      addTerm(start, q.innerStart, kAreaOpAdd);
    addQuantity(size, q.size);
    addTerm(size, q.scroller, kAreaOpSubtract);
    addTerm(size, q.ratio, kAreaOpDivide);
    if (inner) {
      addTerm(size, q.innerStart, kAreaOpSubtract);
      addTerm(size, q.innerEnd, kAreaOpSubtract);
    }
  }
}

void CViewArea::clearChildExpressions()
{
  static const Quantity kPlaced[] = {kX,          kY,          kPlacementX,    kPlacementY, kPlacementWidth,
                                     kPlacementHeight, kAvailableWidth, kAvailableHeight};
  for (CViewArea* child : mChildren) {
    for (Quantity k : kPlaced)
      mSolver->clearExpression(child->mQuantityVars[k]);
    mSolver->markChanged(child);
  }
}

// --- shared by the passes ------------------------------------------------------------------

void CViewArea::addOuterTerms(CViewAreaExpr& e, Axis axis, bool compactCore, bool addCore) const
{
  const CAxisQuantities& q = axisQuantities(axis);
  if (compactCore) {
    // The same core as the compact size mode: a scroll area's strip for
    // its bar counts, or a parent sized by it would cut the content.
    addCompactCore(e, axis);
  } else {
    addQuantity(e, q.size);
  }
  if (addCore)
    e.op(kAreaOpAdd);
  addTerm(e, q.outerStart, kAreaOpAdd);
  addTerm(e, q.outerEnd, kAreaOpAdd);
}

void CViewArea::addAlignmentShift(CViewAreaExpr& e, int32_t alignment, uint32_t spaceVar, Axis axis) const
{
  if (alignment < 0)
    return;
  e.variable(spaceVar);
  addOuterSize(e, axis);
  e.op(kAreaOpSubtract);
  if (alignment == 0)
    e.op(kAreaOpHalf);
  e.op(kAreaOpAdd);
}

void CViewArea::offerBox(const CViewAreaExpr& left, const CViewAreaExpr& top, const CViewAreaExpr& width,
                         const CViewAreaExpr& height, const CViewAreaExpr& availableWidth,
                         const CViewAreaExpr& availableHeight)
{
  setQuantityExpression(kPlacementX, left);
  setQuantityExpression(kPlacementY, top);
  setQuantityExpression(kPlacementWidth, width);
  setQuantityExpression(kPlacementHeight, height);
  setQuantityExpression(kAvailableWidth, availableWidth);
  setQuantityExpression(kAvailableHeight, availableHeight);
}

} // namespace zan
