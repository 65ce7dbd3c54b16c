#pragma once
// A VST3 module loaded as a host loads it: dlopen of
// <bundle>/Contents/x86_64-linux/<name>.so (name: the bundle's folder name
// without ".vst3"), ModuleEntry(handle), GetPluginFactory, and the factory's
// newer faces when offered (IPluginFactory3 gets the host context). Unloading
// releases the factory, calls ModuleExit and dlcloses. Main thread.

#include "Sources/Core/Runtime/Error.h"
#include "vst3/Factory.h"
#include "vst3/helpers/IPtr.h"

#include <string>

namespace zan {

// One class of the factory, its texts in UTF-8 from the richest form offered.
struct CClassRecord
{
  Steinberg::TUID cid;
  int32_t cardinality = 0;
  uint32_t classFlags = 0;
  std::string category;
  std::string name;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  // 1, 2 or 3: the factory face the record came from.
  int32_t form = 1;
};

class CVst3Module
{
public:
  CVst3Module() = default;
  // Unloads.
  ~CVst3Module();
  CVst3Module(const CVst3Module&) = delete;
  CVst3Module& operator=(const CVst3Module&) = delete;

  // A failure names the step in its first line and leaves nothing loaded.
  [[nodiscard]] CError* load(const std::string& bundlePath, Steinberg::FUnknown* hostContext);
  // Every instance of the module must be gone first.
  void unload();

  bool isLoaded() const { return mHandle != nullptr; }
  void* libraryHandle() const { return mHandle; }
  const std::string& libraryPath() const { return mLibraryPath; }
  // <bundle>/Contents/x86_64-linux/<name>.so, or empty when bundle is not a
  // ".vst3" folder name.
  static std::string libraryPathOf(std::string bundle);

  Steinberg::IPluginFactory* factory() const { return mFactory.get(); }
  Steinberg::IPluginFactory2* factory2() const { return mFactory2.get(); }
  Steinberg::IPluginFactory3* factory3() const { return mFactory3.get(); }

private:
  void* mHandle = nullptr;
  std::string mLibraryPath;
  bool mEntered = false;
  Steinberg::IPtr<Steinberg::IPluginFactory> mFactory;
  Steinberg::IPtr<Steinberg::IPluginFactory2> mFactory2;
  Steinberg::IPtr<Steinberg::IPluginFactory3> mFactory3;
};

// Class index of a factory, from its richest face. The texts of the record
// are read within their fields, whatever the plug-in left in them.
[[nodiscard]] CError* readClassRecord(Steinberg::IPluginFactory* factory, int32_t index, CClassRecord& record);

} // namespace zan
