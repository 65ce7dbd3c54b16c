/*
 * Copies texts between 8-bit strings and fixed VST3 fields, each bounded by its field size and
 * ending in a zero whenever the field has room; a null text counts as empty.
 */
#include "vst3/helpers/StringConvert.h"

#include <cstring>

namespace Steinberg {

void copyAsciiToUtf16(Vst::TChar* field, int32 fieldUnits, const char8* text)
{
  if (fieldUnits <= 0)
    return;
  int32 n = 0;
  if (text)
    for (; n < fieldUnits - 1 && text[n]; ++n)
      field[n] = Vst::TChar(uint8(text[n]));
  field[n] = 0;
}

void copyAsciiField(char8* field, int32 fieldBytes, const char8* text)
{
  if (fieldBytes <= 0)
    return;
  // With an 8-byte field and "abcdefghij", strnlen stops at 7, seven bytes are copied and memset
  // zeroes byte 7.
  const size_t n = text ? strnlen(text, size_t(fieldBytes - 1)) : 0;
  if (n > 0)
    std::memcpy(field, text, n);
  std::memset(field + n, 0, size_t(fieldBytes) - n);
}

int32 utf16Length(const Vst::TChar* text, int32 maxUnits)
{
  int32 n = 0;
  if (text)
    while (n < maxUnits && text[n])
      ++n;
  return n;
}

bool copyUtf16ToAscii(char8* out, int32 outBytes, const Vst::TChar* text, int32 textUnits)
{
  if (outBytes <= 0)
    return false;
  const int32 units = utf16Length(text, textUnits);
  int32 n = 0;
  bool ascii = true;
  // Cutting short still answers true: with outBytes 4 and "abcdef", out holds "abc".
  for (; n < units && n < outBytes - 1; ++n) {
    if (text[n] > 0x7F) {
      ascii = false;
      break;
    }
    out[n] = char8(text[n]);
  }
  out[n] = 0;
  return ascii;
}

} // namespace Steinberg
