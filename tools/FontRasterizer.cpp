// zan_fontgen FONT_DIR OUT_DIR
//
// Rasterises the product's nine fonts from DejaVu Sans and Sans Bold (files
// DejaVuSans.ttf and DejaVuSans-Bold.ttf in FONT_DIR) and writes them to
// OUT_DIR in the font data-set form. Glyphs are made at scale 2.0 as raw
// coverage layers; renditions make every other scale.
//
// The output depends only on FreeType and the font files: hinting is off,
// the render mode fixed and FREETYPE_PROPERTIES is not read.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/Image.h"
#include "tools/common/FileNameBytes.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Sizes are ours: the regular text font has ascent 14.5, descent 3.25,
// third metric 3 and font height 10.5 at scale 1; the others keep those
// proportions to their own height.
struct FontSpec
{
  const char* file;
  bool bold;
  double height; // pixels per em at scale 1
};

const FontSpec kFonts[] = {
    {"base_b.fnt", true, 10.5},   {"base.fnt", false, 10.5},     {"compact.fnt", false, 9.5},
    {"compact-small.fnt", false, 7.5}, {"micro.fnt", false, 7.0}, {"micro-sm2.fnt", false, 6.0},
    {"micro-sm.fnt", false, 6.5}, {"small.fnt", false, 8.0},     {"title.fnt", true, 14.0},
};

constexpr double kGlyphScale = 2.0;

// Character codes with glyphs: printable ASCII, Latin-1 (164 is the glyph
// drawn for characters without one) and U+2206.
std::vector<uint32_t> characterCodes()
{
  std::vector<uint32_t> codes;
  for (uint32_t c = 32; c <= 126; ++c)
    codes.push_back(c);
  for (uint32_t c = 160; c <= 255; ++c)
    codes.push_back(c);
  codes.push_back(0x2206);
  return codes;
}

double quarter(double value)
{
  return std::round(value * 4) / 4;
}

bool fail(const std::string& what)
{
  std::fprintf(stderr, "zan_fontgen: %s\n", what.c_str());
  return false;
}

zan::CImage* makeImage(int32_t width, int32_t height, int32_t left, int32_t top, const std::vector<uint8_t>& pixels,
                       double advance)
{
  auto* image = new zan::CImage();
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setData(0, width, height, left, -top, 0, 0, 0, 1, zan::CImageLayerData::kDefaultShade, pixels.data(), 8,
                 kGlyphScale, advance);
  layer->ownedPixels.setSize(uint32_t(pixels.size()));
  if (!pixels.empty())
    std::memcpy(layer->ownedPixels.data(), pixels.data(), pixels.size());
  return image;
}

// The decimal point as a square dot of whole pixels at UI scale 1: an even
// side of at least two glyph pixels on even coordinates, so it is not
// smeared over two pixels, with a free pixel column on either side of it in
// its advance. The text layouts floor every advance but a line's last, and
// at 6 pixels per em FreeType's point (1.9 pixels wide) lost its column to
// the digits and drew below a third of coverage: "199.2" read "1992".
// FreeType's dot gives its size (the side of a square of the same coverage)
// and its place.
zan::CImage* makePoint(const FT_GlyphSlot slot, const std::vector<uint8_t>& pixels, int32_t width, int32_t height)
{
  double sum = 0.0, sumX = 0.0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double c = pixels[size_t(y * width + x)] / 255.0;
      sum += c;
      sumX += c * (x + 0.5);
    }
  const double centre = sum > 0.0 ? slot->bitmap_left + sumX / sum : double(slot->advance.x) / 128.0;
  const int32_t side = std::max(2, 2 * int32_t(std::lround(std::sqrt(sum) / 2.0)));
  const int32_t left = std::max(2, 2 * int32_t(std::lround((centre - side / 2.0) / 2.0)));
  const double advance = std::max(2.0 * std::ceil(double(slot->advance.x) / 128.0), double(left + side + 2));
  return makeImage(side, side, left, side, std::vector<uint8_t>(size_t(side * side), 255), advance);
}

// One glyph as an image of one raw coverage layer, offsets from the pen on
// the baseline to the bitmap's top-left, advance at the glyph scale.
zan::CImage* makeGlyph(FT_Face face, uint32_t code)
{
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT | FT_LOAD_NO_BITMAP) != 0)
    return nullptr;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return nullptr;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
    return nullptr;
  const int32_t width = int32_t(bitmap.width);
  const int32_t height = int32_t(bitmap.rows);
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels[size_t(y * width + x)] = bitmap.buffer[y * bitmap.pitch + x];
  if (code == '.')
    return makePoint(face->glyph, pixels, width, height);
  return makeImage(width, height, face->glyph->bitmap_left, face->glyph->bitmap_top, pixels,
                   double(face->glyph->advance.x) / 64.0);
}

bool writeFont(FT_Library library, const std::string& fontDir, const std::string& outDir, const FontSpec& entry)
{
  const std::string source = fontDir + (entry.bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  FT_Face face = nullptr;
  if (FT_New_Face(library, source.c_str(), 0, &face) != 0)
    return fail("cannot open " + source);
  // 26.6 fixed point: the size in pixels at the glyph scale, exactly.
  const FT_F26Dot6 size = FT_F26Dot6(std::lround(entry.height * kGlyphScale * 64));
  bool ok = FT_Set_Char_Size(face, 0, size, 72, 72) == 0;
  zan::CFont font;
  for (uint32_t code : characterCodes()) {
    if (!ok)
      break;
    zan::CImage* glyph = makeGlyph(face, code);
    if (!glyph) {
      ok = fail("no glyph for " + std::to_string(code) + " in " + source);
      break;
    }
    if (zan::CError* e = font.setImage(code, glyph)) {
      zan::CError::print(e);
      zan::CError::destroy(e);
      ok = false;
    }
  }
  FT_Done_Face(face);
  if (!ok)
    return false;

  const double ratio = entry.height / 10.5;
  font.ascent = quarter(14.5 * ratio);
  font.descent = quarter(3.25 * ratio);
  font.thirdMetric = quarter(3.0 * ratio);
  font.fontHeight = entry.height;

  zan::CByteBuffer bytes;
  if (zan::CError* e = font.saveToBuffer(bytes)) {
    zan::CError::print(e);
    zan::CError::destroy(e);
    return false;
  }
  const std::string path = outDir + "/" + entry.file;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out)
    return fail("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return (std::fclose(out) == 0 && written) || fail("cannot write " + path);
}

void* ftAlloc(FT_Memory, long size)
{
  return std::malloc(size_t(size));
}

void ftFree(FT_Memory, void* block)
{
  std::free(block);
}

void* ftRealloc(FT_Memory, long, long size, void* block)
{
  return std::realloc(block, size_t(size));
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: zan_fontgen FONT_DIR OUT_DIR\n");
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_fontgen", "FONT_DIR", argv[1]) ||
      zan::refusesNonUtf8Name("zan_fontgen", "OUT_DIR", argv[2]))
    return 2;
  // FT_Init_FreeType would apply FREETYPE_PROPERTIES; the defaults and the
  // explicit settings below are all that count.
  FT_MemoryRec_ memory{nullptr, &ftAlloc, &ftFree, &ftRealloc};
  FT_Library library = nullptr;
  if (FT_New_Library(&memory, &library) != 0) {
    fail("FreeType did not start");
    return 1;
  }
  FT_Add_Default_Modules(library);
  FT_UInt interpreter = 40;
  FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
  FT_Bool noDarkening = 1;
  FT_Property_Set(library, "autofitter", "no-stem-darkening", &noDarkening);
  for (const FontSpec& entry : kFonts) {
    if (!writeFont(library, argv[1], argv[2], entry)) {
      FT_Done_Library(library);
      return 1;
    }
  }
  FT_Done_Library(library);
  return 0;
}
