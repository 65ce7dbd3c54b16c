#include "Sources/Other/Raster/Color.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/ui/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using zan::CColor;
using zan::CPixel;

namespace {

std::vector<CPixel> rampOf(const CColor& color)
{
  return std::vector<CPixel>(color.getRamp(), color.getRamp() + CColor::kShadeCount);
}

int maxChannelDistance(CPixel p, int r, int g, int b)
{
  return std::max({std::abs(p.r - r), std::abs(p.g - g), std::abs(p.b - b)});
}

std::vector<uint8_t> recordOf(const CColor& color)
{
  zantest::RecordingOutput out;
  EXPECT_EQ(color.write(out), nullptr);
  return out.bytes();
}

std::vector<uint8_t> recordWithOpacity(double opacity)
{
  CColor color;
  color.setLinear(255, 128, 0);
  std::vector<uint8_t> bytes = recordOf(color);
  std::memcpy(bytes.data(), &opacity, sizeof(opacity));
  return bytes;
}

bool endsWith(const std::string& line, const std::string& part)
{
  return line.find(part) != std::string::npos;
}

// --- ramps -------------------------------------------------------------------

TEST(ColorRamp, LinearRunsFromBlackToTheColourWithRoundedSteps)
{
  CColor color;
  color.setOpacity(0.25);
  color.setLinear(255, 128, 0);
  EXPECT_EQ(color.getOpacity(), 1.0);
  EXPECT_EQ(color.getChangeCount(), 1u);
  EXPECT_EQ(color.getRamp()[0], (CPixel{0, 0, 0, 255}));
  EXPECT_EQ(color.getRamp()[1], (CPixel{1, 1, 0, 255}));     // 128/255 rounds up
  EXPECT_EQ(color.getRamp()[128], (CPixel{128, 64, 0, 255})); // 64.25
  EXPECT_EQ(color.getRamp()[255], (CPixel{255, 128, 0, 255}));
}

TEST(ColorRamp, OneReusedPoolBlockFreedWithTheColour)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    CColor color;
    EXPECT_EQ(color.getRamp(), nullptr);
    color.setLinear(1, 2, 3);
    const CPixel* first = color.getRamp();
    EXPECT_EQ(zan::CMemPool::blockSize(first), 1024u);
    color.setCurved(10, 20, 30, 0.5, 1.0, 0);
    EXPECT_EQ(color.getRamp(), first);
    EXPECT_EQ(color.getChangeCount(), 2u);
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before + 1);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

TEST(ColorRamp, CurvedAtHalfContrastEndsOnTheBaseColourAndDarkensBelow)
{
  const int bases[][3] = {{255, 128, 0}, {10, 200, 90}, {0, 0, 255}, {128, 128, 128}, {255, 255, 255}, {3, 3, 3}};
  for (const auto& base : bases) {
    SCOPED_TRACE(std::to_string(base[0]) + "," + std::to_string(base[1]) + "," + std::to_string(base[2]));
    CColor color;
    color.setCurved(base[0], base[1], base[2], 0.5, 0.75, 0);
    EXPECT_EQ(color.getOpacity(), 0.75);
    const std::vector<CPixel> ramp = rampOf(color);
    EXPECT_LE(maxChannelDistance(ramp[255], base[0], base[1], base[2]), 1);
    for (int i = 1; i <= 8; ++i)
      EXPECT_EQ(ramp[i], ramp[0]) << "shade " << i;
    for (const CPixel& p : ramp)
      EXPECT_EQ(p.a, 255);
    // Lightness grows with the shade, so no channel sum ever falls.
    for (int i = 1; i < 256; ++i)
      EXPECT_LE(ramp[i - 1].r + ramp[i - 1].g + ramp[i - 1].b, ramp[i].r + ramp[i].g + ramp[i].b + 1) << i;
  }
}

TEST(ColorRamp, CurvedAtFullContrastIsFlatAndBrightnessLiftsIt)
{
  CColor flat;
  flat.setCurved(40, 90, 160, 1.0, 1.0, 0);
  const std::vector<CPixel> ramp = rampOf(flat);
  for (const CPixel& p : ramp)
    EXPECT_EQ(p, ramp[255]);
  EXPECT_LE(maxChannelDistance(ramp[0], 40, 90, 160), 1);

  CColor lifted;
  lifted.setCurved(40, 90, 160, 1.0, 1.0, 20);
  double l0 = 0, a0 = 0, b0 = 0, l1 = 0, a1 = 0, b1 = 0;
  CColor::rgbToLab(40, 90, 160, l0, a0, b0);
  const CPixel p = lifted.getRamp()[0];
  CColor::rgbToLab(p.r, p.g, p.b, l1, a1, b1);
  EXPECT_NEAR(l1, l0 + 20, 0.6);
}

TEST(ColorRamp, CurvedClampsChannelsAndNaNsToTheByteRange)
{
  struct Case
  {
    const char* what;
    double contrast;
    double brightness;
    uint32_t shade;
    CPixel expected;
  } cases[] = {
      {"lightness far above white", 0.5, 300, 255, CPixel{255, 255, 255, 255}},
      {"lightness far below black", 0.5, -300, 255, CPixel{0, 0, 0, 255}},
      {"NaN brightness", 0.5, std::numeric_limits<double>::quiet_NaN(), 255, CPixel{0, 0, 0, 255}},
      // pow(1, NaN) is 1, so only shades below 255 see the NaN.
      {"NaN contrast", std::numeric_limits<double>::quiet_NaN(), 0, 128, CPixel{0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    CColor color;
    color.setCurved(200, 50, 20, c.contrast, 1.0, c.brightness);
    EXPECT_EQ(color.getRamp()[c.shade], c.expected) << c.what;
  }
}

// A ramp filled shade by shade: the memory comes with the first shade, the
// builder counts its change itself, and a shade beyond the ramp is dropped.
TEST(ColorRamp, ShadesSetOneByOneKeepOpacityAndCount)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    CColor color;
    color.setOpacity(0.5);
    color.setShade(7, 10, 20, 30);
    ASSERT_NE(color.getRamp(), nullptr);
    EXPECT_EQ(color.getRamp()[7], (CPixel{10, 20, 30, 255}));
    EXPECT_EQ(color.getShade(7), (CPixel{10, 20, 30, 255}));
    const CPixel* first = color.getRamp();
    color.setShade(255, 1, 2, 3);
    color.setShade(256, 9, 9, 9);
    EXPECT_EQ(color.getRamp(), first);
    EXPECT_EQ(color.getRamp()[255], (CPixel{1, 2, 3, 255}));
    EXPECT_EQ(color.getOpacity(), 0.5);
    EXPECT_EQ(color.getChangeCount(), 0u);
    color.countChange();
    EXPECT_EQ(color.getChangeCount(), 1u);
    // A later builder starts from the shades and the count that are there.
    color.setLinear(255, 255, 255);
    EXPECT_EQ(color.getChangeCount(), 2u);
    EXPECT_EQ(color.getRamp()[7], (CPixel{7, 7, 7, 255}));
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before + 1);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

// --- conversions ---------------------------------------------------------------

TEST(ColorConversion, LabMatchesPublishedSrgbValuesAndRoundTrips)
{
  struct Case
  {
    double r, g, b, lightness, a, bStar;
  } cases[] = {
      {255, 0, 0, 53.24, 80.09, 67.20},
      {0, 255, 0, 87.73, -86.18, 83.18},
      {0, 0, 255, 32.30, 79.19, -107.86},
      {255, 255, 255, 100.0, 0.0, 0.0},
      {0, 0, 0, 0.0, 0.0, 0.0},
      {10, 10, 10, 2.74, 0.0, 0.0}, // below the linear knee
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    double lightness = 0, a = 0, bStar = 0;
    CColor::rgbToLab(c.r, c.g, c.b, lightness, a, bStar);
    EXPECT_NEAR(lightness, c.lightness, 0.03);
    EXPECT_NEAR(a, c.a, 0.03);
    EXPECT_NEAR(bStar, c.bStar, 0.03);
    double r = 0, g = 0, b = 0;
    CColor::labToRgb(lightness, a, bStar, r, g, b);
    // The matrices are four-digit inverses of each other.
    EXPECT_NEAR(r, c.r, 0.15);
    EXPECT_NEAR(g, c.g, 0.15);
    EXPECT_NEAR(b, c.b, 0.15);
  }
}

TEST(ColorConversion, LabToRgbDoesNotClamp)
{
  double r = 0, g = 0, b = 0;
  CColor::labToRgb(150, 0, 0, r, g, b);
  EXPECT_GT(r, 255.0);
  CColor::labToRgb(50, 0, 200, r, g, b);
  EXPECT_LT(b, 0.0);
}

TEST(ColorConversion, HueWalksTheSixSectors)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    double hue, r, g, b;
  } cases[] = {
      {0.0, 1, 0, 0},        {1.0 / 12, 1, 0.5, 0}, {0.25, 0.5, 1, 0},   {0.5, 0, 1, 1},
      {2.0 / 3, 0, 0, 1},    {0.75, 0.5, 0, 1},     {0.9, 1, 0, 0.6},    {1.0, 1, 0, 0},
      {-0.5, 1, 0, 0},       {7.0, 1, 0, 0},        {nan, 1, 0, 0},
  };
  for (const Case& c : cases) {
    double r = -1, g = -1, b = -1;
    CColor::fromHue(c.hue, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-12) << c.hue;
    EXPECT_NEAR(g, c.g, 1e-12) << c.hue;
    EXPECT_NEAR(b, c.b, 1e-12) << c.hue;
  }
}

// --- stream record ---------------------------------------------------------------

TEST(ColorRecord, OpacityThenThreePlanesWithoutTheFourthByte)
{
  CColor color;
  color.setLinear(255, 128, 0);
  color.setOpacity(0.625);
  zantest::RecordingOutput out;
  ASSERT_EQ(color.write(out), nullptr);
  const std::vector<uint8_t> bytes = out.bytes();
  ASSERT_EQ(bytes.size(), 776u);
  double opacity = 0;
  std::memcpy(&opacity, bytes.data(), 8);
  EXPECT_EQ(opacity, 0.625);
  EXPECT_EQ(bytes[8 + 255], 255);   // red of shade 255
  EXPECT_EQ(bytes[264 + 255], 128); // green
  EXPECT_EQ(bytes[520 + 255], 0);   // blue
  EXPECT_EQ(bytes[264 + 1], 1);
}

TEST(ColorRecord, RoundTripKeepsOpacityAndColourBytesAndSetsTheFourth)
{
  CColor source;
  source.setCurved(12, 200, 77, 0.3, 0.4321, 5);
  // The fourth byte is not part of the record, whatever it holds.
  CPixel* shades = const_cast<CPixel*>(source.getRamp());
  for (uint32_t i = 0; i < CColor::kShadeCount; ++i)
    shades[i].a = uint8_t(i);
  const std::vector<uint8_t> bytes = recordOf(source);

  CColor back;
  back.setLinear(1, 1, 1);
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(back.read(reader), nullptr);
  EXPECT_EQ(back.getOpacity(), 0.4321);
  EXPECT_EQ(back.getChangeCount(), 1u); // reading is not a rebuild
  for (uint32_t i = 0; i < CColor::kShadeCount; ++i)
    EXPECT_EQ(back.getRamp()[i], (CPixel{shades[i].r, shades[i].g, shades[i].b, 255})) << i;

  CColor fresh;
  zan::CMemoryReader again(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(fresh.read(again), nullptr);
  EXPECT_EQ(rampOf(fresh), rampOf(back));
}

TEST(ColorRecord, ShortStreamFailsWithTheStreamsReportAndOneLinePerStep)
{
  struct Case
  {
    const char* what;
    int32_t size;
    std::vector<std::string> lastLines; // innermost first
    double opacityAfter;
  } cases[] = {
      {"inside the opacity", 5, {"Sources/Core/Streams/InputStream.h(", "Sources/Other/Raster/Color.cpp("}, 0.5},
      {"inside the planes", 8 + 300, {"Sources/Core/Streams/MemoryReader.cpp(", "Sources/Other/Raster/Color.cpp("},
       0.25},
  };
  const std::vector<uint8_t> bytes = recordWithOpacity(0.25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CColor color;
    color.setLinear(9, 8, 7);
    color.setOpacity(0.5);
    const std::vector<CPixel> before = rampOf(color);
    zan::CMemoryReader reader(bytes.data(), c.size);
    const std::vector<std::string> lines = zantest::takeLines(color.read(reader));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(endsWith(lines[0], "Premature end")) << lines[0];
    for (size_t i = 0; i < c.lastLines.size(); ++i)
      EXPECT_TRUE(endsWith(lines[lines.size() - c.lastLines.size() + i], c.lastLines[i]))
          << lines[lines.size() - c.lastLines.size() + i];
    EXPECT_EQ(rampOf(color), before);
    if (c.size >= 8) {
      EXPECT_EQ(color.getOpacity(), c.opacityAfter);
    }
  }
}

TEST(ColorRecord, WriteStopsAtTheFirstFailingStep)
{
  CColor color;
  color.setLinear(255, 128, 0);
  for (int failAt : {0, 1}) {
    zantest::RecordingOutput out;
    out.failAt = failAt;
    const std::vector<std::string> lines = zantest::takeLines(color.write(out));
    ASSERT_EQ(lines.size(), 3u) << failAt; // message, the stream's line, ours
    EXPECT_EQ(lines[0], "Target full.");
    EXPECT_TRUE(endsWith(lines[2], "Sources/Other/Raster/Color.cpp(")) << lines[2];
    EXPECT_EQ(out.pieces.size(), size_t(failAt));
  }
}

// A palette cache is outside data: whatever opacity a record carries, fills
// draw something defined and the conversion stays clear of undefined casts.
TEST(ColorRecord, OpacityOutsideTheRangeDrawsDefinedly)
{
  const double inf = std::numeric_limits<double>::infinity();
  const CPixel background{10, 20, 30, 40};
  struct Case
  {
    const char* what;
    double opacity;
    CPixel expected;
  } cases[] = {
      {"NaN draws nothing", std::numeric_limits<double>::quiet_NaN(), background},
      {"+inf stores", inf, CPixel{255, 128, 0, 255}},
      {"-inf draws nothing", -inf, background},
      {"1e300 stores", 1e300, CPixel{255, 128, 0, 255}},
      {"-0 draws nothing", -0.0, background},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = recordWithOpacity(c.opacity);
    CColor color;
    zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(color.read(reader), nullptr);
    zan::CLinearBitmap bitmap;
    zantest::prepare(bitmap, 4, 3, background);
    bitmap.fillRect(zan::CIntRect{1, 1, 2, 1}, color, 255, 1.0);
    EXPECT_EQ(bitmap.getPixel(1, 1), c.expected);
    EXPECT_EQ(bitmap.getPixel(2, 1), c.expected);
    EXPECT_EQ(bitmap.getPixel(0, 1), background);
  }
}

} // namespace
