#pragma once
// File names as the user gave them. Every tool hands the system the bytes of
// a name as given; the framework's strings hold a name decoded from UTF-8
// (leniently: a stray byte is dropped, a lead byte takes the next ones), so
// a name that is not UTF-8 would reach another file. Such a name is refused
// before anything is read or made. Header-only and free of the framework, as
// SameFile.h, so that the build's own tools refuse alike.

#include <cstddef>
#include <cstdio>
#include <string>

namespace zan {

// Bytes of the well-formed UTF-8 sequence at p (RFC 3629: no overlong form,
// no surrogate, nothing above U+10FFFF); 0 when none starts there. p ends
// with a zero byte, which no sequence takes.
inline size_t utf8SequenceAt(const unsigned char* p)
{
  const unsigned char b = p[0];
  if (b < 0x80)
    return 1;
  auto follows = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
  // The second byte's range rules out the overlong forms, the surrogates
  // (after 0xED) and what lies above U+10FFFF (after 0xF4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  size_t length = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    low = b == 0xE0 ? 0xA0 : 0x80;
    high = b == 0xED ? 0x9F : 0xBF;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    low = b == 0xF0 ? 0x90 : 0x80;
    high = b == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (p[1] < low || p[1] > high)
    return 0;
  for (size_t i = 2; i < length; ++i)
    if (!follows(p[i]))
      return 0;
  return length;
}

inline bool isUtf8(const char* text)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const size_t n = utf8SequenceAt(p);
    if (n == 0)
      return false;
    p += n;
  }
  return true;
}

// text for a line: each byte outside a well-formed sequence, and each
// control byte, as \xHH, so that the line stays one line of UTF-8.
inline std::string shownBytes(const char* text)
{
  std::string shown;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const size_t n = utf8SequenceAt(p);
    if (n == 0 || *p < 0x20 || *p == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(*p));
      shown += escaped;
      ++p;
      continue;
    }
    shown.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  return shown;
}

// "<program>: the name given as <argument> is not UTF-8: <name shown>".
inline std::string notUtf8Line(const std::string& program, const std::string& argument, const char* word)
{
  return program + ": the name given as " + argument + " is not UTF-8: " + shownBytes(word);
}

// For a build tool: true, after the line on stderr, when word names a file
// in bytes that are not UTF-8.
inline bool refusesNonUtf8Name(const char* tool, const char* argument, const char* word)
{
  if (isUtf8(word))
    return false;
  std::fprintf(stderr, "%s\n", notUtf8Line(tool, argument, word).c_str());
  return true;
}

} // namespace zan
