#pragma once
// Static services of the runtime. For now: message formatting.

#include "Sources/Core/Array.h"
#include "Sources/Core/String.h"

namespace zan {

class CSystem
{
public:
  // Fills "%1" … "%9" with the arguments ("%%" is "%"); a number beyond the
  // arguments, or "%" before any other unit, gives nothing.
  static CString formatMessage(const CString& text, const CArray<const CString*>& arguments);
};

} // namespace zan
