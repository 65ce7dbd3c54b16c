#pragma once
// One bitmap pixel as it lies in memory: red, green, blue, then a fourth byte
// the rasteriser carries but never interprets. A plain value: no base class,
// so a pixel table is exactly 4 bytes an entry.

#include <cstdint>
#include <cstring>

namespace zan {

struct CPixel
{
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t a;

  static constexpr CPixel opaque(uint8_t red, uint8_t green, uint8_t blue) { return CPixel{red, green, blue, 255}; }
  static constexpr CPixel white() { return CPixel{255, 255, 255, 255}; }

  // The same four bytes as one word, for stores and exclusive-or in blocks.
  uint32_t word() const
  {
    uint32_t w;
    std::memcpy(&w, this, sizeof(w));
    return w;
  }
  static CPixel fromWord(uint32_t w)
  {
    CPixel p;
    std::memcpy(&p, &w, sizeof(p));
    return p;
  }

  friend bool operator==(const CPixel& x, const CPixel& y)
  {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
  friend bool operator!=(const CPixel& x, const CPixel& y) { return !(x == y); }
};

static_assert(sizeof(CPixel) == 4, "a pixel is exactly its four bytes");

} // namespace zan
