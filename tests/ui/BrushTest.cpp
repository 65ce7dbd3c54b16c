#include "Sources/Other/Raster/Brush.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/BrushCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using zan::CBrush;
using zan::CBrushCache;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<uint8_t> recordOf(const CBrush& pen)
{
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(pen.write(out), nullptr);
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// A record with the given head and count stamp bytes of value fill; the
// radius and width are those a pen of that size is built from unless given.
std::vector<uint8_t> makeRecord(uint32_t size, uint32_t bits, uint32_t count, uint32_t present, uint8_t fill = 7,
                                std::optional<double> radiusField = {}, std::optional<double> widthField = {})
{
  const double width = widthField ? *widthField : size > 0 ? double(size) - 1 : 0;
  const double radius = radiusField ? *radiusField : width / 2 - 0.5;
  std::vector<uint8_t> bytes(28 + present, fill);
  std::memcpy(&bytes[0], &radius, 8);
  std::memcpy(&bytes[8], &width, 8);
  std::memcpy(&bytes[16], &size, 4);
  std::memcpy(&bytes[20], &bits, 4);
  std::memcpy(&bytes[24], &count, 4);
  return bytes;
}

std::vector<uint8_t> cutTo(std::vector<uint8_t> bytes, size_t size)
{
  bytes.resize(size);
  return bytes;
}

const uint8_t* stampOf(const CBrush& pen, uint32_t i, uint32_t j)
{
  const uint32_t s = pen.getSize();
  const uint32_t rowLength = (1u << pen.getSubPixelBits()) * s;
  return pen.getStamps() + size_t(j) * s * rowLength + size_t(i) * s;
}

TEST(Brush, SizeAndRadiusFollowTheWidth)
{
  struct Case
  {
    double width;
    uint32_t size;
    double radius; // r - 0.5
  };
  const Case cases[] = {
      {0.0, 1, -0.5}, {1.0, 2, 0.0}, {2.5, 4, 0.75}, {6.0, 7, 2.5}, {15.0, 16, 7.0}, {20.0, 16, 7.0},
  };
  for (const Case& c : cases) {
    CBrush pen;
    pen.build(4, c.width);
    SCOPED_TRACE(c.width);
    EXPECT_EQ(pen.getSize(), c.size);
    // Wider than 15 pixels the disc stays at r = 7.5.
    EXPECT_DOUBLE_EQ(pen.getRadius(), c.width > 15 ? 7.0 : c.radius);
    EXPECT_EQ(pen.getWidth(), c.width);
    EXPECT_EQ(pen.getSubPixelBits(), 4u);
    EXPECT_EQ(pen.getStampBytes(), 256u * c.size * c.size);
    EXPECT_FALSE(pen.isInPlace());
  }
  CBrush widest;
  widest.build(4, 20.0);
  EXPECT_EQ(widest.getStampBytes(), 65536u);
}

// Every one of the 256 stamps holds its whole disc: a stamp edge or a centre
// off by a pixel would cut some of them.
TEST(Brush, EveryStampHoldsTheWholeDisc)
{
  for (double width : {1.0, 2.5, 6.0, 15.0}) {
    CBrush pen;
    pen.build(4, width);
    const double area = kPi * width * width / 4 * 255;
    for (uint32_t j = 0; j < 16; ++j)
      for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t* stamp = stampOf(pen, i, j);
        double sum = 0;
        for (uint32_t y = 0; y < pen.getSize(); ++y)
          for (uint32_t x = 0; x < pen.getSize(); ++x)
            sum += stamp[y * (16 * pen.getSize()) + x];
        ASSERT_NEAR(sum, area, area * 0.02) << "width " << width << " stamp " << i << ", " << j;
      }
  }
}

TEST(Brush, BuildStampOfACentredDiscIsSymmetricAndFullInside)
{
  // r = 1 centred on the middle of a 3 x 3 stamp.
  uint8_t stamp[9];
  CBrush::buildStamp(stamp, 3, 3, 1.5, 1.5, 1.0);
  EXPECT_EQ(stamp[4], 255);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(stamp[y * 3], stamp[y * 3 + 2]) << y;
    EXPECT_EQ(stamp[y], stamp[6 + y]) << y;
  }
  EXPECT_GT(stamp[1], stamp[0]);
  EXPECT_GT(stamp[0], 0);
}

TEST(Brush, RecordRoundTripsCopiedAndInPlace)
{
  CBrush pen;
  pen.build(4, 2.5);
  const std::vector<uint8_t> record = recordOf(pen);
  ASSERT_EQ(record.size(), 28u + 4096u);

  CBrush copied;
  zan::CMemoryReader plain(record.data(), int32_t(record.size()));
  ASSERT_EQ(copied.read(plain), nullptr);
  EXPECT_FALSE(copied.isInPlace());
  EXPECT_NE(copied.getStamps(), record.data() + 28);

  CBrush inPlace;
  zan::CMemoryReaderStatic fixed(record.data(), int32_t(record.size()));
  ASSERT_EQ(inPlace.read(fixed), nullptr);
  EXPECT_TRUE(inPlace.isInPlace());
  EXPECT_EQ(inPlace.getStamps(), record.data() + 28);
  uint64_t position = 0;
  ASSERT_EQ(fixed.getPosition(position), nullptr);
  EXPECT_EQ(position, record.size());

  for (const CBrush* read : {&copied, &inPlace}) {
    EXPECT_EQ(read->getRadius(), pen.getRadius());
    EXPECT_EQ(read->getWidth(), pen.getWidth());
    EXPECT_EQ(read->getSize(), pen.getSize());
    EXPECT_EQ(read->getSubPixelBits(), pen.getSubPixelBits());
    EXPECT_EQ(std::memcmp(read->getStamps(), pen.getStamps(), pen.getStampBytes()), 0);
    // A pen read in place writes the stamps it uses.
    EXPECT_EQ(recordOf(*read), record);
  }

  inPlace.clear();
  EXPECT_EQ(inPlace.getStamps(), nullptr);
  EXPECT_EQ(inPlace.getSize(), 0u);
}

TEST(Brush, SmallPensKeepTheirStampsInline)
{
  CBrush pen;
  pen.build(0, 1.0);
  EXPECT_EQ(pen.getStampBytes(), 4u);
  const std::vector<uint8_t> record = recordOf(pen);
  CBrush read;
  zan::CMemoryReader reader(record.data(), int32_t(record.size()));
  ASSERT_EQ(read.read(reader), nullptr);
  EXPECT_EQ(std::memcmp(read.getStamps(), pen.getStamps(), 4), 0);
}

TEST(Brush, DamagedRecordsFailAndLeaveThePenClear)
{
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"size 40", makeRecord(40, 4, 256u * 1600, 256u * 1600)},
      {"size 0", makeRecord(0, 4, 0, 0)},
      {"12 sub-pixel bits", makeRecord(4, 12, (1u << 24) * 16, 64)},
      {"one stamp byte short", makeRecord(2, 1, 15, 15)},
      {"one stamp byte over", makeRecord(2, 1, 17, 17)},
      {"count beyond the bytes", makeRecord(2, 1, 16, 10)},
      {"count near 2^32", makeRecord(2, 1, 0xFFFFFFF0u, 16)},
      {"head cut short", cutTo(makeRecord(2, 1, 16, 16), 22)},
      // Strokes place stamps by the radius and count them by the width.
      {"radius not a number", makeRecord(2, 1, 16, 16, 7, std::nan(""), 1.0)},
      {"radius infinite", makeRecord(2, 1, 16, 16, 7, INFINITY, 1.0)},
      {"radius past the stamp", makeRecord(2, 1, 16, 16, 7, 0.75, 1.0)},
      {"radius below -0.5", makeRecord(2, 1, 16, 16, 7, -0.75, 1.0)},
      {"width not a number", makeRecord(2, 1, 16, 16, 7, 0.0, std::nan(""))},
      {"width infinite", makeRecord(16, 0, 256, 256, 7, 7.0, INFINITY)},
      {"width past the stamp", makeRecord(2, 1, 16, 16, 7, 0.0, 1.5)},
      {"negative width", makeRecord(2, 1, 16, 16, 7, 0.0, -1.0)},
      {"width 1e-300, radius 1e300", makeRecord(4, 0, 16, 16, 7, 1e300, 1e-300)},
  };
  for (const Case& c : cases)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inPlace ? ", in place" : ", copied"));
      zan::CMemoryReader plain(c.bytes.data(), int32_t(c.bytes.size()));
      zan::CMemoryReaderStatic fixed(c.bytes.data(), int32_t(c.bytes.size()));
      CBrush pen;
      pen.build(4, 3.0); // a read starts from a cleared pen
      zan::CError* e = pen.read(inPlace ? static_cast<zan::CInputStream&>(fixed) : plain);
      ASSERT_NE(e, nullptr);
      zan::CError::destroy(e);
      EXPECT_EQ(pen.getStamps(), nullptr);
      EXPECT_FALSE(pen.isInPlace());
      EXPECT_EQ(pen.getSize(), 0u);
    }
}

TEST(Brush, DamagedRecordsSayWhatIsWrong)
{
  const std::vector<uint8_t> bad = makeRecord(40, 4, 0, 0);
  zan::CMemoryReader reader(bad.data(), int32_t(bad.size()));
  CBrush pen;
  zan::CError* e = pen.read(reader);
  ASSERT_NE(e, nullptr);
  zan::CString text;
  ASSERT_TRUE(zan::CError::takeText(e, text, true));
  const std::string narrow = text.getNarrow().narrow();
  EXPECT_NE(narrow.find("Pen size 40 is not 1 to 16."), std::string::npos) << narrow;

  const std::vector<uint8_t> wide = makeRecord(2, 1, 16, 16, 7, 0.0, 3.0);
  zan::CMemoryReader wideReader(wide.data(), int32_t(wide.size()));
  e = pen.read(wideReader);
  ASSERT_TRUE(zan::CError::takeText(e, text, true));
  EXPECT_NE(std::string(text.getNarrow().narrow()).find("Pen radius and width do not fit a pen of size 2."),
            std::string::npos);
}

TEST(Brush, PensThatFitTheirSizeAreRead)
{
  struct Case
  {
    uint32_t size;
    double radius;
    double width;
  };
  // The edges of the fit, and what building gives: the largest pen takes any
  // width from 15 up, its disc stopping at 15 pixels.
  const Case cases[] = {{1, -0.5, 0.0}, {2, 0.5, 1.0}, {2, -0.5, 0.0}, {16, 7.0, 15.0}, {16, 7.0, 1000.0},
                        {16, 7.5, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.radius) + " " + std::to_string(c.width));
    const std::vector<uint8_t> bytes = makeRecord(c.size, 0, c.size * c.size, c.size * c.size, 7, c.radius, c.width);
    zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    CBrush pen;
    zan::CError* e = pen.read(reader);
    EXPECT_EQ(e, nullptr);
    zan::CError::destroy(e);
    EXPECT_EQ(pen.getWidth(), c.width);
  }
  for (double width : {0.0, 0.5, 1.0, 2.5, 14.9, 15.0, 40.0}) {
    CBrush built;
    built.build(2, width);
    const std::vector<uint8_t> record = recordOf(built);
    zan::CMemoryReader reader(record.data(), int32_t(record.size()));
    CBrush read;
    zan::CError* e = read.read(reader);
    EXPECT_EQ(e, nullptr) << width;
    zan::CError::destroy(e);
  }
}

TEST(BrushCache, ExactWidthsShareOnePenEach)
{
  CBrushCache cache;
  const CBrush& one = cache.get(1.0);
  EXPECT_EQ(&cache.get(1.0), &one);
  const CBrush& almost = cache.get(1.0000001);
  EXPECT_NE(&almost, &one);
  EXPECT_EQ(one.getSize(), 2u);
  EXPECT_EQ(one.getSubPixelBits(), 4u);
  EXPECT_EQ(almost.getWidth(), 1.0000001);
  EXPECT_EQ(cache.count(), 2u);
  // Not a number is width 0 and leaves the order of the others intact.
  const CBrush& none = cache.get(std::nan(""));
  EXPECT_EQ(&cache.get(0.0), &none);
  EXPECT_EQ(&cache.get(1.0), &one);
  EXPECT_EQ(cache.count(), 3u);
}

TEST(BrushCache, StartupStepMakesAndFreesTheProcessCache)
{
  ASSERT_EQ(zan::gBrushCache, nullptr);
  zan::createBrushCache();
  ASSERT_NE(zan::gBrushCache, nullptr);
  EXPECT_EQ(zan::gBrushCache->get(2.0).getSize(), 3u);
  zan::destroyBrushCache();
  EXPECT_EQ(zan::gBrushCache, nullptr);
}

} // namespace
