#include "Sources/Core/Runtime/FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

void CFloatFormat::prepare(const CString& format)
{
  mFormat = format;
  mPrefix = CString();
  mSuffix = CString();
  mPrecision = -1;
  if (format.isWide())
    return;
  const char* text = format.narrow();
  const char* percent = std::strchr(text, '%');
  if (!percent)
    return;
  const char* p = percent + 1;
  int32_t precision = 6;
  if (*p == '.') {
    ++p;
    precision = 0;
    // Up to 17 digits: beyond them snprintf writes zeros that to_chars may not.
    for (int32_t digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
      if (digits == 2)
        return;
      precision = precision * 10 + (*p - '0');
    }
    if (precision > 17)
      return;
  }
  if (*p != 'f' || std::strchr(p + 1, '%'))
    return;
  mPrefix = format.substr(0, int32_t(percent - text));
  mSuffix = CString(p + 1);
  mPrecision = precision;
}

bool CFloatFormat::format(double value, CString& out) const
{
  if (mPrecision < 0 || !std::isfinite(value) || std::fabs(value) >= 1e16)
    return formatFloat(mFormat, value, out);
  // As formatFloat: at most 127 bytes. Digits of a value below 1e16 with at
  // most 17 decimals take fewer than 40 of them.
  char text[128];
  const size_t prefix = size_t(mPrefix.length()) < sizeof text - 48 ? size_t(mPrefix.length()) : sizeof text - 48;
  std::memcpy(text, mPrefix.narrow(), prefix);
  const std::to_chars_result r =
      std::to_chars(text + prefix, text + sizeof text - 1, value, std::chars_format::fixed, mPrecision);
  if (r.ec != std::errc() || prefix < size_t(mPrefix.length()))
    return formatFloat(mFormat, value, out);
  const size_t used = size_t(r.ptr - text);
  const size_t suffix = std::min(size_t(mSuffix.length()), sizeof text - 1 - used);
  std::memcpy(r.ptr, mSuffix.narrow(), suffix);
  r.ptr[suffix] = 0;
  out = text;
  return true;
}

} // namespace zan
