#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowPlacement.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

void printAndDrop(CError* e)
{
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

} // namespace

CWindowRenderer::CWindowRenderer() = default;
CWindowRenderer::~CWindowRenderer() = default;

CObject* CWindowRenderer::createObject()
{
  return createInPool<CWindowRenderer>();
}

void CWindowRenderer::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  static const char* const kViewEvents[] = {"close-window",         "content-ready",        "focus-lost",
                                            "minimize-window",      "move-mouse-cursor",    "update-window-bounds",
                                            "update-window-origin"};
  for (const char* name : kViewEvents)
    record->events.bindWithParams(name, [](CObject*, CAttrList&) -> CError* { return nullptr; });
  record->events.bindWithParams("popup-changed", [](CObject* o, CAttrList& params) -> CError* {
    static_cast<CWindowRenderer*>(o)->onPopupChanged(params);
    return nullptr;
  });
  record->events.bindWithParams("popup-close", [](CObject* o, CAttrList&) -> CError* {
    return static_cast<CWindowRenderer*>(o)->onPopupClose();
  });
  record->events.bindWithParams("wrap-around-mouse-cursor", [](CObject* o, CAttrList&) -> CError* {
    return static_cast<CWindowRenderer*>(o)->onWrapAroundMouseCursor();
  });
  bindPaintAndInputEvents(record);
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
  CObject* opener = openerPath.isEmpty() ? nullptr : findObject(openerPath);
  CWindowRenderer* popup = nullptr;
  if (!popupPath.isEmpty())
    if (CObject* popupRoot = findObject(popupPath))
      popup = dynamic_cast<CWindowRenderer*>(popupRoot->findObject(popupRoot->getAttrString("window")));
  shared->setActivePopup(opener, popup);
}

CError* CWindowRenderer::onPopupClose()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  CWindowRenderer* popup = shared ? shared->getActivePopupWindow() : nullptr;
  if (popup == nullptr)
    return nullptr;
  if (CError* e = popup->runEvent("close-window"))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onWrapAroundMouseCursor()
{
  CWindowSharedData* shared = sharedDataOfRoot();
  if (shared == nullptr)
    return nullptr;
  double x = shared->hidInfo.x;
  double y = shared->hidInfo.y;
  CNativeRect visible;
  if (!screenRectAt(x, y, visible) || !wrapAroundPoint(visible, x, y))
    return nullptr;
  CAttrList params;
  params.findOrInsert("x")->value.setDouble(x);
  params.findOrInsert("y")->value.setDouble(y);
  params.findOrInsert("is-skip-update")->value.setInt(1);
  params.findOrInsert("is-wrap-around")->value.setInt(1);
  if (CError* e = runEvent("move-mouse-cursor", params))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CView* CWindowRenderer::rootView() const
{
  return mRootView ? mRootView : dynamic_cast<CView*>(parent);
}

CLayoutRect CWindowRenderer::getContentRect()
{
  printAndDrop(updateActualPos(true));
  CLayoutRect rect;
  rect.x = mContentOriginX;
  rect.y = mContentOriginY;
  CView* root = rootView();
  if (root && root->area()) {
    const double inverse = 1.0 / root->area()->pixelScale();
    rect.width = root->area()->value(CViewArea::kWidth) * inverse;
    rect.height = root->area()->value(CViewArea::kHeight) * inverse;
  }
  return rect;
}

CError* CWindowRenderer::updateActualPos(bool force)
{
  (void)force;
  return nullptr;
}

} // namespace zan
