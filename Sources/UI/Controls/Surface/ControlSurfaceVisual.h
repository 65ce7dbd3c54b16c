#pragma once
// The control surface's painting and display geometry. The display records
// (displayPoints, sliderTracks, plotRect) live in the model; this layer
// builds them from the points after every layout change and whenever the
// geometry is pending at a prepare pass, keeps the point-number and slider
// hairlines views in step with them, and paints them: prepare decides
// everything once a frame into a list of draw records, draw replays that
// list on the tile workers (several tiles at once; they only read it).

#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceEvents.h"
#include "Sources/UI/Views/DragInfo.h"

#include <memory>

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
  // The model's pass first (selection set, read-out point, flags), then
  // the draw list; false with nothing to draw.
  bool prepare() override;
  // Replays the draw list into the tile.
  void draw(CSector* context) override;

  // Painting --------------------------------------------------------------------

  // One entry of the draw list: an image of the image set at a position, a
  // fill of a clip slot, or a stroked polyline.
  struct CDrawRecord
  {
    enum Kind : uint32_t { kImage, kFill, kCurve };
    uint32_t kind = kImage;
    int32_t x = 0;
    int32_t y = 0;
    int32_t clipSlot = 1;
    uint8_t tileX = 0;
    uint8_t tileY = 0;
    const CColor* fillColor = nullptr;
    uint32_t shade = 255;
    // Image: its index (before the range), the colour it was given and the
    // opacity; what drawImageSet prepared.
    int32_t imageIndex = 0;
    const CColor* color = nullptr;
    double opacity = 1.0;
    CViewImageList image;
    // Curve: the record's own copy of the points (the curve points at them
    // when it is drawn).
    CCurveInfo curve;
    CCurvePoint points[4] = {};
  };
  const std::vector<std::unique_ptr<CDrawRecord>>& drawList() const { return mDrawList; }
  size_t drawCount() const { return mDrawCount; }
  // The read-out point, or a selected point; inside an open selection area
  // (not a zoom) every point of an active shown editable layer.
  bool isHighlightedPoint(const CDisplayPoint& d);
  // The palette's colour of that name (null without a palette).
  const CColor* paletteColor(const CString& name);
  // The colour of one of the surface's colour slots in its current state.
  const CColor* slotColor(int32_t slot);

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
  // The clip slot and corner images follow; a zoom rectangle shows its
  // label from 10 px on.
  [[nodiscard]] CError* updateSelectionArea(double x, double y);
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

  // Child views ------------------------------------------------------------------

  // Point-number views ("point-num-tag") as many as points, labelled and
  // placed at their points; surplus ones hidden, never deleted.
  [[nodiscard]] CError* updatePointNumberViews();
  // Slider mode: one hairlines view ("hairlines-tag") per track, with its
  // two rulers among the ruler targets, placed at its track.
  [[nodiscard]] CError* updateSliderHairlines();
  // Every bound ruler gets the plot's span along its axis.
  void updateRulerSpans();
  // The views as they resolve now (null where one went away).
  std::vector<CView*> pointNumberViews();
  std::vector<CView*> hairlineViews();
  const std::vector<CString>& rulerTargets() const { return mRulerTargets; }

  std::vector<CDisplaySegment> displaySegments;
  // One band colour per displayed point, and the snap-add marker's.
  std::vector<std::unique_ptr<CBandColor>> bandColors;
  CBandColor snapBandColor;
  // Clip slots of the crosshair lines, which the cursor read-out sets.
  int32_t hLineClipSlot = -1;
  int32_t vLineClipSlot = -1;
  // The rubber band's clip slot and where its border images start: image
  // 50 and 60 aligned top-left, then 50 and 60 aligned bottom-right.
  int32_t areaClipSlot = -1;
  int32_t areaCornerImages[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  bool isSelectionAreaOpen = false;
  bool isZoomRectangle = false;
  // Pointer state the painting reads, kept by the pointer handlers.
  bool isPointDragActive = false;
  // A segment drag's ends were re-ordered (simple-xy).
  bool isDragTargetReordered = false;
  bool isFreeformStroke = false;
  bool isSnapAddPending = false;
  bool isButtonHeld = false;
  // The point drag's tracker; a segment click pins its records' x.
  CDragInfo pointDrag;
  int32_t hoveredSegment = -1;
  // The segment a press took, the fraction along it, and its two ends.
  int32_t dragTargetSegment = -1;
  double segmentDragPos = 0.0;
  CPointRef segmentPoints[2];
  // The rubber band (area pixels) and the press that opened it.
  CLayoutRect selectionArea;
  double areaAnchor[2] = {0.0, 0.0};
  int32_t maxPointNumberShown = 0;
  int32_t maxPointNumberShownGroups = 0;
  // The orientation of the last layer that had a point laid out.
  bool isSlidersVertical = true;
  double areaX = 0.0;
  double areaY = 0.0;
  double maxDistToSegment = 6.0;
  double minDistToSegmentVertex = 11.0;

protected:
  // The sweep's point is not drawn, and nothing is while a sweep runs in
  // simple-xy mode.
  virtual bool isSweepPoint(const CPointRef&) const { return false; }
  virtual bool isSweepRunning() const { return false; }

  double drawingScaleOf() const;
  CDrawRecord& addDrawRecord();
  void addImageRecord(int32_t n, int32_t x, int32_t y, int32_t clipSlot, const CColor* color, double opacity,
                      bool tileX = false, bool tileY = false);
  void addFillRecord(int32_t clipSlot, const CColor* color);
  void addCurveRecord(const CCurvePoint* points, int32_t count, double width, const CColor* color, double opacity);
  void prepareSlidersAndLines();
  void preparePoints(bool bandHiding);
  void prepareOverlays(bool bandHiding);
  const CColor* bandColorFor(CBandColor& record, double hue);
  void resizeBandColors();
  int32_t pointClipSlot(size_t index);
  void measureImage(int32_t n, double& w, double& h);

  // Clip slots of the slider tracks, by track index, kept for the surface's
  // lifetime.
  std::vector<int32_t> mTrackClipSlots;
  // Clip slots of the anchor lines, by display-point index.
  std::vector<int32_t> mPointClipSlots;
  // Records are reused from frame to frame; the first mDrawCount are the list.
  std::vector<std::unique_ptr<CDrawRecord>> mDrawList;
  size_t mDrawCount = 0;
  std::vector<std::unique_ptr<CTarget<CView*>>> mPointNumberViews;
  std::vector<std::unique_ptr<CTarget<CView*>>> mHairlineViews;
  CTarget<CView*> mZoomInLabel;
  // The palette while prepare builds the list.
  CDynamicPalette* mFramePalette = nullptr;
  // Stroke widths in layout units ("brush-size-…"; 0 draws nothing).
  double mBrushSegment = 0.0;
  double mBrushHoveredSegment = 0.0;
  double mBrushHorizon = 0.0;
  bool mIsDrawSegments = false;
  CTarget<CObject*> mUnholdTimer;
  CPointRef mSavedReadoutPoint;
};

} // namespace zan
