// The analysis displays' data paths. Spectrum data sets: packing 2049
// magnitudes (an FFT of 4096) into 12-bit codes and decoding them back into
// a packet, each against a plain loop doing the same transcendental per
// value into an array of 16-bit codes (the floor of the work). Target:
// under 20 us each.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBins = 2049;

const zan::CAudioVizDataSpectrum& spectrumPacket()
{
  static zan::CAudioVizDataSpectrum packet = [] {
    zan::CAudioVizDataSpectrum p;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> level(-140.0, 6.0);
    for (int i = 0; i < kBins; ++i)
      p.values.add(std::pow(10.0, level(random) / 20.0));
    p.scalar1 = 48000.0;
    p.scalar2 = 4096;
    return p;
  }();
  return packet;
}

void BM_SpectrumPack(benchmark::State& state)
{
  const zan::CAudioVizDataSpectrum& packet = spectrumPacket();
  zan::CSpectrumData data;
  const zan::CString name("Snapshot");
  const zan::CString channel("L+R");
  for (auto _ : state) {
    data.fromVizData(packet, name, channel, true);
    benchmark::DoNotOptimize(data.packed.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBins);
}

void BM_SpectrumPackReference(benchmark::State& state)
{
  const zan::CAudioVizDataSpectrum& packet = spectrumPacket();
  std::vector<uint16_t> codes(kBins);
  for (auto _ : state) {
    for (int i = 0; i < kBins; ++i) {
      const double q = std::floor((8.685889638065035 * std::log(packet.values[i]) + 300.0) * 12.796875 + 0.5);
      codes[size_t(i)] = uint16_t(q < 0 ? 0 : (q > 4095 ? 4095 : q));
    }
    benchmark::DoNotOptimize(codes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBins);
}

void BM_SpectrumUnpack(benchmark::State& state)
{
  zan::CSpectrumData data;
  data.fromVizData(spectrumPacket(), "Snapshot", "L+R", true);
  zan::CAudioVizDataSpectrum packet;
  zan::CString name;
  zan::CString channel;
  for (auto _ : state) {
    data.toVizData(packet, name, channel);
    benchmark::DoNotOptimize(packet.values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBins);
}

void BM_SpectrumUnpackReference(benchmark::State& state)
{
  std::vector<uint16_t> codes(kBins);
  for (int i = 0; i < kBins; ++i)
    codes[size_t(i)] = uint16_t((i * 37) % 4096);
  std::vector<double> values(kBins);
  const double step = 320.0 / 4095.0;
  for (auto _ : state) {
    for (int i = 0; i < kBins; ++i)
      values[size_t(i)] = std::exp((codes[size_t(i)] * step - 300.0) * 0.11512925464970229);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBins);
}

} // namespace

BENCHMARK(BM_SpectrumPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumPackReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumUnpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumUnpackReference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
