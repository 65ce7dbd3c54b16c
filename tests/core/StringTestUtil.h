#pragma once
// Builders shared by the string and container tests.

#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zantest {

// A wide string holding exactly these units.
inline zan::CString wideOf(std::initializer_list<int32_t> units)
{
  zan::CString s;
  s.makeWide(0);
  int32_t* out = static_cast<int32_t*>(s.setLength(uint32_t(units.size()), false));
  for (int32_t u : units)
    *out++ = u;
  return s;
}

inline zan::CString wideOf(const char* ascii)
{
  zan::CString s;
  s.makeWide(0);
  const std::string text(ascii);
  int32_t* out = static_cast<int32_t*>(s.setLength(uint32_t(text.size()), false));
  for (char c : text)
    *out++ = uint8_t(c);
  return s;
}

inline std::u32string unitsOf(const zan::CString& s)
{
  std::u32string out;
  for (int32_t i = 0; i < s.length(); ++i)
    out.push_back(char32_t(s.unitAt(i)));
  return out;
}

} // namespace zantest
