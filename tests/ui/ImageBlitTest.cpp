// The run-length blit: headers, row offsets, clipping into runs of every
// kind, the opacity thresholds of the preparation and the span operation of
// each pixel size, run kind and opacity class.

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Opacity.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using zan::CColor;
using zan::CImageDrawInfo;
using zan::CImageLayer;
using zan::CIntRect;
using zan::CLinearBitmap;
using zan::CPixel;
using zantest::Bytes;
using zantest::PixelRun;
namespace runlength = zan::runlength;

namespace {

// The blends in their defining form, in floating point, so that
// no shift or rounding of the code is taken on trust.
uint8_t formA(int d, int c, int64_t k)
{
  // In form A the destination moves toward the colour by k / 32768 of the difference, rounded to
  // nearest by the added 16384 and clamped to a byte. For d = 0, c = 13, k = 190 × 128 = 24320:
  // (13 × 24320 + 16384) / 32768 = 10.15, so 10.
  const double v = d + std::floor((double(c - d) * double(k) + 16384) / 32768);
  return uint8_t(std::min(255.0, std::max(0.0, v)));
}

uint8_t formB(int d, int c, int64_t k, int shift)
{
  // Form B moves by k / 2^shift of the difference, floored and not clamped. For d = 0, c = 200, k
  // = 255, shift 8: floor(200 × 255 / 256) = 199.
  return uint8_t(d + std::floor(double(c - d) * double(k) / std::ldexp(1.0, shift)));
}

CPixel pixelA(CPixel d, CPixel c, int64_t k)
{
  // Form A blends all four channels, the fourth byte included.
  return CPixel{formA(d.r, c.r, k), formA(d.g, c.g, k), formA(d.b, c.b, k), formA(d.a, c.a, k)};
}

CPixel pixelB(CPixel d, CPixel c, int64_t k, int shift)
{
  // Form B keeps the destination's fourth byte.
  return CPixel{formB(d.r, c.r, k, shift), formB(d.g, c.g, k, shift), formB(d.b, c.b, k, shift), d.a};
}

// Every test starts from the colour (200, 100, 50). prepare encodes the rows as one layer,
// requires checkPixels to report nothing, then prepares a record that does not ignore the colour's
// opacity.
class ImageBlit : public ::testing::Test
{
protected:
  void SetUp() override { color.setLinear(200, 100, 50); }

  // One encoded layer of the given rows, prepared for the colour.
  CImageDrawInfo prepare(CImageLayer& layer, int32_t width, int32_t bytesPerPixel,
                         const std::vector<std::vector<PixelRun>>& rows, double opacity = 1.0)
  {
    zantest::setEncoded(layer, width, int32_t(rows.size()), bytesPerPixel, zantest::encodeBlock(rows));
    EXPECT_EQ(zantest::takeMessage(layer.checkPixels()), "");
    CImageDrawInfo record{};
    // The record points at the layer and the colour's ramp, as PreparationThresholdsAndTheRecord
    // checks, so both must outlive every draw made from it.
    CLinearBitmap::prepareImageDraw(record, layer, color, false, opacity);
    return record;
  }

  CColor color;
};

TEST_F(ImageBlit, LongRunsTakeTheTwoByteHeaderAndEveryHeaderFormDraws)
{
  Bytes header;
  zantest::putHeader(header, runlength::kOpaque, 40);
  EXPECT_EQ(header, (Bytes{0x46, 0x01}));
  const uint8_t* p = header.data();
  // readHeader advances the pointer past the header it read, two bytes here. The low two bits hold
  // the kind, and the bits from 3 up hold the count.
  const uint32_t h = runlength::readHeader(p);
  EXPECT_EQ(p, header.data() + 2);
  EXPECT_EQ(h & 3, uint32_t(runlength::kOpaque));
  EXPECT_EQ(h >> 3, 40u);

  // 40 shades as one run, then 31 in a one-byte header and 9 in a two-byte one.
  Bytes shades(40);
  // Steps of 6 give 40 distinct shades up to 234, so each column checks its own ramp entry.
  for (int i = 0; i < 40; ++i)
    shades[size_t(i)] = uint8_t(i * 6);
  PixelRun tail = zantest::opaque(9, Bytes(shades.begin() + 31, shades.end()));
  tail.longHeader = true;
  const std::vector<std::vector<PixelRun>> forms[] = {
      {{zantest::opaque(40, shades)}},
      {{zantest::opaque(31, Bytes(shades.begin(), shades.begin() + 31)), tail}},
  };
  // Both encodings of the same 40 shades must draw the same row. A two-byte opaque pixel is only a
  // shade, so each pixel becomes the ramp entry for its shade, replacing the background's fourth
  // byte too.
  for (const auto& rows : forms) {
    CImageLayer layer;
    const CImageDrawInfo record = prepare(layer, 40, 2, rows);
    CLinearBitmap bitmap;
    zantest::prepare(bitmap, 40, 1, CPixel{1, 2, 3, 4});
    bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 40, 1});
    for (int32_t x = 0; x < 40; ++x)
      EXPECT_EQ(bitmap.getPixel(x, 0), color.getRamp()[x * 6]) << x;
  }
}

TEST_F(ImageBlit, RowOffsetZeroLeavesItsRowAlone)
{
  CImageLayer layer;
  // The empty middle row has nothing to draw. A four-byte repeat at full opacity stores 255 as the
  // fourth byte whatever the payload holds there (6 and 2 here).
  const CImageDrawInfo record = prepare(layer, 3, 4, {{zantest::repeat(3, {9, 8, 7, 6})}, {}, {zantest::repeat(3, {5, 4, 3, 2})}});
  CLinearBitmap bitmap;
  zantest::preparePattern(bitmap, 3, 3);
  bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 3, 3});
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(bitmap.getPixel(x, 0), (CPixel{9, 8, 7, 255}));
    EXPECT_EQ(bitmap.getPixel(x, 1), zantest::patternPixel(x, 1));
    EXPECT_EQ(bitmap.getPixel(x, 2), (CPixel{5, 4, 3, 255}));
  }
}

// Five pixels with their own alpha, five opaque ones, five repeated, a gap,
// then a long repeat: each kind entered by a clip at every column must draw
// exactly what the whole image draws there.
TEST_F(ImageBlit, AClipStartsAnywhereInsideARunAndDrawsWhatTheWholeImageDrawsThere)
{
  // Columns 0–4 are alpha, 5–9 opaque, 10–14 repeated, 15–17 transparent and 18–57 the long
  // repeat, 58 in all.
  const std::vector<PixelRun> row = {
      zantest::alpha(5, {10, 20, 30, 40, 11, 21, 31, 90, 12, 22, 32, 140, 13, 23, 33, 190, 14, 24, 34, 250}),
      zantest::opaque(5, {50, 60, 70, 255, 51, 61, 71, 255, 52, 62, 72, 255, 53, 63, 73, 255, 54, 64, 74, 255}),
      zantest::repeat(5, {100, 110, 120, 255}),
      zantest::transparent(3),
      zantest::repeat(40, {7, 77, 177, 255}),
  };
  const int32_t width = 58;
  for (double opacity : {1.0, 0.6}) {
    CImageLayer layer;
    const CImageDrawInfo record = prepare(layer, width, 4, {row, row}, opacity);
    CLinearBitmap whole;
    zantest::preparePattern(whole, width + 4, 2);
    // The image is drawn at x 2 in a bitmap 4 wider, so columns 0, 1, 60 and 61 lie outside it,
    // and clips starting there must leave the pattern.
    whole.drawImage(record, 2, 0, CIntRect{0, 0, width + 4, 2});
    for (int32_t left = 0; left < width + 4; ++left)
      for (int32_t clipWidth : {1, 3, 7, width}) {
        SCOPED_TRACE("opacity " + std::to_string(opacity) + " clip " + std::to_string(left) + " + " +
                     std::to_string(clipWidth));
        CLinearBitmap clipped;
        zantest::preparePattern(clipped, width + 4, 2);
        // The clip covers row 1 only, so row 0 must stay the pattern even though the image has a
        // row there.
        const CIntRect clip{left, 1, clipWidth, 1};
        clipped.drawImage(record, 2, 0, clip);
        for (int32_t x = 0; x < width + 4; ++x) {
          const bool inside = x >= left && x < left + clipWidth;
          // ASSERT ends the test at the first wrong pixel, since one error would repeat over many
          // of the 62 × 4 = 248 clips per opacity.
          ASSERT_EQ(clipped.getPixel(x, 1), inside ? whole.getPixel(x, 1) : zantest::patternPixel(x, 1)) << x;
          ASSERT_EQ(clipped.getPixel(x, 0), zantest::patternPixel(x, 0)) << x;
        }
      }
  }
  // The cases by name, at full opacity: inside the repeated run its one
  // pixel, inside the alpha run the matching payload pixel.
  CImageLayer layer;
  const CImageDrawInfo record = prepare(layer, width, 4, {row});
  CLinearBitmap bitmap;
  zantest::prepare(bitmap, width, 1, CPixel{0, 0, 0, 0});
  // Column 12 lies in the repeated run. Column 14 is in the same run but outside the clip {12, 0,
  // 2, 1}, so it keeps the background.
  bitmap.drawImage(record, 0, 0, CIntRect{12, 0, 2, 1});
  EXPECT_EQ(bitmap.getPixel(12, 0), (CPixel{100, 110, 120, 255}));
  EXPECT_EQ(bitmap.getPixel(14, 0), (CPixel{0, 0, 0, 0}));
  bitmap.drawImage(record, 0, 0, CIntRect{3, 0, 1, 1});
  // At full opacity a four-byte alpha pixel blends with form A at its alpha times 128; even 255 ×
  // 128 = 32640 falls short of 32768.
  EXPECT_EQ(bitmap.getPixel(3, 0), pixelA(CPixel{0, 0, 0, 0}, CPixel{13, 23, 33, 190}, 190 * 128));
  bitmap.drawImage(record, 0, 0, CIntRect{7, 0, 1, 1});
  // Column 7 is the third pixel of the opaque run.
  EXPECT_EQ(bitmap.getPixel(7, 0), (CPixel{52, 62, 72, 255}));
}

TEST_F(ImageBlit, PlacementOffsetsAndTheBitmapEdgeClip)
{
  CImageLayer layer;
  // 3 x 2 at offset (-1, 2) from the draw position.
  zantest::setEncoded(layer, 3, 2, 4,
                      zantest::encodeBlock({{zantest::opaque(3, {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255})},
                                            {zantest::opaque(3, {4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6, 255})}}),
                      -1, 2);
  CImageDrawInfo record{};
  CLinearBitmap::prepareImageDraw(record, layer, color, false, 1.0);
  EXPECT_EQ(record.xOffset, -1);
  EXPECT_EQ(record.yOffset, 2);
  CLinearBitmap bitmap;
  zantest::prepare(bitmap, 4, 4, CPixel{0, 0, 0, 0});
  // A clip far larger than the bitmap: the bitmap bounds it.
  bitmap.drawImage(record, 0, 0, CIntRect{-100, -100, 1000, 1000});
  const CPixel z{0, 0, 0, 0};
  // Image column 0 lands at x −1 and is cut by the bitmap's edge, and the image rows land on rows
  // 2 and 3.
  const std::vector<CPixel> expected = {z, z, z, z,                                               //
                                        z, z, z, z,                                               //
                                        CPixel{2, 2, 2, 255}, CPixel{3, 3, 3, 255}, z, z,        //
                                        CPixel{5, 5, 5, 255}, CPixel{6, 6, 6, 255}, z, z};
  EXPECT_EQ(zantest::pixelsOf(bitmap), expected);
  // Far outside in every direction, with positions near the 32-bit limits.
  bitmap.drawImage(record, INT32_MAX, INT32_MAX, CIntRect{0, 0, 4, 4});
  bitmap.drawImage(record, INT32_MIN, 0, CIntRect{0, 0, 4, 4});
  bitmap.drawImage(record, 0, 0, CIntRect{2, 0, 0, 4});
  EXPECT_EQ(zantest::pixelsOf(bitmap), expected);
}

TEST_F(ImageBlit, PreparationThresholdsAndTheRecord)
{
  CImageLayer layer;
  zantest::setEncoded(layer, 2, 1, 2, zantest::encodeBlock({{zantest::opaque(2, {255, 255})}}), 4, 5);
  struct Case
  {
    double opacity;
    double colorOpacity;
    bool ignoreColorOpacity;
    int32_t units;
    bool translucent;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Units are opacity × colour opacity × 32768, rounded: 0.005 gives 163.84, so 164, and 0.99
  // gives 32440. An opacity of 0.004 (131.07) gives 0, as do NaN and negative values, while
  // infinity saturates at 32768. At 0.997 (32670) the record is not translucent, though the units
  // stay below 32768. With ignoreColorOpacity the colour's 0.5 or 0.001 no longer multiplies in.
  const Case cases[] = {
      {0.004, 1.0, false, 0, false},       {0.005, 1.0, false, 164, true},     {0.99, 1.0, false, 32440, true},
      {0.997, 1.0, false, 32670, false},   {1.0, 0.5, false, 16384, true},     {1.0, 0.5, true, 32768, false},
      {0.5, 0.001, false, 0, false},       {0.5, 0.001, true, 16384, true},    {nan, 1.0, false, 0, false},
      {inf, 1.0, false, 32768, false},     {-1.0, 1.0, false, 0, false},       {1.0, nan, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opacity) + " x " + std::to_string(c.colorOpacity));
    color.setOpacity(c.colorOpacity);
    CImageDrawInfo record{};
    CLinearBitmap::prepareImageDraw(record, layer, color, c.ignoreColorOpacity, c.opacity);
    EXPECT_EQ(record.opacity, c.units);
    EXPECT_EQ(record.translucent != 0, c.translucent);
    EXPECT_EQ(record.requestedColor, &color);
    EXPECT_EQ(record.ignoreColorOpacity != 0, c.ignoreColorOpacity);
    // A record with 0 units is not checked further.
    if (c.units == 0)
      continue;
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.height, 1);
    EXPECT_EQ(record.xOffset, 4);
    EXPECT_EQ(record.yOffset, 5);
    EXPECT_EQ(record.bytesPerPixel, 2);
    EXPECT_EQ(record.ramp, color.getRamp());
    EXPECT_EQ(record.layer, &layer);
  }

  // Nothing is drawn for an opacity that prepares to 0 or an empty layer.
  color.setOpacity(1.0);
  CLinearBitmap bitmap;
  zantest::preparePattern(bitmap, 8, 8);
  const std::vector<CPixel> before = zantest::pixelsOf(bitmap);
  CImageDrawInfo record{};
  CLinearBitmap::prepareImageDraw(record, layer, color, false, 0.004);
  bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 8, 8});
  CImageLayer empty;
  // A layer of width 0 prepares to 0 units, so drawing it must also leave the pattern.
  zantest::setEncoded(empty, 0, 1, 2, zantest::encodeBlock({{}}));
  CLinearBitmap::prepareImageDraw(record, empty, color, false, 1.0);
  EXPECT_EQ(record.opacity, 0);
  bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 8, 8});
  EXPECT_EQ(zantest::pixelsOf(bitmap), before);
}

// One row of the span table: the pixel size, run kind and opacity fed to prepare, and the formula
// that predicts each drawn pixel. The formula works from the pattern pixel beneath, the payload
// pixel, the colour's ramp and the record's units.
struct SpanCase
{
  int32_t bytesPerPixel;
  uint32_t kind;
  double opacity;
  // The expected pixel from the destination and the payload pixel i.
  CPixel (*expected)(CPixel d, const uint8_t* pixel, const CPixel* ramp, int32_t o);
};

// Payloads of five pixels (four of them for the vector path, one after).
Bytes payloadOf(int32_t bytesPerPixel, uint32_t kind)
{
  const Bytes alphas = {4, 100, 200, 253, 128};
  Bytes out;
  // A repeat run carries a single pixel, used for all five columns.
  const int32_t count = kind == runlength::kRepeat ? 1 : 5;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t shade = uint8_t(40 + 50 * i);
    // One-byte pixels carry payload only in alpha runs, as their coverage; opaque and repeated
    // ones take the colour's ramp entry 255.
    if (bytesPerPixel == 1 && kind == runlength::kAlpha)
      out.push_back(alphas[size_t(i)]);
    if (bytesPerPixel == 2) {
      out.push_back(shade);
      if (kind == runlength::kAlpha)
        out.push_back(alphas[size_t(i)]);
    }
    if (bytesPerPixel == 4) {
      // Four-byte pixels take their fourth byte from the alpha table in alpha runs, and 200 − i
      // otherwise.
      const Bytes p = {uint8_t(30 + 40 * i), uint8_t(250 - 30 * i), uint8_t(7 * i), uint8_t(kind == runlength::kAlpha ? alphas[size_t(i)] : 200 - i)};
      zantest::putBytes(out, p);
    }
  }
  return out;
}

TEST_F(ImageBlit, EverySpanOperationFollowsItsFormula)
{
  using runlength::kAlpha;
  using runlength::kOpaque;
  using runlength::kRepeat;
  // At opacity 0.6 the record holds 19661 units (0.6 × 32768 = 19660.8, rounded). The one-byte
  // alpha case multiplies coverage by those units and shifts by 23 = 8 + 15. The two- and
  // four-byte alpha cases first scale the alpha by o / 256, which is 76 in integer division, then
  // use form A.
  const SpanCase cases[] = {
      // One byte: coverage of shade 255.
      {1, kAlpha, 0.6, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t o) { return pixelB(d, r[255], p[0] * o, 23); }},
      {1, kAlpha, 1.0, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t) { return pixelB(d, r[255], p[0], 8); }},
      {1, kOpaque, 0.6, [](CPixel d, const uint8_t*, const CPixel* r, int32_t o) { return pixelB(d, r[255], o, 15); }},
      {1, kOpaque, 1.0, [](CPixel, const uint8_t*, const CPixel* r, int32_t) { return r[255]; }},
      {1, kRepeat, 0.6, [](CPixel d, const uint8_t*, const CPixel* r, int32_t o) { return pixelB(d, r[255], o, 15); }},
      {1, kRepeat, 1.0, [](CPixel, const uint8_t*, const CPixel* r, int32_t) { return r[255]; }},
      // Two bytes: a shade and an alpha.
      {2, kAlpha, 0.6, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t o) { return pixelA(d, r[p[0]], p[1] * (o / 256)); }},
      {2, kAlpha, 1.0, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t) { return pixelB(d, r[p[0]], p[1], 8); }},
      {2, kOpaque, 0.6, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t o) { return pixelA(d, r[p[0]], o); }},
      {2, kOpaque, 1.0, [](CPixel, const uint8_t* p, const CPixel* r, int32_t) { return r[p[0]]; }},
      {2, kRepeat, 0.6, [](CPixel d, const uint8_t* p, const CPixel* r, int32_t o) { return pixelB(d, r[p[0]], o, 15); }},
      {2, kRepeat, 1.0, [](CPixel, const uint8_t* p, const CPixel* r, int32_t) { return r[p[0]]; }},
      // Four bytes: the pixel.
      {4, kAlpha, 0.6, [](CPixel d, const uint8_t* p, const CPixel*, int32_t o) { return pixelA(d, CPixel{p[0], p[1], p[2], p[3]}, p[3] * (o / 256)); }},
      {4, kAlpha, 1.0, [](CPixel d, const uint8_t* p, const CPixel*, int32_t) { return pixelA(d, CPixel{p[0], p[1], p[2], p[3]}, p[3] * 128); }},
      {4, kOpaque, 0.6, [](CPixel d, const uint8_t* p, const CPixel*, int32_t o) { return pixelA(d, CPixel{p[0], p[1], p[2], p[3]}, o); }},
      {4, kOpaque, 1.0, [](CPixel, const uint8_t* p, const CPixel*, int32_t) { return CPixel{p[0], p[1], p[2], p[3]}; }},
      {4, kRepeat, 0.6, [](CPixel d, const uint8_t* p, const CPixel*, int32_t o) { return pixelA(d, CPixel{p[0], p[1], p[2], p[3]}, o); }},
      {4, kRepeat, 1.0, [](CPixel, const uint8_t* p, const CPixel*, int32_t) { return CPixel{p[0], p[1], p[2], 255}; }},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE("P " + std::to_string(c.bytesPerPixel) + " kind " + std::to_string(c.kind) + " opacity " +
                 std::to_string(c.opacity));
    const Bytes payload = payloadOf(c.bytesPerPixel, c.kind);
    CImageLayer layer;
    const CImageDrawInfo record = prepare(layer, 5, c.bytesPerPixel, {{PixelRun{c.kind, 5, payload}}}, c.opacity);
    // Every opacity below 1 marks the record translucent, and 1.0 does not.
    EXPECT_EQ(record.translucent != 0, c.opacity < 1.0);
    CLinearBitmap bitmap;
    zantest::preparePattern(bitmap, 5, 1, 3);
    bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 5, 1});
    // The offset of payload pixel x: repeat runs reuse pixel 0, alpha runs advance by a whole
    // pixel, and opaque runs by runlength::opaqueBytes of the pixel size.
    const int32_t step = c.kind == runlength::kRepeat ? 0 : (c.kind == runlength::kAlpha ? c.bytesPerPixel : runlength::opaqueBytes(c.bytesPerPixel));
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(bitmap.getPixel(x, 0),
                c.expected(zantest::patternPixel(x, 0, 3), payload.data() + x * step, color.getRamp(), record.opacity))
          << x;
  }
}

TEST_F(ImageBlit, AFullCoverageGlyphPixelStopsShortOfTheColourButItsOpaqueRunsReachIt)
{
  CImageLayer layer;
  // The one-byte opaque and repeated runs carry no payload; each of the three runs covers one
  // column.
  const CImageDrawInfo record = prepare(layer, 3, 1, {{zantest::alpha(1, {255}), zantest::opaque(1, {}), zantest::repeat(1, {})}});
  CLinearBitmap bitmap;
  zantest::prepare(bitmap, 3, 1, CPixel{0, 0, 0, 7});
  bitmap.drawImage(record, 0, 0, CIntRect{0, 0, 3, 1});
  // Colour (200, 100, 50): d + floor(c x 255 / 256).
  EXPECT_EQ(bitmap.getPixel(0, 0), (CPixel{199, 99, 49, 7}));
  // Opaque and repeated runs write the colour itself with a fourth byte of 255, where the alpha
  // run at coverage 255 kept the destination's 7.
  EXPECT_EQ(bitmap.getPixel(1, 0), (CPixel{200, 100, 50, 255}));
  EXPECT_EQ(bitmap.getPixel(2, 0), (CPixel{200, 100, 50, 255}));
}

} // namespace
