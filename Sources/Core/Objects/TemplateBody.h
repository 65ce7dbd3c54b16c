#pragma once
// The stored body of a run-time template: the unparsed definition node that
// every object made from the template replays. The definition-data loader
// supplies the implementation; the object model only asks for these steps.

#include "Sources/Core/Runtime/CheckedObject.h"

namespace zan {

class CError;
class CObject;
class CString;

class CTemplateBody : public CCheckedObject
{
public:
  virtual ~CTemplateBody() = default;
  // The type string of the node: the class of the objects made from it.
  virtual const CString& getTypeString() const = 0;
  // The node's attributes into the object, without children or init calls.
  [[nodiscard]] virtual CError* readAttributes(CObject* object) = 0;
  // The node's children into the object.
  [[nodiscard]] virtual CError* readChildren(CObject* object) = 0;
};

} // namespace zan
