#pragma once
// A world for parameter and collector tests: the converter world with the
// product's type tables, application data stores in a temporary settings
// folder (which also bring the live-notifier table), and instances made of
// an "audio:audio-env" and an "audio:param-collector" whose "env" is
// "^audio-env", as the run-time template has them.

#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParamHostBridge.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "tests/audio/ParamInfoTestUtil.h"
#include "tests/core/AppDataTestUtil.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

// One listener call as seen.
struct SeenUpdate
{
  const void* changer;
  uint32_t group;
  uint32_t first;
  int32_t count;
  bool truncate;
  std::vector<double> values;
};

// Records every update of the parameter it listens to.
class UpdateRecorder : public zan::CUpdateListener
{
public:
  UpdateRecorder(zan::CAudioParamCollector* collector, zan::CAudioParam* param)
  {
    setNotifier(collector, uint64_t(uintptr_t(param)));
  }
  ~UpdateRecorder() override { detach(); }

  void onUpdate(const zan::CUpdate* update) override
  {
    const auto* u = static_cast<const zan::CAudioParamUpdate*>(update);
    const zan::CAudioParamValueSet& s = *u->valueSet;
    const int32_t n = s.count * (s.layout.dataType == zan::kParamFloat ? s.layout.elementSize : 1);
    seen.push_back({u->sender, s.group, s.first, s.count, s.truncate, std::vector<double>(s.values, s.values + n)});
  }

  std::vector<SeenUpdate> seen;
};

// The wrapper's side of host notifications; what it is told, in order.
class FakeHostBridge : public zan::CAudioExtParamHostBridge
{
public:
  void performEdit(uint32_t index, double value) override
  {
    edits.emplace_back(index, value);
    if (onEdit)
      onEdit(index);
  }

  std::vector<std::pair<uint32_t, double>> edits;
  std::function<void(uint32_t)> onEdit;
};

class CollectorWorld : public ParamWorld
{
protected:
  void SetUp() override
  {
    appData = std::make_unique<AppDataWorld>();
    ParamWorld::SetUp();
    collector = makeInstance("plugin", &env);
  }

  void TearDown() override
  {
    ParamWorld::TearDown();
    appData.reset();
  }

  // An instance below the root: an environment and a collector.
  zan::CAudioParamCollector* makeInstance(const char* name, zan::CAudioEnv** envOut)
  {
    zan::CObject* instance = add(root, name);
    zan::CObject* e = nullptr;
    EXPECT_EQ(firstLine(instance->addChild(e, "audio:audio-env", "audio-env", false)), "");
    zan::CObject* c = nullptr;
    EXPECT_EQ(firstLine(instance->addChild(c, "audio:param-collector", "param-collector", false)), "");
    set(c, "env", "^audio-env", false);
    EXPECT_EQ(firstLine(c->init()), "");
    *envOut = dynamic_cast<zan::CAudioEnv*>(e);
    return dynamic_cast<zan::CAudioParamCollector*>(c);
  }

  // The shared enable definition of visualisation sources
  // ("audio.param-enable-viz" through "audio.paramcvt.enum-enable"), as the
  // product's data has it.
  void addVizEnableDefinition()
  {
    zan::CObject* audio = makeChild(shared, "core:object", "audio", {});
    zan::CObject* cvt = makeChild(audio, "core:object", "paramcvt", {});
    makeChild(cvt, "audio:cvt-enum", "enum-enable",
              {{"is-discrete", "true"}, {"is-boolean", "true"}, {"state-names", "Off;On"}});
    makeChild(audio, "audio:param", "param-enable-viz",
              {{"element-size", "1"}, {"is-global", "true"}, {"min-values", "0"}, {"max-values", "1"},
               {"def-values", "0"}, {"is-single-group", "true"}, {"is-single-element", "true"},
               {"converter", "shared::audio.paramcvt.enum-enable"}});
  }

  // A bound float parameter of element size 1 through "real".
  zan::CAudioParam* floatParam(const char* name, const char* defText, zan::CAudioParamCollector* c = nullptr)
  {
    return bound(name, defText, zan::kParamFloat, "shared::real", c);
  }

  zan::CAudioParam* bound(const char* name, const char* defText, uint32_t dataType, const char* converter,
                          zan::CAudioParamCollector* c = nullptr)
  {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    zan::CAudioParamInfo& info = *infos.back();
    describe(info, 1, defText, dataType, converter);
    info.setNames(name, name, "");
    zan::CAudioParam* param = (c ? c : collector)->findParam(name);
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    param->setInfo(&info, nullptr, &context);
    return param;
  }

  // Float parameters "level" (default 1) of this instance and of a second
  // one ("plugin2"), both shared through gAppDataLocal's item dataName.
  std::pair<zan::CAudioParam*, zan::CAudioParam*> twoInstancesSharing(const char* dataName)
  {
    zan::CAudioEnv* env2 = nullptr;
    zan::CAudioParamCollector* second = makeInstance("plugin2", &env2);
    zan::CAudioParam* a = floatParam("level", "1");
    zan::CAudioParam* b = floatParam("level", "1", second);
    collector->addSharedParam("level", zan::gAppDataLocal, dataName);
    second->addSharedParam("level", zan::gAppDataLocal, dataName);
    return {a, b};
  }

  // Takes the queue as the wrapper does: under the spin lock, left absent.
  zan::CAudioParamChangeList* takeQueue(zan::CAudioEnv* e = nullptr, zan::CAudioParamCollector* c = nullptr)
  {
    zan::CAudioEnv* environment = e ? e : env;
    zan::CUnfairLockGuard spin(environment->lock);
    return (c ? c : collector)->takeAudioQueue();
  }

  // Takes, applies and destroys the queue.
  void runSubBlock()
  {
    zan::CAudioParamChangeList* list = takeQueue();
    zan::CAudioParamCollector::applyAudioChanges(list);
    zan::CAudioParamChangeList::destroy(list);
  }

  static std::vector<double> groupValues(const zan::CAudioParamStorage& s, int32_t g)
  {
    if (!s.isInitialised() || g >= s.getGroupCount())
      return {};
    const double* v = s.getGroupValues(g);
    return std::vector<double>(v, v + s.getElementCount(g) * s.getLayout().elementSize);
  }

  std::unique_ptr<AppDataWorld> appData;
  std::vector<std::unique_ptr<zan::CAudioParamInfo>> infos;
  zan::CAudioEnv* env = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
};

} // namespace zantest
