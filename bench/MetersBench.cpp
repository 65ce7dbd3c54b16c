// The analysis displays' data paths. Spectrum data sets: packing 2049
// magnitudes (an FFT of 4096) into 12-bit codes and decoding them back into
// a packet, each against a plain loop doing the same transcendental per
// value into an array of 16-bit codes (the floor of the work). Target:
// under 20 us each.
// Meter intake: one frame's meter packets of 16 channels x 32 bands handed
// to the listener of a level meter (combination, sums, export of the
// channel values to a value list). MeterIntake/0 is the meter as data
// makes it by default ("accept-single-band" absent: band 0 only, the other
// 496 packets dropped); MeterIntake/1 takes every band, so every packet
// combines and exports. MeterIntakeBareOwner is the listener alone under
// an owner that does nothing with the reports. Each round takes the next of
// kFrames frames whose values all differ from the frame before, as a
// running meter's do, so that no text stays as it was. Target: under 20 us.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/LevelMeterBase.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Lists/ValueList.h"
#include "bench/BenchObjects.h"
#include "product/TypeTables.h"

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

constexpr int kChannels = 16;
constexpr int kBands = 32;
constexpr int kFrames = 4;

// An owner that takes the reports and does nothing with them.
struct BareOwner : zan::CObject, zan::CLevelMeterListenerOwner
{
  static zan::CObject* createObject() { return createInPool<BareOwner>(); }
  zan::CError* initChilds() override
  {
    if (zan::CError* e = zan::CObject::initChilds())
      return e;
    return initListeners(this);
  }
};

// The editor's exchange, group selector, palette and out value list, and
// three owners with one listener each: a meter taking band 0, a meter
// taking every band, a bare owner.
struct MeterWorld
{
  MeterWorld()
  {
    static const zan::CCreatorEntry own[] = {
        {"bench:level-meter", &zan::CLevelMeterBase::createObject, &zan::CLevelMeterBase::initObjectClass},
        {"bench:level-meter-listener", &zan::CLevelMeterListener::createObject,
         &zan::CLevelMeterListener::initObjectClass},
        {"bench:bare-owner", &BareOwner::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, own);
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      zanbench::must(zan::CCreatorRegistry::registerCreators(table));
    zan::CObject* ui = zanbench::make(root, "core:object", "ui", {});
    zanbench::make(ui, "ui:viz-exchange", "viz-exchange", {});
    zanbench::make(ui, "ui:param-group-selector", "groups", {{"group-index", "0"}});
    zanbench::make(ui, "ui:window-shared-data", "window-shared-data", {});
    zanbench::make(ui, "ui:dynamic-palette", "palette", {});
    zanbench::make(ui, "ui:value-list-manual", "out", {});
    const std::vector<std::pair<std::string, std::string>> meter = {
        {"is-root-view", "1"},       {"group-selector", "ui.groups"}, {"combo-mode", "rms"},
        {"combo-mode-peak", "max"},  {"out-format", "%.1f"},          {"out-value-list", "ui.out"}};
    singleBand = owner(ui, "bench:level-meter", "single-band", meter);
    auto everyBand = meter;
    everyBand.push_back({"accept-single-band", "-1"});
    allBands = owner(ui, "bench:level-meter", "all-bands", everyBand);
    bare = owner(ui, "bench:bare-owner", "bare", {{"combo-mode", "rms"}, {"combo-mode-peak", "max"}});
    for (int f = 0; f < kFrames; ++f)
      for (int c = 0; c < kChannels; ++c)
        for (int b = 0; b < kBands; ++b) {
          auto* p = new zan::CAudioVizDataMeter;
          p->channel = uint32_t(c);
          p->band = uint32_t(b);
          p->value1 = 0.01 + 0.9 * double((c * 7 + b * 3 + f * 5) % 17) / 17.0;
          p->value2 = p->value1 * 1.2;
          p->time = 1.0 + f;
          frames[f].push_back(p);
        }
  }

  zan::CLevelMeterListener* owner(zan::CObject* ui, const char* type, const char* name,
                                  const std::vector<std::pair<std::string, std::string>>& attrs)
  {
    zan::CObject* made = nullptr;
    zanbench::must(ui->addChild(made, type, name, false));
    for (const auto& a : attrs)
      zanbench::must(made->setAttribute(a.first.c_str(), a.second.c_str(), false));
    zanbench::must(made->init());
    zanbench::must(made->initAttrs());
    zan::CObject* listener = zanbench::make(made, "bench:level-meter-listener", "listener",
                                            {{"group-selector", "ui.groups"}, {"viz-name", "meter"}});
    zanbench::must(made->initChilds());
    return dynamic_cast<zan::CLevelMeterListener*>(listener);
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CLevelMeterListener* singleBand = nullptr;
  zan::CLevelMeterListener* allBands = nullptr;
  zan::CLevelMeterListener* bare = nullptr;
  std::vector<zan::CAudioVizDataMeter*> frames[kFrames];
};

MeterWorld& meterWorld()
{
  static MeterWorld* world = new MeterWorld;
  return *world;
}

void intake(benchmark::State& state, zan::CLevelMeterListener* listener)
{
  MeterWorld& world = meterWorld();
  const zan::CString name("meter");
  int frame = 0;
  for (auto _ : state) {
    for (const zan::CAudioVizDataMeter* p : world.frames[frame])
      listener->processVizData(name, *p);
    frame = (frame + 1) % kFrames;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.frames[0].size()));
}

void BM_MeterIntake(benchmark::State& state)
{
  intake(state, state.range(0) ? meterWorld().allBands : meterWorld().singleBand);
}

void BM_MeterIntakeBareOwner(benchmark::State& state)
{
  intake(state, meterWorld().bare);
}

} // namespace

BENCHMARK(BM_MeterIntake)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterIntakeBareOwner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumPackReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumUnpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumUnpackReference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
