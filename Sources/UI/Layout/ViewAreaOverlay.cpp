// The overlay pass: children that take no space. Overlays lie on the
// parent's whole box, window overlays and matches on the root, scrollers on
// the scroll area's own rectangle (not the scrolled content, so they stay
// put while it scrolls). Nothing here is rounded.

#include "Sources/UI/Layout/ViewArea.h"

#include <cassert>

namespace zan {

void CViewArea::layoutOverlayChildren()
{
  for (CViewArea* child : mChildren) {
    const int32_t kind = child->mPlacement;
    if (!child->mEffectivelyVisible || kind < kPlaceOverlay)
      continue;
    // setPlacement keeps the scroller kinds to parents with scroll support.
    assert(kind < kPlaceScrollerH || mScrollSupport);

    const CViewArea* offering = kind == kPlaceWindowOverlay || kind == kPlaceMatch ? mRoot : this;
    CViewAreaExpr left;
    CViewAreaExpr top;
    CViewAreaExpr width;
    CViewAreaExpr height;
    if (kind == kPlaceOverlay) {
      left = mBoxLeft;
      top = mBoxTop;
      width = mBoxWidth;
      height = mBoxHeight;
    } else {
      offering->addQuantity(left, kX);
      offering->addQuantity(top, kY);
      offering->addQuantity(width, kWidth);
      offering->addQuantity(height, kHeight);
      // The bars leave the corner piece its room.
      if (kind == kPlaceScrollerH)
        addTerm(width, kScrollerWidth, kAreaOpSubtract);
      else if (kind == kPlaceScrollerV)
        addTerm(height, kScrollerHeight, kAreaOpSubtract);
    }
    child->offerBox(left, top, width, height, width, height);

    if (kind == kPlaceMatch) {
      const CViewArea* target = child->mMatchTarget;
      if (!target)
        continue; // x and y keep their values
      static const Quantity kCopied[] = {kX, kY, kWidth, kHeight};
      for (Quantity k : kCopied) {
        CViewAreaExpr e;
        target->addQuantity(e, k);
        child->setQuantityExpression(k, e);
      }
      continue;
    }
    // Overlays sit at the offered corner plus their outer borders, scrollers
    // against the far edges by their own size.
    for (Axis axis : {kHorizontal, kVertical}) {
      const CAxisQuantities& q = axisQuantities(axis);
      CViewAreaExpr e;
      child->addQuantity(e, q.placementStart);
      const bool farEdge = kind == kPlaceScrollerP || kind == (axis == kHorizontal ? kPlaceScrollerV : kPlaceScrollerH);
      if (kind <= kPlaceWindowOverlay) {
        child->addTerm(e, q.outerStart, kAreaOpAdd);
      } else if (farEdge) {
        child->addTerm(e, q.placementSize, kAreaOpAdd);
        child->addTerm(e, q.size, kAreaOpSubtract);
      }
      child->setQuantityExpression(q.position, e);
    }
  }
}

} // namespace zan
