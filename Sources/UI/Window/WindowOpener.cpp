#include "Sources/UI/Window/WindowOpener.h"

#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

[[nodiscard]] CError* openerBindUpdateTimer(CObject* object)
{
  if (CError* e = static_cast<CWindowOpener*>(object)->onUpdateTimer())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CWindowOpener::createObject()
{
  return createZeroedInPool<CWindowOpener>();
}

void CWindowOpener::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("update-timer", &openerBindUpdateTimer);
}

CWindowOpener::~CWindowOpener()
{
  for (CRequest* request : mRequests)
    delete request;
}

CError* CWindowOpener::requestOpen(const CString& parentPath, const CString& windowTag, const CString& name,
                                   CAttrList& parameters, const CString& waitForPath, bool showErrors)
{
  CRequest* request = nullptr;
  for (CRequest* r : mRequests)
    if (r->parentPath == parentPath && r->windowTag == windowTag)
      request = r;
  if (!request) {
    request = new CRequest;
    request->parentPath = parentPath;
    request->windowTag = windowTag;
    mRequests.add(request);
  }
  request->name = name;
  request->parameters.clear();
  request->parameters.copyNodes(parameters);
  request->showErrors = showErrors ? 1 : 0;
  request->waitForPath = waitForPath;
  request->requestTime = CWindowSharedData::sClock();
  request->waitTimeout = getAttrDouble("wait-timeout");
  // A request made while a pass opens a window waits for the next pass:
  // the running pass owns the list.
  if (mInPass)
    return nullptr;
  if (CError* e = onUpdateTimer())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowOpener::onUpdateTimer()
{
  if (mInPass)
    return nullptr;
  mInPass = true;
  const CArray<CRequest*, 8> before(mRequests);
  CArray<CRequest*, 8> kept;
  CArray<CRequest*, 8> done;
  const double now = CWindowSharedData::sClock();
  for (CRequest* request : before) {
    CObject* waitFor = request->waitForPath.isEmpty() ? nullptr : findObject(request->waitForPath);
    if (!waitFor) {
      CRequest copy;
      copy.parentPath = request->parentPath;
      copy.windowTag = request->windowTag;
      copy.name = request->name;
      copy.parameters.copyNodes(request->parameters);
      copy.showErrors = request->showErrors;
      if (CError* e = openWindow(copy)) {
        mInPass = false;
        return ZAN_ERROR_PASS(e, getFullName());
      }
      done.add(request);
    } else if (now - request->requestTime <= request->waitTimeout) {
      kept.add(request);
    } else {
      done.add(request);
    }
  }
  // Requests filed while the pass opened windows stay for the next one.
  for (CRequest* request : mRequests)
    if (before.indexOf(request) < 0)
      kept.add(request);
  mRequests = kept;
  for (CRequest* request : done)
    delete request;
  mInPass = false;
  if (CError* e = maintainTimer())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowOpener::maintainTimer()
{
  if (!mRequests.isEmpty() && !mUpdateTimer) {
    CAttrList parameters;
    parameters.findOrInsert("interval")->value.setInt(getAttrInt("update-interval"));
    CObject* timer = nullptr;
    if (CError* e = createChild(timer, getAttrString("interval-timer-tag"), CString("update-timer"), true, nullptr,
                                &parameters))
      return ZAN_ERROR_PASS(e, getFullName());
    mUpdateTimer = timer;
    listenObject(timer->getFullName(), CString("tick"), CString("update-timer"));
  } else if (mRequests.isEmpty() && mUpdateTimer) {
    unlistenObject(mUpdateTimer->getFullName(), CString("tick"));
    CObject* timer = mUpdateTimer;
    mUpdateTimer = nullptr;
    destroyObject(timer);
  }
  return nullptr;
}

CError* CWindowOpener::openWindow(CRequest& request)
{
  CView* parentView = dynamic_cast<CView*>(findObject(request.parentPath));
  if (!parentView)
    return nullptr;
  CView* created = nullptr;
  if (CError* e = parentView->createChild(created, request.windowTag, request.name, true, nullptr,
                                          &request.parameters)) {
    if (!request.showErrors)
      return ZAN_ERROR_PASS(e, getFullName());
    // The error window takes the report; the open itself succeeded.
    (void)parentView->showErrorWindow(e, CString(), true);
    return nullptr;
  }
  bool local = created->getAttrBool("is-local-popup");
  if (created->getAttrBool("is-popup-window")) {
    CViewBasePlacement* root = parentView->rootView();
    CObject* window = root ? root->findObject(root->getAttrString("window")) : nullptr;
    if (window) {
      CAttrList parameters;
      parameters.findOrInsert("opener")->value.setText(parentView->getFullName());
      parameters.findOrInsert("popup")->value.setText(created->getFullName());
      if (CError* e = window->runEvent(CString("popup-changed"), parameters))
        return ZAN_ERROR_PASS(e, getFullName());
    }
    local = true;
  }
  CAttrList parameters;
  parameters.findOrInsert("is-local-popup")->value.setInt(local ? 1 : 0);
  parameters.findOrInsert("window")->value.setText(created->getAttrString("window"));
  parameters.findOrInsert("window-tag")->value.setText(request.windowTag);
  if (CError* e = parentView->runEvent(CString("popup-created"), parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
