// zan_imagesetgen OUT_DIR NAME...
//
// Draws the product's image sets and writes each as OUT_DIR/NAME.is in the
// image-set data-set form. Every picture is drawn here, procedurally: layers
// of two bytes a pixel (a shade of the colour the layer's colour slot names,
// and an alpha), raw, made for scale 2.0; renditions make every other scale.
// Shade 255 is the view's colour itself, lower shades are darker.
//
// kImageSets below is the one list of the 24 sets in the order of the
// module's resource table, each with its drawing function. The names given
// must be in that order (the build embeds them in the order it names them),
// so a list that strays from the table fails here. The sizes of the images
// views read come from the contract, tools/ImageSetContract.h. Each set's
// size and the total go to the standard output.
//
// The output depends on nothing but this file: two runs write the same bytes.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "tools/ImageSetContract.h"
#include "tools/common/FileNameBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kLayerScale = 2.0;

bool fail(const std::string& what)
{
  std::fprintf(stderr, "zan_imagesetgen: %s\n", what.c_str());
  return false;
}

// Drawing ----------------------------------------------------------------------------------

// What a shape gives at one sample point: its coverage there (0..1) and the
// shade it paints.
struct Sample
{
  double alpha;
  double shade;
};

// A picture in pixels at the layer scale: per pixel a shade (0..255) and an
// alpha (0..1).
class Canvas
{
public:
  Canvas(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mShade(size_t(width) * size_t(height), 0.0),
      mAlpha(size_t(width) * size_t(height), 0.0)
  {
  }

  int32_t width() const { return mWidth; }
  int32_t height() const { return mHeight; }

  // Every pixel from the shape, sampled on a 4 x 4 grid inside it: the
  // alpha is the mean coverage, the shade the coverage-weighted mean.
  template <class Shape>
  void paint(const Shape& shape)
  {
    constexpr int32_t kGrid = 4;
    for (int32_t y = 0; y < mHeight; ++y)
      for (int32_t x = 0; x < mWidth; ++x) {
        double covered = 0.0;
        double shaded = 0.0;
        for (int32_t sy = 0; sy < kGrid; ++sy)
          for (int32_t sx = 0; sx < kGrid; ++sx) {
            const Sample s = shape(x + (sx + 0.5) / kGrid, y + (sy + 0.5) / kGrid);
            covered += s.alpha;
            shaded += s.alpha * s.shade;
          }
        const size_t i = size_t(y) * size_t(mWidth) + size_t(x);
        mAlpha[i] = covered / (kGrid * kGrid);
        mShade[i] = covered > 0.0 ? shaded / covered : 0.0;
      }
  }

  // The two-byte pixels (shade, alpha) of a part of the picture; a pixel
  // with no alpha gets shade 0.
  std::vector<uint8_t> pixels(int32_t x0, int32_t y0, int32_t w, int32_t h) const
  {
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * size_t(h) * 2);
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) {
        const size_t i = size_t(y) * size_t(mWidth) + size_t(x);
        const uint8_t alpha = toByte(mAlpha[i] * 255.0);
        out.push_back(alpha == 0 ? 0 : toByte(mShade[i]));
        out.push_back(alpha);
      }
    return out;
  }

private:
  static uint8_t toByte(double v) { return uint8_t(std::min(255.0, std::max(0.0, std::floor(v + 0.5)))); }

  int32_t mWidth;
  int32_t mHeight;
  std::vector<double> mShade;
  std::vector<double> mAlpha;
};

// Distance from (x, y) to the rounded rectangle [x0, x1) x [y0, y1) of
// corner radius r: positive outside, at most 0 inside.
double roundedRectDistance(double x, double y, double x0, double y0, double x1, double y1, double r)
{
  const double cx = std::min(std::max(x, x0 + r), x1 - r);
  const double cy = std::min(std::max(y, y0 + r), y1 - r);
  return std::hypot(x - cx, y - cy) - r;
}

// One image of one raw two-byte layer at the layer scale, coloured by the
// view's colour slot 0; shade is the layer's representative shade.
zan::CImage* makeImage(const Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t shade)
{
  const std::vector<uint8_t> pixels = canvas.pixels(x, y, w, h);
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(0, w, h, 0, 0, 0, 0, 0, 2, shade, pixels.data(), 16, kLayerScale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

// The whole canvas as one image whose pixel area starts at (offsetX,
// offsetY) from the drawing point.
zan::CImage* makePlacedImage(const Canvas& canvas, int32_t offsetX, int32_t offsetY, int32_t shade)
{
  const int32_t w = canvas.width();
  const int32_t h = canvas.height();
  const std::vector<uint8_t> pixels = canvas.pixels(0, 0, w, h);
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(0, w, h, offsetX, offsetY, 0, 0, 0, 2, shade, pixels.data(), 16, kLayerScale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

// The same, its drawing point at the image's centre: the image is drawn
// centred on the position a view gives.
zan::CImage* makeCentredImage(const Canvas& canvas, int32_t shade)
{
  return makePlacedImage(canvas, -(canvas.width() / 2), -(canvas.height() / 2), shade);
}

bool store(zan::CImageSet& set, uint32_t slot, zan::CImage* image)
{
  if (zan::CError* e = set.setImage(slot, image)) {
    zan::CError::print(e);
    zan::CError::destroy(e);
    return fail("cannot store image " + std::to_string(slot));
  }
  return true;
}

// The nine pieces of a frame cut from one picture of it: corners of corner
// pixels a side, edges and centre edge pixels long (long edges blit fewer
// times). Numbered as the frame reads them:
//
//   6 3 7
//   1 8 2
//   4 0 5
//
// fillShade is the shade of image 5's layer, the frame's flat fill, and
// also every other piece's representative shade. The main sequence is the
// range of the empty name, slots 0 to 8; a button's other looks are
// further ranges of nine (firstSlot, rangeName).
bool addFramePieces(zan::CImageSet& set, const Canvas& canvas, int32_t corner, int32_t edge, int32_t fillShade,
                    uint32_t firstSlot = 0, const char* rangeName = "")
{
  static const uint32_t kNumbers[3][3] = {{6, 3, 7}, {1, 8, 2}, {4, 0, 5}};
  const int32_t starts[3] = {0, corner, corner + edge};
  const int32_t sizes[3] = {corner, edge, corner};
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column)
      if (!store(set, firstSlot + kNumbers[row][column],
                 makeImage(canvas, starts[column], starts[row], sizes[column], sizes[row], fillShade)))
        return false;
  zan::CImageRange& range = set.insertRange(zan::CString(rangeName));
  range.firstSlot = firstSlot;
  range.lastSlot = firstSlot + 8;
  return true;
}

// A framed rectangle filling a square picture of 2 x corner + edge pixels:
// outer corner radius, a border line of border pixels in borderShade, the
// inside in fillShade; transparent outside the rounded corners.
Canvas borderedFrame(int32_t corner, int32_t edge, double radius, double border, double borderShade,
                     double fillShade, bool filled)
{
  const int32_t size = 2 * corner + edge;
  Canvas canvas(size, size);
  const double inner = std::max(0.0, radius - border);
  canvas.paint([&](double x, double y) {
    if (roundedRectDistance(x, y, 0, 0, size, size, radius) > 0)
      return Sample{0.0, 0.0};
    if (roundedRectDistance(x, y, border, border, size - border, size - border, inner) > 0)
      return Sample{1.0, borderShade};
    return filled ? Sample{1.0, fillShade} : Sample{0.0, 0.0};
  });
  return canvas;
}

// The sets ---------------------------------------------------------------------------------

constexpr int32_t kEdge = 16; // 8 layout units

// "framex1": the panels. Corners of 6 units with a radius of 4, a border
// line of one unit a little darker than the panel (shade 150) and the
// panel's own colour inside (shade 255, also the flat fill).
bool drawFramex1(zan::CImageSet& set)
{
  const Canvas canvas = borderedFrame(12, kEdge, 8.0, 2.0, 150.0, 255.0, true);
  return addFramePieces(set, canvas, 12, kEdge, 255);
}

// "framex2": the inner border frames around groups inside a panel: a thin
// groove of one unit (shade 110) with corners of 4 units and a radius of 3,
// open inside (those frames have no centre); the flat fill, for a frame
// that asks for one anyway, is shade 230.
bool drawFramex2(zan::CImageSet& set)
{
  const Canvas canvas = borderedFrame(8, kEdge, 6.0, 2.0, 110.0, 230.0, false);
  return addFramePieces(set, canvas, 8, kEdge, 230);
}

// "popup": the status line and popup windows. Corners of 4 units with a
// radius of 3, a one-unit border (shade 120) and the colour itself inside
// (shade 255, the flat fill).
bool drawPopup(zan::CImageSet& set)
{
  const Canvas canvas = borderedFrame(8, kEdge, 6.0, 2.0, 120.0, 255.0, true);
  return addFramePieces(set, canvas, 8, kEdge, 255);
}

// "shadow": the drop shadows that buttons and windows carry. Corners of 8
// units; a solid rounded core (radius 2 units) 6 units in from every edge,
// around it the shadow fading to nothing over those 6 units (squared fall),
// all in the colour itself (shade 255): the colour's opacity makes it light
// or deep. The core is solid, so the flat fill of a shadow with a centre
// matches it.
bool drawShadow(zan::CImageSet& set)
{
  constexpr int32_t kCorner = 16;
  constexpr double kBlur = 12.0;
  const int32_t size = 2 * kCorner + kEdge;
  Canvas canvas(size, size);
  canvas.paint([&](double x, double y) {
    const double d = roundedRectDistance(x, y, kBlur, kBlur, size - kBlur, size - kBlur, 4.0);
    if (d <= 0)
      return Sample{1.0, 255.0};
    const double t = std::max(0.0, 1.0 - d / kBlur);
    return Sample{t * t, 255.0};
  });
  return addFramePieces(set, canvas, kCorner, kEdge, 255);
}

// The contract's row for an image (tools/ImageSetContract.h); a drawing
// that asks for a row the table lacks is a fault of this tool.
const imagesetcontract::Row& contract(const char* set, const char* range, int32_t index)
{
  for (const imagesetcontract::Row& row : imagesetcontract::kRows)
    if (std::strcmp(row.set, set) == 0 && std::strcmp(row.range, range) == 0 && row.index == index)
      return row;
  std::fprintf(stderr, "zan_imagesetgen: no contract row for %s/%s/%d\n", set, range, int(index));
  std::abort();
}

// A canvas of the contract's size for an image.
Canvas contractCanvas(const char* set, const char* range, int32_t index)
{
  const imagesetcontract::Row& row = contract(set, range, index);
  return Canvas(row.width, row.height);
}

// A soft-edged coverage: 1 where the distance is at most -0.5 pixel, 0 from
// 0.5 on.
double cover(double distance)
{
  return std::min(1.0, std::max(0.0, 0.5 - distance));
}

// Marker and overlay outlines round (cx, cy): a circle, a square with
// rounded corners and a diamond, as a distance from the outline of
// "radius" (half the side for the square and the diamond).
enum class Outline
{
  kCircle,
  kSquare,
  kDiamond
};

double outlineDistance(Outline shape, double dx, double dy, double radius)
{
  switch (shape) {
  case Outline::kCircle:
    return std::hypot(dx, dy) - radius;
  case Outline::kSquare:
    return roundedRectDistance(dx, dy, -radius, -radius, radius, radius, radius * 0.3);
  case Outline::kDiamond:
    return (std::fabs(dx) + std::fabs(dy) - radius) / std::sqrt(2.0);
  }
  return 0.0;
}

// A filled marker: the shape in the colour (shade 255) inside a rim of two
// pixels (shade 150); hollow leaves a hole of holeRadius with a dot in it.
Canvas surfaceMarker(const Canvas& size, Outline shape, double radius, double holeRadius)
{
  Canvas c = size;
  const double cx = c.width() * 0.5;
  const double cy = c.height() * 0.5;
  c.paint([&](double x, double y) {
    const double d = outlineDistance(shape, x - cx, y - cy, radius);
    if (d > 0.5)
      return Sample{0.0, 0.0};
    if (holeRadius > 0.0) {
      const double r = std::hypot(x - cx, y - cy);
      if (r < holeRadius && r > 2.0)
        return Sample{0.0, 0.0};
    }
    return Sample{cover(d), d > -2.0 ? 150.0 : 255.0};
  });
  return c;
}

// An overlay outline: a line of `thickness` pixels along the shape, dashed
// into `dashes` pieces round it when dashes > 0, with short ticks outwards
// at the four compass points when ticks is set.
Canvas surfaceOverlay(const Canvas& size, Outline shape, double radius, double thickness, int32_t dashes, bool ticks)
{
  Canvas c = size;
  const double cx = c.width() * 0.5;
  const double cy = c.height() * 0.5;
  c.paint([&](double x, double y) {
    const double dx = x - cx;
    const double dy = y - cy;
    double a = cover(std::fabs(outlineDistance(shape, dx, dy, radius)) - thickness * 0.5);
    if (dashes > 0) {
      const double turn = (std::atan2(dy, dx) / (2.0 * 3.141592653589793) + 1.0) * dashes;
      if (turn - std::floor(turn) > 0.6)
        a = 0.0;
    }
    if (ticks) {
      const double along = std::max(std::fabs(dx), std::fabs(dy));
      const double across = std::min(std::fabs(dx), std::fabs(dy));
      if (along > radius && across < 1.0)
        a = std::max(a, cover(along - (c.width() * 0.5 - 0.5)));
    }
    return Sample{a, 255.0};
  });
  return c;
}

// "csurface": the control surface's pictures and the simple slider's.
//
// The surface reads indices, no range. Markers: 0 a point (a disc of 9
// pixels' radius, a darker rim), 300 the point while band hiding shows it
// (a ring round a dot), 400 an end point of a simple-xy layer (a rounded
// square), 30 an anchor (a diamond). Overlays in the selection line's
// colour: 10 a selected point (a thin circle), 20 the read-out point (a
// thicker circle with ticks), 40 a selected anchor and 70 the read-out
// anchor (diamonds); +300 dashes them while band hiding is on, +400 squares
// them for end points. 50 and 60 the selection area's border, dashes tiled
// along x and along y. Sliders, vertical from 100 and horizontal from 200:
// the knob (a capsule across the track with a grip line), the selected knob
// (the same, a dark bold rim), the track's far end, body and near end (a
// bar of 6 pixels with round ends; the body runs from the far end's point
// and the surface clips it between the ends) and the knob's soft shadow,
// two pixels lower. The knobs' half sizes are the plot's insets.
//
// The range "HSlider" (slots 500-505), each image centred: a round thumb of
// 12 units (its colour, a darker rim), the pushed thumb a little darker,
// the pit as a bar of 3 units with round start and end caps of 4 units and
// a long middle (800 units, clipped to the track), and a soft round shadow
// under the thumb.
constexpr uint32_t kSimpleSliderSlot = 500;

bool drawSurfaceMarkers(zan::CImageSet& set)
{
  struct Marker
  {
    uint32_t slot;
    Outline shape;
    double radius;
    double hole;
  };
  const Marker markers[] = {{0, Outline::kCircle, 9.0, 0.0},
                            {300, Outline::kCircle, 9.0, 5.5},
                            {400, Outline::kSquare, 8.0, 0.0},
                            {30, Outline::kDiamond, 11.0, 0.0}};
  for (const Marker& m : markers) {
    const Canvas c = surfaceMarker(contractCanvas("csurface", "", int32_t(m.slot)), m.shape, m.radius, m.hole);
    if (!store(set, m.slot, makeCentredImage(c, 255)))
      return false;
  }
  struct Overlay
  {
    uint32_t slot;
    Outline shape;
    double radius;
    double thickness;
    int32_t dashes;
    bool ticks;
  };
  const Overlay overlays[] = {{10, Outline::kCircle, 15.5, 2.0, 0, false},
                              {310, Outline::kCircle, 15.5, 2.0, 12, false},
                              {410, Outline::kSquare, 14.5, 2.0, 0, false},
                              {20, Outline::kCircle, 15.0, 3.0, 0, true},
                              {320, Outline::kCircle, 15.0, 3.0, 12, true},
                              {420, Outline::kSquare, 14.5, 3.0, 0, true},
                              {40, Outline::kDiamond, 18.0, 2.0, 0, false},
                              {70, Outline::kDiamond, 19.5, 3.0, 0, false}};
  for (const Overlay& o : overlays) {
    const Canvas c = surfaceOverlay(contractCanvas("csurface", "", int32_t(o.slot)), o.shape, o.radius, o.thickness,
                                    o.dashes, o.ticks);
    if (!store(set, o.slot, makeCentredImage(c, 255)))
      return false;
  }
  // The selection area's border: dashes half the piece long.
  for (uint32_t slot : {50u, 60u}) {
    Canvas c = contractCanvas("csurface", "", int32_t(slot));
    const bool alongX = slot == 50;
    const double half = (alongX ? c.width() : c.height()) * 0.5;
    c.paint([&](double x, double y) { return Sample{(alongX ? x : y) < half ? 1.0 : 0.0, 255.0}; });
    if (!store(set, slot, makePlacedImage(c, 0, 0, 255)))
      return false;
  }
  return true;
}

// One slider's six pictures from slot `base`; vertical: the track runs
// down, the knob lies across it.
bool drawSurfaceSlider(zan::CImageSet& set, uint32_t base, bool vertical)
{
  constexpr double kBar = 6.0;
  // Coordinates along and across the track for a canvas point.
  const auto along = [vertical](double x, double y) { return vertical ? y : x; };
  const auto across = [vertical](double x, double y) { return vertical ? x : y; };

  const auto knob = [&](bool selected) {
    Canvas c = contractCanvas("csurface", "", int32_t(base + (selected ? 1 : 0)));
    const double wAcross = vertical ? c.width() : c.height();
    const double wAlong = vertical ? c.height() : c.width();
    c.paint([&](double x, double y) {
      const double a = along(x, y);
      const double b = across(x, y);
      const double d = roundedRectDistance(b, a, 1.0, 1.0, wAcross - 1.0, wAlong - 1.0, wAlong * 0.5 - 1.0);
      if (d > 0.5)
        return Sample{0.0, 0.0};
      const double rim = selected ? 3.0 : 2.0;
      if (d > -rim)
        return Sample{cover(d), selected ? 60.0 : 150.0};
      // The grip line where the value lies.
      if (std::fabs(a - wAlong * 0.5) < 1.0 && std::fabs(b - wAcross * 0.5) < wAcross * 0.5 - 6.0)
        return Sample{1.0, selected ? 120.0 : 170.0};
      return Sample{1.0, 255.0};
    });
    return c;
  };
  // The track's pieces: the far end rounds its start, the near end its end,
  // the body neither.
  const auto track = [&](uint32_t slot, bool roundStart, bool roundEnd) {
    Canvas c = contractCanvas("csurface", "", int32_t(slot));
    const double wAcross = vertical ? c.width() : c.height();
    const double wAlong = vertical ? c.height() : c.width();
    const double b0 = (wAcross - kBar) * 0.5;
    const double a0 = roundStart ? wAlong * 0.5 - kBar * 0.5 : -kBar;
    const double a1 = roundEnd ? wAlong * 0.5 + kBar * 0.5 : wAlong + kBar;
    c.paint([&](double x, double y) {
      const double d = roundedRectDistance(across(x, y), along(x, y), b0, a0, b0 + kBar, a1, kBar * 0.5);
      return Sample{cover(d), 255.0};
    });
    return c;
  };
  Canvas shadow = contractCanvas("csurface", "", int32_t(base + 5));
  {
    const Canvas k = knob(false);
    const double kw = k.width();
    const double kh = k.height();
    const double x0 = (shadow.width() - kw) * 0.5;
    const double y0 = (shadow.height() - kh) * 0.5 + 2.0;
    shadow.paint([&](double x, double y) {
      const double d = roundedRectDistance(x, y, x0, y0, x0 + kw, y0 + kh, std::min(kw, kh) * 0.5);
      const double t = d <= 0 ? 1.0 : std::max(0.0, 1.0 - d / 4.0);
      return Sample{t * t, 255.0};
    });
  }
  const Canvas body = track(base + 3, false, false);
  return store(set, base, makeCentredImage(knob(false), 255)) &&
         store(set, base + 1, makeCentredImage(knob(true), 255)) &&
         store(set, base + 2, makeCentredImage(track(base + 2, true, false), 255)) &&
         store(set, base + 3,
               vertical ? makePlacedImage(body, -(body.width() / 2), 0, 255)
                        : makePlacedImage(body, 0, -(body.height() / 2), 255)) &&
         store(set, base + 4, makeCentredImage(track(base + 4, false, true), 255)) &&
         store(set, base + 5, makeCentredImage(shadow, 255));
}

bool drawSimpleSlider(zan::CImageSet& set)
{
  const int32_t thumbSize = contract("csurface", "HSlider", 0).width;
  const auto thumb = [&](double inside) {
    Canvas canvas(thumbSize, thumbSize);
    canvas.paint([&](double x, double y) {
      const double r = std::hypot(x - thumbSize * 0.5, y - thumbSize * 0.5);
      if (r > thumbSize * 0.5)
        return Sample{0.0, 0.0};
      return Sample{1.0, r > thumbSize * 0.5 - 2.0 ? 150.0 : inside};
    });
    return canvas;
  };
  const int32_t pitHeight = contract("csurface", "HSlider", 2).height;
  constexpr double kBar = 6.0; // the pit's thickness, centred
  // start: the bar's round left end; end: its right end; middle: straight.
  const auto pit = [&](int32_t index, bool roundLeft, bool roundRight) {
    Canvas canvas = contractCanvas("csurface", "HSlider", index);
    const int32_t width = canvas.width();
    const double top = (pitHeight - kBar) * 0.5;
    const double x0 = roundLeft ? 2.0 : -kBar;
    const double x1 = roundRight ? width - 2.0 : width + kBar;
    canvas.paint([&](double x, double y) {
      return roundedRectDistance(x, y, x0, top, x1, top + kBar, kBar * 0.5) > 0 ? Sample{0.0, 0.0}
                                                                              : Sample{1.0, 255.0};
    });
    return canvas;
  };
  Canvas shadow = contractCanvas("csurface", "HSlider", 5);
  const double half = shadow.width() * 0.5;
  shadow.paint([&](double x, double y) {
    const double d = std::hypot(x - half, y - half - 1.0) - 11.0;
    const double t = d <= 0 ? 1.0 : std::max(0.0, 1.0 - d / 5.0);
    return Sample{t * t, 255.0};
  });
  const Canvas images[6] = {thumb(255.0), thumb(215.0), pit(2, true, false), pit(3, false, false),
                            pit(4, false, true), shadow};
  for (uint32_t n = 0; n < 6; ++n)
    if (!store(set, kSimpleSliderSlot + n, makeCentredImage(images[n], n == 1 ? 215 : 255)))
      return false;
  zan::CImageRange& range = set.insertRange(zan::CString("HSlider"));
  range.firstSlot = kSimpleSliderSlot;
  range.lastSlot = kSimpleSliderSlot + 5;
  return true;
}

bool drawCsurface(zan::CImageSet& set)
{
  return drawSurfaceMarkers(set) && drawSurfaceSlider(set, 100, true) && drawSurfaceSlider(set, 200, false) &&
         drawSimpleSlider(set);
}

// Knobs -------------------------------------------------------------------------------------

// One image of one layer coloured by colour slot `slot`, cut to the part of
// the canvas that has alpha; offsets keep it in place and the extra size
// keeps the image as large as the canvas.
zan::CImage* makeCroppedImage(const Canvas& canvas, int32_t slot, int32_t shade)
{
  int32_t x0 = canvas.width(), y0 = canvas.height(), x1 = 0, y1 = 0;
  const std::vector<uint8_t> all = canvas.pixels(0, 0, canvas.width(), canvas.height());
  for (int32_t y = 0; y < canvas.height(); ++y)
    for (int32_t x = 0; x < canvas.width(); ++x)
      if (all[(size_t(y) * size_t(canvas.width()) + size_t(x)) * 2 + 1] != 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  if (x1 <= x0 || y1 <= y0)
    x0 = y0 = 0, x1 = y1 = 1;
  const int32_t w = x1 - x0;
  const int32_t h = y1 - y0;
  const std::vector<uint8_t> pixels = canvas.pixels(x0, y0, w, h);
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  // The frame stays the canvas: width + extra width is its width.
  layer->setData(slot, w, h, x0, y0, canvas.width() - w, canvas.height() - h, 0, 2, shade, pixels.data(), 16,
                 kLayerScale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

bool addRange(zan::CImageSet& set, const char* name, uint32_t first, uint32_t last)
{
  zan::CImageRange& range = set.insertRange(zan::CString(name));
  range.firstSlot = first;
  range.lastSlot = last;
  return true;
}

// "scroller": the scroller bars' thumb pieces, ranges "VBar" (slots 0-4)
// and "HBar" (slots 5-9), each image drawn from its top-left corner: 0 the
// middle (16 units along the axis, tiled), 1 the end cap and 2 the start
// cap (6 units, rounded), 3 the end and 4 the start resize handle (10 units:
// the rounded end with two grip lines). Across the axis every piece is 12
// units: a bar of 10 units in the colour (shade 255) with a rim of one unit
// (shade 150).
bool drawScroller(zan::CImageSet& set)
{
  constexpr int32_t kCross = 24; // 12 units
  constexpr int32_t kCap = 12;
  constexpr int32_t kMiddle = 32;
  constexpr int32_t kHandle = 20;
  constexpr double kRadius = 10.0;
  // One piece as a vertical one sees it: `along` runs down the bar; the
  // rounded ends are those named.
  const auto piece = [&](int32_t length, bool roundStart, bool roundEnd, bool grip, bool vertical) {
    Canvas canvas(vertical ? kCross : length, vertical ? length : kCross);
    const double y0 = roundStart ? 0.0 : -2.0 * kRadius;
    const double y1 = roundEnd ? length : length + 2.0 * kRadius;
    canvas.paint([&](double x, double y) {
      const double c = vertical ? x : y;
      const double a = vertical ? y : x;
      if (roundedRectDistance(c, a, 2.0, y0, kCross - 2.0, y1, kRadius) > 0)
        return Sample{0.0, 0.0};
      if (roundedRectDistance(c, a, 4.0, y0 + 2.0, kCross - 4.0, y1 - 2.0, kRadius - 2.0) > 0)
        return Sample{1.0, 150.0};
      // Two grip lines across the handle, between its rounded end and the
      // thumb.
      const double g = roundStart ? a - (length - 10.0) : a - 6.0;
      if (grip && c > 7.0 && c < kCross - 7.0 && ((g > 0.0 && g < 1.5) || (g > 3.5 && g < 5.0)))
        return Sample{1.0, 150.0};
      return Sample{1.0, 255.0};
    });
    return canvas;
  };
  for (int32_t axis = 0; axis < 2; ++axis) {
    const bool vertical = axis == 0;
    const Canvas images[5] = {piece(kMiddle, false, false, false, vertical), piece(kCap, false, true, false, vertical),
                              piece(kCap, true, false, false, vertical), piece(kHandle, false, true, true, vertical),
                              piece(kHandle, true, false, true, vertical)};
    const uint32_t first = uint32_t(axis) * 5;
    for (uint32_t n = 0; n < 5; ++n)
      if (!store(set, first + n, makeImage(images[n], 0, 0, images[n].width(), images[n].height(), 255)))
        return false;
    addRange(set, vertical ? "VBar" : "HBar", first, first + 4);
  }
  return true;
}

// Colour editor -------------------------------------------------------------------------------

// One full-colour image of w x h layer pixels from a function of the pixel's
// centre giving red, green, blue and alpha; drawn from its top-left. Raw
// four-byte layers hold blue, green, red, alpha, as the encoder reads them.
template <class Pixel>
zan::CImage* makeColorImage(int32_t w, int32_t h, const Pixel& pixel)
{
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const std::array<double, 4> c = pixel(x + 0.5, y + 0.5);
      for (int32_t channel : {2, 1, 0, 3})
        pixels.push_back(uint8_t(std::min(255.0, std::max(0.0, std::floor(c[size_t(channel)] + 0.5)))));
    }
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(0, w, h, 0, 0, 0, 0, 0, 4, 255, pixels.data(), 32, kLayerScale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

// Coverage of a soft edge: 1 at distance <= -0.5 pixel, 0 at >= 0.5.
double softEdge(double distance)
{
  return std::min(1.0, std::max(0.0, 0.5 - distance));
}

// "colorpicker": the colour editor's square and strip, drawn in full colour
// (the views give no colour slot). "GradWhite" (256 units square) is white
// fading to transparent across; "GradBlack" (256) transparent growing to
// black downwards, so over a hue fill they give saturation across and value
// upwards. "GradSelector" (30 units) is a ring of 6 units' radius centred 15
// units in, white with dark rims to show on any colour. "Spectrum" (32 x 256)
// runs from hue 1 at the top to 0 at the bottom; "SpectrumSelector" (32 x
// 512) marks its middle row with a white bar between dark rims.
bool drawColorpicker(zan::CImageSet& set)
{
  const int32_t square = int32_t(256 * kLayerScale);
  const int32_t strip = int32_t(32 * kLayerScale);
  const double ring = 6 * kLayerScale;
  const int32_t selector = int32_t(30 * kLayerScale);
  zan::CImage* images[5] = {
      makeColorImage(square, square,
                     [&](double x, double) { return std::array<double, 4>{255, 255, 255, 255 * (1 - x / square)}; }),
      makeColorImage(square, square,
                     [&](double, double y) { return std::array<double, 4>{0, 0, 0, 255 * (y / square)}; }),
      makeColorImage(selector, selector,
                     [&](double x, double y) {
                       const double d = std::fabs(std::hypot(x - selector / 2.0, y - selector / 2.0) - ring);
                       const double a = softEdge(d - 2.5 * kLayerScale / 2);
                       const double white = softEdge(d - 0.75 * kLayerScale / 2);
                       return std::array<double, 4>{255 * white, 255 * white, 255 * white, 255 * a};
                     }),
      makeColorImage(strip, square,
                     [&](double, double y) {
                       double r = 0, g = 0, b = 0;
                       zan::CColor::fromHue(1 - y / square, r, g, b);
                       return std::array<double, 4>{255 * r, 255 * g, 255 * b, 255};
                     }),
      makeColorImage(strip, 2 * square, [&](double, double y) {
        const double d = std::fabs(y - square);
        const double a = softEdge(d - 2 * kLayerScale);
        const double white = softEdge(d - 1 * kLayerScale);
        return std::array<double, 4>{255 * white, 255 * white, 255 * white, 255 * a};
      })};
  const char* names[5] = {"GradWhite", "GradBlack", "GradSelector", "Spectrum", "SpectrumSelector"};
  for (uint32_t n = 0; n < 5; ++n) {
    if (!store(set, n, images[n]))
      return false;
    addRange(set, names[n], n, n);
  }
  return true;
}

// Coverage of a soft-edged band: 1 inside [lo, hi], falling to 0 over one
// pixel outside it (the 4 x 4 sampling smooths it further).
double band(double v, double lo, double hi)
{
  if (v < lo)
    return std::max(0.0, 1.0 - (lo - v));
  if (v > hi)
    return std::max(0.0, 1.0 - (v - hi));
  return 1.0;
}

// The dial's geometry in layer pixels: 74 x 74 units, the centre where the
// knob's "center-x" and "center-y" (0.5, 0.4527) put it.
constexpr int32_t kKnobSize = 148;
constexpr double kKnobCX = 74.0;
constexpr double kKnobCY = 67.0;
constexpr double kDegree = 3.141592653589793 / 180.0;
// The dial's angle (degrees, counter-clockwise from the right, y up) of a
// value 0..1: 225 at 0, -45 at 1.
double dialAngle(double value)
{
  return 225.0 - 270.0 * value;
}

// Polar coordinates of a canvas point around the dial's centre: radius in
// pixels, angle in degrees counter-clockwise from the right (y up).
void polar(double x, double y, double& r, double& degrees)
{
  const double dx = x - kKnobCX;
  const double dy = kKnobCY - y;
  r = std::hypot(dx, dy);
  degrees = std::atan2(dy, dx) / kDegree;
}

// How far (degrees) an angle lies from the dial's arc; 0 on it.
double offArc(double degrees)
{
  // The arc runs from 225 down to -45, i.e. every angle but (225, 315).
  double a = degrees;
  while (a < -45.0)
    a += 360.0;
  while (a >= 315.0)
    a -= 360.0;
  if (a <= 225.0)
    return 0.0;
  return std::min(a - 225.0, 315.0 - a);
}

constexpr int32_t kBaseFrames = 10;
constexpr int32_t kPointerFrames = 61;

// "knob4": the layered dial. Image 0 ("BG") is the dark well the cap sits
// in (the knob's colour, slot 0). "Base": the cap with 36 grip ridges,
// frame k turned by k degrees, so ten frames make one ridge period.
// "Indicator" (slot 1): the line on the cap, 61 positions over the arc.
// "LED" (slot 2, the swatch colour): a dot at the same positions, in the
// well between the cap and the track: the knob draws the track after it,
// so a dot on the track would hide. "Color" (slot 2): the track along the
// whole arc, dimmer, outside the dots' ring.
// "ColorHover" (slot 4, the hover glow): a halo round the rim. "Hairlines"
// (slot 3): eleven ticks along the arc outside the rim. "HairlineZero"
// (slot 3): a dot at the dial's centre, which the knob draws shifted onto
// the rim where the display value 0 lies.
bool drawKnob4(zan::CImageSet& set)
{
  uint32_t slot = 0;
  {
    Canvas bg(kKnobSize, kKnobSize);
    bg.paint([](double x, double y) {
      double r, a;
      polar(x, y, r, a);
      return Sample{band(r, 0.0, 60.0), 60.0 + 30.0 * std::max(0.0, (r - 40.0) / 20.0)};
    });
    if (!store(set, slot++, makeImage(bg, 0, 0, kKnobSize, kKnobSize, 70)))
      return false;
    addRange(set, "BG", 0, 0);
  }
  const uint32_t baseFirst = slot;
  for (int32_t k = 0; k < kBaseFrames; ++k) {
    Canvas cap(kKnobSize, kKnobSize);
    cap.paint([k](double x, double y) {
      double r, a;
      polar(x, y, r, a);
      // Ridges every 10 degrees near the edge; light from the upper left.
      const double ridge = 0.5 + 0.5 * std::cos((a + k) * 36.0 * kDegree);
      const double edge = r > 32.0 ? ridge * std::min(1.0, (r - 32.0) / 4.0) : 0.0;
      const double light = 0.5 + 0.5 * std::cos((a - 135.0) * kDegree) * std::min(1.0, r / 38.0);
      return Sample{band(r, 0.0, 38.0), 150.0 + 70.0 * light - 40.0 * edge};
    });
    if (!store(set, slot++, makeCroppedImage(cap, 0, 200)))
      return false;
  }
  addRange(set, "Base", baseFirst, slot - 1);
  auto pointerFrames = [&](const char* name, int32_t colorSlot, double rLo, double rHi, double halfWidth,
                           double shade) {
    const uint32_t first = slot;
    for (int32_t k = 0; k < kPointerFrames; ++k) {
      const double angle = dialAngle(double(k) / (kPointerFrames - 1)) * kDegree;
      const double ux = std::cos(angle);
      const double uy = -std::sin(angle);
      Canvas c(kKnobSize, kKnobSize);
      c.paint([&](double x, double y) {
        const double dx = x - kKnobCX;
        const double dy = y - kKnobCY;
        const double along = dx * ux + dy * uy;
        const double across = std::fabs(dx * uy - dy * ux);
        // A capsule from rLo to rHi along the pointer's direction.
        const double t = std::min(std::max(along, rLo), rHi);
        const double d = std::hypot(along - t, across);
        return Sample{band(-d, -halfWidth, halfWidth), shade};
      });
      if (!store(set, slot++, makeCroppedImage(c, colorSlot, int32_t(shade))))
        return false;
    }
    return addRange(set, name, first, slot - 1);
  };
  if (!pointerFrames("Indicator", 1, 14.0, 33.0, 2.2, 255.0) || !pointerFrames("LED", 2, 44.0, 44.0, 4.0, 255.0))
    return false;
  auto single = [&](const char* name, int32_t colorSlot, int32_t shade, auto shape) {
    Canvas c(kKnobSize, kKnobSize);
    c.paint(shape);
    if (!store(set, slot, makeCroppedImage(c, colorSlot, shade)))
      return false;
    addRange(set, name, slot, slot);
    ++slot;
    return true;
  };
  const bool ok =
      single("Color", 2, 140,
             [](double x, double y) {
               double r, a;
               polar(x, y, r, a);
               return Sample{band(r, 50.0, 56.0) * std::max(0.0, 1.0 - offArc(a) * 0.5), 140.0};
             }) &&
      single("ColorHover", 4, 255,
             [](double x, double y) {
               double r, a;
               polar(x, y, r, a);
               const double d = std::fabs(r - 60.0);
               return Sample{std::max(0.0, 1.0 - d / 6.0) * std::max(0.0, 1.0 - d / 6.0), 255.0};
             }) &&
      single("Hairlines", 3, 255,
             [](double x, double y) {
               double r, a;
               polar(x, y, r, a);
               if (r < 61.0 || r > 66.0 || offArc(a) > 0.0)
                 return Sample{0.0, 0.0};
               // Eleven ticks, every 27 degrees from 225 down.
               const double step = (225.0 - (a < -45.0 ? a + 360.0 : a)) / 27.0;
               const double off = std::fabs(step - std::floor(step + 0.5)) * 27.0 * kDegree * r;
               return Sample{band(-off, -1.0, 1.0), 255.0};
             }) &&
      single("HairlineZero", 3, 255, [](double x, double y) {
        const double d = std::hypot(x - kKnobCX, y - kKnobCY);
        return Sample{band(-d, -3.0, 3.0), 255.0};
      });
  return ok;
}

// "knoblabels": the backdrop of the value labels ("LabelBG"): a ring of
// 104 x 104 units in the labels' colour under the band the labels stand
// in (radius 31 to 50 units, soft at both edges), open over the knob so
// the dial stays in view.
bool drawKnobLabels(zan::CImageSet& set)
{
  constexpr int32_t kSize = 208;
  Canvas c(kSize, kSize);
  c.paint([](double x, double y) {
    const double r = std::hypot(x - kSize / 2.0, y - kSize / 2.0);
    const double inner = std::min(1.0, std::max(0.0, (r - 62.0) / 6.0));
    const double outer = std::min(1.0, std::max(0.0, (100.0 - r) / 10.0));
    return Sample{0.85 * inner * outer, 255.0};
  });
  if (!store(set, 0, makeImage(c, 0, 0, kSize, kSize, 255)))
    return false;
  return addRange(set, "LabelBG", 0, 0);
}

// "shadowknob": the knob's drop shadow, a 74 x 74 unit picture: a disc of
// the rim's size, two units lower, fading over five units, in the colour
// itself (its opacity sets the depth).
bool drawShadowKnob(zan::CImageSet& set)
{
  Canvas c(kKnobSize, kKnobSize);
  c.paint([](double x, double y) {
    const double d = std::hypot(x - kKnobCX, y - (kKnobCY + 4.0)) - 58.0;
    const double t = std::min(1.0, std::max(0.0, 1.0 - d / 10.0));
    return Sample{t * t, 255.0};
  });
  return store(set, 0, makeImage(c, 0, 0, kKnobSize, kKnobSize, 255));
}

// One picture under its own name: a range of one slot.
bool addNamedImage(zan::CImageSet& set, uint32_t slot, const char* name, const Canvas& canvas, int32_t shade)
{
  if (!store(set, slot, makeImage(canvas, 0, 0, canvas.width(), canvas.height(), shade)))
    return false;
  zan::CImageRange& range = set.insertRange(zan::CString(name));
  range.firstSlot = slot;
  range.lastSlot = slot;
  return true;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
double segmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
  const double dx = bx - ax;
  const double dy = by - ay;
  const double t = std::min(1.0, std::max(0.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// A filled triangle (a, b, c), by the signs of its edge functions.
bool insideTriangle(double x, double y, const double (&p)[6])
{
  auto edge = [&](int32_t i, int32_t j) { return (p[j] - p[i]) * (y - p[i + 1]) - (p[j + 1] - p[i + 1]) * (x - p[i]); };
  const double e0 = edge(0, 2);
  const double e1 = edge(2, 4);
  const double e2 = edge(4, 0);
  return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// A raised face: a rounded rectangle with a one-unit rim (rimShade), its
// inside running from topShade to bottomShade.
Canvas buttonFace(int32_t corner, int32_t edge, double radius, double rimShade, double topShade, double bottomShade)
{
  const int32_t size = 2 * corner + edge;
  Canvas canvas(size, size);
  canvas.paint([&](double x, double y) {
    if (roundedRectDistance(x, y, 0, 0, size, size, radius) > 0)
      return Sample{0.0, 0.0};
    if (roundedRectDistance(x, y, 2, 2, size - 2, size - 2, radius - 2) > 0)
      return Sample{1.0, rimShade};
    const double t = y / size;
    return Sample{1.0, topShade + (bottomShade - topShade) * t};
  });
  return canvas;
}

// "button": the frame of every push button, checkbox caption and selector.
// Nine pieces (corners of 4 units, radius 3) for the idle face, lit from
// above; "Active" the same face a little brighter (the state's colour does
// the rest); "Pushed" the face pressed in, lit from below. After them the
// small pictures the text markup names: "HR" the list rule, "DynListCircle"
// the bullet of list items, "DynListArrow" the arrow of a sub-list,
// "Color" a swatch, "ArrowSm" and "ListArrow" the selectors' arrows,
// "IconCMD", "IconLMB", "IconLMBD" and "IconRMB" the key and mouse icons of
// the hints.
bool drawButton(zan::CImageSet& set)
{
  constexpr int32_t kCorner = 8;
  if (!addFramePieces(set, buttonFace(kCorner, kEdge, 6.0, 140.0, 255.0, 215.0), kCorner, kEdge, 235) ||
      !addFramePieces(set, buttonFace(kCorner, kEdge, 6.0, 160.0, 255.0, 240.0), kCorner, kEdge, 250, 9, "Active") ||
      !addFramePieces(set, buttonFace(kCorner, kEdge, 6.0, 120.0, 200.0, 235.0), kCorner, kEdge, 215, 18, "Pushed"))
    return false;

  Canvas rule(80, 6); // stretched across a list: a line of one unit
  rule.paint([](double, double y) { return Sample{y >= 2 && y < 4 ? 1.0 : 0.0, 255.0}; });
  Canvas circle(12, 12);
  circle.paint([](double x, double y) { return Sample{std::hypot(x - 6, y - 6) <= 3.0 ? 1.0 : 0.0, 255.0}; });
  Canvas arrow(12, 16); // pointing right, to the sub-list
  arrow.paint([](double x, double y) {
    static const double p[6] = {3, 3, 10, 8, 3, 13};
    return Sample{insideTriangle(x, y, p) ? 1.0 : 0.0, 255.0};
  });
  Canvas swatch(24, 24);
  swatch.paint([](double x, double y) {
    const double d = roundedRectDistance(x, y, 1, 1, 23, 23, 3);
    return Sample{d <= 0 ? 1.0 : 0.0, d > -2 ? 120.0 : 255.0};
  });
  Canvas arrowSmall(12, 8); // pointing down
  arrowSmall.paint([](double x, double y) {
    static const double p[6] = {1, 1, 11, 1, 6, 7};
    return Sample{insideTriangle(x, y, p) ? 1.0 : 0.0, 255.0};
  });
  Canvas listArrow(16, 12);
  listArrow.paint([](double x, double y) {
    const double d = std::min(segmentDistance(x, y, 3, 3, 8, 8.5), segmentDistance(x, y, 8, 8.5, 13, 3));
    return Sample{d <= 1.2 ? 1.0 : 0.0, 255.0};
  });
  Canvas command(24, 24); // a key cap
  command.paint([](double x, double y) {
    const double d = roundedRectDistance(x, y, 1, 1, 23, 23, 5);
    return Sample{d <= 0 && d > -2 ? 1.0 : 0.0, 255.0};
  });
  // A mouse outline; lit: the left, left held (darker), or right button.
  auto mouse = [](int32_t lit, double litShade) {
    Canvas m(20, 28);
    m.paint([=](double x, double y) {
      const double d = roundedRectDistance(x, y, 2, 1, 18, 27, 8);
      if (d > 0)
        return Sample{0.0, 0.0};
      if (d > -1.6 || (y < 12 && std::fabs(x - 10) < 0.8) || std::fabs(y - 12) < 0.8)
        return Sample{1.0, 255.0};
      const bool inButton = y < 12 && ((lit == 0 && x < 10) || (lit == 1 && x > 10));
      return inButton ? Sample{1.0, litShade} : Sample{0.0, 0.0};
    });
    return m;
  };
  return addNamedImage(set, 27, "HR", rule, 255) && addNamedImage(set, 28, "DynListCircle", circle, 255) &&
         addNamedImage(set, 29, "DynListArrow", arrow, 255) && addNamedImage(set, 30, "Color", swatch, 255) &&
         addNamedImage(set, 31, "ArrowSm", arrowSmall, 255) && addNamedImage(set, 32, "ListArrow", listArrow, 255) &&
         addNamedImage(set, 33, "IconCMD", command, 255) && addNamedImage(set, 34, "IconLMB", mouse(0, 255.0), 255) &&
         addNamedImage(set, 35, "IconLMBD", mouse(0, 150.0), 255) && addNamedImage(set, 36, "IconRMB", mouse(1, 255.0), 255);
}

// "buttonab": the A/B button's face, 40 x 18 units: a rounded body split by
// a thin divider into the halves the two labels sit in. Image 0 idle
// ("Active" too: the labels show the state), image 1 pressed ("Pushed").
bool drawButtonAB(zan::CImageSet& set)
{
  auto face = [](double top, double bottom) {
    Canvas c(80, 36);
    c.paint([=](double x, double y) {
      const double d = roundedRectDistance(x, y, 0, 0, 80, 36, 8);
      if (d > 0)
        return Sample{0.0, 0.0};
      if (d > -2 || (std::fabs(x - 40) < 1 && y > 6 && y < 30))
        return Sample{1.0, 130.0};
      return Sample{1.0, top + (bottom - top) * y / 36.0};
    });
    return c;
  };
  if (!store(set, 0, makeImage(face(255.0, 215.0), 0, 0, 80, 36, 235)) ||
      !store(set, 1, makeImage(face(200.0, 235.0), 0, 0, 80, 36, 215)))
    return false;
  set.insertRange(zan::CString("")).lastSlot = 1;
  set.insertRange(zan::CString("Active")).lastSlot = 1;
  zan::CImageRange& pushed = set.insertRange(zan::CString("Pushed"));
  pushed.firstSlot = 1;
  pushed.lastSlot = 1;
  return true;
}

// "checkbox": a box of 12 x 12 units. Image 0 empty (off), image 1 with its
// check mark (on, the "Active" range), image 2 the empty box pressed
// ("Pushed").
bool drawCheckbox(zan::CImageSet& set)
{
  auto box = [](bool checked, double fill) {
    Canvas c(24, 24);
    c.paint([=](double x, double y) {
      const double d = roundedRectDistance(x, y, 1, 1, 23, 23, 4);
      if (d > 0)
        return Sample{0.0, 0.0};
      if (d > -2)
        return Sample{1.0, 120.0};
      if (checked && std::min(segmentDistance(x, y, 6, 12.5, 10, 17), segmentDistance(x, y, 10, 17, 18, 7)) <= 1.6)
        return Sample{1.0, 60.0};
      return Sample{1.0, fill};
    });
    return c;
  };
  if (!store(set, 0, makeImage(box(false, 255.0), 0, 0, 24, 24, 255)) ||
      !store(set, 1, makeImage(box(true, 255.0), 0, 0, 24, 24, 255)) ||
      !store(set, 2, makeImage(box(false, 215.0), 0, 0, 24, 24, 215)))
    return false;
  set.insertRange(zan::CString("")).lastSlot = 0;
  zan::CImageRange& active = set.insertRange(zan::CString("Active"));
  active.firstSlot = 1;
  active.lastSlot = 1;
  zan::CImageRange& pushed = set.insertRange(zan::CString("Pushed"));
  pushed.firstSlot = 2;
  pushed.lastSlot = 2;
  return true;
}

// The editor's other sets ------------------------------------------------------------------

// The corner and edge sizes the contract gives a frame's nine pieces.
void frameSizes(const char* set, int32_t& corner, int32_t& edge)
{
  corner = contract(set, "", 4).width;
  edge = contract(set, "", 0).width;
}

// A frame set drawn by shape(x, y, size) over the square picture its nine
// pieces are cut from; fillShade is image 5's shade, the flat fill.
template <class Shape>
bool drawFrameSet(zan::CImageSet& set, const char* name, int32_t fillShade, const Shape& shape)
{
  int32_t corner = 0, edge = 0;
  frameSizes(name, corner, edge);
  const int32_t size = 2 * corner + edge;
  Canvas canvas(size, size);
  canvas.paint([&](double x, double y) { return shape(x, y, double(size)); });
  return addFramePieces(set, canvas, corner, edge, fillShade);
}

// A framed rectangle of the contract's corners: outer radius, a border line
// in borderShade, the inside in fillShade (open when not filled).
bool drawBorderedFrameSet(zan::CImageSet& set, const char* name, double radius, double border, double borderShade,
                          double fillShade, bool filled)
{
  int32_t corner = 0, edge = 0;
  frameSizes(name, corner, edge);
  return addFramePieces(set, borderedFrame(corner, edge, radius, border, borderShade, fillShade, filled), corner,
                        edge, filled ? int32_t(fillShade) : 255);
}

// "editbox": the field a text view opens to type a value in (the
// "ui:editbox" template): sunk into its surroundings, a dark line of one
// unit round it (shade 90), a shadowed top row (shade 200) and the
// colour itself inside (the flat fill); corners of 4 units, radius 3.
bool drawEditbox(zan::CImageSet& set)
{
  return drawFrameSet(set, "editbox", 255, [](double x, double y, double size) {
    const double d = roundedRectDistance(x, y, 0, 0, size, size, 6.0);
    if (d > 0.5)
      return Sample{0.0, 0.0};
    if (d > -2.0)
      return Sample{cover(d), 90.0};
    return Sample{1.0, y < 4.0 ? 200.0 : 255.0};
  });
}

// "framedecor": the face's outer decoration round the panels, open inside:
// a light bevel of one unit (shade 230) outside a dark line of one unit
// (shade 90); corners of 12 units with a radius of 8.
bool drawFramedecor(zan::CImageSet& set)
{
  return drawFrameSet(set, "framedecor", 255, [](double x, double y, double size) {
    const double d = roundedRectDistance(x, y, 0, 0, size, size, 16.0);
    if (d > 0.5 || d < -4.5)
      return Sample{0.0, 0.0};
    return Sample{cover(d) * cover(-4.0 - d), d > -2.0 ? 230.0 : 90.0};
  });
}

// "groupcaption": the tab a group's caption stands on: round top corners
// (radius 5 units), a square foot, a one-unit border (shade 140) on the top
// and sides and the colour itself inside (the flat fill); corners of 6
// units.
bool drawGroupcaption(zan::CImageSet& set)
{
  return drawFrameSet(set, "groupcaption", 255, [](double x, double y, double size) {
    // The bottom corners lie below the picture: only the top ones round.
    const double d = roundedRectDistance(x, y, 0, 0, size, size + 12.0, 10.0);
    if (d > 0.5)
      return Sample{0.0, 0.0};
    const bool border = d > -2.0 && y < size - 2.0;
    return Sample{cover(d), border ? 140.0 : 255.0};
  });
}

// "instancename": the field of the instance's program name, a capsule
// sunk into the footer: round ends (radius 4 units), a one-unit line (shade
// 110) and the colour a little dimmed inside (shade 235, the flat fill).
bool drawInstancename(zan::CImageSet& set)
{
  return drawFrameSet(set, "instancename", 235, [](double x, double y, double size) {
    const double d = roundedRectDistance(x, y, 0, 0, size, size, 8.0);
    if (d > 0.5)
      return Sample{0.0, 0.0};
    return Sample{cover(d), d > -2.0 ? 110.0 : 235.0};
  });
}

// "multichange": the box a linked drag shows its rows in: corners of 6
// units, radius 4, a one-unit line (shade 100) and the colour itself inside.
bool drawMultichange(zan::CImageSet& set)
{
  return drawBorderedFrameSet(set, "multichange", 8.0, 2.0, 100.0, 255.0, true);
}

// "popup2": the list windows that open from selectors, squarer than the
// popup windows: corners of 6 units, radius 2, a one-unit line (shade 90),
// the colour a little dimmed inside (shade 245).
bool drawPopup2(zan::CImageSet& set)
{
  return drawBorderedFrameSet(set, "popup2", 4.0, 2.0, 90.0, 245.0, true);
}

// "ruler": the strip a ruler's scale stands in beside the response graph:
// square corners of 4 units, a one-unit line (shade 140) and a dimmed
// inside (shade 200).
bool drawRuler(zan::CImageSet& set)
{
  return drawBorderedFrameSet(set, "ruler", 2.0, 2.0, 140.0, 200.0, true);
}

// "shadowhard": the hard-edged shadow under popups: a rounded rectangle
// (radius 4 units) one unit in from every edge with an edge one unit soft,
// in the colour itself (its opacity sets the depth); corners of 6 units.
bool drawShadowhard(zan::CImageSet& set)
{
  return drawFrameSet(set, "shadowhard", 255, [](double x, double y, double size) {
    const double d = roundedRectDistance(x, y, 2.0, 2.0, size - 2.0, size - 2.0, 8.0);
    return Sample{std::min(1.0, std::max(0.0, 0.5 - d / 2.0)), 255.0};
  });
}

// "statusbar": the status line's strip: corners of 6 units, radius 3, a
// one-unit line (shade 130) and the colour itself inside.
bool drawStatusbar(zan::CImageSet& set)
{
  return drawBorderedFrameSet(set, "statusbar", 6.0, 2.0, 130.0, 255.0, true);
}

// A hash of a pixel of a tile that repeats every `period` pixels: 0..1.
double grain(int32_t x, int32_t y, int32_t period)
{
  uint32_t h = uint32_t((x % period + period) % period) * 73856093u ^ uint32_t((y % period + period) % period) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return double(h & 0xffffu) / 65535.0;
}

// "texture": the face's grain, a tile of 64 units laid over panels while
// the textures are switched on: per pixel a shade between 96 and 255 under
// a faint alpha (1/8), the grain of each pixel mixed with its neighbours'
// so it reads as paper rather than noise. The tile wraps without a seam.
bool drawTexture(zan::CImageSet& set)
{
  Canvas c = contractCanvas("texture", "", 0);
  const int32_t period = c.width();
  c.paint([period](double x, double y) {
    const int32_t px = int32_t(std::floor(x));
    const int32_t py = int32_t(std::floor(y));
    const double g = 0.5 * grain(px, py, period) +
                     0.125 * (grain(px - 1, py, period) + grain(px + 1, py, period) + grain(px, py - 1, period) +
                              grain(px, py + 1, period));
    return Sample{0.125, 96.0 + 159.0 * g};
  });
  if (!store(set, 0, makePlacedImage(c, 0, 0, 176)))
    return false;
  return addRange(set, "", 0, 0);
}

// The strokes of the logotype's letters in a cell of 16 x 24 pixels: pairs
// of points, one segment each.
struct LetterStrokes
{
  char letter;
  std::vector<std::array<double, 4>> segments;
};

// "zandmer": the maker's mark in the header, a logotype of 40 x 11 units:
// a rounded badge holding a bold Z, then the word in capitals of plain
// strokes, all in the colour itself (shade 255) with the badge's Z cut out
// of it. Drawn on a grid 2.2 times as fine (a badge of 36, letter cells of
// 16 x 24 every 18), shrunk to the picture.
bool drawZandmer(zan::CImageSet& set)
{
  Canvas c = contractCanvas("zandmer", "", 0);
  constexpr double kGrid = 2.2; // grid units a pixel
  const double h = c.height() * kGrid;
  const std::vector<LetterStrokes> letters = {
      {'Z', {{1, 2, 15, 2}, {15, 2, 1, 22}, {1, 22, 15, 22}}},
      {'A', {{1, 22, 8, 2}, {8, 2, 15, 22}, {4, 14, 12, 14}}},
      {'N', {{1, 22, 1, 2}, {1, 2, 15, 22}, {15, 22, 15, 2}}},
      {'D', {{1, 2, 1, 22}, {1, 2, 9, 2}, {9, 2, 15, 8}, {15, 8, 15, 16}, {15, 16, 9, 22}, {9, 22, 1, 22}}},
      {'M', {{1, 22, 1, 2}, {1, 2, 8, 14}, {8, 14, 15, 2}, {15, 2, 15, 22}}},
      {'E', {{1, 2, 1, 22}, {1, 2, 15, 2}, {1, 12, 12, 12}, {1, 22, 15, 22}}},
      {'R', {{1, 22, 1, 2}, {1, 2, 11, 2}, {11, 2, 15, 6}, {15, 6, 15, 9}, {15, 9, 11, 13}, {11, 13, 1, 13},
             {8, 13, 15, 22}}},
  };
  constexpr double kStroke = 2.4; // half the letters' line width, in grid units
  constexpr double kBadge = 36.0; // the badge's side
  constexpr double kCellStep = 18.0;
  const double top = (h - 24.0) * 0.5;
  c.paint([&](double px, double py) {
    const double x = px * kGrid;
    const double y = py * kGrid;
    // The badge with a Z of strokes 1.4 times as large cut out of it.
    const double by = (h - kBadge) * 0.5;
    if (roundedRectDistance(x, y, 2.0, by, 2.0 + kBadge, by + kBadge, 8.0) <= 0.0) {
      const double lx = (x - 2.0 - 7.0) / 1.4;
      const double ly = (y - by - 1.0) / 1.4;
      double d = 1e9;
      for (const auto& s : letters[0].segments)
        d = std::min(d, segmentDistance(lx, ly, s[0], s[1], s[2], s[3]));
      return Sample{d * 1.4 <= 3.0 ? 0.0 : 1.0, 255.0};
    }
    double d = 1e9;
    for (size_t k = 0; k < letters.size(); ++k) {
      const double cx = 2.0 + kBadge + 6.0 + kCellStep * double(k);
      for (const auto& s : letters[k].segments)
        d = std::min(d, segmentDistance(x - cx, y - top, s[0], s[1], s[2], s[3]));
    }
    return Sample{d <= kStroke ? 1.0 : 0.0, 255.0};
  });
  if (!store(set, 0, makePlacedImage(c, 0, 0, 255)))
    return false;
  return addRange(set, "", 0, 0);
}

// The 24 sets of the resource table in its order.
struct ImageSetEntry
{
  const char* name;
  bool (*draw)(zan::CImageSet& set);
};

const ImageSetEntry kImageSets[] = {
    {"button", &drawButton},
    {"buttonab", &drawButtonAB},
    {"checkbox", &drawCheckbox},
    {"colorpicker", &drawColorpicker},
    {"csurface", &drawCsurface},
    {"editbox", &drawEditbox},
    {"framedecor", &drawFramedecor},
    {"framex1", &drawFramex1},
    {"framex2", &drawFramex2},
    {"groupcaption", &drawGroupcaption},
    {"instancename", &drawInstancename},
    {"knob4", &drawKnob4},
    {"knoblabels", &drawKnobLabels},
    {"multichange", &drawMultichange},
    {"popup2", &drawPopup2},
    {"popup", &drawPopup},
    {"ruler", &drawRuler},
    {"scroller", &drawScroller},
    {"shadow", &drawShadow},
    {"shadowhard", &drawShadowhard},
    {"shadowknob", &drawShadowKnob},
    {"statusbar", &drawStatusbar},
    {"texture", &drawTexture},
    {"zandmer", &drawZandmer},
};
constexpr int32_t kImageSetCount = int32_t(sizeof(kImageSets) / sizeof(kImageSets[0]));
static_assert(kImageSetCount == 24, "the product embeds 24 image sets");

int32_t indexOf(const std::string& name)
{
  for (int32_t i = 0; i < kImageSetCount; ++i)
    if (name == kImageSets[i].name)
      return i;
  return -1;
}

bool writeSet(const std::string& outDir, const ImageSetEntry& entry, size_t& size)
{
  zan::CImageSet set;
  if (!entry.draw(set))
    return fail(std::string("cannot draw ") + entry.name);
  zan::CByteBuffer bytes;
  if (zan::CError* e = set.saveToBuffer(bytes)) {
    zan::CError::print(e);
    zan::CError::destroy(e);
    return fail(std::string("cannot write ") + entry.name);
  }
  const std::string path = outDir + "/" + entry.name + ".is";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out)
    return fail("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written)
    return fail("cannot write " + path);
  size = bytes.size();
  std::printf("%s.is: %zu bytes\n", entry.name, size);
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: zan_imagesetgen OUT_DIR NAME...\n");
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_imagesetgen", "OUT_DIR", argv[1]))
    return 2;
  int32_t previous = -1;
  for (int i = 2; i < argc; ++i) {
    const int32_t index = indexOf(argv[i]);
    if (index < 0)
      return fail(std::string("no image set '") + argv[i] + "'"), 1;
    if (index <= previous)
      return fail(std::string("'") + argv[i] + "' is out of the resource table's order"), 1;
    previous = index;
  }
  size_t total = 0;
  for (int i = 2; i < argc; ++i) {
    size_t size = 0;
    if (!writeSet(argv[1], kImageSets[indexOf(argv[i])], size))
      return 1;
    total += size;
  }
  std::printf("%d image sets: %zu bytes\n", argc - 2, total);
  return 0;
}
