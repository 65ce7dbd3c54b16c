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
  // The strings here take the new texts in place: a list refreshed with as
  // many texts as it holds allocates nothing.
  resize(other.count());
  for (int32_t i = 0; i < other.count(); ++i)
    (*this)[i] = other[i];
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

bool CStringArray::operator==(const CStringArray& other) const
{
  if (count() != other.count())
    return false;
  for (int32_t i = 0; i < count(); ++i)
    if ((*this)[i] != other[i])
      return false;
  return true;
}

} // namespace zan
