/*
 * Prints a class id as hex, each byte as its high then its low digit: the byte 0x3A becomes "3A".
 */
#include "vst3/helpers/Fuid.h"

namespace Steinberg {

void FUID::toString(char (&out)[33]) const
{
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    const uint8 byte = uint8(mBytes[i]);
    out[2 * i] = kDigits[byte >> 4];
    out[2 * i + 1] = kDigits[byte & 0xF];
  }
  out[32] = 0;
}

} // namespace Steinberg
