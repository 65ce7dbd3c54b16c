// The view's window, popup and error-window events, and what a layout
// result does beyond the clip slots: window bounds, "view-area-update" and
// the automatic scroll ratios.

#include "Sources/UI/Views/View.h"

#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>

namespace zan {

namespace {

// Forwards of "popup-result" under way on the main thread; a cycle of
// popup-result-target links would otherwise recurse without end.
int32_t sPopupResultDepth = 0;

CAttrList::Node* param(CAttrList& parameters, const char* name)
{
  return parameters.find(name);
}

const CString& textParam(CAttrList& parameters, const char* name)
{
  CAttrList::Node* n = param(parameters, name);
  return n ? n->value.getString() : gEmptyString;
}

bool boolParam(CAttrList& parameters, const char* name)
{
  CAttrList::Node* n = param(parameters, name);
  return n && n->value.getBool();
}

double eventDoubleParam(CAttrList& parameters, const char* name)
{
  CAttrList::Node* n = param(parameters, name);
  return n ? n->value.getDouble() : 0.0;
}

void eventSetText(CAttrList& parameters, const char* name, const CString& value)
{
  parameters.findOrInsert(name)->value.setString(value);
}

void eventSetInt(CAttrList& parameters, const char* name, int32_t value)
{
  parameters.findOrInsert(name)->value.setInt(value);
}

// The event on the view's window renderer; nothing without one.
CError* runOnRenderer(CView* view, const char* event)
{
  CWindowRenderer* renderer = view->getWindowRenderer();
  if (!renderer)
    return nullptr;
  if (CError* e = renderer->runEvent(event))
    return ZAN_ERROR_PASS(e, view->getFullName());
  return nullptr;
}

// The scroll ratio of one axis: the visible share of the compact size,
// snapped to 1 near the top so a view that almost fits shows no scroller.
double autoRatio(double visible, double compact)
{
  const double r = compact >= 1.0 ? visible / compact : 1.0;
  const double clamped = std::min(std::max(r, 0.0), 1.0);
  return clamped > 0.99 ? 1.0 : clamped;
}

} // namespace

// Window events -------------------------------------------------------------------

CError* CView::onCloseWindow()
{
  return runOnRenderer(this, "close-window");
}

CError* CView::onMinimizeWindow()
{
  return runOnRenderer(this, "minimize-window");
}

CError* CView::onPreCloseWindow(CAttrList& parameters)
{
  if (CError* e = answerCloseRequest(parameters, true, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CView::answerCloseRequest(CAttrList& parameters, bool confirm, bool bridged)
{
  CAttrList::Node* idNode = param(parameters, "queue-id");
  const int32_t queueId = idNode ? idNode->value.getInt() : 0;
  const CString closerPath = textParam(parameters, "window-closer");
  CObject* closer = nullptr;
  if (CError* e = findObjectChecked(closer, closerPath))
    return ZAN_ERROR_PASS(e, getFullName());
  CAttrList answer;
  eventSetInt(answer, "queue-id", queueId);
  eventSetText(answer, "window", getFullName());
  const CString event(confirm ? "confirm-close-window" : "deny-close-window");
  if (bridged) {
    closer->postEventBridged(getFullName(), event, answer);
    return nullptr;
  }
  if (CError* e = closer->runEvent(event, answer))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CView::onDropFiles(CAttrList&)
{
  return nullptr;
}

// Popups --------------------------------------------------------------------------

CError* CView::onPopupClosed()
{
  return nullptr;
}

CError* CView::onPopupCreated(CAttrList& parameters)
{
  const CString window = textParam(parameters, "window");
  if (boolParam(parameters, "is-local-popup")) {
    if (window.isEmpty()) {
      delete mLocalPopupPath;
      mLocalPopupPath = nullptr;
    } else if (mLocalPopupPath) {
      *mLocalPopupPath = window;
    } else {
      mLocalPopupPath = new CString(window);
    }
    mLocalPopupOpen = true;
    return nullptr;
  }
  if (CView* main = getMainRootView())
    main->mPopups.findOrAdd(textParam(parameters, "window-tag"))->value = window;
  return nullptr;
}

CError* CView::onPopupResult(CAttrList& parameters)
{
  CAttrList::Node* source = param(parameters, "source");
  if ((source && source->value.getString() == getFullName()) || sPopupResultDepth >= kMaxPopupResultLevels) {
    writeViewConsoleLine(getFullName(), "Infinite loop caused by popup-result-target");
    return nullptr;
  }
  if (CError* e = runCommand("popup-result", &parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& targetPath = getAttrString("popup-result-target");
  if (CObject* target = targetPath.isEmpty() ? nullptr : findObject(targetPath)) {
    CAttrList forwarded(parameters);
    eventSetText(forwarded, "source", getFullName());
    ++sPopupResultDepth;
    CError* e = target->runEvent("popup-result", forwarded);
    --sPopupResultDepth;
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return runOnRenderer(this, "popup-close");
}

bool CView::hasOpenPopup(const CString& tag)
{
  if (mLocalPopupPath && findObject(*mLocalPopupPath))
    return true;
  CView* main = tag.isEmpty() ? nullptr : getMainRootView();
  auto* entry = main ? main->mPopups.find(tag) : nullptr;
  return entry && !entry->value.isEmpty() && findObject(entry->value);
}

CError* CView::onPopupToggle(CAttrList& parameters)
{
  const CString tag = textParam(parameters, "popup-tag");
  const bool alwaysCreate = boolParam(parameters, "is-popup-toggle-always-create");
  CString closedName;

  if (mLocalPopupPath) {
    CObject* popup = findObject(*mLocalPopupPath);
    if (popup) {
      closedName = popup->getFullName();
      if (CError* e = popup->runEvent("close-window"))
        return ZAN_ERROR_PASS(e, getFullName());
    }
    if (!popup || !alwaysCreate) {
      delete mLocalPopupPath;
      mLocalPopupPath = nullptr;
      mLocalPopupOpen = false;
    }
    if (popup && !alwaysCreate)
      return nullptr;
  }

  // A local popup (a list's sub-list) is the view's own: a tagged window of
  // the same template, such as the list the view lies in, is not its toggle.
  CView* main = boolParam(parameters, "is-local-popup") ? nullptr : getMainRootView();
  if (main) {
    auto* entry = main->mPopups.find(tag);
    CObject* mapped = entry ? findObject(entry->value) : nullptr;
    if (CWindowRenderer* window = dynamic_cast<CWindowRenderer*>(mapped)) {
      closedName = window->getFullName();
      if (CError* e = window->runEvent("close-window"))
        return ZAN_ERROR_PASS(e, getFullName());
      if (!alwaysCreate)
        return nullptr;
    }
  }

  CWindowRenderer* renderer = getWindowRenderer();
  if (tag.isEmpty() || !renderer || !area() || !mShared)
    return nullptr;

  CAttrList request(parameters);
  for (const char* name : {"do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y", "tag",
                           "width-modif"})
    request.removeKey(CString(name));
  eventSetText(request, "opener", getFullName());

  // Interface units become window pixels (S), pixels screen points (P).
  const CViewAreaScale* scale = area()->scaleRecord();
  const double s = scale->drawingScale;
  const double p = scale->invPixelScale;
  const CLayoutRect& total = area()->totalRect();
  double x = eventDoubleParam(parameters, "shift-x") * s;
  double y = eventDoubleParam(parameters, "shift-y") * s;
  if (boolParam(parameters, "is-manual-coords")) {
    eventSetInt(request, "is-manual-coords", 1);
  } else {
    x += total.x;
    y += total.y + total.height;
  }
  // The window's origin now: an embedded editor learns where its host put
  // it only by asking.
  if (CError* e = renderer->runEvent("update-window-origin"))
    return ZAN_ERROR_PASS(e, getFullName());
  request.findOrInsert("window-x")->value.setDouble(renderer->getAttrDouble("actual-x") + x * p);
  request.findOrInsert("window-y")->value.setDouble(renderer->getAttrDouble("actual-y") + y * p);
  // A width the opener names is kept; without one the popup fits its content.
  if (boolParam(parameters, "is-same-width"))
    request.findOrInsert("popup-width")->value.setDouble((eventDoubleParam(parameters, "width-modif") * s + total.width) / s);
  else if (!param(parameters, "popup-width"))
    eventSetText(request, "popup-width", CString("compact"));
  eventSetText(request, "window-tag", tag);

  ++mShared->popupCounter;
  const CString name = "popup-" + CString::fromInt64(int64_t(mShared->popupCounter));
  CView* owner = this;
  if (tag == "ui:spectrum-editor")
    owner = getMainRootView();
  if (!owner)
    return nullptr;
  if (CError* e = mShared->openWindow(owner->getFullName(), tag, name, request, closedName,
                                      boolParam(parameters, "do-showerror")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Layout results ----------------------------------------------------------------

CError* CView::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CViewBaseCtlEvents::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  updateClipSlots(total, clip);
  if (mRoot && mRoot->mSectorMap && mRoot != this)
    mRoot->mSectorMap->updateView(this, mLastClip, clip);
  const bool changed = layoutRectDiffers(mLastClip, clip) || layoutRectDiffers(mLastTotal, total);
  mLastClip = clip;
  mLastTotal = total;

  if (!mParent)
    if (CWindowRenderer* renderer = getWindowRenderer())
      if (CError* e = renderer->runEvent("update-window-bounds"))
        return ZAN_ERROR_PASS(e, getFullName());
  if (changed && mAreaUpdatesRequested)
    if (CError* e = runEventBridged("view-area-update", false))
      return ZAN_ERROR_PASS(e, getFullName());
  if (!isScrollable() || !area())
    return nullptr;

  struct Axis
  {
    bool on;
    CViewArea::Quantity compact;
    double visible;
    const char* ratio;
    const char* offset;
  };
  const Axis axes[] = {{mAutoRatioX, CViewArea::kCompactWidth, clip.width, "ratio-x", "offset-x"},
                       {mAutoRatioY, CViewArea::kCompactHeight, clip.height, "ratio-y", "offset-y"}};
  for (const Axis& a : axes) {
    if (!a.on)
      continue;
    const double r = autoRatio(a.visible, area()->value(a.compact));
    const double offset = getAttrDouble(a.offset);
    if (CError* e = setAttrDouble(a.ratio, r, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (offset > 1.0 - r)
      if (CError* e = setAttrDouble(a.offset, 1.0 - r, true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Scroller ------------------------------------------------------------------------

CError* CView::updateScroller()
{
  if (CError* e = runEventBridged("update-scroller", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CView* CView::findScrollerBar()
{
  if (!isScrollable())
    return nullptr;
  return dynamic_cast<CView*>(findObject(".scroller-v.bar"));
}

CError* CView::passMouseWheelToScroller(CAttrList& parameters)
{
  CView* bar = findScrollerBar();
  if (!bar)
    return nullptr;
  if (CError* e = bar->runEvent("mouse-wheel", parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Error window ------------------------------------------------------------------

bool CView::showErrorWindow(CError* report, const CString& title, bool copyAllowed)
{
  CString text;
  if (!CError::takeText(report, text, false) || text.isEmpty())
    return false;
  const CString message = text.trim();
  const CString& tag = getAttrString("win-error-message-tag");
  if (tag.isEmpty()) {
    // Without an error window the message would be lost.
    writeViewConsoleLine(getFullName(), "%s", message.getNarrow().narrow());
    return true;
  }
  CAttrList parameters;
  eventSetInt(parameters, "do-showerror", 0);
  eventSetInt(parameters, "is-popup-toggle-always-create", 1);
  eventSetText(parameters, "popup-tag", tag);
  if (!title.isEmpty())
    eventSetText(parameters, "title", title.trim());
  eventSetInt(parameters, "is-copy-to-clipboard-hidden", copyAllowed ? 0 : 1);
  eventSetText(parameters, "title-message", message);
  eventSetText(parameters, "owner-window", mRoot ? mRoot->getFullName() : getFullName());
  if (CError* e = runEvent("popup-toggle", parameters)) {
    CError::print(e);
    CError::destroy(e);
  }
  return true;
}

} // namespace zan
