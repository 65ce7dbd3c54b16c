#include "Sources/Other/Raster/BrushCache.h"

#include "Sources/Platform/RecursiveMutex.h"

#include <cmath>

namespace zan {

CBrushCache* gBrushCache = nullptr;

CBrushCache::CBrushCache()
{
  initRecursiveMutex(&mMutex, "brush cache mutex");
}

CBrushCache::~CBrushCache()
{
  mPens.clear();
  destroyMutex(&mMutex);
}

const CBrush& CBrushCache::get(double width)
{
  const double key = std::isnan(width) ? 0 : width;
  CMutexGuard guard(&mMutex);
  CMap<double, CBrush>::Node* node = mPens.findOrAdd(key);
  // Every built pen has a size of at least 1.
  if (node->value.getSize() == 0)
    node->value.build(kSubPixelBits, key);
  return node->value;
}

uint32_t CBrushCache::count()
{
  CMutexGuard guard(&mMutex);
  return mPens.count();
}

void createBrushCache()
{
  if (!gBrushCache)
    gBrushCache = new CBrushCache;
}

void destroyBrushCache()
{
  delete gBrushCache;
  gBrushCache = nullptr;
}

} // namespace zan
