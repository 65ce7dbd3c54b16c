#pragma once
// The render tile grid: the root view's layout area cut into tiles of a few
// hundred pixels. Every tile owns its bitmap, knows the views overlapping it
// by z-index in registration order, and collects what must be repainted; the
// grid answers the hit test.
//
// Owned by the root view; the tiles and everything in them belong to the
// grid. Main thread only, except that during a render each tile is painted
// by one worker at a time (its bitmaps, target pointer and range name).
// Coordinates: window pixels (the root area's); tile coordinates are window
// pixels minus the tile's origin. Nothing here reports failure: empty
// rectangles and empty grids make an operation do nothing.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Other/Raster/IntRect.h"
#include "Sources/Other/Raster/LinearBitmapDC.h"
#include "Sources/Platform/UnfairLock.h"
#include "Sources/UI/Layout/LayoutRect.h"

#include <cstdint>

namespace zan {

class CViewBase;

using CViewList = CArray<CViewBase*, 8>;
using CIntBoolMap = CMap<int32_t, bool>;

// The inclusive range of tiles a rectangle touches; empty: last < first.
struct CSectorRange
{
  int32_t firstColumn = 0;
  int32_t lastColumn = -1;
  int32_t firstRow = 0;
  int32_t lastRow = -1;

  bool isEmpty() const { return lastColumn < firstColumn || lastRow < firstRow; }
  bool holds(int32_t column, int32_t row) const
  {
    return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
  }
};

// Adds rect to dirty: nothing for an empty rect; an empty dirty becomes rect,
// else the smallest rectangle holding both.
void uniteDirty(CLayoutRect& dirty, const CLayoutRect& rect);

// One tile; also the draw context of every view's prepare and draw.
class CSector : public CCheckedObject
{
public:
  CSector() = default;
  ~CSector() = default;
  CSector(const CSector&) = delete;
  CSector& operator=(const CSector&) = delete;

  // Column in the low 16 bits, the row above them.
  static int32_t makeKey(uint32_t row, uint32_t column) { return int32_t((row << 16) | column); }
  int32_t key() const { return makeKey(row, column); }

  // The array of a z-index, or null.
  CViewList* findZ(int32_t z);
  bool staticListHolds(const CViewBase* view) const { return staticList.indexOf(const_cast<CViewBase*>(view)) >= 0; }

  uint32_t column = 0;
  uint32_t row = 0;
  CIntRect local{0, 0, 0, 0};
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
  // The part being painted now, tile coordinates (set by the renderer).
  CIntRect clip{0, 0, 0, 0};
  CLinearBitmapDC bitmap;
  // Where views draw at this moment: the tile bitmap or an offscreen one.
  CLinearBitmap* target = nullptr;
  CString rangeName;
  // The colour state the view being drawn looks its colours up in, set by
  // drawView: several tiles draw one view at once, so the view keeps none.
  int32_t colorState = 0;
  CLinearBitmap offscreenA;
  CLinearBitmap offscreenB;
  CLinearBitmap offscreenC;
  CMap<int32_t, CViewList> viewsByZ;
  CLinearBitmap staticCache;
  // The views whose pixels staticCache holds; empty: the cache is invalid.
  CViewList staticList;
  CLayoutRect dirty;
  CViewList drawList;
  CArray<CIntRect, 4> drawBoxes;
  CArray<CIntRect, 4> opaqueBoxes;
  CArray<CIntRect, 4> workA;
  CArray<CIntRect, 4> workB;
  CSector* next = nullptr;
};

class CSectorMap : public CCheckedObject
{
public:
  // Base tile of a landscape area, before rounding up to the scale step.
  static constexpr uint32_t kBaseLong = 240;
  static constexpr uint32_t kBaseShort = 144;

  CSectorMap() = default;
  ~CSectorMap();
  CSectorMap(const CSectorMap&) = delete;
  CSectorMap& operator=(const CSectorMap&) = delete;

  // Rebuilds or adjusts the grid for a root area of width x height window
  // pixels at pixelScale; root's tree is registered in every new tile.
  void resize(CViewBase* root, double width, double height, double pixelScale);
  // Registers view and its descendant views in tile.
  void placeViewTree(CSector* tile, CViewBase* view);
  // Moves view's registration from oldRect to newRect and makes both dirty.
  void updateView(CViewBase* view, const CLayoutRect& oldRect, const CLayoutRect& newRect);
  // Makes rect dirty on behalf of view.
  void invalidateRect(const CLayoutRect& rect, CViewBase* view);
  // Queues the tiles under rect and drops their static caches holding view.
  void invalidateView(const CLayoutRect& rect, CViewBase* view);
  // Unregisters view from the tiles under rect and makes them dirty.
  void invalidateViewArea(CViewBase* view, const CLayoutRect& rect);
  CSectorRange getSectorRange(const CLayoutRect& rect) const;
  // The hit test at window pixel (x, y); null when nothing is there.
  CViewBase* findViewAt(bool hintMode, bool skipClickThrough, double x, double y) const;

  double pixelScale() const { return mPixelScale; }
  uint32_t tileWidth() const { return mTileWidth; }
  uint32_t tileHeight() const { return mTileHeight; }
  int32_t columns() const { return mColumns; }
  int32_t rows() const { return mRows; }
  CSector* tileAt(int32_t column, int32_t row) const { return mTiles[row * mColumns + column]; }
  CSector* tileByKey(int32_t key) const { return tileAt(key & 0xffff, key >> 16); }
  const CLayoutRect& dirtyRect() const { return mDirty; }
  void clearDirtyRect() { mDirty = CLayoutRect(); }
  CIntBoolMap& dirtyKeys() { return mDirtyKeys; }

  // Kept by the window renderer.
  CSector* lastPainted = nullptr;
  CSector* firstPainted = nullptr;
  CArray<CSector*, 8> paintQueue;
  int64_t workEstimate = 0;
  int32_t queuedViews = 0;
  // Guards taking a tile off paintQueue while workers draw.
  CUnfairLock paintLock{"sector map paint spin lock"};

private:
  void queueKey(const CSector* tile) { mDirtyKeys.findOrAdd(tile->key())->value = true; }
  void rebuild(CViewBase* root, double width, double height, int32_t W, int32_t H, int32_t columns, int32_t rows,
               int32_t step, bool reuse);
  void destroyTiles();
  static void destroyTile(CSector* tile);

  double mPixelScale = 1.0;
  uint32_t mTileWidth = 256;
  uint32_t mTileHeight = 128;
  int32_t mColumns = 0;
  int32_t mRows = 0;
  CArray<CSector*, 8> mTiles;
  CLayoutRect mDirty;
  CIntBoolMap mDirtyKeys;
};

} // namespace zan
