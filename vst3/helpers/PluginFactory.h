#pragma once
// The module's class factory: the factory record, the registered classes
// with their create functions, and the class information in all three
// published forms whichever form a class was registered with (8-bit texts
// are widened one unit per byte, 16-bit ones narrowed to their low byte).
// Registration on the thread that makes the factory, before it is handed
// out; the queries and createInstance on any host thread.

#include "vst3/Factory.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Steinberg {

class CPluginFactory;

// The module's current factory: set by whoever makes it, cleared by the
// factory's destructor when the host has released it for the last time.
extern std::atomic<CPluginFactory*> gPluginFactory;
// Held by a module entry that hands out or makes the factory; the destructor
// clears the pointer under it, and only while it still names that factory
// (a dying factory may have been replaced meanwhile).
extern std::mutex gPluginFactoryMutex;

class CPluginFactory : public FObject, public IPluginFactory3
{
public:
  ZAN_VST3_OBJECT(CPluginFactory, FObject)
  ZAN_VST3_REFCOUNT

  // Makes one instance with one reference for the caller, or null.
  using CreateFunction = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info);
  ~CPluginFactory() override;

  // Each registers one class; false for a null record or function, or a
  // class id registered already.
  bool registerClass(const PClassInfo* info, CreateFunction create, void* context = nullptr);
  bool registerClass(const PClassInfo2* info, CreateFunction create, void* context = nullptr);
  bool registerClass(const PClassInfoW* info, CreateFunction create, void* context = nullptr);
  bool isClassRegistered(const TUID cid) const;

  // IPluginFactory3, IPluginFactory2, IPluginFactory, then FObject's.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  // kInvalidArgument for an index without a class.
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  // kNoInterface for an unknown class or a face the new object lacks (the
  // object is released again); kOutOfMemory when the create function
  // answers null.
  tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** object) override;
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  // References the context; null lets go of it.
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

  FUnknown* getHostContext() const { return mHostContext.get(); }

private:
  struct CClassEntry
  {
    PClassInfo2 info8;
    PClassInfoW info16;
    CreateFunction create;
    void* context;
  };

  // Both stored forms of one record, the texts cut to their fields.
  template <typename Info>
  static CClassEntry makeEntry(const Info& info, CreateFunction create, void* context);
  bool addEntry(const CClassEntry& entry);

  PFactoryInfo mFactoryInfo;
  std::vector<CClassEntry> mClasses;
  IPtr<FUnknown> mHostContext;
};

} // namespace Steinberg
