/*
 * Registers the renderer's class record, binding "is-retina-mode", "x", "y" and the window event
 * names to member handlers through small template stubs, and holds the handlers that act through
 * the root view's window shared data: recording and closing the active popup, and wrapping the
 * pointer at screen edges. The shared data is reached through the root view, which is the view set
 * with setRootView or else the parent object; without it these handlers do nothing. Pointer
 * wrap-around uses the placement functions and then runs "move-mouse-cursor" on this same
 * renderer, so the move goes through the event table like one sent by a view.
 */
#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowContent.h"
#include "Sources/UI/Window/WindowPlacement.h"
#include "Sources/UI/Window/WindowRendererRegistry.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

// Each stub is instantiated once per member pointer. This gives a plain function with the table's
// signature that casts the object back to a renderer, calls the handler and wraps any error it
// returns, adding no name of its own.
template <CError* (CWindowRenderer::*M)(CAttrValue&)>
CError* rendererAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CWindowRenderer*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CWindowRenderer::*M)()>
CError* rendererPlainStub(CObject* object)
{
  if (CError* e = (static_cast<CWindowRenderer*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CWindowRenderer::*M)(CAttrList&)>
CError* rendererEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CWindowRenderer*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// onPopupChanged returns nothing, so this stub reports success every time.
CError* popupChangedStub(CObject* object, CAttrList& parameters)
{
  static_cast<CWindowRenderer*>(object)->onPopupChanged(parameters);
  return nullptr;
}

} // namespace

CWindowRenderer::CWindowRenderer() = default;

CWindowRenderer::~CWindowRenderer()
{
  // Normally gone with detach; a renderer destroyed without it leaves no
  // native surface behind, and no registry entry.
  gWindowRendererRegistry.remove(registryNumber);
  // The native surface is destroyed before its owned event sink is deleted.
  if (nativeView)
    windowSystem().destroySurface(nativeView);
  delete nativeContent;
}

void CWindowRenderer::printAndDrop(CError* e)
{
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

CObject* CWindowRenderer::createObject()
{
  return createInPool<CWindowRenderer>();
}

void CWindowRenderer::initObjectClass(CObjectClass* record)
{
  // The base class binds its handlers first, and the bindings below are added to the same record.
  CObject::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("is-retina-mode", &rendererAttrStub<&CWindowRenderer::attrIsRetinaMode>);
  // Both coordinates share one handler, which receives only the value being set.
  attrs.bind("x", &rendererAttrStub<&CWindowRenderer::setWindowPosFromAttrs>);
  attrs.bind("y", &rendererAttrStub<&CWindowRenderer::setWindowPosFromAttrs>);
  CEventMap& events = record->events;
  // bindPlain takes handlers without parameters; bindWithParams takes those that receive the
  // event's list.
  events.bindPlain("activate-window", &rendererPlainStub<&CWindowRenderer::onActivateWindow>);
  events.bindPlain("auto-click-timer", &rendererPlainStub<&CWindowRenderer::onAutoClickTimer>);
  events.bindWithParams("change-key-focus", &rendererEventStub<&CWindowRenderer::onChangeKeyFocus>);
  events.bindPlain("close-app", &rendererPlainStub<&CWindowRenderer::onCloseApp>);
  events.bindPlain("close-window", &rendererPlainStub<&CWindowRenderer::onCloseWindow>);
  events.bindPlain("constrain-window", &rendererPlainStub<&CWindowRenderer::onConstrainWindow>);
  events.bindPlain("content-ready", &rendererPlainStub<&CWindowRenderer::onContentReady>);
  events.bindPlain("deactivate-timer", &rendererPlainStub<&CWindowRenderer::onDeactivateTimer>);
  events.bindPlain("deactivate-window", &rendererPlainStub<&CWindowRenderer::onDeactivateWindow>);
  events.bindWithParams("drop-files", &rendererEventStub<&CWindowRenderer::onDropFiles>);
  events.bindPlain("focus-lost", &rendererPlainStub<&CWindowRenderer::onFocusLost>);
  events.bindWithParams("key-press", &rendererEventStub<&CWindowRenderer::onKeyPress>);
  events.bindWithParams("key-release", &rendererEventStub<&CWindowRenderer::onKeyRelease>);
  events.bindPlain("minimize-window", &rendererPlainStub<&CWindowRenderer::onMinimizeWindow>);
  events.bindWithParams("mouse-button", &rendererEventStub<&CWindowRenderer::onMouseButton>);
  events.bindWithParams("mouse-exit", &rendererEventStub<&CWindowRenderer::onMouseExit>);
  events.bindWithParams("mouse-move", &rendererEventStub<&CWindowRenderer::onMouseMove>);
  events.bindWithParams("mouse-wheel", &rendererEventStub<&CWindowRenderer::onMouseWheel>);
  events.bindWithParams("mouse-xbutton", &rendererEventStub<&CWindowRenderer::onMouseXbutton>);
  events.bindWithParams("move-mouse-cursor", &rendererEventStub<&CWindowRenderer::onMoveMouseCursor>);
  events.bindWithParams("paint", &rendererEventStub<&CWindowRenderer::onPaint>);
  events.bindPlain("perform-close-window", &rendererPlainStub<&CWindowRenderer::onPerformCloseWindow>);
  events.bindWithParams("popup-changed", &popupChangedStub);
  events.bindPlain("popup-close", &rendererPlainStub<&CWindowRenderer::onPopupClose>);
  events.bindPlain("popup-position-timer", &rendererPlainStub<&CWindowRenderer::onPopupPositionTimer>);
  events.bindPlain("render-timer", &rendererPlainStub<&CWindowRenderer::onRenderTimer>);
  events.bindPlain("reset-auto-click", &rendererPlainStub<&CWindowRenderer::onResetAutoClick>);
  events.bindPlain("update-actual-pos-timer", &rendererPlainStub<&CWindowRenderer::onUpdateActualPosTimer>);
  events.bindPlain("update-pixel-size", &rendererPlainStub<&CWindowRenderer::onUpdatePixelSize>);
  events.bindWithParams("update-window-bounds", &rendererEventStub<&CWindowRenderer::onUpdateWindowBounds>);
  events.bindPlain("update-window-origin", &rendererPlainStub<&CWindowRenderer::onUpdateWindowOrigin>);
  events.bindWithParams("update-window-scale", &rendererEventStub<&CWindowRenderer::onUpdateWindowScale>);
  events.bindPlain("wrap-around-mouse-cursor", &rendererPlainStub<&CWindowRenderer::onWrapAroundMouseCursor>);
}

CWindowSharedData* CWindowRenderer::sharedDataOfRoot() const
{
  CView* root = rootView();
  return root ? root->sharedData() : nullptr;
}

void CWindowRenderer::onPopupChanged(CAttrList& params)
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (shared == nullptr)
    return;
  auto textOf = [&](const char* name) -> CString {
    CAttrList::Node* n = params.find(CString(name));
    return n ? n->value.getString() : CString();
  };
  const CString openerPath = textOf("opener");
  const CString popupPath = textOf("popup");
  // An empty path skips the lookup and gives null.
  CObject* opener = openerPath.isEmpty() ? nullptr : findObject(openerPath);
  CWindowRenderer* popup = nullptr;
  if (!popupPath.isEmpty())
    if (CObject* popupRoot = findObject(popupPath))
      popup = dynamic_cast<CWindowRenderer*>(popupRoot->findObject(popupRoot->getAttrString("window")));
  // Either side is null when its path is empty or names nothing, and the pair is passed on as it
  // is.
  shared->setActivePopup(opener, popup);
}

CError* CWindowRenderer::onPopupClose()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  CWindowRenderer* popup = shared ? shared->getActivePopupWindow() : nullptr;
  if (popup == nullptr)
    return nullptr;
  // Closing is asked of the popup's renderer, while an error is reported under this renderer's
  // name.
  if (CError* e = popup->runEvent("close-window"))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onWrapAroundMouseCursor()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (shared == nullptr)
    return nullptr;
  // Uses the last pointer position held by the shared data, not a fresh system read.
  double x = shared->hidInfo.x;
  double y = shared->hidInfo.y;
  CNativeRect visible;
  // When no screen lies under the pointer, or the point is inside neither band, this returns
  // without an event.
  if (!screenRectAt(x, y, visible) || !wrapAroundPoint(visible, x, y))
    return nullptr;
  CAttrList params;
  params.findOrInsert("x")->value.setDouble(x);
  params.findOrInsert("y")->value.setDouble(y);
  params.findOrInsert("is-skip-update")->value.setInt(1);
  params.findOrInsert("is-wrap-around")->value.setInt(1);
  // The move runs through this renderer's own event table to onMoveMouseCursor, which warps the
  // pointer and marks the warp pending.
  if (CError* e = runEvent("move-mouse-cursor", params))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CView* CWindowRenderer::rootView() const
{
  // A root view set explicitly takes precedence over the parent object.
  return mRootView ? mRootView : dynamic_cast<CView*>(parent);
}

CLayoutRect CWindowRenderer::getContentRect()
{
  // getContentRect returns a rectangle, not an error, so a failed origin refresh is printed and
  // the last known origin is used.
  printAndDrop(updateActualPos(true));
  CLayoutRect rect;
  rect.x = mContentOriginX;
  rect.y = mContentOriginY;
  CView* root = rootView();
  if (root && root->area()) {
    // Area values are pixels: a width of 1600 at pixel scale 2 gives 800 points. Without a root or
    // an area, width and height keep CLayoutRect's defaults.
    const double inverse = 1.0 / root->area()->pixelScale();
    rect.width = root->area()->value(CViewArea::kWidth) * inverse;
    rect.height = root->area()->value(CViewArea::kHeight) * inverse;
  }
  return rect;
}

} // namespace zan
