#include "Sources/UI/Text/ReadOut.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>
#include <type_traits>

#if __has_include("Sources/UI/Controls/UIParamController.h")
#include "Sources/UI/Controls/UIParamController.h"
#define ZAN_READOUT_HAS_CONTROLLER 1
#else
#define ZAN_READOUT_HAS_CONTROLLER 0
#endif

namespace zan {

namespace {

void printAndDrop(CError* e)
{
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

#if ZAN_READOUT_HAS_CONTROLLER
using Controller = CUIParamController;

bool boolOf(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node && node->value.getBool();
}

double doubleOf(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  const double v = node ? node->value.getDouble() : 0.0;
  return std::isnan(v) ? 0.0 : v;
}


// The controller's operations report or return nothing; either way a
// report comes back.
template <class F>
CError* reportOf(F call)
{
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    return nullptr;
  } else {
    return call();
  }
}
#endif

} // namespace

CError* createReadOutParam(CObject* owner, const CString& name, const CString& bridge, const CString& shared,
                           CObject*& made)
{
  CAttrList attributes;
  attributes.findOrInsert("bridge")->value.setText(bridge);
  attributes.findOrInsert("group-selector")->value.setText(owner->getAttrString("group-selector"));
  attributes.findOrInsert("shared-attribute")->value.setText(shared);
  const CString& sharedName = owner->getAttrString("shared-attribute-name");
  if (!shared.isEmpty() && !sharedName.isEmpty()) {
    CString reference("{*/");
    reference.append(shared);
    reference.append(" ");
    reference.append(sharedName);
    reference.append("}");
    attributes.findOrInsert("shared-attribute-value")->value.setText(reference);
  }
  if (CError* e = owner->createChild(made, owner->getAttrString("ui-param-tag"), name, false, nullptr, &attributes))
    return ZAN_ERROR_PASS(e, owner->getFullName());
  return nullptr;
}

CObject* CReadOut::createObject()
{
  return createInPool<CReadOut>();
}

void CReadOut::initObjectClass(CObjectClass* record)
{
  CTextView::initObjectClass(record);
  record->attrHandlers.bind("element", &controlAttrStub<CReadOut, &CReadOut::attrElement>);
}

CError* CReadOut::init()
{
  if (CError* e = CTextView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mElement = -1;
  const CString bridge = getAttrString("bridge");
  const CString bridgeDef = getAttrString("bridge-def");
  const CString shared = getAttrString("shared-attribute");
  mIsDragDisabled = getAttrBool("is-ui-param-controller-drag-disabled");
  mHasSharedAttribute = !shared.isEmpty();

  if (!bridge.isEmpty() || !shared.isEmpty()) {
    CObject* param = nullptr;
    if (CError* e = createReadOutParam(this, "ui-param", bridge, shared, param))
      return ZAN_ERROR_PASS(e, getFullName());

    if (getAttrBool("needs-ui-param-controller")) {
      CAttrList controllerAttributes;
      controllerAttributes.findOrInsert("is-vertical")->value.setInt(getAttrBool("is-vertical-controller") ? 1 : 0);
      controllerAttributes.findOrInsert("ui-param")->value.setText(param->getFullName());
      controllerAttributes.findOrInsert("update-fps")->value.setDouble(getAttrDouble("update-fps"));
      CObject* made = nullptr;
      if (CError* e = createChild(made, getAttrString("ui-param-controller-tag"), "ui-param-controller", false, nullptr,
                                  &controllerAttributes))
        return ZAN_ERROR_PASS(e, getFullName());
#if ZAN_READOUT_HAS_CONTROLLER
      mController = dynamic_cast<Controller*>(made);
#else
      // No controller class is built in: the child drives nothing.
      mController = nullptr;
#endif
    }
  }

  if (!bridgeDef.isEmpty()) {
    CObject* param = nullptr;
    if (CError* e = createReadOutParam(this, "ui-param-def", bridgeDef, CString(), param))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CReadOut::initChilds()
{
  if (CError* e = CTextView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setElement(getAttrInt("element")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Parameters ---------------------------------------------------------------------------

void CReadOut::performRegisterUIParam(CUIParam* param)
{
  const CString& name = param->getName();
  if (name == "ui-param")
    mUIParam = param;
  else if (name == "ui-param-def")
    mDefaultUIParam = param;
}

void CReadOut::onUIParamActivate(CUIParam* param)
{
  if (param == mUIParam)
    printAndDrop(updateActivity());
}

void CReadOut::onUIParamDeactivate(CUIParam* param)
{
  if (param == mUIParam)
    printAndDrop(updateActivity());
}

CString CReadOut::textOf(CUIParam* param) const
{
  CString text;
  if (param && mElement != -1)
    param->getValueText(mElement, text, -1, -1, 0);
  return text;
}

CError* CReadOut::showText(const CString& text)
{
  // A value text or a typed text is shown as it is, braces included.
  if (CError* e = setTextLiterally("title", text))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  mValueText = textOf(mUIParam);
  if (mValueText.isEmpty()) {
    mValueText = getAttrString("default-value");
    if (mValueText.isEmpty() && mElement != -1 && mDefaultUIParam)
      mValueText = textOf(mDefaultUIParam);
  }
  if (CError* e = showText(mValueText))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::attrElement(CAttrValue& value)
{
  if (CError* e = setElement(value.getInt()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::setElement(int32_t element)
{
  if (!mUIParam || element == mElement)
    return nullptr;
  mElement = element;
  if (CError* e = updateActivity())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = onUIParamChange(mUIParam, 0, 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::updateActivity()
{
  const bool disabled = mElement < 0 || !mUIParam || !mUIParam->isActive();
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Typing -----------------------------------------------------------------------------------

CError* CReadOut::notifyTextChanged()
{
  const CString typedText = layout()->paragraphAt(0).Text;
  if (mUIParam) {
    const CString current = textOf(mUIParam);
    const CString typed = typedText.isEmpty() ? getAttrString("default-value") : typedText;
    const CString shown = current.isEmpty() && mDefaultUIParam ? textOf(mDefaultUIParam) : current;
    if (CError* e = showText(shown))
      return ZAN_ERROR_PASS(e, getFullName());
    if (!(typed == current)) {
      mUIParam->beginEdit(false, -1, nullptr, false);
      mUIParam->setValueText(mElement, typed, 0);
      mUIParam->endEdit(false);
    }
  } else if (!mHasSharedAttribute) {
    if (CError* e = showText(typedText))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = CTextView::notifyTextChanged())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Dragging and the wheel ------------------------------------------------------------------

CError* CReadOut::onMousePress(CAttrList& parameters)
{
#if ZAN_READOUT_HAS_CONTROLLER
  if (auto* c = static_cast<Controller*>(mController); c && !mIsDragDisabled)
    if (CError* e = reportOf([&] { return c->startDrag(1, uint32_t(mElement), 1, nullptr, false, false); }))
      return ZAN_ERROR_PASS(e, getFullName());
#endif
  if (CError* e = CTextView::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseMove(CAttrList& parameters)
{
#if ZAN_READOUT_HAS_CONTROLLER
  if (auto* c = static_cast<Controller*>(mController); c && !mIsDragDisabled)
    if (CError* e = reportOf([&] { return c->drag(boolOf(parameters, "is-shift"), false, false); }))
      return ZAN_ERROR_PASS(e, getFullName());
#endif
  if (CError* e = CTextView::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseRelease(CAttrList& parameters)
{
#if ZAN_READOUT_HAS_CONTROLLER
  if (auto* c = static_cast<Controller*>(mController); c && !mIsDragDisabled)
    if (CError* e = reportOf([&] { return c->endDrag(); }))
      return ZAN_ERROR_PASS(e, getFullName());
#endif
  if (CError* e = CTextView::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseWheel(CAttrList& parameters)
{
#if ZAN_READOUT_HAS_CONTROLLER
  if (auto* c = static_cast<Controller*>(mController))
    if (CError* e = reportOf(
            [&] { return c->wheel(uint32_t(mElement), 1, boolOf(parameters, "is-shift"), doubleOf(parameters, "delta")); }))
      return ZAN_ERROR_PASS(e, getFullName());
#endif
  if (CError* e = CTextView::onMouseWheel(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
