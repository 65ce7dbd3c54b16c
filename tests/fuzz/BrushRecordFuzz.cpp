// Pen records from a damaged pen file: the first byte picks a reader that
// copies the stamps or one that keeps them in place. A read either fails
// with a report and a cleared pen, or gives a pen whose every stamp byte lies
// in the record, which writes the record back and strokes a curve (its
// points from the bytes after the record) without touching anything else.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Brush.h"
#include "Sources/Other/Raster/CurveInfo.h"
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

constexpr size_t kHeadBytes = 28;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1u << 20))
    return 0;
  const bool inPlace = data[0] & 1;
  const uint8_t* record = data + 1;
  const int32_t recordSize = int32_t(size - 1);
  zan::CMemoryReader plain(record, recordSize);
  zan::CMemoryReaderStatic fixed(record, recordSize);
  zan::CInputStream& stream = inPlace ? static_cast<zan::CInputStream&>(fixed) : plain;
  zan::CBrush pen;
  if (zan::CError* e = pen.read(stream)) {
    zan::CError::destroy(e);
    check(pen.getStamps() == nullptr && pen.getSize() == 0);
    return 0;
  }
  const size_t used = kHeadBytes + pen.getStampBytes();
  check(size_t(recordSize) >= used);
  check(pen.isInPlace() == inPlace);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < pen.getStampBytes(); ++i)
    sum += pen.getStamps()[i];
  check(sum <= 255u * pen.getStampBytes());

  zan::CWriteSeqBuffer written;
  check(pen.write(written) == nullptr);
  check(written.getSize() == used);
  std::vector<uint8_t> bytes(written.getSize());
  written.copyTo(bytes.data());
  check(std::memcmp(bytes.data(), record, used) == 0);

  // Up to eight points from what follows, any doubles at all.
  std::vector<zan::CCurvePoint> points;
  for (size_t at = 1 + used; at + sizeof(zan::CCurvePoint) <= size && points.size() < 8;
       at += sizeof(zan::CCurvePoint)) {
    zan::CCurvePoint p;
    std::memcpy(&p, data + at, sizeof(p));
    points.push_back(p);
  }
  if (points.size() < 2)
    points = {{-3, 2}, {5.5, 7.25}, {19, -4}};
  zan::CLinearBitmap bitmap;
  check(bitmap.resize(17, 9, true) == nullptr);
  zan::CCurveInfo curve;
  curve.points = points.data();
  curve.count = int32_t(points.size());
  curve.pen = &pen;
  bitmap.strokeCurve(curve, 0, 0, zan::CIntRect{1, 1, 15, 7});
  bitmap.strokeGraph(curve, 0, 0, zan::CIntRect{1, 1, 15, 7});
  bitmap.strokePolylineDirect(points.data(), curve.count, pen, 0, 0, zan::CIntRect{2, 0, 13, 9}, nullptr, 255, 0.5);
  // Columns outside every clip keep their cleared pixels.
  const zan::CPixel cleared{0, 0, 0, 0};
  for (int32_t y = 0; y < 9; ++y)
    check(bitmap.getPixel(0, y) == cleared && bitmap.getPixel(16, y) == cleared);
  check(bitmap.getPixel(1, 0) == cleared);
  return 0;
}
