// An audio thread feeds blocks and posts numbered packets while the loop
// thread requests the queues and switches a second source on and off:
// below the 1024 cap no packet is lost and none comes twice.

#include "tests/audio/VizCollectorTestUtil.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zantest {
namespace {

using VizCollectorThreads = VizCollectorWorld;

TEST_F(VizCollectorThreads, RequestsTakeEveryPacketOnce)
{
  zan::CAudioVizCollector* viz = makeViz();
  ASSERT_NE(viz, nullptr);
  zan::CAudioVizCollector::CSource* counted = listened(viz, "counted");
  zan::CAudioVizCollector::CSource* toggled = viz->getSource("toggled");

  constexpr int kPackets = 60000;
  // Stays well below the cap, so nothing may be dropped.
  constexpr int kMaxOutstanding = 900;
  std::atomic<int> delivered{0};
  std::thread audio([&] {
    int next = 0;
    while (next < kPackets) {
      feed(viz);
      for (int k = 0; k < 8 && next < kPackets; ++k) {
        if (next - delivered.load(std::memory_order_acquire) >= kMaxOutstanding)
          break;
        post(viz, counted, next++);
        post(viz, toggled, -1);
      }
      std::this_thread::yield();
    }
  });

  std::vector<double> seen;
  seen.reserve(kPackets);
  bool onlyCounted = true;
  // A deadline, not a count of rounds: on a shared core this loop can spin
  // millions of times while the audio thread waits for its turn.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int round = 0; int(seen.size()) < kPackets && std::chrono::steady_clock::now() < deadline; ++round) {
    if (round % 3 == 0)
      viz->enableSource(toggled);
    else if (round % 3 == 1)
      viz->disableSource(toggled);
    const VizReply reply = request(viz);
    EXPECT_TRUE(reply.complete);
    for (const SeenPacket& p : reply.packets) {
      if (p.source == "counted")
        seen.push_back(p.number);
      else
        onlyCounted = onlyCounted && p.source == "toggled" && p.number == -1;
    }
    delivered.store(int(seen.size()), std::memory_order_release);
    std::this_thread::yield();
  }
  // A lost packet would leave the audio thread waiting for room.
  delivered.store(kPackets + kMaxOutstanding, std::memory_order_release);
  audio.join();

  EXPECT_TRUE(onlyCounted);
  ASSERT_EQ(seen.size(), size_t(kPackets));
  for (int i = 0; i < kPackets; ++i)
    ASSERT_EQ(seen[i], double(i)) << "packet " << i;
}

} // namespace
} // namespace zantest
