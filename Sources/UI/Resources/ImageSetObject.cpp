/*
 * Loads and holds the image set of an "imageset" object and looks images up by set and range name.
 * The "file" attribute reaches the virtual setFile through the static handleFile bound in
 * initObjectClass. findImage is static and searches below the shared object, so it needs no
 * instance.
 */
#include "Sources/UI/Resources/ImageSetObject.h"

#include "Sources/Other/Raster/ImageSet.h"

namespace zan {

CImageSetObject::~CImageSetObject()
{
  delete mImageSet;
}

CObject* CImageSetObject::createObject()
{
  return createZeroedInPool<CImageSetObject>();
}

void CImageSetObject::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("file", &CImageSetObject::handleFile);
}

CError* CImageSetObject::handleFile(CObject* object, CAttrValue& value)
{
  // Attribute handlers are static, so the object is cast back to its own type to reach the virtual
  // setFile.
  if (CError* e = static_cast<CImageSetObject*>(object)->setFile(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CImageSetObject::setFile(CAttrValue& value)
{
  if (readOnly)
    return nullptr;
  const CString& name = value.getString();
  if (name.isEmpty())
    return nullptr;
  CImageSet* loaded = new CImageSet;
  if (CError* e = loaded->load(name)) {
    delete loaded;
    return ZAN_ERROR_PASS(e, getFullName());
  }
  delete mImageSet;
  mImageSet = loaded;
  return nullptr;
}

CImage* CImageSetObject::findImage(const CString& setName, const CString& imageName, bool fallback)
{
  CObject* shared = getSharedObject();
  if (!shared)
    return nullptr;
  const CImageSetObject* holder = dynamic_cast<CImageSetObject*>(shared->findObject(setName));
  if (!holder || !holder->mImageSet)
    return nullptr;
  const CImageSet& set = *holder->mImageSet;
  // findRange already sends an unknown name to slot 0, so fallback only changes the result for a
  // range whose slot holds no image.
  if (CImage* image = set.getImage(set.findRange(imageName)))
    return image;
  return fallback ? set.getImage(0) : nullptr;
}

} // namespace zan
