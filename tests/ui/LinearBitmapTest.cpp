/*
 * Tests the raster primitives and CLinearBitmap against expectations computed here: opacity units,
 * the blend forms A and B checked exhaustively against local reference formulas, and the span
 * routines on unaligned starts and short tails. It also covers resizing and the row table's pool
 * use, fills, lines, xor, copies, blits, whole-bitmap blends, lightening, column operations and
 * the assertions on shapes outside the bitmap. Most tests fill a bitmap with kBackground or the
 * pattern from RasterTestUtil.h, run one operation and then check every pixel, so writes outside
 * the intended area are caught too.
 */
#include "Sources/Other/Raster/LinearBitmap.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/Blend.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Opacity.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using zan::CColor;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zantest::fillPattern;
using zantest::patternPixel;
using zantest::pixelsOf;
using zantest::prepare;
using zantest::preparePattern;

namespace {

// Division rounding toward minus infinity for a positive divisor, since C++ truncates toward zero:
// for -1 / 2 the quotient 0 times 2 exceeds -1, so it returns -1.
int64_t floorDiv(int64_t a, int64_t b)
{
  const int64_t q = a / b;
  return (q * b > a) ? q - 1 : q;
}

// The two forms as written, independently of the code under test.
uint8_t referenceA(int d, int c, int k)
{
  // Form A moves d toward c by k/32768, rounding a half up, and clamps to a byte: d 0, c 255, k
  // 16384 gives (255 * 16384 + 16384) / 32768 = 128.
  const int64_t v = d + floorDiv(int64_t(c - d) * k + 16384, 32768);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint8_t referenceB(int d, int c, int k)
{
  // Form B drops the rounding term and floors: 0 to 255 at 16384 is floor(127.5) = 127, and 255 to
  // 0 is 255 + floor(-127.5) = 127.
  return uint8_t(d + floorDiv(int64_t(c - d) * k, 32768));
}

CPixel referenceA(CPixel d, CPixel c, int k)
{
  // Form A applied to all four bytes alike, the fourth included.
  return CPixel{referenceA(d.r, c.r, k), referenceA(d.g, c.g, k), referenceA(d.b, c.b, k), referenceA(d.a, c.a, k)};
}

// A fourth byte of 0 makes any write of that byte visible, as a stored colour puts 255 there.
const CPixel kBackground{10, 20, 30, 0};

// Every pixel of the bitmap: inside the rectangle expected, elsewhere the
// background.
void expectOnlyRect(const CLinearBitmap& bitmap, const CIntRect& rect, CPixel inside, CPixel outside)
{
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x) {
      // Half-open: x runs from rect.x up to, but not including, rect.x + rect.width.
      const bool in = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
      EXPECT_EQ(bitmap.getPixel(x, y), in ? inside : outside) << "at " << x << "," << y;
    }
}

// The coordinates that differ from the background, as a set, so a line's expected points can be
// listed in any order.
std::set<std::pair<int, int>> changedPixels(const CLinearBitmap& bitmap, CPixel background)
{
  std::set<std::pair<int, int>> out;
  for (int32_t y = 0; y < int32_t(bitmap.getHeight()); ++y)
    for (int32_t x = 0; x < int32_t(bitmap.getWidth()); ++x)
      if (bitmap.getPixel(x, y) != background)
        out.insert({x, y});
  return out;
}

// --- opacity convention ------------------------------------------------------------

TEST(RasterOpacity, UnitsRoundHalfAwayAndClampEverything)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The expected units fit the product of the two opacities times 32768, rounded half away and
  // clamped to 0..32768, with NaN giving 0. For example 0.0039 gives 127.8, so 128, and 0.5 /
  // 32768 is exactly half a unit, so 1. Zero times infinity is NaN and 1e308 squared is infinity,
  // so they give 0 and 32768.
  struct Case
  {
    double opacity, colorOpacity;
    int32_t units;
  } cases[] = {
      {0.0039, 1, 128},  {0.004, 1, 131},   {0.9961, 1, 32640}, {1, 1, 32768},     {0.5 / 32768, 1, 1},
      {1, 0.5, 16384},   {2, 1, 32768},     {-0.5, 1, 0},       {nan, 1, 0},       {1, nan, 0},
      {inf, 1, 32768},   {-inf, 1, 0},      {0, inf, 0},        {1e308, 1e308, 32768},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zan::opacityUnits(c.opacity, c.colorOpacity), c.units) << c.opacity << " x " << c.colorOpacity;

  struct Round
  {
    double x, r;
  } rounds[] = {{2.5, 3}, {-2.5, -3}, {0.49, 0}, {-0.5, -1}, {-0.49, 0}, {1e9 + 0.5, 1e9 + 1}};
  for (const Round& r : rounds)
    EXPECT_EQ(zan::roundHalfAway(r.x), r.r) << r.x;
  // roundClamped limits the rounded value to the given range and turns NaN into 0.
  EXPECT_EQ(zan::roundClamped(1e12, -5, 5), 5);
  EXPECT_EQ(zan::roundClamped(nan, -5, 5), 0);
}

TEST(RasterBlend, FormsAAndBRoundDifferently)
{
  // The forms part where the exact step ends in a half or just under a whole: 100 to 101 at 16384
  // is half a step, which A rounds up to 101 and B floors to 100. From 0 to 255 at 32767 the step
  // is 254.99, so A gives 255 and B 254.
  struct Case
  {
    int d, c, k, a, b;
  } cases[] = {
      {0, 255, 16384, 128, 127}, {255, 0, 16384, 128, 127}, {100, 101, 16384, 101, 100},
      {0, 255, 0, 0, 0},         {0, 255, 32767, 255, 254}, {200, 10, 131, 199, 199},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zan::blendA(c.d, c.c, c.k), c.a) << c.d << "->" << c.c << " at " << c.k;
    EXPECT_EQ(zan::blendB(c.d, c.c, c.k), c.b) << c.d << "->" << c.c << " at " << c.k;
  }
  // Every byte pair against the forms as written; form B always ends between
  // d and c.
  for (int k : {1, 131, 16384, 32639, 32767, 32768})
    for (int d = 0; d < 256; ++d)
      for (int c = 0; c < 256; ++c) {
        // Every d and c at each factor, the last being 32768, where both reference forms give
        // exactly c.
        ASSERT_EQ(zan::blendA(d, c, k), referenceA(d, c, k)) << d << "->" << c << " at " << k;
        ASSERT_EQ(zan::blendB(d, c, k), referenceB(d, c, k)) << d << "->" << c << " at " << k;
        const int b = zan::blendB(d, c, k);
        // The floor keeps form B's result between d and c at every tested factor.
        ASSERT_TRUE((b >= d && b <= c) || (b <= d && b >= c)) << d << "->" << c << " at " << k;
      }
}

// The SSE2 spans against form A as written, for every byte pair, at factors
// around the thresholds, with tails of every length and unaligned starts.
TEST(RasterBlend, SpansMatchFormAForEveryBytePair)
{
  const int factors[] = {0, 1, 129, 8191, 16383, 16384, 16385, 32639, 32767};
  std::vector<CPixel> dst(65536 + 1);
  std::vector<CPixel> src(65536 + 1);
  for (int k : factors) {
    // Red takes every (d, c) pair as i runs, with d the low byte of i and c the high byte; green
    // swaps them, and blue and the fourth byte get other mixes, so each lane meets many pairs.
    for (int i = 0; i < 65536; ++i) {
      const int d = i & 255;
      const int c = i >> 8;
      dst[i + 1] = CPixel{uint8_t(d), uint8_t(c), uint8_t(255 - d), uint8_t(d ^ c)};
      src[i + 1] = CPixel{uint8_t(c), uint8_t(d), uint8_t(255 - c), uint8_t(d + c)};
    }
    // Snapshot taken before the span writes in place, as the expectation needs the old
    // destination.
    const std::vector<CPixel> before = dst;
    zan::blendSpan(dst.data() + 1, src.data() + 1, 65536, k); // odd start: unaligned
    for (int i = 1; i <= 65536; ++i)
      ASSERT_EQ(dst[i], referenceA(before[i], src[i], k)) << "pixel " << i << " factor " << k;
  }

  // A factor of its own for every pixel: the factors rotate through the list
  // at a step that is prime to 4, so each lane position meets each factor.
  std::vector<uint16_t> perPixel(65536 + 1);
  for (int i = 0; i <= 65536; ++i)
    perPixel[i] = uint16_t(factors[(i * 5) % 9]);
  // dst now holds the result for the last factor above; a new snapshot lets those values serve as
  // the destinations here.
  const std::vector<CPixel> before = dst;
  zan::blendSpanFactors(dst.data() + 1, src.data() + 1, perPixel.data() + 1, 65536);
  for (int i = 1; i <= 65536; ++i)
    ASSERT_EQ(dst[i], referenceA(before[i], src[i], perPixel[i])) << "pixel " << i << " factor " << perPixel[i];
  // Coverages 0 to 255 the same way, for form B with 8 fraction bits.
  for (int i = 0; i <= 65536; ++i)
    perPixel[i] = uint16_t((i * 37) & 255);
  // Coverage c is compared as factor c << 7 in form B, so 255 becomes 32640, not 32768. The fourth
  // byte is expected untouched, as only red, green and blue of the copy are replaced.
  const std::vector<CPixel> beforeB = dst;
  zan::blendSpanCoverage(dst.data() + 1, src.data() + 1, perPixel.data() + 1, 65536);
  for (int i = 1; i <= 65536; ++i) {
    CPixel expected = beforeB[i];
    expected.r = uint8_t(referenceB(beforeB[i].r, src[i].r, perPixel[i] << 7));
    expected.g = uint8_t(referenceB(beforeB[i].g, src[i].g, perPixel[i] << 7));
    expected.b = uint8_t(referenceB(beforeB[i].b, src[i].b, perPixel[i] << 7));
    ASSERT_EQ(dst[i], expected) << "pixel " << i << " coverage " << perPixel[i];
  }
  // Counts 0 to 9 on a 12-pixel row starting at index 1 cover short tails and check that index 0
  // and every index past count keep their guard value.
  for (int count = 0; count <= 9; ++count) {
    std::vector<CPixel> row(12, CPixel{9, 99, 199, 7});
    zan::blendSpanCoverage(row.data() + 1, src.data(), perPixel.data(), count);
    for (int i = 0; i < 12; ++i) {
      CPixel expected{9, 99, 199, 7};
      if (i >= 1 && i <= count)
        zan::blendPixelB(expected, src[i - 1], perPixel[i - 1], 8);
      ASSERT_EQ(row[i], expected) << "count " << count << " index " << i;
    }
  }
  // perPixel held coverages from the loop above, so the factor list is laid back in before
  // blendSpanFactors is tried on short counts.
  for (int i = 0; i <= 65536; ++i)
    perPixel[i] = uint16_t(factors[(i * 5) % 9]);
  for (int count = 0; count <= 9; ++count) {
    std::vector<CPixel> row(12, CPixel{9, 99, 199, 7});
    zan::blendSpanFactors(row.data() + 1, src.data(), perPixel.data(), count);
    for (int i = 0; i < 12; ++i)
      ASSERT_EQ(row[i], (i >= 1 && i <= count) ? referenceA(CPixel{9, 99, 199, 7}, src[i - 1], perPixel[i - 1])
                                               : CPixel({9, 99, 199, 7}))
          << "count " << count << " index " << i;
  }

  // One solid pixel blended at a fixed factor, over counts 0 to 9, on a row whose pixels all
  // differ, so a write to the wrong index shows.
  for (int k : factors)
    for (int count = 0; count <= 9; ++count)
      for (int c = 0; c < 256; c += 15) {
        const CPixel p{uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), 255};
        std::vector<CPixel> row(12);
        for (int i = 0; i < 12; ++i)
          row[i] = CPixel{uint8_t(i * 21), uint8_t(i * 5), uint8_t(250 - i), uint8_t(i)};
        const std::vector<CPixel> before = row;
        zan::blendSpanSolid(row.data() + 1, count, p, k);
        for (int i = 0; i < 12; ++i)
          ASSERT_EQ(row[i], (i >= 1 && i <= count) ? referenceA(before[i], p, k) : before[i])
              << "count " << count << " index " << i << " factor " << k;
      }
}

TEST(RasterBlend, FillSpanStoresExactlyCountPixels)
{
  const CPixel guard{1, 2, 3, 4};
  const CPixel p{200, 100, 50, 255};
  // Guard pixels lie on both sides: count pixels from index 1 take p, and the rest keep {1, 2, 3,
  // 4}.
  for (int count = 0; count <= 9; ++count) {
    std::vector<CPixel> row(12, guard);
    zan::fillSpan(row.data() + 1, count, p);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(row[i], (i >= 1 && i <= count) ? p : guard) << count << " " << i;
  }
}

// --- resize and the row table -------------------------------------------------------

TEST(LinearBitmapResize, SameSizeKeepsPixelsAndZeroSizeEmpties)
{
  // The pool's live-block count taken before the scope must be back after it, so every buffer the
  // bitmap held, including the one from the last resize, is returned on destruction.
  const uint64_t liveBefore = zan::CMemPool::countLiveBlocks();
  {
    CLinearBitmap bitmap;
    EXPECT_EQ(bitmap.getPixels(), nullptr);
    ASSERT_EQ(bitmap.resize(5, 3, true), nullptr);
    // Stride is in bytes: 5 pixels of 4 bytes.
    EXPECT_EQ(bitmap.getStride(), 20);
    // After this resize every pixel is zero.
    EXPECT_EQ(pixelsOf(bitmap), std::vector<CPixel>(15, CPixel{0, 0, 0, 0}));
    fillPattern(bitmap);
    const uint8_t* pixels = bitmap.getPixels();
    // Asking for the size it already has keeps the same buffer and its contents.
    ASSERT_EQ(bitmap.resize(5, 3, true), nullptr);
    EXPECT_EQ(bitmap.getPixels(), pixels);
    EXPECT_EQ(bitmap.getPixel(4, 2), patternPixel(4, 2));

    // A zero width or a zero height each empty the bitmap: no pixels, no size, stride 0.
    for (auto size : {std::pair<uint32_t, uint32_t>{0, 3}, {5, 0}}) {
      ASSERT_EQ(bitmap.resize(5, 3, false), nullptr);
      ASSERT_EQ(bitmap.resize(size.first, size.second, true), nullptr);
      EXPECT_EQ(bitmap.getPixels(), nullptr);
      EXPECT_EQ(bitmap.getWidth(), 0u);
      EXPECT_EQ(bitmap.getHeight(), 0u);
      EXPECT_EQ(bitmap.getStride(), 0);
    }
    // Left allocated at the end of the scope, so the count check below covers the release by the
    // destructor.
    ASSERT_EQ(bitmap.resize(7, 2, false), nullptr);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), liveBefore);
}

TEST(LinearBitmapRowTable, InlineUpToSixteenThenGrowsInThePool)
{
  const uint64_t liveBefore = zan::CMemPool::countLiveBlocks();
  {
    CLinearBitmap bitmap;
    // Up to 16 entries the table lives inside the bitmap; the values written here are checked to
    // survive the move into the pool.
    uint32_t* inlineTable = bitmap.reserveRowTable(16);
    EXPECT_EQ(bitmap.getRowTableCapacity(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
      inlineTable[i] = i * 3;
    uint32_t* grown = bitmap.reserveRowTable(17);
    EXPECT_NE(grown, inlineTable);
    EXPECT_EQ(bitmap.getRowTableCapacity(), 27u); // 16 + 10 + 1
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_EQ(grown[i], i * 3);
    // A request within the capacity returns the same table.
    EXPECT_EQ(bitmap.reserveRowTable(20), grown);
    // Each expected capacity, 27, 44, 72 and 118, equals the previous one plus five eighths of it
    // rounded down, plus one.
    bitmap.reserveRowTable(100);
    EXPECT_EQ(bitmap.getRowTableCapacity(), 118u); // 27, 44, 72, 118
    // 45 is 15 * 3, written before the first growth, and still there after two more.
    EXPECT_EQ(bitmap.reserveRowTable(100)[15], 45u);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), liveBefore);
}

// --- fills and lines ------------------------------------------------------------------

TEST(LinearBitmapFill, OpacityThresholdsShadesAndTheFourthByte)
{
  CColor orange;
  orange.setLinear(255, 128, 0);
  CColor halfOrange;
  halfOrange.setLinear(255, 128, 0);
  // The colour's own opacity multiplies the fill opacity: 0.5 with 0.0078 gives 127.8 units,
  // rounded to 128, which draws nothing, as 0.0039 alone does.
  halfOrange.setOpacity(0.5);
  CColor noRamp;
  const CIntRect rect{1, 1, 3, 2};
  struct Case
  {
    const char* what;
    const CColor* color;
    uint32_t shade;
    double opacity;
    // Shade 128 halves orange to {128, 64, 0}; shades of 256 and above, and a colour with no ramp,
    // give white, each stored with a fourth byte of 255.
    CPixel inside;
  } cases[] = {
      {"o 128 draws nothing", &orange, 255, 0.0039, kBackground},
      {"o 131 blends form A", &orange, 255, 0.004, CPixel{11, 20, 30, 1}},
      {"o 32640 stores", &orange, 255, 0.9961, CPixel{255, 128, 0, 255}},
      {"half blends halfway", &orange, 255, 0.5, CPixel{133, 74, 15, 128}},
      {"colour opacity multiplies", &halfOrange, 255, 1.0, CPixel{133, 74, 15, 128}},
      {"colour opacity below the limit", &halfOrange, 255, 0.0078, kBackground},
      {"a darker shade", &orange, 128, 1.0, CPixel{128, 64, 0, 255}},
      {"shade 300 is white", &orange, 300, 1.0, CPixel{255, 255, 255, 255}},
      {"shade 256 is white", &orange, 256, 1.0, CPixel{255, 255, 255, 255}},
      {"no ramp is white", &noRamp, 0, 1.0, CPixel{255, 255, 255, 255}},
  };
  // The "o 131" case worked through: form A from kBackground toward {255, 128, 0, 255} moves red
  // by (245 * 131 + 16384) / 32768 = 1.48, so 1. The fourth byte also moves by 1, while green and
  // blue move by less than 1. At 128 units nothing changes, and at 32640 the colour is stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 6, 4, kBackground);
    bitmap.fillRect(rect, *c.color, c.shade, c.opacity);
    expectOnlyRect(bitmap, rect, c.inside, kBackground);
  }

  CLinearBitmap bitmap;
  prepare(bitmap, 6, 4, kBackground);
  // A zero width and a negative height each draw nothing.
  bitmap.fillRect(CIntRect{2, 2, 0, 1}, orange, 255, 1.0);
  bitmap.fillRect(CIntRect{2, 2, 1, -1}, orange, 255, 1.0);
  EXPECT_EQ(pixelsOf(bitmap), std::vector<CPixel>(24, kBackground));
}

TEST(LinearBitmapFill, WideRowsBlendEveryPixelLikeTheFirst)
{
  // Long enough for the vector loop and its tail.
  CColor color;
  color.setLinear(40, 220, 170);
  CLinearBitmap bitmap;
  prepare(bitmap, 23, 3, kBackground);
  const CIntRect rect{1, 0, 21, 3};
  bitmap.fillRect(rect, color, 255, 0.3);
  // Every pixel of the rectangle must equal form A on one background pixel, so a lane or tail that
  // rounds differently fails.
  expectOnlyRect(bitmap, rect, referenceA(kBackground, CPixel{40, 220, 170, 255}, zan::opacityUnits(0.3)), kBackground);
}

TEST(LinearBitmapLines, HorizontalAndVerticalIncludeBothEnds)
{
  struct Case
  {
    const char* what;
    bool vertical;
    int32_t at, from, to, o;
    CIntRect drawn;
    CPixel inside;
  } cases[] = {
      {"row stored", false, 2, 1, 4, 32640, CIntRect{1, 2, 4, 1}, CPixel{200, 100, 0, 255}},
      {"row blended", false, 0, 0, 5, 16384, CIntRect{0, 0, 6, 1}, referenceA(kBackground, CPixel{200, 100, 0, 255}, 16384)},
      {"single pixel", false, 3, 2, 2, 32768, CIntRect{2, 3, 1, 1}, CPixel{200, 100, 0, 255}},
      {"end before start", false, 1, 4, 3, 32768, CIntRect{0, 0, 0, 0}, kBackground},
      {"column stored", true, 5, 0, 3, 32768, CIntRect{5, 0, 1, 4}, CPixel{200, 100, 0, 255}},
      {"column blended", true, 1, 1, 2, 200, CIntRect{1, 1, 1, 2}, referenceA(kBackground, CPixel{200, 100, 0, 255}, 200)},
      {"column end before start", true, 1, 2, 1, 32768, CIntRect{0, 0, 0, 0}, kBackground},
  };
  // drawHLine takes from, to and the row; drawVLine takes the column, from and to. Both include
  // both ends, so 1 to 4 covers 4 pixels, and an end before the start draws nothing. Here 32640
  // and 32768 store, while 16384 and 200 blend by form A.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 6, 4, kBackground);
    if (c.vertical)
      bitmap.drawVLine(c.at, c.from, c.to, 200, 100, 0, c.o);
    else
      bitmap.drawHLine(c.from, c.to, c.at, 200, 100, 0, c.o);
    expectOnlyRect(bitmap, c.drawn, c.inside, kBackground);
  }
}

TEST(LinearBitmapLines, WalkLeavesTheEndOutUnlessItIsOnTheEdge)
{
  using Points = std::set<std::pair<int, int>>;
  struct Case
  {
    const char* what;
    int x1, y1, x2, y2;
    Points drawn;
  } cases[] = {
      {"short of the end", 0, 5, 10, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
      {"leftward to column 0 draws the end", 3, 2, 0, 2, {{3, 2}, {2, 2}, {1, 2}, {0, 2}}},
      {"one step draws the start only", 3, 3, 4, 3, {{3, 3}}},
      {"a point", 7, 7, 7, 7, {{7, 7}}},
      {"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
      {"diagonal walks along y", 2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}}},
      {"steep upward", 4, 9, 6, 4, {{4, 9}, {4, 8}, {5, 7}, {5, 6}, {6, 5}}},
      {"down to the last row", 1, 15, 1, 19, {{1, 15}, {1, 16}, {1, 17}, {1, 18}, {1, 19}}},
      {"row 0 as the major end", 5, 3, 4, 0, {{5, 3}, {5, 2}, {4, 1}, {4, 0}}},
  };
  // drawLine leaves the last point out: (0,5) to (10,5) stops at 9, and (3,3) to (4,3) draws only
  // (3,3). The end is drawn when it lies on the bitmap's edge, such as column 0, row 0 or row 19
  // of these 20 rows. Shallow lines step along x and steep ones along y, the other coordinate
  // advancing one at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 20, 20, kBackground);
    bitmap.drawLine(c.x1, c.y1, c.x2, c.y2, 1, 2, 3);
    EXPECT_EQ(changedPixels(bitmap, kBackground), c.drawn);
  }

  CLinearBitmap bitmap;
  prepare(bitmap, 20, 8, kBackground);
  // Column 19 is the last of 20, so the end is drawn and all 20 pixels change.
  bitmap.drawLine(0, 5, 19, 5, 1, 2, 3);
  EXPECT_EQ(changedPixels(bitmap, kBackground).size(), 20u);
  // drawLine stores the colour with a fourth byte of 255.
  EXPECT_EQ(bitmap.getPixel(19, 5), (CPixel{1, 2, 3, 255}));
}

TEST(LinearBitmapLines, BlendedLineUsesFormBAndKeepsTheFourthByte)
{
  CLinearBitmap bitmap;
  prepare(bitmap, 8, 8, CPixel{0, 255, 100, 7});
  // Form B toward {255, 0, 101} at 16384 gives red 0 + floor(127.5) = 127, green 255 +
  // floor(-127.5) = 127 and blue 100 + floor(0.5) = 100, and keeps the fourth byte 7. (7,7) is on
  // the last row and column, so the end is drawn.
  bitmap.drawLineBlend(0, 0, 7, 7, 255, 0, 101, 16384);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(bitmap.getPixel(i, i), (CPixel{127, 127, 100, 7})) << i; // form A would give 128, 128, 101
  // Pixels off the diagonal keep the background.
  EXPECT_EQ(bitmap.getPixel(1, 0), (CPixel{0, 255, 100, 7}));
}

// --- xor, copies and blits ------------------------------------------------------------------

TEST(LinearBitmapXor, PatternTakesTheFourthByteFirstAndTwiceRestores)
{
  CLinearBitmap bitmap;
  preparePattern(bitmap, 5, 4);
  const std::vector<CPixel> before = pixelsOf(bitmap);
  const CIntRect rect{1, 1, 3, 2};
  // The colour arguments go to the fourth byte, red, green and blue in that order, so 255, 255,
  // 255, 64 flips the fourth byte, red and green fully and xors blue with 64.
  bitmap.xorRect(rect, 255, 255, 255, 64);
  const CPixel p = patternPixel(2, 1);
  EXPECT_EQ(bitmap.getPixel(2, 1), (CPixel{uint8_t(p.r ^ 255), uint8_t(p.g ^ 255), uint8_t(p.b ^ 64), uint8_t(p.a ^ 255)}));
  // Columns 0 and 4 lie just outside the rectangle and keep the pattern.
  EXPECT_EQ(bitmap.getPixel(0, 1), patternPixel(0, 1));
  EXPECT_EQ(bitmap.getPixel(4, 1), patternPixel(4, 1));
  // Xor is its own inverse, so the same call restores every pixel.
  bitmap.xorRect(rect, 255, 255, 255, 64);
  EXPECT_EQ(pixelsOf(bitmap), before);
}

TEST(LinearBitmapCopy, CopiesResizeToTheSourceFirst)
{
  CLinearBitmap source;
  preparePattern(source, 9, 5, 3);

  CLinearBitmap whole;
  prepare(whole, 2, 2, kBackground);
  // copyFrom resizes the 2x2 target to the source's 9x5 before copying.
  whole.copyFrom(source);
  EXPECT_EQ(whole.getWidth(), 9u);
  EXPECT_EQ(pixelsOf(whole), pixelsOf(source));

  CLinearBitmap part;
  prepare(part, 9, 5, kBackground);
  const CIntRect rect{2, 1, 5, 3};
  // On a target of the source's size only the rectangle is copied, each pixel to the same
  // coordinates.
  part.copyRect(source, rect);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const bool in = x >= 2 && x < 7 && y >= 1 && y < 4;
      EXPECT_EQ(part.getPixel(x, y), in ? patternPixel(x, y, 3) : kBackground) << x << "," << y;
    }

  CLinearBitmap resized;
  prepare(resized, 3, 3, kBackground);
  // A target of another size is resized to the source first, so a whole-source rectangle yields an
  // exact copy.
  resized.copyRect(source, CIntRect{0, 0, 9, 5});
  EXPECT_EQ(pixelsOf(resized), pixelsOf(source));

  CLinearBitmap empty;
  // Copying from an empty bitmap leaves the target with no pixels.
  whole.copyFrom(empty);
  EXPECT_EQ(whole.getPixels(), nullptr);
}

TEST(LinearBitmapCopy, BlitCopiesOnlyWhatFallsInside)
{
  struct Case
  {
    const char* what;
    int32_t dx, dy;
    CIntRect rect;
  } cases[] = {
      {"inside", 2, 1, CIntRect{1, 1, 4, 3}},
      {"negative offset", -3, -2, CIntRect{1, 1, 6, 5}},
      {"past the right and bottom", 5, 4, CIntRect{0, 0, 8, 6}},
      {"all around", -2, -1, CIntRect{0, 0, 10, 8}},
      {"wholly left", -20, 0, CIntRect{0, 0, 5, 5}},
      {"wholly below", 0, 30, CIntRect{0, 0, 5, 5}},
      {"left cut eats the width", -4, 0, CIntRect{0, 0, 4, 2}},
      {"offsets near the limits", INT32_MAX - 2, INT32_MIN + 1, CIntRect{0, 0, 5, 5}},
  };
  CLinearBitmap source;
  preparePattern(source, 10, 8, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap target;
    prepare(target, 7, 6, kBackground);
    // Source pixels in rect land at their own position plus (dx, dy), and only those within the
    // 7x6 target are written. With dx -3 and dy -2, target (0,0) shows source (3,2), since (3,2)
    // lies in {1,1,6,5}.
    target.blitRect(source, c.dx, c.dy, c.rect);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        // 64-bit arithmetic keeps the expected source coordinate from overflowing for offsets near
        // INT32_MAX and INT32_MIN.
        const int64_t sx = int64_t(x) - c.dx;
        const int64_t sy = int64_t(y) - c.dy;
        const bool in = sx >= c.rect.x && sx < c.rect.right() && sy >= c.rect.y && sy < c.rect.bottom();
        EXPECT_EQ(target.getPixel(x, y), in ? patternPixel(int32_t(sx), int32_t(sy), 9) : kBackground)
            << x << "," << y;
      }
  }
}

// --- blends and lighten ---------------------------------------------------------------

TEST(LinearBitmapBlend, RectangleBlendsStoresOrLeavesAlone)
{
  CLinearBitmap source;
  preparePattern(source, 11, 4, 5);
  const CIntRect rect{1, 1, 9, 2};
  struct Case
  {
    const char* what;
    double opacity;
    int k; // -1: unchanged, 32768: copied
  } cases[] = {
      {"below the limit", 0.0039, -1},
      {"blend", 0.004, 131},
      {"half", 0.5, 16384},
      {"nearly opaque copies", 0.9961, 32768},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap target;
    prepare(target, 11, 4, kBackground);
    // Opacity maps to units as for fills: 0.0039 is 128 and leaves the target alone, 0.004 (131)
    // and 0.5 (16384) blend by form A, 0.9961 (32640) copies, and NaN leaves the target alone too.
    target.blendRect(source, rect, c.opacity);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const bool in = x >= 1 && x < 10 && y >= 1 && y < 3;
        CPixel expected = kBackground;
        if (in && c.k == 32768)
          expected = source.getPixel(x, y);
        else if (in && c.k >= 0)
          expected = referenceA(kBackground, source.getPixel(x, y), c.k);
        EXPECT_EQ(target.getPixel(x, y), expected) << x << "," << y;
      }
  }
}

TEST(LinearBitmapBlend, SourceOfAnotherSizeChangesNothing)
{
  CLinearBitmap source;
  preparePattern(source, 6, 5);
  for (double opacity : {0.5, 1.0}) {
    CLinearBitmap target;
    prepare(target, 6, 4, kBackground);
    // The source is 6x5 against a 6x4 target: neither call changes the target's pixels or height,
    // at half or at full opacity.
    target.blendRect(source, CIntRect{0, 0, 6, 4}, opacity);
    target.blendFrom(source, opacity);
    EXPECT_EQ(target.getHeight(), 4u);
    EXPECT_EQ(pixelsOf(target), std::vector<CPixel>(24, kBackground)) << opacity;
  }
}

TEST(LinearBitmapBlend, WholeBitmapBlendAndCopy)
{
  CLinearBitmap source;
  preparePattern(source, 7, 3, 2);
  CLinearBitmap target;
  prepare(target, 7, 3, kBackground);
  // 0.25 is 8192 units.
  target.blendFrom(source, 0.25);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 7; ++x)
      EXPECT_EQ(target.getPixel(x, y), referenceA(kBackground, source.getPixel(x, y), 8192));
  // At 1.0 the source is copied exactly over the blended values.
  target.blendFrom(source, 1.0);
  EXPECT_EQ(pixelsOf(target), pixelsOf(source));
}

TEST(LinearBitmapLighten, RaisesEveryByteUpTo239By16)
{
  CLinearBitmap bitmap;
  prepare(bitmap, 2, 1, CPixel{0, 239, 240, 255});
  // row(0) gives the first row as pixels, so index 1 sets the second pixel alone.
  bitmap.row(0)[1] = CPixel{15, 100, 224, 225};
  // Bytes up to 239 gain 16, and those from 240 keep their value: 239 becomes 255, 224 becomes 240
  // and 225 becomes 241, the fourth byte treated like the others.
  bitmap.lighten();
  EXPECT_EQ(bitmap.getPixel(0, 0), (CPixel{16, 255, 240, 255}));
  EXPECT_EQ(bitmap.getPixel(1, 0), (CPixel{31, 116, 240, 241}));
}

// --- column operations ---------------------------------------------------------------

TEST(LinearBitmapColumns, EachFactorRuleOnRowsY1ToY2)
{
  const CPixel black{0, 0, 0, 0};
  // Per-row factors for columnWeights: toward white, 32767, 16384, 0 and 8192 give 255, 128, 0 and
  // 64 in every byte.
  const uint16_t weights[] = {32767, 16384, 0, 8192};
  const uint16_t halves[] = {16384, 16384};
  const CPixel table[] = {CPixel{200, 100, 0, 255}, CPixel{200, 100, 0, 255}, CPixel{1, 2, 3, 4}};
  struct Case
  {
    const char* what;
    void (*draw)(CLinearBitmap&, const uint16_t*, const uint16_t*, const CPixel*);
    std::vector<CPixel> column; // rows 0 to 5 of column 1
  } cases[] = {
      {"linear ramp 0 to 32767 over 4 rows",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t*, const CPixel*) {
         // Rows 1 to 4 are drawn and row 5 is not, so y2 is excluded. The factors run from 0 to
         // 32767 in three equal steps of about 10922, giving 0, 85, 170 and 255 in all four bytes.
         b.columnLinearRamp(1, 1, 5, 255, 255, 255, 0, 32767);
       },
       {black, black, CPixel{85, 85, 85, 85}, CPixel{170, 170, 170, 170}, CPixel{255, 255, 255, 255}, black}},
      {"linear ramp over one row",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t*, const CPixel*) {
         // A single row takes the start factor, 16384, giving 128.
         b.columnLinearRamp(1, 2, 3, 255, 255, 255, 16384, 0);
       },
       {black, black, CPixel{128, 128, 128, 128}, black, black, black}},
      {"weights",
       [](CLinearBitmap& b, const uint16_t* w, const uint16_t*, const CPixel*) {
         b.columnWeights(1, 0, 4, 255, 255, 255, w);
       },
       {CPixel{255, 255, 255, 255}, CPixel{128, 128, 128, 128}, black, CPixel{64, 64, 64, 64}, black, black}},
      {"weighted ramp",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t* h, const CPixel*) {
         // The numbers fit a ramp starting at 16384 and rising 16384 a row, times each row's
         // weight of one half: 8192 gives 64 on row 3 and 16384 gives 128 on row 4, with green 0
         // as in the colour.
         b.columnWeightedRamp(1, 3, 5, 255, 0, 255, h, 16384, 16384);
       },
       {black, black, black, CPixel{64, 0, 64, 64}, CPixel{128, 0, 128, 128}, black}},
      {"pixel ramp reaches the pixel at 32768",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t*, const CPixel* t) {
         // Row 0 at 16384 gets half of table[0], {100, 50, 0, 128}, and row 1 at 32768 gets the
         // pixel itself.
         b.columnPixelRamp(1, 0, 2, t, 16384, 16384);
       },
       {CPixel{100, 50, 0, 128}, CPixel{200, 100, 0, 255}, black, black, black, black}},
      {"pixels blended",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t*, const CPixel* t) { b.columnPixels(1, 3, 6, t, 16384); },
       {black, black, black, CPixel{100, 50, 0, 128}, CPixel{100, 50, 0, 128}, CPixel{1, 1, 2, 2}}},
      {"pixels stored from 32640, fourth byte included",
       [](CLinearBitmap& b, const uint16_t*, const uint16_t*, const CPixel* t) { b.columnPixels(1, 3, 6, t, 32640); },
       {black, black, black, table[0], table[1], table[2]}},
      {"nothing when y2 <= y1",
       [](CLinearBitmap& b, const uint16_t* w, const uint16_t*, const CPixel* t) {
         // No row is drawn when y2 is not above y1, whether equal here or below as in the next
         // call.
         b.columnWeights(1, 3, 3, 255, 255, 255, w);
         b.columnPixels(1, 4, 2, t, 32768);
       },
       {black, black, black, black, black, black}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLinearBitmap bitmap;
    prepare(bitmap, 3, 6, black);
    c.draw(bitmap, weights, halves, table);
    for (int32_t y = 0; y < 6; ++y) {
      // Columns 0 and 2 stay black, so each operation writes only its own column.
      EXPECT_EQ(bitmap.getPixel(1, y), c.column[size_t(y)]) << "row " << y;
      EXPECT_EQ(bitmap.getPixel(0, y), black);
      EXPECT_EQ(bitmap.getPixel(2, y), black);
    }
  }
}

// --- the callers' side of the contract ----------------------------------------------------------

TEST(LinearBitmapDeathTest, AssertionsCatchShapesOutsideTheBitmap)
{
  // The threadsafe style runs each death statement in a newly started copy of the test binary.
  // Each call below reaches at least one pixel past the 4x4 bitmap, and the text after it must
  // appear in the failing assertion's output.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CColor color;
  color.setLinear(1, 2, 3);
  CLinearBitmap bitmap;
  prepare(bitmap, 4, 4, kBackground);
  CLinearBitmap other;
  prepare(other, 4, 4, kBackground);
  // This rectangle covers columns 2 to 4, and column 4 is outside columns 0 to 3; the next starts
  // at column -1.
  EXPECT_DEATH(bitmap.fillRect(CIntRect{2, 2, 3, 1}, color, 255, 1.0), "holds");
  EXPECT_DEATH(bitmap.fillRect(CIntRect{-1, 0, 2, 2}, color, 255, 0.5), "holds");
  EXPECT_DEATH(bitmap.drawHLine(0, 4, 1, 1, 2, 3, 32768), "holdsPoint");
  EXPECT_DEATH(bitmap.drawLine(0, 0, 3, 4, 1, 2, 3), "holdsPoint");
  EXPECT_DEATH(bitmap.xorRect(CIntRect{0, 3, 1, 2}, 0, 1, 1, 1), "holds");
  EXPECT_DEATH(bitmap.copyRect(other, CIntRect{3, 0, 2, 1}), "holds");
  EXPECT_DEATH(bitmap.blitRect(other, 0, 0, CIntRect{0, 0, 5, 1}), "holds");
  EXPECT_DEATH(bitmap.blendRect(other, CIntRect{0, 0, 1, 5}, 0.5), "holds");
  // Rows 2 to 4 would be drawn, and row 4 is past the bitmap.
  EXPECT_DEATH(bitmap.columnPixels(0, 2, 5, nullptr, 100), "holdsColumn");
}

} // namespace
