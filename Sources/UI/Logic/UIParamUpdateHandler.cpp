#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Views/ViewBasePlacement.h"

#include <cstdarg>
#include <cstdio>

namespace zan {

namespace {

const char* narrowText(const CString& text, CString& keep)
{
  keep = text.getNarrow();
  return keep.isEmpty() ? "" : keep.narrow();
}

} // namespace

void CUIParamUpdateHandler::writeTrace(const char* format, ...) const
{
  if (!trace)
    return;
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  writeConsole(line, true);
}

int32_t CUIParamUpdateHandler::registerUIParam(const CString& name, bool required)
{
  mHasDeclaredParams = 1;
  const int32_t id = mNextParamId++;
  CDeclaration& declaration = mDeclaredParams.findOrAdd(id)->value;
  declaration.required = required ? 1 : 0;
  declaration.name = name;
  declaration.param = nullptr;
  CString keep;
  writeTrace("registerUIParam %i %s", int(id), narrowText(name, keep));
  return id;
}

CError* CUIParamUpdateHandler::registerUIParam(CUIParam* param)
{
  if (!mHasDeclaredParams) {
    performRegisterUIParam(param);
    return nullptr;
  }
  CObject* owner = dynamic_cast<CObject*>(this);
  if (!owner)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CUIParamUpdateHandler_registerUIParam_NotObject Not an object.");
  const CString& fullName = param->getFullName();
  for (auto& node : mDeclaredParams) {
    const CString declared = owner->makeFullName(node.value.name);
    if (declared.length() != fullName.length() || declared != fullName)
      continue;
    node.value.param = param;
    CString keep;
    writeTrace("performRegisterUIParam %i %s %p", int(node.key), narrowText(node.value.name, keep),
               static_cast<void*>(param));
    if (CError* e = checkUIParamActivity())
      return ZAN_ERROR_PASS(e, owner->getFullName());
    return nullptr;
  }
  CString keep;
  writeTrace("performRegisterUIParam NOT HANDLED %s", narrowText(fullName, keep));
  return nullptr;
}

CUIParam* CUIParamUpdateHandler::getRegisteredParam(int32_t id) const
{
  const auto* node = mDeclaredParams.find(id);
  return node ? node->value.param : nullptr;
}

CError* CUIParamUpdateHandler::checkUIParamActivity()
{
  uint8_t now = 1;
  for (auto& node : mDeclaredParams) {
    CDeclaration& d = node.value;
    if (!d.required)
      continue;
    // isActive may report a flip of its own and run this check nested.
    const bool fails = d.param ? !d.param->isActive() : !allowAbsent;
    if (fails) {
      CString keep;
      writeTrace("param %s is absent or inactive", narrowText(d.name, keep));
      now = 0;
      break;
    }
  }
  // Taken after the loop, so a nested check's report is not made twice.
  const uint8_t wasActive = active;
  active = now;
  CObject* owner = dynamic_cast<CObject*>(this);
  const CString& context = owner ? owner->getFullName() : gEmptyString;
  if (disableWhenAbsent || disableWhenInactive) {
    if (CError* e = updateOwnerDisabled())
      return ZAN_ERROR_PASS(e, context);
  }
  if (active != wasActive) {
    if (CError* e = onUIParamActivityChange(active != 0))
      return ZAN_ERROR_PASS(e, context);
  }
  return nullptr;
}

CError* CUIParamUpdateHandler::updateOwnerDisabled()
{
  CViewBasePlacement* view = dynamic_cast<CViewBasePlacement*>(this);
  bool disabled = view ? view->getAttrBool("is-disabled") : false;
  for (auto& node : mDeclaredParams) {
    if (disabled)
      break;
    CDeclaration& d = node.value;
    if (!d.required)
      continue;
    if (!d.param) {
      if (allowAbsent)
        continue;
      if (disableWhenAbsent)
        disabled = true;
    } else if (disableWhenInactive && !d.param->isActive()) {
      CString keep;
      writeTrace("param %s is inactive", narrowText(d.param->getFullName(), keep));
      disabled = true;
    }
  }
  writeTrace("checkUIParamActivity active=%i disable=%i", int(active), disabled ? 1 : 0);
  if (view) {
    if (CError* e = view->setDisabled(disabled))
      return ZAN_ERROR_PASS(e, view->getFullName());
  }
  return nullptr;
}

CError* CUIParamUpdateHandler::notifyUIParamActivated(CUIParam* param)
{
  if (!mHasDeclaredParams) {
    onUIParamActivate(param);
    return nullptr;
  }
  if (CError* e = checkUIParamActivity())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CUIParamUpdateHandler::notifyUIParamDeactivated(CUIParam* param)
{
  if (!mHasDeclaredParams) {
    onUIParamDeactivate(param);
    return nullptr;
  }
  if (CError* e = checkUIParamActivity())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CUIParamUpdateHandler::handleUIParam(CUIParam* param, int32_t first, int32_t count)
{
  if (!mHasDeclaredParams) {
    if (CError* e = onUIParamChange(param, first, count))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  if (CError* e = checkUIParamActivity())
    return ZAN_ERROR_PASS(e, gEmptyString);
  writeTrace("handleUIParam active=%i", int(active));
  if (!active)
    return nullptr;
  for (auto& node : mDeclaredParams) {
    if (node.value.param != param)
      continue;
    CUIParamChange change;
    change.first = first;
    change.count = count;
    change.param = param;
    change.id = node.key;
    if (CError* e = onRegisteredUIParamChange(change))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  return nullptr;
}

void CUIParamUpdateHandler::performRegisterUIParam(CUIParam*) {}

void CUIParamUpdateHandler::onUIParamActivate(CUIParam*) {}

void CUIParamUpdateHandler::onUIParamDeactivate(CUIParam*) {}

CError* CUIParamUpdateHandler::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  return nullptr;
}

CError* CUIParamUpdateHandler::onRegisteredUIParamChange(CUIParamChange&)
{
  return nullptr;
}

CError* CUIParamUpdateHandler::onUIParamActivityChange(bool)
{
  return nullptr;
}

} // namespace zan
