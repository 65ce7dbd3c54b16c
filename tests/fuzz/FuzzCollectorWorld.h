#pragma once
// The parameter world of the parameter fuzzers: the product's types, the
// converters "real" and "text" below the shared object, and an instance
// "plugin" made of an "audio:audio-env" and an "audio:param-collector", as
// the run-time template has them.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <string>

namespace zanfuzz {

struct FuzzCollectorWorld
{
  FuzzObjectWorld objects;
  zan::CObject* instance = nullptr;
  zan::CAudioEnv* env = nullptr;
  zan::CAudioParamCollector* collector = nullptr;

  FuzzCollectorWorld()
  {
    zan::createLiveNotifierTable();
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    const char* converters[][2] = {{"audio:cvt-real", "real"}, {"audio:cvt-text", "text"}};
    for (auto& c : converters) {
      zan::CObject* child = nullptr;
      check(!objects.shared->addChild(child, c[0], c[1], false));
      check(!child->init() && !child->initAttrs() && !child->initChilds());
    }
    check(!objects.root->addChild(instance, "core:object", "plugin", false));
    zan::CObject* e = nullptr;
    zan::CObject* c = nullptr;
    check(!instance->addChild(e, "audio:audio-env", "audio-env", false));
    check(!instance->addChild(c, "audio:param-collector", "param-collector", false));
    check(!c->setAttribute("env", "^audio-env", false));
    check(!c->init());
    env = static_cast<zan::CAudioEnv*>(e);
    collector = static_cast<zan::CAudioParamCollector*>(c);
  }

  // A parameter of element size 1 over -10 .. 10 bound to info (kept by
  // the caller), through "real" or "text".
  zan::CAudioParam* describe(zan::CAudioParamInfo& info, const char* name, uint32_t type, const char* def,
                             bool storable, bool persistent)
  {
    zan::CAudioParamLayout layout;
    layout.elementSize = 1;
    layout.dataType = type;
    info.setLayout(layout);
    info.addConverterName(type == zan::kParamFloat ? "shared::real" : "shared::text");
    check(!info.parseConverterNames());
    check(!info.parseMinMaxValues("-10", "10"));
    check(!info.defaults().parseDefValues(def, info));
    info.setRegistryFlags(false, storable, persistent);
    info.setNames(name, name, "");
    zan::CAudioParam* param = collector->findParam(name);
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    param->setInfo(&info, nullptr, &context);
    return param;
  }

  // A parameter's state blob of every group, as bytes to compare.
  static std::string blobOf(zan::CAudioParam* param)
  {
    zan::CByteBuffer blob;
    param->save(blob, nullptr, -1);
    return std::string(reinterpret_cast<const char*>(blob.data()), blob.size());
  }

  // The wrapper's sub-block step: the queue taken, applied, destroyed.
  void drainQueue()
  {
    zan::CAudioParamChangeList* list = nullptr;
    {
      zan::CUnfairLockGuard spin(env->lock);
      list = collector->takeAudioQueue();
    }
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
  }
};

} // namespace zanfuzz
