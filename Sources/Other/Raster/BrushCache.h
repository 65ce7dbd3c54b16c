#pragma once
// The process-wide pens of the anti-aliased strokes, one per exact width.
// Pens are built on first request with 16 x 16 sub-pixel positions and kept
// until the cache is destroyed, so a returned pen is used without the lock.
//
// Any thread (render workers ask while they draw): lookups and builds are
// serialised by the cache's recursive mutex.

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/Brush.h"

#include <pthread.h>

#include <cstdint>

namespace zan {

class CBrushCache : public CZanMemAllocator
{
public:
  static constexpr uint32_t kSubPixelBits = 4;

  CBrushCache();
  // Frees every pen; none may be in use.
  ~CBrushCache();
  CBrushCache(const CBrushCache&) = delete;
  CBrushCache& operator=(const CBrushCache&) = delete;

  // The pen for exactly this width (callers pass their line width times the
  // user-interface scale). A width that is not a number is taken as 0, so
  // it cannot upset the map's order.
  const CBrush& get(double width);
  uint32_t count();

private:
  pthread_mutex_t mMutex;
  CMap<double, CBrush> mPens;
};

// The cache of start-up step 17: null before createBrushCache and after
// destroyBrushCache.
extern CBrushCache* gBrushCache;
void createBrushCache();
void destroyBrushCache();

} // namespace zan
