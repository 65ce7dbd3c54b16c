// Auto-scroll (the pointer of a rubber band, or the dragged points, kept
// 20 px inside what the scrolling views show) and right-button panning.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// A view's scroll state on one axis; a view that does not scroll shows
// everything from 0.
struct CScrollState
{
  // Offset and visible part are fractions of the whole size; the defaults describe an unscrolled
  // view showing everything.
  double offset = 0.0;
  double visible = 1.0;
  double size = 0.0;
};

// Size is taken from the total rectangle even when the view cannot scroll; offset and ratio are
// read only with scroll support, and non-finite values fall back to 0 and 1.
CScrollState scrollState(CView* view, int32_t axis)
{
  CScrollState s;
  CViewArea* a = view ? view->area() : nullptr;
  if (!a)
    return s;
  s.size = axis == 0 ? a->totalRect().width : a->totalRect().height;
  if (!a->hasScrollSupport())
    return s;
  const double offset = a->value(axis == 0 ? CViewArea::kOffsetX : CViewArea::kOffsetY);
  const double visible = a->value(axis == 0 ? CViewArea::kRatioX : CViewArea::kRatioY);
  s.offset = std::isfinite(offset) ? offset : 0.0;
  s.visible = std::isfinite(visible) ? visible : 1.0;
  return s;
}

const char* const kScrollerAttrs[2] = {"scroller-base-view-x", "scroller-base-view-y"};
const char* const kOffsetAttrs[2] = {"offset-x", "offset-y"};

} // namespace

// An empty attribute or a named object that is not a CView gives null, and callers then skip that
// axis.
CView* CControlSurfaceEditing::scrollerView(const char* attr)
{
  const CString& name = getAttrString(attr);
  return name.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(name));
}

void CControlSurfaceEditing::updateScrollOffsets()
{
  // Nothing happens until initialisation reaches kNodeRead; afterwards the targets restart from
  // the live offsets and the timer is armed.
  if (initState < kNodeRead)
    return;
  for (int32_t axis = 0; axis < 2; ++axis)
    autoScrollTarget[axis] = scrollState(scrollerView(kScrollerAttrs[axis]), axis).offset;
  isAutoScrolling = true;
}

CError* CControlSurfaceEditing::onRenderTick()
{
  if (CError* e = CControlSurfaceVisual::onRenderTick())
    return ZAN_ERROR_PASS(e, getFullName());
  // Auto-scroll runs from the render tick only when this control renders itself.
  if (usesRender(kRenderOwn))
    if (CError* e = onAutoScrollTimer())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::onAutoScrollTimer()
{
  // Slider mode, bandwidth, dynamics and freeform drags, and an area under 0.1 px, suspend
  // auto-scroll.
  if (mIsSliderMode || isBandwidthDrag || isDynamicsDrag || isFreeformStroke || areaW < 0.1 || areaH < 0.1)
    return nullptr;
  if (isSelectionAreaOpen) {
    double px = 0.0, py = 0.0;
    getMousePos(px, py, false, true);
    updateScrollOffsets();
    // During a rubber band the pointer is normalised to the area with y flipped, matching the
    // value convention that computeScrollTargets flips back.
    computeScrollTargets(true, px / areaW, 1.0 - py / areaH);
    if (CError* e = applyScroll())
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = updateSelectionArea(px, py))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (!isAutoScrolling)
    return nullptr;
  bool first = true;
  // The first point starts from the live offset; each later point starts from the target left by
  // the one before, so the target is moved only when that point lies outside the margins of the
  // window it sets.
  if (mSelection)
    for (const CControlSurfaceSelection::CEntry& e : mSelection->entries())
      if (const CPointData* p = getPointData(e.ref)) {
        computeScrollTargets(first, p->baseX, p->baseY);
        first = false;
      }
  if (const CPointData* p = getPointData(mReadoutPoint))
    computeScrollTargets(first, p->baseX, p->baseY);
  if (CError* e = applyScroll())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceEditing::computeScrollTargets(bool first, double fx, double fy)
{
  for (int32_t axis = 0; axis < 2; ++axis) {
    CView* view = scrollerView(kScrollerAttrs[axis]);
    if (!view)
      continue;
    const CScrollState s = scrollState(view, axis);
    if (s.size < 0.1)
      continue;
    // With size 1000, visible 0.5 and offset 0.2 the window is 200..700: p = 690 passes 680,
    // giving (690 + 20 - 500) / 1000 = 0.21, and p = 210 falls under 220, giving 0.19.
    const double ref = first ? s.offset : autoScrollTarget[axis];
    const double p = (axis == 0 ? fx : 1.0 - fy) * s.size;
    const double low = ref * s.size;
    double fresh = 0.0;
    if (p > low + s.visible * s.size - 20.0)
      fresh = p + 20.0 - s.visible * s.size;
    else if (p < low + 20.0)
      fresh = p - 20.0;
    else
      continue;
    // The target is clamped into 0..1 - visible.
    double target = std::max(0.0, fresh / s.size);
    if (target + s.visible > 1.0)
      target = 1.0 - s.visible;
    autoScrollTarget[axis] = target;
  }
}

CError* CControlSurfaceEditing::applyScroll()
{
  bool moved = false;
  for (int32_t axis = 0; axis < 2; ++axis) {
    CView* view = scrollerView(kScrollerAttrs[axis]);
    if (!view)
      continue;
    const CScrollState s = scrollState(view, axis);
    // Each tick moves 15 % of the way to the target: offset 0.2 towards 0.3 gives 0.215.
    double fresh = s.offset * 0.85 + autoScrollTarget[axis] * 0.15;
    if (fresh + s.visible > 1.0)
      fresh = 1.0 - s.visible;
    if (!surfaceValuesDiffer(fresh, view->getAttrDouble(kOffsetAttrs[axis])))
      continue;
    if (CError* e = view->setAttrDouble(CString(kOffsetAttrs[axis]), fresh, true))
      return ZAN_ERROR_PASS(e, getFullName());
    moved = true;
  }
  // Auto-scroll stops once a tick changes no offset.
  if (!moved)
    isAutoScrolling = false;
  return nullptr;
}

CError* CControlSurfaceEditing::panScroll(double dx, double dy)
{
  // The alternative y view pans, not the y view auto-scroll follows.
  const struct
  {
    const char* scroller;
    int32_t axis;
    double delta;
  } moves[2] = {{"scroller-base-view-x", 0, dx}, {"scroller-base-view-y-alt", 1, dy}};
  for (const auto& m : moves) {
    CView* view = scrollerView(m.scroller);
    if (!view)
      continue;
    const CScrollState s = scrollState(view, m.axis);
    // Deltas are fractions of the view, added straight to the offset and clamped into 0..1 -
    // visible; every call writes the offset, changed or not.
    double fresh = std::max(0.0, s.offset + m.delta);
    if (fresh + s.visible > 1.0)
      fresh = 1.0 - s.visible;
    if (CError* e = view->setAttrDouble(CString(kOffsetAttrs[m.axis]), fresh, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

} // namespace zan
