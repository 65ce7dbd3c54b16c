/*
 * Reads the colour-scheme table and applies a scheme to tones and palette blobs. readColorSchemes
 * collects settings and schemes line by line through the preset tables' reader. schemeTone
 * converts a 0xRRGGBB tone to hue, saturation and lightness, moves them by the scheme and converts
 * back. schemeBlob copies a palette blob field by field, passing each tone through schemeTone.
 */
#include "tools/palette/ColorSchemes.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tools/presets/PresetTable.h"

#include <algorithm>
#include <cmath>

namespace zanpalette {

namespace {

// Accepts the text only when parseDouble reports success and the value is finite, so infinities
// and NaN are rejected.
bool number(const std::string& text, double& value)
{
  bool ok = false;
  value = zan::parseDouble(text.c_str(), &ok);
  return ok && std::isfinite(value);
}

// Gives one RGB channel from HSL, where t is the hue shifted for that channel and wrapped into [0,
// 1); for example, t = -1/3 wraps to 2/3 and gives p. The channel rises over the first sixth,
// holds q up to 1/2 and falls back to p at 2/3.
double channel(double p, double q, double t)
{
  t -= std::floor(t);
  if (t < 1.0 / 6.0)
    return p + (q - p) * 6.0 * t;
  if (t < 0.5)
    return q;
  if (t < 2.0 / 3.0)
    return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

// Clamps to [0, 1] before scaling; 0.5 gives 127.5, which rounds to 128.
int32_t byteOf(double v)
{
  return int32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Turns an error into false after printing and destroying it.
bool passed(zan::CError* e)
{
  if (!e)
    return true;
  zan::CError::print(e);
  zan::CError::destroy(e);
  return false;
}

} // namespace

bool readColorSchemes(const std::string& path, ColorSchemeTable& table)
{
  using zanpresets::tableError;
  auto visit = [&](int line, const std::string& word, const std::string& rest) {
    // The scheme being filled is the last one read; it is null before the first "scheme" line.
    ColorScheme* scheme = table.schemes.empty() ? nullptr : &table.schemes.back();
    double value = 0.0;
    if (word == "registry" || word == "hierarchy" || word == "bank") {
      // List settings need a value and must come before the first scheme.
      if (rest.empty() || scheme)
        return tableError(path, line, "unreadable list setting");
      (word == "registry" ? table.registryId : word == "hierarchy" ? table.hierarchy : table.bankName) = rest;
    } else if (word == "scheme") {
      if (rest.empty())
        return tableError(path, line, "a scheme without a name");
      table.schemes.push_back(ColorScheme{rest});
    } else if (!scheme) {
      return tableError(path, line, "a step before the first scheme");
    } else if (word == "invert-lightness" && rest.empty()) {
      scheme->invertLightness = true;
    } else if ((word == "hue" || word == "saturation" || word == "lightness") && number(rest, value) &&
               (word == "hue" || value >= 0.0)) {
      (word == "hue" ? scheme->hue : word == "saturation" ? scheme->saturation : scheme->lightness) = value;
    } else {
      return tableError(path, line, "unreadable step");
    }
    return true;
  };
  int line = 0;
  if (!zanpresets::readTableLines(path, visit, line))
    return false;
  // All three list settings and at least one scheme are required; the message names the last line
  // read.
  if (table.registryId.empty() || table.hierarchy.empty() || table.bankName.empty() || table.schemes.empty())
    return tableError(path, line, "no registry, hierarchy, bank or scheme");
  return true;
}

int32_t schemeTone(const ColorScheme& scheme, int32_t tone)
{
  // Any negative tone, such as -1 for no tone, is returned unchanged.
  if (tone < 0)
    return tone;
  const double r = ((tone >> 16) & 0xff) / 255.0;
  const double g = ((tone >> 8) & 0xff) / 255.0;
  const double b = (tone & 0xff) / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  double l = (high + low) / 2.0;
  double s = 0.0;
  double h = 0.0;
  const double d = high - low;
  // Grey tones (high == low) keep hue and saturation at 0, which avoids dividing by d.
  if (d > 0.0) {
    s = l > 0.5 ? d / (2.0 - high - low) : d / (high + low);
    // Adding 6 when g < b keeps the red sector's hue non-negative before the division by 6.
    if (high == r)
      h = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (high == g)
      h = (b - r) / d + 2.0;
    else
      h = (r - g) / d + 4.0;
    h /= 6.0;
  }
  // Example: for 0xFF0000, l = 0.5, s = 1 and h = 0. A hue of 120 makes h = 1/3, and with q = 1
  // and p = 0 the channels give red 0, green 255 and blue 0, which is 0x00FF00.
  h += scheme.hue / 360.0;
  s = std::min(1.0, s * scheme.saturation);
  if (scheme.invertLightness)
    l = 1.0 - l;
  // Scaling comes after mirroring; for example, l = 0.2 inverts to 0.8, and a factor of 1.5 then
  // clamps it to 1.
  l = std::min(1.0, l * scheme.lightness);
  const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  return (byteOf(channel(p, q, h + 1.0 / 3.0)) << 16) | (byteOf(channel(p, q, h)) << 8) |
         byteOf(channel(p, q, h - 1.0 / 3.0));
}

bool schemeBlob(const ColorScheme& scheme, const zan::CByteBuffer& paletteBlob, zan::CByteBuffer& blob)
{
  // The palette's blob: a version, then per colour its name, brightness,
  // contrast and opacity (doubles) and three tones, closed by an empty name.
  zan::CMemoryReader in(paletteBlob.data(), int32_t(paletteBlob.size()));
  zan::CWriteSeqBuffer out;
  uint32_t version = 0;
  // The version is copied unchanged. Any read or write error returns false, and blob is only
  // assigned after the whole copy succeeds.
  if (!passed(in.readValue(version)) || !passed(out.writeValue(version)))
    return false;
  for (;;) {
    zan::CString name;
    if (!passed(in.readString(name)) || !passed(out.writeString(name)))
      return false;
    // The empty name is written before the loop stops, so the copy keeps its closing marker.
    if (name.isEmpty())
      break;
    // Brightness, contrast and opacity pass through unchanged.
    for (int i = 0; i < 3; ++i) {
      double setting = 0.0;
      if (!passed(in.readValue(setting)) || !passed(out.writeValue(setting)))
        return false;
    }
    for (int i = 0; i < 3; ++i) {
      int32_t tone = 0;
      if (!passed(in.readValue(tone)) || !passed(out.writeValue(schemeTone(scheme, tone))))
        return false;
    }
  }
  out.getData(blob);
  return true;
}

} // namespace zanpalette
