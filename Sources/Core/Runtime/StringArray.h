#pragma once
// An array of strings, each its own pool block owned by the array.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/String.h"

namespace zan {

class CStringArray : public COwnedArray<CString>
{
public:
  CStringArray() noexcept = default;
  CStringArray(const CStringArray& other);
  CStringArray& operator=(const CStringArray& other);

  CString* add(const CString& text) { return COwnedArray<CString>::addNew(text); }
  CString* add(const char* text) { return COwnedArray<CString>::addNew(text); }
  CString* addNew() { return COwnedArray<CString>::addNew(); }

  // Grows with empty strings or releases the strings from the last down to n.
  void resize(int32_t n);

  // The same texts in the same order.
  bool operator==(const CStringArray& other) const;
  bool operator!=(const CStringArray& other) const { return !(*this == other); }
};

} // namespace zan
