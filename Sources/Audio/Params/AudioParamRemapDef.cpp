#include "Sources/Audio/Params/AudioParamRemapDef.h"

namespace zan {

CObject* CAudioParamRemapDef::createObject()
{
  return createInPool<CAudioParamRemapDef>();
}

CError* CAudioParamRemapDef::addPairs(const CString& text)
{
  const int32_t separator = text.find(CString(";")) >= 0 ? ';' : ' ';
  CStringArray pieces, parts;
  text.split(pieces, separator, true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    pieces[i].split(parts, '=', true, true);
    // "a = " keeps its blank after '=': two parts, the second names nothing.
    if (parts.count() != 2)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRemapDef_init_InvalidRemap Invalid remapping string '%1' defined.",
                           text);
    mOrig.add(parts[0].trim());
    mNew.add(parts[1].trim());
  }
  return nullptr;
}

CError* CAudioParamRemapDef::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& orig = getAttrString("orig");
  const CString& target = getAttrString("new");
  if (!orig.isEmpty() && !target.isEmpty()) {
    mOrig.add(orig);
    mNew.add(target);
  }
  for (int32_t i = 0; i < children.count(); ++i) {
    CObject* child = children[i];
    if (child->tag != "content")
      continue;
    const CString value = child->getAttrString("value");
    if (value.isEmpty())
      continue;
    if (CError* e = addPairs(value))
      return e;
  }
  if (mOrig.count() == 0)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamRemapDef_init_NoRemapsDefined No remappings defined.");
  return nullptr;
}

} // namespace zan
