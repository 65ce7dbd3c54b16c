#pragma once
// "ui:ui-param-controller": the invisible child through which a control
// (knob, slider, read-out, a scaling button of the response editor) turns
// pointer drags and wheel steps into normalised values of a UI parameter.
// The control says when a drag starts, moves and ends; the controller owns
// the arithmetic:
//   - a drag works on a run of elements and computes each new value from the
//     element's start value and the whole movement since the press, so
//     rounding never accumulates;
//   - drag distance d = speed x movement along the axis, with speed = drag
//     precision x (1 / backing scale) x sensitivity; the tracker counts in
//     device pixels, so the backing scale cancels out;
//   - modes: scale (about an anchor), shift (all by d), set (a value given);
//   - stepped (discrete) parameters snap to whole plain steps, an optional
//     clamp to the parameter's range, fine adjustment with Shift;
//   - several channel groups edited together (the others move by the same
//     amount), linked drags following a master's tracker;
//   - optional throttling: with "update-fps" above 0 values wait for the
//     update timer's tick;
//   - every value of one drag goes into one undo entry of the embedded undo
//     group; wheel steps on one element open mergeable entries.
//
// The UI parameter, its count source and the control surface are looked up
// when first needed and never owned. The public operations never fail: a
// missing UI parameter makes them do nothing, failures of what they call go
// to the console. Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/UI/Logic/UIParamUndoGroup.h"
#include "Sources/UI/Views/DragInfo.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CControlSurfaceExtern;
class CGlobalSettings;
class CUIParam;

class CUIParamController : public CView
{
public:
  // An element or count argument that stands for all elements.
  static constexpr uint32_t kAll = 0xFFFFFFFFu;
  enum Mode : uint32_t { kScale = 0, kShift = 1, kSet = 2 };

  CUIParamController();
  ~CUIParamController() override;

  static CObject* createObject();
  // The view's names, then "update-fps" and the eight events.
  static void initObjectClass(CObjectClass* record);

  // Reads the flags and the sensitivity, binds the targets and opens the
  // undo group's first entry when the interface client resolves.
  [[nodiscard]] CError* init() override;

  // Operations for the controls. Calling order: startDrag, any number of
  // drag (scale, shift) or setValue (set), endDrag. wheel, resetElements
  // and scaleValues stand alone.
  //
  // master: a controller whose tracker this drag follows and whose
  // sensitivity it takes; useAxis: vertical overrides "is-vertical".
  void startDrag(uint32_t mode, uint32_t first, uint32_t count, CUIParamController* master, bool useAxis,
                 bool vertical);
  // The pointer movement since the start; checkRange stops the tracker at
  // the first position past either end of 0..1.
  void drag(bool fine, bool invert, bool checkRange);
  // Every dragged element to v (set mode only).
  void setValue(double v);
  // Writes what waits for the timer, closes the gesture (one undo entry)
  // and stops the tracker. Idle, it only clears the counters.
  void endDrag();
  // One wheel step on count elements from first. Ignored while a drag has
  // written values.
  void wheel(uint32_t first, int32_t count, bool fine, double delta);
  void resetElements(uint32_t first, uint32_t count);
  // Scales values about the anchor in one step (one undo entry).
  void scaleValues(uint32_t first, uint32_t count, double factor);
  // Lets another UI parameter's changes join the open gesture's entry.
  void addParamToGesture(CUIParam* param);

  // Handlers.
  [[nodiscard]] virtual CError* attrUpdateFps(CAttrValue& value);
  [[nodiscard]] virtual CError* onAdvanceScale(CAttrList& parameters);
  [[nodiscard]] virtual CError* onAdvanceShift(CAttrList& parameters);
  [[nodiscard]] virtual CError* onFinishScale();
  [[nodiscard]] virtual CError* onFinishShift();
  [[nodiscard]] virtual CError* onScale(CAttrList& parameters);
  [[nodiscard]] virtual CError* onStartScale(CAttrList& parameters);
  [[nodiscard]] virtual CError* onStartShift(CAttrList& parameters);
  [[nodiscard]] virtual CError* onUpdateTimer();

  // What the owning controls read or set.
  CUIParam* uiParam() const { return mUIParam; }
  // Set while the multi-change display shows: edit all active groups.
  bool isMultiGroupEditing() const { return mMultiGroupEditing; }
  void setMultiGroupEditing(bool on) { mMultiGroupEditing = on; }
  // The tracker; the knob moves its return point, the slider sets its speed.
  CDragInfo& dragInfo() { return mDragInfo; }
  bool isDragActive() const { return mDragActive; }
  int32_t dragElementCount() const { return mStartValues.count(); }
  double anchor() const { return mAnchor; }
  double sensitivity() const { return mSensitivity; }
  const CArray<int32_t, 16>& activeGroups() const { return mActiveGroups; }
  CObject* updateTimer() const { return mUpdateTimer; }
  bool isGestureOpen() const { return mGestureOpen; }

private:
  // The lazy lookups; each is repeated while its pointer stays null.
  void resolveTargets();
  // The elements of "all": the count parameter's value, else the UI
  // parameter's element count in the current group.
  int32_t allElementCount();
  double computeAnchor();
  void refreshActiveGroups();
  void openGesture();
  // v into element e of the current group; the other active groups move
  // by the same amount.
  void writeValue(int32_t e, double v);
  [[nodiscard]] CError* setUpdateFps(int32_t fps);
  // v snapped to whole plain steps when the parameter is stepped.
  double snapToSteps(double v);
  double clampToRange(double v);
  // The bridge's first converter is discrete (and the parameter active).
  bool isStepped();
  double normValue(int32_t e, int32_t group);

  double mAnchor = 0.0;
  uint32_t mMode = kScale;
  CControlSurfaceExtern* mControlSurface = nullptr; // not owned
  CMap<int32_t, double> mPendingValues;
  CDragInfo mDragInfo;
  CArray<double, 8> mStartValues;
  uint32_t mFirstElement = 0;
  CTarget<CUIParamController*> mMaster;
  CTarget<CGlobalSettings*> mGlobalSettings;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  bool mIsAxisZero = false;
  bool mGestureOpen = false;
  bool mDragActive = false;
  bool mRelativeDrag = false;
  bool mMultiGroupEditing = false;
  bool mIsParamMinMaxEnabled = false;
  int32_t mComponentIndex = 0;
  bool mUseFirstElementReset = false;
  bool mIsVertical = false;
  CUIParamController* mDragMaster = nullptr; // not owned
  CArray<int32_t, 16> mActiveGroups;
  CUIParamUndoGroup mUndoGroup;
  CObject* mScaleReadout = nullptr; // not owned
  double mSensitivity = 1.0;
  CUIParam* mUIParam = nullptr;      // not owned
  CUIParam* mUIParamCount = nullptr; // not owned
  CObject* mUpdateTimer = nullptr;   // a child, owned by the tree
};

} // namespace zan
