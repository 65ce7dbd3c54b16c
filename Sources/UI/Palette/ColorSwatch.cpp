#include "Sources/UI/Palette/ColorSwatch.h"

namespace zan {

CObject* CColorSwatch::createObject()
{
  return createInPool<CColorSwatch>();
}

CError* CColorSwatch::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  for (CObject* child : children)
    if (child->getAttrBool("is-color"))
      mEntries.findOrAdd(child->getAttrInt("index"))->value = child->getAttrString("color");
  return nullptr;
}

const CString& CColorSwatch::nameAt(int32_t index) const
{
  const auto* node = mEntries.find(index);
  return node ? node->value : gEmptyString;
}

} // namespace zan
