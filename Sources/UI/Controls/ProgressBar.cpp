#include "Sources/UI/Controls/ProgressBar.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

constexpr int32_t kEventsPerStep = 10;

} // namespace

CObject* CProgressBar::createObject()
{
  return createZeroedInPool<CProgressBar>();
}

void CProgressBar::initObjectClass(CObjectClass* record)
{
  CFrame::initObjectClass(record);
  record->events.bindPlain("progress-cancel", &controlPlainStub<CProgressBar, &CProgressBar::cancel>);
  record->events.bindPlain("progress-toggle-pause", &controlPlainStub<CProgressBar, &CProgressBar::togglePause>);
}

CError* CProgressBar::open(CView* opener, CProgressBar*& made, const CString& title, bool showPauseButton,
                           bool showOverallProgress)
{
  made = nullptr;
  CView* root = opener->rootViewObject();
  if (!root)
    root = opener;
  CWindowRenderer* window = nullptr;
  if (CError* e = root->findObjectByAttr(window, CString("window"), true))
    return ZAN_ERROR_PASS(e, opener->getFullName());
  CAttrList parameters;
  parameters.findOrInsert("title")->value.setString(title);
  parameters.findOrInsert("opener")->value.setString(opener->getFullName());
  parameters.findOrInsert("window-x")->value.setDouble(window->getAttrDouble("actual-x"));
  parameters.findOrInsert("window-y")->value.setDouble(window->getAttrDouble("actual-y"));
  parameters.findOrInsert("do-show-overall-progress")->value.setInt(showOverallProgress ? 1 : 0);
  parameters.findOrInsert("do-show-pause-button")->value.setInt(showPauseButton ? 1 : 0);
  if (CError* e = opener->createChild(made, CString("ui:progress-bar"), CString("progress-bar"), true, nullptr,
                                      &parameters))
    return ZAN_ERROR_PASS(e, opener->getFullName());
  return nullptr;
}

CError* CProgressBar::init()
{
  if (CError* e = CWinDrag::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mCancelled = false;
  mPaused = false;
  return nullptr;
}

CError* CProgressBar::initChilds()
{
  if (CError* e = CWinDrag::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mCurrentFill.init(this, CString(), CString(), this, CString("path-current-bar-fill"));
  mCurrentFill.required = 1;
  mOverallFill.init(this, CString(), CString(), this, CString("path-overall-bar-fill"));
  mOverallFill.required = 1;
  return nullptr;
}

CString CProgressBar::widthText(double fraction)
{
  return formatFixedPoint(roundHalfAwayToInt64(fraction * 1000000.0), 4) + "%";
}

CError* CProgressBar::setFill(CTarget<CView*>& fill, double fraction)
{
  CView* view = fill.getChecked();
  if (!view)
    return nullptr;
  if (CError* e = view->setAttribute(CString("width"), widthText(fraction), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CProgressBar::processEvents(bool wait)
{
  CWindowSharedData* shared = sharedData();
  if (shared && shared->processEvents(wait, kEventsPerStep))
    return;
  mCancelled = true;
  mPaused = false;
}

CError* CProgressBar::setProgress(double fraction)
{
  if (CError* e = setFill(mCurrentFill, fraction))
    return e;
  CWindowSharedData* shared = sharedData();
  // Inside a window event the pump returns at once: waiting there for a
  // resume would never end.
  while (mPaused && shared && !shared->isInEventLoop) {
    processEvents(true);
    if (mCancelled)
      return nullptr;
  }
  processEvents(false);
  return nullptr;
}

CError* CProgressBar::setOverallProgress(double fraction)
{
  return setFill(mOverallFill, fraction);
}

CError* CProgressBar::setCurrentCaption(const CString& caption)
{
  if (CError* e = setAttribute(CString("current-caption"), caption, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CProgressBar::close()
{
  if (CObject* window = findWindow())
    if (CError* e = window->runEvent(CString("close-window")))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CProgressBar::cancel()
{
  mCancelled = true;
  return nullptr;
}

CError* CProgressBar::togglePause()
{
  mPaused = !mPaused;
  return nullptr;
}

} // namespace zan
