// Two threads rename one exporting instance at once, one through its
// instance name and one through its host track name: each name's listener
// runs under its own parameter's lock, so neither may wait for the other's
// parameter (ThreadSanitizer reports the inversion; without it the pair can
// hang, which the watchdog turns into a failure). The last names win.

#include "tests/audio/VizCollectorTestUtil.h"
#include "tests/other/SlotNamesTestUtil.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace zantest {
namespace {

using VizExportThreads = VizCollectorWorld;

void setText(zan::CAudioParam* p, const std::string& value)
{
  zan::CAudioParamChangeContext context;
  p->setString(0, 0, zan::CString(value.c_str()), nullptr, nullptr, &context);
}

TEST_F(VizExportThreads, InstanceAndTrackNamesChangeTogether)
{
  zan::CAudioParam* slot = floatParam("plugin.modMain.export-slot", "0");
  zan::CAudioParam* instanceName =
      bound("plugin.modMain.instance-name", "", zan::kParamString, "shared::text", collector);
  zan::CAudioParam* trackName =
      bound("plugin.modMain.host-track-name", "", zan::kParamString, "shared::text", collector);
  zan::CAudioVizCollector* viz = makeViz({{"env", "^audio-env"},
                                          {"param-collector", "^param-collector"},
                                          {"export-slot-param", "plugin.modMain.export-slot"}});
  ASSERT_NE(viz, nullptr);
  ASSERT_TRUE(viz->isExporting());
  slot->setValue(0, nullptr, nullptr, 1);

  constexpr int kRounds = 3000;
  std::atomic<int> finished{0};
  // A deadlocked pair can be neither joined nor cancelled: report and end.
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < 2) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "the renaming threads hang: lock-order deadlock\n");
        std::_Exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::thread instance([&] {
    for (int i = 0; i < kRounds; ++i)
      setText(instanceName, i + 1 == kRounds ? std::string("Last") : "I" + std::to_string(i));
    finished.fetch_add(1);
  });
  std::thread track([&] {
    for (int i = 0; i < kRounds; ++i)
      setText(trackName, "T" + std::to_string(i));
    finished.fetch_add(1);
  });
  instance.join();
  track.join();
  watchdog.join();

  zan::CWriteSeqBuffer w;
  ASSERT_EQ(firstLine(viz->writeExportSlotNames(w)), "");
  const std::vector<std::pair<uint32_t, std::string>> names = readSlotNames(w);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], (std::pair<uint32_t, std::string>{0, "1: Last ()`opt1=0`opt2=0"}));

  // Without the instance name, the last track name shows.
  setText(instanceName, "");
  zan::CWriteSeqBuffer again;
  ASSERT_EQ(firstLine(viz->writeExportSlotNames(again)), "");
  EXPECT_EQ(readSlotNames(again)[0].second, "1: T" + std::to_string(kRounds - 1) + " ()`opt1=0`opt2=0");
}

} // namespace
} // namespace zantest
