#pragma once
// Texts between our 8-bit strings and the fixed fields of the VST3 records.
// Any thread; nothing allocates.

#include "vst3/Base.h"

namespace Steinberg {

// Widens each byte of text to one UTF-16 unit, at most fieldUnits - 1 of
// them, then a zero. The rest of the field is left as it was.
void copyAsciiToUtf16(Vst::TChar* field, int32 fieldUnits, const char8* text);

template <int32 N>
void copyAsciiToUtf16(Vst::TChar (&field)[N], const char8* text)
{
  copyAsciiToUtf16(field, N, text);
}

// Copies text into a char field, cut to fieldBytes - 1 bytes, and zeroes the
// rest of the field (the factory records).
void copyAsciiField(char8* field, int32 fieldBytes, const char8* text);

template <int32 N>
void copyAsciiField(char8 (&field)[N], const char8* text)
{
  copyAsciiField(field, N, text);
}

// Units of text up to its zero or fieldUnits, whichever comes first.
int32 utf16Length(const Vst::TChar* text, int32 maxUnits);

// Narrows UTF-16 text (up to its zero, at most textUnits) into out, at most
// outBytes - 1 bytes and a zero; false when a unit is above 0x7F (out then
// holds what came before it).
bool copyUtf16ToAscii(char8* out, int32 outBytes, const Vst::TChar* text, int32 textUnits);

} // namespace Steinberg
