#pragma once
// One layer of an image: its pixels and geometry, the view colour slot whose
// ramp draws it (for 1 and 2 bytes per pixel), and the renditions made from
// it for other drawing scales. A rendition is itself a layer without
// renditions. The layer owns its renditions and its owned pixels; in-place
// pixels belong to the image set it was read from, which must outlive it.
//
// Stream form: i16 colour slot, then the layer data.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Other/Raster/ImageLayerData.h"

#include <cstdint>

namespace zan {

class CImageLayer : public CImageLayerData
{
public:
  CImageLayer();
  // Destroys the renditions, last first.
  ~CImageLayer() = default;

  [[nodiscard]] CError* read(CInputStream& stream);
  [[nodiscard]] CError* write(COutputStream& stream) const;

  // Fills the geometry from arguments (raw, the pixel bytes untouched). A
  // shade below 0 is derived from rawPixels, of bitsPerRawPixel bits, by the
  // shade rule. Returns the shade stored.
  int32_t setData(int32_t colorSlot, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                  int32_t extraWidth, int32_t extraHeight, int32_t alignment, int32_t bytesPerPixel, int32_t shade,
                  const uint8_t* rawPixels, int32_t bitsPerRawPixel, double scale, double advance);

  // Where a rendition for a drawing scale lies and which source pixels it
  // samples: its size and offset in destination pixels, the source
  // coordinate of its pixel 0 and the source pixels per destination pixel.
  struct RenditionGeometry
  {
    int32_t width;
    int32_t height;
    int32_t offsetX;
    int32_t offsetY;
    double originX;
    double originY;
    double step;
  };

  // Preparation threads, several at once: this layer when it is encoded,
  // else its rendition for scale, made on first use (outside the rendition
  // lock; of two threads making the same one the second destroys its own).
  // The result lives as long as the layer. A rendition whose pixels would
  // pass 2^31 bytes, or whose scale is more than 64 times the layer's or
  // less than 1/64 of it, is made empty (size 0).
  CImageLayer* getRendition(double scale);
  static RenditionGeometry computeRenditionGeometry(const CImageLayerData& layer, double scale);
  // Codes raw pixels (bitsPerRawPixel each; the alpha is byte 0, 1 or 3 of
  // 8, 16 or 32 bits, other sizes are opaque) of the layer's width, height
  // and bytes per pixel into its owned pixels as a run-length block, and
  // marks it encoded.
  static void encodePixels(CImageLayerData& layer, const uint8_t* raw, int32_t bitsPerRawPixel);

  // Guarded by the rendition lock (Renditions.h).
  COwnedArray<CImageLayer> renditions;
  int32_t colorSlot = 0;
  // Unique for the process: caches keyed by it never match a later layer
  // that happens to get a freed layer's address.
  const uint64_t serial;
};

} // namespace zan
