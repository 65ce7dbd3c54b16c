#pragma once
// Sets flush-to-zero and denormals-are-zero (MXCSR 0x8040) for its scope
// when they are not both set already, and puts the caller's control word
// back on every exit. Whatever runs audio blocks holds one.

#include <cstdint>
#include <xmmintrin.h>

namespace zan {

class CFlushToZeroScope
{
public:
  static constexpr uint32_t kBits = 0x8040; // FTZ and DAZ

  CFlushToZeroScope() : mSaved(_mm_getcsr()), mChanged((mSaved & kBits) != kBits)
  {
    if (mChanged)
      _mm_setcsr(mSaved | kBits);
  }
  ~CFlushToZeroScope()
  {
    if (mChanged)
      _mm_setcsr(mSaved);
  }
  CFlushToZeroScope(const CFlushToZeroScope&) = delete;
  CFlushToZeroScope& operator=(const CFlushToZeroScope&) = delete;

private:
  uint32_t mSaved;
  bool mChanged;
};

} // namespace zan
