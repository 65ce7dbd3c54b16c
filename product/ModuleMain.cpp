// The module's main unit: loading the module runs the start-up list, and the
// exit list that dlclose runs tears it down. Only the entry points are
// exported (module.map).

#include "Sources/Audio/VST/ModuleFactory.h"
#include "Sources/Audio/Wrapper/InstanceHooks.h"
#include "product/Startup.h"

#include <cstdlib>

namespace {

void registerAtExit(void (*teardown)())
{
  // Inside a shared object this lands on the object's own exit list, which
  // dlclose runs.
  std::atexit(teardown);
}

// Linked after every library object, so every static of the libraries is
// built before it runs.
__attribute__((constructor)) void startModule()
{
  zan::runStartup(&registerAtExit);
  // The framework's wrapper knows the product only through these.
  zan::CPluginInstanceHooks hooks;
  hooks.onCreate = &zan::onPluginInstanceCreate;
  hooks.onDestroy = &zan::onPluginInstanceDestroy;
  zan::setPluginInstanceHooks(hooks);
}

} // namespace

// Both report success, as on the other platforms; start-up has run already.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void*)
{
  return true;
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit()
{
  return true;
}

extern "C" __attribute__((visibility("default"))) bool bundleEntry(void*)
{
  return true;
}

extern "C" __attribute__((visibility("default"))) bool bundleExit()
{
  return true;
}

// The one class factory; null when the shared data does not describe the
// product.
extern "C" __attribute__((visibility("default"))) Steinberg::IPluginFactory* GetPluginFactory()
{
  return zan::getModuleFactory();
}
