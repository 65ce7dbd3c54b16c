#include "Sources/Audio/Params/AudioParamSharedStorage.h"

#include "Sources/Core/Objects/AppData.h"

namespace zan {

CObject* CAudioParamSharedStorage::createObject()
{
  return createInPool<CAudioParamSharedStorage>();
}

CError* CAudioParamSharedStorage::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mParamName = getAttrString("param");
  if (mParamName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamSharedStorage_init_InvalidParamName Invalid parameter name specified.");
  mDataName = getAttrString("data-name");
  if (mDataName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamSharedStorage_init_InvalidDataName Invalid shared data name specified.");
  const CString& type = getAttrString("storage-type");
  if (type == "local")
    mStore = gAppDataLocal;
  else if (type == "group")
    mStore = gAppDataGroup;
  else if (type == "global")
    mStore = gAppDataGlobal;
  else
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioParamSharedStorage_init_InvalidStorageType Invalid storage type \"%1\" specified.",
                         type);
  return nullptr;
}

} // namespace zan
