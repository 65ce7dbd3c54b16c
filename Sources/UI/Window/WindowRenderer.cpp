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
                                            "minimize-window",      "move-mouse-cursor",    "popup-close",
                                            "update-window-bounds", "update-window-origin"};
  for (const char* name : kViewEvents)
    record->events.bindWithParams(name, [](CObject*, CAttrList&) -> CError* { return nullptr; });
  record->events.bindWithParams("wrap-around-mouse-cursor", [](CObject* o, CAttrList&) -> CError* {
    return static_cast<CWindowRenderer*>(o)->onWrapAroundMouseCursor();
  });
}

CError* CWindowRenderer::onWrapAroundMouseCursor()
{
  CView* root = rootView();
  CWindowSharedData* shared = root ? root->sharedData() : nullptr;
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
