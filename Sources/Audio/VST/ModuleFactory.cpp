#include "Sources/Audio/VST/ModuleFactory.h"

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/System.h"
#include "vst3/Component.h"
#include "vst3/helpers/PluginFactory.h"
#include "vst3/helpers/StringConvert.h"

#include <cstring>

namespace zan {

using namespace Steinberg;

namespace {

template <int32 N>
void copyAttr(char8 (&field)[N], CObject* project, const char* name)
{
  const CString text = project->getAttrString(name).getNarrow();
  copyAsciiField(field, text.narrow());
}

// Filled the first time through in the process, kept for the module's life.
PFactoryInfo gFactoryInfo;
PClassInfo2 gClassInfo;
bool gFactoryInfoFilled = false;
bool gClassInfoFilled = false;

} // namespace

void fillFactoryInfo(CObject* project, PFactoryInfo& info)
{
  info = PFactoryInfo{};
  copyAttr(info.vendor, project, "app-vendor");
  copyAttr(info.url, project, "app-vendor-url");
  copyAttr(info.email, project, "app-vendor-email");
  info.flags = PFactoryInfo::kUnicode;
}

void fillClassInfo(CObject* project, const TUID cid, PClassInfo2& info)
{
  info = PClassInfo2{};
  std::memcpy(info.cid, cid, sizeof(TUID));
  info.cardinality = PClassInfo::kManyInstances;
  copyAsciiField(info.category, Vst::kVstAudioEffectClass);
  copyAttr(info.name, project, "app-name");
  info.classFlags = 0;
  copyAttr(info.subCategories, project, "plugin-category-vst3");
  copyAttr(info.version, project, "app-version");
  copyAsciiField(info.sdkVersion, "VST 3.6.5");
}

IPluginFactory* getModuleFactory()
{
  std::lock_guard<std::mutex> lock(gPluginFactoryMutex);
  if (CPluginFactory* factory = gPluginFactory.load()) {
    // A count that was 0 belongs to a factory on its way out, whose
    // destructor waits for this lock: make a new one in its place.
    if (factory->addRef() > 1)
      return factory;
  }
  // A failed shared-data load leaves the application up without "project".
  CObject* shared = CApplication::get() ? CObject::getSharedObject() : nullptr;
  CObject* project = shared ? shared->findObject(CString("project")) : nullptr;
  if (!project)
    return nullptr;
  uint8_t cid[16];
  if (!CSystem::parseUUID(project->getAttrString("plugin-uuid"), cid))
    return nullptr;
  if (!gFactoryInfoFilled) {
    fillFactoryInfo(project, gFactoryInfo);
    gFactoryInfoFilled = true;
  }
  auto* factory = new CPluginFactory(gFactoryInfo);
  gPluginFactory.store(factory);
  if (!gClassInfoFilled) {
    fillClassInfo(project, reinterpret_cast<const char8*>(cid), gClassInfo);
    gClassInfoFilled = true;
  }
  factory->registerClass(&gClassInfo, &CAudioWrapperVST3::createInstance, nullptr);
  return factory;
}

} // namespace zan
