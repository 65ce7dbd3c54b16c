#include "Sources/UI/Controls/ButtonAB.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

CButtonAB::CButtonAB() = default;

CButtonAB::~CButtonAB() = default;

CObject* CButtonAB::createObject()
{
  return createInPool<CButtonAB>();
}

void CButtonAB::initObjectClass(CObjectClass* record)
{
  CButton::initObjectClass(record);
  record->events.bindPlain("copy-button-ready", &controlPlainStub<CButtonAB, &CButtonAB::onCopyButtonReady>);
}

CError* CButtonAB::init()
{
  if (CError* e = CButton::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mABStateId = registerUIParam(".ui-param-ab-state", true);
  allowAbsent = 1;
  mCopyButton.init(this, gEmptyString, gEmptyString, nullptr, "copy-button-path");
  const CString& copyPath = getAttrString("copy-button-path");
  if (!copyPath.isEmpty() && !mCopyButton.find())
    listenObject(makeFullName(copyPath), "view-ready", "copy-button-ready");
  mPluginControl.init(this, "ui.plugin-control", gEmptyString, nullptr, gEmptyString);
  mPluginControl.required = 1;
  return nullptr;
}

CError* CButtonAB::initChilds()
{
  if (CError* e = CButton::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mLabels, ".labels"))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mLabelA, ".labels.a"))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mLabelB, ".labels.b"))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setABState(mIsA, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButtonAB::setABState(bool a, bool write)
{
  if (a != mIsA) {
    mIsA = a;
    if (write) {
      if (CUIParam* param = getRegisteredParam(mABStateId)) {
        CParamValue value;
        value[0] = a ? 0.0 : 1.0;
        param->setValue(0, -1, value);
      }
      if (CObject* control = mPluginControl.find())
        if (CError* e = control->runEvent("on-ab"))
          return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  CButton* copy = mCopyButton.find();
  CError* e = a ? unsetState("b-state", false) : setState("b-state", false);
  if (!e && copy)
    e = a ? copy->unsetState("b-state", false) : copy->setState("b-state", false);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  if (mLabelA && mLabelB) {
    if (CError* e2 = mLabelA->setAttribute("color", CString(a ? "Selection" : "ButtonAB"), true))
      return ZAN_ERROR_PASS(e2, getFullName());
    if (CError* e2 = mLabelB->setAttribute("color", CString(a ? "ButtonAB" : "Selection"), true))
      return ZAN_ERROR_PASS(e2, getFullName());
  }
  return nullptr;
}

CError* CButtonAB::onMouseRelease(CAttrList& parameters)
{
  if (CError* e = setABState(!mIsA, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = CButton::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButtonAB::onRegisteredUIParamChange(CUIParamChange& change)
{
  if (CError* e = CButton::onRegisteredUIParamChange(change))
    return ZAN_ERROR_PASS(e, getFullName());
  if (change.id != mABStateId || !change.param)
    return nullptr;
  const int64_t rounded = roundHalfAwayToInt64(change.param->getValue(0)[0]);
  if (CError* e = setABState(rounded == 0, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CButtonAB::onCopyButtonReady()
{
  return setABState(mIsA, false);
}

CError* CButtonAB::onPushedChanged(bool pushed)
{
  if (!mLabels || !mLabelA || !mLabelB)
    return nullptr;
  const CString border(pushed ? "LT1 BR-1" : "");
  if (CError* e = mLabelA->setAttribute("outer-border", border, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = mLabelB->setAttribute("outer-border", border, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
