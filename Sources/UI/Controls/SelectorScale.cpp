/*
 * Shows the current "scale" as a percent title on a dropdown button and selects the matching item
 * of ".ui-scale-titles". A "select-scale" event parses the scale out of the chosen item's text and
 * writes it into the shared attribute, with the windows told before and after the write while the
 * root's "VisualScale" is 0. Each of the three scale attributes refreshes the button, and
 * "scale-usesr" also applies the current scale again.
 */
#include "Sources/UI/Controls/SelectorScale.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>

namespace zan {

CObject* CSelectorScale::createObject()
{
  return createZeroedInPool<CSelectorScale>();
}

void CSelectorScale::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("scale", &controlAttrStub<CSelectorScale, &CSelectorScale::attrScale>);
  attrs.bind("scale2", &controlAttrStub<CSelectorScale, &CSelectorScale::attrScale2>);
  attrs.bind("scale-usesr", &controlAttrStub<CSelectorScale, &CSelectorScale::attrScaleUsesr>);
  record->events.bindWithParams("select-scale", &controlParamStub<CSelectorScale, &CSelectorScale::onSelectScale>);
}

CError* CSelectorScale::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The targets are bound after the children exist, and the button is then given its first title.
CError* CSelectorScale::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mButton.init(this, CString(), CString(), this, CString("dropdown-button-path"));
  mShared.init(this, CString(), CString(), this, CString("shared-attribute"));
  mShared2.init(this, CString(), CString(), this, CString("shared-attribute2"));
  if (CError* e = updateButton())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The value is rounded half away from zero: 1.5 gives "150%" and 0.125 gives 12.5, which becomes
// "13%".
CString CSelectorScale::percentTitle(double scale)
{
  return CString::fromInt64(roundHalfAwayToInt64(scale * 100.0)) + "%";
}

// Without a button nothing happens. Each list entry is compared by its text before the last ";",
// and the first match becomes "selected-item"; when nothing matches, the selection stays as it
// was.
CError* CSelectorScale::updateButton()
{
  CButton* button = mButton.find();
  if (!button)
    return nullptr;
  const CString title = percentTitle(getAttrDouble("scale"));
  if (CError* e = button->setAttribute(CString("title"), title, true))
    return ZAN_ERROR_PASS(e, getFullName());
  auto* list = dynamic_cast<CValueList*>(findObject(CString(".ui-scale-titles")));
  if (!list)
    return nullptr;
  for (int32_t i = 0; i < list->titles.count(); ++i) {
    const CString& entry = list->titles[i];
    const int32_t at = entry.findLast(CString(";"));
    if (at >= 0 && entry.substr(0, uint32_t(at)) == title) {
      if (CError* e = button->setAttrInt(CString("selected-item"), i, true))
        return ZAN_ERROR_PASS(e, getFullName());
      return nullptr;
    }
  }
  return nullptr;
}

CError* CSelectorScale::attrScale(CAttrValue&)
{
  if (CError* e = updateButton())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelectorScale::attrScale2(CAttrValue&)
{
  if (CError* e = updateButton())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Refreshes the title, then applies the current "scale" again.
CError* CSelectorScale::attrScaleUsesr(CAttrValue&)
{
  if (CError* e = updateButton())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = applyScale(getAttrDouble("scale")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelectorScale::onSelectScale(CAttrList& parameters)
{
  CAttrList::Node* textNode = parameters.find("text");
  if (!textNode)
    return nullptr;
  CStringArray pieces;
  // For example "150%;1.5" splits into two pieces, and 1.5 is the scale. Any other piece count, or
  // text that is not a number, is ignored.
  textNode->value.getString().split(pieces, ';', false, true);
  if (pieces.count() != 2)
    return nullptr;
  bool ok = false;
  const double scale = parseDouble(pieces[1].trim(), &ok);
  if (!ok)
    return nullptr;
  if (CError* e = applyScale(scale))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Without shared window data nothing happens; otherwise the mode is passed through unchanged.
CError* CSelectorScale::tellWindows(int32_t mode)
{
  CWindowSharedData* shared = sharedData();
  if (!shared)
    return nullptr;
  if (CError* e = shared->updateWindowScale(mode))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelectorScale::applyScale(double scale)
{
  CSharedAttribute* shared = mShared.find();
  // Both shared attributes must resolve, and only positive finite scales pass.
  if (!shared || !mShared2.find())
    return nullptr;
  if (!std::isfinite(scale) || !(scale > 0.0))
    return nullptr;
  // Windows are told only while the root is missing or its "VisualScale" is 0, with mode 1 before
  // the value changes and mode 2 after it.
  const bool tell = (root ? root->getAttrDouble("VisualScale") : 0.0) == 0.0;
  if (tell)
    if (CError* e = tellWindows(1))
      return ZAN_ERROR_PASS(e, getFullName());
  // The scale is rounded half away from zero to ten-thousandths before it is formatted: 1.23456
  // gives 12346 with 4 as the digit count.
  if (CError* e = shared->setValue(formatFixedPoint(roundHalfAwayToInt64(scale * 10000.0), 4)))
    return ZAN_ERROR_PASS(e, getFullName());
  if (tell)
    if (CError* e = tellWindows(2))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
