/*
 * Formats a printf-style console message and, when a context name is given, appends " // " and
 * that name before writing the line to the console.
 */
#include "Sources/UI/Views/ViewConsoleLine.h"

#include "Sources/Core/Runtime/Console.h"

#include <cstdarg>
#include <cstdio>

namespace zan {

void writeViewConsoleLine(const CString& context, const char* format, ...)
{
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (context.isEmpty()) {
    writeConsole(line, true);
    return;
  }
  char joined[1280];
  std::snprintf(joined, sizeof joined, "%s // %s", line, context.getNarrow().narrow());
  writeConsole(joined, true);
}

} // namespace zan
