// The bitmap primitives against pixman doing the same work on the same pixel
// layout (a8b8g8r8: bytes red, green, blue, fourth), in the same run: fills,
// copies and blends of one 240 x 144 tile, then a repaint of every tile of an
// 858 x 168 window at pixel scale 1 (8 tiles) and 2 (24 tiles), one opaque
// fill, three translucent fills and one blend per tile, on 2 worker threads.
// The repaint should stay under 2 ms at each scale.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zan::CColor;
using zan::CIntRect;
using zan::CLinearBitmap;

constexpr int32_t kTileWidth = 240;
constexpr int32_t kTileHeight = 144;
constexpr int kThreads = 2;
// 240 × 144 = 34560 pixels per tile, the items count of the whole-tile benchmarks.
constexpr int64_t kTilePixels = int64_t(kTileWidth) * kTileHeight;
const CIntRect kWholeTile{0, 0, kTileWidth, kTileHeight};
// The tile inset by 8 pixels on each side: 224 × 128 = 28672 pixels.
const CIntRect kInner{8, 8, kTileWidth - 16, kTileHeight - 16};

// --- our side -------------------------------------------------------------------

struct Palette
{
  CColor slate;
  CColor orange;
  CColor teal;
  Palette()
  {
    slate.setLinear(60, 70, 90);
    orange.setLinear(255, 128, 0);
    teal.setLinear(0, 160, 150);
  }
};

// The resize error is destroyed without a check. Each pixel is red x + seed, green y·3, blue x xor
// y, alpha 255, all wrapping in a byte: at x 10, y 100, seed 1 that is 11, 44 (300 − 256), 110.
void newTile(CLinearBitmap& tile, uint8_t seed)
{
  zan::CError::destroy(tile.resize(kTileWidth, kTileHeight, false));
  for (int32_t y = 0; y < kTileHeight; ++y)
    for (int32_t x = 0; x < kTileWidth; ++x)
      tile.row(y)[x] = zan::CPixel{uint8_t(x + seed), uint8_t(y * 3), uint8_t(x ^ y), 255};
}

void paintTile(CLinearBitmap& tile, const CLinearBitmap& source, const Palette& colors)
{
  // The opaque whole-tile fill comes first, so each repeated paint starts from the same contents.
  tile.fillRect(kWholeTile, colors.slate, 255, 1.0);
  tile.fillRect(CIntRect{10, 10, 200, 60}, colors.orange, 255, 0.5);
  tile.fillRect(CIntRect{30, 40, 180, 90}, colors.teal, 200, 0.25);
  tile.fillRect(CIntRect{0, 100, 240, 44}, colors.slate, 128, 0.75);
  tile.blendRect(source, CIntRect{20, 20, 200, 100}, 0.4);
}

// --- pixman's side ------------------------------------------------------------------

struct PixmanTile
{
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  // Fills the same pattern as newTile. The image points into bits with a stride of kTileWidth · 4
  // bytes, so bits must outlive the image.
  explicit PixmanTile(uint8_t seed) : bits(size_t(kTileWidth) * kTileHeight)
  {
    for (int32_t y = 0; y < kTileHeight; ++y)
      for (int32_t x = 0; x < kTileWidth; ++x)
        bits[size_t(y) * kTileWidth + x] = zan::CPixel{uint8_t(x + seed), uint8_t(y * 3), uint8_t(x ^ y), 255}.word();
    image = pixman_image_create_bits(PIXMAN_a8b8g8r8, kTileWidth, kTileHeight, bits.data(), kTileWidth * 4);
  }
  ~PixmanTile() { pixman_image_unref(image); }
  // A copy would share the image pointer and unref it twice.
  PixmanTile(const PixmanTile&) = delete;
  PixmanTile& operator=(const PixmanTile&) = delete;
};

// Premultiplied, as OVER wants it: the same result as our blend toward the
// colour at that opacity.
pixman_color_t pixmanColor(int r, int g, int b, double opacity)
{
  // 257 widens an 8-bit channel to 16 bits (255 · 257 = 65535), and the opacity factor
  // premultiplies it: 128 at 0.5 gives 16448.
  const auto channel = [opacity](int v) { return uint16_t(v * 257 * opacity); };
  return pixman_color_t{channel(r), channel(g), channel(b), uint16_t(65535 * opacity)};
}

void pixmanFill(pixman_image_t* image, pixman_op_t op, const pixman_color_t& color, const CIntRect& r)
{
  // Pixman boxes hold corners, not sizes: {10, 10, 200, 60} becomes 10, 10, 210, 70.
  const pixman_box32_t box{r.x, r.y, r.x + r.width, r.y + r.height};
  pixman_image_fill_boxes(op, image, &color, 1, &box);
}

struct PixmanPalette
{
  pixman_color_t slate = pixmanColor(60, 70, 90, 1.0);
  pixman_color_t orangeHalf = pixmanColor(255, 128, 0, 0.5);
  // These channels equal our teal scaled by 200/255 (160 · 200/255 ≈ 125, 150 · 200/255 ≈ 118).
  // slateShade is slate scaled by 128/255 in the same way.
  pixman_color_t tealQuarter = pixmanColor(0, 125, 118, 0.25);
  pixman_color_t slateShade = pixmanColor(30, 35, 45, 0.75);
  pixman_image_t* blendMask;
  PixmanPalette()
  {
    const pixman_color_t alpha = pixmanColor(0, 0, 0, 0.4);
    // A solid mask with alpha 0.4 scales the source by 0.4 under OVER, matching blendRect's 0.4.
    blendMask = pixman_image_create_solid_fill(&alpha);
  }
  ~PixmanPalette() { pixman_image_unref(blendMask); }
};

void pixmanPaintTile(pixman_image_t* tile, pixman_image_t* source, const PixmanPalette& colors)
{
  // SRC replaces the pixels for the opaque fill, and OVER blends the translucent ones.
  pixmanFill(tile, PIXMAN_OP_SRC, colors.slate, kWholeTile);
  pixmanFill(tile, PIXMAN_OP_OVER, colors.orangeHalf, CIntRect{10, 10, 200, 60});
  pixmanFill(tile, PIXMAN_OP_OVER, colors.tealQuarter, CIntRect{30, 40, 180, 90});
  pixmanFill(tile, PIXMAN_OP_OVER, colors.slateShade, CIntRect{0, 100, 240, 44});
  // Source, mask and destination origins are 20,20, 0,0 and 20,20 over 200 × 100, the same
  // rectangle as blendRect's.
  pixman_image_composite32(PIXMAN_OP_OVER, source, colors.blendMask, tile, 20, 20, 0, 0, 20, 20, 200, 100);
}

// --- one tile -------------------------------------------------------------------------

template <class Work>
void perTile(benchmark::State& state, int64_t pixels, Work work)
{
  for (auto _ : state) {
    work();
    // The clobber after each call keeps the writes to the tile from being dropped. Items are
    // iterations times pixels, so the rate is pixels per second.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// Argument: the opacity in percent (100 stores, below blends).
void fillTile(benchmark::State& state)
{
  Palette colors;
  CLinearBitmap tile;
  newTile(tile, 0);
  // Argument 100 gives 1.0 and 50 gives 0.5.
  const double opacity = double(state.range(0)) / 100;
  perTile(state, kTilePixels, [&] { tile.fillRect(kWholeTile, colors.orange, 255, opacity); });
}

void pixmanFillTile(benchmark::State& state)
{
  PixmanTile tile(0);
  const bool opaque = state.range(0) == 100;
  const pixman_color_t orange = pixmanColor(255, 128, 0, double(state.range(0)) / 100);
  perTile(state, kTilePixels,
          [&] { pixmanFill(tile.image, opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, orange, kWholeTile); });
}

void copyTile(benchmark::State& state)
{
  CLinearBitmap source;
  CLinearBitmap tile;
  newTile(source, 1);
  newTile(tile, 0);
  perTile(state, int64_t(kInner.width) * kInner.height, [&] { tile.copyRect(source, kInner); });
}

void pixmanCopyTile(benchmark::State& state)
{
  PixmanTile source(1);
  PixmanTile tile(0);
  perTile(state, int64_t(kInner.width) * kInner.height, [&] {
    // SRC with no mask, at the same rectangle in source and destination, does the work of
    // copyRect.
    pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, tile.image, kInner.x, kInner.y, 0, 0, kInner.x,
                             kInner.y, kInner.width, kInner.height);
  });
}

void blendTile(benchmark::State& state)
{
  CLinearBitmap source;
  CLinearBitmap tile;
  newTile(source, 1);
  newTile(tile, 0);
  perTile(state, kTilePixels, [&] { tile.blendRect(source, kWholeTile, 0.4); });
}

void pixmanBlendTile(benchmark::State& state)
{
  PixmanTile source(1);
  PixmanTile tile(0);
  PixmanPalette colors;
  perTile(state, kTilePixels, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, source.image, colors.blendMask, tile.image, 0, 0, 0, 0, 0, 0, kTileWidth,
                             kTileHeight);
  });
}

// --- the window repaint ------------------------------------------------------------------

// Every kThreads-th tile from first on, as the renderer hands tiles to workers.
class RepaintJob : public zan::CWorkerThread
{
public:
  using Paint = void (*)(void* tiles, int index);
  // Paints tiles first, first + kThreads, ... below count. With 8 tiles, worker 0 takes 0, 2, 4, 6
  // and worker 1 takes 1, 3, 5, 7, so no tile is painted by two threads.
  RepaintJob(Paint paint, void* tiles, int first, int count)
      : mPaint(paint), mTiles(tiles), mFirst(first), mCount(count)
  {
  }
  zan::CError* run() override
  {
    for (int i = mFirst; i < mCount; i += kThreads)
      mPaint(mTiles, i);
    return nullptr;
  }

private:
  Paint mPaint;
  void* mTiles;
  int mFirst;
  int mCount;
};

// Window tiles at a pixel scale: 858 x 168 points.
int tileCount(int scale)
{
  // Ceiling division in each direction. At scale 1: 858/240 → 4 columns, 168/144 → 2 rows, 8
  // tiles. At scale 2: 1716/240 → 8, 336/144 → 3, 24 tiles.
  const int width = 858 * scale;
  const int height = 168 * scale;
  return ((width + kTileWidth - 1) / kTileWidth) * ((height + kTileHeight - 1) / kTileHeight);
}

bool repaintOnWorkers(benchmark::State& state, RepaintJob::Paint paint, void* tiles, int count)
{
  // A new pool is made on every call, so each timed repaint includes starting its threads.
  zan::CWorkerThreadPool pool;
  for (int t = 0; t < kThreads; ++t)
    if (zan::CError* e = pool.runJob(new RepaintJob(paint, tiles, t, count))) {
      zan::CError::destroy(e);
      // The skip ends the run, and the false return makes the caller leave its loop.
      state.SkipWithError("a worker thread could not start");
      return false;
    }
  pool.startAll();
  // The error from waitAll is destroyed without a check.
  zan::CError::destroy(pool.waitAll(true));
  return true;
}

struct OurWindow
{
  Palette colors;
  CLinearBitmap source;
  std::vector<std::unique_ptr<CLinearBitmap>> tiles;
  explicit OurWindow(int count)
  {
    newTile(source, 1);
    for (int i = 0; i < count; ++i) {
      tiles.push_back(std::make_unique<CLinearBitmap>());
      newTile(*tiles.back(), uint8_t(i));
    }
  }
  // Static with a void pointer so it fits RepaintJob::Paint; the pointer is cast back to the
  // window.
  static void paint(void* window, int index)
  {
    OurWindow& w = *static_cast<OurWindow*>(window);
    paintTile(*w.tiles[size_t(index)], w.source, w.colors);
  }
};

struct PixmanWindow
{
  PixmanPalette colors;
  PixmanTile source{1};
  std::vector<std::unique_ptr<PixmanTile>> tiles;
  explicit PixmanWindow(int count)
  {
    for (int i = 0; i < count; ++i)
      tiles.push_back(std::make_unique<PixmanTile>(uint8_t(i)));
  }
  static void paint(void* window, int index)
  {
    PixmanWindow& w = *static_cast<PixmanWindow*>(window);
    pixmanPaintTile(w.tiles[size_t(index)]->image, w.source.image, w.colors);
  }
};

void repaintWindow(benchmark::State& state)
{
  const int count = tileCount(int(state.range(0)));
  OurWindow window(count);
  for (auto _ : state)
    if (!repaintOnWorkers(state, &OurWindow::paint, &window, count))
      return;
  state.counters["tiles"] = count;
}

void pixmanRepaintWindow(benchmark::State& state)
{
  const int count = tileCount(int(state.range(0)));
  PixmanWindow window(count);
  for (auto _ : state)
    if (!repaintOnWorkers(state, &PixmanWindow::paint, &window, count))
      return;
  state.counters["tiles"] = count;
}

BENCHMARK(fillTile)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanFillTile)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(copyTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanCopyTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(blendTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanBlendTile)->Unit(benchmark::kMicrosecond);
// Real time, because the painting runs on worker threads whose CPU time the main thread's clock
// would not count.
BENCHMARK(repaintWindow)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(pixmanRepaintWindow)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
