// A chain of 8 pass-through processes, stereo, blocks of 256 samples, run by
// the block contract (collect, prepare if needed, publish, release), beside
// the same samples copied through 8 buffers. A pass-through hands its input
// block on with one more reference instead of copying it, so the chain should
// cost less per block than the copy.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcessBase.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBlock = 256;
constexpr uint32_t kChannels = 2;
constexpr int kStages = 8;

class PassLeaf : public zan::CAudioProcessBase
{
public:
  void prepare() override
  {
    if (!isLayoutChanged())
      return;
    zan::CAudioChannelRecord records[zan::CAudioProcessPort::kMaxLanes];
    for (uint32_t k = 0; k < port(0).laneCount; ++k)
      records[k] = port(0).slots[k].record;
    setOutputLayout(records, port(0).laneCount, getSampleRate());
  }

  void process() override
  {
    if (!collectInputs())
      return;
    for (uint32_t k = 0; k < outputChannelCount(); ++k)
      setOutputBuffer(k, port(0).laneSources[k]->buffer, false);
    publishOutputs();
    releaseInputs();
  }
};

void fill(double* b, uint32_t channel)
{
  for (uint32_t i = 0; i < kBlock; ++i)
    b[i] = double(channel) + double(i) * 1e-3;
}

void BM_GraphChain(benchmark::State& state)
{
  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = poolSet.getPool(0);
  std::vector<std::unique_ptr<PassLeaf>> chain;
  for (int i = 0; i <= kStages; ++i) { // the last one reads, as the wrapper reads the output process
    chain.emplace_back(new PassLeaf);
    chain.back()->configure("chain", nullptr, nullptr, 0, false, 0, pool);
    if (i > 0)
      chain[size_t(i - 1)]->linkOutput(chain.back().get(), 0, 0);
  }
  zan::CAudioProcessLink* in = chain[0]->addInputLink(0, 0);
  const zan::CAudioChannelRecord layout[kChannels] = {{0, 0, 0, nullptr}, {1, 0, 0, nullptr}};
  in->setLayout(layout, kChannels, 48000.0);
  PassLeaf* reader = chain.back().get();
  double sum = 0;
  for (auto _ : state) {
    for (uint32_t c = 0; c < kChannels; ++c) {
      double* b = static_cast<double*>(pool->alloc(kBlock * sizeof(double)));
      fill(b, c);
      in->record(c).buffer = b;
    }
    in->blockLength = kBlock;
    for (int i = 0; i < kStages; ++i)
      chain[size_t(i)]->process();
    if (reader->collectInputs()) {
      for (uint32_t c = 0; c < kChannels; ++c)
        sum += reader->inputLane(0, int32_t(c))[kBlock - 1];
      reader->releaseInputs();
    }
  }
  benchmark::DoNotOptimize(sum);
  for (auto& p : chain)
    p->disconnect();
}

void BM_CopyThroughBuffers(benchmark::State& state)
{
  std::vector<double> buffers[kStages + 1][kChannels];
  for (auto& stage : buffers)
    for (auto& b : stage)
      b.resize(kBlock);
  double sum = 0;
  for (auto _ : state) {
    for (uint32_t c = 0; c < kChannels; ++c)
      fill(buffers[0][c].data(), c);
    for (int s = 1; s <= kStages; ++s)
      for (uint32_t c = 0; c < kChannels; ++c)
        std::memcpy(buffers[s][c].data(), buffers[s - 1][c].data(), kBlock * sizeof(double));
    benchmark::ClobberMemory();
    for (uint32_t c = 0; c < kChannels; ++c)
      sum += buffers[kStages][c][kBlock - 1];
  }
  benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(BM_GraphChain);
BENCHMARK(BM_CopyThroughBuffers);
BENCHMARK_MAIN();
