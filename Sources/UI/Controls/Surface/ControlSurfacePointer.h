#pragma once
// The control surface's pointer input: hover, the left button's gestures
// (click selection, point drag, value drags, area and zoom rectangle,
// double-click actions), the right button (frequency copy, pan, freehand
// stroke, filter-type popup), the wheel, the side buttons and the popup's
// answer. Between a press and its release mouse-move runs the gesture the
// press chose; the release ends it and closes its undo entry. The update
// timer's tick reaches "update-timer" only while a button is held.
// Main thread only.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"

#include <vector>

namespace zan {

class CControlSurfacePointer : public CControlSurfaceEditing
{
public:
  CControlSurfacePointer() = default;
  ~CControlSurfacePointer() override;

  // Pointer -------------------------------------------------------------------

  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePressR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  // The press ends with no release (another client's grab, a release over
  // another view): the gesture ends as at a release, with nothing done at a
  // position.
  [[nodiscard]] CError* onMouseCancel() override;
  [[nodiscard]] CError* onMouseCancelR() override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseXbuttonRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onPopupResult(CAttrList& parameters) override;

  // Gestures ------------------------------------------------------------------

  // Double-click actions; handled tells whether the press ends here.
  [[nodiscard]] CError* handleDoubleClick(bool ctrl, bool& handled, double x, double y);
  // A press not over a selected point.
  void clickSelect(bool shift, double x, double y);
  [[nodiscard]] CError* resetZoom();
  // end: the pointer over the plot's width and height.
  [[nodiscard]] CError* zoomToRect(double endX, double endY);

  // Drags -----------------------------------------------------------------------

  // Starts the point drag as if the pointer were at (pressX, pressY) view
  // pixels; ref names the target, none: what lies under (x, y).
  [[nodiscard]] CError* startPointDrag(const CPointRef& ref, double x, double y, double pressX, double pressY);
  // One drag record per selected point and their start positions; the drag
  // keeps the selection's bounding box touching the plot.
  void setupPointDrag(bool keepOffset);
  // One step of the point drag from the start positions.
  [[nodiscard]] CError* movePoints(bool moveLinked, bool fine);
  [[nodiscard]] CError* startBwDrag();
  [[nodiscard]] CError* startDynDrag();
  [[nodiscard]] CError* bwDragStep(bool fine);
  [[nodiscard]] CError* dynDragStep(bool fine);
  void stopBwDrag();
  void stopDynDrag();

  // The tick of the update timer runs "update-timer" (a button is held).
  void subscribeUpdateTimer();
  void unsubscribeUpdateTimer();
  bool isUpdateTimerSubscribed() const { return mIsUpdateTimerSubscribed; }

  // The right button's copy: the frequency under view x px, and its text.
  double frequencyAt(double px);
  static CString frequencyText(double frequency);

  // Interaction state (the painting's flags live in the visual layer).
  struct CStartPosition
  {
    double x = 0.0;
    double y = 0.0;
  };
  CDragInfo bwDrag;
  CDragInfo dynDrag;
  double pressPos[2] = {0.0, 0.0};
  bool isShiftAtPress = false;
  bool isDoubleClick = false;
  bool isDoubleClickHandled = false;
  bool hadSelectionAtPress = false;
  double zoomAnchor[2] = {0.0, 0.0};
  double dragTargetOffset[2] = {0.0, 0.0};
  std::vector<CStartPosition> dragStartPositions;
  std::vector<double> bwStartValues;
  std::vector<double> dynStartValues;
  CPointRef scaleAnchorPoint;
  double scaleSign = 1.0;
  // The point whose number label is under the pointer; none when none.
  CPointRef hoveredLabel;
  // The frequency notification's "timer" child.
  CTarget<CObject*> freqNotificationTimer;

protected:
  int32_t sweepPointCount() const { return mSweep.isSweeping() ? 1 : 0; }
  // Empties the selection; publish: no band read out any more.
  void clearSelected(bool publish);
  // The value drags' shared step on bw (true) or dyn.
  [[nodiscard]] CError* valueDragStep(bool bandwidth, bool fine);
  [[nodiscard]] CError* startValueDrag(bool bandwidth);
  void stopValueDrag(bool bandwidth);
  [[nodiscard]] CError* snappedAdd(bool sliderMode, bool fine, double x, double y);
  [[nodiscard]] CError* endGesture(bool restore, const double restorePos[2], bool wasSweeping);
  // The right button's gesture ends: its writes, its entry, the unhold
  // timer. ended: false after a frequency copy or a pan, which end there.
  [[nodiscard]] CError* endRightGesture(bool& ended);
  [[nodiscard]] CError* copyFrequency();
  // The points a wheel event changes and how, band (bw/dyn) or position.
  [[nodiscard]] CError* wheelBands(double step, bool ctrl);
  [[nodiscard]] CError* wheelPosition(double step, double x, double y);
  // The first shown point-number label holding (x, y) view pixels.
  void updateHoveredLabel(double x, double y);
  void setAxisLock(bool horizontal, bool on, bool pinAtZero);
  // 0..1, then inside the display positions of the axis parameter's range.
  double clampToAxis(int32_t axis, int32_t layer, double v);
  // Ends the point drag: the tracker, its edited parameters and target.
  void stopPointDrag();

  bool mIsUpdateTimerSubscribed = false;
  CString mSubscribedTimer;
};

} // namespace zan
