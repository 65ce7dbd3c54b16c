#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"

namespace zan {

CControlSurfaceBase::CControlSurfaceBase() = default;
CControlSurfaceBase::~CControlSurfaceBase() = default;

void CControlSurfaceBase::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  using B = CControlSurfaceBase;
  record->attrHandlers.bind("colorized-bands-enable", &controlAttrStub<B, &B::attrColorizedBandsEnable>);
  record->attrHandlers.bind("is-band-hiding-enabled", &controlAttrStub<B, &B::attrIsBandHidingEnabled>);
  record->attrHandlers.bind("is-crosshair-shown", &controlAttrStub<B, &B::attrIsCrosshairShown>);
  record->attrHandlers.bind("is-glued-mode", &controlAttrStub<B, &B::attrIsGluedMode>);
  record->attrHandlers.bind("is-slider-mode", &controlAttrStub<B, &B::attrIsSliderMode>);
  record->attrHandlers.bind("ui-style-shadow-hidden", &controlAttrStub<B, &B::attrUiStyleShadowHidden>);
  record->attrHandlers.bind("update-fps", &controlAttrStub<B, &B::attrUpdateFps>);
}

CError* CControlSurfaceBase::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  switchSelectionSet();
  mGlobalSettings.init(this, CString("ui.global-settings"), gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  mGraph.init(this, gEmptyString, gEmptyString, nullptr, CString("graph"));
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  mColorSwatch.init(this, gEmptyString, gEmptyString, nullptr, CString("color-swatch"));
  mColorSwatch.required = 1;
  mPalette.init(this, CString("ui.palette"), gEmptyString, nullptr, gEmptyString);
  if (CAudioInterfaceClient* client = mInterfaceClient.find())
    mUndoGroup.init(client);

  CStringArray rulers;
  getAttrString("ruler").split(rulers, ' ', true, true);
  for (int32_t i = 0; i < rulers.count(); ++i)
    mRulerTargets.push_back(rulers[i]);

  mIsSimpleXY = getAttrBool("is-simple-xy-param-mode");
  mIsSimpleXYIgnoreMinMax = getAttrBool("is-simple-xy-ignore-minmax");
  mIsFreehandModeAllowed = mIsSimpleXY || getAttrBool("is-freehand-mode-allowed");
  mIsSnapAddBand = getAttrBool("is-snap-add-band");
  mIsSnapAddBandToCurrent = getAttrBool("is-snap-add-band-to-current");
  isPointsChanged = true;

  // The cursor read-out's fixed options, whatever the definition said.
  if (CError* e = setAttribute(CString("curpos-active-color"), CString("Default"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttribute(CString("curpos-alignment"), CString("bottom"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrInt(CString("curpos-band-sel"), -1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum", "curpos-hide-values", "curpos-hide-td-values"})
    if (CError* e = setAttrInt(CString(name), 1, true))
      return ZAN_ERROR_PASS(e, getFullName());

  if (CViewColors* record = colors()) {
    // Slots 3 and 6 name the palette colours the attributes give, else the
    // painting's defaults; an empty name would resolve to no colour at all.
    const auto named = [this](const char* attribute, const char* fallback) {
      const CString& name = getAttrString(attribute);
      return name.isEmpty() ? CString(fallback) : name;
    };
    const CString names[7] = {CString("/CSSelectBG"),
                              CString("/CSSelectLine"),
                              CString("/CSSegment"),
                              named("segment-underlay-color", "/CSSegmentUnderlay"),
                              CString("/CrosshairLine"),
                              CString("/GraphCurrentLines"),
                              named("colorized-bands-color-modifier", "/CSPointMod")};
    for (int32_t i = 0; i < 7; ++i)
      record->setSlotName(i, names[i]);
  }

  parseAutoTypes(getAttrString("add-band-auto-types"), mAutoTypes);
  mSpectrumContainer.init(this, gEmptyString, gEmptyString, nullptr, CString("spectrum-container"));
  return nullptr;
}

CError* CControlSurfaceBase::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged(CString("control-surface-ready"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged(CString("colorized-bands-enable-changed"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Attributes -------------------------------------------------------------------

CError* CControlSurfaceBase::attrColorizedBandsEnable(CAttrValue& value)
{
  // Band colours mean nothing to free x/y points: the flag only ever clears there.
  const bool simpleXY = isSimpleXYMode();
  const bool on = !simpleXY && value.getBool();
  if (on == mIsColorizedBands)
    return nullptr;
  mIsColorizedBands = on;
  if (!simpleXY)
    if (CError* e = requestExportedReadoutsUpdate())
      return ZAN_ERROR_PASS(e, getFullName());
  if (initState >= 3)
    if (CError* e = runEventBridged(CString("colorized-bands-enable-changed"), false))
      return ZAN_ERROR_PASS(e, getFullName());
  redraw();
  return nullptr;
}

CError* CControlSurfaceBase::attrIsBandHidingEnabled(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on != mIsBandHidingEnabled) {
    mIsBandHidingEnabled = on;
    redraw();
  }
  return nullptr;
}

CError* CControlSurfaceBase::attrIsCrosshairShown(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on != mIsCrosshairShown) {
    mIsCrosshairShown = on;
    redraw();
  }
  return nullptr;
}

CError* CControlSurfaceBase::attrIsGluedMode(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on == mIsGluedMode)
    return nullptr;
  mIsGluedMode = on;
  if (!on)
    mIsGlued = false;
  relayout();
  return nullptr;
}

CError* CControlSurfaceBase::attrIsSliderMode(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on == mIsSliderMode)
    return nullptr;
  mIsSliderMode = on;
  isGeometryPending = true;
  relayout();
  return nullptr;
}

CError* CControlSurfaceBase::attrUiStyleShadowHidden(CAttrValue& value)
{
  mIsShadowHidden = value.getBool();
  redraw();
  return nullptr;
}

CError* CControlSurfaceBase::attrUpdateFps(CAttrValue& value)
{
  mUpdateFps = value.getString().toInt(0);
  CObject* timer = mUpdateTimer.find();
  if (mUpdateFps > 0 && timer) {
    if (CError* e = timer->setAttrInt(CString("fps"), mUpdateFps, true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (mUpdateFps > 0) {
    CAttrList attributes;
    attributes.findOrInsert("fps")->value.setInt(mUpdateFps);
    if (CError* e = createChild(timer, getAttrString("timer-tag"), CString("update-timer"), false, nullptr, &attributes))
      return ZAN_ERROR_PASS(e, getFullName());
    // Subscribed to only while a button is held.
    mUpdateTimer.init(this, timer->getFullName(), gEmptyString, nullptr, gEmptyString);
    return nullptr;
  }
  if (timer) {
    mUpdateTimer.unlistenAll();
    CObject::destroyObject(timer);
  }
  return nullptr;
}

void CControlSurfaceBase::relayout()
{
  if (CViewArea* a = area())
    a->requestRedraw();
}

void CControlSurfaceBase::redraw()
{
  if (area())
    invalidate();
}

CControlSurfaceGraph* CControlSurfaceBase::graph()
{
  return dynamic_cast<CControlSurfaceGraph*>(mGraph.find());
}

CControlSurfaceSpectra* CControlSurfaceBase::spectra()
{
  return dynamic_cast<CControlSurfaceSpectra*>(mSpectrumContainer.find());
}

// What other views ask -------------------------------------------------------------

bool CControlSurfaceBase::isPointSelected(CUIParam* param, int32_t point)
{
  if (!mSelection || mSelection->isEmpty())
    return true;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData& layer = *mLayers[size_t(i)];
    if (param && (layer.param(kParamXY) == param || layer.param(kParamY) == param))
      return mSelection->contains(CPointRef{i, point});
  }
  return false;
}

bool CControlSurfaceBase::isColorizedBands()
{
  return mIsColorizedBands && !mIsSimpleXY;
}

double CControlSurfaceBase::getBandHue(int32_t point)
{
  CLayerData* layer = getLayer(mCurrentLayer);
  if (!layer || point < 0 || size_t(point) >= layer->points.size() || !layer->points[size_t(point)])
    return 0.0;
  const double x = layer->points[size_t(point)]->baseX;
  return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

bool CControlSurfaceBase::updateActiveBands(int32_t point, CArray<int32_t>& list, CArray<int32_t>& previous)
{
  if (!mSelection)
    return false;
  CArray<int32_t> fresh;
  bool hasPoint = false;
  CLayerData* layer = getLayer(mCurrentLayer);
  for (const CControlSurfaceSelection::CEntry& e : mSelection->entries()) {
    if (e.ref.layer != mCurrentLayer)
      continue;
    if (layer && layer->param(kParamFilterMode) && layer->param(kParamFilterMode)->getValue(e.ref.point, -1)[0] == 0.0)
      continue;
    fresh.add(e.ref.point);
    if (e.ref.point == point)
      hasPoint = true;
  }
  if (point >= 0 && !hasPoint)
    fresh.add(point);
  if (fresh.count() == list.count()) {
    bool same = true;
    for (int32_t i = 0; i < fresh.count() && same; ++i)
      same = fresh[i] == list[i];
    if (same)
      return false;
  }
  previous = list;
  list = fresh;
  return true;
}

CError* CControlSurfaceBase::onGraphChanged()
{
  if (CError* e = updateGluedPoints())
    return ZAN_ERROR_PASS(e, getFullName());
  updateSnapPoint();
  return nullptr;
}

// Layers ---------------------------------------------------------------------------

int32_t CControlSurfaceBase::addLayer(const CString& name)
{
  mLayers.push_back(std::make_unique<CLayerData>());
  mLayers.back()->name = name;
  return int32_t(mLayers.size()) - 1;
}

CControlSurfaceStructs::CLayerData* CControlSurfaceBase::getLayer(int32_t layer) const
{
  if (layer < 0 || size_t(layer) >= mLayers.size())
    return nullptr;
  return mLayers[size_t(layer)].get();
}

int32_t CControlSurfaceBase::findLayer(const CString& name) const
{
  for (size_t i = 0; i < mLayers.size(); ++i)
    if (mLayers[i]->name == name)
      return int32_t(i);
  return -1;
}

CControlSurfaceStructs::CPointData* CControlSurfaceBase::pointRecord(CLayerData& layer, int32_t point)
{
  if (point < 0)
    return nullptr;
  if (size_t(point) >= layer.points.size())
    layer.points.resize(size_t(point) + 1);
  std::unique_ptr<CPointData>& slot = layer.points[size_t(point)];
  if (!slot)
    slot = std::make_unique<CPointData>(layer.defaultPoint);
  return slot.get();
}

CControlSurfaceStructs::CPointData* CControlSurfaceBase::getLayerPoint(CLayerData* layer, int32_t point)
{
  if (!layer || point < 0 || point >= layer->pointCount)
    return nullptr;
  return pointRecord(*layer, point);
}

CControlSurfaceStructs::CPointData* CControlSurfaceBase::getPointData(const CPointRef& ref)
{
  return getLayerPoint(getLayer(ref.layer), ref.point);
}

bool CControlSurfaceBase::pointExists(const CPointRef& ref) const
{
  const CLayerData* layer = getLayer(ref.layer);
  return layer && ref.point >= 0 && ref.point < layer->pointCount;
}

void CControlSurfaceBase::setLayerColorSwatch(int32_t layer, CObject* swatch)
{
  CLayerData* r = getLayer(layer);
  if (!r || !swatch)
    return;
  if (r->colorSwatch.owner && static_cast<CObject*>(r->colorSwatch.find()) == swatch)
    return;
  r->colorSwatch.init(this, swatch->getFullName(), gEmptyString, nullptr, gEmptyString);
  r->colorSwatch.required = 1;
  r->isColorSwatchSet = 1;
  redraw();
}

void CControlSurfaceBase::setLayerFreeformDistanceThreshold(int32_t layer, double v)
{
  if (CLayerData* r = getLayer(layer))
    r->freeformDistanceThreshold = v;
}

void CControlSurfaceBase::setLayerFreeformPointCount(int32_t layer, int32_t v)
{
  if (CLayerData* r = getLayer(layer))
    r->freeformPointCount = v;
}

void CControlSurfaceBase::setLayerDragSegments(int32_t layer, bool v)
{
  CLayerData* r = getLayer(layer);
  if (r && r->isDragSegments != v) {
    r->isDragSegments = v;
    redraw();
  }
}

void CControlSurfaceBase::setLayerEditable(int32_t layer, bool v)
{
  CLayerData* r = getLayer(layer);
  if (r && r->isEditable != v) {
    r->isEditable = v;
    redraw();
  }
}

void CControlSurfaceBase::setLayerSorted(int32_t layer, bool v)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  const bool turnedOn = v && !r->isSorted;
  r->isSorted = v;
  if (turnedOn)
    rebuildSortedOrder(layer);
}

void CControlSurfaceBase::setLayerVertical(int32_t layer, bool v)
{
  CLayerData* r = getLayer(layer);
  if (!r)
    return;
  const bool changed = r->isVertical != v;
  r->isVertical = v;
  if (changed && r->isSorted)
    rebuildSortedOrder(layer);
}

void CControlSurfaceBase::setLayerVisible(int32_t layer, bool v)
{
  CLayerData* r = getLayer(layer);
  if (r && r->isVisible != v) {
    r->isVisible = v;
    redraw();
  }
}

void CControlSurfaceBase::setLayerLinkedLayer(int32_t layer, const CString& name)
{
  if (CLayerData* r = getLayer(layer))
    r->linkedLayer = name;
}

void CControlSurfaceBase::setLayerMinDistance(int32_t layer, double v)
{
  if (CLayerData* r = getLayer(layer))
    r->minDistance = v;
}

void CControlSurfaceBase::setLayerFilterModeValueList(int32_t layer, const CString& fullName)
{
  if (CLayerData* r = getLayer(layer))
    r->filterModeValueList = fullName;
}

void CControlSurfaceBase::setLayerRange(int32_t layer, int32_t axis, CObject* range)
{
  CLayerData* r = getLayer(layer);
  if (!r || !range || axis < 0 || axis > 2)
    return;
  CTarget<CMinMax*>& target = axis == 0 ? r->rangeX : (axis == 1 ? r->rangeY : r->rangeYAlt);
  target.init(this, range->getFullName(), gEmptyString, nullptr, gEmptyString);
  if (axis == 2)
    target.required = 1;
  else
    target.listen(CString("min-max-update"), CString("min-max-update"));
  redraw();
}

void CControlSurfaceBase::setLayerParam(int32_t layer, int32_t slot, CUIParam* param)
{
  CLayerData* r = getLayer(layer);
  if (r && slot >= 0 && slot < kParamSlotCount)
    r->params[slot] = param;
}

// Selection --------------------------------------------------------------------

void CControlSurfaceBase::switchSelectionSet()
{
  if (mSelection && mSelection->key() == mPendingKey)
    return;
  CControlSurfaceSelection* found = nullptr;
  for (const auto& s : mSelections)
    if (s->key() == mPendingKey)
      found = s.get();
  if (!found) {
    mSelections.push_back(std::make_unique<CControlSurfaceSelection>(mPendingKey));
    found = mSelections.back().get();
  }
  CControlSurfaceSelection* old = mSelection;
  mSelection = found;
  auto exists = [this](const CPointRef& ref) { return pointExists(ref); };
  if (!old || mLayers.empty()) {
    mSelection->dropMissing(exists);
    return;
  }
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CUIParam* sel = mLayers[size_t(i)]->param(kParamSel);
    if (!sel || !sel->isActive() || !sel->getBridge() || !sel->getBridge()->isSingleGroup())
      continue;
    mSelection->removeLayer(i);
    for (const CControlSurfaceSelection::CEntry& e : old->entries())
      if (e.ref.layer == i && e.isExplicit)
        mSelection->select(e.ref, true);
  }
  mSelection->dropMissing(exists);
}

CError* CControlSurfaceBase::setReadoutPoint(const CPointRef& ref)
{
  mReadoutPoint = ref;
  mPendingReadoutPoint = CPointRef();
  isPointsChanged = true;
  if (CError* e = requestExportedReadoutsUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceBase::prepareModel()
{
  switchSelectionSet();
  if (mPendingReadoutPoint.isValid())
    CError::printAndDestroy(setReadoutPoint(mPendingReadoutPoint));
  isPointsChanged = false;
  if (isGeometryPending)
    CError::printAndDestroy(updatePointViews());
  CError::printAndDestroy(updateLevelDeltaReadout());
}

void CControlSurfaceBase::clearSelection()
{
  if (mSelection)
    mSelection->clear();
  CError::printAndDestroy(setReadoutPoint(CPointRef()));
}

} // namespace zan
