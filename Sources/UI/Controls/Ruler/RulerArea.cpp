#include "Sources/UI/Controls/Ruler/RulerArea.h"

#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

void CRulerLabelUnion::add(double bx, double by, double bw, double bh)
{
  if (isEmptyBox(bw, bh))
    return;
  if (isEmpty()) {
    x = bx;
    y = by;
    width = bw;
    height = bh;
    return;
  }
  const double right = std::fmax(x + width, bx + bw);
  const double bottom = std::fmax(y + height, by + bh);
  x = std::fmin(x, bx);
  y = std::fmin(y, by);
  width = right - x;
  height = bottom - y;
}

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
  for (CRulerCaptions* group : mRulers)
    for (CCaptionText* caption : group->captions)
      if (!caption->draw())
        return false;
  return true;
}

void CRulerArea::draw(CSector* context)
{
  for (const CRulerCaptions* group : mRulers)
    for (const CCaptionText* caption : group->captions)
      caption->drawImages(context);
}

CRulerArea::CRulerCaptions* CRulerArea::find(const CRuler* ruler)
{
  for (CRulerCaptions* group : mRulers)
    if (group->ruler == ruler)
      return group;
  return nullptr;
}

COwnedArray<CCaptionText>& CRulerArea::captionsOf(const CRuler* ruler)
{
  CRulerCaptions* group = find(ruler);
  if (!group) {
    group = mRulers.addNew();
    group->ruler = ruler;
  }
  return group->captions;
}

void CRulerArea::fitLabels(const CRuler* ruler, const CRulerLabelUnion& labels)
{
  if (CRulerCaptions* group = find(ruler))
    group->labels = labels;
  fitAll();
}

void CRulerArea::release(const CRuler* ruler)
{
  for (int32_t i = 0; i < mRulers.count(); ++i)
    if (mRulers[i].ruler == ruler) {
      mRulers.removeAt(i);
      fitAll();
      return;
    }
}

void CRulerArea::fitAll()
{
  CRulerLabelUnion all;
  for (const CRulerCaptions* group : mRulers)
    all.add(group->labels.x, group->labels.y, group->labels.width, group->labels.height);
  if (CViewArea* a = area()) {
    a->setFixedWidth(all.width);
    a->setFixedHeight(all.height);
    a->setOuterBorderLeft(all.x);
    a->setOuterBorderTop(all.y);
  }
  invalidate();
}

int32_t CRulerArea::captionCount() const
{
  int32_t n = 0;
  for (const CRulerCaptions* group : mRulers)
    n += group->captions.count();
  return n;
}

const CCaptionText* CRulerArea::captionAt(int32_t index) const
{
  for (const CRulerCaptions* group : mRulers) {
    if (index >= 0 && index < group->captions.count())
      return &group->captions[index];
    index -= group->captions.count();
  }
  return nullptr;
}

} // namespace zan
