/*
 * Turns user gestures into writes on one parameter's normalized values: scale and shift drags,
 * wheel steps, resets and one-shot scaling, all bound to events in initObjectClass. A drag begins
 * in startDrag, which snapshots the start values of a run of elements and an anchor. Each drag
 * step then derives new values from that snapshot and either writes them inside an open edit
 * gesture or queues them for the update timer's tick. endDrag flushes the queue, ends the edit and
 * submits the undo group. The surface, parameter and count objects are looked up lazily and
 * cached. With active audio groups, each write is mirrored into the other groups as the same
 * difference.
 */
#include "Sources/UI/Controls/UIParamController.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceExtern.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// Adapts a member handler to the event-with-parameters signature, passing its error on with empty
// context.
template <CError* (CUIParamController::*M)(CAttrList&)>
CError* paramsStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CUIParamController*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Lookup and timer errors on these paths are printed and destroyed rather than returned to the
// caller.
void printDropped(CError* report)
{
  CError::printAndDestroy(report);
}

// An element or count parameter of an event as the operations take it: -1
// (all) when absent or no integer.
uint32_t eventElement(CAttrList& parameters, const char* name)
{
  return uint32_t(eventInt(parameters, name, -1));
}

} // namespace

CUIParamController::CUIParamController() = default;
CUIParamController::~CUIParamController() = default;

CObject* CUIParamController::createObject()
{
  return createZeroedInPool<CUIParamController>();
}

// The update-timer event is the one the timer's tick is routed to in setUpdateFps.
void CUIParamController::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->attrHandlers.bind("update-fps", &controlAttrStub<CUIParamController, &CUIParamController::attrUpdateFps>);
  CEventMap& events = record->events;
  events.bindWithParams("advance-scale", &paramsStub<&CUIParamController::onAdvanceScale>);
  events.bindWithParams("advance-shift", &paramsStub<&CUIParamController::onAdvanceShift>);
  events.bindPlain("finish-scale", &controlPlainStub<CUIParamController, &CUIParamController::onFinishScale>);
  events.bindPlain("finish-shift", &controlPlainStub<CUIParamController, &CUIParamController::onFinishShift>);
  events.bindWithParams("scale", &paramsStub<&CUIParamController::onScale>);
  events.bindWithParams("start-scale", &paramsStub<&CUIParamController::onStartScale>);
  events.bindWithParams("start-shift", &paramsStub<&CUIParamController::onStartShift>);
  events.bindPlain("update-timer", &controlPlainStub<CUIParamController, &CUIParamController::onUpdateTimer>);
}

CError* CUIParamController::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mIsAxisZero = getAttrBool("is-axis-zero");
  mIsParamMinMaxEnabled = getAttrBool("is-param-min-max-enabled");
  mUseFirstElementReset = getAttrBool("use-first-element-reset");
  mIsVertical = getAttrBool("is-vertical");
  // The template always gives it; a controller made without one keeps
  // dragging at 1 rather than not at all.
  if (!getAttrString("sensitivity").isEmpty())
    mSensitivity = getAttrDouble("sensitivity");
  mMaster.init(this, gEmptyString, gEmptyString, nullptr, "forced-master-controller");
  mGlobalSettings.init(this, CString("ui.global-settings"), gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, "interface-client");
  // The undo group is set up only if the interface client is found at init time.
  if (CAudioInterfaceClient* client = mInterfaceClient.find())
    mUndoGroup.init(client);
  return nullptr;
}

// Lookups ----------------------------------------------------------------------

void CUIParamController::resolveTargets()
{
  // Each lookup runs only while its cached pointer is still null. Finding the surface also adopts
  // the surface's update-fps as the timer rate.
  if (!mControlSurface) {
    CControlSurfaceExtern* surface = nullptr;
    printDropped(findObjectByAttr(surface, "control-surface", false));
    mControlSurface = surface;
    if (mControlSurface) {
      // The cast found it, so it is an object of the tree.
      auto* object = dynamic_cast<CObject*>(mControlSurface);
      printDropped(setUpdateFps(object ? object->getAttrInt("update-fps") : 0));
    }
  }
  if (!mUIParam) {
    printDropped(findObjectByAttr(mUIParam, "ui-param", false));
    if (mUIParam)
      mComponentIndex = mUIParam->getComponentCount() == 2 ? 1 : 0;
  }
  if (!mUIParamCount)
    printDropped(findObjectByAttr(mUIParamCount, "ui-param-count", false));
}

int32_t CUIParamController::allElementCount()
{
  // A count parameter's first value wins, rounded to an integer; otherwise the parameter's own
  // element count is used.
  if (mUIParamCount)
    return int32_t(std::round(mUIParamCount->getValue(0, -1)[0]));
  return mUIParam ? mUIParam->getElementCount(-1) : 0;
}

double CUIParamController::normValue(int32_t e, int32_t group)
{
  return mUIParam->getNormValue(e, group)[mComponentIndex];
}

// The anchor is the fixed point of scaling. In axis-zero mode it is the normalized position of
// display value 0, and the parameter's own is-axis-zero attribute overrides the controller's.
// Otherwise it is the midpoint of all element values: 0.2, 0.6 and 0.5 give (0.2 + 0.6) / 2 = 0.4.
double CUIParamController::computeAnchor()
{
  bool z = mIsAxisZero;
  if (mUIParam && mUIParam->attributes.find("is-axis-zero"))
    z = mUIParam->getAttrBool("is-axis-zero");
  if (z) {
    CParamBridge* bridge = mUIParam ? mUIParam->getBridge() : nullptr;
    if (!bridge)
      return 0.5;
    return bridge->displayToNorm(bridge->getElementSize() >= 2 ? 1 : 0, 0.0);
  }
  if (!mUIParam)
    return 0.5;
  const int32_t n = allElementCount();
  if (n < 1)
    return 0.5;
  double lo = 1.0;
  double hi = 0.0;
  for (int32_t e = 0; e < n; ++e) {
    const double v = normValue(e, -1);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return (lo + hi) * 0.5;
}

// Rebuilt on each call and left empty when multi-group editing is off. Only items that split into
// exactly two pieces count, and their second piece is one-based: "x;3" adds group 2.
void CUIParamController::refreshActiveGroups()
{
  mActiveGroups.clear();
  if (!mMultiGroupEditing)
    return;
  auto* list = dynamic_cast<CValueList*>(findObject(getAttrString("active-audio-groups")));
  if (!list)
    return;
  CStringArray pieces;
  for (int32_t i = 0; i < list->items.count(); ++i) {
    list->items[i].split(pieces, ';', true, true);
    if (pieces.count() == 2)
      mActiveGroups.add(pieces[1].toInt(0) - 1);
  }
}

// Drags ------------------------------------------------------------------------

void CUIParamController::startDrag(uint32_t mode, uint32_t first, uint32_t count, CUIParamController* master,
                                   bool useAxis, bool vertical)
{
  resolveTargets();
  if (!mUIParam)
    return;
  mMode = mode;
  int32_t n = 0;
  // An explicit range is used only when both first and count are given; otherwise every element
  // from 0 is snapshotted.
  if (first != kAll && count != kAll) {
    mFirstElement = first;
    n = int32_t(count);
  } else {
    mFirstElement = 0;
    n = allElementCount();
  }
  mStartValues.clear();
  for (int32_t i = 0; i < n; ++i)
    mStartValues.add(normValue(int32_t(mFirstElement) + i, -1));
  mAnchor = computeAnchor();
  mRelativeDrag = mode != kSet;
  mDragMaster = master ? master : mMaster.find();
  CView* view = parentViewObject();
  printDropped(mDragInfo.startDrag(view, mDragMaster ? &mDragMaster->mDragInfo : nullptr,
                                   useAxis ? vertical : mIsVertical, mRelativeDrag, mRelativeDrag));
  mGestureOpen = false;
  mDragActive = true;
  // The tracker counts device pixels: the backing scale cancels out.
  double inverseScale = 1.0;
  if (CView* root = rootViewObject())
    if (CViewAreaScale* scale = root->area()->scaleRecord())
      inverseScale = scale->invPixelScale;
  // A master's sensitivity overrides this controller's. With drag precision 0.001, inverse pixel
  // scale 0.5 and sensitivity 2, the speed is 0.001. Without global settings the speed is 0, so
  // the pointer moves nothing.
  const double s = master ? master->mSensitivity : mSensitivity;
  CGlobalSettings* settings = mGlobalSettings.getChecked();
  mDragInfo.speed = (settings ? settings->dragPrecision : 0.0) * inverseScale * s;
}

// Rounds in plain units and converts back, so a plain value of 3.6 lands on the normalized
// position of 4.
double CUIParamController::snapToSteps(double v)
{
  if (!isStepped())
    return v;
  CParamBridge* bridge = mUIParam->getBridge();
  return bridge->plainToNorm(mComponentIndex, std::round(bridge->normToPlain(mComponentIndex, v)));
}

double CUIParamController::clampToRange(double v)
{
  if (!mIsParamMinMaxEnabled)
    return v;
  // With two or more components, the component used for the limits follows the orientation; the
  // limits are converted to normalized units when a bridge exists.
  const int32_t k = mUIParam->getComponentCount() >= 2 ? (mIsVertical ? 1 : 0) : 0;
  double lo = mUIParam->getMinValue(k);
  double hi = mUIParam->getMaxValue(k);
  if (CParamBridge* bridge = mUIParam->getBridge()) {
    lo = bridge->plainToNorm(k, lo);
    hi = bridge->plainToNorm(k, hi);
  }
  return std::min(hi, std::max(lo, v));
}

bool CUIParamController::isStepped()
{
  CParamBridge* bridge = mUIParam->getBridge();
  if (!bridge || !mUIParam->isActive())
    return false;
  const CAudioParamInfo* info = bridge->getInfo();
  if (!info || info->getConverterCount() < 1)
    return false;
  const CAudioParamConverter* converter = info->getConverter(0);
  return converter && converter->isDiscrete();
}

void CUIParamController::drag(bool fine, bool invert, bool checkRange)
{
  if (!mDragActive || mMode == kSet)
    return;
  resolveTargets();
  if (!mUIParam)
    return;
  mDragInfo.getDragDelta(fine, true);
  if (mRelativeDrag && !mDragMaster)
    mDragInfo.wrapAroundPointer();
  const bool vertical = mIsVertical;
  const CDragPoint* point = mDragInfo.point(0);
  const double m = point ? (vertical ? point->y : point->x) : 0.0;
  double d = mDragInfo.speed * m;
  // The horizontal axis is negated relative to the vertical one, before the caller's invert flag
  // is applied.
  if (!vertical)
    d = -d;
  if (invert)
    d = -d;
  const int32_t count = mStartValues.count();
  if (count < 1)
    return;
  const double f = 1.0 - d;
  const int32_t percent = int32_t(std::round(100.0 * f));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = int32_t(mFirstElement) + i;
    double v = 0.0;
    if (mMode == kScale) {
      // With a surface present, scaling touches only its selected points.
      if (mControlSurface && !mControlSurface->isPointSelected(mUIParam, e))
        continue;
      v = (mStartValues[i] - mAnchor) * f + mAnchor;
      if (mScaleReadout) {
        const CString title = CString::fromInt(percent) + "%";
        printDropped(mScaleReadout->setAttribute("title", title, true));
      }
    } else {
      v = mStartValues[i] - d;
    }
    // Values beyond the 0..1 range, with a small tolerance, are reported to the drag tracker.
    if (checkRange && (v < -0.0001 || v > 1.0001))
      mDragInfo.setSingleBound();
    // With a timer, the value is queued per element; a later step for the same element overwrites
    // it until the next tick.
    if (mUpdateTimer) {
      mPendingValues.findOrAdd(e)->value = v;
      continue;
    }
    openGesture();
    writeValue(e, clampToRange(snapToSteps(v)));
  }
}

// Only valid inside a kSet drag. It writes the same value to every snapshotted element, without
// step snapping or range clamping.
void CUIParamController::setValue(double v)
{
  resolveTargets();
  if (!mUIParam || !mDragActive || mMode != kSet || mStartValues.count() < 1)
    return;
  for (int32_t i = 0; i < mStartValues.count(); ++i) {
    const int32_t e = int32_t(mFirstElement) + i;
    if (mUpdateTimer) {
      mPendingValues.findOrAdd(e)->value = v;
      continue;
    }
    openGesture();
    writeValue(e, v);
  }
}

// Sets the value in the current group. Each other active group shifts by the same difference:
// moving 0.4 to 0.5 turns another group's 0.3 into 0.4.
void CUIParamController::writeValue(int32_t e, double v)
{
  CParamValue r = mUIParam->getNormValue(e, -1);
  const double old = r[mComponentIndex];
  r[mComponentIndex] = v;
  mUIParam->setNormValue(e, -1, r);
  if (mActiveGroups.isEmpty())
    return;
  const double diff = v - old;
  const int32_t current = mUIParam->getGroup();
  for (int32_t g : mActiveGroups) {
    if (g == current)
      continue;
    CParamValue other = mUIParam->getNormValue(e, g);
    other[mComponentIndex] += diff;
    mUIParam->setNormValue(e, g, other);
  }
}

// Opens at most one edit and undo gesture per drag, refreshing the active groups first so the edit
// covers them.
void CUIParamController::openGesture()
{
  if (mGestureOpen)
    return;
  refreshActiveGroups();
  // A follower whose master edits the same parameter rides on the
  // master's gesture.
  if (mActiveGroups.isEmpty() && mDragMaster && mDragMaster->mUIParam &&
      mDragMaster->mUIParam->getBridge() == mUIParam->getBridge())
    return;
  mUndoGroup.addParam(mUIParam);
  mUIParam->beginEdit(false, -1, &mActiveGroups, true);
  mGestureOpen = true;
}

void CUIParamController::addParamToGesture(CUIParam* param)
{
  if (mGestureOpen)
    mUndoGroup.addParam(param);
}

void CUIParamController::endDrag()
{
  // Pending values are flushed first so they land inside the gesture before it closes.
  if (mUpdateTimer)
    printDropped(onUpdateTimer());
  if (mGestureOpen) {
    mUIParam->endEdit(true);
    mUndoGroup.submit(gEmptyString);
    mGestureOpen = false;
  }
  if (mDragActive)
    mDragInfo.stopDrag();
  mStartValues.clear();
  mDragActive = false;
  mDragMaster = nullptr;
}

// Stand-alone steps -------------------------------------------------------------

void CUIParamController::wheel(uint32_t first, int32_t count, bool fine, double delta)
{
  if (mGestureOpen)
    return;
  resolveTargets();
  if (!mUIParam)
    return;
  double s = 0.0;
  if (isStepped()) {
    // One plain step each way; a delta near 0 is no step at all.
    if (delta > 0.01 || delta < -0.01) {
      CParamBridge* bridge = mUIParam->getBridge();
      const double plain = delta > 0.01 ? 1.0 : -1.0;
      s = bridge->plainToNorm(mComponentIndex, plain) - bridge->plainToNorm(mComponentIndex, 0.0);
    } else {
      return;
    }
  } else {
    CGlobalSettings* settings = mGlobalSettings.getChecked();
    if (!settings)
      return;
    s = delta * settings->mouseWheelPrecision * (fine ? settings->shiftKeyPrecision : 1.0);
  }
  refreshActiveGroups();
  // The edit names an element only when exactly one is touched.
  mUIParam->beginEdit(true, count == 1 ? int32_t(first) : -1, &mActiveGroups, false);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = int32_t(first) + i;
    writeValue(e, std::min(1.0, std::max(0.0, normValue(e, -1) + s)));
  }
  mUIParam->endEdit(false);
  // Start values of overlapping elements move with the wheel so a following drag step keeps the
  // change. 64-bit bounds keep first + count from overflowing.
  const int64_t begin = int64_t(first);
  const int64_t end = begin + count;
  for (int32_t i = 0; i < mStartValues.count(); ++i) {
    const int64_t e = int64_t(mFirstElement) + i;
    if (e >= begin && e < end)
      mStartValues[i] += s;
  }
}

void CUIParamController::resetElements(uint32_t first, uint32_t count)
{
  resolveTargets();
  if (!mUIParam)
    return;
  int32_t n = int32_t(count);
  if (first == kAll || count == kAll) {
    first = 0;
    n = allElementCount();
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = int32_t(first) + i;
    // Uses the active groups from the last refresh; this method does not refresh them.
    if (mActiveGroups.isEmpty()) {
      mUIParam->resetToDefault(e, true, mUseFirstElementReset, -1, -1);
      continue;
    }
    for (int32_t g : mActiveGroups)
      mUIParam->resetToDefault(e, true, mUseFirstElementReset, g, -1);
  }
}

void CUIParamController::scaleValues(uint32_t first, uint32_t count, double factor)
{
  resolveTargets();
  if (!mUIParam)
    return;
  const double a = computeAnchor();
  int32_t n = int32_t(count);
  if (first == kAll || count == kAll) {
    first = 0;
    n = allElementCount();
  }
  refreshActiveGroups();
  mUIParam->beginEdit(false, -1, &mActiveGroups, false);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = int32_t(first) + i;
    writeValue(e, (normValue(e, -1) - a) * factor + a);
  }
  mUIParam->endEdit(false);
}

// Update timer -------------------------------------------------------------------

CError* CUIParamController::setUpdateFps(int32_t fps)
{
  // A rate below 1 removes the timer, unlistening before destroying it. An existing timer just
  // takes the new rate; otherwise one is made from the timer-tag template and its tick is routed
  // to the update-timer event.
  if (fps < 1) {
    if (mUpdateTimer) {
      unlistenObject(mUpdateTimer->getFullName(), "tick");
      CObject* timer = mUpdateTimer;
      mUpdateTimer = nullptr;
      destroyObject(timer);
    }
    return nullptr;
  }
  if (mUpdateTimer) {
    if (CError* e = mUpdateTimer->setAttrInt("fps", fps, true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CAttrList attributes;
  attributes.findOrInsert("fps")->value.setInt(fps);
  CObject* timer = nullptr;
  if (CError* e = createChild(timer, getAttrString("timer-tag"), CString("update-timer"), false, nullptr, &attributes))
    return ZAN_ERROR_PASS(e, getFullName());
  mUpdateTimer = timer;
  listenObject(timer->getFullName(), "tick", "update-timer");
  return nullptr;
}

CError* CUIParamController::attrUpdateFps(CAttrValue& value)
{
  // Once a surface is found, its rate governs and this attribute is ignored.
  if (mControlSurface)
    return nullptr;
  if (CError* e = setUpdateFps(value.getString().toInt(0)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParamController::onUpdateTimer()
{
  // With no parameter, queued values are discarded rather than kept for later.
  if (!mUIParam) {
    mPendingValues.clear();
    return nullptr;
  }
  for (auto* node = mPendingValues.first(); node; node = CMap<int32_t, double>::next(node)) {
    openGesture();
    writeValue(node->key, node->value);
  }
  mPendingValues.clear();
  return nullptr;
}

// Events ---------------------------------------------------------------------------

CError* CUIParamController::onStartScale(CAttrList& parameters)
{
  // The readout is looked up once and cached. Each scale drag resets it to 100% and shows its
  // parent.
  if (!mScaleReadout) {
    CObject* readout = nullptr;
    printDropped(findObjectByAttr(readout, "scale-readout", false));
    mScaleReadout = readout;
  }
  if (mScaleReadout) {
    if (CError* e = mScaleReadout->setAttribute("title", "100%", true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (mScaleReadout->parent)
      if (CError* e = mScaleReadout->parent->setAttrInt("is-hidden", 0, true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  startDrag(kScale, eventElement(parameters, "element"), eventElement(parameters, "element-count"), nullptr, false,
            false);
  return nullptr;
}

CError* CUIParamController::onStartShift(CAttrList& parameters)
{
  startDrag(kShift, eventElement(parameters, "element"), eventElement(parameters, "element-count"), nullptr, false,
            false);
  return nullptr;
}

CError* CUIParamController::onAdvanceScale(CAttrList& parameters)
{
  drag(eventBool(parameters, "is-shift"), false, false);
  return nullptr;
}

CError* CUIParamController::onAdvanceShift(CAttrList& parameters)
{
  drag(eventBool(parameters, "is-shift"), false, false);
  return nullptr;
}

CError* CUIParamController::onFinishScale()
{
  endDrag();
  // The readout's parent is hidden only after the drag's writes and undo submission in endDrag.
  if (mScaleReadout && mScaleReadout->parent)
    if (CError* e = mScaleReadout->parent->setAttrInt("is-hidden", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParamController::onFinishShift()
{
  endDrag();
  return nullptr;
}

CError* CUIParamController::onScale(CAttrList& parameters)
{
  scaleValues(eventElement(parameters, "element"), eventElement(parameters, "element-count"),
              eventDouble(parameters, "scale"));
  return nullptr;
}

} // namespace zan
