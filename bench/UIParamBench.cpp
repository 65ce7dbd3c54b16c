// The editor's side of a parameter change. setNormValue: one UI parameter
// writes one element through its bridge, the interface client and the
// audio side's base, and the answers come back to its handler, all inside
// the call. The reference is the least of that round trip: the bare
// "change-param" of the same parameter through the client and the delivery
// of the base's answer (pullBaseData) to a listener that only counts.
// Scale list: a knob's seven-entry "%1.0f" scale rebuilt without a change
// (no event), beside the seven snprintf calls that make its texts.
// State switch: a change of the parameter its conditions read (three
// conditional states and a default, plain objects as targets), so the
// switch evaluates and applies once per change; setNormValueRoundTrip is the
// same change without a switch.
// Backlog drain: one pullBaseData delivering n answers that waited in the
// editor's queue (a host that echoed edits faster than the timer drained
// them leaves such a backlog), per message beside changeParamReference's
// one message per pull: taking from the queue's front moves nothing else,
// so the cost per message does not grow with n.
// Controller drag step: one pointer move through the parameter controller's
// drag, the bridge, the client, the base and back to the control's handler,
// on one element, and on one element edited in three groups at once.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Lists/ValueListAudio.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/StateSwitch.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "bench/BenchObjects.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// A view control that only counts its changes.
struct ViewOwner : zan::CView, zan::CUIParamUpdateHandler
{
  static zan::CObject* createObject() { return createInPool<ViewOwner>(); }
  zan::CError* onUIParamChange(zan::CUIParam*, int32_t, int32_t) override
  {
    ++changes;
    return nullptr;
  }
  uint64_t changes = 0;
};

// Counts the events it hears as "count".
struct Counter : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<Counter>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("count", [](zan::CObject* o) -> zan::CError* {
      ++static_cast<Counter*>(o)->count;
      return nullptr;
    });
  }
  uint64_t count = 0;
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
                                             {"bench:counter", &Counter::createObject, &Counter::initObjectClass},
                                             {"bench:view-owner", &ViewOwner::createObject, &zan::CView::initObjectClass},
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

    ui = make(root, "ui:ui-event-bridge", "ui", {});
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
  zan::CObject* ui = nullptr;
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

// The bare "change-param" of the world's parameter through the client,
// between two values; the base's answer waits in the client's queue.
struct BareChanges
{
  explicit BareChanges(World& w) : world(w), id(w.client->listenParam(World::kParam, &listener))
  {
    world.pull();
    set.count = 1;
    set.values = &value;
  }
  void send()
  {
    world.client->changeParam(id, set, zan::CParamInterfaceClient::kNone);
    value = 10.0 - value;
  }

  World& world;
  CountingListener listener;
  const uint32_t id;
  double value = 2.5;
  zan::CAudioParamValueSet set;
};

void changeParamReference(benchmark::State& state)
{
  World world;
  BareChanges changes(world);
  for (auto _ : state) {
    changes.send();
    world.pull();
  }
  state.counters["answers per set"] = double(changes.listener.changes) / double(state.iterations());
}

void drainBacklog(benchmark::State& state)
{
  World world;
  BareChanges changes(world);
  const int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < n; ++i)
      changes.send();
    state.ResumeTiming();
    world.pull();
  }
  state.counters["answers per message"] = double(changes.listener.changes) / double(state.iterations() * n);
  state.counters["per message"] =
      benchmark::Counter(double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void scaleListUnchangedRebuild(benchmark::State& state)
{
  World world;
  auto* list = dynamic_cast<zan::CValueListAudio*>(
      make(world.editor, "ui:value-list", "scale",
           {{"mode", "audio-min-max"}, {"value-count", "7"}, {"format", "%1.0f"}, {"min-value", "-60"}, {"max-value", "0"}}));
  auto* counter = static_cast<Counter*>(make(world.editor, "bench:counter", "counter", {}));
  counter->listenObject(list->getFullName(), "values-changed", "count");
  for (auto _ : state)
    must(list->updateValues());
  state.counters["events"] = double(counter->count);
}

void scaleFormatReference(benchmark::State& state)
{
  char text[128];
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      std::snprintf(text, sizeof text, "%1.0f", -60.0 + 60.0 * i / 6.0);
      benchmark::DoNotOptimize(text);
    }
  }
}

void stateSwitchAfterChange(benchmark::State& state)
{
  World world;
  auto* bridge = dynamic_cast<zan::CParamBridge*>(
      make(world.editor, "ui:param-bridge", "bridge", {{"interface-client", "^interface-client"}, {"param", World::kParam}}));
  world.pull();
  zan::CObject* targets = make(world.editor, "core:object", "targets", {});
  for (const char* name : {"t0", "t1", "t2"})
    make(targets, "core:object", name, {});
  zan::CObject* made = nullptr;
  must(world.editor->addChild(made, "ui:state-switch", "switch", false));
  must(made->setAttribute("bridge", "ui.editor.bridge", false));
  must(made->init());
  must(made->initAttrs());
  const char* const conditions[] = {"=1|=9", "=2 3", "=4&=!5", nullptr};
  for (int i = 0; i < 4; ++i) {
    std::vector<std::pair<std::string, std::string>> attrs = {
        {"state-target", "^targets.t0 ^targets.t" + std::to_string(1 + i % 2)},
        {"state-attrs", "is-hidden value"},
        {"is-hidden", i % 2 ? "true" : "false"},
        {"value", std::to_string(i)}};
    if (conditions[i])
      attrs.push_back({"if", conditions[i]});
    make(made, "ui:state-data", ("state" + std::to_string(i)).c_str(), attrs);
  }
  must(made->initChilds());
  zan::CObject* first = targets->findChild("t0");
  zan::CParamValue v;
  double next = 1.0;
  uint64_t firstStateSeen = 0;
  for (auto _ : state) {
    v[0] = next;
    bridge->setPlainValues(0, 0, v);
    next = 5.0 - next;
    firstStateSeen += first->getAttrString("value") == "0" ? 1 : 0;
  }
  state.counters["first state per change"] = double(firstStateSeen) / double(state.iterations());
}

void controllerDragStep(benchmark::State& state)
{
  const bool threeGroups = state.range(0) != 0;
  World world;
  make(world.editor, "ui:param-bridge", "bridge", {{"interface-client", "^interface-client"}, {"param", World::kParam}});
  world.pull();
  auto* shared =
      dynamic_cast<zan::CWindowSharedData*>(make(world.ui, "ui:window-shared-data", "window-shared-data", {}));
  make(world.ui, "ui:dynamic-palette", "palette", {});
  make(world.ui, "ui:global-settings", "global-settings", {{"drag-precision", "0.8"}});
  make(world.editor, "ui:value-list-manual", "groups", {});
  auto* groups = dynamic_cast<zan::CValueList*>(world.editor->findChild("groups"));
  zan::CStringArray items;
  for (const char* item : {"A;1", "B;2", "C;3"})
    items.add(item);
  must(groups->setValues(items));
  zan::CObject* panel = make(world.editor, "ui:view", "panel", {{"is-root-view", "1"}, {"width", "200"}, {"height", "100"}});
  auto* owner = static_cast<ViewOwner*>(make(panel, "bench:view-owner", "knob", {{"width", "40"}, {"height", "40"}}));
  make(owner, "ui:ui-param", "ui-param", {{"bridge", "ui.editor.bridge"}, {"group-selector", "1"}});
  auto* ctl = dynamic_cast<zan::CUIParamController*>(
      make(owner, "ui:ui-param-controller", "ui-param-controller",
           {{"ui-param", "^ui-param"}, {"is-vertical", "true"}, {"sensitivity", "1.0"},
            {"interface-client", "ui.editor.interface-client"}, {"active-audio-groups", "ui.editor.groups"}}));
  must(static_cast<zan::CView*>(panel)->updateLayout());
  ctl->setMultiGroupEditing(threeGroups);
  ctl->startDrag(zan::CUIParamController::kShift, 0, 1, nullptr, false, false);
  zan::CHIDInfo& pointer = shared->hidInfo;
  double y = 50.0;
  for (auto _ : state) {
    // Up and down by 10 points: the value stays inside the range.
    y = y == 50.0 ? 40.0 : 50.0;
    pointer.y = pointer.trackedY = y;
    ctl->drag(false, false, false);
  }
  ctl->endDrag();
  state.counters["changes per step"] = double(owner->changes) / double(state.iterations());
}

} // namespace

BENCHMARK(controllerDragStep)->Arg(0)->Arg(1)->ArgName("three-groups");
BENCHMARK(setNormValueRoundTrip);
BENCHMARK(changeParamReference);
BENCHMARK(drainBacklog)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(scaleListUnchangedRebuild);
BENCHMARK(scaleFormatReference);
BENCHMARK(stateSwitchAfterChange);
BENCHMARK_MAIN();
