// The window shared data's hover tracking, hint and pointer hide counter.

#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Platform/PointerService.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowRenderer.h"

namespace zan {

namespace {

// A linear search by name that returns -1 when the name is absent.
int32_t indexOfName(const CStringArray& names, const CString& name)
{
  for (int32_t i = 0; i < names.count(); ++i)
    if (names[i] == name)
      return i;
  return -1;
}


} // namespace

// Compares the new chain (the view and its ancestors, innermost first) with the stored one and
// sends events by full name. A call made from one of its own handlers only records the latest
// request, which is served after the events, so the last request wins.
CError* CWindowSharedData::updateHover(CView* view)
{
  if (isHoverUpdating) {
    isHoverPending = true;
    pendingHoverViewPath = view ? view->getFullName() : CString();
    return nullptr;
  }
  if (!view && hoverChain.isEmpty())
    return nullptr;
  // If the innermost view is the same as before, no events are needed.
  if (!hoverChain.isEmpty() && findObject(hoverChain[0]) == view)
    return nullptr;
  isHoverUpdating = true;
  CView* old = hoverChain.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(hoverChain[0]));
  const CString oldPath = old ? old->getFullName() : CString();
  const CString viewPath = view ? view->getFullName() : CString();

  // Views are named, not held: a handler may destroy the next one.
  CStringArray chain;
  CStringArray enter;
  // Ancestors already in the old chain are removed from it and stay hovered without an event,
  // while new ones enter unless disabled. For example, old [C,B,A] and new [D,B,A] keep B and A, D
  // enters and C is left to exit.
  for (CView* v = view; v; v = v->parentViewObject()) {
    const CString& name = v->getFullName();
    chain.add(name);
    const int32_t kept = indexOfName(hoverChain, name);
    if (kept >= 0)
      hoverChain.removeAt(kept);
    else if (!isViewDisabled(v))
      enter.add(name);
  }
  CStringArray exit;
  // What remains of the old chain exits, but views destroyed meanwhile are skipped; a leftover
  // whose current name is also entering sends neither event.
  for (int32_t i = 0; i < hoverChain.count(); ++i) {
    CObject* o = findObject(hoverChain[i]);
    if (!o)
      continue;
    const int32_t entering = indexOfName(enter, o->getFullName());
    if (entering >= 0)
      enter.removeAt(entering);
    else
      exit.add(o->getFullName());
  }
  hoverChain = chain;

  CError* failure = nullptr;
  // After the first failure no further event goes out, yet the chain has already been replaced and
  // the updating flag is cleared before the error returns.
  auto send = [&](const CString& path, const char* event) {
    if (failure)
      return;
    if (CObject* o = findObject(path))
      failure = o->runEvent(CString(event));
  };
  for (int32_t i = 0; i < exit.count(); ++i)
    send(exit[i], "mouse-exit");
  for (int32_t i = 0; i < enter.count(); ++i)
    send(enter[i], "mouse-enter");
  // Every view of the new chain except the innermost gets mouse-top-exit on each update, whether
  // or not it was the top before.
  for (int32_t i = 0; i < chain.count(); ++i)
    if (!(chain[i] == viewPath))
      send(chain[i], "mouse-top-exit");
  // The top pair is sent only when the innermost view changed; an old view that was destroyed
  // gives an empty oldPath and no exit.
  if (!(oldPath == viewPath)) {
    if (!oldPath.isEmpty())
      send(oldPath, "mouse-exit-top");
    if (!viewPath.isEmpty())
      send(viewPath, "mouse-enter-top");
  }
  isHoverUpdating = false;
  if (failure)
    return ZAN_ERROR_PASS(failure, getFullName());
  if (isHoverPending) {
    isHoverPending = false;
    // A pending view destroyed meanwhile resolves to null, which clears the hover.
    CView* next = dynamic_cast<CView*>(findObject(pendingHoverViewPath));
    if (CError* e = updateHover(next))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CWindowSharedData::setHintView(CView* view, CWindowRenderer* window)
{
  CObject* current = findObject(hintViewPath);
  // Nothing happens when the view is already the hint view, or when no view is given and none is
  // set.
  if ((view && current == view) || (!view && !current))
    return nullptr;
  hintViewPath = view ? view->getFullName() : CString();
  CObject* hintWindow = window;
  // The hint window is the given one, else the view's own window, else the last hint window; with
  // none of these the hint is left as it was.
  if (!hintWindow && view)
    hintWindow = view->getWindowRenderer();
  if (!hintWindow)
    hintWindow = dynamic_cast<CWindowRenderer*>(findObject(hintWindowPath));
  if (!hintWindow)
    return nullptr;
  hintWindowPath = hintWindow->getFullName();
  if (CError* e = refreshHint())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowSharedData::refreshHint()
{
  auto* window = dynamic_cast<CWindowRenderer*>(findObject(hintWindowPath));
  if (!window)
    return nullptr;
  CView* root = window->rootView();
  // A window that names no status line shows no hints: "." alone would be
  // the root itself, whose title the hint would replace.
  if (root && root->getAttrString("window-status-path").isEmpty())
    return nullptr;
  CObject* status = root ? root->findObject(CString(".") + root->getAttrString("window-status-path")) : nullptr;
  if (!status)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CWindowSharedData_setHintView_NoWinStatus Unable to find window status object.");
  CString hint;
  // Takes the first non-empty hint from the hint view upward; with no hint view the title is
  // cleared.
  for (CView* v = dynamic_cast<CView*>(findObject(hintViewPath)); v && hint.isEmpty(); v = v->parentViewObject())
    hint = v->getAttrString("hint");
  if (CError* e = status->setAttribute(CString("title"), hint, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CWindowSharedData::setCursorVisible(bool visible)
{
  int32_t& count = hidInfo.pointerHideCount;
  if (!visible) {
    ++count;
  } else {
    // An unmatched show is logged but still decremented, so the count can go negative; for
    // example, show then hide leaves 0 and the pointer shown.
    if (count <= 0)
      writeViewConsoleLine(getFullName(), "ERROR: Number of cursor hide/show calls mismatch");
    --count;
  }
  // The pointer service is called only when the hidden state changes.
  if (count > 0 && !hidInfo.pointerHidden) {
    pointerService().setPointerVisible(false);
    hidInfo.pointerHidden = true;
  } else if (count == 0 && hidInfo.pointerHidden) {
    pointerService().setPointerVisible(true);
    hidInfo.pointerHidden = false;
  }
}

void CWindowSharedData::showCursorForced()
{
  // The count is reset to zero after logging, so earlier hides need no matching shows.
  if (hidInfo.pointerHideCount <= 0)
    return;
  writeViewConsoleLine(getFullName(), "Cursor is hidden in showCursorForced()");
  pointerService().setPointerVisible(true);
  hidInfo.pointerHideCount = 0;
  hidInfo.pointerHidden = false;
}

} // namespace zan
