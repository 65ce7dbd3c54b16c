// The product's whole graph on the audio thread of the graph host: after the
// priming block, blocks of 1 to 512 samples while another thread sets the
// host parameters at random within their ranges, the audio thread applying
// the change queue before each sub-block. Nothing comes from the system, no
// mutex is waited on, nothing is written.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"
#include "tests/tools/ProductTestUtil.h"

#include <atomic>
#include <random>
#include <thread>

namespace zantest {
namespace {

using RealtimeProduct = ProductWorld;

TEST_F(RealtimeProduct, BlocksOfEveryLengthUnderHostParameterChanges)
{
  std::unique_ptr<zan::CGraphHost> host = makeHost(48000.0);
  ASSERT_TRUE(host);
  zan::CAudioExtParamList* list = host->extParams();
  ASSERT_EQ(list->count(), 13);

  // Lengths and input made before the probe starts.
  constexpr int kBlocks = 10000;
  std::vector<uint32_t> lengths(kBlocks);
  std::mt19937 random(4321);
  for (uint32_t& n : lengths)
    n = std::uniform_int_distribution<uint32_t>(1, 512)(random);
  Stereo input = silence(512);
  zan::CMokHash noise;
  noise.start(99);
  for (auto& channel : input)
    for (double& s : channel)
      s = double(int64_t(noise.step() >> 40) - (int64_t(1) << 23)) * 0x1p-26;
  Stereo output = silence(512);
  const double* in[2] = {input[0].data(), input[1].data()};
  double* out[2] = {output[0].data(), output[1].data()};
  double sum = 0.0;

  std::mt19937 values(1234);
  RealtimeProducer producer(1 << 22, [&](int i) {
    list->at(i % list->count())->setNormalized(std::uniform_real_distribution<double>(0.0, 1.0)(values));
    return true;
  });

  // The producer is running before the probe starts.
  ASSERT_TRUE(producer.stepUntilProduced(26, [&] { host->process(in, out, 64); }, "blocks before the probe"));
  const int producedBefore = producer.produced();
  RealtimeProbe probe;
  // On a busy machine the producer may lag: go on until it made a few
  // rounds of every parameter, within a bound.
  int blocks = 0;
  for (; blocks < kBlocks || (producer.produced() < producedBefore + 260 && blocks < 400000);
       ++blocks) {
    host->process(in, out, lengths[size_t(blocks) % lengths.size()]);
    sum += out[0][0] + out[1][0];
  }
  const RealtimeViolations seen = probe.stop();
  producer.stop();

  expectNoViolations(seen, "the product's graph under host parameter changes");
  EXPECT_GE(producer.produced(), producedBefore + 260) << "the changes kept coming";
  EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
} // namespace zantest
