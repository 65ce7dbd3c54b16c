#include "Sources/UI/Views/SectorMap.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Views/ViewBase.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zan {

namespace {

template <class Node>
Node* previousNode(Node* node)
{
  if (node->left) {
    node = node->left;
    while (node->right)
      node = node->right;
    return node;
  }
  while (node->parent && node == node->parent->left)
    node = node->parent;
  return node->parent;
}

} // namespace

void uniteDirty(CLayoutRect& dirty, const CLayoutRect& rect)
{
  if (rect.isEmpty())
    return;
  if (dirty.isEmpty()) {
    dirty = rect;
    return;
  }
  const double right = std::max(dirty.x + dirty.width, rect.x + rect.width);
  const double bottom = std::max(dirty.y + dirty.height, rect.y + rect.height);
  dirty.x = std::min(dirty.x, rect.x);
  dirty.y = std::min(dirty.y, rect.y);
  dirty.width = right - dirty.x;
  dirty.height = bottom - dirty.y;
}

CViewList* CSector::findZ(int32_t z)
{
  auto* node = viewsByZ.find(z);
  return node ? &node->value : nullptr;
}

CSectorMap::~CSectorMap()
{
  destroyTiles();
}

void CSectorMap::destroyTile(CSector* tile)
{
  if (!tile)
    return;
  tile->~CSector();
  CMemPool::free(tile);
}

void CSectorMap::destroyTiles()
{
  for (CSector* tile : mTiles)
    destroyTile(tile);
  mTiles.clear();
  mColumns = 0;
  mRows = 0;
}

void CSectorMap::resize(CViewBase* root, double width, double height, double pixelScale)
{
  const int32_t s = int32_t(roundHalfAwayToInt64(100.0 * pixelScale));
  int32_t step = s;
  if (s % 100 == 0)
    step = s / 100;
  else if (s % 10 == 0)
    step = s / 10;
  if (step < 1)
    step = 1;
  const bool portrait = height > width;
  const uint32_t baseW = portrait ? kBaseShort : kBaseLong;
  const uint32_t baseH = portrait ? kBaseLong : kBaseShort;
  const uint32_t tileW = (baseW + uint32_t(step) - 1) / uint32_t(step) * uint32_t(step);
  const uint32_t tileH = (baseH + uint32_t(step) - 1) / uint32_t(step) * uint32_t(step);
  // Sizes beyond the key's 16 column bits are cut there; a window is far smaller.
  const int32_t W = int32_t(std::clamp<int64_t>(roundHalfAwayToInt64(width), 0, int64_t(tileW) * 0xffff));
  const int32_t H = int32_t(std::clamp<int64_t>(roundHalfAwayToInt64(height), 0, int64_t(tileH) * 0xffff));
  const int32_t columns = int32_t((int64_t(tileW) + W - 1) / tileW);
  const int32_t rows = int32_t((int64_t(tileH) + H - 1) / tileH);
  mPixelScale = pixelScale;

  if (tileW == mTileWidth && tileH == mTileHeight && columns == mColumns && rows == mRows) {
    if (mTiles.isEmpty())
      return;
    const int32_t lastW = W - int32_t(tileW) * (columns - 1);
    if (tileAt(columns - 1, 0)->local.width != lastW)
      for (int32_t r = 0; r < rows; ++r) {
        CSector* tile = tileAt(columns - 1, r);
        tile->local.width = lastW;
        tile->staticList.clear();
        if (lastW >= 1 && tile->local.height >= 1)
          uniteDirty(mDirty, CLayoutRect{double(tile->originX), double(tile->originY), double(lastW),
                                         double(tile->local.height)});
        queueKey(tile);
      }
    const int32_t lastH = H - int32_t(tileH) * (rows - 1);
    if (tileAt(0, rows - 1)->local.height != lastH)
      for (int32_t c = 0; c < columns; ++c) {
        CSector* tile = tileAt(c, rows - 1);
        tile->local.height = lastH;
        tile->staticList.clear();
        if (lastH >= 1 && tile->local.width >= 1)
          uniteDirty(mDirty, CLayoutRect{double(tile->originX), double(tile->originY), double(tile->local.width),
                                         double(lastH)});
        queueKey(tile);
      }
    const CLinearBitmapDC& first = mTiles[0]->bitmap;
    if (first.getScale() == pixelScale && first.getStep() == step)
      return;
    for (CSector* tile : mTiles)
      tile->bitmap.setScale(pixelScale, step);
    return;
  }

  const bool reuse = tileW == mTileWidth && tileH == mTileHeight;
  if (!reuse)
    destroyTiles();
  mTileWidth = tileW;
  mTileHeight = tileH;
  rebuild(root, width, height, W, H, columns, rows, step, reuse);
}

void CSectorMap::rebuild(CViewBase* root, double width, double height, int32_t W, int32_t H, int32_t columns,
                         int32_t rows, int32_t step, bool reuse)
{
  mDirty = CLayoutRect{0.0, 0.0, width, height};
  mDirtyKeys.clear();
  const int32_t oldColumns = mColumns;
  const int32_t oldRows = mRows;
  CArray<CSector*, 8> old;
  if (reuse)
    old = mTiles;
  mTiles.clear();
  mTiles.reserve(std::max<int32_t>(mTiles.capacity(), columns * rows));
  mColumns = columns;
  mRows = rows;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      CSector* tile = nullptr;
      if (reuse && r < oldRows && c < oldColumns) {
        tile = old[r * oldColumns + c];
        old[r * oldColumns + c] = nullptr;
      }
      if (!tile) {
        tile = new (CMemPool::allocateOrAbort(sizeof(CSector))) CSector();
        if (CError* e = tile->bitmap.resize(mTileWidth, mTileHeight, true)) {
          // The tile stays: it draws nothing until a later resize succeeds.
          CError::print(e);
          CError::destroy(e);
        }
      }
      tile->column = uint32_t(c);
      tile->row = uint32_t(r);
      const int32_t w = c == columns - 1 ? W - int32_t(mTileWidth) * (columns - 1) : int32_t(mTileWidth);
      const int32_t h = r == rows - 1 ? H - int32_t(mTileHeight) * (rows - 1) : int32_t(mTileHeight);
      tile->local = CIntRect{0, 0, w, h};
      tile->originX = c * int32_t(mTileWidth);
      tile->originY = r * int32_t(mTileHeight);
      tile->fullWidth = int32_t(mTileWidth);
      tile->fullHeight = int32_t(mTileHeight);
      tile->bitmap.setScale(mPixelScale, step);
      tile->bitmap.setPlacement(CIntRect{tile->originX, tile->originY, tile->fullWidth, tile->fullHeight});
      tile->staticList.clear();
      tile->viewsByZ.clear();
      mTiles.add(tile);
      if (root)
        placeViewTree(tile, root);
      queueKey(tile);
    }
  for (CSector* tile : old)
    destroyTile(tile);
}

CSectorRange CSectorMap::getSectorRange(const CLayoutRect& rect) const
{
  CSectorRange range;
  if (rect.isEmpty() || mColumns <= 0 || mRows <= 0)
    return range;
  // Beyond i32 a coordinate lies off the grid anyway; clamp before the casts.
  auto index = [](double v, uint32_t size, int32_t count) {
    const double clamped = std::clamp(v, -1e9, 1e9);
    return std::clamp(int32_t(int64_t(clamped) / int64_t(size)), 0, count - 1);
  };
  range.firstColumn = index(std::floor(rect.x), mTileWidth, mColumns);
  range.lastColumn = index(std::ceil(rect.x + rect.width) - 1, mTileWidth, mColumns);
  range.firstRow = index(std::floor(rect.y), mTileHeight, mRows);
  range.lastRow = index(std::ceil(rect.y + rect.height) - 1, mTileHeight, mRows);
  return range;
}

void CSectorMap::placeViewTree(CSector* tile, CViewBase* view)
{
  CViewArea* area = view->area();
  if (area && area->isEffectivelyVisible() && !area->clipRect().isEmpty() &&
      getSectorRange(area->clipRect()).holds(int32_t(tile->column), int32_t(tile->row)))
    tile->viewsByZ.findOrAdd(view->zIndex())->value.add(view);
  for (int32_t i = 0; i < view->children.count(); ++i) {
    auto* child = dynamic_cast<CViewBase*>(view->children[i]);
    // A root below (a window a button of this one owns, such as its popup)
    // draws in a window and map of its own.
    if (child && child->rootView() != child)
      placeViewTree(tile, child);
  }
}

void CSectorMap::updateView(CViewBase* view, const CLayoutRect& oldRect, const CLayoutRect& newRect)
{
  uniteDirty(mDirty, oldRect);
  uniteDirty(mDirty, newRect);
  const CSectorRange oldRange = getSectorRange(oldRect);
  const CSectorRange newRange = getSectorRange(newRect);
  for (int32_t r = newRange.firstRow; r <= newRange.lastRow; ++r)
    for (int32_t c = newRange.firstColumn; c <= newRange.lastColumn; ++c) {
      CSector* tile = tileAt(c, r);
      if (oldRange.holds(c, r)) {
        // Moving inside the tile: the new place must be painted too, and the
        // cache holds the view at its old place.
        uniteDirty(tile->dirty, newRect);
        if (!view->isDynamic() && tile->staticListHolds(view))
          tile->staticList.clear();
        continue;
      }
      uniteDirty(tile->dirty, newRect);
      CViewList& list = tile->viewsByZ.findOrAdd(view->zIndex())->value;
      if (list.indexOf(view) < 0)
        list.add(view);
      queueKey(tile);
    }
  for (int32_t r = oldRange.firstRow; r <= oldRange.lastRow; ++r)
    for (int32_t c = oldRange.firstColumn; c <= oldRange.lastColumn; ++c) {
      CSector* tile = tileAt(c, r);
      uniteDirty(tile->dirty, oldRect);
      queueKey(tile);
      if (newRange.holds(c, r))
        continue;
      if (CViewList* list = tile->findZ(view->zIndex())) {
        if (!view->isDynamic() && tile->staticListHolds(view))
          tile->staticList.clear();
        list->removeFirst(view);
      }
    }
}

void CSectorMap::invalidateRect(const CLayoutRect& rect, CViewBase* view)
{
  if (rect.isEmpty())
    return;
  uniteDirty(mDirty, rect);
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CSector* tile = tileAt(c, r);
      if (view && !view->isDynamic() && tile->staticListHolds(view))
        tile->staticList.clear();
      uniteDirty(tile->dirty, rect);
      queueKey(tile);
    }
}

void CSectorMap::invalidateView(const CLayoutRect& rect, CViewBase* view)
{
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CSector* tile = tileAt(c, r);
      if (tile->staticListHolds(view))
        tile->staticList.clear();
      queueKey(tile);
    }
}

void CSectorMap::invalidateViewArea(CViewBase* view, const CLayoutRect& rect)
{
  uniteDirty(mDirty, rect);
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CSector* tile = tileAt(c, r);
      CViewList* list = tile->findZ(view->zIndex());
      if (!list)
        continue;
      if (tile->staticListHolds(view))
        tile->staticList.clear();
      uniteDirty(tile->dirty, rect);
      queueKey(tile);
      list->removeFirst(view);
    }
}

CViewBase* CSectorMap::findViewAt(bool hintMode, bool skipClickThrough, double x, double y) const
{
  if (mColumns <= 0 || mRows <= 0 || !(std::fabs(x) < 1e9) || !(std::fabs(y) < 1e9))
    return nullptr;
  const int64_t column = roundHalfAwayToInt64(x) / int64_t(mTileWidth);
  const int64_t row = roundHalfAwayToInt64(y) / int64_t(mTileHeight);
  if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
    return nullptr;
  CSector* tile = tileAt(int32_t(column), int32_t(row));
  auto* node = tile->viewsByZ.root();
  if (!node)
    return nullptr;
  // From the largest z-index down: the map's last node, then predecessors.
  while (node->right)
    node = node->right;
  for (; node; node = previousNode(node)) {
    const CViewList& list = node->value;
    for (int32_t i = list.count() - 1; i >= 0; --i) {
      CViewBase* view = list[i];
      CViewArea* area = view->area();
      if (!area || !area->isEffectivelyVisible() || view->effectiveOpacity() == 0.0)
        continue;
      if (view->isDecorative() && !(hintMode && !view->getAttrString("hint").isEmpty()))
        continue;
      if (skipClickThrough && view->isClickThrough())
        continue;
      const CLayoutRect& clip = area->clipRect();
      if (!(clip.x <= x && x < clip.x + clip.width && clip.y <= y && y < clip.y + clip.height))
        continue;
      if (!hintMode)
        return view;
      for (CViewBasePlacement* v = view; v; v = v->parentView())
        if (!v->getAttrString("hint").isEmpty())
          return static_cast<CViewBase*>(v);
    }
  }
  return nullptr;
}

} // namespace zan
