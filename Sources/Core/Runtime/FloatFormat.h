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

} // namespace zan
