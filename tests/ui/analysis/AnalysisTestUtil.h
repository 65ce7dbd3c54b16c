#pragma once
// The analysis displays in the UI parameter world. The product's type
// tables name none of them, so this test binary registers its own type
// strings for them ("test:…") before the objects are made.

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace analysistest {

using zantest::firstLine;
using zantest::text;

// The registration hook: every analysis type this binary makes.
void registerAnalysisTypes();

// "test:event-counter": counts the runs of its event "seen" (follow it to
// any event).
struct EventCounter : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<EventCounter>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("seen", [](zan::CObject* o) -> zan::CError* {
      ++static_cast<EventCounter*>(o)->count;
      return nullptr;
    });
  }
  // The runs since the last call.
  int take()
  {
    const int n = count;
    count = 0;
    return n;
  }
  int count = 0;
};

// "test:meter-owner": an owner of level meter listeners that records its
// calls ("levels", "band <i> <band> <stamp>", "channel <i> <c> <stamp>",
// "raw <i> <c> <stamp> <level> <peak>", "channels <i>", "groups"). Its
// attributes "band-filter" (absent: every band), "show-all" and "raw-data"
// set what the listeners ask.
struct RecordingOwner : zan::CObject, zan::CLevelMeterListenerOwner
{
  static zan::CObject* createObject() { return createInPool<RecordingOwner>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = zan::CObject::init())
      return e;
    const zan::CString& filter = getAttrString("band-filter");
    bandFilter = filter.isEmpty() ? -1 : filter.toInt(-1);
    showAllChannels = getAttrBool("show-all");
    rawData = getAttrBool("raw-data");
    return nullptr;
  }
  zan::CError* initChilds() override
  {
    if (zan::CError* e = zan::CObject::initChilds())
      return e;
    return initListeners(this);
  }
  zan::CError* onLevelsUpdated() override
  {
    log.push_back("levels");
    return nullptr;
  }
  void onBandLevels(int32_t i, int32_t band, double stamp) override { line("band", i, band, stamp); }
  void onChannelLevels(int32_t i, int32_t channel, double stamp) override { line("channel", i, channel, stamp); }
  void onRawLevels(int32_t i, int32_t channel, double stamp, double level, double peak) override
  {
    char b[128];
    std::snprintf(b, sizeof b, "raw %d %d %g %g %g", i, channel, stamp, level, peak);
    log.push_back(b);
  }
  bool isRawData() override { return rawData; }
  void onChannelsChanged(int32_t i) override { log.push_back("channels " + std::to_string(i)); }
  void onGroupsChanged() override { log.push_back("groups"); }
  void line(const char* what, int32_t i, int32_t n, double stamp)
  {
    char b[96];
    std::snprintf(b, sizeof b, "%s %d %d %g", what, i, n, stamp);
    log.push_back(b);
  }
  std::vector<std::string> take() { return uiparamtest::takeLines(log); }

  bool rawData = false;
  std::vector<std::string> log;
};

// One meter packet as the collector sends it.
struct Meter
{
  uint32_t channel;
  uint32_t group;
  uint32_t band;
  double level;
  double peak;
  double time = 0.5;
};

// The clock the listeners of these tests read, in nanoseconds.
inline uint64_t& meterNowNs()
{
  static uint64_t now = 0;
  return now;
}
inline uint64_t meterClock()
{
  return meterNowNs();
}

class AnalysisWorld : public uiparamtest::UIParamWorld
{
protected:
  void SetUp() override
  {
    UIParamWorld::SetUp();
    registerAnalysisTypes();
  }

  // An object made as the loader makes it: attributes, init, its UI
  // parameter children (name, bridge), then initChilds, whose first report
  // line goes to failure when asked for.
  zan::CObject* makeWithParams(zan::CObject* parent, const char* type, const char* name, const Attrs& attrs,
                               const std::vector<std::pair<const char*, const char*>>& params,
                               std::string* failure = nullptr)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    std::string report = firstLine(made->init());
    if (report.empty())
      report = firstLine(made->initAttrs());
    for (const auto& p : params)
      if (report.empty())
        uiParam(made, p.first, {{"bridge", p.second}, {"element", "0"}});
    if (report.empty())
      report = firstLine(made->initChilds());
    if (failure)
      *failure = report;
    else
      EXPECT_EQ(report, "") << type;
    return made;
  }

  // The host rate as the base's "update-sample-rate" brings it.
  void sendSampleRate(double rate)
  {
    zan::CWriteSeqBuffer m;
    message(m, "update-sample-rate", {uint32_t(++rateSerial)});
    f64(m, rate);
    EXPECT_EQ(deliver(editor.client, m), "");
  }

  EventCounter* counter(zan::CObject* sender, const char* event)
  {
    auto* made = static_cast<EventCounter*>(add(editor.top, (std::string("count-") + event).c_str(), "test:event-counter"));
    made->listenObject(sender->getFullName(), event, "seen");
    return made;
  }

  // The editor's exchange ("ui.viz-exchange"), group selector ("ui.groups",
  // group 0) and palette, as listeners and views find them.
  void makeMeterWorld()
  {
    Attrs attrs = exchangeAttrs();
    exchange = makeExchange(editor.top, attrs);
    selector = makeIn(editor.top, "groups", "ui:param-group-selector", {{"group-index", "0"}});
    makeIn(editor.top, "palette", "ui:dynamic-palette", {}); // what views find at "ui.palette"
    meterNowNs() = 0;
  }

  // An owner with one listener child per entry of listeners, made as the
  // loader makes them; the first report line of the owner's initChilds goes
  // to failure when asked for.
  RecordingOwner* meterOwner(const Attrs& ownerAttrs, const std::vector<Attrs>& listeners, std::string* failure = nullptr,
                             const char* type = "test:meter-owner")
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(editor.top->addChild(made, type, "meter", false)), "");
    for (const auto& a : ownerAttrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    for (size_t i = 0; i < listeners.size(); ++i) {
      auto* listener = dynamic_cast<zan::CLevelMeterListener*>(
          makeIn(made, ("listener" + std::to_string(i)).c_str(), "test:level-meter-listener", listeners[i]));
      if (listener)
        listener->clock = &meterClock;
    }
    const std::string report = firstLine(made->initChilds());
    if (failure)
      *failure = report;
    else
      EXPECT_EQ(report, "");
    return dynamic_cast<RecordingOwner*>(made);
  }


  static Attrs listenerAttrs(const char* viz = "meter", const Attrs& more = {})
  {
    Attrs a = {{"group-selector", "ui.groups"}, {"viz-name", viz}};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

  // Sends the packets of one source as a "viz-data" message due now.
  void sendMeters(const std::vector<Meter>& list, const char* name = "meter")
  {
    zan::CWriteSeqBuffer w;
    str(w, "viz-data");
    f64(w, 1e6);
    u32(w, uint32_t(list.size()));
    str(w, name);
    for (const Meter& m : list) {
      zan::CAudioVizDataMeter p;
      p.channel = m.channel;
      p.group = m.group;
      p.band = m.band;
      p.value1 = m.level;
      p.value2 = m.peak;
      p.time = m.time;
      zan::CWriteSeqBuffer scratch;
      EXPECT_EQ(firstLine(p.writeRecord(w, scratch)), "");
    }
    u32(w, 0);
    EXPECT_EQ(deliver(editor.client, w), "");
  }

  zan::CVizExchange* exchange = nullptr;
  zan::CObject* selector = nullptr;
  int32_t rateSerial = 1000;
};

} // namespace analysistest
