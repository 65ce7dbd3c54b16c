#pragma once
// What drawing one layer needs, filled once by the preparation pass
// (CLinearBitmap::prepareImageDraw) and then read by every tile that draws
// the layer (CLinearBitmap::drawImage). A plain value; the ramp, the layer
// and the colour belong to others and must outlive the tile pass.

#include "Sources/Other/Raster/Pixel.h"

#include <cstdint>

namespace zan {

class CColor;
struct CImageLayerData;

struct CImageDrawInfo
{
  // The rendition's size, and where its top-left pixel lies from the draw
  // position.
  int32_t width;
  int32_t height;
  int32_t xOffset;
  int32_t yOffset;
  // The draw colour's 256 shades (unused for 4 bytes per pixel).
  const CPixel* ramp;
  // The rendition whose run-length block is drawn.
  const CImageLayerData* layer;
  int32_t bytesPerPixel;
  // Units of 1/32768; 0 draws nothing.
  int32_t opacity;
  // As asked for, kept for the preparation pass.
  double requestedOpacity;
  const CColor* requestedColor;
  uint8_t ignoreColorOpacity;
  // opacity < kOpacityStore: the blending span operations.
  uint8_t translucent;
};

static_assert(sizeof(CImageDrawInfo) == 64, "one cache line per prepared layer");

} // namespace zan
