#include "Sources/Audio/Filters/AudioFilterGenArray.h"

namespace zan {

CObject* CAudioFilterGenArrayItem::createObject()
{
  return createInPool<CAudioFilterGenArrayItem>();
}

CError* CAudioFilterGenArrayItem::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (!dynamic_cast<CAudioFilterGenArray*>(parent))
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioFilterGenArrayItem_init_InvalidParent CAudioFilterGenArray class parent expected.");
  if (CError* e = findObjectByAttr(mGenerator, "fltgen", true))
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t index = getAttrInt("index");
  if (index > kMaxIndex)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioFilterGenArrayItem_init_IndexTooLarge Filter generator index %1 above %2.",
                         CString::fromInt(index), CString::fromInt(kMaxIndex));
  mIndex = index;
  return nullptr;
}

CObject* CAudioFilterGenArray::createObject()
{
  return createInPool<CAudioFilterGenArray>();
}

CError* CAudioFilterGenArray::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  for (CObject* child : children) {
    auto* item = dynamic_cast<CAudioFilterGenArrayItem*>(child);
    if (!item || item->index() < 0)
      continue;
    while (mItems.count() <= item->index())
      mItems.add(nullptr);
    mItems[item->index()] = item;
  }
  return nullptr;
}

CAudioFilterGen* CAudioFilterGenArray::getGen(int32_t index) const
{
  if (index < 0 || index >= mItems.count() || !mItems[index])
    return nullptr;
  return mItems[index]->generator();
}

} // namespace zan
