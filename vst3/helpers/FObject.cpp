/*
 * Implements the one reference count that derived classes forward addRef and release to, and the
 * class-name comparison behind isA and isTypeOf.
 */
#include "vst3/helpers/FObject.h"

#include "Sources/Core/Runtime/Error.h"

#include <cstring>

namespace Steinberg {

tresult PLUGIN_API FObject::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<FUnknown>(this, iid, object))
    return kResultOk;
  *object = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API FObject::addRef()
{
  // Relaxed order is enough for an increment, because the caller already holds a reference, so the
  // object cannot be deleted meanwhile.
  return uint32(mRefCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32 PLUGIN_API FObject::release()
{
  // The last release must see every write made under the other references.
  const int32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0)
    delete this;
  return uint32(left);
}

bool FObject::classIDsEqual(FClassID a, FClassID b)
{
  // A null name never matches, not even another null.
  return a && b && std::strcmp(a, b) == 0;
}

bool FObject::isTypeOf(FClassID name, bool) const
{
  return classIDsEqual(name, getFClassID());
}

void FObject::changed(int32) {}

} // namespace Steinberg
