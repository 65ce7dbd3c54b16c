// Adding and removing points, the x order of simple-xy layers, band
// switching and the filter-type popup.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Presets/FileDialog.h"

#include <cmath>
#include <map>

namespace zan {

namespace {

CParamValue record(double v)
{
  CParamValue r;
  r[0] = v;
  return r;
}

} // namespace

void CControlSurfaceEditing::initObjectClass(CObjectClass* record)
{
  CControlSurfaceVisual::initObjectClass(record);
  using S = CControlSurfaceEditing;
  record->events.bindPlain("auto-scroll-timer", &controlPlainStub<S, &S::onAutoScrollTimer>);
  record->events.bindWithParams("copy-group", &controlParamStub<S, &S::onCopyGroup>);
  CFileDialog::bindStartFailure(record->events);
  record->events.bindPlain("csv-load", &controlPlainStub<S, &S::onCsvLoad>);
  record->events.bindPlain("csv-save", &controlPlainStub<S, &S::onCsvSave>);
  record->events.bindPlain("disable-freeform-drawing", &controlPlainStub<S, &S::onDisableFreeformDrawing>);
  record->events.bindWithParams("perform-csv-load", &controlParamStub<S, &S::onPerformCsvLoad>);
  record->events.bindWithParams("perform-csv-save", &controlParamStub<S, &S::onPerformCsvSave>);
  record->events.bindWithParams("reset", &controlParamStub<S, &S::onReset>);
  record->events.bindPlain("sel-next", &controlPlainStub<S, &S::onSelNext>);
  record->events.bindPlain("sel-prev", &controlPlainStub<S, &S::onSelPrev>);
  record->events.bindWithParams("toggle-freeform-drawing", &controlParamStub<S, &S::onToggleFreeformDrawing>);
  record->events.bindPlain("update-timer", &controlPlainStub<S, &S::onUpdateTimer>);
}

CError* CControlSurfaceEditing::initChilds()
{
  if (CError* e = CControlSurfaceVisual::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Auto-scroll steps with the window's frames.
  useRender(kRenderOwn, true);
  // The file dialog answers with these.
  listenObject(getFullName(), CString("on-csv-load"), CString("perform-csv-load"));
  listenObject(getFullName(), CString("on-csv-save"), CString("perform-csv-save"));
  CFileDialog::listenForStartFailure(this);
  mSweep.initSweep(this);
  return nullptr;
}

void CControlSurfaceEditing::clearSelectionPublished()
{
  publishReadoutBand(CPointRef{});
  clearSelection();
}

CObject* CControlSurfaceEditing::graphObject()
{
  return graph() ? mGraph.find() : nullptr;
}

bool CControlSurfaceEditing::plainX(int32_t layer, double u, double& f, bool xOnly)
{
  const CLayerData* r = getLayer(layer);
  if (!r)
    return false;
  CUIParam* p = r->param(mIsSimpleXY && !xOnly ? kParamXY : kParamX);
  if (!p || !p->getBridge())
    return false;
  f = p->getBridge()->normToPlain(0, displayToParam(0, layer, u));
  return true;
}

// Points -----------------------------------------------------------------------

CError* CControlSurfaceEditing::startPointListEdit(int32_t layer)
{
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  isPointsChanged = true;
  redraw();
  clearSelectionPublished();
  // A layer last read whole is written whole before its list changes.
  if (mIsSimpleXY && mIsLayerReadWhole) {
    mWholeLayerWrites.insert(layer);
    dropScheduledPoints(layer);
    if (CError* e = flushPointWrites())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CControlSurfaceEditing::addPoint(int32_t layer, bool isGroupCopy, int32_t group, double x, double y)
{
  lastAddedPoint = CPointRef{};
  CLayerData* r = getLayer(layer);
  if (!r)
    return nullptr;
  CUIParam* count = r->param(kParamCount);
  if (!count && !mIsSimpleXY)
    return nullptr;

  if (CError* e = startPointListEdit(layer))
    return ZAN_ERROR_PASS(e, getFullName());

  const double u = plotRect.width != 0.0 ? (x - plotRect.x) / plotRect.width : 0.0;
  const double v = plotRect.height != 0.0 ? (y - plotRect.y) / plotRect.height : 0.0;
  const double yUp = 1.0 - v;

  // An empty simple-xy layer has no ends to keep clear of.
  if (mIsSimpleXY && !isGroupCopy && r->pointCount > 0) {
    const CPointData* firstPoint = getLayerPoint(r, 0);
    const CPointData* lastPoint = getLayerPoint(r, r->pointCount - 1);
    if (u > lastPoint->baseX - 0.001 || u < firstPoint->baseX + 0.001)
      return nullptr;
  }

  const bool listMode = !mIsSimpleXY || isGroupCopy;
  int32_t n = 0;
  double xv = 0.0, yv = 0.0;
  if (listMode) {
    if (!count)
      return nullptr;
    n = surfaceRound(count->getValue(0, group)[0]);
    bool bwFromNeighbour = false;
    for (int32_t slot : {kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode, kParamPrevFilterMode, kParamCount}) {
      CUIParam* p = r->param(slot);
      if (!p)
        continue;
      if (!isGroupCopy)
        mUndoGroup.addParam(p);
      if (slot == kParamCount) {
        p->setValue(0, group, record(p->getValue(0, group)[0] + 1.0));
      } else if (slot == kParamX) {
        p->setNormValue(n, group, record(displayToParam(0, layer, u)));
      } else if (slot == kParamY) {
        p->setNormValue(n, group, record(displayToParam(1, layer, yUp)));
      } else if (slot == kParamFilterMode && r->param(kParamX)) {
        int32_t mode = 0;
        double f = 0.0;
        if (isGroupCopy && mSweep.tempPointFilterMode != -1)
          mode = mSweep.tempPointFilterMode;
        else if (plainX(layer, u, f))
          mode = autoTypeFor(mAutoTypes, f);
        p->setValue(n, group, record(mode));
      } else if (slot == kParamBW && isGroupCopy) {
        p->setValue(n, group, record(mSweep.rememberedBandwidth));
      } else if (slot == kParamBW && mIsSnapAddBand) {
        p->setValue(n, group, record(getNeighbourBandwidth(layer, u, 2.5)));
        bwFromNeighbour = true;
      } else {
        p->setNormValue(n, group, record(p->getDefaultNormValue(n, 0)));
      }
    }
    if (!isGroupCopy)
      mUndoGroup.submit(CString("Control point add"));
    CUIParam* bw = r->param(kParamBW);
    if (!bwFromNeighbour && bw && !isGroupCopy)
      bw->resetToDefault(n, false, true, bw->getGroup(), -1);
    // A group copy wrote its element in its own group: reset it there.
    if (CUIParam* dyn = r->param(kParamDyn))
      dyn->resetToDefault(n, false, true, group < 0 ? dyn->getGroup() : group, -1);
  } else {
    int32_t existing = 0, maximum = 0;
    if (CError* e = getPointCount(layer, group, existing, maximum))
      return ZAN_ERROR_PASS(e, getFullName());
    xv = displayToParam(0, layer, u);
    yv = displayToParam(1, layer, yUp);
    if (CUIParam* xy = r->param(kParamXY))
      mUndoGroup.addParam(xy);
    const double fresh[2] = {xv, yv};
    if (CError* e = sortSimpleXYPoints(layer, true, group, fresh))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  resyncLayer(layer);

  CPointRef made{layer, n};
  if (!listMode) {
    const double px = surface::clamp01(paramToDisplay(0, layer, xv));
    const double py = surface::clamp01(paramToDisplay(1, layer, yv));
    double best = 1e10;
    made.point = -1;
    for (int32_t i = 0; i < r->pointCount; ++i) {
      const CPointData* p = getLayerPoint(r, i);
      const double d = std::hypot(p->baseX - px, p->baseY - py);
      if (d < best) {
        best = d;
        made.point = i;
      }
    }
  }
  if (!mIsSimpleXY)
    publishReadoutBand(made);
  if (CError* e = updatePointViews())
    return ZAN_ERROR_PASS(e, getFullName());
  lastAddedPoint = made;
  return nullptr;
}

double CControlSurfaceEditing::getNeighbourBandwidth(int32_t layer, double u, double fallback)
{
  CLayerData* r = getLayer(layer);
  double f = 0.0;
  if (!r || !plainX(layer, u, f, true) || f < 1.0)
    return fallback;
  const CPointData* nearest = nullptr;
  double best = 1e10;
  for (int32_t i = 0; i < r->pointCount; ++i) {
    const CPointData* p = getLayerPoint(r, i);
    if (p->filterMode == 0)
      continue;
    const double d = std::fabs(u - p->baseX);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  double f2 = 0.0;
  if (!nearest || !plainX(layer, nearest->baseX, f2, true) || f2 < 1.0)
    return fallback;
  const double octaves = std::fabs(std::log(f2 / f)) / 0.6931471805599453;
  return octaves < 0.25 ? 0.25 : (octaves > 2.5 ? 2.5 : octaves);
}

CError* CControlSurfaceEditing::removePoint(const CPointRef& ref, bool temporary, int32_t group, bool submitUndo,
                                            const std::vector<int32_t>* groups)
{
  CLayerData* r = getLayer(ref.layer);
  if (!r || ref.point < 0)
    return nullptr;
  const std::vector<int32_t> targets = groups ? *groups : std::vector<int32_t>{group};

  if (CError* e = startPointListEdit(ref.layer))
    return ZAN_ERROR_PASS(e, getFullName());

  const bool counted = !mIsSimpleXY || (temporary && ref.layer == mSweep.tempPointLayer);
  std::vector<int32_t> counts;
  CUIParam* countParam = r->param(kParamCount);
  if (counted) {
    if (!countParam)
      return nullptr;
    for (int32_t g : targets)
      counts.push_back(surfaceRound(countParam->getValue(0, g)[0]));
  } else {
    if (ref.point == 0 || ref.point == r->pointCount - 1) {
      if (CError* e = resetPointY(ref))
        return ZAN_ERROR_PASS(e, getFullName());
      return nullptr;
    }
    for (int32_t g : targets) {
      int32_t n = 0, maximum = 0;
      if (CError* e = getPointCount(ref.layer, g, n, maximum))
        return ZAN_ERROR_PASS(e, getFullName());
      counts.push_back(n);
    }
  }

  std::vector<uint8_t> changing(targets.size(), 1);
  CUIParam* mode = r->param(kParamFilterMode);
  if (temporary && mSweep.tempPointFilterMode != -1 && ref.point < r->pointCount && mode)
    for (size_t i = 0; i < targets.size(); ++i)
      changing[i] = surfaceRound(mode->getValue(ref.point, targets[i])[0]) == mSweep.tempPointFilterMode;

  std::vector<CParamValue> kept;
  for (int32_t slot : {kParamXY, kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode, kParamPrevFilterMode,
                       kParamCount}) {
    CUIParam* p = r->param(slot);
    if (!p)
      continue;
    if (!temporary)
      mUndoGroup.addParam(p);
    for (size_t i = 0; i < targets.size(); ++i) {
      if (!changing[i])
        continue;
      const int32_t g = targets[i];
      const int32_t n = counts[i];
      if (counted && slot == kParamCount) {
        p->setValue(0, g, record(n - 1 > 0 ? n - 1 : 0));
      } else if (counted) {
        if (n >= 1)
          p->setNormValue(ref.point, g, p->getNormValue(n - 1, g));
      } else if (n >= 1) {
        kept.clear();
        for (int32_t k = 0; k < n; ++k)
          if (k != ref.point)
            kept.push_back(p->getNormValue(k, g));
        p->setNormValues(0, int32_t(kept.size()), kept.data(), true, g);
      }
    }
  }
  if (submitUndo && !temporary)
    mUndoGroup.submit(CString("Control point remove"));
  resyncLayer(ref.layer);
  return nullptr;
}

CError* CControlSurfaceEditing::sortSimpleXYPoints(int32_t layer, bool write, int32_t group, const double* newPoint)
{
  CLayerData* r = getLayer(layer);
  CUIParam* xy = r ? r->param(kParamXY) : nullptr;
  if (!mIsSimpleXY || !write || !xy)
    return nullptr;
  int32_t count = 0, maximum = 0;
  if (CError* e = getPointCount(layer, group, count, maximum))
    return ZAN_ERROR_PASS(e, getFullName());

  struct CEntry
  {
    double x;
    double y;
    int32_t previous;
  };
  std::map<int64_t, CEntry> ordered;
  auto insert = [&ordered](const CEntry& entry) {
    // Kept far inside the key's range (not a number goes first), so that
    // making a key unique never overflows.
    double scaled = entry.x * 10000.0;
    scaled = scaled > -1e15 ? (scaled < 1e15 ? scaled : 1e15) : -1e15;
    int64_t key = std::llround(scaled);
    while (ordered.count(key))
      ++key;
    ordered.emplace(key, entry);
  };
  for (int32_t i = 0; i < count; ++i) {
    CEntry e{0.0, 0.0, i};
    const CPointData* p = isPointDragMoved ? pointRecord(*r, i) : nullptr;
    if (p) {
      e.x = displayToParam(0, layer, p->liveX);
      e.y = displayToParam(1, layer, p->liveY);
    } else {
      const CParamValue v = xy->getNormValue(i, group);
      e.x = v[0];
      e.y = v[1];
    }
    insert(e);
  }
  if (newPoint) {
    insert(CEntry{newPoint[0], newPoint[1], -1});
    ++count;
  }

  std::vector<CParamValue> values;
  std::map<int32_t, int32_t> moved; // previous index -> new index
  bool changed = false;
  int32_t j = 0;
  for (const auto& item : ordered) {
    const CEntry& e = item.second;
    CParamValue v;
    v[0] = e.x;
    v[1] = e.y;
    values.push_back(v);
    CPointData* p = pointRecord(*r, j);
    p->baseX = p->liveX = paramToDisplay(0, layer, e.x);
    p->baseY = p->liveY = paramToDisplay(1, layer, e.y);
    if (e.previous != j) {
      changed = true;
      if (e.previous >= 0)
        moved[e.previous] = j;
    }
    ++j;
  }
  if (!changed)
    return nullptr;

  auto remap = [&](CPointRef& ref) {
    if (ref.layer != layer)
      return false;
    auto it = moved.find(ref.point);
    if (it == moved.end())
      return false;
    ref.point = it->second;
    return true;
  };
  // Each reference is mapped once from its old index, so a point moved
  // onto another's old index is not moved again.
  if (isPointDragActive) {
    remap(dragTargetPoint);
    remap(hoveredPoint);
  }
  for (const auto& m : moved) {
    for (CPointRef& ref : draggedPoints)
      if (ref.layer == layer && ref.point == m.first) {
        ref.point = m.second;
        break;
      }
  }
  if (mSelection) {
    std::vector<CControlSurfaceSelection::CEntry> entries = mSelection->entries();
    mSelection->clear();
    for (CControlSurfaceSelection::CEntry& e : entries) {
      remap(e.ref);
      mSelection->select(e.ref, e.isExplicit != 0);
    }
    if (mSelection->segmentPoints.size() == 2) {
      remap(mSelection->segmentPoints[0]);
      remap(mSelection->segmentPoints[1]);
      if (dragTargetSegment >= 0 && size_t(dragTargetSegment) < displaySegments.size()) {
        const CDisplaySegment& s = displaySegments[size_t(dragTargetSegment)];
        const CPointRef& a = mSelection->segmentPoints[0];
        const CPointRef& b = mSelection->segmentPoints[1];
        isDragTargetReordered = !((s.from == a && s.to == b) || (s.from == b && s.to == a));
      }
    }
  }
  xy->setNormValues(0, int32_t(values.size()), values.data(), true, group);
  return nullptr;
}

CError* CControlSurfaceEditing::resetPointY(const CPointRef& ref)
{
  CLayerData* r = getLayer(ref.layer);
  CUIParam* xy = r ? r->param(kParamXY) : nullptr;
  if (!mIsSimpleXY || !xy || !pointExists(ref))
    return nullptr;
  CPointData* p = getPointData(ref);
  p->baseY = p->liveY = surface::clamp01(paramToDisplay(1, ref.layer, xy->getDefaultNormValue(ref.point, 1)));
  markPointForWrite(ref);
  if (CError* e = flushPointWrites())
    return ZAN_ERROR_PASS(e, getFullName());
  clearSelectionPublished();
  draggedPoints.clear();
  hoveredPoint = CPointRef{};
  isPointsChanged = true;
  redraw();
  return nullptr;
}

// Bands ------------------------------------------------------------------------

CError* CControlSurfaceEditing::toggleBand(const CPointRef& ref, bool onlyOn, bool submit, bool& glued)
{
  glued = false;
  CLayerData* r = getLayer(ref.layer);
  CUIParam* mode = r ? r->param(kParamFilterMode) : nullptr;
  CUIParam* previous = r ? r->param(kParamPrevFilterMode) : nullptr;
  if (!mode || !previous || ref.point < 0)
    return nullptr;
  const int32_t k = ref.point;
  const double curValue = mode->getValue(k, -1)[0];
  const double prevValue = previous->getValue(k, -1)[0];
  mUndoGroup.addParam(mode);
  if (surfaceRound(curValue) != 0) {
    if (onlyOn)
      return nullptr;
    mUndoGroup.addParam(previous);
    previous->setValue(k, -1, record(curValue));
    mode->setValue(k, -1, record(0.0));
  } else if (surfaceRound(prevValue) != 0) {
    mode->setValue(k, -1, record(prevValue));
    if (CError* e = updateCurrentGraphPoint(true))
      return ZAN_ERROR_PASS(e, getFullName());
    glued = mIsGlued;
  } else {
    double f = 0.0;
    const CPointData* p = pointRecord(*r, k);
    const int32_t chosen = plainX(ref.layer, p->baseX, f) ? autoTypeFor(mAutoTypes, f) : 0;
    mode->setValue(k, -1, record(chosen));
    if (CError* e = updateCurrentGraphPoint(true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (submit)
    mUndoGroup.submit(CString("Filter type change"));
  CAttrList parameters;
  parameters.findOrInsert("index")->value.setInt(k);
  if (CError* e = runEventBridged(CString("band-mode-changed"), parameters, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::openFilterTypePopup(double x, double y)
{
  if (mIsSliderMode || mIsSimpleXY)
    return nullptr;
  const int32_t found = findPointAt(x, y);
  if (found < 0)
    return nullptr;
  const CPointRef band = displayPoints[size_t(found)].ref;
  const CLayerData* r = getLayer(band.layer);
  if (!r || r->filterModeValueList.isEmpty())
    return nullptr;
  if (mSelection)
    mSelection->clear();
  selectAt(false, true, true, x, y);
  isFilterTypePopupPending = true;

  CAttrList parameters;
  filterTypePopupParameters(x, y, r->filterModeValueList, parameters);
  if (CError* e = runEvent(CString("popup-toggle"), parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceEditing::filterTypePopupParameters(double x, double y, const CString& valueList,
                                                       CAttrList& parameters)
{
  const double scale = drawingScaleOf() > 0.0 ? drawingScaleOf() : 1.0;
  parameters.findOrInsert("popup-tag")->value.setString(getAttrString("popup-list-tag"));
  parameters.findOrInsert("is-manual-coords")->value.setInt(1);
  parameters.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
  parameters.findOrInsert("shift-x")->value.setDouble((areaX + x) / scale);
  parameters.findOrInsert("shift-y")->value.setDouble((areaY + y) / scale);
  parameters.findOrInsert("popup-inner-border")->value.setString(CString("LR6"));
  parameters.findOrInsert("popup-text-source")->value.setString(valueList);
  if (mSelection && mSelection->entries().size() == 1) {
    const CPointRef one = mSelection->entries()[0].ref;
    const CLayerData* owner = getLayer(one.layer);
    CUIParam* mode = owner ? owner->param(kParamFilterMode) : nullptr;
    auto* list = owner ? dynamic_cast<CValueList*>(findObject(owner->filterModeValueList)) : nullptr;
    if (mode && list)
      parameters.findOrInsert("selected-item")->value.setInt(list->fixedCount +
                                                             surfaceRound(mode->getValue(one.point, -1)[0]));
  }
}

CError* CControlSurfaceEditing::updateCurrentGraphPoint(bool force)
{
  const CPointRef ref = hoveredPoint.isValid() ? hoveredPoint : mReadoutPoint;
  int32_t value = -1;
  const CLayerData* r = getLayer(ref.layer);
  if (pointExists(ref) && r->param(kParamFilterMode)) {
    const int32_t m = surfaceRound(r->param(kParamFilterMode)->getValue(ref.point, -1)[0]);
    if (m >= 1 || force)
      value = ref.point;
  }
  if (CError* e = setAttrInt(CString("current-graph-point"), value, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
