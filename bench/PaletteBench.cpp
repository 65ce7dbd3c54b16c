// The product palette, loaded alone from the compiled editor definition
// with the embedded palette defaults in a local store of its own:
// - getColor over every colour and hover name (target under 100 ns), beside
//   the reference: a plain lookup of the same names in a map of the same
//   kind, which is where getColor starts;
// - the palette's start from the embedded cache: the palette and its 270
//   colours made, the cache read, the embedded blob applied with nothing
//   computed (target under 5 ms);
// - one apply with every colour computed (reported).

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Platform/UserFolders.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "bench/BenchObjects.h"
#include "tools/palette/PaletteSubtree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zan {
extern const CResourceRow gPaletteBenchResources[];
}

namespace {

const char kSubtree[] = "ProductPalette.xml";

class World
{
public:
  World()
  {
    char pattern[] = "/tmp/zan_palette_bench_XXXXXX";
    if (!mkdtemp(pattern))
      std::abort();
    mFolder = pattern;
    setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    std::vector<uint8_t> subtree;
    std::string error;
    if (!zanpalette::extractPalette(ZAN_USER_INTERFACE, subtree, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    mResource = new zanpalette::CMemoryResource(kSubtree, subtree);
    zan::registerResourceTable(zan::gPaletteBenchResources);
    zan::createLiveNotifierTable();
    zan::createAppDataStores("Zandmer", "Audio Plug-Ins", "Brindlehall Plus");
    static const zan::CCreatorEntry none[] = {{"", nullptr, nullptr}};
    zanbench::openObjectWorld(mShared, mRoot, none);
    zanpalette::registerPaletteTypes();
    zan::gAppDataLocal->readData("uicolor-palette", mBlob, zan::kAppDataRawId, false);
  }

  // A palette started as the editor starts it: made (its init reads the
  // cache) and given the stored blob.
  zan::CDynamicPalette* start()
  {
    zan::CObject* holder = zanbench::make(mRoot, "content", "holder", {});
    zanbench::must(holder->loadXMLData(kSubtree, false));
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(holder->findObject(".ui.palette"));
    zanbench::must(palette->applyBlob(mBlob.data(), int32_t(mBlob.size())));
    return palette;
  }

  // At exit: the stores write what they hold before their folder goes.
  ~World()
  {
    zan::destroyAppDataStores();
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  void stop(zan::CDynamicPalette* palette) { zan::CObject::destroyObject(palette->parent->parent); }

  const zan::CByteBuffer& blob() const { return mBlob; }

private:
  std::filesystem::path mFolder;
  zanpalette::CMemoryResource* mResource = nullptr;
  zan::CObject* mShared = nullptr;
  zan::CObject* mRoot = nullptr;
  zan::CByteBuffer mBlob;
};

World& world()
{
  static World w;
  return w;
}

void collectNames(zan::CObject* object, std::vector<zan::CString>& names, std::vector<zan::CDynamicColor*>& colors)
{
  for (zan::CObject* child : object->children) {
    if (auto* color = dynamic_cast<zan::CDynamicColor*>(child)) {
      names.push_back(color->ownName());
      names.push_back(color->hoverName());
      colors.push_back(color);
    }
    collectNames(child, names, colors);
  }
}

void BM_GetColor(benchmark::State& state)
{
  zan::CDynamicPalette* palette = world().start();
  std::vector<zan::CString> names;
  std::vector<zan::CDynamicColor*> colors;
  collectNames(palette, names, colors);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(palette->getColor(names[i], 0.0));
    i = i + 1 == names.size() ? 0 : i + 1;
  }
  state.counters["names"] = double(names.size());
  world().stop(palette);
}

void BM_MapLookupReference(benchmark::State& state)
{
  zan::CDynamicPalette* palette = world().start();
  std::vector<zan::CString> names;
  std::vector<zan::CDynamicColor*> colors;
  collectNames(palette, names, colors);
  zan::CMap<zan::CString, const zan::CColor*> map;
  for (const zan::CString& name : names)
    map.findOrAdd(name)->value = palette->getColor(name, 0.0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[i]));
    i = i + 1 == names.size() ? 0 : i + 1;
  }
  world().stop(palette);
}

void BM_StartFromEmbeddedCache(benchmark::State& state)
{
  for (auto _ : state) {
    zan::CDynamicPalette* palette = world().start();
    if (palette->isCacheDirty()) {
      state.SkipWithError("the start computed a colour");
      break;
    }
    state.PauseTiming();
    world().stop(palette);
    state.ResumeTiming();
  }
  state.SetLabel("target under 5 ms");
}

void BM_FullApply(benchmark::State& state)
{
  zan::CDynamicPalette* palette = world().start();
  std::vector<zan::CString> names;
  std::vector<zan::CDynamicColor*> colors;
  collectNames(palette, names, colors);
  const zan::CByteBuffer& blob = world().blob();
  for (auto _ : state) {
    state.PauseTiming();
    // Every record forgets its settings, so the apply computes all of them.
    for (zan::CDynamicColor* color : colors)
      if (zan::CDynamicColorData* data = color->data())
        data->reset(data->rampCount(), data->hoverRamp() != nullptr);
    state.ResumeTiming();
    zanbench::must(palette->applyBlob(blob.data(), int32_t(blob.size())));
  }
  state.counters["records"] = double(palette->colorDataCount());
  world().stop(palette);
}

BENCHMARK(BM_GetColor);
BENCHMARK(BM_MapLookupReference);
BENCHMARK(BM_StartFromEmbeddedCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullApply)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
