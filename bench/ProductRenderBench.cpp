// The product's main window built from its real definition for an
// initialised effect on the headless window system, the whole editor
// (panels, 17 knobs, their shadows, the frequency-response area with its
// 16 sliders, rulers and band settings, the footer's selectors, the status
// line, and the header's checkboxes, A/B pair and two list selectors with
// their shadows): a full repaint at pixel scales 1 and 2 with the
// renderer's worker limit forced to 2 (targets 2 ms and 4 ms), in the
// default style and with the panels' overlays shown (the shading gradients
// at 0.66 and the spotlights), and the repaint of one knob, and of one
// slider, after its value changed (target 0.2 ms each).

#include "bench/ProductEditorBench.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/SectorMap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using zanbench::must;

class ProductWindow : public zanbench::ProductEditor
{
public:
  explicit ProductWindow(double scale) : ProductEditor(scale)
  {
    renderer->forcedRenderLimit = 2;
    knob = dynamic_cast<zan::CKnob*>(root->findObject(zan::CString("ui.main-window.panels.reverb.groove.time.knob-base")));
    surface = dynamic_cast<zan::CControlSurface*>(
        root->findObject(zan::CString("ui.main-window.slider-panel.slider.control-surface")));
    if (!knob || !surface || !surface->area()->isEffectivelyVisible())
      std::abort();
    // The header's buttons are part of what a full repaint draws.
    for (const char* path : {"header.bypass.button", "header.drymute.button", "header.ab-pair.ab",
                             "header.ab-pair.ab-copy", "header.ramp-type.param-value-selector.object0.button",
                             "header.impression.param-value-selector.object0.button",
                             "slider-panel.band-controls.bandwidth.param-value-selector.object0.button",
                             "footer.instance-name.readout"})
      if (!root->findObject(zan::CString("ui.main-window.") + path))
        std::abort();
    fullRepaint();
  }

  void paintArea(double x, double y, double w, double h)
  {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    list.findOrInsert("width")->value.setDouble(w);
    list.findOrInsert("height")->value.setDouble(h);
    must(renderer->runEvent("paint", list));
  }

  // Panels not flat and the spotlight setting on: every gradient and
  // spotlight over the panels draws.
  void showOverlays()
  {
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject(zan::CString("ui.palette")));
    zan::CObject* style = root->findObject(zan::CString("ui.style"));
    if (!palette || !style || !palette->findColor("FlatPanels"))
      std::abort();
    must(palette->findColor("FlatPanels")->setAttrDouble("brightness", -5, true));
    must(style->setAttribute(zan::CString("ui-spotlight"), zan::CString("true"), true));
    if (style->getAttrDouble("overlay-gradient-opacity") != 0.66)
      std::abort();
    fullRepaint();
  }

  // Every tile dirty with its background copy dropped: a first paint's work.
  void fullRepaint()
  {
    zan::CSectorMap* map = main->sectorMap();
    const zan::CLayoutRect& r = main->area()->clipRect();
    for (int32_t row = 0; row < map->rows(); ++row)
      for (int32_t c = 0; c < map->columns(); ++c)
        map->tileAt(c, row)->staticList.clear();
    map->invalidateRect(zan::CLayoutRect{0, 0, r.width, r.height}, nullptr);
    const double s = map->pixelScale();
    paintArea(0, 0, r.width / s, r.height / s);
  }

  zan::CKnob* knob = nullptr;
  zan::CControlSurface* surface = nullptr;
};

void BM_ProductFullRepaint(benchmark::State& state)
{
  ProductWindow window(double(state.range(0)));
  if (state.range(1) != 0)
    window.showOverlays();
  for (auto _ : state)
    window.fullRepaint();
  state.counters["workers"] = window.renderer->lastPaintWorkers;
}
BENCHMARK(BM_ProductFullRepaint)
    ->ArgNames({"scale", "overlays"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_ProductRepaintOneKnob(benchmark::State& state)
{
  ProductWindow window(1.0);
  zan::CKnob* knob = window.knob;
  const zan::CLayoutRect& r = knob->area()->totalRect();
  const double s = window.main->sectorMap()->pixelScale();
  double value = 0.1;
  for (auto _ : state) {
    knob->setShownValue(value);
    value = value > 0.9 ? 0.1 : value + 0.037;
    knob->invalidate();
    window.paintArea(r.x / s, r.y / s, r.width / s, r.height / s);
  }
}
BENCHMARK(BM_ProductRepaintOneKnob)->Unit(benchmark::kMicrosecond);

// Slider 5 moves: its point changes, the band states invalidate its track,
// and the paint of the track's column rebuilds the surface's list and draws
// the tiles it touches.
void BM_ProductRepaintOneSlider(benchmark::State& state)
{
  ProductWindow window(double(state.range(0)));
  zan::CControlSurface* s = window.surface;
  if (s->sliderTracks.size() != 16)
    state.SkipWithError("the area holds no 16 sliders");
  zan::CControlSurfaceStructs::CPointData* p = s->getLayer(0)->points[5].get();
  const zan::CLayoutRect& area = s->area()->totalRect();
  const double scale = window.main->sectorMap()->pixelScale();
  double y = 0.25;
  for (auto _ : state) {
    p->baseY = p->liveY = y;
    s->updateBandStates();
    const zan::CLayoutRect& t = s->sliderTracks[5].trackRect;
    window.paintArea((area.x + t.x) / scale, area.y / scale, t.width / scale, area.height / scale);
    y = 0.75 - y;
  }
  state.counters["workers"] = window.renderer->lastPaintWorkers;
}
BENCHMARK(BM_ProductRepaintOneSlider)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
