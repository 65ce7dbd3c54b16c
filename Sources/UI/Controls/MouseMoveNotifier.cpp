/*
 * Relays mouse events from an overlay view to other views. init fixes the parent receiver when
 * "is-send-to-parent" is set. For each event it reads the "<event>-event" attribute into mMapped
 * and binds the target from "target-view". Every onMouse handler only calls forwardEvent with its
 * enum value. forwardEvent runs the event under its own name on the parent, then under its mapped
 * name on the target.
 */
#include "Sources/UI/Controls/MouseMoveNotifier.h"

namespace zan {

namespace {

// The table is indexed by Event, so its order must match the enum; e.g. kPress maps to
// "mouse-press", read from the attribute "mouse-press-event".
constexpr const char* kEventNames[CMouseMoveNotifier::kEventCount] = {
    "mouse-cancel",     "mouse-cancel-r", "mouse-enter",         "mouse-enter-top",      "mouse-exit",
    "mouse-exit-top",   "mouse-move",     "mouse-press",         "mouse-press-r",        "mouse-release",
    "mouse-release-r",  "mouse-top-exit", "mouse-wheel",         "mouse-xbutton-press",  "mouse-xbutton-release"};

} // namespace

CMouseMoveNotifier::CMouseMoveNotifier() = default;
CMouseMoveNotifier::~CMouseMoveNotifier() = default;

CObject* CMouseMoveNotifier::createObject()
{
  return createZeroedInPool<CMouseMoveNotifier>();
}

// Precondition: event must be below kEventCount, because the table is indexed without a check.
const char* CMouseMoveNotifier::eventName(Event event)
{
  return kEventNames[event];
}

CError* CMouseMoveNotifier::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // Without the flag the receiver stays null and no parent forwarding happens.
  mParentReceiver = getAttrBool("is-send-to-parent") ? parentViewObject() : nullptr;
  for (int32_t i = 0; i < kEventCount; ++i)
    mMapped[i] = getAttrString(CString(kEventNames[i]) + "-event");
  // The target comes from the "target-view" attribute and is looked up again at each forward.
  mTarget.init(this, gEmptyString, gEmptyString, nullptr, "target-view");
  return nullptr;
}

CError* CMouseMoveNotifier::forwardEvent(Event event, CAttrList* parameters)
{
  const CString name(kEventNames[event]);
  if (mParentReceiver) {
    // Parameterless events run without a list; the others pass the received list on unchanged.
    CError* e = parameters ? mParentReceiver->runEvent(name, *parameters) : mParentReceiver->runEvent(name);
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
  }
  const CString& mapped = mMapped[event];
  if (mapped.isEmpty())
    return nullptr;
  CView* target = mTarget.find();
  // An unresolved target ends the forward quietly, with no error.
  if (!target)
    return nullptr;
  CError* e = parameters ? target->runEvent(mapped, *parameters) : target->runEvent(mapped);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The seven events without parameters pass null to forwardEvent.
CError* CMouseMoveNotifier::onMouseCancel() { return forwardEvent(kCancel, nullptr); }
CError* CMouseMoveNotifier::onMouseCancelR() { return forwardEvent(kCancelR, nullptr); }
CError* CMouseMoveNotifier::onMouseEnter() { return forwardEvent(kEnter, nullptr); }
CError* CMouseMoveNotifier::onMouseEnterTop() { return forwardEvent(kEnterTop, nullptr); }
CError* CMouseMoveNotifier::onMouseExit() { return forwardEvent(kExit, nullptr); }
CError* CMouseMoveNotifier::onMouseExitTop() { return forwardEvent(kExitTop, nullptr); }
CError* CMouseMoveNotifier::onMouseTopExit() { return forwardEvent(kTopExit, nullptr); }
CError* CMouseMoveNotifier::onMouseMove(CAttrList& parameters) { return forwardEvent(kMove, &parameters); }
CError* CMouseMoveNotifier::onMousePress(CAttrList& parameters) { return forwardEvent(kPress, &parameters); }
CError* CMouseMoveNotifier::onMousePressR(CAttrList& parameters) { return forwardEvent(kPressR, &parameters); }
CError* CMouseMoveNotifier::onMouseRelease(CAttrList& parameters) { return forwardEvent(kRelease, &parameters); }
CError* CMouseMoveNotifier::onMouseReleaseR(CAttrList& parameters) { return forwardEvent(kReleaseR, &parameters); }
CError* CMouseMoveNotifier::onMouseWheel(CAttrList& parameters) { return forwardEvent(kWheel, &parameters); }
CError* CMouseMoveNotifier::onMouseXbuttonPress(CAttrList& parameters)
{
  return forwardEvent(kXbuttonPress, &parameters);
}
CError* CMouseMoveNotifier::onMouseXbuttonRelease(CAttrList& parameters)
{
  return forwardEvent(kXbuttonRelease, &parameters);
}

} // namespace zan
