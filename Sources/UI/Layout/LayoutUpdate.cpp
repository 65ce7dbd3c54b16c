// The layout update loop and placement propagation: child layouts are
// rebuilt, changed areas placed and their owners told, changed contents
// measured, until the solver's lists stay empty. The redraw list is left
// for the window renderer.

#include "Sources/UI/Layout/ViewArea.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Other/Raster/Opacity.h"

#include <cassert>
#include <cstdio>

namespace zan {

namespace {

using EList = CViewAreaSolver::EList;

bool hasEntries(const CViewAreaSolver& solver, EList which)
{
  const CViewAreaList* list = solver.list(which);
  return list && !list->isEmpty();
}

// Every entry now waits in run. An area still waiting in an older run of
// the same kind (a handler's nested update meets what the outer update
// holds) is taken out of it: this run deals with it, and an area destroyed
// meanwhile must leave the one list that names it.
void enterRun(CViewAreaList& run, EList which)
{
  for (CViewArea* area : run) {
    if (CViewAreaList* older = area->runMarker(which))
      older->removeFirst(area);
    area->setRunMarker(which, &run);
  }
}

CViewArea* takeLast(CViewAreaList& run, EList which)
{
  CViewArea* area = run[run.count() - 1];
  run.removeAt(run.count() - 1);
  area->setRunMarker(which, nullptr);
  return area;
}

// After a failure what still waits is filed again for the next update.
void refileRun(CViewAreaSolver& solver, CViewAreaList& run, EList which)
{
  for (CViewArea* area : run) {
    area->setRunMarker(which, nullptr);
    if (which == CViewAreaSolver::kChangedList)
      solver.markChanged(area);
    else
      solver.markContentChanged(area);
  }
  run.clear();
}

// r is clipped only while it has a size; an empty overlap keeps its corner.
void intersectRect(CLayoutRect& r, const CLayoutRect& by)
{
  if (r.isEmpty())
    return;
  const double x1 = r.x > by.x ? r.x : by.x;
  const double x2 = r.x + r.width < by.x + by.width ? r.x + r.width : by.x + by.width;
  const double y1 = r.y > by.y ? r.y : by.y;
  const double y2 = r.y + r.height < by.y + by.height ? r.y + r.height : by.y + by.height;
  const double w = x2 - x1;
  const double h = y2 - y1;
  if (w <= 0.0 || h <= 0.0) {
    r.width = 0.0;
    r.height = 0.0;
    return;
  }
  r = CLayoutRect{x1, y1, w, h};
}

} // namespace

CError* CViewArea::updateLayout()
{
  if (CError* e = processLayoutQueues())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CViewArea::processLayoutQueues()
{
  CycleEnd start = kCycleDone; // what began the current cycle; done: the first
  for (int32_t cycle = 1;; ++cycle) {
    // Owners whose handlers change a quantity in every cycle would hang the
    // host's UI thread; what is filed waits for the next update.
    if (cycle > kMaxLayoutCycles) {
      char line[64];
      std::snprintf(line, sizeof line, "Layout update stopped after %i cycles", int(kMaxLayoutCycles));
      writeConsole(line, true);
      return nullptr;
    }
    CycleEnd end = kCycleDone;
    if (CError* e = runLayoutCycle(end)) {
      // A later cycle adds the line of the step that began it.
      if (start == kCycleAfterChanged)
        return ZAN_ERROR_PASS(e, gEmptyString);
      if (start == kCycleAfterContent)
        return ZAN_ERROR_PASS(e, gEmptyString);
      return e;
    }
    if (end == kCycleDone)
      return nullptr;
    start = end;
  }
}

CError* CViewArea::runLayoutCycle(CycleEnd& end)
{
  CViewAreaSolver& solver = *mSolver;
  if (hasEntries(solver, CViewAreaSolver::kChildLayoutList) || hasEntries(solver, CViewAreaSolver::kChangedList) ||
      hasEntries(solver, CViewAreaSolver::kContentSizeList))
    solver.countLayoutRun();

  // Child layouts, the latest filed first.
  if (hasEntries(solver, CViewAreaSolver::kChildLayoutList)) {
    COwnedPtr<CViewAreaList> run(solver.detachList(CViewAreaSolver::kChildLayoutList));
    enterRun(*run, CViewAreaSolver::kChildLayoutList);
    while (!run->isEmpty())
      takeLast(*run, CViewAreaSolver::kChildLayoutList)->rebuildChildLayout();
  }

  // Changed areas, the first filed first; placing one removes it, and any
  // waiting ancestor placed first, from the run.
  if (hasEntries(solver, CViewAreaSolver::kChangedList)) {
    COwnedPtr<CViewAreaList> run(solver.detachList(CViewAreaSolver::kChangedList));
    enterRun(*run, CViewAreaSolver::kChangedList);
    while (!run->isEmpty()) {
      if (CError* e = propagatePlacement((*run)[0])) {
        refileRun(solver, *run, CViewAreaSolver::kChangedList);
        return ZAN_ERROR_PASS(e, gEmptyString);
      }
    }
    if (hasEntries(solver, CViewAreaSolver::kChangedList)) {
      end = kCycleAfterChanged;
      return nullptr;
    }
  }

  // Contents, the latest filed first.
  if (!hasEntries(solver, CViewAreaSolver::kContentSizeList)) {
    end = kCycleDone;
    return nullptr;
  }
  COwnedPtr<CViewAreaList> run(solver.detachList(CViewAreaSolver::kContentSizeList));
  enterRun(*run, CViewAreaSolver::kContentSizeList);
  while (!run->isEmpty()) {
    CViewArea* area = takeLast(*run, CViewAreaSolver::kContentSizeList);
    if (CError* e = area->mOwner->updateCompactSize()) {
      refileRun(solver, *run, CViewAreaSolver::kContentSizeList);
      return ZAN_ERROR_PASS(e, gEmptyString);
    }
  }
  end = kCycleAfterContent;
  return nullptr;
}

// --- placement -----------------------------------------------------------------------

CError* CViewArea::propagatePlacement(CViewArea* area)
{
  assert(area->mSolver == mSolver);
  area->leaveChangedRun();
  if (!area->mEffectivelyVisible) {
    // The clip rectangle and the redraw request stay for when it shows.
    area->mTotal = CLayoutRect();
    const CLayoutRect none;
    if (CError* e = area->mOwner->handleViewAreaUpdate(none, none))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  CLayoutRect clip;
  CLayoutRect total;
  bool ancestorPlaced = false;
  if (CError* e = area->computePlacement(clip, total, ancestorPlaced))
    return e;
  // The ancestor's owner may have changed this area's quantities; once
  // more, never a third time.
  if (ancestorPlaced) {
    bool again = false;
    if (CError* e = area->computePlacement(clip, total, again))
      return e;
  }
  const bool moved = layoutRectDiffers(clip, area->mClip) || layoutRectDiffers(total, area->mTotal);
  if (!moved && !area->mNeedsRedraw)
    return nullptr;
  area->mClip = clip;
  area->mTotal = total;
  area->mNeedsRedraw = 0;
  if (CError* e = area->mOwner->handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, gEmptyString);
  mSolver->markRedraw(area);
  // Descendants clip by these rectangles even when none of their own
  // quantities changed; without this they would keep a stale clip.
  if (moved)
    fileSubtreeChanged(*area);
  return nullptr;
}

void CViewArea::fileSubtreeChanged(const CViewArea& area)
{
  for (CViewArea* child : area.mChildren) {
    // A hidden area is placed when it shows.
    if (!child->mEffectivelyVisible)
      continue;
    mSolver->markChanged(child);
    fileSubtreeChanged(*child);
  }
}

CError* CViewArea::computePlacement(CLayoutRect& clip, CLayoutRect& total, bool& ancestorPlaced)
{
  clip = CLayoutRect{value(kX), value(kY), value(kWidth), value(kHeight)};
  if (mScrollSupport) {
    clip.width -= value(kScrollerWidth);
    clip.height -= value(kScrollerHeight);
  }
  total = clip;
  if (mScrollSupport) {
    // The whole scrolled content.
    total.width = clip.width / value(kRatioX);
    total.height = clip.height / value(kRatioY);
    total.x = clip.x - value(kOffsetX) * total.width;
    total.y = clip.y - value(kOffsetY) * total.height;
  }
  const double left = roundHalfAway(getSpreadLeft());
  const double top = roundHalfAway(getSpreadTop());
  const double right = roundHalfAway(getSpreadRight());
  const double bottom = roundHalfAway(getSpreadBottom());
  for (CLayoutRect* r : {&clip, &total}) {
    if (r->isEmpty())
      continue;
    r->x -= left;
    r->y -= top;
    r->width += left + right;
    r->height += top + bottom;
  }
  if (mUnclipLevel == -1) {
    if (CError* e = clipToScrollAncestors(clip, ancestorPlaced))
      return ZAN_ERROR_PASS(e, gEmptyString);
  } else if (mUnclipLevel == -2) {
    intersectRect(clip, mRoot->mClip);
  } else if (CError* e = clipToAncestors(clip, mUnclipLevel, ancestorPlaced)) {
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CViewArea::placeWaitingParent(bool& ancestorPlaced)
{
  const CViewAreaList* run = mParent->mRunMarkers[CViewAreaSolver::kChangedList];
  if (!run || run->isEmpty())
    return nullptr;
  ancestorPlaced = true;
  return propagatePlacement(mParent);
}

void CViewArea::clipByParent(CLayoutRect& rect) const
{
  const CViewArea& p = *mParent;
  CLayoutRect q = p.mClip;
  // A scroller reaches into the strip its scroll area keeps for it.
  if (mScrollerPlacement && p.mScrollSupport) {
    q.width += p.value(kScrollerWidth);
    q.height += p.value(kScrollerHeight);
    intersectRect(rect, q);
    return;
  }
  CLayoutRect box = p.mTotal;
  if (mPlacement != kPlaceOverlay) {
    box.x += p.value(kInnerLeft);
    box.y += p.value(kInnerTop);
    box.width -= p.value(kInnerLeft) + p.value(kInnerRight);
    box.height -= p.value(kInnerTop) + p.value(kInnerBottom);
  }
  intersectRect(rect, box);
  intersectRect(rect, q);
}

CError* CViewArea::clipToAncestors(CLayoutRect& rect, int32_t level, bool& ancestorPlaced)
{
  return clipWalk(rect, level, false, ancestorPlaced);
}

CError* CViewArea::clipToScrollAncestors(CLayoutRect& rect, bool& ancestorPlaced)
{
  return clipWalk(rect, 0, true, ancestorPlaced);
}

// One step up the ancestors, on the area whose parent may clip. Only
// ancestors with scroll support clip with scrollOnly; a hidden one then ends
// the walk without clipping.
CError* CViewArea::clipWalk(CLayoutRect& rect, int32_t level, bool scrollOnly, bool& ancestorPlaced)
{
  if (mPlacement == kPlaceWindowOverlay) {
    intersectRect(rect, mRoot->mClip);
    return nullptr;
  }
  if (!mParent)
    return nullptr;
  if (CError* e = placeWaitingParent(ancestorPlaced))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (!mParent->mEffectivelyVisible) {
    if (!scrollOnly && level <= 0)
      rect = CLayoutRect();
    return nullptr;
  }
  if (scrollOnly ? mParent->mScrollSupport != 0 : level <= 0)
    clipByParent(rect);
  // Levels of 0 and below all clip; counting them down could only overflow.
  if (CError* e = mParent->clipWalk(rect, level > 0 ? level - 1 : level, scrollOnly, ancestorPlaced))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
