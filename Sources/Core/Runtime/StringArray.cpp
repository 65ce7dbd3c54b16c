#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

CStringArray::CStringArray(const CStringArray& other)
{
  reserve(other.count());
  for (const CString* text : static_cast<const CArray<CString*>&>(other))
    add(*text);
}

namespace {

// Two narrow strings, byte by byte in place: list texts are short, and a
// call to memcmp costs more than comparing them.
bool sameNarrowText(const CString& a, const CString& b)
{
  if (a.length() != b.length())
    return false;
  const char* p = a.narrow();
  const char* q = b.narrow();
  for (int32_t i = 0; i < a.length(); ++i)
    if (p[i] != q[i])
      return false;
  return true;
}

} // namespace

CStringArray& CStringArray::operator=(const CStringArray& other)
{
  if (this == &other)
    return *this;
  // The strings here take the new texts in place: a list refreshed with as
  // many texts as it holds allocates nothing, and a text it holds already
  // (same units, same width) is not copied again.
  resize(other.count());
  for (int32_t i = 0; i < other.count(); ++i) {
    CString& mine = (*this)[i];
    const CString& theirs = other[i];
    if (!mine.isWide() && !theirs.isWide() && sameNarrowText(mine, theirs))
      continue;
    mine = theirs;
  }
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
  for (int32_t i = 0; i < count(); ++i) {
    const CString& a = (*this)[i];
    const CString& b = other[i];
    if (!a.isWide() && !b.isWide() ? !sameNarrowText(a, b) : a != b)
      return false;
  }
  return true;
}

} // namespace zan
