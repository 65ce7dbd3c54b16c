#include "Sources/Other/Raster/ImageLayer.h"

#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <atomic>

namespace zan {

namespace {

std::atomic<uint64_t> gNextLayerSerial{1};

} // namespace

CImageLayer::CImageLayer() : serial(gNextLayerSerial.fetch_add(1, std::memory_order_relaxed)) {}

CError* CImageLayer::read(CInputStream& stream)
{
  int16_t slot = 0;
  if (CError* e = stream.readValue(slot))
    return ZAN_ERROR_PASS(e, gEmptyString);
  colorSlot = slot;
  if (CError* e = CImageLayerData::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CImageLayer::write(COutputStream& stream) const
{
  if (CError* e = stream.writeValue(int16_t(colorSlot)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = CImageLayerData::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t CImageLayer::setData(int32_t slot, int32_t newWidth, int32_t newHeight, int32_t newOffsetX,
                             int32_t newOffsetY, int32_t newExtraWidth, int32_t newExtraHeight, int32_t newAlignment,
                             int32_t newBytesPerPixel, int32_t newShade, const uint8_t* rawPixels,
                             int32_t bitsPerRawPixel, double newScale, double newAdvance)
{
  colorSlot = slot;
  setScale(newScale);
  width = newWidth;
  height = newHeight;
  offsetX = newOffsetX;
  offsetY = newOffsetY;
  extraWidth = newExtraWidth;
  extraHeight = newExtraHeight;
  alignment = newAlignment;
  advance = newAdvance;
  bytesPerPixel = newBytesPerPixel;
  encoded = 0;
  shade = newShade >= 0 ? newShade : deriveShade(rawPixels, newWidth, newHeight, bitsPerRawPixel);
  return shade;
}

} // namespace zan
