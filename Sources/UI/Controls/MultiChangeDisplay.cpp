/*
 * A popup frame listing, for each active audio group, the group's name and the value text of one
 * element of the controller's UI param. show toggles the "show" state and the controller's
 * multi-group editing, and mIsShown makes repeated calls do nothing. refresh works only while the
 * popup is shown. It collects the rows, grows or trims the ".items" children, writes each row's
 * texts and lays out. It then centres the frame over the owner view, clamped to the root's width,
 * with its top at "offset-y" times the pixel scale.
 */
#include "Sources/UI/Controls/MultiChangeDisplay.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>

namespace zan {

CMultiChangeDisplay::CMultiChangeDisplay() = default;
CMultiChangeDisplay::~CMultiChangeDisplay() = default;

CObject* CMultiChangeDisplay::createObject()
{
  return createZeroedInPool<CMultiChangeDisplay>();
}

void CMultiChangeDisplay::initObjectClass(CObjectClass* record)
{
  CFrame::initObjectClass(record);
  // Among this class's attributes, only "element" gets a change handler here.
  record->attrHandlers.bind("element", &controlAttrStub<CMultiChangeDisplay, &CMultiChangeDisplay::attrElement>);
}

CError* CMultiChangeDisplay::init()
{
  if (CError* e = CFrame::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mElement = getAttrString("element").toInt(0);
  mOffsetY = getAttrDouble("offset-y");
  mOwner.init(this, gEmptyString, gEmptyString, nullptr, "owner-path");
  // The owner and the controller are both required targets, bound from path attributes.
  mOwner.required = 1;
  mController.init(this, gEmptyString, gEmptyString, nullptr, "ui-param-controller-path");
  mController.required = 1;
  return nullptr;
}

CError* CMultiChangeDisplay::attrOffsetY(CAttrValue& value)
{
  mOffsetY = value.getDouble();
  return nullptr;
}

CError* CMultiChangeDisplay::attrElement(CAttrValue& value)
{
  mElement = value.getString().toInt(0);
  return nullptr;
}

CError* CMultiChangeDisplay::show(bool on)
{
  CUIParamController* controller = mController.find();
  // Without a controller, the state, editing mode and mIsShown all stay unchanged.
  if (!controller)
    return nullptr;
  // The state is set first; if that fails, the controller's mode and mIsShown are left untouched.
  if (on && !mIsShown) {
    if (CError* e = setState(CString("show"), false))
      return ZAN_ERROR_PASS(e, getFullName());
    controller->setMultiGroupEditing(true);
    mIsShown = true;
  } else if (!on && mIsShown) {
    if (CError* e = unsetState(CString("show"), false))
      return ZAN_ERROR_PASS(e, getFullName());
    controller->setMultiGroupEditing(false);
    mIsShown = false;
  }
  return nullptr;
}

CError* CMultiChangeDisplay::collectRows(CStringArray& names, CStringArray& values)
{
  names.clear();
  values.clear();
  CUIParamController* controller = mController.find();
  CUIParam* param = controller ? controller->uiParam() : nullptr;
  if (!param)
    return nullptr;
  CValueList* list = nullptr;
  if (CError* e = findObjectByAttr(list, "active-audio-groups", true))
    return ZAN_ERROR_PASS(e, getFullName());
  CStringArray pieces;
  for (int32_t i = 0; i < list->items.count(); ++i) {
    // Each item reads "name;index", with a 1-based index. Example: "Bus A;3" shows "Bus A" with
    // the value for group index 2. Items without exactly two pieces are skipped.
    list->items[i].split(pieces, ';', true, true);
    if (pieces.count() != 2)
      continue;
    names.add(pieces[0]);
    CString text;
    param->getValueText(mElement, text, kDisplayFull, pieces[1].toInt(0) - 1, 0);
    values.add(text);
  }
  return nullptr;
}

CError* CMultiChangeDisplay::refresh()
{
  CView* owner = mIsShown ? mOwner.find() : nullptr;
  if (!owner)
    return nullptr;
  CStringArray names;
  CStringArray values;
  if (CError* e = collectRows(names, values))
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t n = names.count();
  CView* items = nullptr;
  if (CError* e = findObjectChecked(items, CString(".items")))
    return ZAN_ERROR_PASS(e, getFullName());
  // The loop relies on createChild appending the new row to items->children.
  while (items->children.count() < n) {
    CView* row = nullptr;
    if (CError* e = items->createChild(row, getAttrString("multichange-item-tag"), CString("item"), true, nullptr, nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // Surplus rows are hidden before release, walking from the last one down to index n.
  for (int32_t i = items->children.count() - 1; i >= n; --i) {
    CObject* extra = items->children[i];
    if (CError* e = extra->setAttrInt("is-hidden", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
    extra->releaseBridged();
  }
  for (int32_t i = 0; i < n; ++i) {
    CObject* row = items->children[i];
    if (CError* e = row->setAttribute("group-name", names[i], true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = row->setAttribute("value", values[i], true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // Layout runs first, so this frame's width b is current before it is centred.
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  const double a = owner->area()->totalRect().width;
  const double d = owner->area()->totalRect().x;
  const double b = area()->totalRect().width;
  CView* root = rootViewObject();
  const double c = root ? root->area()->totalRect().width : 0.0;
  // Example: owner width a = 100 at d = 10, b = 160, root width c = 400. Centring gives −30; the
  // left clamp raises it to −10, so the frame's absolute x is 0; the right clamp, 230, keeps −10.
  // The right clamp is applied last and wins if the frame is wider than the root.
  double x = std::max((a - b) / 2.0, -d);
  x = std::min(x, c - b - d);
  const double pixelScale = root ? root->area()->scaleRecord()->pixelScale : 1.0;
  area()->setOuterBorderLeft(x);
  // "offset-y" is in unscaled units, so it is multiplied by the root's pixel scale, or by 1
  // without a root.
  area()->setOuterBorderTop(mOffsetY * pixelScale);
  return nullptr;
}

} // namespace zan
