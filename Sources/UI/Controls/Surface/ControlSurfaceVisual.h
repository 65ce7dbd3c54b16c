#pragma once
// The control surface's painting and display geometry. The display records
// (displayPoints, sliderTracks, plotRect) live in the model; this layer
// builds them from the points after every layout change and whenever the
// geometry is pending at a prepare pass.

#include "Sources/UI/Controls/Surface/ControlSurfaceEvents.h"

namespace zan {

class CControlSurfaceVisual : public CControlSurfaceEvents
{
public:
  CControlSurfaceVisual() = default;
  ~CControlSurfaceVisual() override = default;

  // The base's names, then "unhold-timer".
  static void initObjectClass(CObjectClass* record);

  // Reads the segment hover distances.
  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // The plot inside the area: in slider mode inset by half the knob image.
  void updatePlotArea();
  // Rebuilds displayPoints, displaySegments and sliderTracks from the
  // layers, the last layer first so that the first is drawn on top.
  [[nodiscard]] CError* updatePointViews() override;
  // The model's pass first (selection set, read-out point, flags).
  bool prepare() override;

  // Hit tests -------------------------------------------------------------------

  // The segment nearer than "max-dist-to-segment" x window scale to (x, y)
  // (area pixels) and not within "min-dist-to-segment-vertex" x window
  // scale of either end; -1 when none.
  int32_t findSegmentAt(double x, double y) const;
  // The parameter t (0..1) of the projection of (x, y) onto the segment and
  // the distance to that projection.
  static void projectOntoSegment(const double line[4], double x, double y, double& t, double& distance);

  // The topmost displayed point of an editable, active layer whose hit
  // rectangle holds (x, y) (area pixels), nearest to its centre; on equal
  // distance the later in the list. Index in displayPoints, -1 none.
  int32_t findPointAt(double x, double y);
  // The hovered point (or else segment), the snapped add position.
  void updateHover(double x, double y);
  // Where the press target is drawn (area pixels); false without one.
  bool getDragTargetPosition(double& x, double& y);
  // Inside the selection area, grown by 7 px when it is not degenerate.
  bool isInSelectionBounds(double x, double y) const;
  // The point's number label, empty when numbers are not shown.
  CString getPointLabel(const CPointRef& ref);
  // Slider mode only: resets the slider under (x, y), and with alsoLinked
  // the same slider of the linked layer; clears the hover.
  void resetPointAt(bool alsoLinked, double x, double y);
  // Resets element k (-1: all, with the count and freeform drawing) of the
  // layer's parameters; undoId -1 gives each reset its own undo entry.
  void resetLayerPoint(int32_t layer, int32_t k, int32_t undoId);

  // Selection -------------------------------------------------------------------

  // Selects a valid point of an active, shown, non-freeform layer.
  void selectPoint(const CPointRef& ref, bool isExplicit);
  // Writes the band number (point + 1; 0 for none) to the layer's
  // ui-param-sel, and 0 to the old read-out layer's on another bridge.
  void publishReadoutBand(const CPointRef& ref);
  // Inside the hit rectangle of a selected displayed point.
  bool isOverSelectedPoint(double x, double y) const;
  // The click: a point (toggled when asked), else a segment's two ends,
  // which also locks horizontal dragging.
  void selectAt(bool toggle, bool editableOnly, bool trySegments, double x, double y);
  // Moves the single selection to the next (+1) or previous (-1) displayed
  // point from left to right, wrapping.
  void selectNextPrevious(int32_t step);
  void saveSelection();
  void restoreSelection();
  // After a segment click: the selection from before the press.
  void restorePreClickSelection();
  // The rubber band from the press at areaAnchor to (x, y), including the
  // pixel under the pointer.
  void updateSelectionArea(double x, double y);
  // Selects (explicitly) every displayed point of an editable layer inside
  // the selection bounds.
  void selectInArea();

  // Held notifications ------------------------------------------------------

  // From a press on: the value parameters of editable layers collect their
  // change notifications instead of re-reading the points mid-gesture.
  void holdParamUpdates();
  // Deletes a running unhold timer and delivers what was held.
  [[nodiscard]] CError* releaseHeldUpdates();
  // After a release: a one-shot "unhold-timer" child ("interval-timer-tag",
  // interval "unhold-time") whose tick releases; a running one releases
  // first.
  [[nodiscard]] CError* startUnholdTimer();
  // The running unhold timer, or null.
  CObject* unholdTimer() { return mUnholdTimer.find(); }

  std::vector<CDisplaySegment> displaySegments;
  int32_t hoveredSegment = -1;
  // The segment a press took, the fraction along it, and its two ends.
  int32_t dragTargetSegment = -1;
  double segmentDragPos = 0.0;
  CPointRef segmentPoints[2];
  // The rubber band (area pixels) and the press that opened it.
  CLayoutRect selectionArea;
  double areaAnchor[2] = {0.0, 0.0};
  // A segment click pins the drag to vertical movement.
  bool isHorizontalDragLocked = false;
  int32_t maxPointNumberShown = 0;
  int32_t maxPointNumberShownGroups = 0;
  // The orientation of the last layer that had a point laid out.
  bool isSlidersVertical = true;
  double areaX = 0.0;
  double areaY = 0.0;
  double maxDistToSegment = 6.0;
  double minDistToSegmentVertex = 11.0;

protected:
  double drawingScaleOf() const;
  void measureImage(int32_t n, double& w, double& h);

  // Clip slots of the slider tracks, by track index, kept for the surface's
  // lifetime.
  std::vector<int32_t> mTrackClipSlots;
  CTarget<CObject*> mUnholdTimer;
  CPointRef mSavedReadoutPoint;
};

} // namespace zan
