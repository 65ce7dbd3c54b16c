/*
 * Implements the placement layer. init links a view to its parent and root, creates its layout
 * area and computes its drawing order. The redraw methods record full or partial redraw requests
 * and queue the area with the layout solver. The opacity methods keep each view's effective value
 * as the product of its own value and those of all its ancestors. The views form a tree through
 * CObject's children. View children are picked out with dynamic_cast, so every recursion here
 * skips non-view children and their subtrees.
 */
#include "Sources/UI/Views/ViewBasePlacement.h"

#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cstdint>

namespace zan {

namespace {

// The z-index sums can pass the i32 range for large texts or child counts.
int32_t clampToInt32(int64_t z)
{
  // Example: a sum of 3000000000 becomes INT32_MAX.
  if (z > INT32_MAX)
    return INT32_MAX;
  if (z < INT32_MIN)
    return INT32_MIN;
  return int32_t(z);
}

} // namespace

CViewBasePlacement::CViewBasePlacement() = default;

CViewBasePlacement::~CViewBasePlacement()
{
  // The view owns its area.
  delete mArea;
}

CViewBasePlacement* CViewBasePlacement::asView(CObject* object)
{
  return dynamic_cast<CViewBasePlacement*>(object);
}

double CViewBasePlacement::getContentOpacity()
{
  // A base view's content covers nothing; subclasses override this.
  return 0.0;
}

double CViewBasePlacement::drawingScale() const
{
  // Before init creates an area, the scale is 1.
  return mArea ? mArea->scaleRecord()->drawingScale : 1.0;
}

void CViewBasePlacement::createArea(CViewArea* parentArea, bool scrollable)
{
  CViewArea* old = mArea;
  // The new area is built before the old one is deleted, so mArea never points at freed memory.
  mArea = new CViewArea(this, parentArea, scrollable);
  delete old;
}

CError* CViewBasePlacement::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  setDebug(getAttrBool("debug"));
  setTraceName(getFullName());
  const bool isRoot = getAttrBool("is-root-view");
  CWindowSharedData* shared = nullptr;
  if (CError* e = findObjectChecked(shared, "ui.window-shared-data"))
    return ZAN_ERROR_PASS(e, getFullName());

  // A root view has no parent area, is never scrollable or dynamic, and sits at z-index 0.
  if (isRoot) {
    createArea(nullptr, false);
    mRootView = this;
    mParentView = nullptr;
    mDecorative = getAttrBool("is-decorative");
    mDynamic = false;
    mZIndex = 0;
  } else {
    mParentView = asView(parent);
    if (!mParentView)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_init_NoParentView Unable to locate parent view.");
    mRootView = mParentView->mRootView;
    // A parent whose own init failed has no root view and no area.
    if (!mRootView || !mParentView->mArea)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_init_NoRootView Unable to locate root view.");
    mScrollable = getAttrBool("is-scrollable");
    createArea(mParentView->mArea, mScrollable);

    // One level further down needs one more to reach the same ancestor;
    // negative levels are modes and pass on unchanged.
    const int32_t unclip = getAttrInt("unclip-level");
    // Example: with "unclip-level" 0, a parent level of 2 gives 3 and a parent level of -1 stays
    // -1. With a parent level of 0, setUnclipLevel is not called.
    if (unclip != 0) {
      mArea->setUnclipLevel(unclip);
    } else {
      const int32_t p = mParentView->mArea->unclipLevel();
      if (p > 0)
        mArea->setUnclipLevel(p + 1);
      else if (p < 0)
        mArea->setUnclipLevel(p);
    }

    mDecorative = getAttrBool("is-decorative");
    // The dynamic flag is inherited from the parent, but "is-force-non-dynamic" overrides both.
    mDynamic = mParentView->mDynamic || getAttrBool("is-dynamic");
    if (getAttrBool("is-force-non-dynamic"))
      mDynamic = false;
    // computeZIndex needs mParentView and mDynamic, so it runs last.
    if (CError* e = computeZIndex())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The products are computed after the parent link exists; for the root they equal its own
  // values.
  updateEffectiveOpacity();
  updateEffectiveDrawOpacity();
  return nullptr;
}

CError* CViewBasePlacement::computeZIndex()
{
  mZIndex = -1;
  const CString text = getAttrString("z-index");
  // "topmost N" puts the view above ordinary ones. Example: "topmost 2" gives 2 × 100000 +
  // 900000000 = 900200000.
  if (text.length() >= 8 && text.substr(0, 8) == "topmost ") {
    mZIndex = clampToInt32(int64_t(text.substr(8).toInt(0)) * 100000 + 900000000);
    return nullptr;
  }
  // "N path" places the view relative to another view. Example: "5 a.b", with the view a.b at
  // 1200, gives 1205. If the target is not found, a console line is written and the default rule
  // below applies.
  const int32_t blank = text.find(CString(" "));
  if (blank >= 0) {
    const CString path = text.substr(blank + 1);
    if (CViewBasePlacement* target = asView(findObject(path))) {
      mZIndex = clampToInt32(int64_t(text.substr(0, uint32_t(blank)).toInt(0)) + target->mZIndex);
      return nullptr;
    }
    writeViewConsoleLine(getFullName(), "Z-index target not found: %s", path.getNarrow().narrow());
  }
  // The default rule: take the parent's child base for this kind of view, or the parent's own
  // z-index when that base is 0. Then add the child count, 1000 (static) or 1500 (dynamic), and
  // the text's number. Example: the root at 0 with 3 children and text "4" gives 0 + 3 + 1000 + 4
  // + 3 × 100000 = 301007.
  CViewBasePlacement* p = mParentView;
  const int64_t c = p->children.count();
  int64_t base = p->getAttrInt(mDynamic ? "z-index-dynamic-childs" : "z-index-static-childs");
  if (base == 0)
    base = p->mZIndex;
  int64_t z = base + c + (mDynamic ? 1500 : 1000) + text.toInt(0);
  if (p == mRootView)
    z += c * 100000;
  mZIndex = clampToInt32(z);
  return nullptr;
}

// Redraw requests --------------------------------------------------------------

void CViewBasePlacement::invalidate()
{
  // A negative mPreparedFrame means the renderer is preparing the view. Setting it to 0 makes the
  // renderer prepare the view again.
  if (mPreparedFrame < 0 || !mArea || !mArea->isEffectivelyVisible())
    return;
  mPreparedFrame = 0;
  mFullRedraw = true;
  mArea->solver()->markRedraw(mArea);
}

void CViewBasePlacement::invalidateRect(const CLayoutRect& rect)
{
  // A pending full redraw already covers any rectangle. Unlike invalidate, this does not check
  // visibility.
  if (mPreparedFrame < 0 || mFullRedraw || !mArea || rect.width < 1e-5 || rect.height < 1e-5)
    return;
  mPreparedFrame = 0;
  const CLayoutRect& total = mArea->totalRect();
  // The rectangle is shifted into the area's total-rect coordinates. Example: (2, 3, 10, 10) with
  // a total origin of (100, 50) is stored as (102, 53, 10, 10).
  mDirtyRects.add(CLayoutRect{rect.x + total.x, rect.y + total.y, rect.width, rect.height});
  mArea->solver()->markRedraw(mArea);
}

void CViewBasePlacement::invalidateSubtree()
{
  for (int32_t i = 0; i < children.count(); ++i)
    if (CViewBasePlacement* child = asView(children[i])) {
      child->invalidate();
      child->invalidateSubtree();
    }
}

void CViewBasePlacement::clearRedrawRequests()
{
  // mPreparedFrame is left as is.
  mFullRedraw = false;
  mDirtyRects.clear();
}

// Opacities -----------------------------------------------------------------------

void CViewBasePlacement::updateProduct(double CViewBasePlacement::*own, double CViewBasePlacement::*effective)
{
  double e = 1.0;
  // Example: own 0.5, parent 0.8, root 1 gives 0.4. Each view walks up to the root, so the cost
  // grows with depth.
  for (CViewBasePlacement* v = this; v; v = v->mParentView)
    e *= v->*own;
  const double old = this->*effective;
  this->*effective = e;
  // An unchanged product ends the walk: the subtree already has it.
  if (!layoutValueDiffers(e, old))
    return;
  for (int32_t i = 0; i < children.count(); ++i)
    if (CViewBasePlacement* child = asView(children[i]))
      child->updateProduct(own, effective);
}

void CViewBasePlacement::setOwnOpacity(double CViewBasePlacement::*own, double CViewBasePlacement::*effective,
                                       double value)
{
  // Setting an equal value changes nothing and requests no redraw.
  if (!layoutValueDiffers(value, this->*own))
    return;
  this->*own = value;
  updateProduct(own, effective);
  // Only this view is invalidated, even though the descendants' products may have changed.
  invalidate();
}

void CViewBasePlacement::updateEffectiveOpacity()
{
  updateProduct(&CViewBasePlacement::mOpacity, &CViewBasePlacement::mEffectiveOpacity);
}

void CViewBasePlacement::updateEffectiveDrawOpacity()
{
  updateProduct(&CViewBasePlacement::mDrawOpacity, &CViewBasePlacement::mEffectiveDrawOpacity);
}

void CViewBasePlacement::setOpacity(double opacity)
{
  setOwnOpacity(&CViewBasePlacement::mOpacity, &CViewBasePlacement::mEffectiveOpacity, opacity);
}

void CViewBasePlacement::setDrawOpacity(double opacity)
{
  setOwnOpacity(&CViewBasePlacement::mDrawOpacity, &CViewBasePlacement::mEffectiveDrawOpacity, opacity);
}

// Disabled state and layout ---------------------------------------------------------

CError* CViewBasePlacement::setDisabled(bool disabled)
{
  // Setting the same value does nothing, so "mouse-exit" is not run again.
  if (disabled == mDisabled)
    return nullptr;
  mDisabled = disabled;
  // The flag is already changed when this runs; if the event fails, no redraw is requested and the
  // subtree is not told.
  if (CError* e = runEvent("mouse-exit"))
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  invalidateSubtree();
  if (CError* e = onDisabledChanged())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::onDisabledChanged()
{
  // The first child error stops the walk, so the remaining children are not told.
  for (int32_t i = 0; i < children.count(); ++i)
    if (CViewBasePlacement* child = asView(children[i]))
      if (CError* e = child->onDisabledChanged())
        return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::updateLayout()
{
  // Before init creates an area, there is nothing to lay out.
  if (!mArea)
    return nullptr;
  if (CError* e = mArea->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
