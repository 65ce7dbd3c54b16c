#include "Sources/Core/System.h"

#include "Sources/Core/Error.h"

namespace zan {

namespace {

// Appends one unit, widening the result only for a unit above 255.
void appendUnit(CString& result, int32_t u)
{
  const int32_t at = result.length();
  if (u > 255 && !result.isWide())
    result.makeWide(at);
  result.setLength(uint32_t(at + 1), true);
  if (result.isWide())
    result.wide()[at] = u;
  else
    result.narrow()[at] = char(u);
}

} // namespace

CString CSystem::formatMessage(const CString& text, const CArray<const CString*>& arguments)
{
  CString result;
  const int32_t n = text.length();
  int32_t runStart = 0; // 8-bit templates append plain runs whole
  auto flushRun = [&](int32_t end) {
    if (!text.isWide())
      result.appendBytes(text.narrow() + runStart, end - runStart);
  };
  int32_t i = 0;
  for (; i < n; ++i) {
    const int32_t u = text.unitAt(i);
    if (u == 0)
      break;
    if (u != '%') {
      if (text.isWide())
        appendUnit(result, u);
      continue;
    }
    flushRun(i);
    if (i + 1 >= n || text.unitAt(i + 1) == 0)
      return result;
    const int32_t next = text.unitAt(++i);
    runStart = i + 1;
    if (next == '%') {
      result.appendChar('%');
    } else if (next >= '1' && next <= '9') {
      const int32_t k = next - '1';
      if (k < arguments.count() && arguments[k])
        result.append(*arguments[k]);
    }
  }
  flushRun(i);
  return result;
}

void CSystem::showApplicationMessage(CError*& report)
{
  if (!report)
    return;
  CError::print(report);
  CError::destroy(report);
}

} // namespace zan
