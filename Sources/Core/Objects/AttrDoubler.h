#pragma once
// The object of type "core:attr-doubler": whenever its "value" is set, it
// copies the value into the attribute named by its "attr" on each object of
// its "target" list (paths separated by blanks, resolved once by init).

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CAttrDoubler : public CObject
{
public:
  CAttrDoubler() = default;
  ~CAttrDoubler() override = default;

  [[nodiscard]] CError* init() override;
  // Handler of "value".
  [[nodiscard]] virtual CError* attrValue();

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

  const CArray<CObject*>& getTargets() const { return mTargets; }

private:
  [[nodiscard]] static CError* handleValue(CObject* object, CAttrValue& value);

  CArray<CObject*> mTargets;
};

} // namespace zan
