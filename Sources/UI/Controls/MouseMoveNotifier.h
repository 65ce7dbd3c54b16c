#pragma once
// "ui:mouse-move-notifier": an invisible view laid over another that passes
// the fifteen mouse events it receives on. With "is-send-to-parent" each
// event first runs under its own name on the parent view; then, when the
// attribute "<event>-event" names an event and "target-view" resolves, that
// event runs on the target with the same parameter list. A caption acts as
// the button beside it so; a knob's read-out reports "readout-enter" and
// "readout-exit" to its knob so. The notifier runs no commands of its own
// and draws nothing; whether the views under it get the pointer too is
// "is-click-through"'s business.
//
// The parent view is fixed at init (a view's parent never changes).
// Main thread only. A failing parent handler ends the event: the target
// gets nothing.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CMouseMoveNotifier : public CView
{
public:
  // The events in their attribute order.
  enum Event : int32_t
  {
    kCancel,
    kCancelR,
    kEnter,
    kEnterTop,
    kExit,
    kExitTop,
    kMove,
    kPress,
    kPressR,
    kRelease,
    kReleaseR,
    kTopExit,
    kWheel,
    kXbuttonPress,
    kXbuttonRelease,
    kEventCount
  };

  CMouseMoveNotifier();
  ~CMouseMoveNotifier() override;

  static CObject* createObject();

  [[nodiscard]] CError* init() override;

  [[nodiscard]] CError* onMouseCancel() override;
  [[nodiscard]] CError* onMouseCancelR() override;
  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseEnterTop() override;
  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseExitTop() override;
  [[nodiscard]] CError* onMouseTopExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePressR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseXbuttonPress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseXbuttonRelease(CAttrList& parameters) override;

  // The event under its own name on the parent (when sending to it), then
  // under its mapped name on the target; parameters null for the events
  // that carry none.
  [[nodiscard]] CError* forwardEvent(Event event, CAttrList* parameters);

  const CString& mappedName(Event event) const { return mMapped[event]; }
  CView* parentReceiver() const { return mParentReceiver; }

  // "mouse-press" and the others, by Event.
  static const char* eventName(Event event);

private:
  CString mMapped[kEventCount];
  CView* mParentReceiver = nullptr;
  CTarget<CView*> mTarget;
};

} // namespace zan
