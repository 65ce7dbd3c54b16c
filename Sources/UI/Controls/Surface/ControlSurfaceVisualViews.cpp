// The surface's child views: point-number labels at the displayed points,
// and in slider mode one hairlines view per track whose two rulers draw the
// scale along the track's edges. Both come from run-time templates and are
// found again through view targets; the rulers join the ruler targets and
// take the plot's span.

#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <algorithm>

namespace zan {

namespace {

std::vector<CView*> resolve(const std::vector<std::unique_ptr<CTarget<CView*>>>& targets)
{
  std::vector<CView*> views;
  for (const auto& t : targets)
    views.push_back(t->find());
  return views;
}

} // namespace

std::vector<CView*> CControlSurfaceVisual::pointNumberViews()
{
  return resolve(mPointNumberViews);
}

std::vector<CView*> CControlSurfaceVisual::hairlineViews()
{
  return resolve(mHairlineViews);
}

// Grows the label list to the number of display points but never shrinks it. Labels past the
// points, or whose point label text is empty, are hidden. The others get their title and are
// placed at the point relative to the area origin. For example, a point with ix 120 in an area
// with areaX 20 puts its label's left border at 100.
CError* CControlSurfaceVisual::updatePointNumberViews()
{
  // One child is made per missing label from the template named by point-num-tag. The target keeps
  // its full name so later passes can find the view again.
  while (mPointNumberViews.size() < displayPoints.size()) {
    CObject* child = nullptr;
    if (CError* e = createChild(child, getAttrString("point-num-tag"), CString("point-num"), false, nullptr, nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
    mPointNumberViews.push_back(std::make_unique<CTarget<CView*>>());
    mPointNumberViews.back()->init(this, child->getFullName(), gEmptyString, nullptr, gEmptyString);
  }
  const CString isHidden("is-hidden");
  for (size_t i = 0; i < mPointNumberViews.size(); ++i) {
    CView* view = mPointNumberViews[i]->find();
    if (!view)
      continue;
    // Indices past the current display points get empty text, which takes them down the hidden
    // branch.
    const CString text = i < displayPoints.size() ? getPointLabel(displayPoints[i].ref) : CString();
    if (text.isEmpty()) {
      if (CError* e = view->setAttrInt(isHidden, 1, true))
        return ZAN_ERROR_PASS(e, getFullName());
      continue;
    }
    if (CError* e = view->setAttrString(CString("title"), text, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = view->setAttrInt(isHidden, 0, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CViewArea* a = view->area()) {
      a->setOuterBorderLeft(displayPoints[i].ix - areaX);
      a->setOuterBorderTop(displayPoints[i].iy - areaY);
    }
  }
  return nullptr;
}

// Makes or drops one hairlines view per slider track, keeps the ruler target list in step, and
// then centres each view on its track's knob.
CError* CControlSurfaceVisual::updateSliderHairlines()
{
  // Without a template there is nothing to make: no hairlines.
  if (!mIsSliderMode || getAttrString("hairlines-tag").isEmpty())
    return nullptr;
  // The template's width is given in undrawn units. A track 40 wide at drawing scale 2 asks for
  // width 20; a scale of zero or below passes the raw width.
  const double scale = drawingScaleOf();
  bool changed = false;
  while (mHairlineViews.size() < sliderTracks.size()) {
    const CSliderTrack& t = sliderTracks[mHairlineViews.size()];
    CAttrList attrs;
    attrs.findOrInsert("min-max")->value.setText(getAttrString("min-max"));
    attrs.findOrInsert("ruler-stepping")->value.setText(getAttrString("ruler-stepping"));
    attrs.findOrInsert("width")->value.setDouble(scale > 0.0 ? t.trackRect.width / scale : t.trackRect.width);
    CView* child = nullptr;
    if (CError* e = createChild(child, getAttrString("hairlines-tag"), CString("hairlines"), false, nullptr, &attrs))
      return ZAN_ERROR_PASS(e, getFullName());
    mHairlineViews.push_back(std::make_unique<CTarget<CView*>>());
    mHairlineViews.back()->init(this, child->getFullName(), gEmptyString, nullptr, gEmptyString);
    // Each hairlines view contributes exactly two rulers, addressed under its own full name, and
    // they are appended as a pair.
    CString first = child->getFullName();
    first.append(CString(".ruler1"));
    CString second = child->getFullName();
    second.append(CString(".ruler2"));
    mRulerTargets.push_back(first);
    mRulerTargets.push_back(second);
    changed = true;
  }
  // Dropping a trailing view also removes both of its ruler paths, so updateRulerSpans never
  // visits rulers of released views.
  while (mHairlineViews.size() > sliderTracks.size()) {
    CTarget<CView*>& target = *mHairlineViews.back();
    const CString path = target.getPath();
    for (const char* suffix : {".ruler1", ".ruler2"}) {
      CString name = path;
      name.append(CString(suffix));
      const auto it = std::find(mRulerTargets.begin(), mRulerTargets.end(), name);
      if (it != mRulerTargets.end())
        mRulerTargets.erase(it);
    }
    if (CView* view = target.find())
      view->releaseBridged();
    mHairlineViews.pop_back();
    changed = true;
  }
  // Spans are pushed only when the set of rulers changed; plotRect changes alone do not reach
  // existing rulers here.
  if (changed)
    updateRulerSpans();
  for (size_t i = 0; i < sliderTracks.size(); ++i) {
    CView* view = mHairlineViews[i]->find();
    if (view && view->area())
      view->area()->setOuterBorderLeft(sliderTracks[i].knobPos[0] - areaX - sliderTracks[i].trackRect.width / 2.0);
  }
  return nullptr;
}

// Gives every listed ruler the plot's extent. Vertical rulers run top to bottom; horizontal ones
// run reversed, from the right edge to the left. With plotRect x 10 and width 100, that is start
// 109 and end 10. Paths that do not resolve to a ruler are skipped.
void CControlSurfaceVisual::updateRulerSpans()
{
  for (const CString& path : mRulerTargets) {
    auto* ruler = dynamic_cast<CRuler*>(findObject(path));
    if (!ruler)
      continue;
    // Placed left or right: vertical, before its first layout too.
    const int32_t placement = ruler->area() ? ruler->area()->placementKind() : -1;
    CRulerScale& s = ruler->scale();
    if (placement == CViewArea::kPlaceLeft || placement == CViewArea::kPlaceRight) {
      s.startPos = plotRect.y;
      s.endPos = plotRect.y + plotRect.height - 1.0;
    } else {
      s.startPos = plotRect.x + plotRect.width - 1.0;
      s.endPos = plotRect.x;
    }
    ruler->setSpanExternal(true);
    ruler->requestLayoutUpdate();
  }
}

} // namespace zan
