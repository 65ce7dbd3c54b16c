#pragma once
// "ui:control-surface-layer": one set of points of its parent control
// surface: how many there are and where they start ("point-count", or its
// "ui:cs-point" children), how new points look, which axes are fixed, and
// which UI parameters (its children, by the names of the surface's slots)
// carry them. It owns nothing of the model: at init it registers a layer
// record with the surface and from then on pushes its attributes, its UI
// parameters and their changes there.
//
// An attribute set before the layer is attached (init) is only stored;
// attaching pushes every stored value. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <vector>

namespace zan {

class CControlSurfaceBase;

class CControlSurfaceLayer : public CObject, public CUIParamUpdateHandler
{
public:
  using CPointData = CControlSurfaceStructs::CPointData;

  CControlSurfaceLayer() = default;
  ~CControlSurfaceLayer() override = default;

  static CObject* createObject();
  // CObject's names, then the 19 attributes.
  static void initObjectClass(CObjectClass* record);

  // Attaches to the parent surface (which it must be a direct child of).
  [[nodiscard]] CError* init() override;
  // Builds the points once.
  [[nodiscard]] CError* initChilds() override;
  // The layer record stays with the surface, without the UI parameters
  // (destroyed before the layer).
  void detach() override;

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  [[nodiscard]] virtual CError* attrBasePointNum(CAttrValue& value);
  [[nodiscard]] virtual CError* attrColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrColorSwatch(CAttrValue& value);
  [[nodiscard]] virtual CError* attrFreeformDrawingDistanceThreshold(CAttrValue& value);
  [[nodiscard]] virtual CError* attrFreeformDrawingPointCount(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsBalanced(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsDragSegments(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsEditable(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsFixedX(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsFixedY(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsSorted(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsVertical(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsHidden(CAttrValue& value);
  [[nodiscard]] virtual CError* attrLinkedLayer(CAttrValue& value);
  [[nodiscard]] virtual CError* attrKind(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinDistance(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinMaxX(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinMaxY(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinMaxYAlt(CAttrValue& value);

  // Builds the point list and hands it to the surface.
  [[nodiscard]] CError* rebuildPoints();

  // The points a rebuild makes: n copies of the template spread evenly, or
  // one per point child (x, y, colour, kind and fixed axes from its
  // attributes). children lists the "ui:cs-point" objects.
  static void buildPoints(int32_t count, const CPointData& pointTemplate, bool isVertical, bool isBalanced,
                          const std::vector<CObject*>& children, std::vector<CPointData>& out);

  CControlSurfaceBase* surface() const { return mSurface; }
  int32_t layerIndex() const { return mLayerIndex; }
  const CPointData& pointTemplate() const { return mTemplate; }

private:
  bool isAttached() const { return mSurface && mLayerIndex >= 0; }
  // Every stored value into the layer record.
  void pushRecord();
  // A template field changed: store and rebuild when attached.
  [[nodiscard]] CError* changeTemplate(bool changed);
  // The range target of an attribute: looked up now, pushed when attached.
  [[nodiscard]] CError* attrRange(CAttrValue& value, const char* name, int32_t axis);

  CControlSurfaceBase* mSurface = nullptr;
  int32_t mLayerIndex = -1;
  CPointData mTemplate;
  bool mIsBalanced = false;
  bool mIsVertical = false;
  CUIParam* mCountParam = nullptr;
  CUIParam* mParams[CControlSurfaceStructs::kParamSlotCount] = {};

  // Stored values of the layer record, pushed at attachment.
  CString mSwatchName;
  double mFreeformThreshold = 0.05;
  int32_t mFreeformCount = 60;
  bool mIsDragSegments = false;
  bool mIsEditable = false;
  bool mIsSorted = false;
  bool mIsVisible = true;
  CString mLinkedLayer;
  double mMinDistance = -1.0;
  CString mRangeNames[3];
};

} // namespace zan
