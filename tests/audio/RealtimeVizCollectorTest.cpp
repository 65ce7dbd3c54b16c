// The visualisation collector on the audio thread: once the pool holds
// what a full own queue needs, fed blocks without a switch and a few posted
// packets per block take nothing from the system, wait on no mutex and do
// no I/O, while another thread keeps requesting the queues.

#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"
#include "tests/audio/VizCollectorTestUtil.h"

#include <atomic>
#include <thread>
#include <vector>

namespace zantest {
namespace {

using RealtimeVizCollector = VizCollectorWorld;

TEST_F(RealtimeVizCollector, FedBlocksAndPostsWhileRequestsRun)
{
  zan::CAudioVizCollector* viz = makeViz();
  ASSERT_NE(viz, nullptr);
  zan::CAudioVizCollector::CSource* heard = listened(viz, "heard");
  zan::CAudioVizCollector::CSource* unheard = viz->getSource("unheard");
  // The pool gets what a full queue and its map need, twice over: a
  // request still writes the queue it took while the next one fills.
  for (int i = 0; i < zan::CAudioVizCollector::kMaxQueued + 8; ++i)
    post(viz, heard, i);
  request(viz);
  {
    std::vector<CountedMeter*> stock;
    for (int i = 0; i < 3 * zan::CAudioVizCollector::kMaxQueued; ++i)
      stock.push_back(new CountedMeter(i));
    for (CountedMeter* packet : stock)
      zan::CAudioVizData::release(packet);
  }

  RealtimeProducer requester(1 << 22, [&](int) {
    zan::CWriteSeqBuffer out;
    zan::CError::destroy(viz->writeVizData(out, 30.0));
    return true;
  });

  auto block = [&](int n) {
    feed(viz);
    for (int k = 0; k < 4; ++k)
      post(viz, k == 3 ? unheard : heard, n * 4 + k);
  };
  // The requests' own blocks share the pool: let both sides reach their
  // steady state before counting.
  for (int n = 0; n < 5000; ++n)
    block(n);
  // A loaded machine may starve the requester: keep feeding until it has
  // answered at least once while the probe watches.
  const int before = requester.produced();
  RealtimeProbe probe;
  for (int n = 0; n < 20000 || (requester.produced() == before && n < 20000000); ++n)
    block(n);
  const RealtimeViolations seen = probe.stop();
  requester.stop();

  expectNoViolations(seen, "fed blocks and posts of the visualisation collector");
  EXPECT_GT(requester.produced(), before);
}

} // namespace
} // namespace zantest
