#pragma once
#include "fft/simd/Inline.h"
// Expands a body once per index at compile time, so the codelets stay
// straight-line code whatever the optimiser decides about loops.
#include <cstddef>
#include <utility>

namespace zan {
namespace {

template <class Body, std::size_t... kIndex>
ZAN_FFT_INLINE void unrollImpl(Body&& body, std::index_sequence<kIndex...>)
{
  (body(std::integral_constant<int, static_cast<int>(kIndex)>{}), ...);
}

template <int kCount, class Body>
ZAN_FFT_INLINE void unroll(Body&& body)
{
  unrollImpl(body, std::make_index_sequence<kCount>{});
}

} // namespace
} // namespace zan
