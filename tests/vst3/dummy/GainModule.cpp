// The test modules' main unit: the entry points a host looks for, and the
// watch a test attaches to. ZAN_GAIN_FAULT builds the faulty variants.

#include "tests/vst3/dummy/GainEffect.h"
#include "tests/vst3/dummy/GainWatch.h"
#include "vst3/helpers/PluginFactory.h"
#include "vst3/helpers/StringConvert.h"

#include <cstring>

#ifndef ZAN_GAIN_FAULT
#define ZAN_GAIN_FAULT 0
#endif

// C linkage and default visibility let a host find these entry points by their plain names.
#define ZAN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;

ZAN_EXPORT void zanGainWatch(ZanGainWatch* watch)
{
  // Attaching publishes the current counts at once.
  zantest::setGainWatch(watch);
}

ZAN_EXPORT bool ModuleEntry(void*)
{
  zantest::gainModuleEntered();
  return true;
}

ZAN_EXPORT bool ModuleExit()
{
  // Records whether gPluginFactory still holds a factory when the module exits.
  zantest::gainModuleExited(gPluginFactory.load() != nullptr);
  return true;
}

#if ZAN_GAIN_FAULT != 3 // zantest::kGainNoFactory

ZAN_EXPORT IPluginFactory* GetPluginFactory()
{
  // With fault 1, the factory export exists but answers null.
  if (ZAN_GAIN_FAULT == zantest::kGainNullFactory)
    return nullptr;
  // After the first call, each call returns the same factory with one more reference.
  if (CPluginFactory* factory = gPluginFactory.load()) {
    factory->addRef();
    return factory;
  }
  PFactoryInfo info{};
  copyAsciiField(info.vendor, "Zandmer Tests");
  copyAsciiField(info.url, "https://zandmer.example/tests");
  copyAsciiField(info.email, "tests@zandmer.example");
  info.flags = PFactoryInfo::kUnicode;
  auto* factory = new CPluginFactory(info);

  PClassInfo2 gain{};
  std::memcpy(gain.cid, zantest::CGainEffect::kClassId, sizeof(TUID));
  gain.cardinality = PClassInfo::kManyInstances;
  copyAsciiField(gain.category, Vst::kVstAudioEffectClass);
  copyAsciiField(gain.name, "Zan Gain");
  copyAsciiField(gain.subCategories, "Fx|Tools");
  copyAsciiField(gain.vendor, "Zandmer Tests");
  copyAsciiField(gain.version, "1.0.0");
  copyAsciiField(gain.sdkVersion, "VST 3.6.5");
  // The class is registered before the factory is stored, so a stored factory always has its
  // class.
  factory->registerClass(&gain, &zantest::CGainEffect::create);
  gPluginFactory.store(factory);
  return factory;
}

#endif
