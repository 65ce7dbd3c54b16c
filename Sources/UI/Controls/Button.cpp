#include "Sources/UI/Controls/Button.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

bool selfOrAncestorDisabled(CViewBasePlacement* view)
{
  for (CViewBasePlacement* v = view; v; v = v->parentView())
    if (v->isDisabled())
      return true;
  return false;
}

} // namespace

CButton::CButton() = default;

CButton::~CButton() = default;

CObject* CButton::createObject()
{
  return createInPool<CButton>();
}

void CButton::initObjectClass(CObjectClass* record)
{
  CFrame::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("image-set-index", &controlAttrStub<CButton, &CButton::attrImageSetIndex>);
  attrs.bind("is-item-list-empty", &controlAttrStub<CButton, &CButton::attrIsItemListEmpty>);
  attrs.bind("is-active", &controlAttrStub<CButton, &CButton::attrIsActive>);
  attrs.bind("is-temp-pushed", &controlAttrStub<CButton, &CButton::attrIsTempPushed>);
  attrs.bind("selected-item", &controlAttrStub<CButton, &CButton::attrSelectedItem>);
  attrs.bind("title", &controlAttrStub<CButton, &CButton::attrTitle>);
  attrs.bind("ui-style-shadow-hidden", &controlAttrStub<CButton, &CButton::attrUiStyleShadowHidden>);
  record->events.bindPlain("item-list-updated", &controlPlainStub<CButton, &CButton::onItemListUpdated>);
  record->events.bindWithParams("popup-toggle-check-press",
                                &controlParamStub<CButton, &CButton::onPopupToggleCheckPress>);
  record->events.bindPlain("popup-toggle-check-release",
                           &controlPlainStub<CButton, &CButton::onPopupToggleCheckRelease>);
  record->events.bindPlain("shared-attr-toggle", &controlPlainStub<CButton, &CButton::onSharedAttrToggle>);
}

CError* CButton::init()
{
  if (CError* e = CFrame::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mSharedAttribute.init(this, gEmptyString, gEmptyString, nullptr, "shared-attribute");
  mGlobalSettings.init(this, "ui.global-settings", gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  mActivityId = registerUIParam(".ui-param-activity", false);
  mWheelDisabled = getAttrBool("is-mouse-wheel-disabled");
  mPicture = getAttrBool("is-picture");
  mXButtonAllowed = getAttrBool("is-x-button-allowed");
  if (mPicture) {
    const CString& h = getAttrString("pic-alignment-h");
    mPicAlignH = h == "center" ? 0 : (h == "right" ? 1 : -1);
    const CString& v = getAttrString("pic-alignment-v");
    mPicAlignV = v == "center" ? 0 : (v == "bottom" ? 1 : -1);
  }
  mInverse = getAttrBool("is-inverse");
  mCheckbox = getAttrBool("is-checkbox");
  mRightClickAllowed = getAttrBool("is-right-click-allowed");
  mImageSetIndex = getAttrInt("image-set-index");
  if (CError* e = CDynListValueList::resolveList(this, mItemList, "item-list", "item-list-updated", false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateItemListState())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::initChilds()
{
  if (CError* e = CFrame::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // setActive shows only changes; the look before the first one.
  if (mActive != mInverse)
    if (CError* e = setState("active", true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Activity --------------------------------------------------------------------------------

CError* CButton::setActive(bool active, bool writeParam)
{
  if (active == mActive)
    return nullptr;
  mActive = active;
  if (CError* e = updateShadow(mPushed))
    return ZAN_ERROR_PASS(e, getFullName());
  if (writeParam)
    if (CUIParam* param = getRegisteredParam(mActivityId)) {
      param->beginEdit(false, -1, nullptr, false);
      CParamValue value;
      value[0] = active ? 1.0 : 0.0;
      param->setValue(0, -1, value);
      param->endEdit(false);
    }
  CError* e = active != mInverse ? setState("active", false) : unsetState("active", false);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e2 = runEventBridged("state-changed", false))
    return ZAN_ERROR_PASS(e2, getFullName());
  return nullptr;
}

CError* CButton::onRegisteredUIParamChange(CUIParamChange& change)
{
  if (change.id != mActivityId || !change.param)
    return nullptr;
  const int64_t rounded = roundHalfAwayToInt64(change.param->getValue(0)[0]);
  const bool now = rounded != 0;
  if (now == mActive)
    return nullptr;
  // The value shows without running the handler: no write goes back.
  CAttrValue& stored = attributes.findOrInsert("is-active")->value;
  stored.setInt(now ? 1 : 0);
  if (CError* e = notifyAttrListeners("is-active", stored))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setActive(now, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::attrIsActive(CAttrValue& value)
{
  if (CError* e = setActive(value.getBool(), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::updateDisabled(bool disabled)
{
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Every way in (the update handler's own check included) keeps the empty
// list and the inactive activity parameter disabling the button.
CError* CButton::setDisabled(bool disabled)
{
  bool off = disabled || getAttrBool("is-item-list-empty");
  if (!off)
    if (CUIParam* param = getRegisteredParam(mActivityId))
      off = !param->isActive();
  if (CError* e = CFrame::setDisabled(off))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::attrIsDisabled(CAttrValue& value)
{
  if (CError* e = updateDisabled(value.getBool()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::attrIsItemListEmpty(CAttrValue&)
{
  if (CError* e = updateDisabled(getAttrBool("is-disabled")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::updateShadow(bool pushed)
{
  int32_t hidden = 0;
  if (getAttrBool("ui-style-shadow-hidden") || pushed || (mActive && !mCheckbox))
    hidden = 1;
  if (CError* e = setAttrInt("is-shadow-hidden", hidden, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::attrUiStyleShadowHidden(CAttrValue&)
{
  if (CError* e = updateShadow(mPushed))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::attrIsTempPushed(CAttrValue& value)
{
  const bool now = value.getBool();
  if (now == mTempPushed)
    return nullptr;
  mTempPushed = now;
  CError* e = now ? setState("temp-pushed", false) : unsetState("temp-pushed", false);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onPushedChanged(bool)
{
  return nullptr;
}

// Mouse ------------------------------------------------------------------------------------

CError* CButton::showPushed(bool pushed)
{
  CError* e = pushed ? setState("pushed", false) : unsetState("pushed", false);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e2 = onPushedChanged(pushed))
    return ZAN_ERROR_PASS(e2, getFullName());
  if (CError* e2 = updateShadow(pushed))
    return ZAN_ERROR_PASS(e2, getFullName());
  return nullptr;
}

CError* CButton::press(const char* commands, CAttrList&)
{
  mPushed = true;
  if (CError* e = runCommand(commands, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mPushed)
    return nullptr;
  if (CError* e = showPushed(true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::release(const char* commands, CAttrList*)
{
  mPushed = false;
  if (CError* e = runCommand(commands, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = showPushed(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onMousePress(CAttrList& parameters)
{
  return press("mouse-press", parameters);
}

CError* CButton::onMousePressR(CAttrList& parameters)
{
  return mRightClickAllowed ? press("mouse-press-r", parameters) : nullptr;
}

CError* CButton::onMouseRelease(CAttrList& parameters)
{
  return release("mouse-release", &parameters);
}

CError* CButton::onMouseReleaseR(CAttrList& parameters)
{
  return mRightClickAllowed ? release("mouse-release-r", &parameters) : nullptr;
}

CError* CButton::onMouseCancel()
{
  return release("mouse-cancel", nullptr);
}

CError* CButton::onMouseCancelR()
{
  return mRightClickAllowed ? release("mouse-cancel-r", nullptr) : nullptr;
}

CError* CButton::onMouseEnterTop()
{
  if (selfOrAncestorDisabled(this))
    return nullptr;
  if (mPushed) {
    if (CError* e = setState("hover pushed", false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = onPushedChanged(true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = updateShadow(true))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (CError* e = setState("hover", false)) {
    return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = runCommand("mouse-enter", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onMouseExitTop()
{
  if (selfOrAncestorDisabled(this))
    return nullptr;
  if (mPushed) {
    // Dragged out while held: the idle look, the pushed flag kept.
    if (CError* e = unsetState("hover pushed", false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = onPushedChanged(false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = updateShadow(false))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (CError* e = unsetState("hover", false)) {
    return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = runCommand("mouse-exit", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Shared attribute and popups ----------------------------------------------------------------

CError* CButton::onSharedAttrToggle()
{
  CSharedAttribute* shared = mSharedAttribute.find();
  if (!shared)
    return nullptr;
  const CString& name = shared->getAttrString("attribute");
  CAttrList::Node* node = name.isEmpty() ? nullptr : shared->attributes.find(name);
  const bool isTrue = node && node->value.getBool();
  if (CError* e = shared->setValue(CString(isTrue ? "false" : "true")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onPopupToggle(CAttrList& parameters)
{
  CAttrList::Node* tagNode = parameters.find("popup-tag");
  const CString tag = tagNode ? tagNode->value.getString() : CString();
  CAttrList::Node* reopen = parameters.find("is-popup-toggle-always-create");
  const bool wasOpen = hasOpenPopup(tag);
  if (CError* e = CFrame::onPopupToggle(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  // A closed window's object may outlast the toggle: a toggle that found the
  // popup open closed it, unless it was to open it again.
  if (!hasOpenPopup(tag) || (wasOpen && !(reopen && reopen->value.getBool()))) {
    if (wasOpen)
      if (CError* e = setAttrInt("is-active", 0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (CError* e = setAttrInt("is-active", 1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  mPushed = false;
  if (CError* e = showPushed(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::onPopupClosed()
{
  if (CError* e = CFrame::onPopupClosed())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrInt("is-active", 0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Picture mode ------------------------------------------------------------------------------

CError* CButton::attrImageSetIndex(CAttrValue& value)
{
  mImageSetIndex = value.getInt();
  if (mPicture)
    invalidate();
  return nullptr;
}

CError* CButton::updateCompactSize()
{
  if (!mPicture)
    return nullptr;
  double width = 0.0;
  double height = 0.0;
  getImageSize(mImageSetIndex, true, width, height, false);
  if (CError* e = setAttrDouble("compact-width", width, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("compact-height", height, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButton::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CFrame::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mPicture && clipSlotCount() > 1)
    getAlignedImageCoords(mImageSetIndex, true, mPicAlignH, mPicAlignV, 1, mPictureX, mPictureY);
  return nullptr;
}

bool CButton::prepare()
{
  if (!mPicture)
    return CFrame::prepare();
  drawImageSet(mPictureImage, mImageSetIndex, true, false, nullptr, 1.0);
  return true;
}

void CButton::draw(CSector* context)
{
  if (!mPicture) {
    CFrame::draw(context);
    return;
  }
  drawImage(context, mPictureImage, mPictureX, mPictureY, 1, false, false);
}

} // namespace zan
