#pragma once
// The class-table entry of an interface message: the end's handler, run as
// a plain event; its report gets the entry's location line.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Error.h"

namespace zan {

template <class End, CError* (End::*Handler)()>
[[nodiscard]] CError* runMessageHandler(CObject* object)
{
  if (CError* e = (static_cast<End*>(object)->*Handler)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
