// Curves of bench_raster: a response-like graph curve, one sample per pixel
// column, drawn over every 240 x 144 tile of an 858 x 168 window at pixel
// scale 1 (858 samples, 8 tiles) and 1716 x 336 at scale 2 (1,716 samples,
// 24 tiles), on one core, as the response graph draws it: the mode-1
// gradient fill under the curve, then the anti-aliased stroke. The whole
// window should take under 1 ms at scale 1 and 3 ms at scale 2. Reference in
// the same run: cairo's anti-aliased stroke of the same path, tile by tile.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Brush.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/LinearBitmap.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zan::CIntRect;
using zan::CLinearBitmap;

constexpr int32_t kTileWidth = 240;
constexpr int32_t kTileHeight = 144;
constexpr double kLineWidth = 2.0; // layout units; times the scale in pixels

struct Tile
{
  CIntRect area; // in window pixels
};

// Splits the window into tiles in row-major order, trimming the last column and row to what is
// left. At scale 1, 858 x 168 gives columns at x 0, 240, 480 and 720, the last 138 wide, and rows
// at y 0 and 144, the last 24 high: 8 tiles. At scale 2, 1716 x 336 gives 8 columns (the last 36
// wide) by 3 rows (the last 48 high): 24 tiles.
std::vector<Tile> windowTiles(int32_t width, int32_t height)
{
  std::vector<Tile> tiles;
  for (int32_t y = 0; y < height; y += kTileHeight)
    for (int32_t x = 0; x < width; x += kTileWidth)
      tiles.push_back(Tile{CIntRect{x, y, std::min(kTileWidth, width - x), std::min(kTileHeight, height - y)}});
  return tiles;
}

// A level with a peak, a dip and a shelf over the window's height.
std::vector<zan::CCurvePoint> responseCurve(int32_t width, int32_t height)
{
  // A peak of 1 at its centre that falls to 0.5 one spread away and towards 0 further out.
  const auto bump = [](double x, double centre, double spread) {
    const double u = (x - centre) / spread;
    return 1 / (1 + u * u);
  };
  std::vector<zan::CCurvePoint> points;
  for (int32_t i = 0; i < width; ++i) {
    const double x = double(i) / width;
    // Example at x = 0.2: the dip term is -0.3, the peak term about +0.009 and the shelf term
    // about -0.011, so the level is about 0.198, or y of about 33.2 at height 168.
    const double level = 0.5 - 0.3 * bump(x, 0.2, 0.05) + 0.25 * bump(x, 0.62, 0.08) - 0.15 * bump(x, 0.9, 0.2);
    // One point per pixel column with an integer x. Only y is fractional.
    points.push_back(zan::CCurvePoint{double(i), level * height});
  }
  return points;
}

struct CurveWindow
{
  int32_t width;
  int32_t height;
  double scale;
  std::vector<Tile> tiles;
  std::vector<zan::CCurvePoint> curve;

  // The initialisers run in declaration order, so width and height are set before tiles and curve
  // are built from them. Reordering the members would hand those two builders unset sizes.
  explicit CurveWindow(int32_t pixelScale)
      : width(858 * pixelScale), height(168 * pixelScale), scale(pixelScale),
        tiles(windowTiles(width, height)), curve(responseCurve(width, height))
  {
  }
};

// --- ours -----------------------------------------------------------------------

struct OurCurves
{
  CurveWindow window;
  zan::CColor teal;
  zan::CColor white;
  zan::CBrush pen;
  std::vector<std::unique_ptr<CLinearBitmap>> bitmaps;
  zan::CCurveInfo fill;
  zan::CCurveInfo stroke;

  explicit OurCurves(int32_t pixelScale) : window(pixelScale)
  {
    teal.setLinear(0, 160, 150);
    white.setLinear(255, 255, 255);
    // The pen's width is the line width in pixels: 2 at scale 1, 4 at scale 2.
    pen.build(4, kLineWidth * window.scale);
    for (size_t i = 0; i < window.tiles.size(); ++i) {
      bitmaps.push_back(std::make_unique<CLinearBitmap>());
      // Every bitmap is a full 240 x 144, even for a trimmed edge tile. The per-tile clip in paint
      // limits drawing to the tile's real area. The error resize returns is destroyed without
      // being checked.
      zan::CError::destroy(bitmaps.back()->resize(kTileWidth, kTileHeight, true));
    }
    // The routines are chosen once here, outside the timed loop, from the window width and the
    // drawing flags.
    fill.routine = zan::CCurveInfo::chooseRoutine(window.width, true, true, true, nullptr);
    fill.points = window.curve.data();
    fill.count = int32_t(window.curve.size());
    fill.color = &teal;
    fill.opacity = 0.6;
    fill.areaTop = 0;
    // The fill area spans the whole window height, not one tile's, so the gradient lines up across
    // tile rows.
    fill.areaHeight = window.height;
    fill.mode = 1;
    fill.g1 = 1.0;
    fill.g2 = 0.3;
    fill.g3 = 0.5;
    stroke.routine = zan::CCurveInfo::chooseRoutine(window.width, false, true, false, &pen);
    stroke.points = window.curve.data();
    // Stroke and fill read the same point array, owned by window.curve. It must not be resized
    // while either record is in use.
    stroke.count = fill.count;
    stroke.color = &white;
    stroke.pen = &pen;
  }

  void paint(bool withFill)
  {
    for (size_t i = 0; i < window.tiles.size(); ++i) {
      const CIntRect& area = window.tiles[i].area;
      CLinearBitmap& bitmap = *bitmaps[i];
      // The clip is in tile coordinates, and the offsets move window coordinates into them. For
      // example, in the tile at (240, 144), the window point (250, 150) lands at (10, 6).
      const CIntRect clip{0, 0, area.width, area.height};
      // With withFill false, only the stroke is drawn, which matches cairo's side of the
      // comparison.
      if (withFill)
        fill.draw(bitmap, -area.x, -area.y, clip);
      stroke.draw(bitmap, -area.x, -area.y, clip);
    }
  }
};

// --- cairo ----------------------------------------------------------------------

struct CairoCurves
{
  CurveWindow window;
  std::vector<cairo_surface_t*> surfaces;
  std::vector<cairo_t*> contexts;

  explicit CairoCurves(int32_t pixelScale) : window(pixelScale)
  {
    for (size_t i = 0; i < window.tiles.size(); ++i) {
      // One surface and context per tile, with the stroke settings set once at setup so that only
      // path building and stroking are timed.
      surfaces.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTileWidth, kTileHeight));
      cairo_t* cr = cairo_create(surfaces.back());
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      cairo_set_line_width(cr, kLineWidth * window.scale);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_source_rgba(cr, 1, 1, 1, 1);
      contexts.push_back(cr);
    }
  }
  ~CairoCurves()
  {
    // Contexts are destroyed before the surfaces they draw to.
    for (cairo_t* cr : contexts)
      cairo_destroy(cr);
    for (cairo_surface_t* s : surfaces)
      cairo_surface_destroy(s);
  }
  CairoCurves(const CairoCurves&) = delete;
  CairoCurves& operator=(const CairoCurves&) = delete;

  void paint()
  {
    for (size_t i = 0; i < window.tiles.size(); ++i) {
      const CIntRect& area = window.tiles[i].area;
      cairo_t* cr = contexts[i];
      // Save and restore undo the clip and translation after each tile. Without them, the
      // translations would build up across iterations.
      cairo_save(cr);
      // The clip is set before the translation, so it stays in tile coordinates.
      cairo_rectangle(cr, 0, 0, area.width, area.height);
      cairo_clip(cr);
      cairo_translate(cr, -area.x, -area.y);
      // Pixel centres, as our integer points are.
      cairo_move_to(cr, window.curve[0].x + 0.5, window.curve[0].y + 0.5);
      for (size_t p = 1; p < window.curve.size(); ++p)
        cairo_line_to(cr, window.curve[p].x + 0.5, window.curve[p].y + 0.5);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    cairo_surface_flush(surfaces.back());
  }
};

// Argument: the pixel scale.
void curveWindow(benchmark::State& state)
{
  OurCurves curves(int32_t(state.range(0)));
  for (auto _ : state) {
    curves.paint(true);
    benchmark::ClobberMemory();
  }
  // Reports the tile count, 8 at scale 1 and 24 at scale 2, so per-tile cost can be derived from
  // the time.
  state.counters["tiles"] = double(curves.window.tiles.size());
}

void curveStrokeWindow(benchmark::State& state)
{
  OurCurves curves(int32_t(state.range(0)));
  for (auto _ : state) {
    curves.paint(false);
    benchmark::ClobberMemory();
  }
  state.counters["tiles"] = double(curves.window.tiles.size());
}

void cairoCurveStrokeWindow(benchmark::State& state)
{
  CairoCurves curves(int32_t(state.range(0)));
  for (auto _ : state) {
    curves.paint();
    benchmark::ClobberMemory();
  }
  state.counters["tiles"] = double(curves.window.tiles.size());
}

// The argument is the pixel scale passed to the window constructors.
BENCHMARK(curveWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(curveStrokeWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(cairoCurveStrokeWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
