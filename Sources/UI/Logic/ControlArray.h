#pragma once
// "ui:control-array": a row of item views made from the run-time template
// "object-tag", one per element of a multi-element UI parameter, each kept
// in step with its title (a value list), its value (the element of
// "ui-param-values", as an item of a dynamic list) and its value title.
// Items are typically popup buttons: a choice writes the chosen value into
// the item's element; "toggle-default-value" flips an element between its
// default and the last other value it had.
//
// Attribute mode ("is-attr-mode") keeps one value for every item in the
// array's own "object-value" instead of a parameter.
//
// Ownership: the items are children in the object tree; the array holds
// pointers to them, its targets, the undo group and the toggle memory.
// Threads: main thread only (the editor's tree).

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/UI/Logic/UIParamUndoGroup.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CDynListObject;
class CUIParam;
class CValueList;

class CControlArray : public CView, public CUIParamUpdateHandler
{
public:
  CControlArray();
  ~CControlArray() override;

  static CObject* createObject();
  // The view's names, then two attributes and four events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] CError* setDisabled(bool disabled) override;
  [[nodiscard]] CError* attrIsDisabled(CAttrValue& value) override;
  [[nodiscard]] CError* onDisabledChanged() override;
  [[nodiscard]] CError* onPopupResult(CAttrList& parameters) override;

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);
  [[nodiscard]] virtual CError* attrSelectedObject(CAttrValue& value);
  [[nodiscard]] virtual CError* onObjectTitleListUpdate();
  [[nodiscard]] virtual CError* onObjectValueListUpdate();
  [[nodiscard]] virtual CError* onSetObjectValueByString(CAttrList& parameters);
  [[nodiscard]] virtual CError* onToggleDefaultValue(CAttrList& parameters);

  // Exactly n items: new ones appended, surplus ones hidden at once and
  // released later.
  [[nodiscard]] CError* setObjectCount(int32_t n);
  // Every item's "object-value", "object-value-title" and "error" state.
  [[nodiscard]] CError* updateObjectValues();
  // The list item of item i's current value, -1 when none.
  int32_t getObjectValue(int32_t i);
  [[nodiscard]] CError* resolveValueList();
  [[nodiscard]] CError* updateDisabledState(bool isDisabledAttr);

  int32_t objectCount() const { return mObjects.count(); }
  CView* object(int32_t i) const { return mObjects[i]; }
  int32_t selectedObject() const { return mSelectedObject; }

private:
  // The view whose "error" state shows an untitled value of item.
  CView* stateView(CView* item);
  bool selfOrAncestorDisabled();
  // A value's title as the items show it: the unknown text outside the
  // titles, without the "[N/A]" prefix, cut before the last separator.
  CString shownTitle(int32_t value, const CStringArray& titles) const;
  // The value list's titles (list id 0), fetched afresh with requestMode.
  void fetchValueTitles(CDynListObject* list, uint8_t requestMode, CStringArray& titles);

  int32_t mElement = 0;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  bool mResolvingValueList = false;
  bool mIsAttrMode = false;
  bool mIsCallPopupResult = false;
  bool mIsDisableValuesUpdate = false;
  bool mIsIgnoreInactiveValues = false;
  bool mIsUniqueValuesOnly = false;
  CArray<CView*, 8> mObjects;
  CString mObjectTag;
  CTarget<CValueList*> mTitleList;
  CTarget<CDynListObject*> mValueList;
  CUIParamUndoGroup mUndoGroup;
  CMap<int32_t, CMap<int32_t, double>> mToggleMemory;
  int32_t mSelectedObject = -1;
  CUIParam* mCountParam = nullptr;
  CUIParam* mSelectedObjectParam = nullptr;
  CUIParam* mValuesParam = nullptr;
  CString mNoTitleText;
  CString mValueSeparatorChar;
};

} // namespace zan
