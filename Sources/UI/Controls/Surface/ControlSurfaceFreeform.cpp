// Freeform drawing: the mode switch with its resampling and thinning, and
// the stroke that paints point values along the pointer's path.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Audio/Params/CubicInterpolator.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

// The point's position across its layer's spread: y on a vertical layer.
void setAlong(CControlSurfaceStructs::CPointData& point, bool vertical, double v)
{
  (vertical ? point.liveY : point.liveX) = v;
  (vertical ? point.baseY : point.baseX) = surface::clamp01(v);
}

// Distance of b from the line through a and c; not a number when a and c
// coincide, so such a point is never dropped.
double distanceFromLine(const CParamValue& a, const CParamValue& b, const CParamValue& c)
{
  // The cross product's size over the length of a to c, written as length times cross over squared
  // length; e.g. a=(0,0), b=(0.5,0.1), c=(1,0) gives 1·|−0.1/1| = 0.1.
  const double dx = c[0] - a[0];
  const double dy = c[1] - a[1];
  const double squared = dx * dx + dy * dy;
  return std::sqrt(squared) * std::fabs(((a[1] - b[1]) * dx - (a[0] - b[0]) * dy) / squared);
}

} // namespace

CError* CControlSurfaceEditing::setFreeformDrawing(int32_t layer, bool on)
{
  CLayerData* r = getLayer(layer);
  CUIParam* xy = r ? r->param(kParamXY) : nullptr;
  CUIParam* freeform = r ? r->param(kParamFreeformDrawing) : nullptr;
  // A layer without the two parameters, or a count that leaves no step
  // between resampled points, has no freeform list to convert.
  if (!xy || !freeform || r->freeformPointCount < 2)
    return nullptr;
  // Asking for the current mode returns before any undo entry or write.
  if (r->isFreeformDrawing == on)
    return nullptr;
  r->isFreeformDrawing = on;
  redraw();
  clearSelectionPublished();
  // Both parameters join the undo group before either changes, so the flag and the converted list
  // undo as one entry, submitted at the end.
  mUndoGroup.addParam(xy);
  mUndoGroup.addParam(freeform);
  CParamValue flag;
  flag[0] = on ? 1.0 : 0.0;
  freeform->setValue(0, -1, flag);

  int32_t n = 0, maximum = 0;
  if (CError* e = getPointCount(layer, -1, n, maximum))
    return ZAN_ERROR_PASS(e, getFullName());
  std::vector<CParamValue> list;
  for (int32_t i = 0; i < n; ++i) {
    const CParamValue v = xy->getNormValue(i, -1);
    CParamValue p;
    p[0] = v[0];
    p[1] = v[1];
    list.push_back(p);
  }

  if (on) {
    // Turning on: a cubic spline through the current points is sampled at m evenly spaced x values
    // k/(m−1), e.g. m=5 gives 0, 0.25, 0.5, 0.75 and 1.
    const int32_t m = r->freeformPointCount;
    std::vector<double> xs, ys, out(size_t(m), 0.0);
    for (const CParamValue& p : list) {
      xs.push_back(p[0]);
      ys.push_back(p[1]);
    }
    CCubicInterpolator spline;
    spline.init(uint32_t(m), false, 0.5);
    spline.interpolate(xs.data(), ys.data(), int32_t(xs.size()), out.data(), m, 1, 0.0);
    list.assign(size_t(m), CParamValue());
    for (int32_t k = 0; k < m; ++k) {
      list[size_t(k)][0] = double(k) / double(m - 1);
      list[size_t(k)][1] = out[size_t(k)];
    }
  } else if (list.size() >= 3) {
    // Turning off: a middle point nearer than the threshold to its neighbours' line is dropped and
    // i tried again, so a straight run shrinks to its ends; the first and last points stay.
    size_t i = 0;
    while (i + 2 < list.size()) {
      if (distanceFromLine(list[i], list[i + 1], list[i + 2]) < r->freeformDistanceThreshold)
        list.erase(list.begin() + std::ptrdiff_t(i + 1));
      else
        ++i;
    }
  }
  xy->setNormValues(0, int32_t(list.size()), list.data(), true, -1);
  mUndoGroup.submit(CString("Freeform drawing mode toggle"));
  return nullptr;
}

CError* CControlSurfaceEditing::startFreeformStroke(bool resetToDefault, double x, double y)
{
  // Restarting at the pointer makes the step run at once add no distance and span a single
  // position.
  freeformDistance = 0.0;
  freeformLastPos[0] = x;
  freeformLastPos[1] = y;
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  // Emptied so the stroke's first edited parameter joins the undo group.
  editedParams.clear();
  isFreeformStroke = true;
  if (CError* e = freeformStep(resetToDefault, x, y))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::freeformStep(bool resetToDefault, double x, double y)
{
  const double prevX = freeformLastPos[0];
  const double prevY = freeformLastPos[1];
  freeformLastPos[0] = x;
  freeformLastPos[1] = y;
  freeformDistance += std::hypot(x - prevX, y - prevY);
  // Outside slider mode nothing changes until the stroke's length passes
  // "freehand-right-button-delta"; the distance only grows, so every later step runs.
  if (!mIsSliderMode && getAttrDouble("freehand-right-button-delta") > freeformDistance)
    return nullptr;

  std::vector<size_t> candidates;
  for (size_t i = 0; i < displayPoints.size(); ++i) {
    const CLayerData* r = getLayer(displayPoints[i].ref.layer);
    if (r && r->isEditable && !r->isInactive && pointExists(displayPoints[i].ref))
      candidates.push_back(i);
  }
  const double dx = x - prevX;
  const double dy = y - prevY;
  for (size_t c : candidates) {
    const CDisplayPoint& d = displayPoints[c];
    CLayerData* r = getLayer(d.ref.layer);
    const bool vertical = r->isVertical;
    const double p = vertical ? d.x : d.y;
    double gapBelow = 1e10, gapAbove = 1e10;
    // A cell reaches halfway to the nearest candidate on each side along p; with none on a side
    // the gap stays 1e10, and candidates at the same p do not narrow each other.
    for (size_t o : candidates) {
      if (o == c)
        continue;
      const double q = vertical ? displayPoints[o].x : displayPoints[o].y;
      if (p - q > 0.0 && p - q < gapBelow)
        gapBelow = p - q;
      if (q - p > 0.0 && q - p < gapAbove)
        gapAbove = q - p;
    }
    const double a0 = vertical ? prevX : prevY;
    const double a1 = vertical ? x : y;
    double t = 0.0;
    // Ending inside the cell takes the current position (t=1); a step that crossed p takes the
    // crossing, e.g. a0=10, a1=30, p=15 gives t=0.25.
    if (p - gapBelow / 2.0 < a1 && a1 < p + gapAbove / 2.0) {
      t = 1.0;
    } else if (p > std::min(a0, a1) && p < std::max(a0, a1)) {
      t = surfaceValuesDiffer(a1, a0) ? std::fabs((p - a0) / (a1 - a0)) : 1.0;
    } else {
      continue;
    }
    // The other coordinate at fraction t across plotRect, with y flipped so the top is 1; e.g.
    // plotRect.x=100, width=200, prevX=150, dx=40, t=0.25 gives 0.3.
    double v = vertical ? 1.0 - (t * dy + prevY - plotRect.y) / plotRect.height
                        : (t * dx + prevX - plotRect.x) / plotRect.width;
    CUIParam* param = r->param(kParamXY) ? r->param(kParamXY) : r->param(vertical ? kParamY : kParamX);
    CPointData* point = getPointData(d.ref);
    setAlong(*point, vertical, v);
    bool glued = false;
    if (CError* e = toggleBand(d.ref, true, true, glued))
      return ZAN_ERROR_PASS(e, getFullName());
    // The live value is what gets written, so the default goes there too.
    if (resetToDefault)
      if (CUIParam* py = r->param(kParamY)) {
        setAlong(*point, vertical, paramToDisplay(vertical ? 1 : 0, d.ref.layer, py->getDefaultNormValue(d.ref.point, 0)));
      }
    markPointForWrite(d.ref);
    // Only the first edited parameter of a stroke joins the undo group.
    if (editedParams.empty() && param) {
      mUndoGroup.addParam(param);
      editedParams.push_back(param);
    }
  }
  return nullptr;
}

} // namespace zan
