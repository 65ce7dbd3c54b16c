// Renditions of image layers per drawing scale and the run-length coder that
// makes their blocks.
#include "Sources/Other/Raster/ImageLayer.h"

#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/ImageResampler.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Other/Raster/RunLength.h"

#include <cmath>
#include <cstring>
#include <new>

namespace zan {

namespace {

// Pixels of a rendition stay below this many bytes.
constexpr int64_t kMaxRenditionBytes = int64_t(1) << 31;
// A rendition scales its layer at most this much either way: the
// resampler's weight table grows with the shrinking (256 rows of 6 taps per
// step), its work buffer with the enlarging squared. Within it both stay
// near what the layer's own pixels need (a weight block of at most 1.5 MiB).
constexpr double kMaxRenditionRatio = 64.0;

// Geometry can meet absurd scales; a value out of range saturates (NaN
// gives 0) and the size guard refuses what follows.
int32_t clampedToInt32(double value)
{
  if (!(value > -2147483648.0))
    return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483647.0))
    return INT32_MAX;
  return int32_t(value);
}

CImageLayer* newLayer()
{
  return new (CMemPool::allocateOrAbort(sizeof(CImageLayer))) CImageLayer();
}

// As COwnedArray releases its records.
void deleteLayer(CImageLayer* layer)
{
  layer->~CImageLayer();
  CMemPool::free(layer);
}

CImageLayer* findRendition(const CImageLayer& layer, double scale)
{
  for (int32_t i = 0; i < layer.renditions.count(); ++i)
    if (layer.renditions[i].scale == scale)
      return const_cast<CImageLayer*>(&layer.renditions[i]);
  return nullptr;
}

// The rendition's fields but size, offsets, shade and pixels.
void copyFields(CImageLayer& rendition, const CImageLayer& layer, double scale)
{
  rendition.colorSlot = layer.colorSlot;
  rendition.alignment = layer.alignment;
  rendition.bytesPerPixel = layer.bytesPerPixel;
  rendition.setScale(scale);
  rendition.extraWidth = 0;
  rendition.extraHeight = 0;
  rendition.advance = 0;
}

void makeRendition(CImageLayer& rendition, const CImageLayer& layer, double scale, CImageResampler& state)
{
  copyFields(rendition, layer, scale);
  const CImageLayer::RenditionGeometry g = CImageLayer::computeRenditionGeometry(layer, scale);
  const int32_t p = layer.bytesPerPixel;
  const int64_t bytes = int64_t(std::max(g.width, 0)) * std::max(g.height, 0) * p;
  // The block's row table too: a zero-width rendition may still claim rows.
  const int64_t header = runlength::headerBytes(std::max(g.height, 0));
  const auto saturated = [](int32_t v) { return v == INT32_MIN || v == INT32_MAX; };
  const double ratio = scale * layer.inverseScale;
  if (g.width < 0 || g.height < 0 || bytes >= kMaxRenditionBytes || header >= kMaxRenditionBytes ||
      saturated(g.offsetX) || saturated(g.offsetY) ||
      !(ratio >= 1 / kMaxRenditionRatio && ratio <= kMaxRenditionRatio)) {
    // Nothing this large, this far out or this far from the layer's scale is
    // drawn; an empty block keeps drawing safe.
    rendition.width = 0;
    rendition.height = 0;
    rendition.offsetX = 0;
    rendition.offsetY = 0;
    rendition.shade = layer.shade >= 0 ? layer.shade : 255;
    CImageLayer::encodePixels(rendition, nullptr, 8 * p);
    return;
  }
  rendition.width = g.width;
  rendition.height = g.height;
  rendition.offsetX = g.offsetX;
  rendition.offsetY = g.offsetY;
  if (scale == layer.scale) {
    const uint8_t* raw = layer.pixels();
    rendition.shade = layer.shade >= 0 ? layer.shade
                                       : CImageLayerData::deriveShade(raw, layer.width, layer.height, 8 * p);
    CImageLayer::encodePixels(rendition, raw, 8 * p);
    return;
  }
  uint8_t small[64];
  uint8_t* work = bytes <= int64_t(sizeof small) ? small : static_cast<uint8_t*>(CMemPool::allocateOrAbort(uint64_t(bytes)));
  // Zeros where the resampler does nothing (an empty rendition or source).
  std::memset(work, 0, size_t(bytes));
  CImageResampleParams params;
  params.xStep = -g.step;
  params.yStep = -g.step;
  params.xOrigin = g.originX;
  params.yOrigin = g.originY;
  params.radius = 3.0;
  (void)state.resample(layer.pixels(), layer.width, layer.height, work, g.width, g.height, p, &params);
  rendition.shade = layer.shade >= 0 ? layer.shade : CImageLayerData::deriveShade(work, g.width, g.height, 8 * p);
  CImageLayer::encodePixels(rendition, work, 8 * p);
  if (work != small)
    CMemPool::free(work);
}

} // namespace

CImageLayer* CImageLayer::getRendition(double drawScale)
{
  if (encoded)
    return this;
  CUnfairLock& lock = renditionLock();
  CImageResampler* state;
  {
    CUnfairLockGuard guard(lock);
    if (CImageLayer* found = findRendition(*this, drawScale))
      return found;
    state = popRenditionState();
  }
  if (!state)
    state = new CImageResampler();

  CImageLayer* made = newLayer();
  makeRendition(*made, *this, drawScale, *state);

  CImageLayer* found;
  {
    CUnfairLockGuard guard(lock);
    pushRenditionState(state);
    found = findRendition(*this, drawScale);
    if (!found)
      renditions.add(made);
  }
  if (!found)
    return made;
  deleteLayer(made);
  return found;
}

CImageLayer::RenditionGeometry CImageLayer::computeRenditionGeometry(const CImageLayerData& layer, double drawScale)
{
  if (drawScale == layer.scale)
    return {layer.width, layer.height, layer.offsetX, layer.offsetY, 0.0, 0.0, 1.0};
  const double r = drawScale * layer.inverseScale;
  const double step = 1 / r;
  RenditionGeometry g{};
  g.step = step;
  g.offsetX = clampedToInt32(std::floor(layer.offsetX * r));
  g.originX = g.offsetX * step - layer.offsetX;
  g.offsetY = clampedToInt32(std::floor(layer.offsetY * r));
  g.originY = g.offsetY * step - layer.offsetY;
  // The scaled extent cut to 1/128 first: a hair above an integer does not
  // add a column.
  const double extentX = (layer.width - g.originX) * r;
  const double extentY = (layer.height - g.originY) * r;
  g.width = clampedToInt32(std::ceil(std::trunc((layer.width - g.originX) * 128 * r) / 128));
  g.height = clampedToInt32(std::ceil(std::trunc((layer.height - g.originY) * 128 * r) / 128));
  g.originX += step * 0.5 - 0.5;
  g.originY += step * 0.5 - 0.5;
  const int32_t horizontal = layer.alignment & 3;
  const int32_t vertical = (layer.alignment >> 2) & 3;
  if (horizontal == 2)
    g.originX += (g.width - extentX) * step;
  else if (horizontal == 1)
    g.originX += (g.width - extentX) * step * 0.5;
  if (vertical == 2)
    g.originY += (g.height - extentY) * step;
  else if (vertical == 1)
    g.originY += (g.height - extentY) * step * 0.5;
  return g;
}

namespace {

// The run being collected: its kind, length, whether every opaque pixel so
// far equals the first, and its payload.
struct Run
{
  int32_t kind = -1;
  int32_t length = 0;
  bool same = true;
  uint8_t* payload;
  int32_t payloadBytes = 0;
};

constexpr int32_t kRowEnd = 4;

void printWriteError(CError* e)
{
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

void closeRun(CWriteSeqBuffer& out, Run& run, int32_t width, int32_t q, uint32_t& rowOffset)
{
  if (run.length == 0)
    return;
  if (run.kind == runlength::kTransparent && run.length == width) {
    rowOffset = 0;
    return;
  }
  const uint32_t kind = run.kind == runlength::kOpaque && run.same ? uint32_t(runlength::kRepeat) : uint32_t(run.kind);
  const uint32_t header = uint32_t(run.length) * 8 + kind;
  uint8_t bytes[2] = {uint8_t(header), uint8_t(header >> 8)};
  int32_t headerBytes = 1;
  if (uint32_t(run.length) > runlength::kMaxShortLength) {
    bytes[0] = uint8_t(bytes[0] | runlength::kTwoByteFlag);
    headerBytes = 2;
  }
  printWriteError(out.write(bytes, headerBytes));
  const int32_t payload = kind == runlength::kRepeat ? q : run.payloadBytes;
  if (payload > 0)
    printWriteError(out.write(run.payload, payload));
}

} // namespace

void CImageLayer::encodePixels(CImageLayerData& layer, const uint8_t* raw, int32_t bitsPerRawPixel)
{
  const int32_t w = layer.width;
  const int32_t h = layer.height;
  const int32_t p = layer.bytesPerPixel;
  const int32_t q = runlength::opaqueBytes(p);
  const int32_t alphaIndex = bitsPerRawPixel == 8 ? 0 : bitsPerRawPixel == 16 ? 1 : bitsPerRawPixel == 32 ? 3 : -1;
  const int64_t rawBytes = bitsPerRawPixel / 8;
  const int64_t headerBytes = runlength::headerBytes(h);

  layer.encoded = 1;
  layer.inPlacePixels = nullptr;
  if (w <= 0 || h <= 0 || !raw) {
    layer.ownedPixels.setSize(uint32_t(headerBytes));
    std::memset(layer.ownedPixels.data(), 0, size_t(headerBytes));
    layer.ownedPixels.data()[0] = uint8_t(h);
    layer.ownedPixels.data()[1] = uint8_t(h >> 8);
    return;
  }

  CWriteSeqBuffer out;
  uint8_t zeros[256] = {};
  for (int64_t left = headerBytes; left > 0; left -= int64_t(sizeof zeros))
    printWriteError(out.write(zeros, int32_t(std::min<int64_t>(left, sizeof zeros))));
  uint32_t* offsets = static_cast<uint32_t*>(CMemPool::allocateOrAbort(uint64_t(h) * sizeof(uint32_t)));
  Run run;
  run.payload = static_cast<uint8_t*>(CMemPool::allocateOrAbort(uint64_t(runlength::kMaxLength) * uint64_t(p)));

  for (int32_t y = 0; y < h; ++y) {
    offsets[y] = out.getSize();
    const uint8_t* pixel = raw + int64_t(y) * w * rawBytes;
    run.kind = -1;
    run.length = 0;
    for (int32_t x = 0; x <= w; ++x, pixel += rawBytes) {
      int32_t kind = kRowEnd;
      if (x < w) {
        const int32_t a = alphaIndex >= 0 ? pixel[alphaIndex] : 255;
        kind = a < 4 ? runlength::kTransparent : (a >= 254 ? runlength::kOpaque : runlength::kAlpha);
      }
      if (kind != run.kind || run.length == int32_t(runlength::kMaxLength)) {
        closeRun(out, run, w, q, offsets[y]);
        run.kind = kind;
        run.length = 0;
        run.same = true;
        run.payloadBytes = 0;
      }
      if (kind == kRowEnd)
        break;
      uint8_t* to = run.payload + run.payloadBytes;
      if (kind == runlength::kAlpha) {
        if (p == 1) {
          to[0] = pixel[alphaIndex];
        } else if (p == 2) {
          to[0] = pixel[0];
          to[1] = pixel[alphaIndex];
        } else {
          to[0] = pixel[2];
          to[1] = pixel[1];
          to[2] = pixel[0];
          to[3] = pixel[alphaIndex];
        }
        run.payloadBytes += p;
      } else if (kind == runlength::kOpaque && q > 0) {
        if (p == 2) {
          to[0] = pixel[0];
        } else {
          to[0] = pixel[2];
          to[1] = pixel[1];
          to[2] = pixel[0];
          to[3] = 255;
        }
        if (run.length > 0 && std::memcmp(to, run.payload, size_t(q)) != 0)
          run.same = false;
        run.payloadBytes += q;
      }
      ++run.length;
    }
  }
  CMemPool::free(run.payload);

  out.getData(layer.ownedPixels);
  uint8_t* block = layer.ownedPixels.data();
  block[0] = uint8_t(h);
  block[1] = uint8_t(h >> 8);
  // The block is little-endian, as is every target.
  std::memcpy(block + 2, offsets, size_t(h) * sizeof(uint32_t));
  CMemPool::free(offsets);
}

} // namespace zan
