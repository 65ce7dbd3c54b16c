#pragma once
// The parameter world of the parameter fuzzers: the product's types, the
// converters "real" and "text" below the shared object, and an instance
// "plugin" made of an "audio:audio-env" and an "audio:param-collector", as
// the run-time template has them.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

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
