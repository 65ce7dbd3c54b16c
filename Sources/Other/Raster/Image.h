#pragma once
// A picture of the user interface, or a glyph of a font: layers drawn one
// over the other in list order, each with its own colour slot. Layer 0 gives
// the image its size, frame and shade. The image owns its layers.
//
// Stream form: i16 layer count (below 1: no layers), then the layers.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/ImageLayer.h"

#include <cstdint>

namespace zan {

class CImage : public CZanMemAllocator
{
public:
  CImage() = default;
  virtual ~CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Replaces the layers by the stream's. A failure leaves the layers read
  // before it, the failing one included (dropped of its pixels when it was
  // refused).
  [[nodiscard]] CError* read(CInputStream& stream);
  [[nodiscard]] CError* write(COutputStream& stream) const;
  void clearLayers() { layers.clear(); }

  COwnedArray<CImageLayer> layers;
};

} // namespace zan
