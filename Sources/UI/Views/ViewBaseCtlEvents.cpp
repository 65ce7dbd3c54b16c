/*
 * Registers the control-event layer in the class record and supplies its default handlers.
 * initObjectClass binds "is-click-through" and each event name to a stub in the anonymous
 * namespace. The stub casts the CObject back to this class and calls the matching virtual member,
 * so subclass overrides are reached through the table. init reads the routing flags once, after
 * the state layer has initialised. The defaults either do nothing or run the view's commands of
 * the event's name; enter and exit also change the "hover" state.
 */
#include "Sources/UI/Views/ViewBaseCtlEvents.h"

namespace zan {

namespace {

using CCtl = CViewBaseCtlEvents;

// Each distinct M instantiates its own free function, so the table holds plain function pointers
// while the call stays virtual. A non-null error from the member is wrapped with ZAN_ERROR_PASS;
// nullptr means success.
template <CError* (CCtl::*M)()>
CError* ctlPlainStub(CObject* object)
{
  // The static_cast is unchecked, so these stubs may only be bound for classes deriving from
  // CViewBaseCtlEvents.
  if (CError* e = (static_cast<CCtl*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Same as ctlPlainStub, for events that carry a parameter list; the list is passed by reference,
// so the member can read or change it.
template <CError* (CCtl::*M)(CAttrList&)>
CError* paramStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CCtl*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// The attribute handler for "is-click-through"; it receives the attribute's new value.
CError* clickThroughStub(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CCtl*>(object)->attrIsClickThrough(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CViewBaseCtlEvents::CViewBaseCtlEvents() = default;
CViewBaseCtlEvents::~CViewBaseCtlEvents() = default;

void CViewBaseCtlEvents::initObjectClass(CObjectClass* record)
{
  // The state layer's names are bound first, the same bottom-up order the init chain uses.
  CViewBaseState::initObjectClass(record);
  record->attrHandlers.bind("is-click-through", &clickThroughStub);
  CEventMap& events = record->events;
  events.bindPlain("blur", &ctlPlainStub<&CCtl::onBlur>);
  events.bindWithParams("focus", &paramStub<&CCtl::onFocus>);
  events.bindWithParams("key-press", &paramStub<&CCtl::onKeyPress>);
  events.bindWithParams("key-release", &paramStub<&CCtl::onKeyRelease>);
  events.bindPlain("mouse-cancel", &ctlPlainStub<&CCtl::onMouseCancel>);
  events.bindPlain("mouse-cancel-r", &ctlPlainStub<&CCtl::onMouseCancelR>);
  events.bindPlain("mouse-enter", &ctlPlainStub<&CCtl::onMouseEnter>);
  events.bindPlain("mouse-enter-top", &ctlPlainStub<&CCtl::onMouseEnterTop>);
  events.bindPlain("mouse-exit", &ctlPlainStub<&CCtl::onMouseExit>);
  events.bindPlain("mouse-exit-top", &ctlPlainStub<&CCtl::onMouseExitTop>);
  events.bindPlain("mouse-top-exit", &ctlPlainStub<&CCtl::onMouseTopExit>);
  events.bindWithParams("mouse-move", &paramStub<&CCtl::onMouseMove>);
  events.bindWithParams("mouse-press", &paramStub<&CCtl::onMousePress>);
  events.bindWithParams("mouse-press-r", &paramStub<&CCtl::onMousePressR>);
  events.bindWithParams("mouse-release", &paramStub<&CCtl::onMouseRelease>);
  events.bindWithParams("mouse-release-r", &paramStub<&CCtl::onMouseReleaseR>);
  events.bindWithParams("mouse-wheel", &paramStub<&CCtl::onMouseWheel>);
  events.bindWithParams("mouse-xbutton-press", &paramStub<&CCtl::onMouseXbuttonPress>);
  events.bindWithParams("mouse-xbutton-release", &paramStub<&CCtl::onMouseXbuttonRelease>);
}

CError* CViewBaseCtlEvents::init()
{
  // The base init must succeed first; on failure no flag is read and all stay false.
  if (CError* e = CViewBaseState::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The flags are read only here. Later attribute changes reach only mClickThrough, through
  // attrIsClickThrough.
  mClickThrough = getAttrBool("is-click-through");
  mFocusable = getAttrBool("is-focusable");
  mIntercepting = getAttrBool("is-intercepting");
  mInterceptingAllowChilds = getAttrBool("is-intercepting-allow-childs");
  mInterceptingHoverOther = getAttrBool("is-intercepting-hover-other");
  return nullptr;
}

CError* CViewBaseCtlEvents::attrIsClickThrough(CAttrValue& value)
{
  mClickThrough = value.getBool();
  return nullptr;
}

CError* CViewBaseCtlEvents::runCommandsOf(const char* event, CAttrList* parameters)
{
  // A command error is wrapped with the view's full name, so callers can return it unwrapped.
  if (CError* e = runCommand(event, parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseCtlEvents::loseFocus()
{
  // A view whose init failed may have no root view. In that case, or when no object matches the
  // root's "window" attribute, the call quietly succeeds.
  CViewBasePlacement* root = rootView();
  CObject* window = root ? findObject(root->getAttrString("window")) : nullptr;
  if (!window)
    return nullptr;
  if (CError* e = window->runEvent("focus-lost"))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Defaults ----------------------------------------------------------------------------

CError* CViewBaseCtlEvents::onBlur() { return nullptr; }
CError* CViewBaseCtlEvents::onFocus(CAttrList&) { return nullptr; }
CError* CViewBaseCtlEvents::onKeyPress(CAttrList&) { return nullptr; }
CError* CViewBaseCtlEvents::onKeyRelease(CAttrList&) { return nullptr; }
// The cancel events carry no parameters, so the commands get nullptr.
CError* CViewBaseCtlEvents::onMouseCancel() { return runCommandsOf("mouse-cancel", nullptr); }
CError* CViewBaseCtlEvents::onMouseCancelR() { return runCommandsOf("mouse-cancel-r", nullptr); }

CError* CViewBaseCtlEvents::onMouseEnter()
{
  // Commands run before the state change. A command error returns as is, already wrapped, and
  // leaves "hover" untouched.
  if (CError* e = runCommandsOf("mouse-enter", nullptr))
    return e;
  if (CError* e = setState("hover", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseCtlEvents::onMouseEnterTop() { return nullptr; }

CError* CViewBaseCtlEvents::onMouseExit()
{
  // This mirrors onMouseEnter: commands first, then "hover" is unset.
  if (CError* e = runCommandsOf("mouse-exit", nullptr))
    return e;
  if (CError* e = unsetState("hover", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseCtlEvents::onMouseExitTop() { return nullptr; }
CError* CViewBaseCtlEvents::onMouseTopExit() { return nullptr; }
// The commands get a pointer to the same list the event delivered.
CError* CViewBaseCtlEvents::onMouseMove(CAttrList& parameters) { return runCommandsOf("mouse-move", &parameters); }
CError* CViewBaseCtlEvents::onMousePress(CAttrList& parameters) { return runCommandsOf("mouse-press", &parameters); }
CError* CViewBaseCtlEvents::onMousePressR(CAttrList& parameters) { return runCommandsOf("mouse-press-r", &parameters); }
CError* CViewBaseCtlEvents::onMouseRelease(CAttrList& parameters) { return runCommandsOf("mouse-release", &parameters); }
CError* CViewBaseCtlEvents::onMouseReleaseR(CAttrList& parameters)
{
  return runCommandsOf("mouse-release-r", &parameters);
}
// Unlike press and release, the wheel and extra-button events run no commands by default.
CError* CViewBaseCtlEvents::onMouseWheel(CAttrList&) { return nullptr; }
CError* CViewBaseCtlEvents::onMouseXbuttonPress(CAttrList&) { return nullptr; }
CError* CViewBaseCtlEvents::onMouseXbuttonRelease(CAttrList&) { return nullptr; }

} // namespace zan
