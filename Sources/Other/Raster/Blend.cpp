#include "Sources/Other/Raster/Blend.h"

#include <cassert>
#include <emmintrin.h>

namespace zan {

namespace {

// Form A on eight 16-bit lanes. SSE2 has no rounding multiply, but with the
// difference times 4 (at most 1020, still a 16-bit lane) the high half of the
// product is floor((c - d) k / 2^14), and halving that plus one gives
// floor(((c - d) k + 2^14) / 2^15), the rounded product of form A.
inline __m128i blendLanes(__m128i d, __m128i c, __m128i k, __m128i one)
{
  const __m128i diff4 = _mm_slli_epi16(_mm_sub_epi16(c, d), 2);
  const __m128i t = _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(diff4, k), one), 1);
  return _mm_add_epi16(d, t);
}

// The factors of four pixels, each over its pixel's four 16-bit lanes:
// pixels 0 and 1 in lo, 2 and 3 in hi.
inline void spreadFactors(const uint16_t* factors, __m128i& lo, __m128i& hi)
{
  const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(factors));
  const __m128i pairs = _mm_unpacklo_epi16(f, f);
  lo = _mm_unpacklo_epi32(pairs, pairs);
  hi = _mm_unpackhi_epi32(pairs, pairs);
}

} // namespace

void fillSpan(CPixel* dst, int32_t count, CPixel p)
{
  const __m128i v = _mm_set1_epi32(int32_t(p.word()));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  for (; i < count; ++i)
    dst[i] = p;
}

void blendSpanSolid(CPixel* dst, int32_t count, CPixel p, int32_t k)
{
  assert(k >= 0 && k <= 32767);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i kv = _mm_set1_epi16(int16_t(k));
  const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(p.word())), zero);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(dst + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i lo = blendLanes(_mm_unpacklo_epi8(v, zero), c, kv, one);
    const __m128i hi = blendLanes(_mm_unpackhi_epi8(v, zero), c, kv, one);
    _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i)
    dst[i] = blendPixelA(dst[i], p, k);
}

void blendSpan(CPixel* dst, const CPixel* src, int32_t count, int32_t k)
{
  assert(k >= 0 && k <= 32767);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i kv = _mm_set1_epi16(int16_t(k));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(dst + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = blendLanes(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(s, zero), kv, one);
    const __m128i hi = blendLanes(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(s, zero), kv, one);
    _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i)
    dst[i] = blendPixelA(dst[i], src[i], k);
}

void blendSpanFactors(CPixel* dst, const CPixel* src, const uint16_t* factors, int32_t count)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    assert(factors[i] <= 32767 && factors[i + 1] <= 32767 && factors[i + 2] <= 32767 && factors[i + 3] <= 32767);
    __m128i* at = reinterpret_cast<__m128i*>(dst + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i kLo;
    __m128i kHi;
    spreadFactors(factors + i, kLo, kHi);
    const __m128i lo = blendLanes(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(s, zero), kLo, one);
    const __m128i hi = blendLanes(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(s, zero), kHi, one);
    _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i)
    dst[i] = blendPixelA(dst[i], src[i], factors[i]);
}

void blendSpanCoverage(CPixel* dst, const CPixel* src, const uint16_t* factors, int32_t count)
{
  const __m128i zero = _mm_setzero_si128();
  // The fourth lane of each pixel gets factor 0: that byte stays.
  const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    assert(factors[i] <= 255 && factors[i + 1] <= 255 && factors[i + 2] <= 255 && factors[i + 3] <= 255);
    __m128i* at = reinterpret_cast<__m128i*>(dst + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i kLo;
    __m128i kHi;
    spreadFactors(factors + i, kLo, kHi);
    kLo = _mm_and_si128(_mm_slli_epi16(kLo, 1), colourLanes);
    kHi = _mm_and_si128(_mm_slli_epi16(kHi, 1), colourLanes);
    // (c - d) x 128 times 2k: the high half is floor((c - d) k / 256).
    const __m128i dLo = _mm_unpacklo_epi8(v, zero);
    const __m128i dHi = _mm_unpackhi_epi8(v, zero);
    const __m128i tLo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), dLo), 7), kLo);
    const __m128i tHi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), dHi), 7), kHi);
    _mm_storeu_si128(at, _mm_packus_epi16(_mm_add_epi16(dLo, tLo), _mm_add_epi16(dHi, tHi)));
  }
  for (; i < count; ++i)
    blendPixelB(dst[i], src[i], factors[i], 8);
}

} // namespace zan
