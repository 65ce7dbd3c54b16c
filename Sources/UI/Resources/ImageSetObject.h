#pragma once
// The object of type "imageset": owns the image set loaded from its "file"
// attribute (an embedded resource name or a file path). Objects of the
// shared data become read-only when their initialisation ends; a later
// "file" changes nothing on them. Main thread.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CImage;
class CImageSet;

class CImageSetObject : public CObject
{
public:
  CImageSetObject() = default;
  // Deletes the image set.
  ~CImageSetObject() override;

  // Handler of "file": loads the named set and replaces the one held. An
  // empty name or a read-only object changes nothing; a failed load keeps
  // the set held before.
  [[nodiscard]] virtual CError* setFile(CAttrValue& value);

  // Zero-filled, without an image set.
  static CObject* createObject();
  // CObject's names, then "file".
  static void initObjectClass(CObjectClass* record);

  // The image named imageName (a range of the set) in the image-set object
  // at setName below the shared object. A name that is no range gives slot
  // 0 (with a console line unless it is empty). When that slot holds no
  // image: slot 0's image with fallback, else null. Null when there is no
  // such object or it holds no set.
  static CImage* findImage(const CString& setName, const CString& imageName, bool fallback);

  CImageSet* getImageSet() const { return mImageSet; }

private:
  [[nodiscard]] static CError* handleFile(CObject* object, CAttrValue& value);

  CImageSet* mImageSet = nullptr;
};

} // namespace zan
