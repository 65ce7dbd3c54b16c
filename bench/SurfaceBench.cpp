// The control surface's two hot paths with the product's shape of 64
// sliders (targets under 100 us each):
// syncFromParam64: the parameter change of all 64 slider values read into
// the points (display mapping, band states, sorted order), as the layer
// hands it over after a preset load;
// flushPointWrites64: 64 moved sliders written through the bridge, the
// interface client and the audio side's base as one run, with the change
// coming back to the points inside the call.
// Painting, the surface filling an 858 x 168 point editor at pixel scale 2
// (24 tiles) with the renderer's worker limit forced to 2, on a small image
// set shaped like the slider pieces:
// paintSliders64: prepare and draw of the 64 sliders over every tile
// (target under 1 ms);
// repaintOneSlider: one slider's value changes and its track is repainted,
// on the main thread alone and with two workers (target under 0.2 ms).
// Dragging, on the painted editor:
// dragStep16: one pointer movement dragging 16 selected sliders (the
// mouse-move dispatch and the drag step), then the update timer's write of
// the 16 values and their way back (target under 200 us).

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "bench/BenchObjects.h"
#include "tests/ui/window/FakeSurface.h"
#include "tests/ui/window/ShellRenderer.h"
#include "product/TypeTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

constexpr int32_t kSliders = 64;

struct NullPresenter : zan::CBitmapPresenter
{
  void present(const zan::CPresentedBitmap&, const zan::CPresentRect&, const zan::CPresentRect&) override {}
};

// One raw image of w x h with its origin at (ox, oy): white, alpha from
// the shape's coverage.
template <class F>
zan::CImage* shape(int32_t w, int32_t h, int32_t ox, int32_t oy, F coverage)
{
  auto* image = new zan::CImage;
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setScale(1.0);
  layer->width = w;
  layer->height = h;
  layer->offsetX = -ox;
  layer->offsetY = -oy;
  layer->bytesPerPixel = 4;
  layer->ownedPixels.setSize(size_t(w) * h * 4);
  uint8_t* p = layer->ownedPixels.data();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, p += 4) {
      const double a = std::max(0.0, std::min(1.0, coverage(x + 0.5, y + 0.5)));
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(a * 255.0));
    }
  return image;
}

// The slider pieces: knob, selected knob, pit ends and body, shadow.
zan::CImageSet* sliderImages()
{
  static zan::CImageSet* set = nullptr;
  if (set)
    return set;
  set = new zan::CImageSet;
  const auto disc = [](double r) { return [=](double x, double y) { return r + 0.5 - std::hypot(x - r, y - r); }; };
  const auto solid = [](double, double) { return 1.0; };
  must(set->setImage(100, shape(10, 10, 5, 5, disc(5))));
  must(set->setImage(101, shape(10, 10, 5, 5, disc(5))));
  must(set->setImage(102, shape(4, 4, 2, 2, disc(2))));
  must(set->setImage(103, shape(4, 400, 2, 0, solid)));
  must(set->setImage(104, shape(4, 4, 2, 2, disc(2))));
  must(set->setImage(105, shape(14, 14, 7, 6, disc(7))));
  return set;
}

// An instance with a base and the two slider parameters (count 1..64, 64
// times 0..1), an editor with its client, and a surface whose one layer
// binds them as the product's does.
struct SurfaceWorld
{
  // painted: the panel is an 858 x 168 editor at scale 2 with a renderer,
  // the surface fills it.
  explicit SurfaceWorld(bool painted = false) : loop(&clock)
  {
    zan::createLiveNotifierTable();
    static const zan::CCreatorEntry none[] = {{"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, none);
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      must(zan::CCreatorRegistry::registerCreators(table));
    make(shared, "audio:cvt-real", "real", {{"decimals", "2"}});
    zan::CObject* audio = make(shared, "core:object", "audio", {});
    zan::CObject* cvt = make(audio, "core:object", "paramcvt", {});
    make(cvt, "audio:cvt-enum", "enum-enable", {{"is-discrete", "true"}, {"is-boolean", "true"}, {"state-names", "Off;On"}});
    make(audio, "audio:param", "param-enable-viz",
         {{"element-size", "1"}, {"is-global", "true"}, {"min-values", "0"}, {"max-values", "1"}, {"def-values", "0"},
          {"is-single-group", "true"}, {"is-single-element", "true"}, {"converter", "shared::audio.paramcvt.enum-enable"}});
    zan::CObject* plugin = make(root, "core:object", "plugin", {});
    make(plugin, "audio:audio-env", "audio-env", {});
    collector = dynamic_cast<zan::CAudioParamCollector*>(
        make(plugin, "audio:param-collector", "param-collector", {{"env", "^audio-env"}}));
    make(plugin, "audio:viz-collector", "viz-collector", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}});
    make(plugin, "other:param-interface-base-connector-uni", "interface-base-connector", {});
    make(plugin, "audio:interface-base", "audio-interface",
         {{"base-connector", "^interface-base-connector"}, {"param-collector", "^param-collector"},
          {"undo-count-max", "32"}, {"viz-collector", "^viz-collector"}});
    std::string times;
    for (int32_t k = 0; k < kSliders; ++k)
      times += (k ? "," : "") + std::to_string(k / 128.0);
    describe("plugin.modMain.count", "1", "64", "64");
    describe("plugin.modMain.times", "0", "1", times.c_str());

    ui = make(root, "ui:ui-event-bridge", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    make(ui, "ui:global-settings", "global-settings", {});
    make(ui, "other:param-interface-client-connector-uni", "interface-client-connector",
         {{"base-connector", "plugin.interface-base-connector"}});
    client = dynamic_cast<zan::CAudioInterfaceClient*>(
        make(ui, "audio:interface-client", "interface-client", {{"client-connector", "^interface-client-connector"}}));
    make(ui, "ui:param-bridge", "count-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.count"}});
    make(ui, "ui:param-bridge", "times-bridge", {{"interface-client", "^interface-client"}, {"param", "plugin.modMain.times"}});
    pull();
    if (!painted) {
      panel = dynamic_cast<zan::CView*>(
          make(ui, "ui:view", "panel", {{"is-root-view", "1"}, {"width", "640"}, {"height", "200"}}));
      surface = dynamic_cast<zan::CControlSurface*>(make(
          panel, "ui:control-surface", "surface",
          {{"width", "640"}, {"height", "200"}, {"is-slider-mode", "true"}, {"interface-client", "ui.interface-client"}}));
    } else {
      panel = dynamic_cast<zan::CView*>(make(
          ui, "ui:view", "panel",
          {{"is-root-view", "1"}, {"width", "858"}, {"height", "168"}, {"window", "ui.panel.renderer"}}));
      zan::CViewAreaScale* record = panel->area()->scaleRecord();
      record->pixelScale = record->drawingScale = 2.0;
      record->invPixelScale = record->invDrawingScale = 0.5;
      panel->area()->setPixelScale(2.0, 2.0);
      // The knobs' colour swatch: one colour for every band.
      zan::CObject* swatch = nullptr;
      must(ui->addChild(swatch, "ui:color-swatch", "swatch", false));
      must(swatch->init());
      must(swatch->initAttrs());
      make(swatch, "content", "c0", {{"is-color", "1"}, {"index", "0"}, {"color", "CSSliderBar"}});
      must(swatch->initChilds());
      surface = dynamic_cast<zan::CControlSurface*>(
          make(panel, "ui:control-surface", "surface",
               {{"placement", "overlay"}, {"width", "858"}, {"height", "168"}, {"is-slider-mode", "true"},
                {"interface-client", "ui.interface-client"}, {"color-swatch", "ui.swatch"}}));
      surface->setImageSet(sliderImages());
      // The colours the sliders are painted with, as the product's palette
      // has them.
      auto* palette = static_cast<zan::CDynamicPalette*>(ui->findChild("palette"));
      for (const char* name : {"CSSliderBar", "CSSliderBar_Hover", "CSSliderBarPit", "Shadow"}) {
        colours.push_back(std::make_unique<zan::CColor>());
        colours.back()->setLinear(200, 190, 170);
        palette->registerColor(colours.back().get(), name, "");
      }
    }
    zan::CObject* layer = nullptr;
    must(surface->addChild(layer, "ui:control-surface-layer", "sliders", false));
    for (const char* flag : {"is-vertical", "is-fixed-x", "is-balanced", "is-editable"})
      must(layer->setAttribute(flag, "true", false));
    must(layer->init());
    must(layer->initAttrs());
    make(layer, "ui:ui-param", "ui-param-count", {{"bridge", "ui.count-bridge"}});
    make(layer, "ui:ui-param", "ui-param-y", {{"bridge", "ui.times-bridge"}});
    must(layer->initChilds());
    if (painted)
      openWindow();
  }

  // A renderer on a native view that takes the tiles without copying them,
  // two workers, the layout done and one first paint.
  void openWindow()
  {
    zan::setupRenditionStates();
    zan::createBrushCache();
    static const zan::CCreatorEntry table[] = {
        {"bench:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    must(zan::CCreatorRegistry::registerCreators(table));
    renderer = static_cast<zan::CWindowRenderer*>(make(panel, "bench:renderer", "renderer", {}));
    native.target = &sink;
    native.scale = 2.0;
    renderer->nativeView = &native;
    renderer->forcedRenderLimit = 2;
    must(panel->updateLayout());
    const zan::CLayoutRect& r = panel->area()->clipRect();
    panel->sectorMap()->resize(panel, r.width, r.height, 2.0);
    const zan::CSectorMap* map = panel->sectorMap();
    if (surface->sliderTracks.size() != size_t(kSliders) || map->rows() * map->columns() != 24) {
      std::fprintf(stderr, "the editor was not laid out as planned\n");
      std::abort();
    }
    paintArea(0, 0, 858, 168);
  }

  void paintArea(double x, double y, double w, double h)
  {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    list.findOrInsert("width")->value.setDouble(w);
    list.findOrInsert("height")->value.setDouble(h);
    must(renderer->onPaint(list));
  }

  ~SurfaceWorld()
  {
    if (renderer)
      renderer->nativeView = nullptr;
    zan::CObject::destroyObject(root);
    loop.runPending();
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::destroyLiveNotifierTable();
    if (renderer) {
      zan::destroyBrushCache();
      zan::teardownRenditionStates();
    }
  }

  void describe(const char* name, const char* lo, const char* hi, const char* defs)
  {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    zan::CAudioParamInfo& info = *infos.back();
    zan::CAudioParamLayout layout;
    info.setLayout(layout);
    info.addConverterName("shared::real");
    must(info.parseConverterNames());
    must(info.parseMinMaxValues(lo, hi));
    must(info.defaults().parseDefValues(defs, info));
    info.setNames(name, name, "");
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    collector->findParam(name)->setInfo(&info, nullptr, &context);
  }

  void pull() { must(client->getClientConnector()->pullBaseData()); }

  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  std::vector<std::unique_ptr<zan::CAudioParamInfo>> infos;
  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CObject* ui = nullptr;
  zan::CAudioParamCollector* collector = nullptr;
  zan::CAudioInterfaceClient* client = nullptr;
  zan::CView* panel = nullptr;
  zan::CControlSurface* surface = nullptr;
  zan::CWindowRenderer* renderer = nullptr;
  NullPresenter sink;
  windowtest::FakeSurface native;
  std::vector<std::unique_ptr<zan::CColor>> colours;
};

void syncFromParam64(benchmark::State& state)
{
  SurfaceWorld world;
  zan::CControlSurface* s = world.surface;
  zan::CUIParam* times = s->getLayer(0)->param(zan::CControlSurfaceStructs::kParamY);
  if (s->getLayer(0)->pointCount != kSliders)
    state.SkipWithError("the layer did not build 64 sliders");
  for (auto _ : state) {
    must(s->syncFromParam(0, times, 0, kSliders));
    world.loop.runPending(); // the read-out update it posted
  }
}

void flushPointWrites64(benchmark::State& state)
{
  SurfaceWorld world;
  zan::CControlSurface* s = world.surface;
  zan::CControlSurfaceStructs::CLayerData* layer = s->getLayer(0);
  double offset = 0.25;
  for (auto _ : state) {
    for (int32_t k = 0; k < kSliders; ++k) {
      layer->points[size_t(k)]->liveY = offset + k / 256.0;
      s->markPointForWrite(zan::CControlSurfaceStructs::CPointRef{0, k});
    }
    must(s->flushPointWrites());
    world.pull();
    world.loop.runPending();
    offset = 0.5 - offset;
  }
  state.counters["last y"] = layer->points[kSliders - 1]->baseY;
}

// Every tile dirty, without its background copy: the surface prepares once
// and its list is replayed into 24 tiles by the main thread and two workers.
void paintSliders64(benchmark::State& state)
{
  SurfaceWorld world(true);
  zan::CSectorMap* map = world.panel->sectorMap();
  for (auto _ : state) {
    for (int32_t r = 0; r < map->rows(); ++r)
      for (int32_t c = 0; c < map->columns(); ++c)
        map->tileAt(c, r)->staticList.clear();
    map->invalidateRect(zan::CLayoutRect{0, 0, 858 * 2.0, 168 * 2.0}, nullptr);
    world.paintArea(0, 0, 858, 168);
  }
  state.counters["records"] = double(world.surface->drawCount());
  state.counters["workers"] = world.renderer->lastPaintWorkers;
}

// Slider 20 moves: its point changes, the band states invalidate its
// track, and the paint of that rectangle rebuilds the list and draws the
// tiles it touches.
void repaintOneSlider(benchmark::State& state)
{
  SurfaceWorld world(true);
  // A few tiles: the main thread alone, as the renderer's limit allows.
  world.renderer->forcedRenderLimit = int32_t(state.range(0));
  zan::CControlSurface* s = world.surface;
  zan::CControlSurfaceStructs::CPointData* p = s->getLayer(0)->points[20].get();
  const zan::CLayoutRect& area = s->area()->totalRect();
  double y = 0.25;
  for (auto _ : state) {
    p->baseY = p->liveY = y;
    s->updateBandStates();
    const zan::CLayoutRect& t = s->sliderTracks[20].trackRect;
    world.paintArea((area.x + t.x) / 2.0, area.y / 2.0, t.width / 2.0, area.height / 2.0);
    y = 0.75 - y;
  }
}

// Sliders 0..15 selected and grabbed at slider 0; every step moves the
// pointer 6 px up or down.
void dragStep16(benchmark::State& state)
{
  SurfaceWorld world(true);
  zan::CControlSurface* s = world.surface;
  auto* shared = static_cast<zan::CWindowSharedData*>(world.ui->findChild("window-shared-data"));
  for (int32_t k = 0; k < 16; ++k)
    s->selectPoint(zan::CControlSurfaceStructs::CPointRef{0, k}, true);
  zan::CControlSurfaceStructs::CDisplayPoint knob;
  for (const auto& d : s->displayPoints)
    if (d.ref == zan::CControlSurfaceStructs::CPointRef{0, 0})
      knob = d;
  auto event = [&](const char* name, double y, bool held) {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(knob.x);
    list.findOrInsert("y")->value.setDouble(y);
    if (held) {
      list.findOrInsert("is-button-l")->value.setInt(1);
      list.findOrInsert("button")->value.setInt('L');
    }
    must(s->runEvent(zan::CString(name), list));
  };
  if (s->displayPoints.size() != size_t(kSliders) || knob.ref.point != 0)
    state.SkipWithError("slider 0 is not where it was planned");
  zan::CHIDInfo& pointer = shared->hidInfo;
  event("mouse-press", knob.y, false);
  const zan::CControlSurfaceStructs::CPointData* last = s->getLayer(0)->points[15].get();
  const double start = last->baseY;
  double reach = 0.0;
  double dy = 6.0;
  for (auto _ : state) {
    pointer.y = pointer.trackedY = pointer.trackedY + dy / 2.0;
    event("mouse-move", knob.y + dy, true);
    must(s->runEvent(zan::CString("update-timer")));
    world.pull();
    world.loop.runPending();
    reach = std::max(reach, std::fabs(last->baseY - start));
    dy = -dy;
  }
  state.counters["moved"] = double(s->draggedPoints.size());
  state.counters["slider 15 moved by"] = reach;
  event("mouse-release", knob.y, false);
}

} // namespace

BENCHMARK(syncFromParam64);
BENCHMARK(flushPointWrites64);
BENCHMARK(paintSliders64)->Unit(benchmark::kMicrosecond);
BENCHMARK(repaintOneSlider)->ArgName("workers")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragStep16)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
