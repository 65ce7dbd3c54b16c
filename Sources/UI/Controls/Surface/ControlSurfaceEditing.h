#pragma once
// The control surface's editing operations: adding and removing points and
// the x order of simple-xy layers, switching bands and the filter-type
// popup, freeform drawing and its stroke, the cursor read-out, the sweep,
// auto-scroll and panning, and CSV import and export. The pointer handlers
// that call them sit above. Main thread only.

#include "Sources/UI/Controls/Surface/ControlSurfaceSweep.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

#include <vector>

namespace zan {

class CCSVTable;
class CView;

class CControlSurfaceEditing : public CControlSurfaceVisual
{
public:
  CControlSurfaceEditing() = default;
  ~CControlSurfaceEditing() override = default;

  // The base's names, then "perform-csv-load", "perform-csv-save" and
  // "auto-scroll-timer".
  static void initObjectClass(CObjectClass* record);
  // Follows the window's render tick (onRenderTick) and its own
  // "on-csv-load"/"on-csv-save"; sets up the sweep record.
  [[nodiscard]] CError* initChilds() override;
  // The view's render uses, then one step of auto-scroll.
  [[nodiscard]] CError* onRenderTick() override;

  // Points ----------------------------------------------------------------------

  // A new point of the layer at (x, y) view pixels in an audio group (-1:
  // the current one). A group copy (the sweep's) makes no undo entry and
  // takes the temporary filter mode and the remembered bandwidth.
  [[nodiscard]] CError* addPoint(int32_t layer, bool isGroupCopy, int32_t group, double x, double y);
  // The bandwidth (octaves, 0.25..2.5) a new band at normalised x u takes
  // from the nearest active band; fallback without one.
  double getNeighbourBandwidth(int32_t layer, double u, double fallback);
  // Removes a point from every parameter of its layer in the groups (null:
  // the single group); a temporary point only where its filter mode is the
  // temporary one, without undo. Simple-xy end points reset their y instead.
  [[nodiscard]] CError* removePoint(const CPointRef& ref, bool temporary, int32_t group, bool submitUndo,
                                    const std::vector<int32_t>* groups);
  // Simple-xy: orders the layer's points by x (with an optional new point,
  // normalised parameter x and y) and writes the list when the order changed.
  [[nodiscard]] CError* sortSimpleXYPoints(int32_t layer, bool write, int32_t group, const double* newPoint) override;
  // Simple-xy: the point's y back to its parameter default.
  [[nodiscard]] CError* resetPointY(const CPointRef& ref);

  // Bands -----------------------------------------------------------------------

  // Switches a band off (its mode kept as the previous one) or on again;
  // onlyOn leaves an active band alone. glued: switched on while glued.
  [[nodiscard]] CError* toggleBand(const CPointRef& ref, bool onlyOn, bool submit, bool& glued);
  // The filter-type list for the band under (x, y) view pixels.
  [[nodiscard]] CError* openFilterTypePopup(double x, double y);
  // What "popup-toggle" gets for a popup at (x, y) listing valueList, with
  // the single selected band's mode preselected.
  void filterTypePopupParameters(double x, double y, const CString& valueList, CAttrList& parameters);
  // "current-graph-point": the hovered or read-out band while it is on
  // (or forced), else -1.
  [[nodiscard]] CError* updateCurrentGraphPoint(bool force);

  // Freeform --------------------------------------------------------------------

  // Switches a simple-xy layer between its short point list and the dense
  // freeform list, converting the list; one undo entry.
  [[nodiscard]] CError* setFreeformDrawing(int32_t layer, bool on);
  // Starts a stroke at (x, y) view pixels and runs its first step.
  [[nodiscard]] CError* startFreeformStroke(bool resetToDefault, double x, double y);
  // One step of a stroke: every point whose cell or position the path from
  // the last step crossed takes the path's value there (Ctrl: the default).
  [[nodiscard]] CError* freeformStep(bool resetToDefault, double x, double y);

  // Read-out --------------------------------------------------------------------

  // Runs the read-out update after the base's bookkeeping.
  [[nodiscard]] CError* onUpdateExportedReadouts() override;
  // The read-out attributes ("curpos-…") for what lies under the pointer.
  [[nodiscard]] CError* updateExportedReadouts();
  // Note name ("A#4") and cents of a frequency; an empty name and 0 for a
  // frequency of 0 or below.
  static void getNoteName(double frequency, CString& name, int32_t& cents);
  static void colorToBytes(double r, double g, double b, int32_t out[3]);

  // Sweep -----------------------------------------------------------------------

  [[nodiscard]] CError* startSweep(double x, double y) { return mSweep.startSweep(x, y); }
  [[nodiscard]] CError* endSweep() { return mSweep.endSweep(); }
  CControlSurfaceSweep& sweep() { return mSweep; }

  // Scrolling -------------------------------------------------------------------

  // Arms auto-scroll from the scrollers' current offsets.
  void updateScrollOffsets() override;
  // "auto-scroll-timer": one render tick of auto-scroll.
  [[nodiscard]] CError* onAutoScrollTimer();
  // The targets that bring (fx, fy) (normalised, y up) 20 px inside.
  void computeScrollTargets(bool first, double fx, double fy);
  // 15 % of the way to the targets; disarms when nothing moved.
  [[nodiscard]] CError* applyScroll();
  [[nodiscard]] CError* panScroll(double dx, double dy);

  // Commands ---------------------------------------------------------------------

  // "copy-group" (parameter "text": a 1-based group number): the first
  // value parameter of every editable, active layer copied into that group.
  [[nodiscard]] virtual CError* onCopyGroup(CAttrList& parameters);
  // "csv-load", "csv-save": the file dialog, answering "on-csv-load" or
  // "on-csv-save".
  [[nodiscard]] virtual CError* onCsvLoad();
  [[nodiscard]] virtual CError* onCsvSave();
  // "disable-freeform-drawing": the current layer leaves freeform drawing.
  [[nodiscard]] virtual CError* onDisableFreeformDrawing();
  // "reset" (parameters "title", "group"): every editable, active layer's
  // points back to their defaults, in one undo entry.
  [[nodiscard]] virtual CError* onReset(CAttrList& parameters);
  // "sel-next", "sel-prev": the single selection steps along the displayed
  // points (not in simple-xy mode).
  [[nodiscard]] virtual CError* onSelNext();
  [[nodiscard]] virtual CError* onSelPrev();
  // "toggle-freeform-drawing": the current layer's freeform drawing flips.
  [[nodiscard]] virtual CError* onToggleFreeformDrawing(CAttrList& parameters);
  // "update-timer": a drag's pending moves reach the parameters.
  [[nodiscard]] virtual CError* onUpdateTimer();

  // CSV -------------------------------------------------------------------------

  // "perform-csv-load" and "perform-csv-save" (parameters "path" and
  // "filename"): the current layer from and to a CSV file.
  [[nodiscard]] CError* onPerformCsvLoad(CAttrList& parameters);
  [[nodiscard]] CError* onPerformCsvSave(CAttrList& parameters);
  // The largest CSV file an import reads.
  static constexpr int64_t kMaxCsvBytes = 16 * 1024 * 1024;
  // One accepted row of an import.
  struct CCSVPoint
  {
    double x = 0.0;
    CString yText;
    double y = 0.0;
    double bw = 0.0;
    double dyn = 0.0;
    CString modeName;
  };
  // The rows of a table that fit the layout (1 or 2), in frequency order,
  // at most maximum of them (above 0); layout 1 completes its two end
  // points first. dynDefault stands for a missing dynamics cell.
  static void collectCsvPoints(CCSVTable& table, int32_t layout, double dynDefault, int32_t maximum,
                               std::vector<CCSVPoint>& points);

  // The point made by the last addPoint; none during a call.
  CPointRef lastAddedPoint;
  // A point drag has moved points: their live positions are the truth.
  bool isPointDragMoved = false;
  // The next prepare pass keeps the current graph point.
  bool isFilterTypePopupPending = false;
  // Freeform stroke.
  double freeformLastPos[2] = {0.0, 0.0};
  double freeformDistance = 0.0;
  std::vector<CUIParam*> editedParams;
  // Auto-scroll, and the drags that stop it.
  bool isAutoScrolling = false;
  double autoScrollTarget[2] = {0.0, 0.0};
  bool isBandwidthDrag = false;
  bool isDynamicsDrag = false;
  // The pointer's last event had Ctrl (Command) held: the gain read-out
  // shows even when "is-gain-shown" is off.
  bool isCtrlHeld = false;
  // Read-out crosshair rectangles (x, y, width, height).
  double crosshairV[4] = {0.0, -1.0, 0.0, 1.0};
  double crosshairH[4] = {-1.0, 0.0, 1.0, 0.0};

  // The selection emptied, no band read out.
  void clearSelectionPublished();
  void setCurrentLayer(int32_t layer) { mCurrentLayer = layer; }
  // The "graph" object when it is a response graph, else null.
  CObject* graphObject();
  // The plain x (component 0 through the bridge of the layer's xy in
  // simple-xy mode, else its x) of normalised display x u; false without one.
  bool plainX(int32_t layer, double u, double& f, bool xOnly = false);

protected:
  // Before a point is added or removed: no hover, drag or selection, and a
  // layer last read whole written whole.
  [[nodiscard]] CError* startPointListEdit(int32_t layer);
  // The view named by a scroller attribute, or null.
  CView* scrollerView(const char* attr);

  CControlSurfaceSweep mSweep;
};

} // namespace zan
