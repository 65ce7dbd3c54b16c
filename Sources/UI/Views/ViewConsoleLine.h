#pragma once
// Console lines of the view layers: a message of at most 1,023 bytes,
// followed by " // " and the view's full name when it has one (the joined
// line cut at 1,279 bytes).

#include "Sources/Core/Runtime/String.h"

namespace zan {

void writeViewConsoleLine(const CString& context, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace zan
