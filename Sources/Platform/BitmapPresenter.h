#pragma once
// Puts finished bitmaps into the editor's native view. The raster side hands
// over a bitmap's memory (4 bytes a pixel: red, green, blue and a byte the
// presenter ignores, rows top-down), the part of it to show and where it goes
// in the view; coordinates are top-down. Main thread only, after the render
// workers have finished with the bitmap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zan {

struct CPresentRect
{
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct CPresentedBitmap
{
  const uint8_t* pixels;
  int32_t stride; // bytes per row
  int32_t width;  // pixels per row
  int32_t height; // rows
};

// Walks the destination pixels inside a target of targetWidth x
// targetHeight and calls put(x, y, pixel) with the nearest source pixel of
// each (a pixel scale above 1 shows one in scale² of them). Every display
// path uses it, so they all show the same frame.
template <class Put>
void mapNearestPixels(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination,
                      int32_t targetWidth, int32_t targetHeight, Put put)
{
  if (destination.width <= 0 || destination.height <= 0 || source.width <= 0 || source.height <= 0)
    return;
  for (int32_t dy = 0; dy < destination.height; ++dy) {
    const int32_t ty = destination.y + dy;
    if (ty < 0 || ty >= targetHeight)
      continue;
    const int32_t sy = source.y + int32_t(int64_t(dy) * source.height / destination.height);
    if (sy < 0 || sy >= bitmap.height)
      continue;
    const uint8_t* row = bitmap.pixels + size_t(sy) * size_t(bitmap.stride);
    for (int32_t dx = 0; dx < destination.width; ++dx) {
      const int32_t tx = destination.x + dx;
      if (tx < 0 || tx >= targetWidth)
        continue;
      const int32_t sx = source.x + int32_t(int64_t(dx) * source.width / destination.width);
      if (sx < 0 || sx >= bitmap.width)
        continue;
      put(tx, ty, row + size_t(sx) * 4);
    }
  }
}

class CBitmapPresenter
{
public:
  virtual ~CBitmapPresenter() = default;
  // source lies inside the bitmap; destination is in view units. When the
  // sizes differ (a pixel scale other than 1) the presenter scales the
  // source down to the destination.
  virtual void present(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination) = 0;
};

// Keeps every presentation with a copy of its source pixels: the headless
// stand-in for tests and tools.
class CMemoryPresenter : public CBitmapPresenter
{
public:
  struct CPresentation
  {
    CPresentRect source;
    CPresentRect destination;
    std::vector<uint8_t> pixels; // source width x 4 bytes a row, top-down
  };

  void present(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination) override;

  const std::vector<CPresentation>& presentations() const { return mPresentations; }
  void clear() { mPresentations.clear(); }

private:
  std::vector<CPresentation> mPresentations;
};

} // namespace zan
