#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

CStringArray::CStringArray(const CStringArray& other)
{
  reserve(other.count());
  for (const CString* text : static_cast<const CArray<CString*>&>(other))
    add(*text);
}

CStringArray& CStringArray::operator=(const CStringArray& other)
{
  if (this == &other)
    return *this;
  clear();
  growTo(other.count());
  for (const CString* text : static_cast<const CArray<CString*>&>(other))
    add(*text);
  return *this;
}

void CStringArray::resize(int32_t n)
{
  if (n < 0)
    n = 0;
  if (n > count()) {
    growTo(n);
    while (count() < n)
      addNew();
    return;
  }
  while (count() > n)
    removeAt(count() - 1);
}

} // namespace zan
