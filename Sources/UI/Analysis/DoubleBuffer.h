#pragma once
// A sized array of doubles with 8 inline elements: the curves of the filter
// response and the trig tables of its grid. Resizing keeps the content.

#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CDoubleBuffer : public CArray<double, 8>
{
public:
  // Sets the size to n (below 0 counts as 0), keeping the first values;
  // new values are left unset.
  void resize(int32_t n)
  {
    if (n < 0)
      n = 0;
    if (n > capacity())
      reserve(n);
    setCount(n);
  }
};

} // namespace zan
