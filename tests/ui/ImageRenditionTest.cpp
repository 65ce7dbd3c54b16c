#include "Sources/Other/Raster/ImageLayer.h"

#include "Sources/Other/Raster/ImageResampler.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Other/Raster/RunLength.h"
#include "tests/ui/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using zantest::Bytes;

// A raw layer owning its pixels.
void setRaw(zan::CImageLayer& layer, int32_t width, int32_t height, int32_t bytesPerPixel, const Bytes& pixels,
            double scale = 2.0, int32_t shade = 128)
{
  layer.clear();
  layer.setScale(scale);
  layer.width = width;
  layer.height = height;
  layer.bytesPerPixel = bytesPerPixel;
  layer.shade = shade;
  layer.ownedPixels.setSize(uint32_t(pixels.size()));
  if (!pixels.empty())
    std::memcpy(layer.ownedPixels.data(), pixels.data(), pixels.size());
}

Bytes blockOf(const zan::CImageLayerData& layer)
{
  return Bytes(layer.pixels(), layer.pixels() + layer.pixelByteCount());
}

// The test encoder takes payload order (red, green, blue, alpha); raw
// 32-bit pixels hold blue first.
Bytes expectedBlock(Bytes raw, int32_t width, int32_t height, int32_t bytesPerPixel)
{
  if (bytesPerPixel == 4)
    for (size_t i = 0; i + 3 < raw.size(); i += 4)
      std::swap(raw[i], raw[i + 2]);
  return zantest::encodePixels(raw, width, height, bytesPerPixel);
}

// What a rendition of that geometry is coded from.
Bytes resampleAs(const zan::CImageLayer::RenditionGeometry& g, const Bytes& raw, int32_t width, int32_t height,
                 int32_t bytesPerPixel)
{
  Bytes out(size_t(g.width * g.height * bytesPerPixel));
  zan::CImageResampleParams params;
  params.xStep = params.yStep = -g.step;
  params.xOrigin = g.originX;
  params.yOrigin = g.originY;
  zan::CImageResampler resampler;
  EXPECT_EQ(resampler.resample(raw.data(), width, height, out.data(), g.width, g.height, bytesPerPixel, &params),
            g.height);
  return out;
}

class Renditions : public ::testing::Test
{
protected:
  void SetUp() override { zan::setupRenditionStates(); }
  void TearDown() override { zan::teardownRenditionStates(); }
};

TEST(RenditionGeometry, ScalesOffsetsAndCutsExtentsTo128ths)
{
  struct Case
  {
    const char* what;
    double layerScale;
    int32_t width, height, offsetX, offsetY, alignment;
    double scale;
    zan::CImageLayer::RenditionGeometry expected;
  };
  const Case cases[] = {
      {"same scale copies", 2.0, 101, 7, 3, -4, 5, 2.0, {101, 7, 3, -4, 0.0, 0.0, 1.0}},
      {"2.0 drawn at 1.0", 2.0, 101, 10, 3, 0, 0, 1.0, {51, 5, 1, 0, -0.5, 0.5, 2.0}},
      // Extent 50.5 in 51 pixels: centring moves by 0.5 x step x 0.5.
      {"centred across", 2.0, 100, 10, 3, 0, 1, 1.0, {51, 5, 1, 0, -0.5 + 0.5, 0.5, 2.0}},
      {"right-aligned", 2.0, 100, 10, 3, 0, 2, 1.0, {51, 5, 1, 0, -0.5 + 1.0, 0.5, 2.0}},
      {"bottom-aligned", 2.0, 10, 9, 0, 0, 2 << 2, 1.0, {5, 5, 0, 0, 0.5, 0.5 + 1.0, 2.0}},
      {"alignment 3 leaves the origin", 2.0, 100, 10, 3, 0, 3, 1.0, {51, 5, 1, 0, -0.5, 0.5, 2.0}},
      // r = 0.75: offset -3 rounds down to -3 (origin -1), extent 41 x 0.75.
      {"2.0 drawn at 1.5", 2.0, 40, 41, -3, 0, 0, 1.5, {31, 31, -3, 0, -1.0 + 1.0 / 6, 1.0 / 6, 4.0 / 3}},
  };
  for (const Case& c : cases) {
    zan::CImageLayerData layer;
    layer.setScale(c.layerScale);
    layer.width = c.width;
    layer.height = c.height;
    layer.offsetX = c.offsetX;
    layer.offsetY = c.offsetY;
    layer.alignment = c.alignment;
    const auto g = zan::CImageLayer::computeRenditionGeometry(layer, c.scale);
    EXPECT_EQ(g.width, c.expected.width) << c.what;
    EXPECT_EQ(g.height, c.expected.height) << c.what;
    EXPECT_EQ(g.offsetX, c.expected.offsetX) << c.what;
    EXPECT_EQ(g.offsetY, c.expected.offsetY) << c.what;
    EXPECT_NEAR(g.originX, c.expected.originX, 1e-12) << c.what;
    EXPECT_NEAR(g.originY, c.expected.originY, 1e-12) << c.what;
    EXPECT_NEAR(g.step, c.expected.step, 1e-12) << c.what;
  }
}

TEST(RenditionCoding, MatchesTheWritersClassification)
{
  // Every kind in every pixel size: transparent, partial and opaque runs,
  // equal and differing opaque pixels, a wholly transparent row, a row
  // ending in a transparent run and a two-byte run header.
  for (int32_t p : {1, 2, 4}) {
    const int32_t w = 40, h = 5;
    Bytes raw(size_t(w * h * p), 0);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* px = &raw[size_t((y * w + x) * p)];
        uint8_t alpha = 0;
        if (y == 0)
          alpha = x < 10 ? 0 : (x < 20 ? uint8_t(4 + x) : 255);
        else if (y == 1)
          alpha = 0;                       // offset 0
        else if (y == 2)
          alpha = x < 35 ? 255 : 3;        // kind-0 run at the end
        else if (y == 3)
          alpha = x % 7 == 0 ? 253 : 254;  // alpha/opaque boundaries
        else
          alpha = 255;                     // 40 > 31: two-byte header
        for (int32_t b = 0; b < p - 1; ++b)
          px[b] = uint8_t(y == 4 ? 9 + b : x * 3 + b);
        px[p - 1] = alpha;
      }
    }
    zan::CImageLayerData layer;
    layer.width = w;
    layer.height = h;
    layer.bytesPerPixel = p;
    layer.inPlacePixels = raw.data();
    zan::CImageLayer::encodePixels(layer, raw.data(), 8 * p);
    EXPECT_EQ(layer.encoded, 1);
    EXPECT_EQ(layer.inPlacePixels, nullptr);
    const Bytes block = blockOf(layer);
    EXPECT_EQ(block, expectedBlock(raw, w, h, p)) << "P = " << p;
    EXPECT_EQ(zan::runlength::rowOffset(block.data(), 1), 0) << "P = " << p;
    zan::CError* e = zan::runlength::checkBlock(block.data(), uint32_t(block.size()), w, h, p);
    EXPECT_EQ(e, nullptr);
    zan::CError::destroy(e);
  }
}

TEST(RenditionCoding, LongRunsSplitAt8191AndEmptyLayersGetAHeader)
{
  const int32_t w = 8191 + 20;
  const Bytes raw(size_t(w), 255);
  zan::CImageLayerData layer;
  layer.width = w;
  layer.height = 1;
  zan::CImageLayer::encodePixels(layer, raw.data(), 8);
  const Bytes block = blockOf(layer);
  // Header, then kind 3 of 8191 and kind 3 of 20, no payloads for P = 1.
  const uint32_t first = 8191 * 8 + 3;
  const Bytes expected = {1, 0, 6, 0, 0, 0, uint8_t(first | 4), uint8_t(first >> 8), uint8_t(20 * 8 + 3)};
  EXPECT_EQ(block, expected);

  zan::CImageLayerData empty;
  empty.width = 0;
  empty.height = 3;
  zan::CImageLayer::encodePixels(empty, nullptr, 8);
  EXPECT_EQ(blockOf(empty), Bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Without an alpha byte every pixel is opaque.
  const Bytes rgb = {1, 2, 3, 1, 2, 3};
  zan::CImageLayerData noAlpha;
  noAlpha.width = 2;
  noAlpha.height = 1;
  noAlpha.bytesPerPixel = 4;
  zan::CImageLayer::encodePixels(noAlpha, rgb.data(), 24);
  EXPECT_EQ(blockOf(noAlpha), Bytes({1, 0, 6, 0, 0, 0, 2 * 8 + 3, 3, 2, 1, 255}));
}

TEST_F(Renditions, EncodedLayersAreTheirOwnRendition)
{
  zan::CImageLayer layer;
  zantest::setEncoded(layer, 2, 1, 1, zantest::encodePixels({255, 255}, 2, 1, 1));
  for (double scale : {1.0, 1.5, 2.0})
    EXPECT_EQ(layer.getRendition(scale), &layer);
  EXPECT_EQ(layer.renditions.count(), 0);
  EXPECT_EQ(zan::countRenditionStates(), 0);
}

TEST_F(Renditions, OneRenditionPerScaleMadeOnce)
{
  Bytes raw(16 * 12 * 2);
  for (size_t i = 0; i < raw.size(); ++i)
    raw[i] = uint8_t(i % 2 ? (i * 7) % 256 : i);
  zan::CImageLayer layer;
  setRaw(layer, 16, 12, 2, raw);
  layer.colorSlot = 3;
  layer.alignment = 5;
  layer.advance = 9;
  layer.extraWidth = 2;
  zan::CImageLayer* half = layer.getRendition(1.0);
  EXPECT_EQ(layer.getRendition(1.0), half);
  zan::CImageLayer* same = layer.getRendition(2.0);
  EXPECT_EQ(layer.getRendition(2.0), same);
  ASSERT_EQ(layer.renditions.count(), 2);
  EXPECT_EQ(zan::countRenditionStates(), 1) << "one state, reused";

  // The same-scale rendition is a coded copy of the raw pixels.
  EXPECT_EQ(same->width, 16);
  EXPECT_EQ(same->height, 12);
  EXPECT_EQ(blockOf(*same), expectedBlock(raw, 16, 12, 2));
  for (zan::CImageLayer* r : {half, same}) {
    EXPECT_EQ(r->encoded, 1);
    EXPECT_EQ(r->colorSlot, 3);
    EXPECT_EQ(r->alignment, 5);
    EXPECT_EQ(r->bytesPerPixel, 2);
    EXPECT_EQ(r->advance, 0.0);
    EXPECT_EQ(r->extraWidth, 0);
    EXPECT_EQ(r->shade, 128);
    EXPECT_EQ(r->renditions.count(), 0);
  }
  EXPECT_EQ(half->scale, 1.0);
  EXPECT_EQ(half->inverseScale, 1.0);

  // The scaled one codes what the resampler makes of the geometry.
  const auto g = zan::CImageLayer::computeRenditionGeometry(layer, 1.0);
  ASSERT_EQ(half->width, g.width);
  ASSERT_EQ(half->height, g.height);
  const Bytes resampled = resampleAs(g, raw, 16, 12, 2);
  EXPECT_EQ(blockOf(*half), expectedBlock(resampled, g.width, g.height, 2));
}

TEST_F(Renditions, ANegativeShadeComesFromTheResampledPixels)
{
  // Byte 0 bright only in the stored top-left corner, which the stored
  // shade samples and the half-size rendition mostly does not.
  Bytes raw(16 * 16 * 4, 255);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      raw[size_t((y * 16 + x) * 4)] = x < 7 && y < 7 ? 200 : 0;
  zan::CImageLayer layer;
  setRaw(layer, 16, 16, 4, raw, 2.0, -1);
  ASSERT_EQ(zan::CImageLayerData::deriveShade(raw.data(), 16, 16, 32), 200);

  const zan::CImageLayer* same = layer.getRendition(2.0);
  EXPECT_EQ(same->shade, 200);
  const zan::CImageLayer* half = layer.getRendition(1.0);
  const auto g = zan::CImageLayer::computeRenditionGeometry(layer, 1.0);
  const Bytes resampled = resampleAs(g, raw, 16, 16, 4);
  EXPECT_EQ(half->shade, zan::CImageLayerData::deriveShade(resampled.data(), g.width, g.height, 32));
  EXPECT_LT(half->shade, 150);
}

TEST_F(Renditions, OversizedRenditionsStayEmptyAndEmptyLayersCodeAHeader)
{
  // 70000 x 70000 x 4 claimed without pixels: nothing is read or allocated.
  zan::CImageLayer huge;
  huge.setScale(1.0);
  huge.width = 70000;
  huge.height = 70000;
  huge.bytesPerPixel = 4;
  for (double scale : {1.0, 1.5}) {
    const zan::CImageLayer* r = huge.getRendition(scale);
    EXPECT_EQ(r->width, 0) << scale;
    EXPECT_EQ(r->height, 0) << scale;
    EXPECT_EQ(r->encoded, 1);
    EXPECT_EQ(blockOf(*r), Bytes({0, 0}));
  }

  // A layer made for a tiny scale: the offset leaves the 32-bit range.
  zan::CImageLayer far;
  setRaw(far, 1, 1, 1, {255}, 1e-9);
  far.offsetX = 3000;
  const zan::CImageLayer* r0 = far.getRendition(1.0);
  EXPECT_EQ(r0->width, 0);
  EXPECT_EQ(r0->offsetX, 0);
  // No columns but 2^30 rows: the row table alone would pass 2^31 bytes.
  zan::CImageLayer tall;
  setRaw(tall, 0, 1 << 30, 1, {}, 1.0);
  const zan::CImageLayer* r1 = tall.getRendition(1.0);
  EXPECT_EQ(r1->height, 0);
  EXPECT_EQ(blockOf(*r1), Bytes({0, 0}));

  // Scales more than 64 times apart, either way: a far shrink would ask for
  // a weight table far larger than the layer (256 rows of 6 taps per step),
  // a far enlargement for a work buffer thousands of times its pixels.
  const Bytes grey(4 * 4, 200);
  struct Ratio
  {
    double layerScale;
    double drawScale;
    int32_t width; // 0: made empty
  };
  const Ratio ratios[] = {
      {128.0, 1.0, 0}, {64.0, 1.0, 1}, {1.0, 65.0, 0}, {1.0, 64.0, 256}, {2.0, 2.0 / 64.5, 0}, {2.0, 2.0 / 64, 1},
  };
  for (const Ratio& c : ratios) {
    SCOPED_TRACE(std::to_string(c.layerScale) + " at " + std::to_string(c.drawScale));
    zan::CImageLayer layer;
    setRaw(layer, 4, 4, 1, grey, c.layerScale);
    const zan::CImageLayer* r = layer.getRendition(c.drawScale);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->encoded, 1);
  }

  zan::CImageLayer empty;
  setRaw(empty, 0, 0, 2, {});
  const zan::CImageLayer* r = empty.getRendition(1.0);
  EXPECT_EQ(r->encoded, 1);
  EXPECT_EQ(r->pixelByteCount(), uint32_t(2 + 4 * r->height));
}

} // namespace
