// The inline pass: the rows built by the rebuild, placed in the box the
// docked children left, each row's children one after another along it.
// "Along" is the direction of a row (horizontal unless inline vertical),
// "across" the one in which rows are stacked.

#include "Sources/UI/Layout/ViewArea.h"

namespace zan {

void CViewArea::alignInlineRowBlock()
{
  const Axis across = mInlineVertical ? kHorizontal : kVertical;
  const int32_t alignment = mInlineAlignment[across];
  if (alignment < 0)
    return;
  // start + round(half of free) or start + free, free = size − Σ thickness.
  CViewAreaExpr& start = boxStart(across);
  start.words(boxSize(across));
  for (const CInlineRow& row : mInlineRows)
    start.variable(row.thickness).op(kAreaOpSubtract);
  if (alignment == 0)
    start.op(kAreaOpHalf).op(kAreaOpRound);
  start.op(kAreaOpAdd);
}

void CViewArea::layoutInlineChildren()
{
  alignInlineRowBlock();
  const Axis along = mInlineVertical ? kVertical : kHorizontal;
  const Axis across = mInlineVertical ? kHorizontal : kVertical;
  const CAxisQuantities& qAlong = axisQuantities(along);
  const CAxisQuantities& qAcross = axisQuantities(across);
  // Every child measures against the whole inline box.
  const CViewAreaExpr snapshotWidth(mBoxWidth);
  const CViewAreaExpr snapshotHeight(mBoxHeight);

  for (const CInlineRow& row : mInlineRows) {
    // The shift of the row along is not rounded; each position is.
    CViewAreaExpr cursor(boxStart(along));
    const int32_t alignment = mInlineAlignment[along];
    if (alignment >= 0) {
      cursor.words(boxSize(along)).variable(row.length).op(kAreaOpSubtract);
      if (alignment == 0)
        cursor.op(kAreaOpHalf);
      cursor.op(kAreaOpAdd);
    }
    CViewArea* lastPlaced = nullptr;
    for (int32_t i = row.first; i <= row.last; ++i) {
      CViewArea* child = mChildren[i];
      if (!child->mEffectivelyVisible || child->mPlacement != kPlaceInline)
        continue;
      child->offerBox(mBoxLeft, mBoxTop, mBoxWidth, mBoxHeight, snapshotWidth, snapshotHeight);
      CViewAreaExpr position(cursor);
      child->addTerm(position, qAlong.outerStart, kAreaOpAdd);
      position.op(kAreaOpRound);
      child->setQuantityExpression(qAlong.position, position);

      position.clear();
      child->addQuantity(position, qAcross.placementStart);
      child->addTerm(position, qAcross.outerStart, kAreaOpAdd);
      child->addAlignmentShift(position, child->mAlignment[across], row.thickness, across);
      position.op(kAreaOpRound);
      child->setQuantityExpression(qAcross.position, position);

      // The next child follows this one's rounded position and final size.
      cursor.clear();
      child->addQuantity(cursor, qAlong.position);
      child->addTerm(cursor, qAlong.size, kAreaOpAdd);
      child->addTerm(cursor, qAlong.outerEnd, kAreaOpAdd);
      lastPlaced = child;
    }
    if (!lastPlaced)
      continue;
    // The box moves past the row; the start along stays for every row.
    CViewAreaExpr& start = boxStart(across);
    start.clear();
    lastPlaced->addQuantity(start, qAcross.placementStart);
    start.variable(row.thickness).op(kAreaOpAdd);
    CViewAreaExpr& size = boxSize(across);
    size.clear();
    lastPlaced->addQuantity(size, qAcross.placementSize);
    size.variable(row.thickness).op(kAreaOpSubtract);
  }
}

} // namespace zan
