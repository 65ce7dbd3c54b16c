#pragma once
// "audio:fltgen-array" and its "audio:fltgen-array-item" children: a table
// of generators by index, so a parameter value (a band's filter type) can
// pick one. Items resolve their generator ("fltgen") in init; the array
// enters them at their "index" in initChilds. Read-only afterwards.

#include "Sources/Audio/Filters/AudioFilterGen.h"

namespace zan {

class CAudioFilterGenArrayItem : public CObject
{
public:
  // The parent must be an array; then "fltgen" names the generator and
  // "index" its place. An index above kMaxIndex is refused: it sizes the
  // array's table.
  [[nodiscard]] CError* init() override;

  static constexpr int32_t kMaxIndex = 255;

  static CObject* createObject();

  CAudioFilterGen* generator() const { return mGenerator; }
  int32_t index() const { return mIndex; }

private:
  CAudioFilterGen* mGenerator = nullptr;
  // Negative until init accepts one: an item that failed is never entered.
  int32_t mIndex = -1;
};

class CAudioFilterGenArray : public CObject
{
public:
  // Enters every item child with an index of 0 or more; a later item with
  // the same index replaces an earlier one, slots between stay empty.
  [[nodiscard]] CError* initChilds() override;

  static CObject* createObject();

  // The generator of the item at index; null outside the table or for an
  // empty slot.
  CAudioFilterGen* getGen(int32_t index) const;
  int32_t tableSize() const { return mItems.count(); }

private:
  CArray<CAudioFilterGenArrayItem*> mItems;
};

} // namespace zan
