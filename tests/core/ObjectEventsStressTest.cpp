// Several threads raise one sender's event toward listeners below the
// main-thread bridge while the loop thread subscribes, destroys and makes
// listeners, raises the same event itself and runs the loop.

#include "tests/core/BridgeTestUtil.h"

#include "Sources/Core/Objects/ObjectTree.h"

#include <deque>
#include <string>
#include <thread>
#include <vector>

using zan::CAttrList;
using zan::CObject;
using zan::CString;
using zantest::firstLine;
using zantest::Probe;
using zantest::recorder;

namespace {

// With 300 rounds and a loop raise every third round, the expected total is 4 * 400 + 100 = 1700
// events for the stable listener.
constexpr int kWorkers = 4;
constexpr int kRaisesPerWorker = 400;
constexpr int kLoopRounds = 300;

using EventStress = zantest::BridgeWorld;

TEST_F(EventStress, WorkersPostToOneBridgeWhileListenersComeAndGo)
{
  Probe* stable = probe(ui, "stable");
  // Subscribes by name before the engine object exists.
  stable->listenObject("engine", "changed", "ping");
  CObject* engine = add(root, "engine");
  zan::CObjectTree* tree = root->tree;
  const CString sender("engine");
  const CString event("changed");

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      const std::string value = "w" + std::to_string(w);
      for (int i = 0; i < kRaisesPerWorker; ++i) {
        CAttrList params;
        params.findOrInsert("value")->value.setText(value.c_str());
        // Goes straight to the tree's dispatch from a non-loop thread, so these events are posted
        // to the bridge.
        EXPECT_EQ(firstLine(tree->dispatch(sender, event, params, false)), "");
      }
    });

  std::deque<CObject*> comers;
  int made = 0;
  int loopRaises = 0;
  for (int round = 0; round < kLoopRounds; ++round) {
    Probe* p = probe(ui, ("comer" + std::to_string(made++)).c_str());
    p->listenObject("engine", "changed", round % 2 ? "ping" : "poke");
    comers.push_back(p);
    // At most three comers stay alive: from the fourth round on, the oldest is destroyed, so
    // posted entries keep meeting listeners that are gone.
    if (comers.size() > 3) {
      CObject::destroyObject(comers.front());
      comers.pop_front();
    }
    // Rounds 0, 3, …, 297 raise on the loop thread, which gives 100 loop raises.
    if (round % 3 == 0) {
      EXPECT_EQ(raise(engine, "changed", "loop"), "");
      ++loopRaises;
    }
    loop.runPending();
  }
  for (std::thread& t : workers)
    t.join();

  // Every event reaches the stable listener exactly once, whatever came and went.
  const int expected = kWorkers * kRaisesPerWorker + loopRaises;
  int stableCalls = 0;
  int others = 0;
  // Each call drains the recorder and adds to the running counts, so the loop below can run in
  // short slices until everything has arrived.
  const auto done = [&] {
    for (const auto& c : recorder().take()) {
      if (c.listener == "ui.stable") {
        ++stableCalls;
        EXPECT_EQ(c.sender, "engine");
        EXPECT_EQ(c.eventName, "changed");
        EXPECT_TRUE(c.value == "loop" || (c.value.size() == 2 && c.value[0] == 'w')) << c.value;
      } else {
        ++others;
      }
      EXPECT_TRUE(pthread_equal(c.thread, pthread_self()));
    }
    return stableCalls >= expected;
  };
  for (int i = 0; i < 20000 && !done(); ++i)
    loop.runFor(1000000);
  EXPECT_EQ(stableCalls, expected);
  // Comers also received some events while they were alive.
  EXPECT_GT(others, 0);

  for (CObject* p : comers)
    CObject::destroyObject(p);
  CObject::destroyObject(stable);
  // With every listener destroyed, the tree keeps no sender registrations.
  EXPECT_EQ(tree->countSenders(), 0u);
}

} // namespace
