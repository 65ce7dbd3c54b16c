// The surface and the response graph as a pair, the hit test over the
// displayed points, the slider states and the read-out request.

#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"

#include <cmath>

namespace zan {

namespace {

double windowScale(CView* view)
{
  CViewArea* a = view->area();
  const CViewAreaScale* s = a ? a->scaleRecord() : nullptr;
  return s ? s->drawingScale : 1.0;
}

} // namespace

CError* CControlSurfaceBase::updateGluedPoints()
{
  if (!mIsGluedMode || mIsSimpleXY)
    return nullptr;
  CLayerData* r = getLayer(mCurrentLayer);
  CControlSurfaceGraph* g = r ? graph() : nullptr;
  if (!g)
    return nullptr;
  const double step = areaW > 0.0 ? 1.0 / areaW : 0.0;
  const double h = areaH;
  for (int32_t i = 0; i < r->pointCount; ++i) {
    CPointData* p = pointRecord(*r, i);
    p->curveValue = g->getCurveLevel(-1, nullptr, p->liveX, p->liveY);
    uint8_t foundA = 0;
    uint8_t foundB = 0;
    const double a = g->getCurveLevel(i, &foundA, p->liveX - step, 0.0);
    double b = 0.0;
    if (foundA)
      b = g->getCurveLevel(i, &foundB, p->liveX + step, 0.0);
    if (foundA && foundB) {
      const double d = (b * h - a * h) * 0.5;
      const double s = std::fmin(std::fabs(d), 3.0);
      p->slopeFactor = std::sqrt(std::sqrt(1.0 / (s * s + 1.0)));
    } else {
      p->slopeFactor = 1.0;
    }
  }
  mIsGlued = true;
  if (CError* e = updatePointViews())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceBase::updateSnapPoint()
{
  const double before[2] = {mSnapAddPos[0], mSnapAddPos[1]};
  mSnapAddPos[0] = mSnapAddPos[1] = 0.0;
  CGlobalSettings* settings = mGlobalSettings.owner ? mGlobalSettings.find() : nullptr;
  const bool allowed = settings && settings->isCurveDragAddsPoints && mIsSnapAddBand && areaW >= 1.0 &&
                       areaH >= 1.0 && draggedPoints.empty() && !dragTargetPoint.isValid();
  CControlSurfaceGraph* g = allowed ? graph() : nullptr;
  const CLayerData* current = getLayer(mCurrentLayer);
  if (g && !isPointerOutside && !isPanning && !(current && current->isPointsHidden)) {
    double pointer[2] = {0.0, 0.0};
    getMousePos(pointer[0], pointer[1], false, true);
    double found[2] = {0.0, 0.0};
    // In layout units: the graph scales the radius to pixels itself.
    g->findNearestCurvePoint(pointer, found, mIsSnapAddBandToCurrent, 12.0);
    if ((found[0] != 0.0 || found[1] != 0.0) && findDisplayPointAt(true, false, true, found[0], found[1], 12.0) < 0) {
      mSnapAddPos[0] = found[0] / areaW;
      mSnapAddPos[1] = 1.0 - found[1] / areaH;
    }
  }
  if (surfaceValuesDiffer(before[0], mSnapAddPos[0]) || surfaceValuesDiffer(before[1], mSnapAddPos[1]))
    redraw();
}

int32_t CControlSurfaceBase::findDisplayPointAt(bool editableOnly, bool horizontalOnly, bool skipRect, double x,
                                                double y, double radius)
{
  double best = radius * windowScale(this);
  int32_t result = -1;
  for (int32_t i = int32_t(displayPoints.size()) - 1; i >= 0; --i) {
    const CDisplayPoint& d = displayPoints[size_t(i)];
    if (editableOnly) {
      const CLayerData* r = getLayer(d.ref.layer);
      if (!r || !r->isEditable || r->isInactive || r->isPointsHidden)
        continue;
    }
    double distance = 0.0;
    if (horizontalOnly) {
      distance = std::fabs(x - d.x);
    } else {
      if (!skipRect && !(x >= d.rect[0] && y >= d.rect[1] && x < d.rect[0] + d.rect[2] && y < d.rect[1] + d.rect[3]))
        continue;
      distance = std::hypot(x - d.x, y - d.y);
    }
    if (distance < best) {
      best = distance;
      result = i;
    }
  }
  return result;
}

void CControlSurfaceBase::updateBandStates()
{
  if (!mIsSliderMode)
    return;
  auto isDragged = [this](const CPointRef& ref) {
    for (const CPointRef& d : draggedPoints)
      if (d == ref)
        return true;
    return false;
  };
  auto isSelected = [this](const CPointRef& ref) { return mSelection && mSelection->contains(ref); };
  if (bandStates.size() != displayPoints.size()) {
    bandStates.assign(displayPoints.size(), CBandState());
    for (size_t i = 0; i < displayPoints.size(); ++i) {
      CBandState& s = bandStates[i];
      s.ref = displayPoints[i].ref;
      s.isHovered = isDragged(s.ref) ? 1 : 0;
      s.isSelected = isSelected(s.ref) ? 1 : 0;
      if (const CPointData* p = getPointData(s.ref)) {
        s.x = p->baseX;
        s.y = p->baseY;
      }
    }
    redraw();
    return;
  }
  for (CBandState& s : bandStates) {
    const CPointData* p = getPointData(s.ref);
    if (!p)
      continue;
    const uint8_t hovered = isDragged(s.ref) ? 1 : 0;
    const uint8_t selected = isSelected(s.ref) ? 1 : 0;
    if (!surfaceValuesDiffer(s.x, p->baseX) && !surfaceValuesDiffer(s.y, p->baseY) && s.isHovered == hovered &&
        s.isSelected == selected)
      continue;
    s.x = p->baseX;
    s.y = p->baseY;
    s.isHovered = hovered;
    s.isSelected = selected;
    if (s.ref.point < int32_t(sliderTracks.size())) {
      isGeometryPending = true;
      CLayoutRect rect = sliderTracks[size_t(s.ref.point)].trackRect;
      const CLayerData* r = getLayer(s.ref.layer);
      if (r && r->isVertical) {
        rect.y = 0.0;
        rect.height = areaH;
      } else {
        rect.x = 0.0;
        rect.width = areaW;
      }
      if (area())
        invalidateRect(rect);
    }
  }
}

CError* CControlSurfaceBase::requestExportedReadoutsUpdate()
{
  if (mIsExportedReadoutsPosted)
    return nullptr;
  mIsExportedReadoutsPosted = true;
  CAttrList none;
  postEventBridged(getFullName(), CString("update-exported-readouts"), none);
  return nullptr;
}

} // namespace zan
