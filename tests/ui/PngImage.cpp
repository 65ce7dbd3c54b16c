/*
 * Writes raw RGBA rows as a minimal PNG and reads PNG bytes back into a top-down RGBA buffer,
 * using zlib for deflate and CRC-32. encodePng gives every row filter byte 0, deflates the rows in
 * one piece and wraps them through putChunk as IHDR, IDAT and IEND after the signature. decodePng
 * walks the chunks up to IEND, checking bounds and CRCs, joins the IDAT payloads, inflates them to
 * exactly the size the header implies, then undoes each row's filter against the row above. Two
 * helpers move whole files to and from byte vectors.
 */
#include "tests/ui/PngImage.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zantest {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Test images are small; anything larger is damage.
constexpr uint32_t kMaxSide = 4096;

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

uint32_t getU32(const uint8_t* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Writes the 4-byte length of the data alone, the type, the data, then a CRC over type and data;
// start marks the type so the length is left out of the CRC. IEND with no data comes to 12 bytes.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
  putU32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putU32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Predicts from left a, above b and upper-left c, taking whichever is nearest a+b-c, with ties
// going to a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c.
int paeth(int a, int b, int c)
{
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc)
    return a;
  return pb <= pc ? b : c;
}

} // namespace

// Rows are read stride bytes apart, so padding past width*4 is skipped; an empty vector means
// compression failed. With one filter byte a row, 64x48 gives 48*257 = 12336 raw bytes.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride)
{
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0); // filter: none
    const uint8_t* row = pixels + int64_t(y) * stride;
    raw.insert(raw.end(), row, row + size_t(width) * 4);
  }
  // compressBound sizes the buffer for the worst case; compress2 then sets packedSize to the real
  // length.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
    return {};
  packed.resize(packedSize);

  std::vector<uint8_t> header;
  putU32(header, uint32_t(width));
  putU32(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter set, no interlace

  std::vector<uint8_t> out(kSignature, kSignature + 8);
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", {});
  return out;
}

// On failure why holds the reason; an unknown row filter is found only after image already has its
// size and earlier rows.
bool decodePng(const std::vector<uint8_t>& bytes, PngImage& image, std::string& why)
{
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    why = "not a PNG file";
    return false;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  std::vector<uint8_t> packed;
  bool ended = false;
  size_t at = 8;
  while (!ended) {
    // Twelve bytes cover length, type and CRC; at never passes the end, so the subtraction cannot
    // wrap.
    if (bytes.size() - at < 12) {
      why = "truncated chunk";
      return false;
    }
    const uint32_t length = getU32(&bytes[at]);
    // Compared by subtraction so a huge length cannot overflow an addition.
    if (length > bytes.size() - at - 12) {
      why = "chunk beyond the end";
      return false;
    }
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* data = &bytes[at + 8];
    if (uint32_t(crc32(0, type, length + 4)) != getU32(data + length)) {
      why = "chunk CRC mismatch";
      return false;
    }
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13) {
        why = "bad header";
        return false;
      }
      width = getU32(data);
      height = getU32(data + 4);
      // Accepts depth 8 with colour type 6 (RGBA) or 2 (RGB), and zero compression, filter and
      // interlace.
      if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        why = "only 8-bit RGB or RGBA without interlace";
        return false;
      }
      channels = data[9] == 6 ? 4 : 3;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    at += size_t(length) + 12;
  }
  // channels stays 0 without an IHDR; kMaxSide bounds the buffer allocated next.
  if (channels == 0 || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    why = "missing or unusable header";
    return false;
  }
  const size_t rowBytes = size_t(width) * channels;
  std::vector<uint8_t> raw(size_t(height) * (rowBytes + 1));
  uLongf rawSize = uLongf(raw.size());
  // Any output other than exactly height*(rowBytes+1) is rejected, whether short or too long.
  if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size()) {
    why = "pixel data do not inflate to the image size";
    return false;
  }
  // Zeros stand for the row above the first row, as PNG defines.
  std::vector<uint8_t> previous(rowBytes, 0);
  std::vector<uint8_t> current(rowBytes);
  image.width = int32_t(width);
  image.height = int32_t(height);
  // Prefilled with 255 so RGB pixels, which copy only 3 bytes, come out opaque.
  image.rgba.assign(size_t(width) * height * 4, 255);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    for (size_t i = 0; i < rowBytes; ++i) {
      // The left neighbour is the same channel one pixel back, channels bytes earlier, and 0 in
      // the first pixel.
      const int a = i >= channels ? current[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= channels ? previous[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
      case 0: predicted = 0; break;
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      // Integer division floors: a=3, b=4 predicts 3.
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = paeth(a, b, c); break;
      default: why = "unknown row filter"; return false;
      }
      // The uint8_t cast makes the sum wrap modulo 256.
      current[i] = uint8_t(in[i] + predicted);
    }
    for (uint32_t x = 0; x < width; ++x)
      std::memcpy(&image.rgba[(size_t(y) * width + x) * 4], &current[size_t(x) * channels], channels);
    // The decoded row becomes the one above; the old buffer is overwritten in the next pass.
    previous.swap(current);
  }
  return true;
}

// bytes is cleared only after the open succeeds; a read error gives false.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose can fail while flushing, so its result counts too.
  return std::fclose(f) == 0 && written;
}

} // namespace zantest
