#include "Sources/Audio/Params/AudioParamAllocDef.h"

namespace zan {

CObject* CAudioParamAllocDef::createObject()
{
  return createInPool<CAudioParamAllocDef>();
}

CError* CAudioParamAllocDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mParamName = getAttrString("param-name");
  if (mParamName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamAllocDef_init_InvalidParamName Invalid parameter name specified.");
  mIndex = getAttrInt("index");
  if (mIndex < 0)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamAllocDef_init_InvalidIndex Invalid parameter's '%1' index '%2' specified.",
                         mParamName, CString::fromInt(mIndex));
  mUseAllGroups = getAttrBool("use-all-groups");
  mUseAllElements = getAttrBool("use-all-elements");
  mSmoothUpdate = getAttrBool("is-smooth-update");
  return nullptr;
}

} // namespace zan
