#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"

namespace zan {

namespace {

using CStructs = CControlSurfaceStructs;

// A bool attribute as the definition data gives it: true or false, nothing
// for any other text.
bool readBool(CAttrValue& value, bool& out)
{
  bool ok = false;
  const bool b = value.getString().toBool(false, &ok);
  if (ok)
    out = b;
  return ok;
}

} // namespace

CObject* CControlSurfaceLayer::createObject()
{
  return createInPool<CControlSurfaceLayer>();
}

void CControlSurfaceLayer::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  using L = CControlSurfaceLayer;
  record->attrHandlers.bind("base-point-num", &controlAttrStub<L, &L::attrBasePointNum>);
  record->attrHandlers.bind("color", &controlAttrStub<L, &L::attrColor>);
  record->attrHandlers.bind("color-swatch", &controlAttrStub<L, &L::attrColorSwatch>);
  record->attrHandlers.bind("freeform-drawing-distance-threshold",
                            &controlAttrStub<L, &L::attrFreeformDrawingDistanceThreshold>);
  record->attrHandlers.bind("freeform-drawing-point-count", &controlAttrStub<L, &L::attrFreeformDrawingPointCount>);
  record->attrHandlers.bind("is-balanced", &controlAttrStub<L, &L::attrIsBalanced>);
  record->attrHandlers.bind("is-drag-segments", &controlAttrStub<L, &L::attrIsDragSegments>);
  record->attrHandlers.bind("is-editable", &controlAttrStub<L, &L::attrIsEditable>);
  record->attrHandlers.bind("is-fixed-x", &controlAttrStub<L, &L::attrIsFixedX>);
  record->attrHandlers.bind("is-fixed-y", &controlAttrStub<L, &L::attrIsFixedY>);
  record->attrHandlers.bind("is-sorted", &controlAttrStub<L, &L::attrIsSorted>);
  record->attrHandlers.bind("is-vertical", &controlAttrStub<L, &L::attrIsVertical>);
  record->attrHandlers.bind("is-hidden", &controlAttrStub<L, &L::attrIsHidden>);
  record->attrHandlers.bind("linked-layer", &controlAttrStub<L, &L::attrLinkedLayer>);
  record->attrHandlers.bind("kind", &controlAttrStub<L, &L::attrKind>);
  record->attrHandlers.bind("min-distance", &controlAttrStub<L, &L::attrMinDistance>);
  record->attrHandlers.bind("min-max-x", &controlAttrStub<L, &L::attrMinMaxX>);
  record->attrHandlers.bind("min-max-y", &controlAttrStub<L, &L::attrMinMaxY>);
  record->attrHandlers.bind("min-max-y-alt", &controlAttrStub<L, &L::attrMinMaxYAlt>);
}

CError* CControlSurfaceLayer::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  CControlSurfaceBase* surface = nullptr;
  if (CError* e = findObjectChecked(surface, CString("^")))
    return ZAN_ERROR_PASS(e, getFullName());
  mSurface = surface;
  mLayerIndex = surface->addLayer(getName());
  const CString& list = getAttrString("filter-mode-value-list");
  if (!list.isEmpty())
    surface->setLayerFilterModeValueList(mLayerIndex, makeFullName(list));
  pushRecord();
  return nullptr;
}

CError* CControlSurfaceLayer::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = rebuildPoints())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CControlSurfaceLayer::detach()
{
  if (isAttached())
    for (int32_t slot = 0; slot < CStructs::kParamSlotCount; ++slot)
      mSurface->setLayerParam(mLayerIndex, slot, nullptr);
  mSurface = nullptr;
  mLayerIndex = -1;
  CObject::detach();
}

void CControlSurfaceLayer::pushRecord()
{
  if (!isAttached())
    return;
  CControlSurfaceBase& s = *mSurface;
  if (!mSwatchName.isEmpty())
    s.setLayerColorSwatch(mLayerIndex, findObject(mSwatchName));
  s.setLayerFreeformDistanceThreshold(mLayerIndex, mFreeformThreshold);
  s.setLayerFreeformPointCount(mLayerIndex, mFreeformCount);
  s.setLayerDragSegments(mLayerIndex, mIsDragSegments);
  s.setLayerEditable(mLayerIndex, mIsEditable);
  s.setLayerSorted(mLayerIndex, mIsSorted);
  s.setLayerVertical(mLayerIndex, mIsVertical);
  s.setLayerVisible(mLayerIndex, mIsVisible);
  s.setLayerLinkedLayer(mLayerIndex, mLinkedLayer);
  s.setLayerMinDistance(mLayerIndex, mMinDistance);
  for (int32_t axis = 0; axis < 3; ++axis)
    if (!mRangeNames[axis].isEmpty())
      s.setLayerRange(mLayerIndex, axis, findObject(mRangeNames[axis]));
  for (int32_t slot = 0; slot < CStructs::kParamSlotCount; ++slot)
    if (mParams[slot])
      s.setLayerParam(mLayerIndex, slot, mParams[slot]);
}

// UI parameters ------------------------------------------------------------------

void CControlSurfaceLayer::performRegisterUIParam(CUIParam* param)
{
  const int32_t slot = CStructs::paramSlotOf(param->getName());
  if (slot < 0)
    return;
  mParams[slot] = param;
  if (slot == CStructs::kParamCount)
    mCountParam = param;
  if (isAttached())
    mSurface->setLayerParam(mLayerIndex, slot, param);
}

void CControlSurfaceLayer::onUIParamActivate(CUIParam*)
{
  if (isAttached())
    mSurface->checkLayerActivity(mLayerIndex);
}

void CControlSurfaceLayer::onUIParamDeactivate(CUIParam*)
{
  if (isAttached())
    mSurface->setLayerInactive(mLayerIndex);
}

CError* CControlSurfaceLayer::onUIParamChange(CUIParam* param, int32_t first, int32_t count)
{
  if (!isAttached())
    return nullptr;
  if (param == mCountParam && mCountParam) {
    if (CError* e = setAttrInt(CString("point-count"), surfaceRound(param->getValue(0, -1)[0]), true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = rebuildPoints())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = mSurface->syncFromParam(mLayerIndex, param, first, count))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Points -------------------------------------------------------------------------

void CControlSurfaceLayer::buildPoints(int32_t count, const CPointData& pointTemplate, bool isVertical, bool isBalanced,
                                       const std::vector<CObject*>& children, std::vector<CPointData>& out)
{
  out.clear();
  const int32_t n = count > 0 ? count : int32_t(children.size());
  double position = 0.0, step = 0.0;
  layerSpread(n, position, step);
  for (int32_t i = 0; i < n; ++i, position += step) {
    CPointData p;
    if (count > 0) {
      p = pointTemplate;
      p.filterMode = -1;
      double x = 0.0, y = 0.0;
      if (isVertical)
        x = isBalanced ? position : 0.0;
      else
        y = isBalanced ? position : 0.0;
      p.baseX = p.liveX = x;
      p.baseY = p.liveY = y;
    } else {
      CObject* child = children[size_t(i)];
      p.colorIndex = child->getAttrInt("color");
      p.isFixedX = child->getAttrString("is-fixed-x").isEmpty() ? pointTemplate.isFixedX
                                                                : uint8_t(child->getAttrBool("is-fixed-x"));
      p.isFixedY = child->getAttrString("is-fixed-y").isEmpty() ? pointTemplate.isFixedY
                                                                : uint8_t(child->getAttrBool("is-fixed-y"));
      const CString& kind = child->getAttrString("kind");
      p.kind = kind == CString("anchor") ? 3 : (kind == CString("point") ? 0 : pointTemplate.kind);
      const double x = child->getAttrString("x").isEmpty() ? (isVertical && isBalanced ? position : 0.0)
                                                           : child->getAttrDouble("x");
      const double y = child->getAttrString("y").isEmpty() ? (!isVertical && isBalanced ? position : 0.0)
                                                           : child->getAttrDouble("y");
      p.baseX = p.liveX = x;
      p.baseY = p.liveY = y;
    }
    out.push_back(p);
  }
}

CError* CControlSurfaceLayer::rebuildPoints()
{
  if (!isAttached())
    return nullptr;
  std::vector<CObject*> pointChildren;
  for (int32_t i = 0; i < children.count(); ++i)
    if (children[i] && children[i]->tag == CString("ui:cs-point"))
      pointChildren.push_back(children[i]);
  std::vector<CPointData> points;
  buildPoints(getAttrInt("point-count"), mTemplate, mIsVertical, mIsBalanced, pointChildren, points);
  if (CStructs::CLayerData* record = mSurface->getLayer(mLayerIndex))
    record->defaultPoint = mTemplate;
  if (CError* e = mSurface->setPointCount(mLayerIndex, int32_t(points.size())))
    return ZAN_ERROR_PASS(e, getFullName());
  mSurface->installPoints(mLayerIndex, points);
  return nullptr;
}

CError* CControlSurfaceLayer::changeTemplate(bool changed)
{
  if (!changed)
    return nullptr;
  if (CError* e = rebuildPoints())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Attributes -----------------------------------------------------------------------

CError* CControlSurfaceLayer::attrBasePointNum(CAttrValue& value)
{
  const CString& text = value.getString();
  if (text.isEmpty())
    return nullptr;
  const uint32_t base = uint32_t(text.unitAt(0));
  const bool changed = base != mTemplate.labelBase;
  mTemplate.labelBase = base;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrColor(CAttrValue& value)
{
  const int32_t color = value.getInt();
  const bool changed = color != mTemplate.colorIndex;
  mTemplate.colorIndex = color;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrColorSwatch(CAttrValue&)
{
  CColorSwatch* swatch = nullptr;
  if (CError* e = findObjectByAttr(swatch, CString("color-swatch"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  mSwatchName = swatch->getFullName();
  if (isAttached())
    mSurface->setLayerColorSwatch(mLayerIndex, swatch);
  return nullptr;
}

CError* CControlSurfaceLayer::attrFreeformDrawingDistanceThreshold(CAttrValue& value)
{
  mFreeformThreshold = value.getDouble();
  if (isAttached())
    mSurface->setLayerFreeformDistanceThreshold(mLayerIndex, mFreeformThreshold);
  return nullptr;
}

CError* CControlSurfaceLayer::attrFreeformDrawingPointCount(CAttrValue& value)
{
  mFreeformCount = value.getInt();
  if (isAttached())
    mSurface->setLayerFreeformPointCount(mLayerIndex, mFreeformCount);
  return nullptr;
}

CError* CControlSurfaceLayer::attrIsBalanced(CAttrValue& value)
{
  const bool on = value.getBool();
  const bool changed = on != mIsBalanced;
  mIsBalanced = on;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrIsDragSegments(CAttrValue& value)
{
  mIsDragSegments = value.getBool();
  if (isAttached())
    mSurface->setLayerDragSegments(mLayerIndex, mIsDragSegments);
  return nullptr;
}

CError* CControlSurfaceLayer::attrIsEditable(CAttrValue& value)
{
  mIsEditable = value.getBool();
  if (isAttached())
    mSurface->setLayerEditable(mLayerIndex, mIsEditable);
  return nullptr;
}

CError* CControlSurfaceLayer::attrIsFixedX(CAttrValue& value)
{
  const uint8_t on = value.getBool() ? 1 : 0;
  const bool changed = on != mTemplate.isFixedX;
  mTemplate.isFixedX = on;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrIsFixedY(CAttrValue& value)
{
  const uint8_t on = value.getBool() ? 1 : 0;
  const bool changed = on != mTemplate.isFixedY;
  mTemplate.isFixedY = on;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrIsSorted(CAttrValue& value)
{
  mIsSorted = value.getBool();
  if (isAttached())
    mSurface->setLayerSorted(mLayerIndex, mIsSorted);
  return nullptr;
}

CError* CControlSurfaceLayer::attrIsVertical(CAttrValue& value)
{
  mIsVertical = value.getBool();
  if (isAttached())
    mSurface->setLayerVertical(mLayerIndex, mIsVertical);
  return nullptr;
}

CError* CControlSurfaceLayer::attrIsHidden(CAttrValue& value)
{
  bool hidden = false;
  mIsVisible = readBool(value, hidden) ? !hidden : true;
  if (isAttached())
    mSurface->setLayerVisible(mLayerIndex, mIsVisible);
  return nullptr;
}

CError* CControlSurfaceLayer::attrLinkedLayer(CAttrValue& value)
{
  mLinkedLayer = value.getString();
  if (isAttached())
    mSurface->setLayerLinkedLayer(mLayerIndex, mLinkedLayer);
  return nullptr;
}

CError* CControlSurfaceLayer::attrKind(CAttrValue& value)
{
  const CString& text = value.getString();
  int32_t kind = mTemplate.kind;
  if (text == CString("anchor"))
    kind = 3;
  else if (text == CString("point"))
    kind = 0;
  const bool changed = kind != mTemplate.kind;
  mTemplate.kind = kind;
  return changeTemplate(changed);
}

CError* CControlSurfaceLayer::attrMinDistance(CAttrValue& value)
{
  mMinDistance = value.getDouble();
  if (isAttached())
    mSurface->setLayerMinDistance(mLayerIndex, mMinDistance);
  return nullptr;
}

CError* CControlSurfaceLayer::attrRange(CAttrValue&, const char* name, int32_t axis)
{
  CMinMax* range = nullptr;
  if (CError* e = findObjectByAttr(range, CString(name), true))
    return ZAN_ERROR_PASS(e, getFullName());
  mRangeNames[axis] = range->getFullName();
  if (isAttached())
    mSurface->setLayerRange(mLayerIndex, axis, range);
  return nullptr;
}

CError* CControlSurfaceLayer::attrMinMaxX(CAttrValue& value)
{
  return attrRange(value, "min-max-x", 0);
}

CError* CControlSurfaceLayer::attrMinMaxY(CAttrValue& value)
{
  return attrRange(value, "min-max-y", 1);
}

CError* CControlSurfaceLayer::attrMinMaxYAlt(CAttrValue& value)
{
  return attrRange(value, "min-max-y-alt", 2);
}

} // namespace zan
