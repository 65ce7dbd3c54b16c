/*
 * Keeps a row of child views, one per object, each made from the template named by "object-tag",
 * and shows a title and a chosen value on each. The count comes from the title list's entries,
 * from a count UI parameter, or from "object-count". Values come from the "ui-param-values"
 * parameter, offset by its minimum and mapped through the value list, or in attribute mode from
 * the shared "object-value" attribute. Popup results and choices made by text write back into the
 * parameter, grouped for undo, or into the attribute. Changes of lists, parameters or the disabled
 * state refresh the items through updateObjectValues.
 */
#include "Sources/UI/Logic/ControlArray.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

// The value list's root list, whose cache entry is dropped before each fetch so the titles are
// always current.
constexpr int32_t kRootControlList = 0;

// Saturates instead of wrapping; for example 3e10 gives INT32_MAX.
int32_t arrayRoundToInt32(double x)
{
  const int64_t r = roundHalfAwayToInt64(x);
  return r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : int32_t(r));
}

bool arrayNearlyEqual(double a, double b)
{
  // Relative tolerance of about double epsilon, so two zeros compare equal and nearly any other
  // difference does not.
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

CParamValue firstComponent(double v)
{
  CParamValue value;
  value[0] = v;
  return value;
}

// A missing parameter reads as 0, so a popup without "index" chooses item 0 and a toggle without
// "object-index" acts on element 0.
int32_t intParameter(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node ? node->value.getInt() : 0;
}

} // namespace

CControlArray::CControlArray() = default;

CControlArray::~CControlArray() = default;

CObject* CControlArray::createObject()
{
  return createInPool<CControlArray>();
}

// CView's names are bound first; the events then route through the control stubs to the handlers
// below.
void CControlArray::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  using C = CControlArray;
  record->attrHandlers.bind("element", &controlAttrStub<C, &C::attrElement>);
  record->attrHandlers.bind("selected-object", &controlAttrStub<C, &C::attrSelectedObject>);
  record->events.bindPlain("object-title-list-update", &controlPlainStub<C, &C::onObjectTitleListUpdate>);
  record->events.bindPlain("object-value-list-update", &controlPlainStub<C, &C::onObjectValueListUpdate>);
  record->events.bindWithParams("set-object-value-by-string", &controlParamStub<C, &C::onSetObjectValueByString>);
  record->events.bindWithParams("toggle-default-value", &controlParamStub<C, &C::onToggleDefaultValue>);
}

// Lifecycle ----------------------------------------------------------------------------------

CError* CControlArray::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The undo group is only initialised when the client is found; onPopupResult uses it only for
  // combined changes.
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, "interface-client");
  if (CAudioInterfaceClient* client = mInterfaceClient.find())
    mUndoGroup.init(client);
  mIsAttrMode = getAttrBool("is-attr-mode");
  mIsCallPopupResult = getAttrBool("is-call-popup-result");
  mIsDisableValuesUpdate = getAttrBool("is-disable-values-update");
  mIsIgnoreInactiveValues = getAttrBool("is-ignore-inactive-values");
  mIsUniqueValuesOnly = getAttrBool("is-unique-values-only");
  mNoTitleText = getAttrString("unknown-value-char");
  mValueSeparatorChar = getAttrString("value-separator-char");
  mObjectTag = getAttrString("object-tag");
  // Without a template tag no item can ever be made, so init fails.
  if (mObjectTag.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CControlArray_init_NoTag Object tag not defined.");
  return nullptr;
}

// The count comes from the title list when one is bound; otherwise it comes from "object-count"
// (-1 leaves it unset), unless a count parameter exists, in which case that parameter's changes
// set the count.
CError* CControlArray::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mTitleList.init(this, gEmptyString, gEmptyString, nullptr, "object-title-list");
  mTitleList.listen("values-changed", "object-title-list-update");
  if (CValueList* titles = mTitleList.find()) {
    if (CError* e = setObjectCount(titles->titles.count()))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (!mCountParam) {
    const int32_t count = getAttrInt("object-count");
    if (count != -1)
      if (CError* e = setObjectCount(count))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  // "control-array-ready" runs only after the first items exist.
  if (CError* e = runEventBridged("control-array-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlArray::resolveValueList()
{
  // Binding runs the update handler, which resolves again: once is enough.
  if (mResolvingValueList || mValueList.find())
    return nullptr;
  mResolvingValueList = true;
  CError* e = CDynListValueList::resolveList(this, mValueList, "object-value-list", "object-value-list-update", false);
  // The flag is cleared whatever the result, so a failed resolve can be retried.
  mResolvingValueList = false;
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Request mode 1 is used when building and refreshing items, and mode 0 when matching text.
void CControlArray::fetchValueTitles(CDynListObject* list, uint8_t requestMode, CStringArray& titles)
{
  list->itemCache.removeKey(kRootControlList);
  list->requestMode = requestMode;
  list->getListItems(kRootControlList, titles);
}

// Items --------------------------------------------------------------------------------------

CView* CControlArray::stateView(CView* item)
{
  // "object-state-path" names the view inside an item that carries its states; an empty path or a
  // non-view falls back to the item itself.
  const CString& path = item->getAttrString("object-state-path");
  if (!path.isEmpty())
    if (CView* view = dynamic_cast<CView*>(item->findObject(path)))
      return view;
  return item;
}

// Any disabled view up the parent chain counts, not only this view's own flag.
bool CControlArray::selfOrAncestorDisabled()
{
  for (CViewBasePlacement* v = this; v; v = v->parentView())
    if (v->isDisabled())
      return true;
  return false;
}

// An out-of-range value gives mNoTitleText. A non-selectable item loses its first five units, and
// with a separator the text from its last occurrence on is dropped; for example, ";" turns "Input
// 1;3" into "Input 1".
CString CControlArray::shownTitle(int32_t value, const CStringArray& titles) const
{
  if (value < 0 || value >= titles.count())
    return mNoTitleText;
  CString title = titles[value];
  if (!isListItemSelectable(title))
    title = title.substr(5);
  if (!mValueSeparatorChar.isEmpty()) {
    const int32_t at = title.findLast(mValueSeparatorChar);
    if (at >= 0)
      title = title.substr(0, uint32_t(at));
  }
  return title;
}

// Attribute mode ignores i, so every item shares one value. Otherwise, for example, value 5 with
// minimum 1 gives 4, which is then mapped to the index of the list item carrying that value;
// without a values parameter the result is -1.
int32_t CControlArray::getObjectValue(int32_t i)
{
  if (mIsAttrMode)
    return getAttrInt("object-value");
  if (!mValuesParam)
    return -1;
  const int32_t v =
      arrayRoundToInt32(mValuesParam->getValue(i)[0]) - arrayRoundToInt32(mValuesParam->getMinValue(0));
  if (CDynListObject* list = mValueList.find())
    return CDynList::findItemByValue(list, kRootControlList, v);
  return v;
}

// A negative n counts as 0. Shrinking hides every surplus item first and then releases them from
// the end; growing makes items only for the new indices.
CError* CControlArray::setObjectCount(int32_t n)
{
  if (n < 0)
    n = 0;
  const int32_t current = mObjects.count();
  if (n == current)
    return nullptr;
  if (n < current) {
    for (int32_t i = n; i < current; ++i)
      if (CError* e = mObjects[i]->setAttrInt("is-hidden", 1, true))
        return ZAN_ERROR_PASS(e, getFullName());
    for (int32_t i = current - 1; i >= n; --i) {
      mObjects[i]->releaseBridged();
      mObjects.removeAt(i);
    }
    if (area())
      area()->requestRedraw();
    return nullptr;
  }

  // The list is resolved and its titles fetched once for all new items.
  if (CError* e = resolveValueList())
    return ZAN_ERROR_PASS(e, getFullName());
  CValueList* titleList = mTitleList.find();
  CDynListObject* valueList = mValueList.find();
  CStringArray valueTitles;
  if (valueList)
    fetchValueTitles(valueList, 1, valueTitles);
  const bool disabled = selfOrAncestorDisabled();
  for (int32_t i = current; i < n; ++i) {
    CAttrList attrs;
    attrs.findOrInsert("object-index")->value.setInt(i);
    attrs.findOrInsert("object-index-incr")->value.setInt(i + 1);
    const bool hasTitle = titleList && titleList->titles.count() > i;
    attrs.findOrInsert("object-title")->value.setString(hasTitle ? titleList->titles[i] : mNoTitleText);
    const int32_t value = getObjectValue(i);
    attrs.findOrInsert("object-value")->value.setInt(value);
    // A disabled view shows no value titles, and items that are disabled or whose value has no
    // title get the "error" state on their state view.
    const CString valueTitle = disabled ? CString() : shownTitle(value, valueTitles);
    const bool untitled = disabled || value < 0 || value >= valueTitles.count();
    attrs.findOrInsert("object-value-title")->value.setString(valueTitle);
    if (valueList)
      attrs.findOrInsert("object-value-list")->value.setString(valueList->getFullName());
    CView* item = nullptr;
    // Children are named "object" plus the index, for example "object3", and the template receives
    // attrs.
    if (CError* e = createChild(item, mObjectTag, "object" + CString::fromInt64(i), true, nullptr, &attrs))
      return ZAN_ERROR_PASS(e, getFullName());
    mObjects.add(item);
    if (untitled)
      if (CError* e = stateView(item)->setState("error", true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (area())
    area()->requestRedraw();
  return nullptr;
}

CError* CControlArray::updateObjectValues()
{
  // Items are made (with their values) once the children are initialised.
  if (initState < kChildsDone)
    return nullptr;
  if (CError* e = resolveValueList())
    return ZAN_ERROR_PASS(e, getFullName());
  // With "is-ignore-inactive-values", a missing or inactive parameter leaves the items showing
  // their last values.
  if (mIsIgnoreInactiveValues && (!mValuesParam || !mValuesParam->isActive()))
    return nullptr;
  if (mObjects.isEmpty())
    return nullptr;
  const bool disabled = selfOrAncestorDisabled();
  for (int32_t i = 0; i < mObjects.count(); ++i) {
    CView* item = mObjects[i];
    const int32_t v = getObjectValue(i);
    if (CError* e = item->setAttrInt("object-value", v, true))
      return ZAN_ERROR_PASS(e, getFullName());
    CStringArray titles;
    if (CDynListObject* list = mValueList.find())
      fetchValueTitles(list, 1, titles);
    CString title = shownTitle(v, titles);
    CView* target = stateView(item);
    if (disabled) {
      title = CString();
    } else {
      // Compares the text itself, so a real title equal to mNoTitleText is flagged as well.
      CError* e = title == mNoTitleText ? target->setState("error", false) : target->unsetState("error", false);
      if (e)
        return ZAN_ERROR_PASS(e, getFullName());
    }
    if (CError* e = item->setAttribute("object-value-title", title, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Choices ------------------------------------------------------------------------------------

CError* CControlArray::onPopupResult(CAttrList& parameters)
{
  CAttrList::Node* combineNode = parameters.find("combine-changes");
  const bool combine = combineNode && combineNode->value.getBool();
  CAttrList::Node* sourceNode = parameters.find("source");
  CObject* source = sourceNode ? findObject(sourceNode->value.getString()) : nullptr;
  // The item index comes from the source's "object-index"; without a source it is 0, and a
  // negative index ignores the result.
  const int32_t k = source ? source->getAttrInt("object-index") : 0;
  if (k < 0)
    return nullptr;
  const int32_t item = intParameter(parameters, "index");
  CDynListObject* list = mValueList.find();
  // The chosen list position is mapped to the item's value; when the mapping gives -1 the position
  // itself is used.
  int32_t w = list ? CDynList::getItemValue(list, kRootControlList, item) : -1;
  if (w == -1)
    w = item;

  if (mIsAttrMode) {
    // The item index is kept: refreshes and the choice by text read it so.
    if (CError* e = setAttrInt("object-value", item, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = updateObjectValues())
      return ZAN_ERROR_PASS(e, getFullName());
    // The copy keeps the event's own parameters and adds the mapped value and the chosen item's
    // title.
    CAttrList result(parameters);
    result.findOrInsert("object-value")->value.setInt(w);
    result.findOrInsert("object-value-string")
        ->value.setString(list ? CDynList::getItemTitle(list, kRootControlList, item, 0) : CString());
    if (CError* e = runCommand("popup-result", &result))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }

  if (mValuesParam && !mIsDisableValuesUpdate) {
    // The inverse of getObjectValue's offset: for example, minimum 1 and w 4 write 5.
    const double chosen = double(arrayRoundToInt32(mValuesParam->getMinValue(0))) + w;
    if (combine) {
      // Combined changes submit the open undo group and reopen it so this edit joins a new one;
      // otherwise the write is a single begin/end edit.
      mUndoGroup.submitAndReopen();
      mUndoGroup.addParam(mValuesParam);
    } else {
      mValuesParam->beginEdit(false, -1, nullptr, false);
    }
    mValuesParam->setValue(k, -1, firstComponent(chosen));
    // Any other element holding the same value is reset to a default-constructed CParamValue.
    if (mIsUniqueValuesOnly)
      for (int32_t j = 0; j < mObjects.count(); ++j)
        if (j != k && arrayNearlyEqual(mValuesParam->getValue(j)[0], chosen))
          mValuesParam->setValue(j, -1, CParamValue());
    if (combine)
      mUndoGroup.submit(CString());
    else
      mValuesParam->endEdit(false);
  }
  // The original parameters are forwarded whether or not the parameter was written.
  if (mIsCallPopupResult)
    if (CError* e = runCommand("popup-result", &parameters))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlArray::onSetObjectValueByString(CAttrList& parameters)
{
  if (!mValueList.find())
    if (CError* e = resolveValueList())
      return ZAN_ERROR_PASS(e, getFullName());
  CDynListObject* list = mValueList.find();
  if (!list)
    return nullptr;
  CStringArray titles;
  // Only an exact title match counts, and the first match wins; with no match "object-value" stays
  // as it was, and the items are still refreshed.
  fetchValueTitles(list, 0, titles);
  CAttrList::Node* wanted = parameters.find("string");
  const CString text = wanted ? wanted->value.getString() : CString();
  for (int32_t i = 0; i < titles.count(); ++i)
    if (titles[i] == text) {
      if (CError* e = setAttrInt("object-value", i, true))
        return ZAN_ERROR_PASS(e, getFullName());
      break;
    }
  if (CError* e = updateObjectValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Swaps between an element's default and the value it held before: for example, with default 0 and
// current 0.7 it stores 0.7 and writes 0, and the next toggle writes 0.7 back. Memory is kept per
// mElement.
CError* CControlArray::onToggleDefaultValue(CAttrList& parameters)
{
  if (!mValuesParam)
    return nullptr;
  const int32_t k = intParameter(parameters, "object-index");
  // The memory is filled up to k: an index from an event must name an
  // element of the parameter.
  if (k < 0 || k >= mValuesParam->getElementCount())
    return nullptr;
  const double cur = mValuesParam->getValue(k)[0];
  CMap<int32_t, double>& memory = mToggleMemory.findOrAdd(mElement)->value;
  // Unvisited slots start at their defaults, so the first toggle of an element already at its
  // default keeps the default.
  for (int32_t i = memory.count(); i <= k; ++i)
    memory.findOrAdd(i)->value = mValuesParam->getDefaultValue(i, 0);
  const double def = mValuesParam->getDefaultValue(k, 0);
  double& remembered = memory.findOrAdd(k)->value;
  if (arrayNearlyEqual(cur, def)) {
    mValuesParam->setValue(k, -1, firstComponent(remembered));
  } else {
    remembered = cur;
    mValuesParam->setValue(k, -1, firstComponent(def));
  }
  return nullptr;
}

// Lists --------------------------------------------------------------------------------------

CError* CControlArray::onObjectTitleListUpdate()
{
  CValueList* list = mTitleList.find();
  if (!list)
    return nullptr;
  // The count is set first, so every item that exists afterwards gets its title.
  if (CError* e = setObjectCount(list->titles.count()))
    return ZAN_ERROR_PASS(e, getFullName());
  for (int32_t i = 0; i < mObjects.count(); ++i) {
    const CString& title = i < list->titles.count() ? list->titles[i] : mNoTitleText;
    if (CError* e = mObjects[i]->setAttribute("object-title", title, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Attribute mode refreshes directly; parameter mode takes the same path as a change of the values
// parameter.
CError* CControlArray::onObjectValueListUpdate()
{
  if (mIsAttrMode)
    return updateObjectValues();
  if (mValuesParam)
    return onUIParamChange(mValuesParam, 0, 0);
  return nullptr;
}

// UI parameters and the disabled state ----------------------------------------------------------

void CControlArray::performRegisterUIParam(CUIParam* param)
{
  // Parameters are recognised by name; any other name is ignored.
  const CString name = param->getName();
  if (name == "ui-param-count")
    mCountParam = param;
  else if (name == "ui-param-selected-object")
    mSelectedObjectParam = param;
  else if (name == "ui-param-values")
    mValuesParam = param;
}

CError* CControlArray::onUIParamChange(CUIParam* param, int32_t, int32_t)
{
  // The count parameter resizes the row, the selected object is only stored, and the values
  // parameter refreshes the items.
  if (param == mCountParam)
    return setObjectCount(arrayRoundToInt32(param->getValue(0)[0]));
  if (param == mSelectedObjectParam) {
    mSelectedObject = arrayRoundToInt32(param->getValue(0)[0]);
    return nullptr;
  }
  if (param == mValuesParam)
    return updateObjectValues();
  return nullptr;
}

void CControlArray::onUIParamActivate(CUIParam*)
{
  // Any change in activity recomputes the disabled state from the attribute and every registered
  // parameter.
  CError::printAndDestroy(updateDisabledState(getAttrBool("is-disabled")));
}

void CControlArray::onUIParamDeactivate(CUIParam*)
{
  CError::printAndDestroy(updateDisabledState(getAttrBool("is-disabled")));
}

// Any registered parameter that is inactive disables the control even when "is-disabled" is false.
CError* CControlArray::updateDisabledState(bool isDisabledAttr)
{
  bool disabled = isDisabledAttr;
  for (CUIParam* param : {mCountParam, mSelectedObjectParam, mValuesParam})
    if (!disabled && param && !param->isActive())
      disabled = true;
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlArray::attrIsDisabled(CAttrValue& value)
{
  return updateDisabledState(value.getBool());
}

CError* CControlArray::setDisabled(bool disabled)
{
  // The refresh blanks the titles while disabled and restores them once enabled.
  if (CError* e = CView::setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return updateObjectValues();
}

CError* CControlArray::onDisabledChanged()
{
  if (CError* e = CView::onDisabledChanged())
    return ZAN_ERROR_PASS(e, getFullName());
  return updateObjectValues();
}

CError* CControlArray::attrElement(CAttrValue& value)
{
  // Selects which toggle memory onToggleDefaultValue uses.
  mElement = value.getInt();
  return nullptr;
}

CError* CControlArray::attrSelectedObject(CAttrValue& value)
{
  // The attribute is ignored while a selected-object parameter supplies the value.
  if (!mSelectedObjectParam)
    mSelectedObject = value.getInt();
  return nullptr;
}

} // namespace zan
