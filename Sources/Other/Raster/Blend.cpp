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

} // namespace zan
