#pragma once
// The analysis displays in the UI parameter world. The product's type
// tables name none of them, so this test binary registers its own type
// strings for them ("test:…") before the objects are made.

#include "Sources/Core/Objects/ObjectClass.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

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

  int32_t rateSerial = 1000;
};

} // namespace analysistest
