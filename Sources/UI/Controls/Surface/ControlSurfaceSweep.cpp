/*
 * Runs a temporary sweep on the surface. initSweep must run first: it binds the surface and reads
 * the temp-point attributes, and every other call does nothing while no surface is bound.
 * startSweep adds one point per target group and records them in copyTable keyed by group. It also
 * swaps the unit label titles and sets the graph flags. endSweep undoes all of this from copyTable
 * and the saved titles and layer. isSweeping is simply whether copyTable holds any entry.
 */
#include "Sources/UI/Controls/Surface/ControlSurfaceSweep.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>
#include <utility>

namespace zan {

namespace {

void appendOnce(std::vector<int32_t>& list, int32_t value)
{
  // Linear search; this keeps each group at most once while preserving insertion order.
  if (std::find(list.begin(), list.end(), value) == list.end())
    list.push_back(value);
}

} // namespace

void CControlSurfaceSweep::initSweep(CControlSurfaceEditing* owner)
{
  mSurface = owner;
  if (!owner)
    return;
  // The groups list is bound only when a filter mode is given. Without one, readTempPointGroups
  // yields just the current layer's group.
  tempPointFilterMode = owner->attributes.find("temp-point-filter-mode") ? owner->getAttrInt("temp-point-filter-mode")
                                                                          : -1;
  if (tempPointFilterMode != -1) {
    groupsList.init(owner, gEmptyString, gEmptyString, nullptr, CString("temp-point-audio-groups"));
    isGroupsListSet = true;
  }
  // An unknown layer name leaves tempPointLayer at its previous value, 0 by default.
  const int32_t layer = owner->findLayer(owner->getAttrString("temp-point-layer-name"));
  if (layer >= 0)
    tempPointLayer = layer;
}

void CControlSurfaceSweep::readTempPointGroups()
{
  tempPointGroups.clear();
  if (!mSurface)
    return;
  const CControlSurfaceStructs::CLayerData* r = mSurface->getLayer(mSurface->currentLayer());
  CUIParam* count = r ? r->param(CControlSurfaceStructs::kParamCount) : nullptr;
  // Groups the parameter does not have are skipped: a write there would
  // reach no band.
  const int32_t groups =
      count && count->getBridge() ? count->getBridge()->getMirror().getGroupCount() : 0;
  if (CValueList* list = isGroupsListSet ? groupsList.find() : nullptr)
    for (int32_t i = 0; i < list->items.count(); ++i) {
      const CString& item = list->items[i];
      const int32_t at = item.findLast(CString(";"));
      if (at < 0)
        continue;
      bool ok = false;
      // An item such as "Low;3" gives 1-based group 3, stored as index 2. Items with no ";", a
      // non-number, or a number outside 1..groups are skipped.
      const int32_t n = item.substr(at + 1).toInt(0, &ok);
      if (ok && n >= 1 && n <= groups)
        appendOnce(tempPointGroups, n - 1);
    }
  // The current layer's group is appended last, and only if the list did not already contain it.
  if (r && r->param(CControlSurfaceStructs::kParamCount))
    appendOnce(tempPointGroups, r->param(CControlSurfaceStructs::kParamCount)->getGroup());
}

CError* CControlSurfaceSweep::startSweep(double x, double y)
{
  if (!mSurface)
    return nullptr;
  CControlSurfaceEditing& s = *mSurface;
  // In simple-XY mode the sweep runs on the temp-point layer. The previous layer is saved so
  // endSweep can restore it.
  if (s.isSimpleXY()) {
    savedLayer = s.currentLayer();
    s.setCurrentLayer(tempPointLayer);
  }
  copyTable.clear();
  sweptPoint = CPointRef{};
  readTempPointGroups();
  const int32_t layer = s.currentLayer();
  const int32_t current = s.getLayerGroup(layer);
  // Points in other groups are added first. The current group's point is added in the second loop,
  // so it is the one that gets selected as sweptPoint.
  for (int32_t g : tempPointGroups) {
    if (g == current)
      continue;
    if (CError* e = s.addPoint(layer, true, g, x, y))
      return ZAN_ERROR_PASS(e, s.getFullName());
    // Only valid additions are recorded. If no point is added at all, copyTable stays empty and
    // isSweeping reports false.
    if (s.lastAddedPoint.isValid())
      copyTable[g] = s.lastAddedPoint;
  }
  for (int32_t g : tempPointGroups) {
    if (g != current)
      continue;
    if (CError* e = s.addPoint(layer, true, g, x, y))
      return ZAN_ERROR_PASS(e, s.getFullName());
    if (s.lastAddedPoint.isValid()) {
      copyTable[g] = s.lastAddedPoint;
      sweptPoint = s.lastAddedPoint;
      s.clearSelectionPublished();
      s.selectPoint(sweptPoint, true);
    }
  }
  // save = true stores the current titles, which endSweep writes back.
  if (CError* e = setLabelTitles(CString("Hz"), CString("dB"), true))
    return ZAN_ERROR_PASS(e, s.getFullName());
  if (CError* e = setGraphFlags(1))
    return ZAN_ERROR_PASS(e, s.getFullName());
  return nullptr;
}

CError* CControlSurfaceSweep::endSweep()
{
  if (!mSurface)
    return nullptr;
  CControlSurfaceEditing& s = *mSurface;
  std::vector<std::pair<CPointRef, std::vector<int32_t>>> removals;
  // Several groups may map to the same point ref. Removals are grouped by ref, so each point is
  // removed once, together with the list of all groups that held it.
  for (const auto& entry : copyTable) {
    const CPointRef& r = entry.second;
    const CControlSurfaceStructs::CLayerData* layer = s.getLayer(r.layer);
    if (!layer)
      continue;
    // The swept point's bandwidth is read here, before its removal, so it outlives the sweep.
    if (r == sweptPoint)
      if (CUIParam* bw = layer->param(CControlSurfaceStructs::kParamBW))
        rememberedBandwidth = bw->getValue(r.point, -1)[0];
    auto found = std::find_if(removals.begin(), removals.end(), [&r](const auto& x) { return x.first == r; });
    if (found == removals.end()) {
      removals.emplace_back(r, std::vector<int32_t>());
      found = removals.end() - 1;
    }
    found->second.push_back(entry.first);
  }
  // Everything is put back whatever fails on the way; the first failure is
  // the one reported.
  CError* first = nullptr;
  auto keep = [&first](CError* e) {
    if (!e)
      return;
    if (first)
      CError::printAndDestroy(e);
    else
      first = e;
  };
  for (const auto& removal : removals)
    keep(s.removePoint(removal.first, true, -1, true, &removal.second));
  copyTable.clear();
  sweptPoint = CPointRef{};
  keep(setLabelTitles(savedTitleX, savedTitleY, false));
  // savedLayer is set only by a simple-XY start, so other modes leave the current layer untouched.
  if (s.isSimpleXY() && savedLayer >= 0) {
    s.setCurrentLayer(savedLayer);
    savedLayer = -1;
  }
  keep(setGraphFlags(0));
  return first ? ZAN_ERROR_PASS(first, s.getFullName()) : nullptr;
}

CError* CControlSurfaceSweep::setLabelTitles(const CString& x, const CString& y, bool save)
{
  // Both labels are looked up before anything changes. A failed lookup therefore returns without
  // altering either title.
  CObject* labels[2] = {nullptr, nullptr};
  const char* names[2] = {"label-units-x", "label-units-y"};
  for (int32_t i = 0; i < 2; ++i)
    if (CError* e = mSurface->findObjectByAttr(labels[i], CString(names[i]), true))
      return ZAN_ERROR_PASS(e, mSurface->getFullName());
  if (save) {
    savedTitleX = labels[0]->getAttrString("title");
    savedTitleY = labels[1]->getAttrString("title");
  }
  if (CError* e = labels[0]->setAttribute(CString("title"), x, true))
    return ZAN_ERROR_PASS(e, mSurface->getFullName());
  if (CError* e = labels[1]->setAttribute(CString("title"), y, true))
    return ZAN_ERROR_PASS(e, mSurface->getFullName());
  return nullptr;
}

CError* CControlSurfaceSweep::setGraphFlags(int32_t on)
{
  // A surface without a graph has nothing to flag, and this is not an error.
  CObject* graph = mSurface->graphObject();
  if (!graph)
    return nullptr;
  if (CError* e = graph->setAttrInt(CString("is-sum-ignores-current-graph"), on, true))
    return ZAN_ERROR_PASS(e, mSurface->getFullName());
  // The sweep-mode flag is set only in simple-XY mode. The sum flag is always set.
  if (mSurface->isSimpleXY())
    if (CError* e = graph->setAttrInt(CString("is-sweep-mode"), on, true))
      return ZAN_ERROR_PASS(e, mSurface->getFullName());
  return nullptr;
}

} // namespace zan
