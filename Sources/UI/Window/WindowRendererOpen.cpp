// The window renderer's life: init, the opening sequence of "content-ready",
// the native window or embedded content, activation of popups, closing and
// detach.

#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/ObjectEventBridge.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/IntervalTimer.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowContent.h"
#include "Sources/UI/Window/WindowRendererRegistry.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cstdint>

namespace zan {

namespace {

// The host's window: the pointer attribute "ParentWindow" of the renderer,
// else of the tree root (where the editor view puts it); an X11 window id.
uint64_t parentWindowOf(CObject* renderer)
{
  // The renderer's own attribute is checked first and wins; the tree root is the fallback, and a
  // null root is skipped.
  for (CObject* o : {renderer, renderer->root}) {
    if (o == nullptr)
      continue;
    // A "ParentWindow" attribute that holds anything other than a pointer is ignored, and the
    // search goes on to the next object.
    if (CAttrList::Node* n = o->attributes.find("ParentWindow"))
      if (n->value.getType() == CAttrValue::kPointer)
        return uint64_t(uintptr_t(n->value.getPointer()));
  }
  // Zero means no host window was found; createNativeView then opens a window of its own instead
  // of embedding.
  return 0;
}

} // namespace

CError* CWindowRenderer::init()
{
  // Base init runs first, so the attributes read below are already available.
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // A number of zero means the renderer is not registered; detach removes it and resets the number
  // to 0, so it is registered only once per attach.
  if (registryNumber == 0)
    registryNumber = gWindowRendererRegistry.add(this);
  writeViewConsoleLine(getFullName(), "Open window on: %.4f s", CWindowSharedData::sClock());
  globalSettings.init(this, CString("ui.global-settings"), gEmptyString, nullptr, gEmptyString);
  globalSettings.required = 1;
  windowSharedData.init(this, CString("ui.window-shared-data"), gEmptyString, nullptr, gEmptyString);
  windowSharedData.required = 1;
  // Shared data may be missing; each use below then falls back, and openTime becomes 0.0.
  CWindowSharedData* shared = windowSharedData.find();
  openTime = shared ? shared->frameTime : 0.0;
  isMainWindow = getAttrBool("is-main-window");
  isPluginVst = getAttrBool("is-plugin-vst");

  // The renderer must sit directly under a CView, which becomes its root view; any other parent
  // fails init.
  CView* root = dynamic_cast<CView*>(parent);
  if (root == nullptr)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindow_init_NoRootView Unable to find root view.");
  mRootView = root;
  // The root's "window" attribute is set to this renderer's full name before the pixel scale and
  // sector map are read from the root.
  if (CError* e = root->setAttribute("window", getFullName(), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updatePixelScale(true))
    return ZAN_ERROR_PASS(e, getFullName());
  sectorMap = root->sectorMap();
  if (sectorMap == nullptr)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindow_init_NoSectorMap Unable to find sector map.");
  uniqueName = root->getAttrString("unique-name");
  if (shared)
    if (CError* e = shared->addWindow(this))
      return ZAN_ERROR_PASS(e, getFullName());

  // An event bridge is required, and it must be bound to the thread that runs init; otherwise init
  // fails.
  pthread_t thread{};
  CObjectEventBridge* bridge = nullptr;
  if (getEventBridge(thread, bridge) == nullptr || bridge == nullptr || !pthread_equal(thread, pthread_self()))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");
  windowBridge = bridge;

  // The root's "window-x"/"window-y" are kept as the initial position and copied into this
  // renderer's "x"/"y" attributes.
  initialPos[0] = root->getAttrInt("window-x");
  initialPos[1] = root->getAttrInt("window-y");
  if (CError* e = setAttrInt("x", int32_t(initialPos[0]), false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrInt("y", int32_t(initialPos[1]), false))
    return ZAN_ERROR_PASS(e, getFullName());

  isHelperWindow = root->getAttrBool("is-helper-window");
  isPopupWindow = root->getAttrBool("is-popup-window");
  // A popup becomes the shared active popup, with the object named by the root's "opener" path as
  // its opener.
  if (isPopupWindow && shared)
    shared->setActivePopup(root->findObject(root->getAttrString("opener")), this);
  isPositionStored = root->getAttrBool("is-window-position-stored");
  isPositionStoredGlobally = root->getAttrBool("is-window-position-stored-globally");

  // Only the main window pulls base data; a missing client or connector is skipped silently, and
  // only a failing pull aborts init.
  if (isMainWindow)
    if (auto* client = dynamic_cast<CParamInterfaceClient*>(findObject(CString("ui.interface-client"))))
      if (CParamInterfaceClientConnector* connector = client->getClientConnector())
        if (CError* e = connector->pullBaseData())
          return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::initAttrs()
{
  if (CError* e = CObject::initAttrs())
    return ZAN_ERROR_PASS(e, getFullName());
  // The main window registers itself in the shared data only after the base attributes are
  // initialised.
  if (isMainWindow)
    if (CWindowSharedData* shared = windowSharedData.find())
      shared->setMainWindow(this);
  return nullptr;
}

CError* CWindowRenderer::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Timers are looked up only after the children exist; a failed lookup aborts init.
  CView* root = rootView();
  // The auto-click timer is required only when the root has a positive "auto-click-timeout";
  // otherwise the pointer stays null.
  if (root && root->getAttrDouble("auto-click-timeout") > 0.0)
    if (CError* e = findObjectChecked(autoClickTimer, CString(".auto-click-timer")))
      return ZAN_ERROR_PASS(e, getFullName());
  if (isPopupWindow)
    if (CError* e = findObjectChecked(deactivateTimer, CString(".deactivate-timer")))
      return ZAN_ERROR_PASS(e, getFullName());
  // The render and actual-position timers are looked up for every window.
  if (CError* e = findObjectChecked(renderTimer, CString(".render-timer")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(actualPosTimer, CString(".update-actual-pos-timer")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CWindowRenderer* CWindowRenderer::findMainWindow()
{
  CWindowRenderer* window = this;
  // Bounded: a chain of popups is short, a cycle must not hang.
  for (int32_t depth = 0; depth < 64; ++depth) {
    // Each step goes from a window's root view to that root's parent view and then to the parent's
    // renderer. Example: popup P opened from helper H, which was opened from main M, walks P→H→M
    // and stops at M when the chain ends.
    CView* root = window->rootView();
    CView* opener = root ? dynamic_cast<CView*>(root->parent) : nullptr;
    CWindowRenderer* next = opener ? opener->getWindowRenderer() : nullptr;
    // A missing next renderer or a self-loop ends the walk at the current window.
    if (next == nullptr || next == window)
      break;
    window = next;
  }
  return window;
}

CWindowRenderer* CWindowRenderer::findOpenerWindow()
{
  CView* root = rootView();
  CView* opener = root ? dynamic_cast<CView*>(root->parent) : nullptr;
  CWindowRenderer* window = opener ? opener->getWindowRenderer() : nullptr;
  // A root whose parent view still belongs to this renderer counts as having no opener.
  return window == this ? nullptr : window;
}

// Opening ----------------------------------------------------------------------------

CError* CWindowRenderer::openWindow()
{
  double width = 0.0, height = 0.0;
  // Null means the layout is not ready; nothing is created yet.
  CView* root = laidOutRoot(width, height);
  if (root == nullptr)
    return nullptr; // a later "content-ready" opens it
  // When already open, only the placement is refreshed, so repeated "content-ready" events do not
  // create a second window.
  if (isOpened) {
    if (CError* e = updatePlacement())
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CWindowSharedData* shared = windowSharedData.find();
  // Key focus is cleared before a popup's window exists.
  if (isPopupWindow && shared)
    if (CError* e = shared->setKeyFocus(nullptr, false))
      return ZAN_ERROR_PASS(e, getFullName());
  // The width cap, creation, position restore and on-screen fit all run before the native frame is
  // read, so the frame uses the final requestedPos.
  if (CError* e = capPopupWidthAtOpening())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = createWindow())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = restoreWindowPosition())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = fitOnScreenAtOpening())
    return ZAN_ERROR_PASS(e, getFullName());
  if (sectorMap)
    sectorMap->resize(root, width, height, root->area()->scaleRecord()->pixelScale);
  getNativeFrame(nativeFrame);
  if (CError* e = createNativeView()) {
    // closeNativeWindow returns at once unless isOpened is set, so the flag is raised first.
    // Passing false leaves the timer pointers as they are.
    isOpened = true; // so that the half-made native side goes
    closeNativeWindow(false);
    return ZAN_ERROR_PASS(e, getFullName());
  }
  struct CLink
  {
    CObject* timer;
    const char* event;
  };
  // Each timer's "tick" is relayed as the event named beside it; timers that were not found are
  // null and are skipped.
  const CLink links[] = {{autoClickTimer, "auto-click-timer"},
                         {deactivateTimer, "deactivate-timer"},
                         {renderTimer, "render-timer"},
                         {actualPosTimer, "update-actual-pos-timer"}};
  for (const CLink& link : links)
    if (link.timer)
      listenObject(link.timer->getFullName(), CString("tick"), CString(link.event));
  // The open flags are set only after every step above has succeeded.
  isOpened = true;
  mNativeWindowOpen = true;
  return nullptr;
}

CError* CWindowRenderer::onContentReady()
{
  if (CError* e = openWindow())
    return ZAN_ERROR_PASS(e, getFullName());
  // The layout is not ready yet, so there is nothing to show or constrain.
  if (!isOpened)
    return nullptr;
  CWindowSharedData* shared = windowSharedData.find();
  // While the host hides the editor its windows wait for it.
  if (!isEmbedded && nativeWindow && !(shared && shared->holdWhileHostHidden(this)))
    nativeWindow->setVisible(true); // to the front
  if (CError* e = constrainWindow())
    return ZAN_ERROR_PASS(e, getFullName());
  // Hover and pointer state right at once.
  CAttrList params;
  // The pointer position comes from the shared input info, or (0, 0) when there is no shared data.
  params.findOrInsert("x")->value.setDouble(shared ? shared->hidInfo.x : 0.0);
  params.findOrInsert("y")->value.setDouble(shared ? shared->hidInfo.y : 0.0);
  // This move is ours, not the user's: it must not make the window store its position.
  const bool moved = hasPointerMoved;
  CError* e = onMouseMove(params);
  // The flag is restored before the error check, so even a failing move cannot leave it changed.
  hasPointerMoved = moved;
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CWindowRenderer::getNativeFrame(int32_t frame[4])
{
  double width = 0.0, height = 0.0;
  rootSizeInPoints(width, height);
  // An embedded view sits at the host's origin. Otherwise the requested position is rounded, e.g.
  // 100.6 → 101 and -3.5 → -4 (lround rounds halves away from zero).
  frame[0] = isEmbedded ? 0 : int32_t(std::lround(requestedPos[0]));
  frame[1] = isEmbedded ? 0 : int32_t(std::lround(requestedPos[1]));
  frame[2] = int32_t(std::lround(width));
  frame[3] = int32_t(std::lround(height));
}

CError* CWindowRenderer::createNativeView()
{
  // Only the main window can embed; any other window, or a main window without a host, gets a
  // window of its own.
  const uint64_t parentId = isMainWindow ? parentWindowOf(this) : 0;
  if (parentId != 0) {
    // The host's window id is kept in hostView as a pointer-sized value.
    hostView = reinterpret_cast<void*>(uintptr_t(parentId));
    isEmbedded = true;
    nativeContent = new CWindowContent(this);
    // The origin is 0,0 because the view lives inside the host's window.
    const CNativeRect frame{0.0, 0.0, double(nativeFrame[2]), double(nativeFrame[3])};
    nativeView = windowSystem().createContentView(parentId, frame, nativeContent);
    nativeWindow = nullptr;
  } else {
    hostView = nullptr;
    createNativeWindow();
  }
  // For an embedded view, handle 0 stays null and handle 1 is the content view.
  mNativeHandles[0] = nativeWindow;
  mNativeHandles[1] = nativeView;
  // Only popups and helper windows watch their opener.
  if (!isPopupWindow && !isHelperWindow)
    return nullptr;

  // The opener watch.
  CObject* timer = nullptr;
  CAttrList attributes;
  attributes.findOrInsert("fps")->value.setText(CString("{*/^ fps}"));
  // The timer is created as a child whose tag comes from "timer-tag", with its fps taken from the
  // attribute set above.
  if (CError* e = createChild(timer, getAttrString("timer-tag"), CString("popup-position-timer"), true, nullptr,
                              &attributes))
    return ZAN_ERROR_PASS(e, getFullName());
  listenObject(timer->getFullName(), CString("tick"), CString("popup-position-timer"));
  // One call right away sets the position before the first tick arrives.
  if (CError* e = onPopupPositionTimer())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CWindowRenderer::createNativeWindow()
{
  nativeView = nullptr;
  isEmbedded = false;
  CView* root = rootView();
  // The main window is always kMain. For other windows, modal wins over popup, which wins over
  // helper; any remaining window is floating.
  CNativeWindowKind kind = CNativeWindowKind::kMain;
  if (!isMainWindow) {
    if (root && root->getAttrBool("is-modal-window"))
      kind = CNativeWindowKind::kModal;
    else if (isPopupWindow)
      kind = CNativeWindowKind::kPopup;
    else if (isHelperWindow)
      kind = CNativeWindowKind::kHelper;
    else
      kind = CNativeWindowKind::kFloating;
  }
  // An existing content object is reused rather than replaced.
  if (nativeContent == nullptr)
    nativeContent = new CWindowContent(this);
  const CNativeRect frame{double(nativeFrame[0]), double(nativeFrame[1]), double(nativeFrame[2]),
                          double(nativeFrame[3])};
  nativeWindow = windowSystem().createWindow(kind, frame, nativeContent);
  nativeView = nativeWindow;
  if (nativeWindow) {
    // Window lists name it: the product, then the window's own title.
    std::string name = kProductName;
    const CString title = root ? root->getAttrString("title") : CString();
    if (!title.isEmpty())
      name += std::string(" - ") + title.toUTF8().chars();
    nativeWindow->setTitle(name);
  }
  // Kept above the host of the editor that opened it: with several editors
  // in one process, another's host would cover it or hide it.
  CWindowRenderer* main = findMainWindow();
  // An owner is set only when this window's main window is another renderer that is embedded and
  // has a native view.
  if (nativeWindow && main && main != this && main->isEmbedded && main->nativeView)
    nativeWindow->setOwner(main->nativeView);
}

// Activation ---------------------------------------------------------------------------

CError* CWindowRenderer::onDeactivateWindow()
{
  CWindowSharedData* shared = windowSharedData.find();
  // Only the active popup is marked; its deactivate timer then closes it on a later tick.
  if (shared && shared->getActivePopupWindow() == this)
    if (CError* e = setAttrInt("popup-deactivated", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onActivateWindow()
{
  CWindowSharedData* shared = windowSharedData.find();
  CWindowRenderer* popup = shared ? shared->getActivePopupWindow() : nullptr;
  CView* popupRoot = popup ? popup->rootView() : nullptr;
  CView* root = rootView();
  if (popupRoot == nullptr || root == nullptr)
    return nullptr;
  // Activating the popup itself, or a window whose root lies inside the popup's root, clears the
  // mark. Focus moving into a sub-window therefore does not close the popup.
  if (root == popupRoot || root->isDescendantOf(popupRoot->getFullName()))
    if (CError* e = popup->setAttrInt("popup-deactivated", 0, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onDeactivateTimer()
{
  // Checked on each tick, so the popup closes on the first tick after it loses activation.
  if (getAttrBool("popup-deactivated"))
    if (CError* e = runEvent("close-window"))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Closing ------------------------------------------------------------------------------

CError* CWindowRenderer::onCloseApp()
{
  CWindowSharedData* shared = windowSharedData.find();
  CWindowRenderer* main = shared ? shared->getMainWindow() : nullptr;
  // There is nothing to close without a main window, and an embedded main window's frame belongs
  // to the host.
  if (main == nullptr || main->isEmbedded)
    return nullptr;
  if (CView* root = main->rootView())
    if (CError* e = root->runEvent("close-window"))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onCloseWindow()
{
  if (CWindowSharedData* shared = windowSharedData.find())
    if (CError* e = shared->closeWindow(this))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onMinimizeWindow()
{
  // The embedded editor's frame is the host's: only our own windows iconify.
  if (isOpened && !isEmbedded && nativeWindow)
    nativeWindow->minimize();
  return nullptr;
}

CError* CWindowRenderer::onPerformCloseWindow()
{
  // The window is hidden at once, even when the teardown itself is deferred below.
  if (isOpened && !isEmbedded && nativeWindow)
    nativeWindow->setVisible(false);
  CWindowSharedData* shared = windowSharedData.find();
  // Inside the event loop, teardown is not done now: isClosing is set and "perform-close-window"
  // is posted through the bridge, which leaves the rest to that later event.
  if (shared && shared->isInEventLoop) {
    isClosing = true;
    CAttrList params;
    postEventBridged(getFullName(), CString("perform-close-window"), params);
    return nullptr;
  }
  if (isPopupWindow && shared) {
    // A popup under the active one (a list under its sub-list) tells only
    // its own opener: the active popup and its opener stay as they are.
    const bool isActive = shared->getActivePopupWindow() == this;
    CView* root = rootView();
    // The active popup uses the opener path stored in the shared data; any other popup uses its
    // root's "opener" attribute.
    CObject* opener = isActive ? findObject(shared->popupOpenerPath)
                               : (root ? root->findObject(root->getAttrString("opener")) : nullptr);
    if (opener)
      if (CError* e = opener->runEvent("popup-closed"))
        return ZAN_ERROR_PASS(e, getFullName());
    // The shared active popup is cleared only when it was this window.
    if (isActive)
      shared->setActivePopup(nullptr, nullptr);
  }
  // Timers are unlinked here, unlike the error path in openWindow.
  closeNativeWindow(true);
  // The root is released only after the native side is gone.
  if (CView* root = rootView())
    root->releaseBridged();
  return nullptr;
}

void CWindowRenderer::closeNativeWindow(bool unlinkTimers)
{
  // Does nothing unless the window is open, so repeated calls are harmless.
  if (!isOpened)
    return;
  if (CWindowSharedData* shared = windowSharedData.find())
    shared->showCursorForced();
  if (nativeView)
    nativeView->setDontNeedDestroyZanWindow();
  if (unlinkTimers) {
    // The auto-click, deactivate and render timers stop relaying ticks, and their pointers are
    // cleared.
    for (CUpdateTimer** timer : {&autoClickTimer, &deactivateTimer, &renderTimer}) {
      if (*timer) {
        unlistenObject((*timer)->getFullName(), CString("tick"));
        *timer = nullptr;
      }
    }
  }
  // Helper windows skip clearing the key-window holder.
  if (!isHelperWindow)
    clearKeyWindow(gKeyWindowHolder, this);
  if (nativeView)
    windowSystem().destroySurface(nativeView);
  // The content object is deleted only after its surface is destroyed.
  delete nativeContent;
  nativeContent = nullptr;
  hostView = nullptr;
  nativeWindow = nullptr;
  nativeView = nullptr;
  mNativeHandles[0] = mNativeHandles[1] = nullptr;
  isOpened = false;
  mNativeWindowOpen = false;
  // Frame and paint state are reset so that a reopened window starts fresh.
  frameUpdatePending = false;
  paintCount = 0;
}

void CWindowRenderer::detach()
{
  // Unregistering resets the number to 0, so a later init registers again.
  gWindowRendererRegistry.remove(registryNumber);
  registryNumber = 0;
  // The position is stored while the native window still exists, before closeNativeWindow clears
  // it.
  storeWindowPosition();
  if (windowSharedData.owner)
    if (CWindowSharedData* shared = windowSharedData.find())
      printAndDrop(shared->removeWindow(this));
  closeNativeWindow(false);
  CObject::detach();
}

} // namespace zan
