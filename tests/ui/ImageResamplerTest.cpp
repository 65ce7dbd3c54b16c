#include "Sources/Other/Raster/ImageResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Separable Lanczos in double with direct sines: fractions quantised to
// 1/1000 as the resampler does, edges replicated, weights normalised.
struct AxisWeights
{
  int64_t first;
  std::vector<double> weights;
};

AxisWeights referenceWeights(double q, double step, double radius)
{
  const double f = step > 1 ? 1 / step : 1;
  const int32_t h = int32_t(std::ceil(radius / f));
  const double whole = std::floor(q);
  const int32_t i = int32_t((q - whole) * 1000 + 0.5);
  const double v = 1 - i / 1000.0;
  AxisWeights out{int64_t(whole) - (h - 1), {}};
  double sum = 0;
  for (int32_t t = 0; t < 2 * h; ++t) {
    const double x = t - h + v;
    double w = 0;
    if (std::fabs(x) < 1e-12)
      w = 1;
    else if (std::fabs(x) <= radius / f)
      w = std::sin(M_PI * f * x) * std::sin(M_PI * f * x / radius) / (M_PI * f * x * M_PI * f * x / radius);
    out.weights.push_back(w);
    sum += w;
  }
  for (double& w : out.weights)
    w /= sum;
  return out;
}

Bytes referenceResample(const Bytes& src, int32_t sw, int32_t sh, int32_t dw, int32_t dh, int32_t c, double xStep,
                        double yStep, double xOrigin, double yOrigin, double radius = 3.0)
{
  Bytes out(size_t(dw) * dh * c);
  for (int32_t y = 0; y < dh; ++y) {
    const AxisWeights wy = referenceWeights(yStep * y + yOrigin, yStep, radius);
    for (int32_t x = 0; x < dw; ++x) {
      const AxisWeights wx = referenceWeights(xStep * x + xOrigin, xStep, radius);
      for (int32_t ch = 0; ch < c; ++ch) {
        double sum = 0;
        for (size_t ty = 0; ty < wy.weights.size(); ++ty) {
          const int64_t sy = std::min<int64_t>(std::max<int64_t>(wy.first + int64_t(ty), 0), sh - 1);
          for (size_t tx = 0; tx < wx.weights.size(); ++tx) {
            const int64_t sx = std::min<int64_t>(std::max<int64_t>(wx.first + int64_t(tx), 0), sw - 1);
            sum += wy.weights[ty] * wx.weights[tx] * src[size_t((sy * sw + sx) * c + ch)];
          }
        }
        out[size_t((int64_t(y) * dw + x) * c + ch)] = uint8_t(std::lround(std::min(255.0, std::max(0.0, sum))));
      }
    }
  }
  return out;
}

Bytes noise(size_t n, uint32_t seed)
{
  std::mt19937 random(seed);
  Bytes out(n);
  for (uint8_t& b : out)
    b = uint8_t(random());
  return out;
}

TEST(ImageResamplerKernel, HalfWidthFollowsTheShrinkingStep)
{
  struct Case
  {
    double step;
    int32_t channels;
    int32_t taps;
    int32_t rowLength;
  };
  const Case cases[] = {
      {2.0, 1, 12, 12},  // support doubles when shrinking
      {0.5, 1, 6, 8},    // enlarging keeps h = 3, padded to 4 floats
      {1.0, 2, 6, 12},
      {1.5, 3, 10, 32},  // ceil(4.5) = 5
      {0.75, 4, 6, 24},
  };
  for (const Case& c : cases) {
    zan::CImageResampler::Kernel kernel;
    EXPECT_TRUE(kernel.setup(3.0, c.step, c.channels));
    EXPECT_EQ(kernel.taps(), c.taps) << c.step;
    EXPECT_EQ(kernel.halfWidth(), c.taps / 2) << c.step;
    EXPECT_EQ(kernel.rowLength(), c.rowLength) << c.step;
    EXPECT_FALSE(kernel.setup(3.0, c.step, c.channels)) << "same key, same table";
  }
}

TEST(ImageResamplerKernel, RowsSumToOneAndRepeatPerChannelAndAreCached)
{
  for (double step : {0.3, 1.0, 1.333, 2.0, 5.0}) {
    zan::CImageResampler::Kernel kernel;
    kernel.setup(3.0, step, 2);
    for (double fraction : {0.0, 0.0004, 0.25, 0.5, 0.7777, 0.9996, 1.0}) {
      const float* row = kernel.getWeights(fraction);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(kernel.getWeights(fraction), row);
      double sum = 0;
      for (int32_t t = 0; t < kernel.taps(); ++t) {
        EXPECT_EQ(row[2 * t], row[2 * t + 1]) << "tap " << t;
        sum += row[2 * t];
      }
      for (int32_t k = 2 * kernel.taps(); k < kernel.rowLength(); ++k)
        EXPECT_EQ(row[k], 0.0f);
      EXPECT_NEAR(sum, 1.0, kernel.taps() * 6e-8) << "step " << step << " fraction " << fraction;
    }
  }
  // Fractions within half a thousandth share a row; 1001 rows fill the cache.
  zan::CImageResampler::Kernel kernel;
  kernel.setup(3.0, 1.0, 1);
  EXPECT_EQ(kernel.getWeights(0.2504), kernel.getWeights(0.2496));
  for (int32_t i = 0; i <= 1000; ++i)
    ASSERT_NE(kernel.getWeights(i / 1000.0), nullptr) << i;
}

TEST(ImageResamplerKernel, WeightsMatchTheDirectFormula)
{
  zan::CImageResampler::Kernel kernel;
  kernel.setup(3.0, 2.0, 1);
  std::vector<float> row(size_t(kernel.rowLength()));
  kernel.computeWeights(row.data(), 0.375);
  // position v = 1 - fraction
  const AxisWeights expected = referenceWeights(10.625, 2.0, 3.0);
  for (int32_t t = 0; t < kernel.taps(); ++t)
    EXPECT_NEAR(row[size_t(t)], expected.weights[size_t(t)], 1e-6) << t;
}

TEST(ImageResamplerContrib, NegativeStepSamplesFromTheExactOrigin)
{
  zan::CImageResampler::Kernel kernel;
  kernel.setup(3.0, 0.5, 1);
  zan::CImageResampler::ContribList list;
  ASSERT_TRUE(list.build(10, 6, kernel, 0.25, false));
  EXPECT_EQ(list.leftExtension, 2);  // h - floor(0.25) - 1
  EXPECT_EQ(list.rightExtension, 0); // last position 2.75
  const double positions[] = {0.25, 0.75, 1.25, 1.75, 2.25, 2.75};
  for (int32_t k = 0; k < 6; ++k) {
    const double whole = std::floor(positions[k]);
    EXPECT_EQ(list.entries[k].weights, kernel.getWeights(positions[k] - whole)) << k;
    EXPECT_EQ(list.entries[k].tapIndex, int32_t(whole) - 2 + 2) << k;
  }

  // Through the whole call: a ramp far from its edges comes out linear.
  Bytes ramp(40);
  for (int32_t x = 0; x < 40; ++x)
    ramp[size_t(x)] = uint8_t(20 + 5 * x);
  Bytes out(60, 0);
  zan::CImageResampleParams params;
  params.xStep = -0.5;
  params.yStep = -1.0;
  params.xOrigin = 0.25;
  zan::CImageResampler state;
  ASSERT_EQ(state.resample(ramp.data(), 40, 1, out.data(), 60, 1, 1, &params), 1);
  for (int32_t k = 8; k < 60; ++k)
    EXPECT_NEAR(out[size_t(k)], 20 + 5 * (0.25 + 0.5 * k), 1.0) << k;
}

TEST(ImageResampler, OnePixelFillsTheDestination)
{
  for (int32_t c = 1; c <= 4; ++c) {
    const uint8_t pixel[4] = {7, 130, 201, 255};
    Bytes out(size_t(9 * c), 0);
    zan::CImageResampler state;
    ASSERT_EQ(state.resample(pixel, 1, 1, out.data(), 3, 3, c, nullptr), 3);
    for (int32_t i = 0; i < 9 * c; ++i)
      EXPECT_EQ(out[size_t(i)], pixel[i % c]) << "channels " << c << " byte " << i;
  }
}

TEST(ImageResampler, ConstantImagesStayConstant)
{
  struct Case
  {
    int32_t sw, sh, dw, dh, c;
  };
  const Case cases[] = {{50, 40, 25, 20, 1}, {50, 40, 75, 60, 2}, {17, 33, 9, 41, 3}, {64, 64, 37, 23, 4},
                        {3, 200, 5, 100, 2}};
  for (const Case& k : cases) {
    const uint8_t value[4] = {0, 255, 77, 254};
    Bytes src(size_t(k.sw) * k.sh * k.c);
    for (size_t i = 0; i < src.size(); ++i)
      src[i] = value[i % size_t(k.c)];
    Bytes out(size_t(k.dw) * k.dh * k.c, 1);
    zan::CImageResampler state;
    ASSERT_EQ(state.resample(src.data(), k.sw, k.sh, out.data(), k.dw, k.dh, k.c, nullptr), k.dh);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], value[i % size_t(k.c)]) << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh << " at " << i;
  }
}

TEST(ImageResampler, OvershootAtAHardEdgeIsClamped)
{
  // Black then white: the lobes ring below 0 and above 255 around the edge.
  Bytes src(16 * 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x)
      src[size_t(y * 16 + x)] = x < 8 ? 0 : 255;
  Bytes out(48 * 4);
  zan::CImageResampler state;
  ASSERT_EQ(state.resample(src.data(), 16, 4, out.data(), 48, 4, 1, nullptr), 4);
  bool sawZero = false, sawFull = false;
  for (int32_t x = 0; x < 48; ++x) {
    const uint8_t v = out[size_t(x)];
    if (x < 22) {
      EXPECT_LE(v, 8) << x << ": undershoot wrapped";
    }
    if (x > 26) {
      EXPECT_GE(v, 247) << x << ": overshoot wrapped";
    }
    sawZero |= v == 0;
    sawFull |= v == 255;
  }
  EXPECT_TRUE(sawZero && sawFull);
}

TEST(ImageResampler, MatchesTheDoubleReferenceAcrossBandsAndStrides)
{
  struct Case
  {
    int32_t sw, sh, dw, dh, c;
    double xStep, yStep, xOrigin, yOrigin;
  };
  const Case cases[] = {
      {37, 29, 18, 14, 1, 0, 0, 0, 0},
      {37, 29, 60, 50, 2, 0, 0, 0, 0},
      {40, 30, 20, 15, 4, -2.0, -2.0, -0.5, -0.5}, // renditions' form: exact origin
      {21, 19, 30, 13, 3, -0.7, -1.5, 1.3, -2.2},
      // Several bands: the source alone passes the band budget.
      {2000, 1500, 1000, 750, 1, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    const int32_t sourceStride = k.sw * k.c + 3;
    const int32_t destStride = k.dw * k.c + 5;
    Bytes src = noise(size_t(sourceStride) * k.sh, uint32_t(k.sw * 7 + k.c));
    // Smooth the noise a little so that clamping does not hide the sums.
    for (size_t i = 0; i + 1 < src.size(); ++i)
      src[i] = uint8_t((src[i] + src[i + 1]) / 2);
    Bytes packed;
    for (int32_t y = 0; y < k.sh; ++y)
      packed.insert(packed.end(), src.begin() + y * sourceStride, src.begin() + y * sourceStride + k.sw * k.c);
    Bytes out(size_t(destStride) * k.dh, 0xAB);
    zan::CImageResampleParams params;
    params.sourceStride = sourceStride;
    params.destStride = destStride;
    params.xStep = k.xStep;
    params.yStep = k.yStep;
    params.xOrigin = k.xOrigin;
    params.yOrigin = k.yOrigin;
    zan::CImageResampler state;
    ASSERT_EQ(state.resample(src.data(), k.sw, k.sh, out.data(), k.dw, k.dh, k.c, &params), k.dh);

    double xStep = k.xStep, yStep = k.yStep, xOrigin = k.xOrigin, yOrigin = k.yOrigin;
    if (xStep == 0) {
      xStep = double(k.sw) / k.dw;
      xOrigin += -0.5 + 0.5 * xStep;
    }
    if (yStep == 0) {
      yStep = double(k.sh) / k.dh;
      yOrigin += -0.5 + 0.5 * yStep;
    }
    const Bytes expected =
        referenceResample(packed, k.sw, k.sh, k.dw, k.dh, k.c, std::fabs(xStep), std::fabs(yStep), xOrigin, yOrigin);
    int32_t worst = 0;
    for (int32_t y = 0; y < k.dh; ++y) {
      for (int32_t i = 0; i < k.dw * k.c; ++i)
        worst = std::max(worst, std::abs(int32_t(out[size_t(y * destStride + i)]) -
                                         int32_t(expected[size_t(y * k.dw * k.c + i)])));
      for (int32_t i = k.dw * k.c; i < destStride; ++i)
        ASSERT_EQ(out[size_t(y * destStride + i)], 0xAB) << "row padding written";
    }
    EXPECT_LE(worst, 1) << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh << " c " << k.c;
  }
}

TEST(ImageResampler, ReusesItsStateAndFollowsChangedSettings)
{
  const Bytes src = noise(30 * 20 * 2, 3);
  Bytes first(15 * 10 * 2), second(15 * 10 * 2), other(45 * 30 * 2);
  zan::CImageResampler state;
  ASSERT_EQ(state.resample(src.data(), 30, 20, first.data(), 15, 10, 2, nullptr), 10);
  const uint64_t blocks = zan::CMemPool::countLiveBlocks();
  ASSERT_EQ(state.resample(src.data(), 30, 20, second.data(), 15, 10, 2, nullptr), 10);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks) << "a repeated call allocates nothing";
  EXPECT_EQ(first, second);

  // Other steps, then back: each result as from a fresh state.
  zan::CImageResampleParams uneven;
  uneven.xStep = -2.0;
  uneven.yStep = -1.0;
  Bytes a(15 * 20 * 2), b(15 * 20 * 2);
  ASSERT_EQ(state.resample(src.data(), 30, 20, other.data(), 45, 30, 2, nullptr), 30);
  ASSERT_EQ(state.resample(src.data(), 30, 20, a.data(), 15, 20, 2, &uneven), 20);
  zan::CImageResampler fresh;
  ASSERT_EQ(fresh.resample(src.data(), 30, 20, b.data(), 15, 20, 2, &uneven), 20);
  EXPECT_EQ(a, b);
  uneven.xStep = -1.0;
  ASSERT_EQ(state.resample(src.data(), 30, 20, a.data(), 15, 20, 2, &uneven), 20);
  zan::CImageResampler fresh2;
  ASSERT_EQ(fresh2.resample(src.data(), 30, 20, b.data(), 15, 20, 2, &uneven), 20);
  EXPECT_EQ(a, b) << "the horizontal list follows the kernel it was built with";
}

TEST(ImageResampler, RefusedCallsLeaveTheDestinationAlone)
{
  const Bytes src(16 * 16 * 4, 200);
  Bytes dest(64, 0x5A);
  zan::CImageResampleParams narrow;
  narrow.radius = 1.5;
  zan::CImageResampleParams farOrigin;
  farOrigin.xOrigin = -1e12;
  zan::CImageResampleParams hugeStep;
  hugeStep.xStep = -1e9;
  zan::CImageResampleParams notANumber;
  notANumber.yOrigin = std::nan("");
  struct Case
  {
    const char* what;
    const uint8_t* source;
    int32_t sw, sh;
    uint8_t* dest;
    int32_t dw, dh, c;
    const zan::CImageResampleParams* params;
  };
  const Case cases[] = {
      {"radius 1.5", src.data(), 16, 16, dest.data(), 4, 4, 4, &narrow},
      {"null source", nullptr, 16, 16, dest.data(), 4, 4, 4, nullptr},
      {"null destination", src.data(), 16, 16, nullptr, 4, 4, 4, nullptr},
      {"source is destination", dest.data(), 4, 4, dest.data(), 4, 4, 4, nullptr},
      {"negative source", src.data(), -1, 16, dest.data(), 4, 4, 4, nullptr},
      {"empty destination", src.data(), 16, 16, dest.data(), 0, 4, 4, nullptr},
      {"five channels", src.data(), 4, 4, dest.data(), 2, 2, 5, nullptr},
      {"70000 x 70000 x 4 destination", src.data(), 16, 16, dest.data(), 70000, 70000, 4, nullptr},
      {"source beyond 2^31 bytes", src.data(), 46341, 46341, dest.data(), 4, 4, 1, nullptr},
      {"origin that extends the source past 2^31 bytes", src.data(), 16, 16, dest.data(), 4, 4, 4, &farOrigin},
      {"step whose kernel passes 2^31 bytes", src.data(), 16, 16, dest.data(), 4, 4, 4, &hugeStep},
      {"origin not a number", src.data(), 16, 16, dest.data(), 4, 4, 4, &notANumber},
  };
  for (const Case& k : cases) {
    zan::CImageResampler state;
    const uint64_t blocks = zan::CMemPool::countLiveBlocks();
    EXPECT_EQ(state.resample(k.source, k.sw, k.sh, k.dest, k.dw, k.dh, k.c, k.params), 0) << k.what;
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), blocks) << k.what << ": allocated";
    EXPECT_EQ(dest, Bytes(64, 0x5A)) << k.what << ": written";
  }
}

TEST(ImageResampler, AnEmptySourceZeroesTheDestinationRows)
{
  const uint8_t pixel = 9;
  Bytes dest(3 * 7, 0x5A);
  zan::CImageResampleParams params;
  params.destStride = 7;
  zan::CImageResampler state;
  EXPECT_EQ(state.resample(&pixel, 0, 5, dest.data(), 3, 3, 2, &params), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 0; i < 7; ++i)
      EXPECT_EQ(dest[size_t(y * 7 + i)], i < 6 ? 0 : 0x5A) << y << "," << i;
}

} // namespace
