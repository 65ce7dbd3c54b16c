#pragma once
// A drawing colour: an opacity that scales every primitive drawn with it and a
// ramp of 256 ready-made pixels, shade 255 the full colour and lower shades
// darker, so that pixel loops only index a table. Ramps are built (or read
// from a palette cache) on the main thread when a palette colour changes;
// render workers only read them while they draw.
//
// The colour owns its ramp (one 1,024-byte pool block, made by the first
// builder or reader) and frees it when destroyed; it is not copyable.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Other/Raster/Pixel.h"

#include <cstdint>

namespace zan {

class CInputStream;
class COutputStream;

class CColor
{
public:
  static constexpr uint32_t kShadeCount = 256;
  // Stream record: f64 opacity, then the red, green and blue planes.
  static constexpr int32_t kRecordBytes = 8 + 3 * 256;

  CColor() = default;
  ~CColor();
  CColor(const CColor&) = delete;
  CColor& operator=(const CColor&) = delete;

  // Linear ramp from black to (r, g, b), each 0 to 255; opacity 1.
  void setLinear(int32_t r, int32_t g, int32_t b);
  // Perceptual ramp: the lightness of (r, g, b) raised by brightness (0 to
  // 100 scale) and scaled per shade by f^((2 - 2 contrast)^2), f the shade
  // fraction, never below 8/255 (shades 0 to 8 are equal). Contrast 0.5 is
  // linear in lightness, 1 flat.
  void setCurved(int32_t r, int32_t g, int32_t b, double contrast, double opacity, double brightness);

  // Every shade the same opaque pixel. The opacity and the change counter
  // stay: a stand-in that gives a ramp its memory before its first fill.
  void setFlat(uint8_t r, uint8_t g, uint8_t b);
  // One opaque shade, for ramps built outside this class; the ramp's memory
  // comes with the first. A shade beyond the ramp is ignored. The opacity
  // and the change counter stay: the builder counts its change once.
  void setShade(uint32_t shade, uint8_t r, uint8_t g, uint8_t b);
  void countChange() { ++mChangeCount; }

  // sRGB (0 to 255 a channel, D65) to CIELAB and back; labToRgb does not clamp.
  static void rgbToLab(double r, double g, double b, double& lightness, double& a, double& bStar);
  static void labToRgb(double lightness, double a, double bStar, double& r, double& g, double& b);
  // Fully saturated colour of a hue 0 to 1 (clamped, NaN taken as 1), each
  // channel 0 to 1.
  static void fromHue(double hue, double& r, double& g, double& b);

  // The 776-byte record. A failed read may leave the opacity changed, never
  // the ramp; the change counter is not touched.
  [[nodiscard]] CError* read(CInputStream& stream);
  // Needs a ramp (built or read); the first failing write ends it.
  [[nodiscard]] CError* write(COutputStream& stream) const;

  double getOpacity() const { return mOpacity; }
  void setOpacity(double opacity) { mOpacity = opacity; }
  // Null until built or read.
  const CPixel* getRamp() const { return mRamp; }
  uint32_t getChangeCount() const { return mChangeCount; }

  // The pixel a primitive draws for shade: opaque white for a shade beyond
  // the ramp or a colour without one.
  CPixel getShade(uint32_t shade) const
  {
    if (!mRamp || shade >= kShadeCount)
      return CPixel::white();
    return CPixel::opaque(mRamp[shade].r, mRamp[shade].g, mRamp[shade].b);
  }

private:
  CPixel* ramp();

  double mOpacity = 1.0;
  CPixel* mRamp = nullptr;
  uint32_t mChangeCount = 0;
};

static_assert(sizeof(CColor) == 24, "opacity, ramp pointer and counter only");

} // namespace zan
