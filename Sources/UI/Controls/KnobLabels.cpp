/*
 * Lays out one caption per value of a value list on an arc around the parent knob's centre. init
 * reads the centre fractions from the parent view, and the radius and small-circle flag from
 * attributes. initChilds binds ".scale", routes its "values-changed" notice to onScaleValuesChange
 * and runs the first build. A value change sets mDirty, so the next updateLabels makes or releases
 * captions to match the title count and re-titles them. Every layout update only moves the
 * captions again.
 */
#include "Sources/UI/Controls/KnobLabels.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kLabelTwoPi = 6.283185307179586;

// To 1/128 first, so a position a hair off a whole pixel still lands on it.
double snapToPixel(double v)
{
  // Example: v = 2.49999 gives 319.9987, which rounds to 320; 320 / 128 is 2.5, which rounds away
  // to 3, where rounding v directly would give 2.
  return roundHalfAway(roundHalfAway(v * 128.0) / 128.0);
}

} // namespace

CKnobLabels::CKnobLabels() = default;
CKnobLabels::~CKnobLabels() = default;

CObject* CKnobLabels::createObject()
{
  return createInPool<CKnobLabels>();
}

void CKnobLabels::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->events.bindPlain("scale-values-change",
                           &controlPlainStub<CKnobLabels, &CKnobLabels::onScaleValuesChange>);
}

CError* CKnobLabels::init()
{
  if (CError* e = CPicture::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The centre fractions are read only from a CView parent; any other parent leaves them at 0,
  // which puts the ring's centre at the parent's top left.
  if (CObject* parent = dynamic_cast<CView*>(parentView())) {
    mCenterX = parent->getAttrDouble("center-x");
    mCenterY = parent->getAttrDouble("center-y");
  }
  mRadius = getAttrDouble("label-radius");
  mSmallCircles = getAttrBool("use-small-circles");
  return nullptr;
}

CError* CKnobLabels::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mScale.init(this, ".scale", gEmptyString, nullptr, gEmptyString);
  mScale.required = 1;
  // The list's notice is turned into this view's "scale-values-change" event, which
  // initObjectClass binds to onScaleValuesChange.
  mScale.listen("values-changed", "scale-values-change");
  // When the list or the parent is missing, updateLabels returns early and leaves mDirty set, so a
  // later layout update does the build.
  if (CError* e = onScaleValuesChange())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnobLabels::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CPicture::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  // Placement depends on both this view's rect and the parent's rect, so it is redone after every
  // area change.
  if (CError* e = updateLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CKnobLabels::draw(CSector* context)
{
  if (!mSmallCircles)
    CPicture::draw(context);
}

CError* CKnobLabels::onScaleValuesChange()
{
  mDirty = true;
  if (CError* e = updateLabels())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CKnobLabels::updateLabels()
{
  CValueList* scale = mScale.find();
  CViewBasePlacement* parent = parentView();
  if (!scale || !parent)
    return nullptr;
  const CStringArray& values = scale->titles;
  const int32_t n = values.count();
  if (mDirty) {
    mDirty = false;
    // Surplus entries go from the end; a null entry (a skipped small-circle slot) is just removed.
    while (mLabels.count() > n) {
      if (CCaption* last = mLabels[mLabels.count() - 1])
        last->releaseBridged();
      mLabels.removeAt(mLabels.count() - 1);
    }
    while (mLabels.count() < n) {
      const int32_t i = mLabels.count();
      CCaption* made = nullptr;
      // A null entry keeps mLabels aligned with the value indices: with n = 7 and small circles,
      // only indices 0, 3 and 6 get captions.
      if (!mSmallCircles || i % 3 == 0)
        if (CError* e = createChild(made, getAttrString("label-tag"), "label", true, nullptr, nullptr))
          return ZAN_ERROR_PASS(e, getFullName());
      mLabels.add(made);
    }
    for (int32_t i = 0; i < n; ++i)
      if (mLabels[i])
        if (CError* e = mLabels[i]->setAttrString("title", values[i], true))
          return ZAN_ERROR_PASS(e, getFullName());
  }
  const int32_t count = mLabels.count();
  // An empty value list leaves nothing to place.
  if (count == 0)
    return nullptr;
  // The ring and the radius shrink with a knob drawn smaller than its set.
  const double s = drawingScale() * imageFit();
  const CLayoutRect& p = parent->area()->totalRect();
  const CLayoutRect& q = area()->totalRect();
  // The centre is in this view's coordinates. Example: parent at x 100 with width 80, this view at
  // x 90, mCenterX 0.5, gives 40 + 10 = 50.
  const double cx = snapToPixel(p.width * mCenterX + (p.x - q.x));
  const double cy = snapToPixel(p.height * mCenterY + (p.y - q.y));
  for (int32_t i = 0; i < count; ++i) {
    CCaption* label = mLabels[i];
    if (!label)
      continue;
    // t spreads the entries evenly over 0..1, and a single value sits at 0.5, the middle of the
    // arc.
    const double t = n == 1 ? 0.5 : double(i) / double(count - 1);
    // Traced: t = 0 gives −36°, t = 0.5 gives 90°, and t = 1 gives 216°, a span of 252°. Because
    // dy is subtracted from cy, 90° lands straight above the centre.
    const double angle = (t * 0.7 + 0.15) * kLabelTwoPi - kLabelTwoPi / 4.0;
    double w = 0.0;
    double h = 0.0;
    // Half the text size is added to the offset, so the caption's middle, not its corner, sits on
    // the circle.
    label->getTextSize(w, h, true);
    const double dx = snapToPixel(std::cos(angle) * mRadius * s + w * 0.5);
    const double dy = snapToPixel(std::sin(angle) * mRadius * s + h * 0.5);
    label->area()->setOuterBorderLeft(cx - dx);
    label->area()->setOuterBorderTop(cy - dy);
  }
  return nullptr;
}

} // namespace zan
