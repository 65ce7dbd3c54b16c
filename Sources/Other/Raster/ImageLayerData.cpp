#include "Sources/Other/Raster/ImageLayerData.h"

#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/Other/Raster/RunLength.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr int32_t kGeometryCount = 8;

} // namespace

CError* CImageLayerData::read(CInputStream& stream)
{
  double readScale = 0;
  if (CError* e = stream.readValue(readScale))
    return ZAN_ERROR_PASS(e, gEmptyString);
  setScale(readScale);
  int16_t geometry[kGeometryCount];
  if (CError* e = stream.read(geometry, int32_t(sizeof(geometry))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  int32_t* const fields[kGeometryCount] = {&width,      &height,      &offsetX,   &offsetY,
                                           &extraWidth, &extraHeight, &alignment, &shade};
  for (int32_t i = 0; i < kGeometryCount; ++i)
    *fields[i] = geometry[i];
  if (CError* e = stream.readValue(advance))
    return ZAN_ERROR_PASS(e, gEmptyString);
  int16_t readBytesPerPixel = 0;
  if (CError* e = stream.readValue(readBytesPerPixel))
    return ZAN_ERROR_PASS(e, gEmptyString);
  bytesPerPixel = readBytesPerPixel;
  if (CError* e = stream.readValue(encoded))
    return ZAN_ERROR_PASS(e, gEmptyString);

  // A stream over memory that outlives it hands out its bytes: the pixels
  // stay there, past the blob's count.
  if (const uint8_t* data = stream.getData()) {
    if (CError* e = stream.skipBuffer())
      return ZAN_ERROR_PASS(e, gEmptyString);
    inPlacePixels = data + sizeof(uint32_t);
    ownedPixels.setSize(0);
  } else {
    inPlacePixels = nullptr;
    if (CError* e = stream.readBuffer(ownedPixels))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  // Refused pixels are dropped, so nothing can draw them.
  if (CError* e = checkPixels()) {
    clear();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CImageLayerData::write(COutputStream& stream) const
{
  if (CError* e = stream.writeValue(scale))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const int32_t fields[kGeometryCount] = {width, height, offsetX, offsetY, extraWidth, extraHeight, alignment, shade};
  int16_t geometry[kGeometryCount];
  for (int32_t i = 0; i < kGeometryCount; ++i)
    geometry[i] = int16_t(fields[i]);
  if (CError* e = stream.write(geometry, int32_t(sizeof(geometry))))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(advance))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(int16_t(bytesPerPixel)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.writeValue(encoded))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const uint32_t count = pixelByteCount();
  if (CError* e = stream.writeValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream.write(pixels(), int32_t(count)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CImageLayerData::clear()
{
  setScale(1.0);
  width = 0;
  height = 0;
  offsetX = 0;
  offsetY = 0;
  extraWidth = 0;
  extraHeight = 0;
  alignment = 0;
  shade = kDefaultShade;
  advance = 0.0;
  bytesPerPixel = 1;
  encoded = 0;
  inPlacePixels = nullptr;
  ownedPixels.setSize(0);
}

uint32_t CImageLayerData::pixelByteCount() const
{
  if (!inPlacePixels)
    return ownedPixels.size();
  return loadU32LE(inPlacePixels - sizeof(uint32_t));
}

CError* CImageLayerData::checkPixels() const
{
  if (width < 0 || height < 0)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CImageLayerData_checkPixels_NegativeSize Image layer size %1 x %2 is negative.",
                         CString::fromInt(width), CString::fromInt(height));
  if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CImageLayerData_checkPixels_BytesPerPixel Image layer pixels of %1 bytes are not 1, 2 or 4 bytes.",
                         CString::fromInt(bytesPerPixel));
  if (!(std::isfinite(scale) && scale > 0))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CImageLayerData_checkPixels_Scale Image layer scale is not a finite positive number.");
  if (scale < kMinScale || scale > kMaxScale)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CImageLayerData_checkPixels_ScaleRange Image layer scale lies outside 1/64 to 64.");
  const uint32_t count = pixelByteCount();
  if (encoded) {
    if (CError* e = runlength::checkBlock(pixels(), count, width, height, bytesPerPixel))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  const uint64_t needed = uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel);
  if (count < needed)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CImageLayerData_checkPixels_ShortPixels Image layer of %1 x %2 pixels of %3 bytes holds only %4 bytes.",
                         CString::fromInt(width), CString::fromInt(height), CString::fromInt(bytesPerPixel),
                         CString::fromInt64(count));
  return nullptr;
}

int32_t CImageLayerData::deriveShade(const uint8_t* raw, int32_t width, int32_t height, int32_t bitsPerPixel)
{
  if (bitsPerPixel != 32)
    return int64_t(width) * height != 0 ? raw[0] : 255;
  if (width < 2 || height < 2)
    return 255;
  // At most a 6 x 6 block, clear of the first row and column (an edge).
  const int32_t lastColumn = std::min(width - 1, 6);
  const int32_t lastRow = std::min(height - 1, 6);
  int32_t sum = 0;
  for (int32_t y = 1; y <= lastRow; ++y)
    for (int32_t x = 1; x <= lastColumn; ++x)
      sum += raw[(int64_t(y) * width + x) * 4];
  return int32_t(roundHalfAway(double(sum) / double(lastColumn * lastRow)));
}

} // namespace zan
