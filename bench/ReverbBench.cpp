// The reverberation module alone with the product's default parameters (24
// operators, 48 lines), stereo, 48 kHz, blocks of 256, flush-to-zero set,
// beside a plain reference: the same 48 damped feedback lines as contiguous
// rings with one modulo index each, no taps that move, no chunking. The
// module runs again with 40 operators (the heaviest factory program's), in
// blocks of 32, at 96 and 192 kHz (its share of the growth of the cost with
// the rate, timed alone), and with its lines in narrower vectors than the
// processor allows. Where the cost grows faster than the rate, the rings may
// be what grows: the module runs again at 48 and 192 kHz with its rings sized
// for the tops of the pre-delay, space and width ranges (as in the product),
// and with lengths short enough (2 ms) that every ring stays in the caches.
// The counter "audio_s_per_cpu_s" is the real-time factor; its inverse is the
// CPU time per audio second.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Audio/Processes/ModBrReverb.h"
#include "bench/RealTimeFactor.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

// The product's defaults in the module's units.
constexpr double kDefaults[zan::CModBrReverb::kSlotCount] = {
    24.0,                      // op-count
    0.50118723362727224,       // vol-ramp, -6 dB
    3.0,                       // delay-ramp
    2.25,                      // len-ramp
    20.0,                      // damp-lo
    7000.0,                    // damp-hi
    0.05,                      // pre-delay
    0.07,                      // space
    3.0,                       // time
    0.75,                      // width
    0.31622776601683794,       // cross-gain, -10 dB
    0.0,                       // ramp-type
    1.0,                       // makeup-gain
};

class BenchReverb : public zan::CModBrReverb
{
public:
  enum Rings
  {
    kRingsForValues,
    kRingsForRanges,
    kShortRings
  };

  BenchReverb(double operators, int64_t bits, int64_t rings) : rings(rings)
  {
    std::copy(kDefaults, kDefaults + kSlotCount, values);
    values[kOpCount] = operators;
    if (rings == kShortRings) {
      values[kPreDelay] = values[kSpace] = 0.002;
      values[kDelayRamp] = values[kLenRamp] = 1.1;
    }
    mWideVectors = bits > 128;
    mVectors512 = bits > 256;
  }
  void bindParams() override
  {
    for (int i = 0; i < kSlotCount; ++i) {
      zan::CAudioParamLayout layout;
      storages[i].setLayout(layout);
      storages[i].setBaseValues(&values[i], 1, nullptr);
      mValues[i] = &storages[i];
      mRangeTop[i] = values[i];
    }
    if (rings == kRingsForRanges) {
      mRangeTop[kPreDelay] = 0.15;
      mRangeTop[kSpace] = 0.15;
      mRangeTop[kWidth] = 1.0;
    }
  }
  const int64_t rings;
  double values[kSlotCount];
  zan::CAudioParamStorage storages[kSlotCount];
};

// Reads the module's output as the wrapper reads the output process.
class Reader : public zan::CAudioProcessBase
{
};

void setFlushToZero()
{
  _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ and DAZ
}

// 187 blocks of two sines, made once, so the input costs a copy.
constexpr uint32_t kSourceBlocks = 187;

const double* sourceTable(uint32_t channel)
{
  static std::vector<double> tables[2];
  if (tables[0].empty())
    for (uint32_t c = 0; c < 2; ++c)
      for (uint32_t i = 0; i < kSourceBlocks * kBlock; ++i)
        tables[c].push_back(std::sin(double(i) * (0.01 + 0.003 * c)) * 0.25);
  return tables[channel].data();
}

// Block `block` of n samples (n at most kBlock).
void fill(double* b, uint32_t channel, uint64_t block, uint32_t n = kBlock)
{
  std::memcpy(b, sourceTable(channel) + (block % (kSourceBlocks * kBlock / n)) * n, n * sizeof(double));
}

// Arguments: the rate in Hz, the operators, the block, the widest vectors in
// bits the lines may run in (the processor may allow fewer) and the rings
// (BenchReverb::Rings).
void BM_ReverbModule(benchmark::State& state)
{
  const double rate = double(state.range(0));
  const uint32_t block = uint32_t(state.range(2));
  setFlushToZero();
  zan::CAudioBufferPoolSet poolSet;
  zan::CAudioBufferPool* pool = poolSet.getPool(0);
  auto reverb = std::make_unique<BenchReverb>(double(state.range(1)), state.range(3), state.range(4));
  reverb->configure("rev", nullptr, nullptr, 0, false, 0, pool);
  reverb->bindParams();
  Reader reader;
  reader.configure("reader", nullptr, nullptr, 0, false, 0, pool);
  reverb->linkOutput(&reader, 0, 0);
  zan::CAudioProcessLink* in = reverb->addInputLink(0, 0);
  const zan::CAudioChannelRecord layout[2] = {{0, 0, 0, nullptr}, {1, 0, 0, nullptr}};
  in->setLayout(layout, 2, rate);
  uint64_t blocks = 0;
  double sum = 0;
  auto run = [&] {
    for (uint32_t c = 0; c < 2; ++c) {
      double* b = static_cast<double*>(pool->alloc(int32_t(block * sizeof(double))));
      fill(b, c, blocks, block);
      in->record(c).buffer = b;
    }
    in->blockLength = block;
    reverb->process();
    if (reader.collectInputs()) {
      sum += reader.inputLane(0, 0)[block - 1] + reader.inputLane(0, 1)[block - 1];
      reader.releaseInputs();
    }
    ++blocks;
  };
  // Two seconds first, so every ring is in place and the tail is dense.
  for (int i = 0; i < int(2 * rate / block); ++i)
    run();
  const double start = zan::bench::threadCpuSeconds();
  for (auto _ : state)
    run();
  const double cpuSeconds = zan::bench::threadCpuSeconds() - start;
  benchmark::DoNotOptimize(sum);
  zan::bench::setRealTimeFactor(state, double(state.iterations()) * block / rate, cpuSeconds);
  reverb->disconnect();
}

// The reference: the same line count, loop lengths near the module's, one
// contiguous ring per line.
void BM_PlainLines(benchmark::State& state)
{
  setFlushToZero();
  constexpr int kLines = 48;
  struct Line
  {
    std::vector<double> ring;
    uint32_t at = 0;
    uint32_t tap = 0;
    double gain = 0.8, aHi = 0.6, aLo = 0.003, lp1 = 0, lp2 = 0, out = 0.1;
  };
  std::vector<Line> lines(kLines);
  for (int j = 0; j < kLines; ++j) {
    lines[size_t(j)].ring.assign(size_t(3360 + 160 * j), 0.0);
    lines[size_t(j)].tap = uint32_t(2400 + 100 * j);
  }
  std::vector<double> a(kBlock), b(kBlock), t(kBlock), out0(kBlock), out1(kBlock);
  uint64_t blocks = 0;
  double sum = 0;
  const double start = zan::bench::threadCpuSeconds();
  for (auto _ : state) {
    fill(a.data(), 0, blocks);
    fill(b.data(), 1, blocks);
    for (int j = 0; j < kLines; ++j) {
      Line& l = lines[size_t(j)];
      const double* in = j % 2 == 0 ? a.data() : b.data();
      const uint32_t size = uint32_t(l.ring.size());
      for (uint32_t i = 0; i < kBlock; ++i) {
        const double x = in[i] + l.gain * l.ring[l.at];
        l.lp1 = l.lp1 + l.aHi * (x - l.lp1);
        l.lp2 = l.lp2 + l.aLo * (l.lp1 - l.lp2);
        l.ring[l.at] = l.lp1 - l.lp2;
        uint32_t r = l.at + size - l.tap;
        if (r >= size)
          r -= size;
        t[i] = l.ring[r];
        if (++l.at == size)
          l.at = 0;
      }
      double* out = j % 2 == 0 ? out0.data() : out1.data();
      for (uint32_t i = 0; i < kBlock; ++i)
        out[i] = (j < 2 ? 0.0 : out[i]) + l.out * t[i];
    }
    sum += out0[kBlock - 1] + out1[kBlock - 1];
    ++blocks;
  }
  const double cpuSeconds = zan::bench::threadCpuSeconds() - start;
  benchmark::DoNotOptimize(sum);
  zan::bench::setRealTimeFactor(state, double(state.iterations()) * kBlock / kRate, cpuSeconds);
}

} // namespace

BENCHMARK(BM_ReverbModule)
    ->Args({48000, 24, 256, 512, 0})
    ->Args({48000, 24, 32, 512, 0})
    ->Args({48000, 40, 256, 512, 0})
    ->Args({48000, 40, 32, 512, 0})
    ->Args({96000, 24, 256, 512, 0})
    ->Args({192000, 24, 256, 512, 0})
    ->Args({48000, 24, 256, 256, 0})
    ->Args({48000, 40, 256, 256, 0})
    ->Args({48000, 24, 256, 128, 0})
    ->ArgNames({"rate", "operators", "block", "vectors", "rings"});
BENCHMARK(BM_ReverbModule)
    ->ArgsProduct({{48000, 192000}, {24}, {256}, {512}, {BenchReverb::kRingsForRanges, BenchReverb::kShortRings}})
    ->ArgNames({"rate", "operators", "block", "vectors", "rings"});
BENCHMARK(BM_PlainLines);
BENCHMARK_MAIN();
