// The editor's side of a parameter change. setNormValue: one UI parameter
// writes one element through its bridge, the interface client and the
// audio side's base, and the answers come back to its handler, all inside
// the call. The reference is the least of that round trip: the bare
// "change-param" of the same parameter through the client and the delivery
// of the base's answer (pullBaseData) to a listener that only counts.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "bench/BenchObjects.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using zanbench::make;
using zanbench::must;

// A control that only counts its changes.
struct Owner : zan::CObject, zan::CUIParamUpdateHandler
{
  static zan::CObject* createObject() { return createInPool<Owner>(); }
  zan::CError* onUIParamChange(zan::CUIParam*, int32_t, int32_t) override
  {
    ++changes;
    return nullptr;
  }
  uint64_t changes = 0;
};

struct CountingListener : zan::CParamInterfaceParamListener
{
  zan::CError* onParamInfo(zan::CInputStream&) override { return nullptr; }
  void onParamChange(const zan::CAudioParamValueSet&) override { ++changes; }
  uint64_t changes = 0;
};

// An instance with an audio interface base and one parameter (0..10 over
// "real"), and an editor with its connector and client, as the run-time
// templates make them.
struct World
{
  World() : loop(&clock)
  {
    zan::createLiveNotifierTable();
    static const zan::CCreatorEntry own[] = {{"bench:owner", &Owner::createObject, &zan::CObject::initObjectClass},
                                             {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, own);
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      must(zan::CCreatorRegistry::registerCreators(table));
    make(shared, "audio:cvt-real", "real", {{"decimals", "2"}});
    zan::CObject* audio = make(shared, "core:object", "audio", {});
    zan::CObject* cvt = make(audio, "core:object", "paramcvt", {});
    make(cvt, "audio:cvt-enum", "enum-enable", {{"is-discrete", "true"}, {"is-boolean", "true"}, {"state-names", "Off;On"}});
    make(audio, "audio:param", "param-enable-viz",
         {{"element-size", "1"}, {"is-global", "true"}, {"min-values", "0"}, {"max-values", "1"}, {"def-values", "0"},
          {"is-single-group", "true"}, {"is-single-element", "true"}, {"converter", "shared::audio.paramcvt.enum-enable"}});

    zan::CObject* plugin = make(root, "core:object", "plugin", {});
    make(plugin, "audio:audio-env", "audio-env", {});
    collector = dynamic_cast<zan::CAudioParamCollector*>(make(plugin, "audio:param-collector", "param-collector", {{"env", "^audio-env"}}));
    make(plugin, "audio:viz-collector", "viz-collector", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}});
    make(plugin, "other:param-interface-base-connector-uni", "interface-base-connector", {});
    make(plugin, "audio:interface-base", "audio-interface",
         {{"base-connector", "^interface-base-connector"}, {"param-collector", "^param-collector"},
          {"undo-count-max", "32"}, {"viz-collector", "^viz-collector"}});
    describe();

    zan::CObject* ui = make(root, "ui:ui-event-bridge", "ui", {});
    editor = make(ui, "core:object", "editor", {});
    make(editor, "other:param-interface-client-connector-uni", "interface-client-connector",
         {{"base-connector", "plugin.interface-base-connector"}});
    client = dynamic_cast<zan::CAudioInterfaceClient*>(
        make(editor, "audio:interface-client", "interface-client", {{"client-connector", "^interface-client-connector"}}));
    pull();
  }

  ~World()
  {
    zan::CObject::destroyObject(root);
    loop.runPending();
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::destroyLiveNotifierTable();
  }

  void describe()
  {
    zan::CAudioParamLayout layout;
    info.setLayout(layout);
    info.addConverterName("shared::real");
    must(info.parseConverterNames());
    must(info.parseMinMaxValues("0", "10"));
    must(info.defaults().parseDefValues("5", info));
    info.setNames("Level", kParam, "");
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    collector->findParam(kParam)->setInfo(&info, nullptr, &context);
  }

  void pull() { must(client->getClientConnector()->pullBaseData()); }

  static constexpr const char* kParam = "plugin.modMain.level";
  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  zan::CAudioParamInfo info;
  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CObject* editor = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
  zan::CAudioInterfaceClient* client = nullptr;
};

void setNormValueRoundTrip(benchmark::State& state)
{
  World world;
  make(world.editor, "ui:param-bridge", "bridge", {{"interface-client", "^interface-client"}, {"param", World::kParam}});
  world.pull();
  auto* owner = static_cast<Owner*>(make(world.editor, "bench:owner", "knob", {}));
  auto* param = dynamic_cast<zan::CUIParam*>(make(owner, "ui:ui-param", "value", {{"bridge", "^^bridge"}}));
  zan::CParamValue v;
  double next = 0.25;
  for (auto _ : state) {
    v[0] = next;
    param->setNormValue(0, -1, v);
    next = 1.0 - next;
  }
  state.counters["changes per set"] = double(owner->changes) / double(state.iterations());
}

void changeParamReference(benchmark::State& state)
{
  World world;
  CountingListener listener;
  const uint32_t id = world.client->listenParam(World::kParam, &listener);
  world.pull();
  double value = 2.5;
  zan::CAudioParamValueSet set;
  set.count = 1;
  set.values = &value;
  for (auto _ : state) {
    world.client->changeParam(id, set, zan::CParamInterfaceClient::kNone);
    world.pull();
    value = 10.0 - value;
  }
  state.counters["answers per set"] = double(listener.changes) / double(state.iterations());
}

} // namespace

BENCHMARK(setNormValueRoundTrip);
BENCHMARK(changeParamReference);
BENCHMARK_MAIN();
