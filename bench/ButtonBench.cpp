// One wheel step of a list button with its popup closed (target under
// 50 us): the wheel turned into the extra button, selectNextItem over a
// 20-item list that holds a rule, "[N/A]" titles and unavailable items, the
// choice reported as "popup-result" and forwarded to the owner, which sets
// "selected-item" and "title" back as a control array's item does. The
// list wraps, so every step is a real change.

#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/Platform/MainLoop.h"
#include "bench/BenchObjects.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using zanbench::make;
using zanbench::must;

// Twenty titles: every fifth the rule, items 3 and 11 "[N/A]", items 7 and
// 13 unavailable.
struct WheelList : zan::CDynListObject
{
  static zan::CObject* createObject() { return createInPool<WheelList>(); }
  void getListItems(int32_t listId, zan::CStringArray& out) override
  {
    if (listId != 0)
      return;
    for (int32_t i = 0; i < 20; ++i) {
      if (i % 5 == 4)
        out.add("[IMG=is.button#HR:Action]");
      else if (i == 3 || i == 11)
        out.add(zan::CString(("[N/A]Mode " + std::to_string(i)).c_str()));
      else
        out.add(zan::CString(("Mode " + std::to_string(i)).c_str()));
      zan::CDynListItem& r = itemRecord(0, i);
      r.value = i;
      r.unavailable = (i == 7 || i == 13) ? 1 : 0;
    }
  }
};

// The value's owner: takes the choice back into the button.
struct Owner : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<Owner>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("popup-result", [](zan::CObject* o, zan::CAttrList& p) -> zan::CError* {
      auto* owner = static_cast<Owner*>(o);
      ++owner->results;
      if (zan::CError* e = owner->button->setAttribute("selected-item", p.find("index")->value.getString(), true))
        return e;
      return owner->button->setAttribute("title", p.find("text")->value.getString(), true);
    });
  }
  zan::CButton* button = nullptr;
  uint64_t results = 0;
};

void wheelStepOverList(benchmark::State& state)
{
  zan::CVirtualClock clock;
  zan::CMainLoop loop(&clock);
  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::createLiveNotifierTable();
  static const zan::CCreatorEntry own[] = {{"bench:wheel-list", &WheelList::createObject, &zan::CObject::initObjectClass},
                                           {"bench:owner", &Owner::createObject, &Owner::initObjectClass},
                                           {"", nullptr, nullptr}};
  zanbench::openObjectWorld(shared, root, own);
  for (const zan::CCreatorEntry* table : zan::gCreatorTables)
    must(zan::CCreatorRegistry::registerCreators(table));
  {
    zan::CObject* ui = make(root, "ui:ui-event-bridge", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    auto* settings = dynamic_cast<zan::CGlobalSettings*>(make(ui, "ui:global-settings", "global-settings", {}));
    must(settings->setAttribute("is-mouse-wheel-on-lists", "true", true));
    make(ui, "bench:wheel-list", "list", {});
    auto* owner = static_cast<Owner*>(make(ui, "bench:owner", "owner", {}));
    zan::CObject* main = make(ui, "ui:view", "main", {{"is-root-view", "1"}});
    owner->button = dynamic_cast<zan::CButton*>(
        make(main, "ui:button-base", "selector",
             {{"item-list", "ui.list"}, {"selected-item", "0"}, {"title", "Mode 0"},
              {"popup-result-target", "ui.owner"}, {"is-x-button-allowed", "true"}}));
    if (!owner->button || !settings)
      std::abort();
    zan::CAttrList wheel;
    wheel.findOrInsert("delta")->value.setDouble(-1.0);
    for (auto _ : state)
      must(owner->button->onMouseWheel(wheel));
    if (owner->results != uint64_t(state.iterations()))
      state.SkipWithError("a wheel step reported no choice");
  }
  zan::CObject::destroyObject(root);
  loop.runPending();
  zan::CObject::destroyObject(shared);
  zan::CObject::setSharedObject(nullptr);
  zan::CCreatorRegistry::reset();
  zan::destroyLiveNotifierTable();
}

BENCHMARK(wheelStepOverList)->Unit(benchmark::kMicrosecond);

} // namespace
