#pragma once
// Multipliers built into the codelets, as exact bit patterns. Codelets read
// no twiddle table: these constants are their own and differ in places from
// the sine tables that transform setups build.

namespace zan {
namespace fftc {

constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1; // nearest to sqrt(1/2)
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;    // exactly 2 * kSqrtHalf
constexpr double kCos8 = 0x1.d906bcf328d46p-1;     // cos(pi/8)
constexpr double kSin8 = 0x1.87de2a6aea963p-2;     // sin(pi/8)
constexpr double kCos16 = 0x1.f6297cff75cb0p-1;    // cos(pi/16)
// sin(pi/16) one unit in the last place below the nearest double: the
// codelets' results are fixed to this value.
constexpr double kSin16 = 0x1.8f8b83c69a60ap-3;
constexpr double kCos3x16 = 0x1.a9b66290ea1a3p-1; // cos(3pi/16)
constexpr double kSin3x16 = 0x1.1c73b39ae68c8p-1; // sin(3pi/16)

// sin(2 pi k / 64), k = 0 .. 16, as the AVX complex codelets hold them;
// entries 2 and 3 lie one unit in the last place below the nearest doubles.
constexpr double kSine64[17] = {
  0.0,
  0x1.917a6bc29b42cp-4,
  0x1.8f8b83c69a60ap-3,
  0x1.294062ed59f05p-2,
  0x1.87de2a6aea963p-2,
  0x1.e2b5d3806f63bp-2,
  0x1.1c73b39ae68c8p-1,
  0x1.44cf325091dd6p-1,
  0x1.6a09e667f3bcdp-1,
  0x1.8bc806b151741p-1,
  0x1.a9b66290ea1a3p-1,
  0x1.c38b2f180bdb1p-1,
  0x1.d906bcf328d46p-1,
  0x1.e9f4156c62ddap-1,
  0x1.f6297cff75cb0p-1,
  0x1.fd88da3d12526p-1,
  1.0,
};

} // namespace fftc
} // namespace zan
