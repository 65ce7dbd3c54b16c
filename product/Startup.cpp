#include "product/Startup.h"

#include "fft/Fft.h"
#include "product/TypeTables.h"
#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Runtime/BenchCounter.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/ProcessSeed.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Runtime/ThreadNames.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Platform/ModulePath.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/UIEventBridge.h"
#include "Sources/UI/Window/KeyWindowHolder.h"
#include "Sources/UI/Window/WindowRendererRegistry.h"

#include <unistd.h>

namespace zan {

namespace {

void setProcessorCount()
{
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  gProcessorCount = count > 0 ? uint32_t(count) : 1;
}

void readBuildInfo()
{
  parseBuildInfo(gBuildInfo, kBuildInfoText);
}

void clearBuildInfo()
{
  gBuildInfo.clear();
}

void clearAppPaths()
{
  CSystem::appPath() = CString();
  CSystem::appFolder() = CString();
}

void setAuthorName()
{
  gAuthorName = kModuleAuthorName;
}

void clearAuthorName()
{
  gAuthorName = CString();
}

void clearResourceMap()
{
  gResourceMap.clear();
}

void destroySharedObject()
{
  CObject* shared = CObject::getSharedObject();
  CObject::setSharedObject(nullptr);
  if (shared)
    CObject::destroyObject(shared);
}

void createStores()
{
  createAppDataStores(CString(kMakerName), CString(kGroupName), CString(kProductName));
}

void runBootstrap()
{
  // Shown once; the module stays loaded without an application.
  CError* report = startApplication();
  CSystem::showApplicationMessage(report);
}

} // namespace

// Steps without a function keep the place of a subsystem that adds its global
// there when it lands; numbers are the fixed order, gaps are globals of
// subsystems this product has not built yet.
const CStartupStep gStartupSteps[] = {
    {1, "module start time", &recordModuleStartTime, nullptr},
    {2, "process random source", &initProcessSeed, &releaseProcessSeed},
    // The console mutex and the pool's size classes are ready before any
    // initialiser runs (a constant mutex; the pool's own early constructor),
    // so whatever links the libraries can allocate and log from its statics.
    {3, "console mutex", nullptr, nullptr},
    {4, "memory pool size classes", &CMemPool::setup, nullptr},
    {5, "benchmark counters", &clearBenchCounters, &reportBenchCounters},
    {6, "processor count", &setProcessorCount, nullptr},
    {7, "global empty string", nullptr, nullptr},
    {8, "parameter bridge's empty data", &clearParamBridgeNoData, &clearParamBridgeNoData},
    {9, "build information", &readBuildInfo, &clearBuildInfo},
    {10, "application path and folder", &clearAppPaths, &clearAppPaths},
    {11, "author name", &setAuthorName, &clearAuthorName},
    {12, "thread-name registry", &setupThreadNames, &teardownThreadNames},
    {13, "idle-worker mutex and list", &setupIdleWorkers, &teardownIdleWorkers},
    {14, "live-notifier table", &createLiveNotifierTable, &destroyLiveNotifierTable},
    {15, "resource map", &clearResourceMap, &clearResourceMap},
    {16, "application data stores", &createStores, &destroyAppDataStores},
    {17, "brush cache", &createBrushCache, &destroyBrushCache},
    {18, "shared object", nullptr, &destroySharedObject},
    {19, "root class record", nullptr, &CCreatorRegistry::clearRootClass},
    {20, "creator registry", nullptr, &CCreatorRegistry::clearCreators},
    {21, "tree registry", nullptr, &CObjectTree::clearRegistry},
    {22, "class-record list", nullptr, &CCreatorRegistry::clearClassRecords},
    // Its creation mutex is constant; the first exporting collector makes the table.
    {23, "visualisation slot table", nullptr, &CAudioVizSlotManager::destroyShared},
    // Constant, and handed out const: its storage goes at exit.
    {24, "parameter data's empty raw buffer", nullptr, &CAudioParamData::releaseEmptyRaw},
    // Constant: the process bindings' empty storage never gets a layout.
    {25, "shared empty parameter storage", nullptr, nullptr},
    {26, "key-window holder", nullptr, &resetKeyWindow},
    // Renderers leave at detach; this frees what one alive at unload left.
    {27, "window-renderer registry", nullptr, &clearWindowRendererRegistry},
    // Literals ("[N/A]", the rule paragraph text): nothing to make or free.
    {28, "text constants", nullptr, nullptr},
    {29, "file-dialog registry", &CFileDialog::setup, &CFileDialog::teardown},
    // Bridges unregister as they go; this frees what a bridge alive at unload left.
    {30, "posted-event map", nullptr, &CUIEventBridge::freePostedEvents},
    {31, "rendition lock and resampler states", &setupRenditionStates, &teardownRenditionStates},
    {32, "FFT setup cache", &setupFFTSetupCache, &teardownFFTSetupCache},
    {33, "bootstrap", &runBootstrap, nullptr},
    {34, "application exit hook", nullptr, &finalizeApplicationAtExit},
};

const int32_t gStartupStepCount = int32_t(sizeof gStartupSteps / sizeof gStartupSteps[0]);

void runStartup(CTeardownRegistrar registrar)
{
  for (const CStartupStep& step : gStartupSteps) {
    if (step.init)
      step.init();
    if (step.teardown)
      registrar(step.teardown);
  }
}

CError* startApplication()
{
  // Its status is not checked: without a usable build every transform answers
  // with an error status.
  fftInitEntry();
  const CString title = CString(kMakerName) + " " + kProductName + " " + kPluginFormat + " ";
  if (CError* e = CFileDialog::clearPending(title))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CSystem::initAppPaths();
  CApplication* application = CApplication::create(gCreatorTables, kCreatorTableCount, gResourceTable);
  if (!application)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_startApplication_NoMemory Out of memory.");
  CApplication::set(application);
  if (CError* e = application->init()) {
    CApplication::finalize(application);
    CApplication::set(nullptr);
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

void finalizeApplicationAtExit()
{
  if (CApplication* application = CApplication::get()) {
    CApplication::finalize(application);
    CApplication::set(nullptr);
  }
}

CError* onPluginInstanceCreate()
{
  return nullptr;
}

void onPluginInstanceDestroy()
{
}

} // namespace zan
