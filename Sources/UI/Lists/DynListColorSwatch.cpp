/*
 * Serves list 0 as a copy of the names its owner hands over; setColorNames replaces them and
 * clears the item cache, so consumers rebuild. No values are recorded, so value lookups return -1.
 */
#include "Sources/UI/Lists/DynListColorSwatch.h"

namespace zan {

CObject* CDynListColorSwatch::createObject()
{
  return createInPool<CDynListColorSwatch>();
}

CError* CDynListColorSwatch::setColorNames(const CStringArray& names)
{
  mColorNames = names;
  if (CError* e = notifyListUpdated())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CDynListColorSwatch::getListItems(int32_t listId, CStringArray& titles)
{
  if (listId != 0)
    return;
  for (int32_t i = 0; i < mColorNames.count(); ++i)
    titles.add(mColorNames[i]);
}

} // namespace zan
