// Colour records from a damaged palette cache: a read either fails with a
// report or gives a colour whose record writes back the same bytes, and any
// opacity it carries, NaN and infinities included, fills a bitmap without
// undefined behaviour.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4096)
    return 0;
  zan::CMemoryReader reader(data, int32_t(size));
  zan::CColor color;
  if (zan::CError* e = color.read(reader)) {
    check(size < size_t(zan::CColor::kRecordBytes));
    check(color.getRamp() == nullptr);
    zan::CError::destroy(e);
    return 0;
  }
  check(size >= size_t(zan::CColor::kRecordBytes));

  zan::CWriteSeqBuffer written;
  check(color.write(written) == nullptr);
  check(written.getSize() == uint32_t(zan::CColor::kRecordBytes));
  std::vector<uint8_t> bytes(written.getSize());
  written.copyTo(bytes.data());
  check(std::memcmp(bytes.data(), data, bytes.size()) == 0);

  // The bytes after the record choose the shade and the opacity of a fill.
  double opacity = 1.0;
  uint32_t shade = 255;
  const size_t rest = size - size_t(zan::CColor::kRecordBytes);
  if (rest >= sizeof(opacity))
    std::memcpy(&opacity, data + zan::CColor::kRecordBytes, sizeof(opacity));
  if (rest >= sizeof(opacity) + sizeof(shade))
    std::memcpy(&shade, data + zan::CColor::kRecordBytes + sizeof(opacity), sizeof(shade));
  zan::CLinearBitmap bitmap;
  check(bitmap.resize(9, 3, true) == nullptr);
  bitmap.fillRect(zan::CIntRect{1, 1, 7, 1}, color, shade, opacity);
  check(bitmap.getPixel(0, 1).a == 0 && bitmap.getPixel(8, 1).a == 0);
  return 0;
}
