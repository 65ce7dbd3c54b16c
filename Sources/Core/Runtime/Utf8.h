#pragma once
// UTF-8 of one code unit, shared by the string and the stream writers.

#include <cstdint>

namespace zan {

// At most this many bytes per unit.
constexpr uint32_t kUtf8MaxBytes = 4;

// Writes the UTF-8 bytes of u to out and returns their count: 0 for a
// surrogate or a unit above 0x10FFFF, which UTF-8 cannot carry. A zero unit
// gives one zero byte.
inline uint32_t encodeUtf8Unit(uint32_t u, uint8_t* out)
{
  if (u < 0x80) {
    out[0] = uint8_t(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = uint8_t(0xC0 + (u >> 6));
    out[1] = uint8_t(0x80 + (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    if (u >= 0xD800 && u <= 0xDFFF)
      return 0;
    out[0] = uint8_t(0xE0 + (u >> 12));
    out[1] = uint8_t(0x80 + ((u >> 6) & 0x3F));
    out[2] = uint8_t(0x80 + (u & 0x3F));
    return 3;
  }
  if (u > 0x10FFFF)
    return 0;
  out[0] = uint8_t(0xF0 + (u >> 18));
  out[1] = uint8_t(0x80 + ((u >> 12) & 0x3F));
  out[2] = uint8_t(0x80 + ((u >> 6) & 0x3F));
  out[3] = uint8_t(0x80 + (u & 0x3F));
  return 4;
}

// Decodes one UTF-8 sequence of 1 to 4 bytes from next without validating
// its continuation bytes; other lead bytes (stray continuation bytes, 0xF8
// and up) are passed over. False when no whole sequence is left: next and
// available then stand after the passed-over bytes.
inline bool decodeUtf8Unit(const uint8_t*& next, uint32_t& available, uint32_t& c)
{
  while (available > 0) {
    const uint32_t lead = next[0];
    uint32_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else {
      ++next;
      --available;
      continue;
    }
    if (length > available)
      return false;
    for (uint32_t i = 1; i < length; ++i)
      value = (value << 6) | (next[i] & 0x3F);
    next += length;
    available -= length;
    c = value;
    return true;
  }
  return false;
}

class CError;

// Encodes zero-terminated text straight into a sink's memory, a zero byte
// ending it with withTerminator. Before each unit the sink is asked for room
// for the longest sequence of the width (2 bytes for 8-bit units, 4 for
// 32-bit ones), so a sequence is never split. The sink provides roomLeft(),
// cursor(), advance(n) and makeRoom(), whose report ends the text.
template <class Unit, class Sink>
[[nodiscard]] CError* encodeUtf8Text(Sink& sink, const Unit* text, bool withTerminator)
{
  constexpr uint32_t maxBytes = sizeof(Unit) == 1 ? 2 : kUtf8MaxBytes;
  for (;; ++text) {
    if (sink.roomLeft() < maxBytes)
      if (CError* e = sink.makeRoom())
        return e;
    const uint32_t u = sizeof(Unit) == 1 ? uint8_t(*text) : uint32_t(*text);
    if (u == 0) {
      if (withTerminator) {
        *sink.cursor() = 0;
        sink.advance(1);
      }
      return nullptr;
    }
    sink.advance(encodeUtf8Unit(u, sink.cursor()));
  }
}

} // namespace zan
