#include "Sources/UI/Controls/Ruler/RulerArea.h"

#include "Sources/UI/Views/ViewColors.h"

namespace zan {

CObject* CRulerArea::createObject()
{
  return createInPool<CRulerArea>();
}

CError* CRulerArea::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CViewColors* record = colors())
    record->setSlotName(0, getAttrString("text-color"));
  return nullptr;
}

bool CRulerArea::prepare()
{
  for (CCaptionText* caption : captions)
    if (!caption->draw())
      return false;
  return true;
}

void CRulerArea::draw(CSector* context)
{
  for (const CCaptionText* caption : captions)
    caption->drawImages(context);
}

} // namespace zan
