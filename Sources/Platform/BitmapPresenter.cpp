#include "Sources/Platform/BitmapPresenter.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace zan {

void CMemoryPresenter::present(const CPresentedBitmap& bitmap, const CPresentRect& source,
                               const CPresentRect& destination)
{
  assert(source.x >= 0 && source.y >= 0 && source.width >= 0 && source.height >= 0 &&
         int64_t(source.x) + source.width <= bitmap.width && int64_t(source.y) + source.height <= bitmap.height);
  CPresentation shown{source, destination, {}};
  const size_t rowBytes = size_t(source.width) * 4;
  shown.pixels.resize(rowBytes * size_t(source.height));
  for (int32_t i = 0; i < source.height; ++i)
    std::memcpy(shown.pixels.data() + rowBytes * size_t(i),
                bitmap.pixels + int64_t(source.y + i) * bitmap.stride + int64_t(source.x) * 4, rowBytes);
  mPresentations.push_back(std::move(shown));
}

} // namespace zan
