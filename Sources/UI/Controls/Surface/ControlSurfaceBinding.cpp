// The binding of the points to their UI parameters: counts, the mapping
// between display positions and parameter values, and the writes.

#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

// Missing layers give zeros without an error. A count parameter gives the count (rounded value in
// the group) and the maximum (its rounded maximum value). Otherwise, in simple-xy mode, the count
// is the element count of the first parameter found among xy, x and y, and the maximum is 999.
// When none of them is bound, the result stays zero.
CError* CControlSurfaceBase::getPointCount(int32_t layer, int32_t group, int32_t& count, int32_t& maximum)
{
  count = maximum = 0;
  CLayerData* r = getLayer(layer);
  if (!r)
    return nullptr;
  if (CUIParam* p = r->param(kParamCount)) {
    count = surfaceRound(p->getValue(0, group)[0]);
    maximum = surfaceRound(p->getMaxValue(0));
    return nullptr;
  }
  if (!mIsSimpleXY)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CControlSurfaceBase_getPointCount_NoUIParamCount UIParamCount not defined.");
  for (int32_t slot : {kParamXY, kParamX, kParamY})
    if (CUIParam* p = r->param(slot)) {
      count = p->getElementCount(group);
      maximum = 999;
      return nullptr;
    }
  return nullptr;
}

// An xy parameter serves every axis, with the component equal to axis. Without one, axis 0 reads
// the x parameter and any other axis reads the y parameter, with component 0.
CUIParam* CControlSurfaceBase::axisParam(const CLayerData& layer, int32_t axis, int32_t& component) const
{
  if (CUIParam* xy = layer.param(kParamXY)) {
    component = axis;
    return xy;
  }
  component = 0;
  return layer.param(axis == 0 ? kParamX : kParamY);
}

// Axis 0 uses rangeX and any other axis uses rangeY. The range is only looked up when its target
// has an owner. lo and hi are the parameter's display values at normalised 0 and 1.
bool CControlSurfaceBase::axisMapping(int32_t axis, int32_t layer, CMinMax*& range, double& lo, double& hi)
{
  if (mIsSimpleXY && mIsSimpleXYIgnoreMinMax)
    return false;
  CLayerData* r = getLayer(layer);
  if (!r)
    return false;
  CTarget<CMinMax*>& target = axis == 0 ? r->rangeX : r->rangeY;
  range = target.owner ? target.find() : nullptr;
  int32_t component = 0;
  CUIParam* p = axisParam(*r, axis, component);
  if (!range || !p)
    return false;
  lo = p->normToDisplay(component, 0.0);
  hi = p->normToDisplay(component, 1.0);
  return true;
}

// Two steps: the value is mapped between lo and hi with scale power 1, then unmapped through the
// range's min, max and scale power. Both steps are logarithmic when the range is. Without a
// mapping, the value comes back unchanged.
double CControlSurfaceBase::paramToDisplay(int32_t axis, int32_t layer, double value)
{
  CMinMax* range = nullptr;
  double lo = 0.0, hi = 0.0;
  if (!axisMapping(axis, layer, range, lo, hi))
    return value;
  const double plain = mapMinMaxUnclamped(value, lo, hi, 1.0, range->isLog());
  return unmapMinMax(plain, range->getMin(), range->getMax(), range->getScalePower(), range->isLog());
}

double CControlSurfaceBase::displayToParam(int32_t axis, int32_t layer, double position)
{
  CMinMax* range = nullptr;
  double lo = 0.0, hi = 0.0;
  if (!axisMapping(axis, layer, range, lo, hi))
    return position;
  // A logarithmic mapping needs both lo and hi above 0. Otherwise the position passes through as
  // if there were no mapping.
  if (range->isLog() && !(lo > 0.0 && hi > 0.0))
    return position;
  const double plain = mapMinMaxUnclamped(position, range->getMin(), range->getMax(), range->getScalePower(),
                                          range->isLog());
  return unmapMinMax(plain, lo, hi, 1.0, range->isLog());
}

double CControlSurfaceBase::clampPosition(double position) const
{
  return mIsGlued ? position : surface::clamp01(position);
}

// The linear search keeps one entry per parameter, in the order they were first staged. operator[]
// makes the element's record when it is new, so staging an element twice keeps the later values.
CParamValue& CControlSurfaceBase::stageValue(CWriteTable& table, CUIParam* param, int32_t element)
{
  for (auto& entry : table)
    if (entry.first == param)
      return entry.second[element];
  table.emplace_back(param, std::map<int32_t, CParamValue>());
  return table.back().second[element];
}

CError* CControlSurfaceBase::flushPointWrites()
{
  CWriteTable table;
  std::vector<CPointMove> moves;
  // The swap takes the pending moves and leaves the list empty, so each move is written once.
  moves.swap(mPendingMoves);
  for (const CPointMove& m : moves) {
    if (!pointExists(m.ref) || !(m.moveX || m.moveY))
      continue;
    const CLayerData& r = *mLayers[size_t(m.ref.layer)];
    // The xy parameter shifts both components by dx and dy, each clamped. For example, 0.9 + 0.2
    // becomes 1.0.
    if (CUIParam* xy = r.param(kParamXY)) {
      CParamValue v = xy->getNormValue(m.ref.point, -1);
      v[0] = surface::clamp01(v[0] + m.dx);
      v[1] = surface::clamp01(v[1] + m.dy);
      stageValue(table, xy, m.ref.point) = v;
    }
    if (m.moveX)
      if (CUIParam* x = r.param(kParamX))
        stageValue(table, x, m.ref.point)[0] = surface::clamp01(x->getNormValue(m.ref.point, -1)[0] + m.dx);
    if (m.moveY)
      if (CUIParam* y = r.param(kParamY))
        stageValue(table, y, m.ref.point)[0] = surface::clamp01(y->getNormValue(m.ref.point, -1)[0] + m.dy);
  }

  // A whole-layer request covers points 0 to pointCount-1. Scheduled points at or beyond
  // pointCount are dropped. Both lists are emptied before collecting.
  std::set<int32_t> xWritten;
  std::set<int32_t> whole;
  whole.swap(mWholeLayerWrites);
  std::map<int32_t, std::set<int32_t>> scheduled;
  scheduled.swap(mPointWrites);
  for (int32_t layer : whole)
    if (CLayerData* r = getLayer(layer))
      for (int32_t k = 0; k < r->pointCount; ++k)
        collectPointValues(layer, k, table, xWritten);
  for (const auto& entry : scheduled)
    if (CLayerData* r = getLayer(entry.first))
      for (int32_t k : entry.second)
        if (k < r->pointCount)
          collectPointValues(entry.first, k, table, xWritten);

  // Elements in each map are sorted, so consecutive keys form one run. For example, elements 2, 3,
  // 4 and 7 become setNormValues(2, 3, …) and setNormValues(7, 1, …). Each parameter joins the
  // undo group before it is written.
  std::vector<CParamValue> run;
  for (auto& entry : table) {
    auto it = entry.second.begin();
    while (it != entry.second.end()) {
      const int32_t first = it->first;
      run.clear();
      int32_t next = first;
      while (it != entry.second.end() && it->first == next) {
        run.push_back(it->second);
        ++it;
        ++next;
      }
      mUndoGroup.addParam(entry.first);
      entry.first->setNormValues(first, int32_t(run.size()), run.data(), false, -1);
    }
  }
  // Simple-xy layers whose x was written are re-sorted. The first error stops the loop and is
  // passed on.
  if (mIsSimpleXY)
    for (int32_t layer : xWritten)
      if (CError* e = sortSimpleXYPoints(layer, true, -1, nullptr))
        return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Gives -1 without the layer or its filter-mode parameter. Otherwise it is the rounded value of
// the point's element in the current group.
int32_t CControlSurfaceBase::getPointFilterModeValue(const CPointRef& ref)
{
  CLayerData* r = getLayer(ref.layer);
  if (!r || !r->param(kParamFilterMode))
    return -1;
  return surfaceRound(r->param(kParamFilterMode)->getValue(ref.point, -1)[0]);
}

// The layer is inactive when any bound parameter among these slots is inactive. The surface is
// redrawn either way.
void CControlSurfaceBase::checkLayerActivity(int32_t layer)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  bool inactive = false;
  for (int32_t slot : {kParamXY, kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode, kParamPrevFilterMode})
    if (CUIParam* p = r->param(slot))
      inactive = inactive || !p->isActive();
  r->isInactive = inactive;
  redraw();
}

void CControlSurfaceBase::setLayerInactive(int32_t layer)
{
  if (CLayerData* r = getLayer(layer)) {
    r->isInactive = true;
    redraw();
  }
}

} // namespace zan
