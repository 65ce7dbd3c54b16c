#pragma once
// The module's class factory: one class, the effect, described by the shared
// object "project". Any host thread; calls are serialised.

#include "vst3/Factory.h"

namespace zan {

class CObject;

// A new reference to the module's factory (made when none is alive), or
// null without an application, without "project", or when "plugin-uuid" is
// no class ID.
Steinberg::IPluginFactory* getModuleFactory();

// The two records as project describes them for class cid: texts narrowed
// to their low bytes and cut to their fields.
void fillFactoryInfo(CObject* project, Steinberg::PFactoryInfo& info);
void fillClassInfo(CObject* project, const Steinberg::TUID cid, Steinberg::PClassInfo2& info);

} // namespace zan
