#pragma once
// Puts finished bitmaps into the editor's native view. The raster side hands
// over a bitmap's memory (4 bytes a pixel: red, green, blue and a byte the
// presenter ignores, rows top-down), the part of it to show and where it goes
// in the view; coordinates are top-down. Main thread only, after the render
// workers have finished with the bitmap.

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
