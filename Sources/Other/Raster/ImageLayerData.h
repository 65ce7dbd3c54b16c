#pragma once
// The pixels of one image layer and the geometry that places them: a plain
// record, kept inside image layers and their renditions.
//
// Pixel bytes are either raw (width x height pixels of bytesPerPixel bytes,
// rows top-down) or, with encoded set, a run-length block (RunLength.h)
// drawn unchanged at every scale. They lie in place, in memory the
// container keeps alive (an image set's decompressed body), or in the owned
// buffer; pixels() prefers the in-place bytes.
//
// Stream form (little-endian): f64 scale, eight i16 geometry values (width
// to shade, in field order), f64 advance, i16 bytes per pixel, u8 encoded,
// then the pixel blob (u32 count and the bytes). The i16 values are
// sign-extended when read and written as their low 16 bits.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"

#include <cstdint>

namespace zan {

class CInputStream;
class COutputStream;

struct CImageLayerData
{
  static constexpr int32_t kDefaultShade = 128;
  // The scales a stored layer may be made for. Sets are made for 2 and drawn
  // at 1 to 4: beyond these a rendition would need hundreds of times the
  // layer's own pixels, or weight tables far larger than they (a damaged
  // scale), so such a layer is refused.
  static constexpr double kMinScale = 1.0 / 64;
  static constexpr double kMaxScale = 64.0;

  CImageLayerData() = default;
  CImageLayerData(const CImageLayerData&) = delete;
  CImageLayerData& operator=(const CImageLayerData&) = delete;

  // Reads one record; the pixels stay in place when the stream has its bytes
  // in memory that outlives it (a static memory reader), else they are
  // copied. The record is checked before it is accepted (checkPixels); on
  // failure it keeps what was read, never a pointer past the stream's data.
  [[nodiscard]] CError* read(CInputStream& stream);
  [[nodiscard]] CError* write(COutputStream& stream) const;
  // Back to the defaults: scale 1, geometry 0 but shade 128, advance 0, one
  // byte per pixel, raw, no pixels.
  void clear();

  void setScale(double value)
  {
    scale = value;
    inverseScale = 1 / value;
  }

  const uint8_t* pixels() const { return inPlacePixels ? inPlacePixels : ownedPixels.data(); }
  uint32_t pixelByteCount() const;

  // What the blitter and the rendition maker rely on: a size of 0 or more,
  // 1, 2 or 4 bytes per pixel, a scale from kMinScale to kMaxScale; raw pixels at least
  // width x height x bytes per pixel long; an encoded block whose every row
  // lies inside it and covers exactly the width (RunLength.h).
  [[nodiscard]] CError* checkPixels() const;

  // The representative shade of raw pixels of bitsPerPixel bits: for 32
  // bits the rounded mean of byte 0 over columns and rows 1 to 6 (255 below
  // 2 x 2), else byte 0 of the first pixel (255 without pixels).
  static int32_t deriveShade(const uint8_t* raw, int32_t width, int32_t height, int32_t bitsPerPixel);

  double scale = 1.0;
  double inverseScale = 1.0;
  // The eight geometry values, in stream order.
  int32_t width = 0;
  int32_t height = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  int32_t extraWidth = 0;
  int32_t extraHeight = 0;
  int32_t alignment = 0;
  // Negative: derived from the pixels when a rendition is made.
  int32_t shade = kDefaultShade;
  double advance = 0.0;
  int32_t bytesPerPixel = 1;
  uint8_t encoded = 0;
  CByteBuffer ownedPixels;
  // Preceded in the container's memory by its u32 byte count.
  const uint8_t* inPlacePixels = nullptr;
};

} // namespace zan
