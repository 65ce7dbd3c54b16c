#include "Sources/Core/Runtime/FloatFormat.h"

#include <cstdio>
#include <cstring>

namespace zan {

bool isFloatFormat(const char* format)
{
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%')
      continue;
    ++p;
    if (*p == '%')
      continue;
    while (*p && std::strchr("-+ #0", *p))
      ++p;
    while (*p >= '0' && *p <= '9')
      ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9')
        ++p;
    }
    if (!*p || !std::strchr("fFeEgGaA", *p))
      return false;
    ++conversions;
  }
  return conversions == 1;
}

bool formatFloat(const CString& format, double value, CString& out)
{
  const CString narrow = format.getNarrow();
  if (!isFloatFormat(narrow.narrow())) {
    out = CString();
    return false;
  }
  char text[128];
  // Checked above: one double conversion and nothing else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, narrow.narrow(), value);
#pragma GCC diagnostic pop
  out = CString(text);
  return true;
}

} // namespace zan
