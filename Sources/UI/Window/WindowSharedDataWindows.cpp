// The window shared data's windows: timer groups, the window list with its
// modal blocking and closing, the modal event loop, the key focus and the
// hit test.

#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Core/Objects/Application.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/UpdateTimerGroup.h"
#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/WindowOpener.h"
#include "Sources/UI/Window/WindowRenderer.h"

namespace zan {

namespace {


// other's root view lies inside root (or is root).
bool isWindowWithin(CView* other, CView* root)
{
  // A null on either side counts as outside.
  if (!other || !root)
    return false;
  if (other == root)
    return true;
  // The appended dot means "app.dlg.menu" lies within "app.dlg" but "app.dlg2" does not.
  return other->getFullName().startsWith(root->getFullName() + ".");
}

} // namespace

bool CWindowSharedData::isViewDisabled(CViewBasePlacement* view)
{
  // A view counts as disabled when it or any ancestor is.
  for (; view; view = view->parentView())
    if (view->isDisabled())
      return true;
  return false;
}

// Timer groups ------------------------------------------------------------------------

CError* CWindowSharedData::registerTimer(CUpdateTimer* timer)
{
  // Each interval has one group. The first timer with a new interval creates a child group that
  // carries the interval as an attribute, and later timers join it. If creation fails, the error
  // comes back and the timer joins no group.
  const int32_t interval = timer->interval();
  CUpdateTimerGroup* group = nullptr;
  if (auto* node = timerGroups.find(interval)) {
    group = node->value;
  } else {
    CAttrList attributes;
    attributes.findOrInsert("interval")->value.setInt(interval);
    if (CError* e = createChild(group, CString("ui:update-timer-group"), CString("group-timer"), true, nullptr,
                                &attributes))
      return ZAN_ERROR_PASS(e, getFullName());
    // The map entry is made only after the group exists, so a failure leaves no empty entry.
    timerGroups.findOrAdd(interval)->value = group;
  }
  group->addTimer(timer);
  return nullptr;
}

void CWindowSharedData::unregisterTimer(CUpdateTimer* timer)
{
  // Looks up by the interval the timer reports now, so it must still be the one it registered
  // with. An unknown interval is ignored.
  auto* node = timerGroups.find(timer->interval());
  if (!node)
    return;
  CUpdateTimerGroup* group = node->value;
  group->removeTimer(timer);
  if (group->memberCount() > 0)
    return;
  // Taken out of the map first, so a timer registered later with this interval gets a fresh group.
  timerGroups.remove(node);
  // A tick handler that ends the last timer of its own group: the group
  // goes after its pass, on the loop.
  if (group->isFiring())
    group->releaseBridged();
  else
    destroyObject(group);
}

// Windows -----------------------------------------------------------------------------

bool CWindowSharedData::isWindowRegistered(const CString& fullName) const
{
  for (int32_t i = 0; i < windowList.count(); ++i)
    if (windowList[i] == fullName)
      return true;
  return false;
}

// Resolves the names in list order. The first name that fails stops it and its error comes back,
// with windows holding those found before it.
CError* CWindowSharedData::resolveWindows(CArray<CWindowRenderer*, 8>& windows)
{
  for (int32_t i = 0; i < windowList.count(); ++i) {
    CWindowRenderer* window = nullptr;
    if (CError* e = findObjectChecked(window, windowList[i]))
      return e;
    windows.add(window);
  }
  return nullptr;
}

CError* CWindowSharedData::addWindow(CWindowRenderer* renderer)
{
  // Blocking is recomputed, since the new window may be modal or may sit outside an open modal.
  windowList.add(renderer->getFullName());
  if (CError* e = updateWindowBlocking())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowSharedData::removeWindow(CWindowRenderer* renderer)
{
  const CString name = renderer->getFullName();
  for (int32_t i = 0; i < windowList.count(); ++i) {
    if (windowList[i] == name) {
      windowList.removeAt(i);
      break;
    }
  }
  if (CError* e = updateWindowBlocking())
    return ZAN_ERROR_PASS(e, getFullName());
  // Closing the main window clears its path and, unless the window is embedded, ends the
  // application.
  if (!mainWindowPath.isEmpty() && findObject(mainWindowPath) == renderer) {
    mainWindowPath = CString();
    if (!renderer->isEmbedded)
      CApplication::terminate();
  }
  return nullptr;
}

CError* CWindowSharedData::updateWindowScale(int32_t mode)
{
  // A copy: a window's answer may change the list.
  CStringArray paths;
  for (int32_t i = 0; i < windowList.count(); ++i)
    paths.add(windowList[i]);
  CAttrList parameters;
  parameters.findOrInsert("mode")->value.setInt(mode);
  for (int32_t i = 0; i < paths.count(); ++i) {
    auto* window = dynamic_cast<CWindowRenderer*>(findObject(paths[i]));
    if (!window || window->isClosing)
      continue;
    // The first error stops the loop, and later windows get no event.
    if (CError* e = window->runEvent(CString("update-window-scale"), parameters))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CWindowSharedData::updateWindowBlocking()
{
  if (windowList.isEmpty())
    return nullptr;
  CArray<CWindowRenderer*, 8> windows;
  if (CError* e = resolveWindows(windows))
    return ZAN_ERROR_PASS(e, getFullName());
  // The modal is the last root in list order that carries is-modal-window.
  CView* modal = nullptr;
  for (CWindowRenderer* window : windows)
    if (CView* root = window->rootView())
      if (root->getAttrBool("is-modal-window"))
        modal = root;
  for (CWindowRenderer* window : windows) {
    CView* root = window->rootView();
    if (!root)
      continue;
    // Each root outside the modal's subtree is blocked, while the modal and its descendants stay
    // unblocked; with no modal, every root is unblocked. Example: modal "app.dlg" leaves
    // "app.dlg.menu" at 0 and sets "app" to 1.
    const int32_t blocked = modal && !isWindowWithin(root, modal) ? 1 : 0;
    if (CError* e = root->setAttrInt(CString("is-blocked"), blocked, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (!modal)
    return nullptr;
  // With a modal up, the hint view and the hover are reset.
  if (CError* e = setHintView(nullptr, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateHover(nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Queues the target's root and every window within it for the closer, then runs the queue.
CError* CWindowSharedData::closeWindow(CWindowRenderer* renderer)
{
  CWindowCloser* closer = windowCloser.getChecked();
  if (!closer)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindowSharedData_closeWindow_NoCloser Unable to find the window closer.");
  CArray<CWindowRenderer*, 8> windows;
  if (CError* e = resolveWindows(windows))
    return ZAN_ERROR_PASS(e, getFullName());
  CView* target = renderer->rootView();
  const uint32_t queue = closer->beginQueue(renderer->getFullName());
  // Modal windows first, newest first in each group.
  for (int pass = 0; pass < 2; ++pass) {
    const bool wantModal = pass == 0;
    for (int32_t i = windows.count() - 1; i >= 0; --i) {
      CView* root = windows[i]->rootView();
      if (!root || !isWindowWithin(root, target) || root->getAttrBool("is-modal-window") != wantModal)
        continue;
      closer->addQueueWindow(queue, root->getFullName());
    }
  }
  if (CError* e = closer->runQueue(queue))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CWindowRenderer* CWindowSharedData::getMainWindow()
{
  return dynamic_cast<CWindowRenderer*>(findObject(mainWindowPath));
}

void CWindowSharedData::setMainWindow(CWindowRenderer* renderer)
{
  mainWindowPath = renderer ? renderer->getFullName() : CString();
}

// Hiding cancels the press, sends a mouse exit to each listed window and closes the active popup.
// It then hides every open native window, records the non-popup ones for showing again and closes
// the remaining popups. Showing brings the recorded windows back.
CError* CWindowSharedData::setHostShown(bool shown)
{
  // Does nothing unless the state changes.
  if (shown != mHostHidden)
    return nullptr;
  mHostHidden = !shown;
  if (shown) {
    // Copied and cleared first, so the list is empty afterwards. Names that no longer resolve to
    // an open, unclosed window with a native window are simply dropped.
    const CStringArray names(hostHiddenWindows);
    hostHiddenWindows.resize(0);
    for (int32_t i = 0; i < names.count(); ++i) {
      auto* window = dynamic_cast<CWindowRenderer*>(findObject(names[i]));
      if (window && window->isOpened && window->nativeWindow && !window->isClosing)
        window->nativeWindow->setVisible(true);
    }
    return nullptr;
  }
  // The pointer leaves with the editor: a press there gets no release (X
  // ends its grab on the hidden window) and nothing stays hovered.
  if (CError* e = CWindowRenderer::cancelPress(*this))
    return ZAN_ERROR_PASS(e, getFullName());
  // By name: a view's exit may take windows with it.
  const CStringArray names(windowList);
  for (int32_t i = 0; i < names.count(); ++i)
    if (auto* window = dynamic_cast<CWindowRenderer*>(findObject(names[i]))) {
      CAttrList none;
      if (CError* e = window->onMouseExit(none))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  if (CWindowRenderer* popup = getActivePopupWindow())
    if (CError* e = popup->runEvent("close-window"))
      return ZAN_ERROR_PASS(e, getFullName());
  CArray<CWindowRenderer*, 8> windows;
  if (CError* e = resolveWindows(windows))
    return ZAN_ERROR_PASS(e, getFullName());
  // A popup that did not close with the active one (a list under a
  // sub-list) is a list as well: it closes too, by name, since a close may
  // take other windows with it.
  CStringArray popups;
  for (CWindowRenderer* window : windows) {
    // Embedded windows, unopened ones and ones without a native window are left as they are.
    if (window->isEmbedded || !window->isOpened || !window->nativeWindow)
      continue;
    window->nativeWindow->setVisible(false);
    // A closing window is hidden but not recorded, so showing the host does not bring it back.
    if (window->isClosing)
      continue;
    if (window->isPopupWindow)
      popups.add(window->getFullName());
    else
      hostHiddenWindows.add(window->getFullName());
  }
  for (int32_t i = 0; i < popups.count(); ++i) {
    auto* popup = dynamic_cast<CWindowRenderer*>(findObject(popups[i]));
    if (popup && popup->isOpened && !popup->isClosing)
      if (CError* e = popup->runEvent("close-window"))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// While the host is hidden, records the window once, however often asked, for setHostShown to show
// later, and returns true. Otherwise it returns false and records nothing.
bool CWindowSharedData::holdWhileHostHidden(CWindowRenderer* renderer)
{
  if (!mHostHidden)
    return false;
  const CString name = renderer->getFullName();
  for (int32_t i = 0; i < hostHiddenWindows.count(); ++i)
    if (hostHiddenWindows[i] == name)
      return true;
  hostHiddenWindows.add(name);
  return true;
}

CWindowRenderer* CWindowSharedData::getActivePopupWindow()
{
  return dynamic_cast<CWindowRenderer*>(findObject(activePopupPath));
}

CView* CWindowSharedData::getActivePopupRootView()
{
  CWindowRenderer* popup = getActivePopupWindow();
  return popup ? popup->rootView() : nullptr;
}

void CWindowSharedData::setActivePopup(CObject* opener, CWindowRenderer* popup)
{
  // Both paths are replaced together, and a null clears its path.
  popupOpenerPath = opener ? opener->getFullName() : CString();
  activePopupPath = popup ? popup->getFullName() : CString();
}

CWindowRenderer* CWindowSharedData::getLastPressWindow()
{
  return dynamic_cast<CWindowRenderer*>(findObject(lastPressWindowPath));
}

void CWindowSharedData::setLastPressWindow(CWindowRenderer* renderer)
{
  lastPressWindowPath = renderer ? renderer->getFullName() : CString();
}

// The first window in list order with that unique name wins; names that resolve to no renderer are
// skipped.
CWindowRenderer* CWindowSharedData::findWindowByUniqueName(const CString& name)
{
  for (int32_t i = 0; i < windowList.count(); ++i) {
    auto* window = dynamic_cast<CWindowRenderer*>(findObject(windowList[i]));
    if (window && window->uniqueName == name)
      return window;
  }
  return nullptr;
}

// Modal loop ----------------------------------------------------------------------------

bool CWindowSharedData::processEvents(bool wait, int32_t maxEvents)
{
  // A nested call made from inside runOne returns true at once without running anything.
  if (isInEventLoop)
    return true;
  CMainLoop* loop = CMainLoop::current();
  // With no current loop, or maxEvents below 1, no event runs and only the window check below
  // decides the result.
  if (loop && maxEvents >= 1) {
    for (int32_t n = 0; n < maxEvents; ++n) {
      // Only the first event is waited for; the loop's own drains and the
      // host's are never entered.
      const int64_t timeout = wait && n == 0 ? CMainLoop::kMaxTimerNs : 0;
      isInEventLoop = true;
      const bool ran = loop->runOne(timeout);
      isInEventLoop = false;
      if (!ran) {
        // Returns false only when a wait was asked for and not even the first event ran. Otherwise
        // the result says whether any listed window is still open and not closing.
        if (n == 0 && wait)
          return false;
        break;
      }
    }
  }
  for (int32_t i = 0; i < windowList.count(); ++i) {
    auto* window = dynamic_cast<CWindowRenderer*>(findObject(windowList[i]));
    if (window && !window->isClosing)
      return true;
  }
  return false;
}

// Key focus -------------------------------------------------------------------------------

CError* CWindowSharedData::setKeyFocus(CView* view, bool isTab)
{
  // Refocusing the same view does nothing, so no blur or focus event fires.
  CView* old = dynamic_cast<CView*>(findObject(keyFocusViewPath));
  if (old == view)
    return nullptr;
  CWindowRenderer* oldWindow = old ? old->getWindowRenderer() : nullptr;
  CWindowRenderer* newWindow = view ? view->getWindowRenderer() : nullptr;
  bool sendBlur = false;
  // The old view is blurred only when its focus window is still registered and the view is not
  // disabled. Under that same registration test, the key window is cleared, disabled or not.
  if (old && !keyFocusWindowPath.isEmpty() && isWindowRegistered(keyFocusWindowPath)) {
    sendBlur = !isViewDisabled(old);
    clearKeyWindow(gKeyWindowHolder, oldWindow);
  }
  // A view takes focus only if it is focusable and neither it nor an ancestor is disabled.
  // Otherwise no view holds focus, but the focus window path still follows the new view's window.
  const bool takes = view && view->getAttrBool("is-focusable") && !isViewDisabled(view);
  if (takes) {
    keyFocusViewPath = view->getFullName();
    if (newWindow) {
      setKeyWindow(gKeyWindowHolder, newWindow);
      keyFocusWindowPath = newWindow->getFullName();
    } else {
      keyFocusWindowPath = CString();
    }
  } else {
    keyFocusViewPath = CString();
    keyFocusWindowPath = newWindow ? newWindow->getFullName() : CString();
  }
  // Events run after both paths are set, so the blur and focus handlers see the new focus; blur
  // comes before focus.
  if (sendBlur)
    if (CError* e = old->runEvent(CString("blur")))
      return ZAN_ERROR_PASS(e, getFullName());
  if (takes) {
    CAttrList parameters;
    parameters.findOrInsert("is-tab")->value.setInt(isTab ? 1 : 0);
    if (CError* e = view->runEvent(CString("focus"), parameters))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Hit test -----------------------------------------------------------------------------------

CView* CWindowSharedData::hitTestView(CWindowRenderer* window, bool hintMode, bool pressMode)
{
  const double px = hidInfo.x;
  const double py = hidInfo.y;
  CWindowRenderer* target = nullptr;
  CLayoutRect content;
  // The active popup wins when the pointer lies in its content rect, even over another window.
  if (CWindowRenderer* popup = getActivePopupWindow()) {
    content = popup->getContentRect();
    if (content.x <= px && px < content.x + content.width && content.y <= py && py < content.y + content.height)
      target = popup;
  }
  if (!target) {
    // Without a popup hit, a missing or blocked window gives no view.
    if (!window || window->getAttrBool("is-blocked"))
      return nullptr;
    target = window;
    content = target->getContentRect();
  }
  CView* root = target->rootView();
  if (!root || !root->area() || !root->sectorMap())
    return nullptr;
  const CViewArea* area = root->area();
  const double scale = area->pixelScale();
  const double inverse = 1.0 / scale;
  // The inner insets are in pixels and are divided by the pixel scale into content units; points
  // on the edges count as outside. Example: scale 2 and an inner left of 8 give 4, so with
  // content.x 100 the pointer must be past 104.
  const bool inside = px > content.x + area->value(CViewArea::kInnerLeft) * inverse &&
                      py > content.y + area->value(CViewArea::kInnerTop) * inverse &&
                      px < content.x + content.width - area->value(CViewArea::kInnerRight) * inverse &&
                      py < content.y + content.height - area->value(CViewArea::kInnerBottom) * inverse;
  if (!inside)
    return nullptr;
  // Turns the pointer into pixels relative to the content: px 110 with content.x 100 at scale 2
  // gives 20.
  CViewBase* found = root->sectorMap()->findViewAt(hintMode, pressMode, (px - content.x) * scale,
                                                   (py - content.y) * scale);
  return dynamic_cast<CView*>(found);
}

// Opening --------------------------------------------------------------------------------------

CError* CWindowSharedData::openWindow(const CString& parentPath, const CString& windowTag, const CString& name,
                                      CAttrList& parameters, const CString& waitForPath, bool showErrors)
{
  // Hands the request to the window opener; with no opener it fails with an error.
  CWindowOpener* opener = windowOpener.getChecked();
  if (!opener)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindowSharedData_openWindow_NoOpener Unable to find the window opener.");
  if (CError* e = opener->requestOpen(parentPath, windowTag, name, parameters, waitForPath, showErrors))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
