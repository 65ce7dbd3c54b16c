#pragma once
// The event world with a main loop on the test thread and a "ui" object of
// type "ui:ui-event-bridge" below the root, made after the loop. Built with
// virtualClock set, the loop runs on `clock` and never waits in real time.

#include "tests/core/EventTestUtil.h"

#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/StdEventBridge.h"

namespace zantest {

class BridgeWorld : public EventWorld
{
protected:
  explicit BridgeWorld(bool virtualClock = false) : loop(virtualClock ? &clock : nullptr) {}

  void SetUp() override
  {
    EventWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:ui-event-bridge", &zan::CStdEventBridge::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    ui = static_cast<zan::CStdEventBridge*>(add(root, "ui", "ui:ui-event-bridge"));
  }

  void TearDown() override
  {
    loop.runPending();
    EventWorld::TearDown();
  }

  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  zan::CStdEventBridge* ui = nullptr;
};

} // namespace zantest
