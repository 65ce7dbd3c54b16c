// The control surface's two hot paths with the product's shape of 64
// sliders (targets under 100 us each):
// syncFromParam64: the parameter change of all 64 slider values read into
// the points (display mapping, band states, sorted order), as the layer
// hands it over after a preset load;
// flushPointWrites64: 64 moved sliders written through the bridge, the
// interface client and the audio side's base as one run, with the change
// coming back to the points inside the call.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Logic/UIParam.h"
#include "bench/BenchObjects.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

constexpr int32_t kSliders = 64;

// An instance with a base and the two slider parameters (count 1..64, 64
// times 0..1), an editor with its client, and a surface whose one layer
// binds them as the product's does.
struct SurfaceWorld
{
  SurfaceWorld() : loop(&clock)
  {
    zan::createLiveNotifierTable();
    static const zan::CCreatorEntry none[] = {{"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, none);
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
    collector = dynamic_cast<zan::CAudioParamCollector*>(
        make(plugin, "audio:param-collector", "param-collector", {{"env", "^audio-env"}}));
    make(plugin, "audio:viz-collector", "viz-collector", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}});
    make(plugin, "other:param-interface-base-connector-uni", "interface-base-connector", {});
    make(plugin, "audio:interface-base", "audio-interface",
         {{"base-connector", "^interface-base-connector"}, {"param-collector", "^param-collector"},
          {"undo-count-max", "32"}, {"viz-collector", "^viz-collector"}});
    std::string times;
    for (int32_t k = 0; k < kSliders; ++k)
      times += (k ? "," : "") + std::to_string(k / 128.0);
    describe("plugin.modMain.count", "1", "64", "64");
    describe("plugin.modMain.times", "0", "1", times.c_str());

    ui = make(root, "ui:ui-event-bridge", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    make(ui, "ui:global-settings", "global-settings", {});
    make(ui, "other:param-interface-client-connector-uni", "interface-client-connector",
         {{"base-connector", "plugin.interface-base-connector"}});
    client = dynamic_cast<zan::CAudioInterfaceClient*>(
        make(ui, "audio:interface-client", "interface-client", {{"client-connector", "^interface-client-connector"}}));
    make(ui, "ui:param-bridge", "count-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.count"}});
    make(ui, "ui:param-bridge", "times-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.times"}});
    pull();
    zan::CObject* panel = make(ui, "ui:view", "panel", {{"is-root-view", "1"}, {"width", "640"}, {"height", "200"}});
    surface = dynamic_cast<zan::CControlSurface*>(
        make(panel, "ui:control-surface", "surface",
             {{"width", "640"}, {"height", "200"}, {"is-slider-mode", "true"}, {"interface-client", "ui.interface-client"}}));
    zan::CObject* layer = nullptr;
    must(surface->addChild(layer, "ui:control-surface-layer", "sliders", false));
    for (const char* flag : {"is-vertical", "is-fixed-x", "is-balanced", "is-editable"})
      must(layer->setAttribute(flag, "true", false));
    must(layer->init());
    must(layer->initAttrs());
    make(layer, "ui:ui-param", "ui-param-count", {{"bridge", "ui.count-bridge"}});
    make(layer, "ui:ui-param", "ui-param-y", {{"bridge", "ui.times-bridge"}});
    must(layer->initChilds());
  }

  ~SurfaceWorld()
  {
    zan::CObject::destroyObject(root);
    loop.runPending();
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::destroyLiveNotifierTable();
  }

  void describe(const char* name, const char* lo, const char* hi, const char* defs)
  {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    zan::CAudioParamInfo& info = *infos.back();
    zan::CAudioParamLayout layout;
    info.setLayout(layout);
    info.addConverterName("shared::real");
    must(info.parseConverterNames());
    must(info.parseMinMaxValues(lo, hi));
    must(info.defaults().parseDefValues(defs, info));
    info.setNames(name, name, "");
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    collector->findParam(name)->setInfo(&info, nullptr, &context);
  }

  void pull() { must(client->getClientConnector()->pullBaseData()); }

  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  std::vector<std::unique_ptr<zan::CAudioParamInfo>> infos;
  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CObject* ui = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
  zan::CAudioInterfaceClient* client = nullptr;
  zan::CControlSurface* surface = nullptr;
};

void syncFromParam64(benchmark::State& state)
{
  SurfaceWorld world;
  zan::CControlSurface* s = world.surface;
  zan::CUIParam* times = s->getLayer(0)->param(zan::CControlSurfaceStructs::kParamY);
  if (s->getLayer(0)->pointCount != kSliders)
    state.SkipWithError("the layer did not build 64 sliders");
  for (auto _ : state) {
    must(s->syncFromParam(0, times, 0, kSliders));
    world.loop.runPending(); // the read-out update it posted
  }
}

void flushPointWrites64(benchmark::State& state)
{
  SurfaceWorld world;
  zan::CControlSurface* s = world.surface;
  zan::CControlSurfaceStructs::CLayerData* layer = s->getLayer(0);
  double offset = 0.25;
  for (auto _ : state) {
    for (int32_t k = 0; k < kSliders; ++k) {
      layer->points[size_t(k)]->liveY = offset + k / 256.0;
      s->markPointForWrite(zan::CControlSurfaceStructs::CPointRef{0, k});
    }
    must(s->flushPointWrites());
    world.pull();
    world.loop.runPending();
    offset = 0.5 - offset;
  }
  state.counters["last y"] = layer->points[kSliders - 1]->baseY;
}

} // namespace

BENCHMARK(syncFromParam64);
BENCHMARK(flushPointWrites64);
BENCHMARK_MAIN();
