/*
 * At init, names one colour slot in the parent view's colour record. The parent must be a CView
 * with a record. The name is "color", prefixed with "/" when "is-color-abs-path" is set, and it is
 * stored at "slot-index".
 */
#include "Sources/UI/Views/ViewColorSlot.h"

#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewColors.h"

namespace zan {

CViewColorSlot::CViewColorSlot() = default;
CViewColorSlot::~CViewColorSlot() = default;

CObject* CViewColorSlot::createObject()
{
  return createInPool<CViewColorSlot>();
}

CError* CViewColorSlot::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mParentView = dynamic_cast<CView*>(parent);
  if (!mParentView || !mParentView->colors())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewColorSlot_init_InvalidParent Parent object is not a view.");
  // The "/" prefix makes pathOf skip the record's colour name.
  CString name = getAttrBool("is-color-abs-path") ? CString("/") : CString();
  name.append(getAttrString("color"));
  mParentView->colors()->setSlotName(getAttrInt("slot-index"), name);
  return nullptr;
}

} // namespace zan
