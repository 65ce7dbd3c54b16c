// The item-list side of CButton: the list state, stepping by click, wheel
// and extra buttons, and the popup opened on press.

#include "Sources/UI/Controls/Button.h"

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"

#include <cmath>

namespace zan {

namespace {

constexpr int32_t kRootItemList = 0;

// Below this many items a click steps instead of opening the popup.
constexpr int32_t kPopupMinItems = 3;

} // namespace

int32_t CButton::itemCount()
{
  CDynListObject* list = mItemList.find();
  if (!list)
    return 0;
  CStringArray titles;
  list->getListItems(kRootItemList, titles);
  return titles.count();
}

CString CButton::itemTitle(int32_t index)
{
  CDynListObject* list = mItemList.find();
  return list ? CDynList::getItemTitle(list, kRootItemList, index, 0) : CString();
}

CError* CButton::updateItemListState()
{
  bool empty = false;
  if (CDynListObject* list = mItemList.find()) {
    CStringArray titles;
    list->getListItems(kRootItemList, titles);
    empty = titles.count() == 0 || (titles.count() == 1 && titles[0] == "---");
  }
  const CString& title = getAttrString("title");
  const bool undefined = title == "---" || title == "?";
  if (CError* e = setAttrInt("is-value-undefined", undefined || empty ? 1 : 0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrInt("is-item-list-empty", empty ? 1 : 0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onItemListUpdated()
{
  return updateItemListState();
}

CError* CButton::attrSelectedItem(CAttrValue&)
{
  return updateItemListState();
}

CError* CButton::attrTitle(CAttrValue&)
{
  return updateItemListState();
}

CError* CButton::reportChoice(int32_t index, const CString* text, int32_t combine)
{
  CAttrList result;
  if (text) {
    result.findOrInsert("combine-changes")->value.setInt(combine);
    result.findOrInsert("text")->value.setString(*text);
  }
  result.findOrInsert("index")->value.setInt(index);
  if (CError* e = runEvent("popup-result", result))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::selectNextItem(int32_t step, bool combine)
{
  CDynListObject* list = mItemList.find();
  if (!list)
    return nullptr;
  CStringArray titles;
  list->getListItems(kRootItemList, titles);
  const int32_t count = titles.count();
  const int32_t start = getAttrInt("selected-item");
  int32_t cur = start;
  for (int32_t tries = count; tries >= 1; --tries) {
    int32_t i = cur + step;
    if (i < 0)
      i = count - 1;
    if (i >= count)
      i = 0;
    cur = i;
    if (CDynList::getItemFlag(list, kRootItemList, i) || !isListItemSelectable(titles[i]))
      continue;
    if (i == start)
      return nullptr;
    const CString title = titles[i];
    if (CError* e = reportChoice(i, &title, combine ? 1 : 0))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  return nullptr;
}

CError* CButton::onPopupToggleCheckPress(CAttrList& parameters)
{
  if (mItemList.find() && itemCount() < kPopupMinItems)
    return nullptr;
  CAttrList::Node* tag = parameters.find("popup-tag");
  if (hasOpenPopup(tag ? tag->value.getString() : gEmptyString))
    return nullptr;
  // The popup lists the button's own items (the root list) unless told
  // otherwise.
  CDynListObject* list = mItemList.find();
  if (list && !parameters.find("text-source")) {
    CAttrList withSource(parameters);
    withSource.findOrInsert("text-source")->value.setString(list->getFullName());
    withSource.findOrInsert("popup-dynamic-list-parent-id")->value.setInt(-1);
    withSource.findOrInsert("popup-dynamic-list-parent-item")->value.setInt(-1);
    if (CError* e = runEvent("popup-toggle", withSource))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (CError* e = runEvent("popup-toggle", parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onPopupToggleCheckRelease()
{
  if (!mItemList.find())
    return nullptr;
  const int32_t count = itemCount();
  if (count >= kPopupMinItems)
    return nullptr;
  int32_t next = getAttrInt("selected-item") + 1;
  if (next >= count)
    next = 0;
  if (!isListItemSelectable(itemTitle(next)))
    return nullptr;
  if (CError* e = reportChoice(next, nullptr, 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onMouseWheel(CAttrList& parameters)
{
  if (mWheelDisabled)
    return nullptr;
  CGlobalSettings* settings = mGlobalSettings.find();
  if (!settings || !settings->isMouseWheelOnLists)
    return nullptr;
  CAttrList::Node* node = parameters.find("delta");
  const double delta = node ? node->value.getDouble() : 0.0;
  // A zero or unreadable delta is no turn of the wheel.
  if (!std::isfinite(delta) || delta == 0.0)
    return nullptr;
  CAttrList xbutton;
  xbutton.findOrInsert("xbutton")->value.setInt(delta < 0 ? 1 : 2);
  if (CError* e = onMouseXbuttonRelease(xbutton))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onMouseXbuttonRelease(CAttrList& parameters)
{
  if (mWheelDisabled)
    return nullptr;
  if (CError* e = runCommand("mouse-xbutton-release", &parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mXButtonAllowed)
    return nullptr;
  CAttrList::Node* node = parameters.find("xbutton");
  const int32_t button = node ? node->value.getInt() : 0;
  if (button == 2)
    return selectNextItem(-1, true);
  if (button == 1)
    return selectNextItem(1, true);
  return nullptr;
}

} // namespace zan
