// The window renderer's paint of an 858 x 168 point editor: 6 panels, 17
// knobs of image layers (48 x 48) and 40 labels of 8 glyph layers each.
// A full repaint (every tile dirty, no background copy) at pixel scale 1
// (8 tiles) and 2 (24 tiles) with the worker limit forced to 2, against the
// same paint on the main thread alone (limit 0); and the repaint of one
// 60 x 60 knob after its invalidation. The full repaint runs once more with
// the product's overlays over every panel (a multiplier gradient at opacity
// 0.66 and a spotlight); target for the repaint: 2 ms. The native view
// takes the tiles without copying them, so the figures are the renderer's own.

#include "bench/BenchObjects.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Controls/GradientBase.h"
#include "Sources/UI/Controls/SpotlightBase.h"
#include "tests/ui/window/FakeSurface.h"
#include "tests/ui/window/ShellRenderer.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prints and aborts on any non-null error. Setup fails loudly rather than timing a partly built
// tree.
void check(zan::CError* e)
{
  if (e) {
    zan::CString text;
    zan::CError::takeText(e, text, true);
    std::fprintf(stderr, "%s\n", text.getNarrow().narrow());
    std::abort();
  }
}

// Colours and the image set are shared by every Editor. The first Editor fills them in, and later
// ones reuse them.
zan::CColor gPanelColor;
zan::CColor gTextColor;
zan::CColor gLightColor;
zan::CImageSet* gImages = nullptr;

struct Panel : zan::CView
{
  // The creator-table entry for this view type.
  static zan::CObject* createObject() { return createInPool<Panel>(); }
  double getContentOpacity() override { return 1.0; }
  void draw(zan::CSector* context) override { fillRect(context, 0, &gPanelColor, 255); }
};

struct Knob : zan::CView
{
  zan::CViewImageList list;
  static zan::CObject* createObject() { return createInPool<Knob>(); }
  // Binds the shared image set and prepares image 0 into list before any draw call uses it.
  bool prepare() override
  {
    setImageSet(gImages);
    drawImageSet(list, 0, false, false, nullptr, 1.0);
    return true;
  }
  void draw(zan::CSector* context) override
  {
    // Draws at the integer-truncated origin of the view's total rectangle.
    const zan::CLayoutRect& r = area()->totalRect();
    drawImage(context, list, int32_t(r.x), int32_t(r.y), 0, false, false);
  }
};

struct Label : zan::CView
{
  zan::CViewImageList list;
  static zan::CObject* createObject() { return createInPool<Label>(); }
  bool prepare() override
  {
    setImageSet(gImages);
    drawImageSet(list, 1, false, false, &gTextColor, 1.0);
    return true;
  }
  void draw(zan::CSector* context) override
  {
    const zan::CLayoutRect& r = area()->totalRect();
    // Eight copies of glyph image 1 side by side, each list.width further right.
    for (int32_t i = 0; i < 8; ++i)
      drawImage(context, list, int32_t(r.x) + i * list.width, int32_t(r.y), 1, false, false);
  }
};

struct NullPresenter : zan::CBitmapPresenter
{
  // Drops every presented bitmap, so the timings exclude presentation.
  void present(const zan::CPresentedBitmap&, const zan::CPresentRect&, const zan::CPresentRect&) override {}
};

// A raw layer of w x h; with mask set, white with a round alpha dot.
zan::CImage* makeImage(int32_t w, int32_t h, bool mask)
{
  auto* image = new zan::CImage;
  zan::CImageLayer* layer = image->layers.addNew();
  layer->setScale(1.0);
  layer->width = w;
  layer->height = h;
  layer->bytesPerPixel = 4;
  // Pixels are packed rows of w * 4 bytes, with no padding.
  layer->ownedPixels.setSize(size_t(w) * h * 4);
  uint8_t* p = layer->ownedPixels.data();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, p += 4) {
      // dx and dy are doubled offsets from the centre. The test dx² + dy² < w * h keeps, for 48 x
      // 48, the inscribed disc of radius 24 pixels. For 7 x 11 (77), it keeps a dot of radius
      // about 4.4 pixels, cut to the 7-pixel width.
      const int32_t dx = 2 * x - w, dy = 2 * y - h;
      const bool inside = dx * dx + dy * dy < w * h;
      // The knob image's first channels ramp with x and y, reaching 141 and 188 at 48 x 48, so no
      // value wraps.
      p[0] = uint8_t(mask ? 255 : 3 * x);
      p[1] = uint8_t(mask ? 255 : 4 * y);
      p[2] = uint8_t(mask ? 255 : 90);
      p[3] = uint8_t(inside ? 255 : 0);
    }
  return image;
}

using Setting = std::pair<const char*, std::string>;

// Adds the child, applies every attribute as a string, then calls init, initAttrs and initChilds
// in that order. Any error aborts through check.
zan::CObject* make(zan::CObject* parent, const char* tag, const char* name, const std::vector<Setting>& attrs)
{
  zan::CObject* child = nullptr;
  check(parent->addChild(child, tag, name, false));
  for (const Setting& a : attrs)
    check(child->setAttribute(a.first, a.second.c_str(), false));
  check(child->init());
  check(child->initAttrs());
  check(child->initChilds());
  return child;
}

// An overlay-placed child at an offset of x, y with size w x h. For example, (4, 4) gives the
// border "l4 t4".
zan::CObject* box(zan::CObject* parent, const char* tag, const std::string& name, int x, int y, int w, int h)
{
  return make(parent, tag, name.c_str(),
              {{"placement", "overlay"},
               {"outer-border", "l" + std::to_string(x) + " t" + std::to_string(y)},
               {"width", std::to_string(w)},
               {"height", std::to_string(h)}});
}

class Editor
{
public:
  explicit Editor(double scale, bool overlays = false)
  {
    // Static, so it is built once. The empty entry with null pointers ends the table.
    static const zan::CCreatorEntry table[] = {
        {"bench:knob", &Knob::createObject, &zan::CView::initObjectClass},
        {"bench:label", &Label::createObject, &zan::CView::initObjectClass},
        {"bench:panel", &Panel::createObject, &zan::CView::initObjectClass},
        {"bench:renderer", &viewtest::ShellRenderer::createObject, &zan::CWindowRenderer::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:gradient-base", &zan::CGradientBase::createObject, &zan::CView::initObjectClass},
        {"ui:param-data", &zan::CObject::createObject, &zan::CObject::initObjectClass},
        {"ui:spotlight-base", &zan::CSpotlightBase::createObject, &zan::CView::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    zan::setupRenditionStates();
    // The shared colours and images are built only on the first construction.
    if (!gImages) {
      gPanelColor.setLinear(40, 44, 52);
      gTextColor.setLinear(230, 230, 220);
      gLightColor.setLinear(255, 240, 210);
      gImages = new zan::CImageSet;
      check(gImages->setImage(0, makeImage(48, 48, false)));
      check(gImages->setImage(1, makeImage(7, 11, true)));
    }
    zan::CObject* ui = make(root, "content", "ui", {});
    make(ui, "ui:window-shared-data", "window-shared-data", {});
    make(ui, "ui:dynamic-palette", "palette", {});
    // The window path names the renderer that is added as a child of main further down.
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}, {"window", "ui.main.renderer"}}));
    // Both the pixel and drawing scales, and their reciprocals, are written to the scale record
    // before layout runs.
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = scale;
    record->invPixelScale = 1.0 / scale;
    record->drawingScale = scale;
    record->invDrawingScale = 1.0 / scale;
    main->area()->setPixelScale(scale, scale);
    check(main->setAttribute("width", "858", true));
    check(main->setAttribute("height", "168", true));
    box(main, "bench:panel", "back", 0, 0, 858, 168);
    // Six panels 138 wide, 142 apart. The last ends at 714 + 138 = 852, inside 858.
    for (int p = 0; p < 6; ++p) {
      zan::CObject* panel = box(main, "bench:panel", "p" + std::to_string(p), 4 + p * 142, 4, 138, 160);
      // Three knobs per panel, capped at 17 in total, so the sixth panel has two. They sit at (8,
      // 8), (74, 8) and (8, 78) in the panel.
      for (int k = 0; k < 3 && p * 3 + k < 17; ++k) {
        zan::CObject* knob = box(panel, "bench:knob", "k" + std::to_string(k), 8 + (k % 2) * 66, 8 + (k / 2) * 70, 60, 60);
        knobs.push_back(static_cast<zan::CView*>(knob));
      }
      // Seven labels per panel, capped at 40, so the sixth panel has five. They sit in two
      // columns, at 6 and 70, and rows from 76 to 136, which ends at 148, inside the 160-high
      // panel.
      for (int l = 0; l < 7 && p * 7 + l < 40; ++l)
        box(panel, "bench:label", "l" + std::to_string(l), 6 + (l % 2) * 64, 76 + (l / 2) * 20, 60, 12);
      // Each panel gets a gradient overlay and a spotlight overlay, both sized to 100% of the
      // panel.
      if (overlays) {
        const std::vector<Setting> whole = {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}};
        std::vector<Setting> shading = whole;
        shading.insert(shading.end(), {{"z-index", "2 ^"},
                                       {"is-rgb-mode", "false"},
                                       {"mult-top", "0.9"},
                                       {"mult-center", "1.0"},
                                       {"mult-bottom", "1.2"},
                                       {"draw-opacity", "0.66"}});
        make(panel, "ui:gradient-base", "gradient", shading);
        std::vector<Setting> light = whole;
        light.insert(light.end(), {{"brightness", "1.0"},
                                   {"use-window-size-center", "true"},
                                   {"center-x", "30%"},
                                   {"center-y", "20%"},
                                   {"offset-x", "-75%"},
                                   {"offset-y", "-75%"},
                                   {"radius", "320"},
                                   {"draw-opacity", "0.45"},
                                   {"is-click-through", "true"}});
        static_cast<zan::CSpotlightBase*>(make(panel, "ui:spotlight-base", "overlay-global-light", light))
            ->setColor(&gLightColor);
      }
    }
    renderer = static_cast<zan::CWindowRenderer*>(make(main, "bench:renderer", "renderer", {}));
    surface.target = &sink;
    surface.scale = scale;
    renderer->nativeView = &surface;
    // The default worker limit. BM_FullRepaint replaces it after construction.
    renderer->forcedRenderLimit = 2;
    check(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    // The clip rectangle is in pixels. Dividing by the scale gives the layout-unit size that
    // paintArea expects.
    width = r.width / scale;
    height = r.height / scale;
    main->sectorMap()->resize(main, r.width, r.height, scale);
    // Aborts unless there are 17 knobs and the sector map has 8 tiles (scale 1) or 24 (scale 2),
    // so every run measures the planned layout.
    if (knobs.size() != 17 || main->sectorMap()->rows() * main->sectorMap()->columns() != (scale > 1.5 ? 24 : 8)) {
      std::fprintf(stderr, "the editor was not laid out as planned\n");
      std::abort();
    }
    // A first full paint, so the timed loops start from a painted window.
    paintArea(0, 0, width, height);
  }

  ~Editor()
  {
    // The renderer is detached from surface before the tree is destroyed.
    renderer->nativeView = nullptr;
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    // The creator registry and rendition states are reset, so the next Editor sets them up again
    // from the start.
    zan::CCreatorRegistry::reset();
    zan::teardownRenditionStates();
  }

  // Passes the area, in layout units, as x, y, width and height attributes to the renderer's
  // onPaint.
  void paintArea(double x, double y, double w, double h)
  {
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    list.findOrInsert("width")->value.setDouble(w);
    list.findOrInsert("height")->value.setDouble(h);
    check(renderer->onPaint(list));
  }

  // Every tile dirty with its background copy dropped: a first paint's work.
  void fullRepaint()
  {
    // Clears each tile's staticList, then invalidates the whole window in pixels (layout size
    // times pixel scale).
    zan::CSectorMap* map = main->sectorMap();
    for (int32_t r = 0; r < map->rows(); ++r)
      for (int32_t c = 0; c < map->columns(); ++c)
        map->tileAt(c, r)->staticList.clear();
    map->invalidateRect(zan::CLayoutRect{0, 0, width * map->pixelScale(), height * map->pixelScale()}, nullptr);
    paintArea(0, 0, width, height);
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CView* main = nullptr;
  zan::CWindowRenderer* renderer = nullptr;
  std::vector<zan::CView*> knobs;
  NullPresenter sink;
  windowtest::FakeSurface surface;
  double width = 0.0;
  double height = 0.0;
};

void BM_FullRepaint(benchmark::State& state)
{
  // The arguments are: range(0) the pixel scale, range(1) the worker limit and range(2) the
  // overlays flag.
  Editor editor(double(state.range(0)), state.range(2) != 0);
  editor.renderer->forcedRenderLimit = int32_t(state.range(1));
  for (auto _ : state)
    editor.fullRepaint();
  // The worker count of the last paint, read after the loop.
  state.counters["workers"] = editor.renderer->lastPaintWorkers;
}
// Pixel scale 1 and 2; worker limit 2, and 0 as the reference; without and
// with the overlays.
BENCHMARK(BM_FullRepaint)
    ->ArgNames({"scale", "workers", "overlays"})
    ->ArgsProduct({{1, 2}, {2, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The knob's total rectangle is in pixels. Dividing by the map's pixel scale turns it into the
// layout units paintArea takes.
void BM_RepaintOneKnob(benchmark::State& state)
{
  Editor editor(double(state.range(0)));
  // Knobs are pushed panel by panel, three each, so index 7 is the second knob of the third panel.
  zan::CView* knob = editor.knobs[7];
  const zan::CLayoutRect& r = knob->area()->totalRect();
  const double s = editor.main->sectorMap()->pixelScale();
  for (auto _ : state) {
    // Each iteration invalidates the knob and then paints only its rectangle.
    knob->invalidate();
    editor.paintArea(r.x / s, r.y / s, r.width / s, r.height / s);
  }
}
BENCHMARK(BM_RepaintOneKnob)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines the benchmark program's main function.
BENCHMARK_MAIN();
