// The renderer's drawing half: the render tick turns the views' redraw
// requests into dirty tiles and asks the native view for a paint; the paint
// prepares the dirty tiles, draws them on the main thread and pooled
// workers, and shows the tiles under the paint rectangle.

#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaSolver.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace zan {

namespace {

uint32_t onlineProcessors()
{
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? uint32_t(n) : 1u;
}

// One worker of a paint: takes tiles until none is left.
class CWindowRendererThread : public CWorkerThread
{
public:
  explicit CWindowRendererThread(CWindowRenderer* renderer) : mRenderer(renderer) {}
  CError* run() override
  {
    while (mRenderer->renderNextSector()) {
    }
    return nullptr;
  }

private:
  CWindowRenderer* mRenderer;
};

constexpr double kMinOpacity = 0.005;
constexpr double kMinExtent = 0.1;
constexpr double kCoverOpacity = 0.99;
constexpr int32_t kEntryWork = 400;
constexpr double kWorkPerThread = 1.6666666666666667e-6; // 1 / 600,000

int32_t toInt(double v)
{
  return int32_t(std::clamp<int64_t>(roundHalfAwayToInt64(v), INT32_MIN, INT32_MAX));
}

double paramOf(CAttrList& params, const char* name)
{
  CAttrList::Node* n = params.find(CString(name));
  return n ? n->value.getDouble() : 0.0;
}

// The grid's area: the tiles of the first row and column.
CIntRect gridArea(const CSectorMap& map)
{
  if (map.columns() <= 0 || map.rows() <= 0)
    return CIntRect{0, 0, 0, 0};
  const CSector* right = map.tileAt(map.columns() - 1, 0);
  const CSector* bottom = map.tileAt(0, map.rows() - 1);
  return CIntRect{0, 0, right->originX + right->local.width, bottom->originY + bottom->local.height};
}

// The smallest rectangle holding both; an empty one adds nothing.
CIntRect unitedRect(const CIntRect& a, const CIntRect& b)
{
  if (b.isEmpty())
    return a;
  if (a.isEmpty())
    return b;
  const int64_t left = std::min(a.x, b.x);
  const int64_t top = std::min(a.y, b.y);
  const int64_t right = std::max(a.right(), b.right());
  const int64_t bottom = std::max(a.bottom(), b.bottom());
  return CIntRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

void ensureBitmap(const CSectorMap& map, CSector* tile)
{
  if (tile->bitmap.getPixels())
    return;
  if (CError* e = tile->bitmap.resize(map.tileWidth(), map.tileHeight(), true)) {
    // The tile is drawn with what it has.
    CError::print(e);
    CError::destroy(e);
  }
}

} // namespace

uint32_t CWindowRenderer::sProcessorCount = onlineProcessors();

int32_t CWindowRenderer::renderLimit() const
{
  return forcedRenderLimit >= 0 ? forcedRenderLimit : CWindowSharedData::prepareLimit(sProcessorCount);
}

int32_t CWindowRenderer::paintWorkers(int32_t drawCount, int64_t pixelWork, int32_t limit)
{
  const double work = double(kEntryWork) * drawCount + double(pixelWork);
  return int32_t(std::min<int64_t>(roundHalfAwayToInt64(work * kWorkPerThread), limit));
}

// Render tick ------------------------------------------------------------------------

CError* CWindowRenderer::onRenderTimer()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (shared)
    shared->updateTime();
  if (paintCount == 0)
    return nullptr;
  static const CString render("render");
  if (CError* e = runEventBridged(render, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateDirtySectors())
    return ZAN_ERROR_PASS(e, getFullName());
  if (frameUpdatePending) {
    updateWindowSize();
    return nullptr;
  }
  CView* root = rootView();
  CSectorMap* map = root ? root->sectorMap() : nullptr;
  const bool dirtyTiles = map && map->dirtyKeys().count() > 0;
  if (dirtyTiles || !unshownRect.isEmpty())
    requestNativeRedraw(unitedRect(dirtyTiles ? getDirtySectorBounds(*map) : CIntRect{0, 0, 0, 0}, unshownRect));
  return nullptr;
}

CError* CWindowRenderer::updateDirtySectors()
{
  CView* root = rootView();
  if (!root || !root->area())
    return nullptr;
  if (CError* e = root->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  COwnedPtr<CViewAreaList> list(root->area()->solver()->detachList(CViewAreaSolver::kRedrawList));
  CSectorMap* map = root->sectorMap();
  if (!list.get())
    return nullptr;
  for (CViewArea* area : *list) {
    auto* view = dynamic_cast<CViewBase*>(area->owner());
    if (!view)
      continue;
    if (map) {
      if (view->isFullRedrawPending() || view->dirtyRects().isEmpty())
        map->invalidateRect(area->totalRect(), view);
      else
        for (const CLayoutRect& rect : view->dirtyRects())
          map->invalidateRect(rect, view);
    }
    view->clearRedrawRequests();
  }
  return nullptr;
}

CIntRect CWindowRenderer::getDirtySectorBounds(const CSectorMap& map)
{
  const CLayoutRect& d = map.dirtyRect();
  const double p = map.pixelScale();
  const int32_t left = toInt(std::floor(d.x / p) * p);
  const int32_t top = toInt(std::floor(d.y / p) * p);
  const int32_t right = std::min<int64_t>(toInt(std::ceil((d.x + d.width) / p) * p), gridArea(map).right());
  const int32_t bottom = std::min<int64_t>(toInt(std::ceil((d.y + d.height) / p) * p), gridArea(map).bottom());
  const int32_t l = std::max(left, 0);
  const int32_t t = std::max(top, 0);
  if (right > l && bottom > t)
    return CIntRect{l, t, right - l, bottom - t};
  return CIntRect{left, top, 0, 0};
}

void CWindowRenderer::requestNativeRedraw(const CIntRect& rect)
{
  CView* root = rootView();
  if (!root || !root->area())
    return;
  const double inverse = root->area()->scaleRecord()->invPixelScale;
  const CPresentRect points{toInt(rect.x * inverse), toInt(rect.y * inverse), toInt(rect.width * inverse),
                            toInt(rect.height * inverse)};
  if (points.width < 1 || points.height < 1 || !nativeView)
    return;
  // Our views are top-down: the rectangle needs no flip.
  nativeView->requestRedraw(points);
}

// Paint ----------------------------------------------------------------------------------

CError* CWindowRenderer::onPaint(CAttrList& params)
{
  const uint64_t t0 = monotonicRawNanoseconds();
  CWindowSharedData* shared = sharedDataOfRoot();
  if (shared) {
    shared->updateTime();
    shared->paintTime = shared->frameTime;
    shared->hidInfo.previousX = shared->hidInfo.x;
    shared->hidInfo.previousY = shared->hidInfo.y;
  }
  if (paintCount++ == 0) {
    if (CError* e = updatePixelScale(false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = runEventBridged(CString("render"), false))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = updateDirtySectors())
    return ZAN_ERROR_PASS(e, getFullName());
  if (paintCount == 1)
    updateWindowSize();
  CView* root = rootView();
  CSectorMap* map = root ? root->sectorMap() : nullptr;
  if (!map || !root->area())
    return nullptr;
  const double p = root->area()->scaleRecord()->pixelScale;

  map->paintQueue.clear();
  map->workEstimate = 0;
  map->queuedViews = 0;
  // Kept until the tiles are drawn: a failure queues them again.
  CArray<int32_t, 8> taken;
  const CLayoutRect takenDirty = map->dirtyRect();
  for (auto& node : map->dirtyKeys())
    taken.add(node.key);
  for (int32_t i = taken.count() - 1; i >= 0; --i) {
    CSector* tile = map->tileByKey(taken[i]);
    prepareSector(tile);
    if (!tile->drawList.isEmpty()) {
      map->paintQueue.add(tile);
      map->queuedViews += tile->drawList.count();
    }
  }
  map->dirtyKeys().clear();

  lastPaintWorkers = 0;
  if (!map->paintQueue.isEmpty()) {
    const int32_t limit = renderLimit();
    if (shared)
      shared->runPreparePass(limit);
    const int32_t workers = paintWorkers(map->queuedViews, map->workEstimate, limit);
    if (workers < 1) {
      while (!map->paintQueue.isEmpty()) {
        CSector* tile = map->paintQueue[map->paintQueue.count() - 1];
        map->paintQueue.removeAt(map->paintQueue.count() - 1);
        ensureBitmap(*map, tile);
        renderSector(tile);
      }
    } else {
      CError* failure = nullptr;
      {
        CWorkerThreadPool pool;
        for (int32_t i = 0; i < workers && !failure; ++i)
          failure = pool.runJob(new CWindowRendererThread(this));
        if (!failure) {
          lastPaintWorkers = pool.countWorkers();
          pool.startAll();
          while (renderNextSector()) {
          }
          failure = pool.waitAll(true);
        }
        pool.clear();
      }
      if (failure) {
        // The tiles taken above would otherwise wait for the next change.
        map->paintQueue.clear();
        for (int32_t key : taken)
          map->dirtyKeys().findOrAdd(key)->value = true;
        map->invalidateRect(takenDirty, nullptr);
        return ZAN_ERROR_PASS(failure, getFullName());
      }
    }
  }

  CIntRect paint{toInt(paramOf(params, "x") * p), toInt(paramOf(params, "y") * p),
                 toInt(paramOf(params, "width") * p), toInt(paramOf(params, "height") * p)};
  const CIntRect dirty = getDirtySectorBounds(*map);
  CIntRect shown = unitedRect(paint, unshownRect);
  if (dirty.width != 0 || dirty.height != 0) {
    if (shown.width != 0 || shown.height != 0)
      shown = unitedRect(shown, dirty);
    else
      shown = dirty;
  }
  map->clearDirtyRect();

  if (nativeView) {
    const CSectorRange range =
        map->getSectorRange(CLayoutRect{paramOf(params, "x") * p, paramOf(params, "y") * p,
                                        paramOf(params, "width") * p, paramOf(params, "height") * p});
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
      for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
        map->tileAt(c, r)->bitmap.drawToView(&nativeView->presenter(), shown);
    // A change made after the tick asked for this paint was drawn into its
    // tiles too, and their dirty marks are gone: what this paint did not
    // cover waits for the next tick, or it would reach the screen only with
    // the next change there.
    const CIntRect owed = unitedRect(dirty, unshownRect);
    const bool covered = owed.isEmpty() || (paint.x <= owed.x && paint.y <= owed.y && owed.right() <= paint.right() &&
                                            owed.bottom() <= paint.bottom());
    unshownRect = covered ? CIntRect{0, 0, 0, 0} : owed;
  }

  if (paintCount == 1) {
    const uint64_t now = monotonicRawNanoseconds();
    writeViewConsoleLine(getFullName(), "First render time: %.4f s @ %.4f s", double(now - t0) * 1e-9,
                         double(now - moduleStartNanoseconds()) * 1e-9);
  }
  // Layer-backed drawing has no counterpart here: the flag only resets.
  layerSetupPending = false;
  return nullptr;
}

// Tiles ----------------------------------------------------------------------------------

void CWindowRenderer::prepareSector(CSector* tile)
{
  CView* root = rootView();
  CSectorMap* map = root ? root->sectorMap() : nullptr;
  if (!tile->staticList.isEmpty()) {
    const CLayoutRect& d = tile->dirty;
    const double fx = std::floor(d.x);
    const double fy = std::floor(d.y);
    const int32_t sx = toInt(fx) - tile->originX;
    const int32_t sy = toInt(fy) - tile->originY;
    const int32_t ex = toInt(std::ceil(d.x + d.width) - fx) + sx;
    const int32_t ey = toInt(std::ceil(d.y + d.height) - fy) + sy;
    tile->clip = intersectKeepingOrigin(CIntRect{sx, sy, ex - sx, ey - sy}, tile->local);
  } else {
    tile->clip = tile->local;
  }
  tile->drawList.clear();
  tile->drawBoxes.clear();
  tile->opaqueBoxes.clear();
  for (auto& node : tile->viewsByZ)
    for (CViewBase* base : node.value) {
      auto* view = dynamic_cast<CView*>(base);
      CViewArea* area = base->area();
      if (!view || !area || !area->isEffectivelyVisible() || view->effectiveOpacity() < kMinOpacity ||
          !(area->totalRect().width > kMinExtent) || !(area->totalRect().height > kMinExtent) ||
          view->clipSlotCount() < 1)
        continue;
      CIntRect box;
      if (!CView::clipSlotToContext(view->clipSlot(0), tile, box))
        continue;
      // Equality, not "at least": the count starts again at every opening.
      if (view->preparedFrame() == paintCount) {
        if (!view->isPrepared())
          continue;
      } else {
        view->setPreparedFrame(-1);
        view->setDrawnDisabled(CWindowSharedData::isViewDisabled(view));
        view->prepareColorStates();
        const bool drawn = view->prepare();
        view->setPrepared(drawn);
        view->setPreparedFrame(paintCount);
        if (!drawn)
          continue;
      }
      CIntRect cover{0, 0, 0, 0};
      if (!(view->effectiveOpacity() >= kCoverOpacity && view->effectiveDrawOpacity() >= kCoverOpacity &&
            view->clipSlotCount() > 1 && CView::getOpaqueRectInContext(view->clipSlot(1), tile, cover) &&
            view->getContentOpacity() >= kCoverOpacity))
        cover = CIntRect{0, 0, 0, 0};
      if (map)
        map->workEstimate += int64_t(box.width) * box.height;
      tile->drawList.add(view);
      tile->drawBoxes.add(box);
      tile->opaqueBoxes.add(cover);
    }
}

bool CWindowRenderer::renderNextSector()
{
  CView* root = rootView();
  CSectorMap* map = root ? root->sectorMap() : nullptr;
  if (!map)
    return false;
  CSector* tile = nullptr;
  bool more = false;
  {
    unsigned spins = 0;
    while (!map->paintLock.tryLock())
      backOff(spins);
    CUnfairLockGuard guard(map->paintLock, std::adopt_lock);
    if (map->paintQueue.isEmpty())
      return false;
    more = map->paintQueue.count() >= 2;
    tile = map->paintQueue[map->paintQueue.count() - 1];
    map->paintQueue.removeAt(map->paintQueue.count() - 1);
  }
  ensureBitmap(*map, tile);
  renderSector(tile);
  return more;
}

void CWindowRenderer::renderSector(CSector* tile)
{
  tile->target = &tile->bitmap;
  const CIntRect saved = tile->clip;
  const bool cacheValid = !tile->staticList.isEmpty();
  bool snapshotTaken = cacheValid;
  bool skipCached = cacheValid;
  // Without the cache the views draw over what the last paint left, and
  // translucent pixels (a window's rounded corners) would blend once more
  // at every repaint.
  if (cacheValid)
    tile->bitmap.copyRect(tile->staticCache, saved);
  else
    tile->bitmap.clearRect(saved);
  const int32_t n = tile->drawList.count();
  for (int32_t i = 0; i < n; ++i) {
    CViewBase* base = tile->drawList[i];
    auto* view = static_cast<CView*>(base);
    if (base->isDynamic()) {
      if (!snapshotTaken) {
        tile->staticCache.copyFrom(tile->bitmap);
        snapshotTaken = true;
      }
      tile->clip = tile->drawBoxes[i];
      view->drawView(tile);
      skipCached = false;
      continue;
    }
    if (skipCached && tile->staticListHolds(base))
      continue;
    if (!snapshotTaken)
      tile->staticList.add(base);
    CArray<CIntRect, 4>* visible = &tile->workA;
    CArray<CIntRect, 4>* spare = &tile->workB;
    visible->clear();
    visible->add(tile->drawBoxes[i]);
    for (int32_t j = i + 1; j < n && !visible->isEmpty(); ++j) {
      if (tile->drawList[j]->isDynamic())
        break;
      const CIntRect& cover = tile->opaqueBoxes[j];
      if (cover.width == 0 && cover.height == 0)
        continue;
      spare->clear();
      for (const CIntRect& r : *visible)
        subtractRect(r, cover, *spare);
      std::swap(visible, spare);
    }
    for (const CIntRect& r : *visible) {
      tile->clip = r;
      view->drawView(tile);
    }
  }
  if (!snapshotTaken && !tile->staticList.isEmpty())
    tile->staticCache.copyFrom(tile->bitmap);
  tile->clip = saved;
  tile->dirty = CLayoutRect();
}

void CWindowRenderer::subtractRect(const CIntRect& a, const CIntRect& b, CArray<CIntRect, 4>& out)
{
  const int64_t ar = a.right(), ab = a.bottom(), br = b.right(), bb = b.bottom();
  if (!(ar > b.x && ab > b.y && br > a.x && bb > a.y)) {
    out.add(a);
    return;
  }
  if (a.x < b.x)
    out.add(CIntRect{a.x, a.y, b.x - a.x, a.height});
  if (ar > br)
    out.add(CIntRect{int32_t(br), a.y, int32_t(ar - br), a.height});
  const int32_t mx0 = std::max(a.x, b.x);
  const int32_t mx1 = int32_t(std::min(ar, br));
  if (b.y > a.y)
    out.add(CIntRect{mx0, a.y, mx1 - mx0, b.y - a.y});
  if (ab > bb)
    out.add(CIntRect{mx0, int32_t(bb), mx1 - mx0, int32_t(ab - bb)});
}

} // namespace zan
