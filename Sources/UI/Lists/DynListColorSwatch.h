#pragma once
// A dynamic list of colour names: list 0 holds the names of a colour
// swatch in swatch order, so an index into the swatch names a colour. The
// routing labels read a group's colour name through it
// ("group-color-swatch"). Until the palettes give it a swatch, its owner
// hands it the names. Main thread only.

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Lists/DynList.h"

namespace zan {

class CDynListColorSwatch : public CDynListObject
{
public:
  ~CDynListColorSwatch() override = default;
  static CObject* createObject();

  // Replaces the names and raises "dynamic-list-updated".
  [[nodiscard]] CError* setColorNames(const CStringArray& names);
  const CStringArray& getColorNames() const { return mColorNames; }
  // List 0: the colour names; any other list is empty.
  void getListItems(int32_t listId, CStringArray& titles) override;

private:
  CStringArray mColorNames;
};

} // namespace zan
