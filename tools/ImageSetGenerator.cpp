// zan_imagesetgen OUT_DIR NAME...
//
// Draws the product's image sets and writes each as OUT_DIR/NAME.is in the
// image-set data-set form. Every picture is drawn here, procedurally: layers
// of two bytes a pixel (a shade of the colour the layer's colour slot names,
// and an alpha), raw, made for scale 2.0; renditions make every other scale.
// Shade 255 is the view's colour itself, lower shades are darker.
//
// kImageSets below is the one list of the 24 sets in the order of the
// module's resource table; a set gets its drawing function there. The names
// given must be drawn sets in that order (the build embeds them in the order
// it names them), so a list that strays from the table fails here.
//
// The output depends on nothing but this file: two runs write the same bytes.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The same, its drawing point at the image's centre: the image is drawn
// centred on the position a view gives.
zan::CImage* makeCentredImage(const Canvas& canvas, int32_t shade)
{
  const int32_t w = canvas.width();
  const int32_t h = canvas.height();
  const std::vector<uint8_t> pixels = canvas.pixels(0, 0, w, h);
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(0, w, h, -(w / 2), -(h / 2), 0, 0, 0, 2, shade, pixels.data(), 16, kLayerScale, 0.0);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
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
// range of the empty name, slots 0 to 8.
bool addFramePieces(zan::CImageSet& set, const Canvas& canvas, int32_t corner, int32_t edge, int32_t fillShade)
{
  static const uint32_t kNumbers[3][3] = {{6, 3, 7}, {1, 8, 2}, {4, 0, 5}};
  const int32_t starts[3] = {0, corner, corner + edge};
  const int32_t sizes[3] = {corner, edge, corner};
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column)
      if (!store(set, kNumbers[row][column],
                 makeImage(canvas, starts[column], starts[row], sizes[column], sizes[row], fillShade)))
        return false;
  zan::CImageRange& range = set.insertRange(zan::CString(""));
  range.firstSlot = 0;
  range.lastSlot = 8;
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

// "csurface": the pieces of the sliders and, later, of the control
// surface, each drawn at its centre. The range "HSlider" (slots 0-5): a
// round thumb of 12 units (its colour, a darker rim), the pushed thumb a
// little darker, the pit as a bar of 3 units with round start and end caps
// of 4 units and a long middle (800 units, clipped to the track), and a
// soft round shadow under the thumb.
bool drawCsurface(zan::CImageSet& set)
{
  constexpr int32_t kThumb = 24;
  const auto thumb = [&](double inside) {
    Canvas canvas(kThumb, kThumb);
    canvas.paint([&](double x, double y) {
      const double r = std::hypot(x - kThumb * 0.5, y - kThumb * 0.5);
      if (r > kThumb * 0.5)
        return Sample{0.0, 0.0};
      return Sample{1.0, r > kThumb * 0.5 - 2.0 ? 150.0 : inside};
    });
    return canvas;
  };
  constexpr int32_t kPit = 8;
  constexpr double kBar = 6.0; // the pit's thickness, centred in 8
  // start: the bar's round left end; end: its right end; middle: straight.
  const auto pit = [&](int32_t width, bool roundLeft, bool roundRight) {
    Canvas canvas(width, kPit);
    const double top = (kPit - kBar) * 0.5;
    const double x0 = roundLeft ? 2.0 : -kBar;
    const double x1 = roundRight ? width - 2.0 : width + kBar;
    canvas.paint([&](double x, double y) {
      return roundedRectDistance(x, y, x0, top, x1, top + kBar, kBar * 0.5) > 0 ? Sample{0.0, 0.0}
                                                                              : Sample{1.0, 255.0};
    });
    return canvas;
  };
  constexpr int32_t kShadow = 32;
  Canvas shadow(kShadow, kShadow);
  shadow.paint([&](double x, double y) {
    const double d = std::hypot(x - kShadow * 0.5, y - kShadow * 0.5 - 1.0) - 11.0;
    const double t = d <= 0 ? 1.0 : std::max(0.0, 1.0 - d / 5.0);
    return Sample{t * t, 255.0};
  });
  const Canvas images[6] = {thumb(255.0), thumb(215.0), pit(kPit, true, false), pit(1600, false, false),
                            pit(kPit, false, true), shadow};
  for (uint32_t n = 0; n < 6; ++n)
    if (!store(set, n, makeCentredImage(images[n], n == 1 ? 215 : 255)))
      return false;
  zan::CImageRange& range = set.insertRange(zan::CString("HSlider"));
  range.firstSlot = 0;
  range.lastSlot = 5;
  return true;
}

// The 24 sets of the resource table in its order; null: not drawn yet.
struct ImageSetEntry
{
  const char* name;
  bool (*draw)(zan::CImageSet& set);
};

const ImageSetEntry kImageSets[] = {
    {"button", nullptr},       {"buttonab", nullptr},     {"checkbox", nullptr},   {"colorpicker", nullptr},
    {"csurface", &drawCsurface},     {"editbox", nullptr},      {"framedecor", nullptr}, {"framex1", &drawFramex1},
    {"framex2", &drawFramex2}, {"groupcaption", nullptr}, {"instancename", nullptr}, {"knob4", nullptr},
    {"knoblabels", nullptr},   {"multichange", nullptr},  {"popup2", nullptr},     {"popup", &drawPopup},
    {"ruler", nullptr},        {"scroller", nullptr},     {"shadow", &drawShadow}, {"shadowhard", nullptr},
    {"shadowknob", nullptr},   {"statusbar", nullptr},    {"texture", nullptr},    {"zandmer", nullptr},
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

bool writeSet(const std::string& outDir, const ImageSetEntry& entry)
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
  return (std::fclose(out) == 0 && written) || fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: zan_imagesetgen OUT_DIR NAME...\n");
    return 2;
  }
  int32_t previous = -1;
  for (int i = 2; i < argc; ++i) {
    const int32_t index = indexOf(argv[i]);
    if (index < 0)
      return fail(std::string("no image set '") + argv[i] + "'"), 1;
    if (!kImageSets[index].draw)
      return fail(std::string("'") + argv[i] + "' is not drawn yet"), 1;
    if (index <= previous)
      return fail(std::string("'") + argv[i] + "' is out of the resource table's order"), 1;
    previous = index;
  }
  for (int i = 2; i < argc; ++i)
    if (!writeSet(argv[1], kImageSets[indexOf(argv[i])]))
      return 1;
  return 0;
}
