#include "Sources/UI/Logic/UIParamConverter.h"

#include "Sources/UI/Logic/UIParam.h"

#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>

namespace zan {

CObject* CUIParamConverter::createObject()
{
  return createZeroedInPool<CUIParamConverter>();
}

CError* CUIParamConverter::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mIsIgnoreNegative = getAttrBool("is-ignore-negative") ? 1 : 0;
  mIsInteger = getAttrBool("is-integer") ? 1 : 0;
  return nullptr;
}

CError* CUIParamConverter::onUIParamChange(CUIParam* param, int32_t first, int32_t count)
{
  if (!param)
    return nullptr;
  CObject* target = nullptr;
  if (CError* e = findObjectByAttr(target, CString("target"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t element = count == 0 ? 0 : int32_t(int64_t(first) - param->getElementOffset());
  const double v = param->getValue(element)[0];
  const CString& attr = getAttrString("attr");
  if (mIsInteger) {
    // Halves away from zero (-0.5 gives -1); beyond 32 bits it saturates.
    const int64_t n = std::clamp<int64_t>(roundHalfAwayToInt64(v), INT32_MIN, INT32_MAX) + getAttrInt("incr");
    if (mIsIgnoreNegative && n < 0)
      return nullptr;
    if (CError* e = target->setAttrInt(attr, int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)), true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (CError* e = target->setAttrDouble(attr, v + getAttrDouble("incr"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
