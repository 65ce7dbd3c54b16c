#pragma once
// The handler stubs a control's class record stores: each calls the
// class's handler through its virtual table and passes a report on with a
// location line, so a derived class's override is reached through the
// base's record. One template per handler form, shared by every control.

#include "Sources/Core/Objects/Object.h"

namespace zan {

template <class C, CError* (C::*M)(CAttrValue&)>
CError* controlAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<C*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <class C, CError* (C::*M)()>
CError* controlPlainStub(CObject* object)
{
  if (CError* e = (static_cast<C*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <class C, CError* (C::*M)(CAttrList&)>
CError* controlParamStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<C*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
