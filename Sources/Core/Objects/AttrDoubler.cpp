/*
 * Copies its own "value" attribute onto every object listed in "target", under the attribute name
 * held in "attr". init() resolves the space-separated target paths once and fails when there are
 * none or when one cannot be found; each later change of "value" reaches attrValue() through the
 * bound handler.
 */
#include "Sources/Core/Objects/AttrDoubler.h"

#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

CObject* CAttrDoubler::createObject()
{
  return createInPool<CAttrDoubler>();
}

void CAttrDoubler::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("value", &CAttrDoubler::handleValue);
}

CError* CAttrDoubler::handleValue(CObject* object, CAttrValue&)
{
  if (CError* e = static_cast<CAttrDoubler*>(object)->attrValue())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAttrDoubler::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  CStringArray paths;
  getAttrString("target").split(paths, ' ', true, true);
  if (paths.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAttrDoubler_init_NoTargets No target objects specified.");
  for (int32_t i = 0; i < paths.count(); ++i) {
    CObject* target = findObject(paths[i]);
    if (!target)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAttrDoubler_init_TargetNotFound Target object '%1' not found.",
                           paths[i]);
    mTargets.add(target);
  }
  return nullptr;
}

CError* CAttrDoubler::attrValue()
{
  // Before init() has filled the targets, or after it failed, a change of "value" copies nothing.
  if (mTargets.isEmpty())
    return nullptr;
  // Read at each copy rather than kept: "attr" may be set again meanwhile.
  const CString name = getAttrString("attr");
  const CString value = getAttrString("value");
  // Stops at the first target that refuses the value; the targets before it keep the new value.
  for (int32_t i = 0; i < mTargets.count(); ++i)
    if (CError* e = mTargets[i]->setAttribute(name, value, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
