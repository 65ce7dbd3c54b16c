#pragma once
// The control surface's model: the layers and their points, the binding of
// the points to the layers' UI parameters (writes in runs of consecutive
// elements inside one undo entry), the way back from parameter changes to
// the points, the selection sets, and the coupling with the response graph
// (glued points, the snapped add position, band states and colours).
//
// The surface works in normalised positions: x and y run from 0 to 1
// across the plot, y upwards. Edits write the UI parameters; the points
// follow when the changes come back through the layers.
//
// Ownership: the surface owns its layer records, selection records and
// display records; layers, UI parameters, ranges, the graph and the
// spectrum container belong to the object tree. Main thread only.

#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceSelection.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParamUndoGroup.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zan {

class CAudioInterfaceClient;
class CDynamicPalette;
class CGlobalSettings;

class CControlSurfaceBase : public CControlSurfaceStructs
{
public:
  CControlSurfaceBase();
  ~CControlSurfaceBase() override;

  // The view's names, then the attributes with a handler.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;

  // What other views ask.
  bool isPointSelected(CUIParam* param, int32_t point) override;
  bool isColorizedBands() override;
  double getBandHue(int32_t point) override;
  bool updateActiveBands(int32_t point, CArray<int32_t>& list, CArray<int32_t>& previous) override;
  [[nodiscard]] CError* onGraphChanged() override;

  virtual void updateScrollOffsets() {}
  [[nodiscard]] virtual CError* updatePointViews() { return nullptr; }
  // Simple-xy: the x order after writes (the editing layer fills it).
  [[nodiscard]] virtual CError* sortSimpleXYPoints(int32_t, bool, int32_t, const double*) { return nullptr; }

  [[nodiscard]] virtual CError* attrColorizedBandsEnable(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsBandHidingEnabled(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsCrosshairShown(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsGluedMode(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsSliderMode(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUiStyleShadowHidden(CAttrValue& value);
  [[nodiscard]] virtual CError* attrUpdateFps(CAttrValue& value);

  // Layers ----------------------------------------------------------------------

  // A new layer record; its index.
  int32_t addLayer(const CString& name);
  int32_t getLayerCount() const { return int32_t(mLayers.size()); }
  CLayerData* getLayer(int32_t layer) const;
  // The layer of that name, -1 when none.
  int32_t findLayer(const CString& name) const;
  // The point record, grown from the layer's defaultPoint; null outside the
  // layers or at or beyond pointCount.
  CPointData* getPointData(const CPointRef& ref);
  CPointData* getLayerPoint(CLayerData* layer, int32_t point);
  // The record whatever pointCount says (grown on demand); null for a
  // negative index.
  static CPointData* pointRecord(CLayerData& layer, int32_t point);

  void setLayerColorSwatch(int32_t layer, CObject* swatch);
  void setLayerFreeformDistanceThreshold(int32_t layer, double v);
  void setLayerFreeformPointCount(int32_t layer, int32_t v);
  void setLayerDragSegments(int32_t layer, bool v);
  void setLayerEditable(int32_t layer, bool v);
  void setLayerSorted(int32_t layer, bool v);
  void setLayerVertical(int32_t layer, bool v);
  void setLayerVisible(int32_t layer, bool v);
  void setLayerLinkedLayer(int32_t layer, const CString& name);
  void setLayerMinDistance(int32_t layer, double v);
  void setLayerFilterModeValueList(int32_t layer, const CString& fullName);
  // axis 0 x, 1 y, 2 alternative y; the surface follows "min-max-update"
  // of the x and y ranges.
  void setLayerRange(int32_t layer, int32_t axis, CObject* range);
  void setLayerParam(int32_t layer, int32_t slot, CUIParam* param);

  // Binding ---------------------------------------------------------------------

  // Points of a layer in an audio group (-1: the current one) and their
  // maximum; fails without a count parameter outside simple-xy mode.
  [[nodiscard]] CError* getPointCount(int32_t layer, int32_t group, int32_t& count, int32_t& maximum);
  // Display position (through the layer's range of the axis) and normalised
  // parameter value; not clamped.
  double displayToParam(int32_t axis, int32_t layer, double position);
  double paramToDisplay(int32_t axis, int32_t layer, double value);
  // 0..1, or unchanged while the points are glued to the graph.
  double clampPosition(double position) const;
  void addPointMove(const CPointMove& move) { mPendingMoves.push_back(move); }
  // Writes the pending moves and scheduled points in runs of consecutive
  // elements, each parameter added to the undo group.
  [[nodiscard]] CError* flushPointWrites();
  int32_t getPointFilterModeValue(const CPointRef& ref);
  void checkLayerActivity(int32_t layer);
  void setLayerInactive(int32_t layer);

  // Synchronisation -------------------------------------------------------------

  // Reads changed elements of param into the points (count below 1: all).
  [[nodiscard]] CError* syncFromParam(int32_t layer, CUIParam* param, int32_t first, int32_t count);
  // param null: every value parameter the layer has.
  void readPointFromParams(const CPointRef& ref, CUIParam* param, bool& xRead);
  [[nodiscard]] CError* setPointCount(int32_t layer, int32_t count);
  void resyncLayer(int32_t layer);
  // The points moved: the next prepare rebuilds the display records and
  // the surface is redrawn.
  void markPointsMoved();
  // The display records rebuilt at once (once laid out), so that what is
  // placed from them (the plot's insets, hairlines, point numbers) is laid
  // out before the next frame; for point count changes.
  [[nodiscard]] CError* updateDisplayNow();
  void rebuildSortedOrder(int32_t layer);
  // Replaces the layer's points, keeping the old positions of the axes a
  // new point does not fix, and reads the layer back.
  void installPoints(int32_t layer, std::vector<CPointData>& points);
  void markPointForWrite(const CPointRef& ref);
  void dropScheduledPoints(int32_t layer);
  // Element records per parameter, keyed by element.
  using CWriteTable = std::vector<std::pair<CUIParam*, std::map<int32_t, CParamValue>>>;
  // The record of element in param's table entry, made (zeros) when new.
  static CParamValue& stageValue(CWriteTable& table, CUIParam* param, int32_t element);
  void collectPointValues(int32_t layer, int32_t point, CWriteTable& table, std::set<int32_t>& xWritten);
  int32_t getLayerGroup(int32_t layer);

  // Graph coupling, band states -----------------------------------------------

  [[nodiscard]] CError* updateGluedPoints();
  void updateSnapPoint();
  // Index in displayPoints of the point under (x, y) view pixels strictly
  // within radius x window scale, the last drawn first; -1 when none.
  int32_t findDisplayPointAt(bool editableOnly, bool horizontalOnly, bool skipRect, double x, double y, double radius);
  void updateBandStates();
  // Posts one "update-exported-readouts" for any number of requests before
  // it runs.
  [[nodiscard]] CError* requestExportedReadoutsUpdate();

  // Selection -------------------------------------------------------------------

  // Makes the selection of the pending key current (at init and every
  // prepare pass).
  void switchSelectionSet();
  CControlSurfaceSelection* currentSelection() const { return mSelection; }
  const CString& pendingSelectionKey() const { return mPendingKey; }
  void setPendingReadoutPoint(const CPointRef& ref) { mPendingReadoutPoint = ref; }
  [[nodiscard]] CError* setReadoutPoint(const CPointRef& ref);
  const CPointRef& readoutPoint() const { return mReadoutPoint; }
  const CPointRef& pendingReadoutPoint() const { return mPendingReadoutPoint; }
  // Drops the selection and tells that no band is read out.
  void clearSelection();
  bool pointExists(const CPointRef& ref) const;

  // The model's part of every prepare pass: the selection set of the group
  // and bridge shown, the pending read-out point made current, the rebuild
  // flag cleared and, when the geometry is pending, updatePointViews.
  // Errors go to the console.
  void prepareModel();

  // Level difference read-out: how many dB the spectrum container's second
  // (or replacing) spectrum lies above its first at the pointer's column,
  // as "curpos-db-delta" (one decimal) and "curpos-db-delta-opacity" (1
  // when valid; when not, only the opacity drops to 0). Nothing without a
  // container. publishLevelDelta takes the pointer's x relative to the view.
  [[nodiscard]] CError* updateLevelDeltaReadout();
  [[nodiscard]] CError* publishLevelDelta(double pointerX);

  CUIParamUndoGroup& undoGroup() { return mUndoGroup; }
  bool isSimpleXY() const { return mIsSimpleXY; }
  bool isGlued() const { return mIsGlued; }
  bool isColorizedBands() const { return mIsColorizedBands; }
  bool isShadowHidden() const { return mIsShadowHidden; }
  CObject* updateTimer() { return mUpdateTimer.find(); }
  int32_t currentLayer() const { return mCurrentLayer; }
  const std::vector<CAutoType>& autoTypes() const { return mAutoTypes; }
  const double* snapAddPos() const { return mSnapAddPos; }

  // Display records (built by the display geometry).
  std::vector<CDisplayPoint> displayPoints;
  std::vector<CSliderTrack> sliderTracks;
  std::vector<CBandState> bandStates;
  CLayoutRect plotRect;
  double areaW = 0.0;
  double areaH = 0.0;
  // Points being dragged, the hovered point and the press target.
  std::vector<CPointRef> draggedPoints;
  CPointRef hoveredPoint;
  CPointRef dragTargetPoint;
  bool isPointerOutside = true;
  bool isPanning = false;
  // Rebuild and geometry flags for the next prepare pass.
  bool isPointsChanged = false;
  bool isGeometryPending = false;

protected:
  // A redraw of the whole surface.
  void redraw();
  // The surface's area is placed and redrawn by the next layout pass.
  void relayout();
  // Simple-xy mode, also before init has read it.
  bool isSimpleXYMode() { return mIsSimpleXY || getAttrBool("is-simple-xy-param-mode"); }
  CControlSurfaceGraph* graph();
  CControlSurfaceSpectra* spectra();
  // The UI parameter carrying an axis (xy first), with its component.
  CUIParam* axisParam(const CLayerData& layer, int32_t axis, int32_t& component) const;
  // The range of an axis and its parameter's display values at 0 and 1;
  // false when the mapping is the identity (no range or parameter, or
  // simple-xy mode ignoring ranges).
  bool axisMapping(int32_t axis, int32_t layer, CMinMax*& range, double& lo, double& hi);
  void readWholeLayer(int32_t layer, CLayerData& record, CUIParam* xy, bool& done);

  std::vector<std::unique_ptr<CLayerData>> mLayers;
  int32_t mCurrentLayer = 0;
  std::vector<std::unique_ptr<CControlSurfaceSelection>> mSelections;
  CControlSurfaceSelection* mSelection = nullptr;
  CString mPendingKey;
  CPointRef mReadoutPoint;
  CPointRef mPendingReadoutPoint;
  std::vector<CPointMove> mPendingMoves;
  std::set<int32_t> mWholeLayerWrites;
  std::map<int32_t, std::set<int32_t>> mPointWrites;
  CUIParamUndoGroup mUndoGroup;
  std::vector<CAutoType> mAutoTypes;
  double mSnapAddPos[2] = {0.0, 0.0};
  std::vector<CString> mRulerTargets;

  CTarget<CGlobalSettings*> mGlobalSettings;
  CTarget<CObject*> mGraph;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  CTarget<CColorSwatch*> mColorSwatch;
  CTarget<CDynamicPalette*> mPalette;
  CTarget<CObject*> mSpectrumContainer;
  // The child "update-timer" made by a positive "update-fps".
  CTarget<CObject*> mUpdateTimer;

  bool mIsExportedReadoutsPosted = false;
  bool mIsGlued = false;
  bool mIsLayerReadWhole = false;
  bool mIsSimpleXY = false;
  bool mIsSimpleXYIgnoreMinMax = false;
  bool mIsColorizedBands = false;
  bool mIsBandHidingEnabled = false;
  bool mIsCrosshairShown = false;
  bool mIsGluedMode = false;
  bool mIsSliderMode = false;
  // Hidden until the style says otherwise.
  bool mIsShadowHidden = true;
  int32_t mUpdateFps = 0;
  bool mIsFreehandModeAllowed = false;
  bool mIsSnapAddBand = false;
  bool mIsSnapAddBandToCurrent = false;
};

} // namespace zan
