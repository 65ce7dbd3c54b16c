// The windowed-sinc resampler against pixman's Lanczos-3 separable
// convolution scaling, in the same run: a 288 x 288 frame made for scale 2.0
// drawn at 1.0 (144 x 144) and 1.5 (216 x 216). Ours runs on two channels
// (shade and alpha, as the image sets hold) and on four; pixman has no
// two-channel format, so its reference is a8r8g8b8.
//
// Items are destination pixels. Target on one core: 40 Mpx/s for two
// channels at either scale.
//
// Renditions of every glyph of the regular text font at 1.5, made afresh
// each iteration: target below 10 ms an iteration.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageResampler.h"
#include "Sources/Other/Raster/Renditions.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kFrame = 288;

std::vector<uint8_t> frame(int32_t channels)
{
  std::vector<uint8_t> pixels(size_t(kFrame) * kFrame * size_t(channels));
  for (int32_t y = 0; y < kFrame; ++y)
    for (int32_t x = 0; x < kFrame; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        const double dx = x - 144.0, dy = y - 144.0;
        const double v = 127.5 + 127.5 * std::sin(std::sqrt(dx * dx + dy * dy) * 0.15 + c);
        pixels[size_t((y * kFrame + x) * channels + c)] = uint8_t(v);
      }
  return pixels;
}

// As the renditions call it: exact steps and origins.
void BM_Resample(benchmark::State& state)
{
  const int32_t channels = int32_t(state.range(0));
  const double scale = double(state.range(1)) / 100;
  const double step = 2.0 / scale;
  const int32_t size = int32_t(std::ceil(kFrame / step));
  const std::vector<uint8_t> source = frame(channels);
  std::vector<uint8_t> dest(size_t(size) * size * size_t(channels));
  zan::CImageResampleParams params;
  params.xStep = params.yStep = -step;
  params.xOrigin = params.yOrigin = step * 0.5 - 0.5;
  zan::CImageResampler resampler;
  for (auto _ : state) {
    benchmark::DoNotOptimize(resampler.resample(source.data(), kFrame, kFrame, dest.data(), size, size, channels, &params));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * size * size);
}
BENCHMARK(BM_Resample)->ArgNames({"channels", "scale%"})->Args({2, 100})->Args({2, 150})->Args({4, 100})->Args({4, 150});

void BM_PixmanLanczos3(benchmark::State& state)
{
  const double scale = double(state.range(0)) / 100;
  const double step = 2.0 / scale;
  const int32_t size = int32_t(std::ceil(kFrame / step));
  std::vector<uint8_t> source = frame(4);
  std::vector<uint8_t> dest(size_t(size) * size * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrame, kFrame,
                                                 reinterpret_cast<uint32_t*>(source.data()), kFrame * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, reinterpret_cast<uint32_t*>(dest.data()),
                                                 size * 4);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(step), pixman_double_to_fixed(step));
  pixman_image_set_transform(src, &transform);
  int count = 0;
  pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(step), pixman_double_to_fixed(step), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, 4, 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, count);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size, size);
    benchmark::ClobberMemory();
  }
  free(filter);
  pixman_image_unref(dst);
  pixman_image_unref(src);
  state.SetItemsProcessed(int64_t(state.iterations()) * size * size);
}
BENCHMARK(BM_PixmanLanczos3)->ArgNames({"scale%"})->Arg(100)->Arg(150);

void BM_FontRenditions(benchmark::State& state)
{
  FILE* file = std::fopen(ZAN_FONT_DIR "/base.fnt", "rb");
  if (!file) {
    state.SkipWithError("base.fnt missing");
    return;
  }
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(file)) != EOF;)
    bytes.push_back(uint8_t(c));
  std::fclose(file);
  zan::CByteBuffer buffer;
  buffer.setSize(uint32_t(bytes.size()));
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  zan::CFont font;
  if (zan::CError* e = font.loadFromMemory(buffer)) {
    zan::CError::destroy(e);
    state.SkipWithError("base.fnt unreadable");
    return;
  }
  std::vector<zan::CImageLayer*> glyphs;
  for (int32_t slot = 0; slot < font.getImageCount(); ++slot)
    if (zan::CImage* image = font.getImage(slot))
      glyphs.push_back(&image->layers[0]);
  for (auto _ : state) {
    state.PauseTiming();
    for (zan::CImageLayer* glyph : glyphs)
      glyph->renditions.clear();
    state.ResumeTiming();
    for (zan::CImageLayer* glyph : glyphs)
      benchmark::DoNotOptimize(glyph->getRendition(1.5));
  }
  state.counters["glyphs"] = double(glyphs.size());
  zan::teardownRenditionStates();
}
BENCHMARK(BM_FontRenditions)->Unit(benchmark::kMillisecond);

} // namespace
