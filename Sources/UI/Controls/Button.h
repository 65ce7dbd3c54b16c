#pragma once
// "ui:button-base": the one button class. A push button, a checkbox, an
// inverse toggle, a picture button, and the base of the item selectors that
// step through a list or open a popup list. Clicks mostly run the view
// commands the definition data binds to the mouse events; the button keeps
// its own look (pushed, hover, active, temp-pushed) and the drop-shadow
// rule, and turns "is-active" into writes of its ".ui-param-activity"
// parameter (1.0 active, 0.0 not) and back.
//
// The item-list side (ButtonItemList.cpp) shows one item of the list named
// by "item-list" and reports every choice as "popup-result" on itself with
// the chosen "index"; the owner of the value sets "selected-item" and
// "title" back.
//
// Ownership: the button owns its targets and its picture record; its
// shadows, caption and UI parameters are children in the object tree.
// Threads: main thread, except draw (tile workers, read-only).

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/Frame.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CButton : public CFrame, public CUIParamUpdateHandler
{
public:
  CButton();
  ~CButton() override;

  static CObject* createObject();
  // The frame's names, then the button's seven attributes and four events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Shows the first look: an inverse button starts inactive, so "active".
  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  bool prepare() override;
  void draw(CSector* context) override;

  [[nodiscard]] CError* attrIsDisabled(CAttrValue& value) override;
  [[nodiscard]] CError* setDisabled(bool disabled) override;
  [[nodiscard]] CError* onPopupClosed() override;
  [[nodiscard]] CError* onPopupToggle(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseCancel() override;
  [[nodiscard]] CError* onMouseCancelR() override;
  [[nodiscard]] CError* onMouseEnterTop() override;
  [[nodiscard]] CError* onMouseExitTop() override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePressR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseXbuttonRelease(CAttrList& parameters) override;

  // Attribute handlers.
  [[nodiscard]] virtual CError* attrImageSetIndex(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsItemListEmpty(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsActive(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsTempPushed(CAttrValue& value);
  [[nodiscard]] virtual CError* attrSelectedItem(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTitle(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUiStyleShadowHidden(CAttrValue& value);
  // Event handlers.
  [[nodiscard]] virtual CError* onItemListUpdated();
  [[nodiscard]] virtual CError* onPopupToggleCheckPress(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPopupToggleCheckRelease();
  [[nodiscard]] virtual CError* onSharedAttrToggle();

  // Follows ".ui-param-activity". Derived classes call this first.
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;
  // Picture mode: the unscaled size of the shown image.
  [[nodiscard]] CError* updateCompactSize() override;
  // Reports the next selectable item in direction step (+1 or -1) as
  // "popup-result"; nothing when none other qualifies.
  [[nodiscard]] virtual CError* selectNextItem(int32_t step, bool combine);
  // Whenever the pushed look changes; nothing here.
  [[nodiscard]] virtual CError* onPushedChanged(bool pushed);

  // Stores active; when it changed: the shadow, the parameter write (with
  // writeParam), the "active" state (active XOR inverse), "state-changed".
  [[nodiscard]] CError* setActive(bool active, bool writeParam);
  [[nodiscard]] CError* updateDisabled(bool disabled);
  [[nodiscard]] CError* updateShadow(bool pushed);
  // "is-value-undefined" and "is-item-list-empty" from the list and the title.
  [[nodiscard]] CError* updateItemListState();

  // The list's items (list id 0): count and title; the empty text outside.
  int32_t itemCount();
  CString itemTitle(int32_t index);

  bool isActive() const { return mActive; }
  bool isPushed() const { return mPushed; }
  bool isInverse() const { return mInverse; }
  bool isCheckbox() const { return mCheckbox; }
  bool isPicture() const { return mPicture; }
  int32_t activityId() const { return mActivityId; }
  CDynListObject* itemList() { return mItemList.find(); }

protected:
  // The pushed look on or off: state "pushed", the hook, the shadow.
  [[nodiscard]] CError* showPushed(bool pushed);
  [[nodiscard]] CError* press(const char* commands, CAttrList& parameters);
  [[nodiscard]] CError* release(const char* commands, CAttrList* parameters);
  // Runs "popup-result" on the button with the chosen item.
  [[nodiscard]] CError* reportChoice(int32_t index, const CString* text, int32_t combine);

  CTarget<CGlobalSettings*> mGlobalSettings;
  CTarget<CDynListObject*> mItemList;
  CTarget<CSharedAttribute*> mSharedAttribute;
  CViewImageList mPictureImage;
  int32_t mPicAlignH = -1;
  int32_t mPicAlignV = -1;
  int32_t mImageSetIndex = 0;
  int32_t mPictureX = 0;
  int32_t mPictureY = 0;
  int32_t mActivityId = -1;
  bool mActive = false;
  bool mInverse = false;
  bool mCheckbox = false;
  bool mWheelDisabled = false;
  bool mPicture = false;
  bool mPushed = false;
  bool mRightClickAllowed = false;
  bool mTempPushed = false;
  bool mXButtonAllowed = false;
};

} // namespace zan
