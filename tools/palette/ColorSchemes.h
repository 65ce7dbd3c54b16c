#pragma once
// The product's colour schemes, derived from the product palette: each scheme
// of resources/presets/ColorSchemes.txt moves the tones of every colour the
// palette blob holds (hue turned, saturation and lightness scaled, lightness
// mirrored for a dark scheme) and keeps brightness, contrast and opacity.
//
// The table: "registry ID", "hierarchy PATH" and "bank NAME" as in the preset
// tables, then per scheme "scheme NAME" and its steps, applied in this order
// whatever order they are written in:
//   hue DEGREES            turns the hue
//   saturation FACTOR      scales the saturation (at most 1 after)
//   invert-lightness       mirrors the lightness (L becomes 1 - L)
//   lightness FACTOR       scales the lightness (at most 1 after)
// A scheme without steps is the palette as it is. '#' starts a comment line.

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zanpalette {

struct ColorScheme
{
  std::string name;
  double hue = 0.0;
  double saturation = 1.0;
  bool invertLightness = false;
  double lightness = 1.0;
};

struct ColorSchemeTable
{
  std::string registryId;
  std::string hierarchy;
  std::string bankName;
  std::vector<ColorScheme> schemes;
};

// False after one line "path:line: what" on stderr.
bool readColorSchemes(const std::string& path, ColorSchemeTable& table);

// A tone (0xRRGGBB) moved by the scheme; -1 (no tone) stays.
int32_t schemeTone(const ColorScheme& scheme, int32_t tone);

// The palette blob of a scheme from the palette's own (every colour at its
// default); false when that blob does not read.
bool schemeBlob(const ColorScheme& scheme, const zan::CByteBuffer& paletteBlob, zan::CByteBuffer& blob);

} // namespace zanpalette
