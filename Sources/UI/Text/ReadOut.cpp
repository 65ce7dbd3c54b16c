/*
 * A text view that shows the value of a UI parameter child and lets the user type it. init creates
 * the "ui-param" child, an optional "ui-param-def" child that gives fallback text, and an optional
 * drag controller; performRegisterUIParam picks the parameters up by name. setElement chooses
 * which element is shown and redraws it. Values pass through withUnit on their way to the title,
 * and typed text passes through withoutUnit before it is set on the parameter. Mouse events drive
 * the controller ahead of the base handlers.
 */
#include "Sources/UI/Text/ReadOut.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

bool isReadOutDigit(int32_t u)
{
  return u >= '0' && u <= '9';
}

// The prefixes a converter puts after a number ("5.50k"); a typed "K" too.
bool isReadOutPrefix(int32_t u)
{
  return u == 'k' || u == 'K' || u == 'M';
}

CString withoutTrailingBlanks(const CString& text)
{
  int32_t n = text.length();
  while (n > 0 && text.unitAt(n - 1) == ' ')
    --n;
  return text.substr(0, uint32_t(n));
}

// The text ends in unit, letters compared without case ("db" is "dB").
bool endsWithUnit(const CString& text, const CString& unit)
{
  const int32_t n = unit.length();
  if (n == 0 || text.length() < n)
    return false;
  // Only the tail is compared, after lowercasing both: "12 DB" ends with the unit "dB".
  return text.substr(text.length() - n).toLower() == unit.toLower();
}

} // namespace

CString CReadOut::withUnit(const CString& text, const CString& unit)
{
  const int32_t n = text.length();
  if (unit.isEmpty() || n == 0)
    return text;
  // A name the converter shows instead of a number ("Off") has no unit.
  const bool prefixed = n >= 2 && isReadOutPrefix(text.unitAt(n - 1)) && isReadOutDigit(text.unitAt(n - 2));
  if (!prefixed && !isReadOutDigit(text.unitAt(n - 1)))
    return text;
  CString out = prefixed ? text.substr(0, uint32_t(n - 1)) : text;
  out.appendChar(' ');
  if (prefixed)
    out.appendUnit(text.unitAt(n - 1));
  out.append(unit);
  return out;
}

// The inverse for typed text. "5.50 kHz" is trimmed and loses "Hz", giving "5.50 k", and then the
// prefix is rejoined as "5.50k". Text without the unit goes through only the trim and prefix
// steps.
CString CReadOut::withoutUnit(const CString& text, const CString& unit)
{
  if (unit.isEmpty())
    return text;
  CString out = text.trim();
  if (endsWithUnit(out, unit))
    out = withoutTrailingBlanks(out.substr(0, uint32_t(out.length() - unit.length())));
  // "5.50 k" back to the converter's "5.50k".
  const int32_t n = out.length();
  if (n >= 2 && isReadOutPrefix(out.unitAt(n - 1)) && out.unitAt(n - 2) == ' ') {
    const int32_t prefix = out.unitAt(n - 1);
    out = withoutTrailingBlanks(out.substr(0, uint32_t(n - 1)));
    out.appendUnit(prefix);
  }
  return out;
}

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
  // Reset to -1 so that the element read in initChilds counts as a change; an "element" of -1
  // makes setElement change nothing.
  mElement = -1;
  const CString bridge = getAttrString("bridge");
  const CString bridgeDef = getAttrString("bridge-def");
  const CString shared = getAttrString("shared-attribute");
  mIsDragDisabled = getAttrBool("is-ui-param-controller-drag-disabled");
  mValueUnit = getAttrString("value-unit");
  mHasSharedAttribute = !shared.isEmpty();

  // The parameter and controller exist only with a bridge or a shared attribute.
  if (!bridge.isEmpty() || !shared.isEmpty()) {
    CObject* param = nullptr;
    if (CError* e = createReadOutParam(this, "ui-param", bridge, shared, param))
      return ZAN_ERROR_PASS(e, getFullName());

    if (getAttrBool("needs-ui-param-controller")) {
      CAttrList controllerAttributes;
      // The controller finds its parameter by the parameter's full name.
      controllerAttributes.findOrInsert("is-vertical")->value.setInt(getAttrBool("is-vertical-controller") ? 1 : 0);
      controllerAttributes.findOrInsert("ui-param")->value.setText(param->getFullName());
      controllerAttributes.findOrInsert("update-fps")->value.setDouble(getAttrDouble("update-fps"));
      CObject* made = nullptr;
      if (CError* e = createChild(made, getAttrString("ui-param-controller-tag"), "ui-param-controller", false, nullptr,
                                  &controllerAttributes))
        return ZAN_ERROR_PASS(e, getFullName());
      mController = dynamic_cast<CUIParamController*>(made);
      // Without the pointer held, the release of a drag that left the field
      // went elsewhere and the drag's gesture was never closed.
      if (mController && !mIsDragDisabled)
        setIntercepting(true);
    }
  }

  // The default parameter only supplies fallback text, so it gets no shared attribute.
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
  // setElement does nothing until mUIParam is set.
  if (CError* e = setElement(getAttrInt("element")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Parameters ---------------------------------------------------------------------------

void CReadOut::performRegisterUIParam(CUIParam* param)
{
  // Children are told apart by the names init gave them; any other name is ignored.
  const CString& name = param->getName();
  if (name == "ui-param")
    mUIParam = param;
  else if (name == "ui-param-def")
    mDefaultUIParam = param;
}

void CReadOut::onUIParamActivate(CUIParam* param)
{
  // Only the shown parameter changes the disabled state.
  if (param == mUIParam)
    CError::printAndDestroy(updateActivity());
}

void CReadOut::onUIParamDeactivate(CUIParam* param)
{
  if (param == mUIParam)
    CError::printAndDestroy(updateActivity());
}

CString CReadOut::textOf(CUIParam* param) const
{
  CString text;
  // Empty without a parameter or before an element is chosen, which sends onUIParamChange to its
  // fallbacks.
  if (param && mElement != -1)
    param->getValueText(mElement, text, -1, -1, 0);
  return text;
}

CString CReadOut::shownTextOf(CUIParam* param) const
{
  return withUnit(textOf(param), mValueUnit);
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
  // Fallback order: the value with its unit, then the "default-value" attribute, then the default
  // parameter's text with its unit (only once an element is chosen).
  mValueText = shownTextOf(mUIParam);
  if (mValueText.isEmpty()) {
    mValueText = getAttrString("default-value");
    if (mValueText.isEmpty() && mElement != -1 && mDefaultUIParam)
      mValueText = shownTextOf(mDefaultUIParam);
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
  // A repeated element or a missing parameter changes nothing, so the view redraws only on a real
  // change.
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
  // Disabled when no element is chosen, the parameter is missing, or the parameter is inactive.
  const bool disabled = mElement < 0 || !mUIParam || !mUIParam->isActive();
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Typing -----------------------------------------------------------------------------------

CError* CReadOut::notifyTextChanged()
{
  // The typed text is read from the first paragraph of the view's layout.
  const CString typedText = layout()->paragraphAt(0).Text;
  if (mUIParam) {
    const CString current = textOf(mUIParam);
    // With or without the unit the read-out shows.
    const CString typed =
        withoutUnit(typedText.isEmpty() ? getAttrString("default-value") : typedText, mValueUnit);
    const CString shown =
        current.isEmpty() && mDefaultUIParam ? shownTextOf(mDefaultUIParam) : withUnit(current, mValueUnit);
    // The title is set back to the current value's text before any edit, so the typed text is not
    // left in the title.
    if (CError* e = showText(shown))
      return ZAN_ERROR_PASS(e, getFullName());
    // Only a text that differs from the current one is set, in one begin, set and end edit.
    // Example: with unit "Hz", typing "440 hz" when the value reads "440" sets nothing.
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
  // The press that opens the edit box starts no drag: a move before its
  // release would edit the value under the box.
  const bool opensEditBox = eventBool(parameters, "is-double-click") && getAttrBool("is-editbox-on-dblclick");
  if (mController && !mIsDragDisabled && !opensEditBox)
    mController->startDrag(CUIParamController::kShift, uint32_t(mElement), 1, nullptr, false, false);
  if (CError* e = CTextView::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseMove(CAttrList& parameters)
{
  if (mController && !mIsDragDisabled)
    mController->drag(eventBool(parameters, "is-shift"), false, false);
  if (CError* e = CTextView::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseRelease(CAttrList& parameters)
{
  // Release and cancel both end the drag the press started, so the gesture is always closed.
  if (mController && !mIsDragDisabled)
    mController->endDrag();
  if (CError* e = CTextView::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseCancel()
{
  if (mController && !mIsDragDisabled)
    mController->endDrag();
  if (CError* e = CTextView::onMouseCancel())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseWheel(CAttrList& parameters)
{
  // The wheel works whenever a controller exists, even with dragging disabled.
  if (mController) {
    // A delta that is no number steps nothing.
    const double delta = eventDouble(parameters, "delta");
    mController->wheel(uint32_t(mElement), 1, eventBool(parameters, "is-shift"), std::isnan(delta) ? 0.0 : delta);
  }
  if (CError* e = CTextView::onMouseWheel(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
