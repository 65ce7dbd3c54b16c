// The docked pass: full, top, bottom, left and right children in child
// order, each against its side of the box that is still free, taking its
// outer size out of the box for the children after it.

#include "Sources/UI/Layout/ViewArea.h"

namespace zan {

void CViewArea::layoutDockedChildren()
{
  // Consecutive children docked in one direction with the same size modes
  // measure against one snapshot of the box, so their balanced shares are
  // equal and fractions adding up to 1 fill it.
  CViewAreaExpr snapshotWidth(mBoxWidth);
  CViewAreaExpr snapshotHeight(mBoxHeight);
  bool grouped = false;
  Axis groupAxis = kHorizontal;
  SizeMode groupModes[2] = {kModeNone, kModeNone};

  for (CViewArea* child : mChildren) {
    const int32_t kind = child->mPlacement;
    if (!child->mEffectivelyVisible || kind < kPlaceFull || kind > kPlaceRight)
      continue;
    const Axis axis = kind == kPlaceTop || kind == kPlaceBottom ? kVertical : kHorizontal;
    const bool sameGroup = kind != kPlaceFull && grouped && groupAxis == axis &&
                           groupModes[kHorizontal] == child->mSizeMode[kHorizontal] &&
                           groupModes[kVertical] == child->mSizeMode[kVertical];
    if (!sameGroup) {
      snapshotWidth = mBoxWidth;
      snapshotHeight = mBoxHeight;
      if (kind != kPlaceFull) {
        grouped = true;
        groupAxis = axis;
        groupModes[kHorizontal] = child->mSizeMode[kHorizontal];
        groupModes[kVertical] = child->mSizeMode[kVertical];
      }
    }
    child->offerBox(mBoxLeft, mBoxTop, mBoxWidth, mBoxHeight, snapshotWidth, snapshotHeight);

    // The box that is left, over this child's variables, so the lists stay
    // short however many children there are.
    for (Axis a : {kHorizontal, kVertical}) {
      const CAxisQuantities& q = axisQuantities(a);
      const int32_t nearKind = a == kHorizontal ? kPlaceLeft : kPlaceTop;
      const int32_t farKind = a == kHorizontal ? kPlaceRight : kPlaceBottom;
      CViewAreaExpr& start = boxStart(a);
      CViewAreaExpr& size = boxSize(a);
      start.clear();
      child->addQuantity(start, q.placementStart);
      if (kind == nearKind) {
        child->addOuterSize(start, a);
        start.op(kAreaOpAdd);
      }
      size.clear();
      child->addQuantity(size, q.placementSize);
      if (kind == nearKind || kind == farKind) {
        child->addOuterSize(size, a);
        size.op(kAreaOpSubtract);
      }
    }

    // x and y: against the near side, against the far side (the outer size
    // rounded first), or aligned within the offered size.
    for (Axis a : {kHorizontal, kVertical}) {
      const CAxisQuantities& q = axisQuantities(a);
      const int32_t nearKind = a == kHorizontal ? kPlaceLeft : kPlaceTop;
      const int32_t farKind = a == kHorizontal ? kPlaceRight : kPlaceBottom;
      CViewAreaExpr e;
      child->addQuantity(e, q.placementStart);
      child->addTerm(e, q.outerStart, kAreaOpAdd);
      if (kind == farKind) {
        child->addQuantity(e, q.placementSize);
        child->addOuterSize(e, a);
        e.op(kAreaOpRound).op(kAreaOpSubtract).op(kAreaOpAdd);
      } else if (kind != nearKind) {
        child->addAlignmentShift(e, child->mAlignment[a], child->mQuantityVars[q.placementSize], a);
      }
      e.op(kAreaOpRound);
      child->setQuantityExpression(q.position, e);
    }
  }
}

} // namespace zan
