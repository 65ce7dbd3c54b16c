// Image sets and fonts from damaged resources. The first byte chooses: bit 0
// a font, else an image set; bit 1 the rest is a body, wrapped here in a
// valid version and SQZR block (so the fuzzer works on the records, not on
// the compression), else the rest is the stream form itself. A read that
// fails leaves the set (which holds a range and an image before it) as it
// was. Every encoded layer the reader accepts is blitted into a small bitmap
// at both opacity classes, partly outside it and clipped through its runs:
// under ASan nothing may be read outside its block. Raw layers are drawn
// through their renditions at 1.5 and at their own scale (those of up to
// 1 MiB whose weight tables stay small). An accepted set writes back a form
// that reads and writes again the same.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/ImageResampler.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/RunLength.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;

std::vector<uint8_t> wrapped(const uint8_t* body, size_t size, bool font)
{
  zan::CWriteSeqBuffer out;
  if (font)
    check(out.writeValue(uint32_t(1)) == nullptr);
  check(out.writeValue(uint32_t(1)) == nullptr);
  zan::CByteBuffer buffer;
  buffer.setSize(uint32_t(size));
  if (size)
    std::memcpy(buffer.data(), body, size);
  check(out.writeCompressedDataSQZR(buffer, 0) == nullptr);
  if (font)
    for (double metric : {14.5, 3.25, 3.0, 10.5})
      check(out.writeValue(metric) == nullptr);
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// The layers to draw for a layer: itself when encoded, else its renditions.
std::vector<const zan::CImageLayer*> drawnLayers(zan::CImageLayer& layer)
{
  if (layer.encoded)
    return {&layer};
  std::vector<const zan::CImageLayer*> out;
  for (double scale : {1.5, layer.scale}) {
    const zan::CImageLayer::RenditionGeometry g = zan::CImageLayer::computeRenditionGeometry(layer, scale);
    // Large results, and weight tables of very large steps (a layer made for
    // a huge scale), are within the product's caps but only slow the fuzzer.
    if ((double(g.width) * layer.bytesPerPixel + 4) * g.height > double(1 << 20) ||
        zan::CImageResampler::Kernel::blockBytes(3.0, g.step, layer.bytesPerPixel) > (16u << 20))
      continue;
    const zan::CImageLayer* rendition = layer.getRendition(scale);
    check(rendition->encoded == 1);
    zan::CError* e = zan::runlength::checkBlock(rendition->pixels(), rendition->pixelByteCount(), rendition->width,
                                                rendition->height, rendition->bytesPerPixel);
    check(e == nullptr);
    out.push_back(rendition);
  }
  return out;
}

void blitAll(const zan::CImageSet& set)
{
  zan::CColor color;
  color.setLinear(200, 120, 40);
  zan::CLinearBitmap bitmap;
  check(bitmap.resize(48, 40, true) == nullptr);
  const zan::CIntRect whole{0, 0, 48, 40};
  for (int32_t slot = 0; slot < set.getImageCount(); ++slot) {
    const zan::CImage* image = set.getImage(slot);
    if (!image)
      continue;
    for (int32_t l = 0; l < image->layers.count(); ++l) {
      for (const zan::CImageLayer* drawn : drawnLayers(const_cast<zan::CImageLayer&>(image->layers[l]))) {
        const zan::CImageLayer& layer = *drawn;
        for (double opacity : {1.0, 0.5}) {
          zan::CImageDrawInfo record{};
          zan::CLinearBitmap::prepareImageDraw(record, layer, color, false, opacity);
          bitmap.drawImage(record, 0, 0, whole);
          bitmap.drawImage(record, -layer.offsetX - layer.width / 2, -layer.offsetY - layer.height / 2, whole);
          bitmap.drawImage(record, -layer.offsetX, -layer.offsetY, zan::CIntRect{3, 1, 5, 30});
          bitmap.drawImage(record, 40 - layer.offsetX - layer.width, 2 - layer.offsetY, zan::CIntRect{1, 0, 46, 39});
        }
      }
    }
  }
}

std::vector<uint8_t> saved(zan::CImageSet& set)
{
  zan::CByteBuffer buffer;
  check(set.saveToBuffer(buffer) == nullptr);
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 65536)
    return 0;
  const bool font = (data[0] & 1) != 0;
  const std::vector<uint8_t> bytes =
      (data[0] & 2) ? wrapped(data + 1, size - 1, font) : std::vector<uint8_t>(data + 1, data + size);

  zan::CImageSet* set = font ? new zan::CFont : new zan::CImageSet;
  set->insertRange("held").firstSlot = 2;
  check(set->setImage(2, new zan::CImage) == nullptr);
  const std::vector<uint8_t> held = saved(*set);
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  zan::CError* report = set->read(&reader);
  blitAll(*set);
  if (report) {
    zan::CError::destroy(report);
    check(saved(*set) == held);
  } else {
    const std::vector<uint8_t> first = saved(*set);
    zan::CImageSet* again = font ? new zan::CFont : new zan::CImageSet;
    zan::CByteBuffer buffer;
    buffer.setSize(uint32_t(first.size()));
    std::memcpy(buffer.data(), first.data(), first.size());
    check(again->loadFromMemory(buffer) == nullptr);
    // Names the writer cannot encode are written changed (two can become one),
    // so the saved form is stable from the first save on, not always equal to it.
    const std::vector<uint8_t> second = saved(*again);
    zan::CImageSet* third = font ? new zan::CFont : new zan::CImageSet;
    buffer.setSize(uint32_t(second.size()));
    std::memcpy(buffer.data(), second.data(), second.size());
    check(third->loadFromMemory(buffer) == nullptr);
    check(saved(*third) == second);
    delete third;
    delete again;
  }
  delete set;
  return 0;
}
