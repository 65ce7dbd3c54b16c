#include "Sources/Core/Objects/SharedAttribute.h"

#include "Sources/Core/Objects/AppData.h"

namespace zan {

void CSharedAttributeListener::onUpdate(const CUpdate*)
{
  CSharedAttribute* owner = getOwner();
  CAttrList parameters;
  owner->postEventBridged(owner->getFullName(), CString("update"), parameters);
}

CSharedAttribute::CSharedAttribute() : mListener(this), mStore(nullptr) {}

CSharedAttribute::~CSharedAttribute()
{
  mListener.detach();
}

CObject* CSharedAttribute::createObject()
{
  return createInPool<CSharedAttribute>();
}

void CSharedAttribute::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("update", &CSharedAttribute::handleUpdate);
}

CError* CSharedAttribute::handleUpdate(CObject* object)
{
  if (CError* e = static_cast<CSharedAttribute*>(object)->onUpdate())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CSharedAttribute::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString storageType = getAttrString("storage-type");
  if (storageType == "local")
    mStore = gAppDataLocal;
  else if (storageType == "group")
    mStore = gAppDataGroup;
  else if (storageType == "global")
    mStore = gAppDataGlobal;
  else
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CSharedAttribute_init_InvalidStorageType Invalid storage type \"%1\" specified.",
                         storageType);
  mAttributeName = getAttrString("attribute");
  if (mAttributeName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CSharedAttribute_init_NoAttribute No attached attribute name specified.");
  mDataName = getAttrString("data-name");
  if (mDataName.isEmpty())
    mDataName = getName();
  mDefaultValue = getAttrString("def-value");
  mListener.setNotifier(mStore, uint64_t(uintptr_t(&mDataName)));
  if (CError* e = onUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSharedAttribute::onUpdate()
{
  // A store that start-up has not made leaves the attribute alone.
  if (!mStore)
    return nullptr;
  CString text;
  mStore->getString(text, mDataName, mDefaultValue);
  if (CError* e = setAttribute(mAttributeName, text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSharedAttribute::setValue(const CString& text)
{
  if (mStore)
    mStore->setString(mDataName, text, this);
  return nullptr;
}

void CSharedAttribute::detachListeners()
{
  mListener.detach();
  CObject::detachListeners();
}

} // namespace zan
