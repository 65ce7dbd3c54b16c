#pragma once
// Hand-built images for the image, blit and image-set tests, the fuzz seeds
// and the blit benchmark: run-length blocks from explicit runs (any kind, any
// pixel size, as no writer would make them too) or from pixels classified as
// the writers do, and layer records as bytes.

#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/Other/Raster/RunLength.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zantest {

using Bytes = std::vector<uint8_t>;

// Little-endian, as every stream form of the framework.
template <class T>
void put(Bytes& out, T value)
{
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

inline void putBytes(Bytes& out, const Bytes& bytes)
{
  out.insert(out.end(), bytes.begin(), bytes.end());
}

struct PixelRun
{
  uint32_t kind;
  int32_t length;
  Bytes payload;
  // Two header bytes even for a length up to 31 (no writer does this; the
  // blitter must still take it).
  bool longHeader = false;
};

inline PixelRun transparent(int32_t n) { return PixelRun{zan::runlength::kTransparent, n, {}}; }
inline PixelRun alpha(int32_t n, Bytes pixels) { return PixelRun{zan::runlength::kAlpha, n, std::move(pixels)}; }
inline PixelRun opaque(int32_t n, Bytes pixels) { return PixelRun{zan::runlength::kOpaque, n, std::move(pixels)}; }
inline PixelRun repeat(int32_t n, Bytes pixel) { return PixelRun{zan::runlength::kRepeat, n, std::move(pixel)}; }

inline void putHeader(Bytes& out, uint32_t kind, int32_t length, bool longHeader = false)
{
  const uint32_t h = uint32_t(length) * 8 + kind;
  if (length > int32_t(zan::runlength::kMaxShortLength) || longHeader) {
    out.push_back(uint8_t((h & 0xFF) | zan::runlength::kTwoByteFlag));
    out.push_back(uint8_t(h >> 8));
  } else {
    out.push_back(uint8_t(h));
  }
}

// One entry a row; an empty row gets offset 0.
inline Bytes encodeBlock(const std::vector<std::vector<PixelRun>>& rows)
{
  const int32_t height = int32_t(rows.size());
  Bytes block(size_t(zan::runlength::headerBytes(height)), 0);
  block[0] = uint8_t(height);
  block[1] = uint8_t(height >> 8);
  for (int32_t r = 0; r < height; ++r) {
    if (rows[size_t(r)].empty())
      continue;
    const uint32_t offset = uint32_t(block.size());
    std::memcpy(block.data() + 2 + 4 * r, &offset, sizeof(offset));
    for (const PixelRun& run : rows[size_t(r)]) {
      putHeader(block, run.kind, run.length, run.longHeader);
      putBytes(block, run.payload);
    }
  }
  return block;
}

// The writers' classification of pixels in payload order (P = 1: alpha;
// P = 2: shade, alpha; P = 4: red, green, blue, alpha): alpha below 4
// transparent, from 254 opaque, else with alpha; opaque runs of one pixel
// repeated (always for P = 1); runs closed at 8,191 pixels; a wholly
// transparent row gets offset 0.
inline Bytes encodePixels(const Bytes& pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
  assert(pixels.size() == size_t(width) * size_t(height) * size_t(bytesPerPixel));
  const int32_t q = zan::runlength::opaqueBytes(bytesPerPixel);
  std::vector<std::vector<PixelRun>> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    std::vector<PixelRun> runs;
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * size_t(bytesPerPixel);
      const uint8_t a = p[bytesPerPixel - 1];
      const uint32_t kind = a < 4 ? zan::runlength::kTransparent
                                  : (a >= 254 ? zan::runlength::kOpaque : zan::runlength::kAlpha);
      PixelRun* run = runs.empty() ? nullptr : &runs.back();
      const uint32_t runKind = run && run->kind == zan::runlength::kRepeat ? zan::runlength::kOpaque : (run ? run->kind : 99);
      if (!run || runKind != kind || run->length == int32_t(zan::runlength::kMaxLength)) {
        runs.push_back(PixelRun{kind == zan::runlength::kOpaque ? zan::runlength::kRepeat : kind, 0, {}});
        run = &runs.back();
      }
      if (kind == zan::runlength::kAlpha) {
        run->payload.insert(run->payload.end(), p, p + bytesPerPixel);
      } else if (kind == zan::runlength::kOpaque) {
        Bytes form(p, p + q);
        if (bytesPerPixel == 4)
          form[3] = 255;
        if (run->length == 0) {
          run->payload = form;
        } else if (run->kind == zan::runlength::kRepeat && !std::equal(form.begin(), form.end(), run->payload.begin())) {
          // The first differing pixel turns the repeat into a run of pixels.
          Bytes all;
          for (int32_t i = 0; i < run->length; ++i)
            putBytes(all, run->payload);
          run->payload = all;
          run->kind = zan::runlength::kOpaque;
        }
        if (run->kind == zan::runlength::kOpaque && run->length > 0)
          putBytes(run->payload, form);
      }
      ++run->length;
    }
    if (runs.size() == 1 && runs[0].kind == zan::runlength::kTransparent)
      runs.clear();
    rows[size_t(y)] = std::move(runs);
  }
  return encodeBlock(rows);
}

// An encoded layer owning its block.
inline void setEncoded(zan::CImageLayer& layer, int32_t width, int32_t height, int32_t bytesPerPixel,
                       const Bytes& block, int32_t offsetX = 0, int32_t offsetY = 0)
{
  layer.clear();
  layer.width = width;
  layer.height = height;
  layer.offsetX = offsetX;
  layer.offsetY = offsetY;
  layer.bytesPerPixel = bytesPerPixel;
  layer.encoded = 1;
  layer.ownedPixels.setSize(uint32_t(block.size()));
  if (!block.empty())
    std::memcpy(layer.ownedPixels.data(), block.data(), block.size());
}

// A layer-data record as stored.
struct LayerRecord
{
  double scale = 1.0;
  int16_t geometry[8] = {0, 0, 0, 0, 0, 0, 0, 128};
  double advance = 0.0;
  int16_t bytesPerPixel = 1;
  uint8_t encoded = 0;
  Bytes pixels;

  Bytes bytes() const
  {
    Bytes out;
    put(out, scale);
    for (int16_t g : geometry)
      put(out, g);
    put(out, advance);
    put(out, bytesPerPixel);
    put(out, encoded);
    put(out, uint32_t(pixels.size()));
    putBytes(out, pixels);
    return out;
  }
};

inline LayerRecord encodedRecord(int32_t width, int32_t height, int32_t bytesPerPixel, const Bytes& block)
{
  LayerRecord r;
  r.geometry[0] = int16_t(width);
  r.geometry[1] = int16_t(height);
  r.bytesPerPixel = int16_t(bytesPerPixel);
  r.encoded = 1;
  r.pixels = block;
  return r;
}

// An image record of layers (colour slot, layer data).
inline Bytes imageRecord(const std::vector<std::pair<int16_t, LayerRecord>>& layers)
{
  Bytes out;
  put(out, int16_t(layers.size()));
  for (const auto& layer : layers) {
    put(out, layer.first);
    putBytes(out, layer.second.bytes());
  }
  return out;
}

} // namespace zantest
