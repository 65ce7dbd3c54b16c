#pragma once
// printf formats of one floating-point number, as definition data writes
// them for scales and labels ("%1.0f", "%.1f kHz"). A format is taken only
// when it holds exactly one conversion made of flags ("-+ #0"), a width and
// a precision in digits and one of f F e E g G a A, besides any number of
// "%%": a format from data then never hands snprintf an argument it does
// not have ("%s", "%n", a second conversion, "*", a length modifier).

#include "Sources/Core/Runtime/String.h"

namespace zan {

bool isFloatFormat(const char* format);

// The text snprintf writes for format and value, at most 127 bytes (a wide
// format is narrowed first); false and the empty text for a format refused.
bool formatFloat(const CString& format, double value, CString& out);

// A format checked once and used for many values, with formatFloat's
// results. A plain "%.Nf" or "%f" between texts without "%" is written by
// std::to_chars, whose fixed notation has snprintf's digits and rounding
// at a fraction of its cost; every other format, and values that are not
// finite or reach 1e16, go through formatFloat.
class CFloatFormat
{
public:
  CFloatFormat() = default;
  explicit CFloatFormat(const CString& format) { prepare(format); }

  void prepare(const CString& format);
  bool format(double value, CString& out) const;

private:
  CString mFormat;
  CString mPrefix;
  CString mSuffix;
  // Digits after the point for the fast form; -1 when it does not apply.
  int32_t mPrecision = -1;
};

} // namespace zan
