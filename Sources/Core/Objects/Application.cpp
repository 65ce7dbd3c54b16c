/*
 * Holds the process's published application and drives the stand-alone main loop. run() records
 * the loop it uses under gRunningMutex, runs it until the termination flag is set, then clears
 * both the loop and the flag; terminate() sets the flag and, when a loop is recorded, posts a
 * no-op so that the loop wakes and sees it. init() registers the root class, the creator tables
 * and the resources, then builds the shared object from "SharedData.xml". initRootObject needs
 * that shared object and gives each caller a root with its own tree, read from XML or run through
 * the empty init slots.
 */
#include "Sources/Core/Objects/Application.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Platform/MainLoop.h"

#include <atomic>
#include <mutex>
#include <new>

namespace zan {

namespace {

CApplication* gApplication = nullptr;
// Set by terminate() and reset when run() ends, so a later run() starts again; a terminate() with
// no loop recorded leaves it set for the next run().
std::atomic<bool> gTerminating{false};
// The loop run() drives; the mutex keeps it alive while terminate() posts.
std::mutex gRunningMutex;
CMainLoop* gRunningLoop = nullptr;

bool isTerminating(void*)
{
  return gTerminating.load(std::memory_order_acquire);
}

// Only wakes the loop, which then sees the request.
void wakeOnly(void*, uint64_t) {}

void runUntilTerminated(CMainLoop& loop)
{
  {
    std::lock_guard<std::mutex> guard(gRunningMutex);
    gRunningLoop = &loop;
  }
  // Each call returns false when it ends without the flag set, so it is called again until
  // terminate() has been seen.
  while (!loop.runUntil(&isTerminating, nullptr, CMainLoop::kMaxTimerNs)) {
  }
  std::lock_guard<std::mutex> guard(gRunningMutex);
  gRunningLoop = nullptr;
  // Reset under the same mutex terminate() takes, so a request cannot slip in between clearing the
  // loop and clearing the flag.
  gTerminating.store(false, std::memory_order_release);
}

void printAndDestroy(CError* report)
{
  CError::print(report);
  CError::destroy(report);
}

// Runs the init slots of a root read from no definition data.
CError* initEmpty(CObject* object)
{
  if (CError* e = object->init())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = object->initAttrs())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = object->initChilds())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CApplication::CApplication(const CCreatorEntry* const* tables, int32_t tableCount, const CResourceRow* resources)
  : mTables(tables), mTableCount(tableCount), mResources(resources)
{
}

CApplication* CApplication::get()
{
  return gApplication;
}

void CApplication::set(CApplication* application)
{
  gApplication = application;
}

CApplication* CApplication::create(const CCreatorEntry* const* tables, int32_t tableCount,
                                   const CResourceRow* resources)
{
  // Unlike the stores, a failed allocation is not fatal here: the caller gets null.
  void* block = CMemPool::allocate(sizeof(CApplication));
  return block ? new (block) CApplication(tables, tableCount, resources) : nullptr;
}

void CApplication::finalize(CApplication* application)
{
  writeConsole("Finalizing application...", true);
  if (!application)
    return;
  application->~CApplication();
  CMemPool::free(application);
}

void CApplication::run()
{
  if (CMainLoop* loop = CMainLoop::current()) {
    runUntilTerminated(*loop);
    return;
  }
  CMainLoop own;
  runUntilTerminated(own);
}

void CApplication::terminate()
{
  std::lock_guard<std::mutex> guard(gRunningMutex);
  // Stored under the mutex so that the loop read below cannot be cleared and destroyed while the
  // post is in progress.
  gTerminating.store(true, std::memory_order_release);
  if (gRunningLoop)
    gRunningLoop->post(&wakeOnly, nullptr, 0);
}

CError* CApplication::init()
{
  writeConsole("Initializing application...", true);
  CObject::initObjectClass(&CObjectClass::rootClass());
  // A failing table is printed and the later tables are still registered.
  for (int32_t i = 0; i < mTableCount; ++i)
    if (CError* e = registerCreators(mTables[i]))
      printAndDestroy(e);
  if (mResources)
    registerResourceTable(mResources);
  if (CError* e = initSharedObject(CString("SharedData.xml")))
    printAndDestroy(e);
  return nullptr;
}

// The registry's report carries the place where the table stopped already.
CError* CApplication::registerCreators(const CCreatorEntry* table)
{
  return CCreatorRegistry::registerCreators(table);
}

CError* CApplication::initSharedObject(const CString& resourceName)
{
  if (CObject::getSharedObject())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CApplication_initSharedObject Shared object already exists.");
  CObject* shared = CObject::createObject();
  if (!shared)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CApplication_initSharedObject_NoMemory Out of memory.");
  // Published before its children are read, so that they stay writable.
  CObject::setSharedObject(shared);
  // The shared object gets no tree, unlike the roots made by initRootObject.
  shared->initRoot(nullptr);
  if (!resourceName.isEmpty()) {
    if (CError* e = shared->loadXMLData(resourceName, true))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  if (CError* e = initEmpty(shared))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CApplication::initRootObject(CObject*& root, const CString& resourceName)
{
  if (!CObject::getSharedObject())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CApplication_initRootObject No shared object created.");
  CObject* made = CObject::createObject();
  // The tree is only made once the object exists, and a failed tree frees the object, so neither
  // is left behind.
  CObjectTree* tree = made ? CObjectTree::create() : nullptr;
  if (!tree) {
    if (made)
      CObject::destroyObject(made);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CApplication_initRootObject_NoMemory Out of memory.");
  }
  made->initRoot(tree);
  CError* failure = resourceName.isEmpty() ? initEmpty(made) : made->loadXMLData(resourceName, true);
  if (failure) {
    // A root that failed to load or init is destroyed, and `root` keeps whatever it held before.
    CObject::destroyObject(made);
    return ZAN_ERROR_PASS(failure, gEmptyString);
  }
  root = made;
  return nullptr;
}

} // namespace zan
