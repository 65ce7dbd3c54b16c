/*
 * Keeps each tab group as a value list of member full names, found or created below the root view
 * (or below the view itself when it has no root), and moves key focus along it. Joining and
 * leaving copy the list's items, edit the copy and write it back with setValues.
 * nextTabGroupMember finds the owner's entry and steps around the list, and changeWindowKeyFocus
 * hands the chosen name to the window named by the root's "window" attribute. The on-screen
 * keyboard helpers record the last keyboard popup on the window renderer and turn its keys into
 * ordinary "key-press" events on the view.
 */
#include "Sources/UI/Text/TabGroup.h"

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"

namespace zan {

namespace {

CObject* rootOf(CView* view)
{
  return view->rootView() ? static_cast<CObject*>(view->rootView()) : view;
}

CValueList* listAt(CView* view, const CString& path)
{
  // An empty path gives null without a lookup; an object of another type at the path also gives
  // null.
  return path.isEmpty() ? nullptr : dynamic_cast<CValueList*>(rootOf(view)->findObject(path));
}

void setTabInt(CAttrList& list, const char* name, int32_t value)
{
  list.findOrInsert(name)->value.setInt(value);
}

} // namespace

CString tabGroupListPath(const CString& group)
{
  if (group.isEmpty())
    return CString();
  CString path(".tab-group-value-list-");
  // For the group "a.b#c" the path is ".tab-group-value-list-a--b--c".
  path.append(group.replaceAll(".", "--").replaceAll("#", "--"));
  return path;
}

CError* joinTabGroup(CView* view, const CString& path)
{
  if (path.isEmpty())
    return nullptr;
  CValueList* list = listAt(view, path);
  if (!list) {
    CObject* made = nullptr;
    // The list is created with the path's name minus its leading dot.
    if (CError* e = rootOf(view)->createChild(made, view->getAttrString("value-list-manual-tag"), path.substr(1), false,
                                              nullptr, nullptr))
      return ZAN_ERROR_PASS(e, view->getFullName());
    list = dynamic_cast<CValueList*>(made);
    if (!list)
      return ZAN_ERROR_NEW(view->getFullName(),
                           "@zanstr_CTextView_init_FailTabGroupValueList Unable to create tab group value list");
  }
  CStringArray values = list->items;
  // The name is appended even if it is already listed.
  values.add(view->getFullName());
  if (CError* e = list->setValues(values))
    return ZAN_ERROR_PASS(e, view->getFullName());
  return nullptr;
}

void leaveTabGroup(CView* view, const CString& path)
{
  CValueList* list = listAt(view, path);
  if (!list)
    return;
  CStringArray values = list->items;
  const CString& name = view->getFullName();
  // Only the first matching entry is removed.
  for (int32_t i = 0; i < values.count(); ++i)
    if (values[i] == name) {
      values.removeAt(i);
      break;
    }
  if (CError* e = list->setValues(values)) {
    // Leaving always completes.
    CError::print(e);
    CError::destroy(e);
  }
}

CView* nextTabGroupMember(CView* owner, const CString& path, bool backward, CView* skip)
{
  CValueList* list = listAt(owner, path);
  // A list with fewer than two names, or one without the owner, yields no candidate.
  if (!list || list->items.count() < 2)
    return nullptr;
  const int32_t count = list->items.count();
  const CString& ownerName = owner->getFullName();
  int32_t p = -1;
  for (int32_t i = 0; i < count && p < 0; ++i)
    if (list->items[i] == ownerName)
      p = i;
  if (p < 0)
    return nullptr;
  const int32_t step = backward ? -1 : 1;
  for (int32_t tries = 0; tries < 2 * count; ++tries) {
    // Steps wrap around: with 3 names, going backward from 0 gives (0 - 1 + 3) % 3 = 2. Names that
    // cannot be found, the owner, skip, views without a visible area and views with a disabled
    // ancestor are passed over.
    p = (p + step + count) % count;
    CView* candidate = dynamic_cast<CView*>(skip->findObject(list->items[p]));
    if (!candidate || candidate == owner || candidate == skip || !candidate->area() ||
        !candidate->area()->isEffectivelyVisible())
      continue;
    bool disabled = false;
    for (CViewBasePlacement* v = candidate; v && !disabled; v = v->parentView())
      disabled = v->isDisabled();
    if (!disabled)
      return candidate;
  }
  return nullptr;
}

CError* changeWindowKeyFocus(CView* view, const CString& viewName, bool isTab)
{
  CViewBasePlacement* root = view->rootView();
  // With no root or no window found, nothing runs and no error is returned.
  CObject* window = root ? view->findObject(root->getAttrString("window")) : nullptr;
  if (!window)
    return nullptr;
  CAttrList parameters;
  parameters.findOrInsert("key-focus-view")->value.setText(viewName);
  setTabInt(parameters, "is-tab", isTab ? 1 : 0);
  if (CError* e = window->runEvent("change-key-focus", parameters))
    return ZAN_ERROR_PASS(e, view->getFullName());
  return nullptr;
}

CError* openViewVirtualKeyboard(CView* view, double lineHeight)
{
  CWindowRenderer* renderer = view->getWindowRenderer();
  if (renderer) {
    const CString& lastName = renderer->getAttrString("last-virtual-keyboard");
    // The window's previous keyboard is closed before the new popup opens.
    CObject* last = lastName.isEmpty() ? nullptr : view->findObject(lastName);
    if (last)
      if (CError* e = last->runEvent("close-window"))
        return ZAN_ERROR_PASS(e, view->getFullName());
  }
  CAttrList popup;
  popup.findOrInsert("popup-tag")->value.setText(view->getAttrString("virtual-keyboard-tag"));
  setTabInt(popup, "is-popup-toggle-always-create", 1);
  popup.findOrInsert("window-alignment")->value.setText("bottom-local-center");
  // An edit box sized by its borders alone is a sliver over the line the
  // user types into: the keyboard must not cover that line.
  if (view->area() && lineHeight > view->area()->totalRect().height)
    popup.findOrInsert("shift-y")->value.setDouble((lineHeight - view->area()->totalRect().height) /
                                                   view->area()->scaleRecord()->drawingScale);
  if (CError* e = view->runEvent("popup-toggle", popup))
    return ZAN_ERROR_PASS(e, view->getFullName());
  if (renderer)
    if (CError* e = renderer->setAttrString("last-virtual-keyboard", view->lastPopupName(), true))
      return ZAN_ERROR_PASS(e, view->getFullName());
  return nullptr;
}

CError* pressVirtualKey(CView* view, CAttrList& parameters)
{
  CAttrList::Node* keyNode = parameters.find("key");
  const CString key = keyNode ? keyNode->value.getString() : CString();
  if (key.isEmpty())
    return nullptr;
  CAttrList::Node* capsNode = parameters.find("caps-button");
  CObject* capsButton = capsNode ? view->findObject(capsNode->value.getString()) : nullptr;
  const bool caps = capsButton && capsButton->getAttrBool("is-active");
  int32_t code;
  // Named keys map to editing codes. "CAPS" toggles the button's is-active state and sends
  // nothing; without a button it sends -1. Any other key sends its first code unit, with A–Z
  // lowered by 32 unless caps is active, so "Q" becomes 'q'.
  if (key == "OK") {
    code = CTextWrapper::kKeyReturn;
  } else if (key == "Cancel") {
    code = CTextWrapper::kKeyEscape;
  } else if (key == "Bkspace") {
    code = CTextWrapper::kKeyBackspace;
  } else if (key == "Tab") {
    code = CTextWrapper::kKeyTab;
  } else if (key == "CAPS") {
    if (capsButton) {
      if (CError* e = capsButton->setAttrInt("is-active", caps ? 0 : 1, true))
        return ZAN_ERROR_PASS(e, view->getFullName());
      return nullptr;
    }
    code = -1;
  } else {
    code = key.unitAt(0);
    if (!caps && code >= 'A' && code <= 'Z')
      code += 32;
  }
  CAttrList press;
  setTabInt(press, "is-ctrl", 0);
  setTabInt(press, "is-shift", 0);
  setTabInt(press, "keycode", code);
  if (CError* e = view->runEvent("key-press", press))
    return ZAN_ERROR_PASS(e, view->getFullName());
  return nullptr;
}

} // namespace zan
