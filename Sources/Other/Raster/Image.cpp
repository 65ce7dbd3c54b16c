#include "Sources/Other/Raster/Image.h"

#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

namespace zan {

CError* CImage::read(CInputStream& stream)
{
  clearLayers();
  int16_t count = 0;
  if (CError* e = stream.readValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (count < 1)
    return nullptr;
  // An i16 count: at most 32767 pointers, whatever the stream holds.
  if (layers.capacity() < count)
    layers.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    if (CError* e = layers.addNew()->read(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CImage::write(COutputStream& stream) const
{
  if (CError* e = stream.writeValue(int16_t(layers.count())))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (int32_t i = 0; i < layers.count(); ++i) {
    if (CError* e = layers[i].write(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

} // namespace zan
