#pragma once
// A small PNG writer and reader for raster tests: 8-bit RGBA (colour type 6)
// without interlace. The reader also takes 8-bit RGB and every row filter,
// so a golden image saved again by an image editor still loads.

#include <cstdint>
#include <string>
#include <vector>

namespace zantest {

struct PngImage
{
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba; // width x 4 bytes a row, top-down
};

// stride: bytes from one row to the next in pixels.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
// False with a reason for anything but the forms above, or damaged data.
bool decodePng(const std::vector<uint8_t>& bytes, PngImage& image, std::string& why);

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace zantest
