/*
 * Loads a Linux VST3 bundle's shared library, holds its factory, and reads the factory's class
 * descriptions into UTF-8 records. load goes from the bundle path to the library, opens it, runs
 * ModuleEntry and fetches the factory and its newer faces. Any failed step calls unload, which
 * undoes exactly the steps reached, using mHandle and mEntered as markers. readClassRecord stands
 * apart from the module and works on any factory pointer.
 */
#include "tools/vst3host/Module.h"

#include "tools/common/Utf8Text.h"
#include "tools/vst3host/HostText.h"
#include "vst3/helpers/Names.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;

namespace zan {

namespace {

using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory* (*)();

// The fields the two newer forms share.
template <typename Info>
void fillRecord(CClassRecord& record, const Info& info, int32_t form)
{
  // PClassInfo2 and PClassInfoW share these field names, so one template serves both; form records
  // which face filled them.
  std::memcpy(record.cid, info.cid, sizeof record.cid);
  record.cardinality = info.cardinality;
  record.classFlags = info.classFlags;
  record.category = fieldText(info.category);
  record.name = fieldText(info.name);
  record.subCategories = fieldText(info.subCategories);
  record.vendor = fieldText(info.vendor);
  record.version = fieldText(info.version);
  record.sdkVersion = fieldText(info.sdkVersion);
  record.form = form;
}

} // namespace

CVst3Module::~CVst3Module()
{
  unload();
}

std::string CVst3Module::libraryPathOf(std::string bundle)
{
  // Trailing slashes would leave an empty folder name; a lone slash is kept. Example:
  // /x/Synth.vst3/ gives /x/Synth.vst3/Contents/x86_64-linux/Synth.so.
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  static const std::string kSuffix = ".vst3";
  const size_t slash = bundle.rfind('/');
  const std::string folder = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  // A folder named only .vst3 is too short and yields an empty path.
  if (folder.size() <= kSuffix.size() || folder.compare(folder.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::string();
  return bundle + "/Contents/x86_64-linux/" + folder.substr(0, folder.size() - kSuffix.size()) + ".so";
}

CError* CVst3Module::load(const std::string& bundlePath, FUnknown* hostContext)
{
  // A second load first lets go of whatever the previous one opened.
  unload();
  const std::string library = libraryPathOf(bundlePath);
  struct stat status;
  // Checked before dlopen, so a missing library gets its own report naming the expected path
  // instead of a loader message.
  if (library.empty() || stat(library.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_NoBundle %1 is no VST3 bundle: no %2.",
                         utf8String(bundlePath),
                         utf8String(library.empty() ? "<name>.vst3/Contents/x86_64-linux/<name>.so" : library));
  // RTLD_NOW resolves every symbol now, so an unresolved one fails here rather than at a later
  // call into the plug-in.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_Open dlopen of %1 failed: %2", utf8String(library),
                         utf8String(why ? why : "unknown error"));
  }
  // Stored at once, so the unload of each later failure closes the library.
  mHandle = handle;
  mLibraryPath = library;
  auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, "ModuleEntry"));
  if (!entry) {
    unload();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_NoEntry %1 exports no ModuleEntry.",
                         utf8String(library));
  }
  if (!entry(handle)) {
    unload();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_Entry ModuleEntry of %1 failed.", utf8String(library));
  }
  // Set only after ModuleEntry succeeds, so unload calls ModuleExit just for a module that was
  // entered.
  mEntered = true;
  auto getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
  if (!getFactory) {
    unload();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_NoFactory %1 exports no GetPluginFactory.",
                         utf8String(library));
  }
  mFactory = owned(getFactory());
  if (!mFactory) {
    unload();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_load_NullFactory GetPluginFactory of %1 answered null.",
                         utf8String(library));
  }
  mFactory2 = queryInterfaceOf<IPluginFactory2>(mFactory.get());
  mFactory3 = queryInterfaceOf<IPluginFactory3>(mFactory.get());
  if (mFactory3 && hostContext) {
    const tresult result = mFactory3->setHostContext(hostContext);
    if (result != kResultOk) {
      unload();
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CVst3Module_load_HostContext setHostContext of the factory of %1 failed (%2).",
                           utf8String(library), CString(resultName(result)));
    }
  }
  return nullptr;
}

void CVst3Module::unload()
{
  // The factory references go first, while the library holding their code is still mapped;
  // releasing them after dlclose would call into unloaded code.
  mFactory3.reset();
  mFactory2.reset();
  mFactory.reset();
  if (mHandle) {
    if (mEntered)
      if (auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(mHandle, "ModuleExit")))
        exit();
    dlclose(mHandle);
  }
  mHandle = nullptr;
  mEntered = false;
  mLibraryPath.clear();
}

CError* readClassRecord(IPluginFactory* factory, int32_t index, CClassRecord& record)
{
  record = CClassRecord();
  // TUID is a plain array with no initializer in the record, so it is zeroed here; a failing call
  // thus leaves a defined, empty record.
  std::memset(record.cid, 0, sizeof record.cid);
  ZAN_CHECK_RETURN(factory != nullptr,
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CVst3Module_readClassRecord_NoFactory No factory."));
  tresult result = kResultFalse;
  // Richest face first. The record is filled from the zero-initialized info before the result is
  // checked, so it is filled even when the call fails.
  if (IPtr<IPluginFactory3> factory3 = queryInterfaceOf<IPluginFactory3>(factory)) {
    PClassInfoW info{};
    result = factory3->getClassInfoUnicode(index, &info);
    fillRecord(record, info, 3);
  } else if (IPtr<IPluginFactory2> factory2 = queryInterfaceOf<IPluginFactory2>(factory)) {
    PClassInfo2 info{};
    result = factory2->getClassInfo2(index, &info);
    fillRecord(record, info, 2);
  } else {
    PClassInfo info{};
    result = factory->getClassInfo(index, &info);
    std::memcpy(record.cid, info.cid, sizeof record.cid);
    record.cardinality = info.cardinality;
    record.category = fieldText(info.category);
    record.name = fieldText(info.name);
    record.form = 1;
  }
  if (result != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CVst3Module_readClassRecord_Failed Class %1 of the factory gives no information (%2).",
                         CString::fromInt(index), CString(resultName(result)));
  return nullptr;
}

} // namespace zan
