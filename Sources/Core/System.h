#pragma once
// Static services of the runtime: message formatting and the last stop of
// error reports nobody else can handle.

#include "Sources/Core/Array.h"
#include "Sources/Core/String.h"

namespace zan {

class CError;

class CSystem
{
public:
  // Fills "%1" … "%9" with the arguments ("%%" is "%"); a number beyond the
  // arguments, or "%" before any other unit, gives nothing.
  static CString formatMessage(const CString& text, const CArray<const CString*>& arguments);

  // Prints the report to the console log and frees it; there is no dialog on
  // this platform. The caller's pointer is left as it was and must not be
  // used again. A null report prints nothing.
  static void showApplicationMessage(CError*& report);
};

} // namespace zan
