// The renderer's input routing: the native content's pointer, key, drop
// and exit events and the events views send their window, turned into the
// views' control events through the shared data's hit test, capture, press
// view, popups, the disabled rule and the key focus.

#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

// Buttons travel as character codes: 'L' for the left button and 'R' for the right one. They are
// compared with the "button" parameter and with the shared data's pressedButton.
constexpr int32_t kPointerLeft = 'L';
constexpr int32_t kPointerRight = 'R';

CAttrList::Node* paramNode(CAttrList& params, const char* name)
{
  return params.find(CString(name));
}

// A missing parameter reads as 0, so absent flags count as off.
int32_t intParam(CAttrList& params, const char* name)
{
  CAttrList::Node* n = paramNode(params, name);
  return n ? n->value.getInt() : 0;
}

double inputDoubleParam(CAttrList& params, const char* name)
{
  CAttrList::Node* n = paramNode(params, name);
  return n ? n->value.getDouble() : 0.0;
}

// The name is always written to the target list, as 0 when the source lacks it, so the receiving
// view sees every copied flag.
void copyParam(CAttrList& from, CAttrList& to, const char* name)
{
  to.findOrInsert(name)->value.setInt(intParam(from, name));
}

void copyModifiers(CAttrList& from, CAttrList& to)
{
  copyParam(from, to, "is-alt");
  copyParam(from, to, "is-ctrl");
  copyParam(from, to, "is-shift");
}

// An empty path yields null without a lookup, and a found object that is not a view also yields
// null.
CView* viewNamed(CObject* anchor, const CString& path)
{
  return path.isEmpty() ? nullptr : dynamic_cast<CView*>(anchor->findObject(path));
}

CView* parentOf(CView* view)
{
  return dynamic_cast<CView*>(view->parentView());
}

// Ancestry here is strict: a view is not within itself, and isSelfOrInside adds that case.
bool isViewWithin(CView* view, CView* ancestor)
{
  if (!view || !ancestor)
    return false;
  for (CView* v = parentOf(view); v; v = parentOf(v))
    if (v == ancestor)
      return true;
  return false;
}

bool isSelfOrInside(CView* view, CView* ancestor)
{
  return view && (view == ancestor || isViewWithin(view, ancestor));
}

// Part of the active popup: its own views, and those of the windows opened
// from inside it (a list's sub-list), whose objects lie below its root.
bool isInPopup(CView* view, CView* popupRoot)
{
  return view && popupRoot && view->isSelfOrDescendantOf(popupRoot->getFullName());
}

CView* skipClickThrough(CView* view)
{
  while (view && view->isClickThrough())
    view = parentOf(view);
  return view;
}

CView* skipDecorative(CView* view)
{
  while (view && view->isDecorative())
    view = parentOf(view);
  return view;
}

// Input is blocked when either the window renderer or its root view sets its own "is-blocked"
// attribute.
bool isBlocked(CWindowRenderer* window)
{
  CView* root = window->rootView();
  return window->getAttrBool("is-blocked") || (root && root->getAttrBool("is-blocked"));
}

// The pointer of the input state in view's pixels inside window.
void pointerInView(CWindowRenderer* window, CView* view, const CHIDInfo& input, CAttrList& list)
{
  // Example: pointer x 500, content origin x 100, pixel scale 2 and a view box starting at x 300
  // give (500 - 100) * 2 - 300 = 500. Without a root area the scale is 1, and without a view area
  // the box starts at 0.
  CView* root = window->rootView();
  const double scale = root && root->area() ? root->area()->pixelScale() : 1.0;
  const CLayoutRect& box = view->area() ? view->area()->totalRect() : CLayoutRect();
  list.findOrInsert("x")->value.setDouble((input.x - window->contentOriginX()) * scale - box.x);
  list.findOrInsert("y")->value.setDouble((input.y - window->contentOriginY()) * scale - box.y);
}

// The move's button flags show the held press's button up: its release
// went to another window or none (a hidden window, a grab that ended). The
// flags are what the window system reports now; a move without them tells
// nothing. A simulated right press holds the left button, not the right.
bool isPressReleasedElsewhere(const CWindowSharedData& shared, CAttrList& params)
{
  // A held left press, or a held simulated right press, checks "is-button-l", while a plain right
  // press checks "is-button-r". With no button held no flag is read and the result is false.
  const char* flag = nullptr;
  if (shared.pressedButton == kPointerLeft || (shared.pressedButton == kPointerRight && shared.isRightClickSimulated))
    flag = "is-button-l";
  else if (shared.pressedButton == kPointerRight)
    flag = "is-button-r";
  CAttrList::Node* held = flag ? paramNode(params, flag) : nullptr;
  return held && held->value.getInt() == 0;
}

} // namespace

// Buttons ------------------------------------------------------------------------------

CError* CWindowRenderer::onMouseButton(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  // The pointer state is refreshed from this event first, so the view coordinates built below from
  // shared->hidInfo are this event's.
  CHIDInfo::readMouseParams(shared->hidInfo, params, false);
  int32_t button = intParam(params, "button");
  const bool down = intParam(params, "is-button-down") != 0;
  if (down) {
    // Recorded on the press only; the release reads it to turn a left release into the right
    // release it stands for.
    shared->isRightClickSimulated = intParam(params, "is-right-click-simulated") != 0;
    // The content origin is refreshed so that pointerInView subtracts the window's current
    // position.
    if (CError* e = updateActualPos(true))
      return ZAN_ERROR_PASS(e, getFullName());
    // A press of the button held starts over; another button's is ignored.
    if (shared->pressedButton == button)
      shared->pressedButton = CWindowSharedData::kNoButton;
    // A press of another button while one is held is dropped entirely, with no hit test and no
    // event.
    if (shared->pressedButton != CWindowSharedData::kNoButton)
      return nullptr;
    shared->pressedButton = button;
  } else {
    if (button == kPointerLeft && shared->isRightClickSimulated)
      button = kPointerRight;
    if (CError* e = updateActualPos(true))
      return ZAN_ERROR_PASS(e, getFullName());
    // A release that does not match the held button is dropped; when nothing is held, a leftover
    // capture is cleared as well.
    if (shared->pressedButton != button) {
      if (shared->pressedButton == CWindowSharedData::kNoButton)
        shared->captureViewPath = CString();
      return nullptr;
    }
    shared->pressedButton = CWindowSharedData::kNoButton;
  }

  CView* hit = shared->hitTestView(this, false, true);
  CView* capture = viewNamed(this, shared->captureViewPath);
  CView* pressed = viewNamed(this, shared->pressViewPath);
  CView* opener = viewNamed(this, shared->popupOpenerPath);
  CView* popupRoot = shared->getActivePopupRootView();
  CView* target = nullptr;
  // A capture that does not allow children takes the event alone. One that does passes it to a hit
  // view inside it and keeps it otherwise, and with no hit view the target stays null.
  if (capture) {
    if (!capture->isInterceptingAllowChilds())
      target = capture;
    else if (hit)
      target = isSelfOrInside(hit, capture) ? hit : capture;
    // The capture ends with the release, even when no target was found.
    if (!down)
      shared->captureViewPath = CString();
  } else {
    // The view under the pointer may name, in "is-screenshot-on-double-click", an object that then
    // gets "take-screenshot" before the press is routed.
    if (down && intParam(params, "is-double-click") != 0) {
      if (CView* under = shared->hitTestView(this, false, false)) {
        const CString path = under->getAttrString("is-screenshot-on-double-click");
        if (CObject* taker = path.isEmpty() ? nullptr : findObject(path))
          if (CError* e = taker->runEvent(CString("take-screenshot")))
            return ZAN_ERROR_PASS(e, getFullName());
      }
    }
    // Click-through views pass the press to their nearest ancestor that is not click-through.
    target = skipClickThrough(hit);
    // A press on nothing while a popup is open closes the popup, and the press itself then goes
    // nowhere.
    if (!target && down && popupRoot)
      if (CError* e = popupRoot->runEvent(CString("close-window")))
        return ZAN_ERROR_PASS(e, getFullName());
  }

  if (!down) {
    // The release landed outside the pressed view, so that view gets a cancel. The exceptions are
    // a pressed view that is the popup opener when the release lands in the popup, and a disabled
    // view.
    if (pressed && pressed != target) {
      const bool intoPopup = isInPopup(target, popupRoot);
      if (!(pressed == opener && intoPopup) && !CWindowSharedData::isViewDisabled(pressed))
        if (CError* e = pressed->runEvent(CString(button == kPointerLeft ? "mouse-cancel" : "mouse-cancel-r")))
          return ZAN_ERROR_PASS(e, getFullName());
    }
    shared->pressViewPath = CString();
    // A release on the opener of the open popup keeps the popup and sends nothing, unless the
    // opener sets "is-drop-down-behavior-disabled".
    if (popupRoot && opener && target == opener && !opener->getAttrBool("is-drop-down-behavior-disabled"))
      return nullptr;
  }
  if (!target)
    return nullptr;
  // Without a popup, a release on a descendant of the pressed view in the same window counts as a
  // release of the pressed view itself.
  if (!down && !popupRoot && pressed && isViewWithin(target, pressed) &&
      target->getWindowRenderer() == pressed->getWindowRenderer())
    target = pressed;
  if (down && popupRoot && !isInPopup(target, popupRoot)) {
    // Closing may take views with it: the target is looked up again.
    const CString targetPath = target->getFullName();
    if (CError* e = popupRoot->runEvent(CString("close-window")))
      return ZAN_ERROR_PASS(e, getFullName());
    target = viewNamed(this, targetPath);
    if (!target)
      return nullptr;
  }
  // A release reaches only the view it was pressed on, or a popup view when the press began on or
  // inside the opener.
  if (!down) {
    const bool dragIntoPopup = popupRoot && pressed && isSelfOrInside(pressed, opener) &&
                               isInPopup(target, popupRoot);
    if (target != pressed && !dragIntoPopup)
      return nullptr;
  }

  // The target's own renderer, which may be a popup's rather than this one, supplies the
  // coordinates and the blocked check.
  CWindowRenderer* window = target->getWindowRenderer();
  if (!window || isBlocked(window))
    return nullptr;
  CAttrList list;
  pointerInView(window, target, shared->hidInfo, list);
  copyModifiers(params, list);
  const char* name;
  if (down) {
    shared->pressViewPath = target->getFullName();
    // Left presses, and right presses outside text views, move the key focus; helper windows never
    // take it.
    if ((button == kPointerLeft || (button == kPointerRight && !target->isTextView())) && !isHelperWindow)
      if (CError* e = shared->setKeyFocus(target, false))
        return ZAN_ERROR_PASS(e, getFullName());
    // An intercepting target captures the pointer until the release.
    if (target->isIntercepting())
      shared->captureViewPath = target->getFullName();
    copyParam(params, list, "is-double-click");
    name = button == kPointerLeft ? "mouse-press" : "mouse-press-r";
  } else {
    name = button == kPointerLeft ? "mouse-release" : "mouse-release-r";
  }
  // An extra-button event keeps the press state set above but goes out under its own name, with
  // its button flags.
  if (intParam(params, "xbutton") > 0) {
    copyParam(params, list, "xbutton");
    copyParam(params, list, "is-xbutton1");
    copyParam(params, list, "is-xbutton2");
    name = down ? "mouse-xbutton-press" : "mouse-xbutton-release";
  }
  // A disabled target gets no event, yet the layout, hover and hint below are still updated.
  if (!CWindowSharedData::isViewDisabled(target))
    if (CError* e = target->runEvent(CString(name), list))
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = target->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());

  // Even the target itself: a drag hovers its view by moves alone, and a
  // leave during the press (a window manager's click grab) emptied the chain,
  // so only the chain's exit can end that hover later.
  CView* hover = shared->hitTestView(this, false, false);
  if (CError* e = shared->updateHover(hover))
    return ZAN_ERROR_PASS(e, getFullName());
  CView* hint = shared->hitTestView(this, true, false);
  if (CError* e = shared->setHintView(hint, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  // When the hint view differs from the target, the target window's pointer-inside flag is
  // cleared.
  if (hint != target)
    window->mPointerInside = false;
  return nullptr;
}

// Moves and the wheel ---------------------------------------------------------------

CError* CWindowRenderer::onMouseMove(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  // A nonzero delta marks a wheel event, since onMouseWheel routes here; only plain moves can show
  // a press released elsewhere or follow a warp.
  const double delta = inputDoubleParam(params, "delta");
  if (delta == 0.0 && isPressReleasedElsewhere(*shared, params))
    if (CError* e = cancelPress(*shared))
      return ZAN_ERROR_PASS(e, getFullName());
  bool warped = false;
  // The first plain move consumes the pending warp, whether or not its position matches.
  if (isWarpPending && delta == 0.0) {
    isWarpPending = false;
    // The coordinates must equal the warp target exactly; any other position counts as a user
    // move.
    warped = inputDoubleParam(params, "x") == warpX && inputDoubleParam(params, "y") == warpY;
    // The motion a warp reports is no move of the user's; once the drag that
    // warped has ended, it still says what is under the pointer now.
    if (warped && shared->pressedButton != CWindowSharedData::kNoButton)
      return nullptr;
  }
  // A warp's own motion leaves hasPointerMoved untouched.
  if (!warped)
    hasPointerMoved = true;
  CHIDInfo::readMouseParams(shared->hidInfo, params, false);
  if (CError* e = updateActualPos(true))
    return ZAN_ERROR_PASS(e, getFullName());
  CView* capture = viewNamed(this, shared->captureViewPath);
  CView* hover = shared->hitTestView(this, false, false);
  CView* hint = shared->hitTestView(this, true, false);
  CView* target = hover;
  CView* also = nullptr;
  if (capture) {
    // A capture that lets others hover also sends moves to the non-decorative view under the
    // pointer.
    if (capture->isInterceptingHoverOther() && hover)
      also = skipDecorative(hover);
    // With children allowed, a hover inside the capture gets the move and no hover means no
    // target. In every other case the capture gets the move.
    if (capture->isInterceptingAllowChilds() && isSelfOrInside(hover, capture)) {
      target = hover;
    } else if (capture->isInterceptingAllowChilds() && !hover) {
      target = nullptr;
    } else {
      target = capture;
      // With the pointer hidden, the hint follows the capture instead of what lies under the
      // pointer.
      if (shared->hidInfo.pointerHidden)
        hint = capture;
    }
  }
  // No target is handled as an exit whose parameters are all absent, so each reads as 0.
  if (!target) {
    CAttrList none;
    if (CError* e = onMouseExit(none))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  // Decorative views hand the move to their nearest non-decorative ancestor.
  target = skipDecorative(target);
  if (!target)
    return nullptr;
  CWindowRenderer* window = target->getWindowRenderer();
  // A blocked window gets neither the move nor any hover or hint update.
  if (window && isBlocked(window))
    return nullptr;
  CWindowRenderer* popup = shared->getActivePopupWindow();
  CView* opener = viewNamed(this, shared->popupOpenerPath);
  if (popup && !isInPopup(target, popup->rootView()) && target != opener && !isViewWithin(target, opener)) {
    // Under an open popup the rest of the editor only hovers.
    if (CError* e = shared->updateHover(also ? also : target))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = shared->setHintView(hint, nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  // A target outside any renderer gets nothing further.
  if (!window)
    return nullptr;
  window->mPointerInside = true;
  if (!CWindowSharedData::isViewDisabled(target)) {
    CAttrList list;
    pointerInView(window, target, shared->hidInfo, list);
    // The held button, or kNoButton, goes out as "button" together with the event's own button
    // flags.
    list.findOrInsert("button")->value.setInt(shared->pressedButton);
    copyParam(params, list, "is-button-l");
    copyParam(params, list, "is-button-r");
    copyModifiers(params, list);
    if (delta != 0.0) {
      // Only the wheel's direction is passed: a delta of 3.5 sends 1, and -0.2 sends -1.
      list.findOrInsert("delta")->value.setInt(delta > 0.0 ? 1 : -1);
      if (CError* e = target->runEvent(CString("mouse-wheel"), list))
        return ZAN_ERROR_PASS(e, getFullName());
    } else {
      if (CError* e = target->runEvent(CString("mouse-move"), list))
        return ZAN_ERROR_PASS(e, getFullName());
      // The extra hover view gets its own coordinates and a copy of the button and modifier
      // fields.
      if (also && also != target) {
        CAttrList alsoList;
        pointerInView(window, also, shared->hidInfo, alsoList);
        for (const char* name : {"button", "is-button-l", "is-button-r", "is-alt", "is-ctrl", "is-shift"})
          copyParam(list, alsoList, name);
        if (CError* e = also->runEvent(CString("mouse-move"), alsoList))
          return ZAN_ERROR_PASS(e, getFullName());
      }
    }
  }
  // While a capture exists, hover stays as it was; the hint is updated either way.
  if (!capture)
    if (CError* e = shared->updateHover(target))
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = shared->setHintView(hint, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CWindowRenderer::postMouseWheel(CWindowRenderer* window, bool isNegative)
{
  CWindowSharedData* shared = window ? window->sharedDataOfRoot() : nullptr;
  if (!shared)
    return true;
  CHIDInfo& input = shared->hidInfo;
  // The state is read from the system because only the direction is passed in. The event then
  // takes the onMouseWheel path like a native wheel.
  CHIDInfo::readSystemState(input, false, false);
  CAttrList list;
  list.findOrInsert("delta")->value.setInt(isNegative ? -1 : 1);
  list.findOrInsert("x")->value.setDouble(input.x);
  list.findOrInsert("y")->value.setDouble(input.y);
  list.findOrInsert("is-button-l")->value.setInt(input.leftButton ? 1 : 0);
  list.findOrInsert("is-button-r")->value.setInt(input.rightButton ? 1 : 0);
  list.findOrInsert("is-alt")->value.setInt(input.alt ? 1 : 0);
  list.findOrInsert("is-ctrl")->value.setInt(input.ctrl ? 1 : 0);
  list.findOrInsert("is-shift")->value.setInt(input.shift ? 1 : 0);
  if (CError* e = window->runEvent(CString("mouse-wheel"), list)) {
    // The host's notification cannot take a report.
    CError::print(e);
    CError::destroy(e);
  }
  return true;
}

CError* CWindowRenderer::cancelPress(CWindowSharedData& shared)
{
  const int32_t button = shared.pressedButton;
  if (button == CWindowSharedData::kNoButton)
    return nullptr;
  // Paths resolve relative to the shared data object. The press view is used first, and the
  // capture view stands in when there is none.
  CView* pressed = viewNamed(&shared, shared.pressViewPath);
  if (!pressed)
    pressed = viewNamed(&shared, shared.captureViewPath);
  // The state is cleared before the cancel is sent, so the cancelled view's handler already sees
  // no press or capture.
  shared.pressedButton = CWindowSharedData::kNoButton;
  shared.captureViewPath = CString();
  shared.pressViewPath = CString();
  if (pressed && !CWindowSharedData::isViewDisabled(pressed))
    if (CError* e = pressed->runEvent(CString(button == kPointerLeft ? "mouse-cancel" : "mouse-cancel-r")))
      return ZAN_ERROR_PASS(e, shared.getFullName());
  return nullptr;
}

CError* CWindowRenderer::onMouseExit(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  mPointerInside = false;
  const bool held = shared->pressedButton != CWindowSharedData::kNoButton;
  if (held && intParam(params, "is-pointer-taken") == 0 && viewNamed(this, shared->captureViewPath))
    return nullptr; // a drag goes on outside the window; its release ends the hover
  if (held && intParam(params, "is-pointer-taken") != 0) {
    // Another client's grab took the pointer: the release will not come.
    if (CError* e = cancelPress(*shared))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (!held) {
    shared->captureViewPath = CString(); // a capture without its press holds nothing
  }
  // What this window shows ends, whichever move set it (one under an open
  // popup, or none since a click); another window's hover is its own.
  CView* hovered = shared->hoverChain.isEmpty() ? nullptr : viewNamed(shared, shared->hoverChain[0]);
  if (hovered && hovered->getWindowRenderer() == this)
    if (CError* e = shared->updateHover(nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
  CView* hint = viewNamed(shared, shared->hintViewPath);
  // The hint is cleared, with this renderer passed along, only when the hint view belongs to this
  // window.
  if (hint && hint->getWindowRenderer() == this)
    if (CError* e = shared->setHintView(nullptr, this))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Keys and focus ---------------------------------------------------------------------------

int32_t CWindowRenderer::mapKeyCode(int32_t code, bool ctrl, bool shift)
{
  // With Ctrl held, the listed letters map to fixed codes in either case and the six codes in the
  // middle list pass unchanged. Every other code becomes 0, so nothing is sent.
  if (ctrl) {
    switch (code) {
    case 'A':
    case 'a':
      code = 0xE014;
      break;
    case 'X':
    case 'x':
      code = 0xE015;
      break;
    case 'C':
    case 'c':
      code = 0xE016;
      break;
    case 'V':
    case 'v':
      code = 0xE017;
      break;
    case 'Z':
    case 'z':
      // Ctrl+Shift+Z yields the same code as Ctrl+Y.
      code = shift ? 0xE019 : 0xE018;
      break;
    case 'Y':
    case 'y':
      code = 0xE019;
      break;
    case 0xE003: // forward delete, backspace, home, end, left, right
    case 0xE004:
    case 0xE007:
    case 0xE008:
    case 0xE00B:
    case 0xE00C:
      break;
    case 0xE002:
      code = 0xE016;
      break;
    default:
      code = 0;
      break;
    }
  }
  // Shift is applied after the Ctrl mapping: Shift alone turns 0xE002 into 0xE017, while
  // Ctrl+Shift+0xE002 stays 0xE016 because Ctrl already changed it.
  if (shift) {
    if (code == 0xE002)
      code = 0xE017;
    else if (code == 0xE018)
      code = 0xE019;
  }
  // These two codes are never sent, whatever the modifiers.
  if (code == 0xE00F || code == 0xE010)
    return 0;
  return code;
}

CError* CWindowRenderer::dispatchKey(CAttrList& params, bool isPress)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  const int32_t code =
      mapKeyCode(intParam(params, "keycode"), intParam(params, "is-ctrl") != 0, intParam(params, "is-shift") != 0);
  // A mapped code of 0 means the combination is dropped here.
  if (code == 0)
    return nullptr;
  // Keys go only to the key-focus view; with none, or a disabled one, they are dropped.
  CView* focus = viewNamed(this, shared->keyFocusViewPath);
  if (!focus || CWindowSharedData::isViewDisabled(focus))
    return nullptr;
  // The view gets the modifiers and the mapped code only; the event's other parameters are not
  // passed on.
  CAttrList list;
  copyModifiers(params, list);
  list.findOrInsert("keycode")->value.setInt(code);
  if (CError* e = focus->runEvent(CString(isPress ? "key-press" : "key-release"), list))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onKeyPress(CAttrList& params)
{
  return onKey(params, true);
}

CError* CWindowRenderer::onKeyRelease(CAttrList& params)
{
  return onKey(params, false);
}

CError* CWindowRenderer::onKey(CAttrList& params, bool isPress)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  // Modifiers are recorded before the blocked check, so the shared state tracks them even while
  // input is blocked.
  CHIDInfo::readModifierParams(shared->hidInfo, params);
  if (isBlocked(this))
    return nullptr;
  if (CError* e = dispatchKey(params, isPress))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onChangeKeyFocus(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  CAttrList::Node* path = paramNode(params, "key-focus-view");
  // A missing or unresolvable path passes null to setKeyFocus.
  CView* view = path ? viewNamed(this, path->value.getString()) : nullptr;
  if (CError* e = shared->setKeyFocus(view, intParam(params, "is-tab") != 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onFocusLost()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  // Focus loss is ignored until the frame time strictly passes keyFocusGraceEnd, so at equal times
  // the focus is kept.
  if (!shared || !(shared->frameTime > keyFocusGraceEnd))
    return nullptr;
  if (CError* e = shared->setKeyFocus(nullptr, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Drops, auto-click, pointer warps ------------------------------------------------------------

CError* CWindowRenderer::onDropFiles(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (!shared)
    return nullptr;
  CHIDInfo::readMouseParams(shared->hidInfo, params, true);
  if (CError* e = updateActualPos(true))
    return ZAN_ERROR_PASS(e, getFullName());
  // Walks from the view under the pointer up through its parents. Only the first one with
  // "is-drop-files-enabled" gets the files.
  for (CView* v = shared->hitTestView(this, false, false); v; v = parentOf(v))
    if (v->getAttrBool("is-drop-files-enabled")) {
      // The view's own trouble with the files is not the window's.
      if (CError* e = v->runEvent(CString("drop-files"), params))
        CError::destroy(e);
      break;
    }
  return nullptr;
}

CError* CWindowRenderer::onResetAutoClick()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  CView* root = rootView();
  if (shared && root)
    autoClickDeadline = shared->frameTime + root->getAttrDouble("auto-click-timeout");
  return nullptr;
}

CError* CWindowRenderer::onAutoClickTimer()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  CView* root = rootView();
  if (!shared || !root)
    return nullptr;
  const double now = shared->frameTime;
  const double timeout = root->getAttrDouble("auto-click-timeout");
  // The first tick only arms the deadline. Example: now 10 and timeout 2 set 12; a tick at 11
  // returns, and a tick at 12 re-arms to 14 and may click.
  if (autoClickDeadline < 1.0) {
    autoClickDeadline = now + timeout;
    return nullptr;
  }
  if (now < autoClickDeadline)
    return nullptr;
  // The deadline is re-armed before the checks, so a tick that finds no suitable view still waits
  // a full timeout.
  autoClickDeadline = now + timeout;
  CView* view = skipClickThrough(shared->hitTestView(this, false, false));
  if (!view || !view->isTextView() || CWindowSharedData::isViewDisabled(view) || view->getWindowRenderer() != this ||
      isBlocked(this))
    return nullptr;
  CAttrList list;
  pointerInView(this, view, shared->hidInfo, list);
  if (CError* e = view->runEvent(CString("auto-click"), list))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onMoveMouseCursor(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  // Hidden by the host, the editor no longer owns the pointer: a drag it
  // cancelled must not pull the pointer onto whatever now lies there.
  if (!shared || shared->isHostHidden())
    return nullptr;
  CHIDInfo& input = shared->hidInfo;
  const double x = inputDoubleParam(params, "x");
  const double y = inputDoubleParam(params, "y");
  // Both the current and the tracked coordinates take the target before the warp.
  input.x = input.trackedX = x;
  input.y = input.trackedY = y;
  windowSystem().warpPointer(x, y);
  // The warp target is kept so that onMouseMove can tell the motion the warp causes from a user
  // move.
  isWarpPending = true;
  warpX = x;
  warpY = y;
  // Drags measure from the new place.
  for (int32_t i = 0; i < input.updateListeners.count(); ++i)
    input.updateListeners[i]->onHIDInfoUpdate();
  return nullptr;
}

} // namespace zan
