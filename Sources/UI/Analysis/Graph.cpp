#include "Sources/UI/Analysis/Graph.h"

#include "Sources/UI/Analysis/FilterResponse.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceExtern.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

template <CError* (CGraph::*Handler)(CAttrValue&)>
CError* graphAttrHandler(CObject* object, CAttrValue& value)
{
  return (static_cast<CGraph*>(object)->*Handler)(value);
}

template <CError* (CGraph::*Handler)()>
CError* graphPlainHandler(CObject* object)
{
  return (static_cast<CGraph*>(object)->*Handler)();
}

// The palette colour names of the six colour slots, by slot.
const char* const kSlotAttributes[] = {"current-color",  "current-alt-color", "summary-color",
                                       "summary-alt-color", "weighted-color",  "line-color"};

} // namespace

CGraph::CGraph() = default;

CGraph::~CGraph() = default;

CObject* CGraph::createObject()
{
  return createInPool<CGraph>();
}

void CGraph::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("alt-current-graph", &graphAttrHandler<&CGraph::setAltCurrentGraph>);
  attrs.bind("alt-current-active", &graphAttrHandler<&CGraph::setAltCurrentActive>);
  attrs.bind("current-graph", &graphAttrHandler<&CGraph::attrCurrentGraph>);
  attrs.bind("is-stacked-fills", &graphAttrHandler<&CGraph::setStackedFills>);
  attrs.bind("is-all-bands-shown", &graphAttrHandler<&CGraph::setAllBandsShown>);
  // The names the surface's sweep sets.
  attrs.bind("is-sum-ignores-current-graph", &graphAttrHandler<&CGraph::setSummaryWithoutLast>);
  attrs.bind("alt-summary-active", &graphAttrHandler<&CGraph::setAltSummaryActive>);
  attrs.bind("is-sweep-mode", &graphAttrHandler<&CGraph::setCurrentIsLast>);
  CEventMap& events = record->events;
  events.bindWithParams("band-mode-changed", [](CObject* object, CAttrList& parameters) -> CError* {
    return static_cast<CGraph*>(object)->onBandModeChanged(parameters);
  });
  events.bindPlain("colorized-bands-enable-changed", &graphPlainHandler<&CGraph::onColorizedBandsEnableChanged>);
  events.bindPlain("fade-timer", &graphPlainHandler<&CGraph::onFadeTimer>);
  events.bindPlain("filter-response-change", &graphPlainHandler<&CGraph::onFilterResponseChange>);
  events.bindPlain("group-change", &graphPlainHandler<&CGraph::onGroupChange>);
  events.bindPlain("min-max-freq-update", &graphPlainHandler<&CGraph::onMinMaxFreqUpdate>);
  events.bindPlain("min-max-gain-update", &graphPlainHandler<&CGraph::onMinMaxGainUpdate>);
}

double CGraph::now() const
{
  const CWindowSharedData* shared = sharedData();
  return shared ? shared->frameTime : 0.0;
}

CError* CGraph::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mControlSurface.init(this, gEmptyString, gEmptyString, nullptr, "control-surface");
  mControlSurface.listen("band-mode-changed", "band-mode-changed");
  mControlSurface.listen("colorized-bands-enable-changed", "colorized-bands-enable-changed");

  mCurrentPen = getAttrDouble("brush-size-current");
  mSummaryPen = getAttrDouble("brush-size-summary");
  mWeightedPen = getAttrDouble("brush-size-weighted");
  mFillOpacity = getAttrDouble("colorized-bands-opacity");
  mFillDamping = getAttrDouble("colorized-bands-opacity-damping");
  const CString& modifier = getAttrString("colorized-bands-color-modifier");
  CViewColors* record = colors();
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  mColorModifier = palette && !modifier.isEmpty() ? palette->getColor(modifier, 0.0) : nullptr;

  mFadeStart = now();
  mGroupChangeTime = mFadeStart;
  mFadeTime = getAttrDouble("fade-time");
  mUseWeights = getAttrBool("is-use-weights");

  if (CError* e = findObjectByAttr(mGroupSelector, CString("group-selector"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  listenObject(mGroupSelector->getFullName(), "group-change", "group-change");

  mResponse.init(this, gEmptyString, gEmptyString, nullptr, "filter-response");
  mResponse.required = 1;
  mAltCurrentResponse.init(this, gEmptyString, gEmptyString, nullptr, "filter-response-alt-current");
  mAltSummaryResponse.init(this, gEmptyString, gEmptyString, nullptr, "filter-response-alt-summary");
  mZeroLevelRuler.init(this, gEmptyString, gEmptyString, nullptr, "zero-level-ruler");

  mEmptyResponseShown = getAttrBool("is-empty-filter-response-shown");
  if (record && !isColorShared()) {
    for (int32_t slot = 0; slot <= kLineColor; ++slot) {
      const CString& name = getAttrString(kSlotAttributes[slot]);
      record->setSlotName(slot, name);
    }
  }
  return nullptr;
}

CError* CGraph::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mFadeTimer.init(this, gEmptyString, gEmptyString, nullptr, "fade-timer");
  mFadeTimer.required = 1;
  mFadeTimer.listen("tick", "fade-timer");
  mFreqRange.init(this, gEmptyString, gEmptyString, nullptr, "min-max-freq");
  mFreqRange.required = 1;
  mFreqRange.listen("min-max-update", "min-max-freq-update");
  mGainRange.init(this, gEmptyString, gEmptyString, nullptr, "min-max-gain");
  mGainRange.required = 1;
  mGainRange.listen("min-max-update", "min-max-gain-update");
  mResponse.listen("update", "filter-response-change");
  mAltCurrentResponse.listen("update", "filter-response-change");
  mAltSummaryResponse.listen("update", "filter-response-change");
  return nullptr;
}

void CGraph::detach()
{
  for (CTargetBase* target : {static_cast<CTargetBase*>(&mControlSurface), static_cast<CTargetBase*>(&mResponse),
                              static_cast<CTargetBase*>(&mAltCurrentResponse),
                              static_cast<CTargetBase*>(&mAltSummaryResponse),
                              static_cast<CTargetBase*>(&mZeroLevelRuler), static_cast<CTargetBase*>(&mFadeTimer),
                              static_cast<CTargetBase*>(&mFreqRange), static_cast<CTargetBase*>(&mGainRange)})
    target->unlistenAll();
  CView::detach();
}

CError* CGraph::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  mFrequencyDirty = true;
  return nullptr;
}

void CGraph::requestRebuild()
{
  mCurvesDirty = true;
  invalidate();
}

// Attribute handlers ------------------------------------------------------------------

CError* CGraph::setIntState(int32_t& field, CAttrValue& value)
{
  const int32_t v = value.getInt();
  if (v != field) {
    field = v;
    requestRebuild();
  }
  return nullptr;
}

CError* CGraph::setBoolState(bool& field, CAttrValue& value)
{
  const bool v = value.getBool();
  if (v != field) {
    field = v;
    requestRebuild();
  }
  return nullptr;
}

CError* CGraph::setAltCurrentGraph(CAttrValue& value)
{
  return setIntState(mAltCurrentIndex, value);
}

CError* CGraph::setAltCurrentActive(CAttrValue& value)
{
  return setIntState(mAltCurrentActive, value);
}

CError* CGraph::attrCurrentGraph(CAttrValue& value)
{
  setCurrentGraph(value.getInt());
  if (mSummaryWithoutLast) {
    mRecomputeDirty = true;
    requestRebuild();
  }
  return nullptr;
}

CError* CGraph::setStackedFills(CAttrValue& value)
{
  return setBoolState(mStackedFills, value);
}

CError* CGraph::setAllBandsShown(CAttrValue& value)
{
  return setBoolState(mAllBandsShown, value);
}

CError* CGraph::setSummaryWithoutLast(CAttrValue& value)
{
  const bool v = value.getBool();
  if (v != mSummaryWithoutLast) {
    mSummaryWithoutLast = v;
    mRecomputeDirty = true;
    requestRebuild();
  }
  return nullptr;
}

CError* CGraph::setAltSummaryActive(CAttrValue& value)
{
  return setIntState(mAltSummaryActive, value);
}

CError* CGraph::setCurrentIsLast(CAttrValue& value)
{
  const bool v = value.getBool();
  if (v != mCurrentIsLast) {
    mCurrentIsLast = v;
    requestRebuild();
    setCurrentGraph(getAttrInt("current-graph"));
  }
  return nullptr;
}

// Events ------------------------------------------------------------------------------

CError* CGraph::onBandModeChanged(CAttrList& parameters)
{
  const auto* entry = parameters.find("index");
  const int32_t band = entry ? const_cast<CAttrValue&>(entry->value).getInt() : 0;
  CFilterResponse* response = mResponse.find();
  if (CFilterCurve* curve = response && band >= 0 ? response->getCurve(band) : nullptr) {
    curve->activityTime = response->frameTime();
    curve->weight = 1.0;
    curve->isWeightDirty = 1;
  }
  return nullptr;
}

CError* CGraph::onColorizedBandsEnableChanged()
{
  setCurrentGraph(getAttrInt("current-graph"));
  return nullptr;
}

CError* CGraph::onFadeTimer()
{
  if (!mFading)
    return nullptr;
  const double elapsed = now() - mFadeStart;
  mFadeFactor = mFadeTime == 0.0 ? 1.0 : std::min(std::max(elapsed / mFadeTime, 0.0), 1.0);
  if (mFadeTime == 0.0 || elapsed > mFadeTime) {
    mFadeFactor = 1.0;
    mFading = false;
    mPreviousGraph = -1;
    mPreviousList.clear();
  }
  invalidate();
  return nullptr;
}

CError* CGraph::onFilterResponseChange()
{
  requestRebuild();
  return nullptr;
}

CError* CGraph::onGroupChange()
{
  mCurrentGraph = -1;
  mPreviousGraph = -1;
  mCurrentList.clear();
  mPreviousList.clear();
  mGroupChangeTime = now();
  setCurrentGraph(getAttrInt("current-graph"));
  return nullptr;
}

CError* CGraph::onMinMaxFreqUpdate()
{
  mFrequencyDirty = true;
  invalidate();
  return nullptr;
}

CError* CGraph::onMinMaxGainUpdate()
{
  requestRebuild();
  return nullptr;
}

// Current graph and cross-fade ---------------------------------------------------------

void CGraph::setCurrentGraph(int32_t k)
{
  if (mCurrentIsLast) {
    CFilterResponse* response = mResponse.find();
    k = (response ? response->getFilterCount() : 0) - 1;
  }
  if (k != mCurrentGraph) {
    mPreviousGraph = mCurrentGraph;
    mCurrentGraph = k;
  }
  CControlSurfaceExtern* surface = mControlSurface.find();
  if (surface && surface->isColorizedBands()) {
    if (!surface->updateActiveBands(mCurrentGraph, mCurrentList, mPreviousList))
      return;
  } else {
    if (mCurrentList.count() == 1 && mCurrentList[0] == mCurrentGraph)
      return;
    mPreviousList = mCurrentList;
    mCurrentList.clear();
    mCurrentList.add(mCurrentGraph);
  }
  requestRebuild();
  mFadeStart = now();
  if (mFadeStart - mGroupChangeTime < kGroupChangeWindow) {
    mFadeFactor = 1.0;
    mFading = false;
  } else {
    mFadeFactor = 0.0;
    mFading = true;
  }
}

} // namespace zan
