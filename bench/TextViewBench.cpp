// The text view: prepare and draw of a popup list of 100 lines at window
// scale 2 (a 200 x 1500 point view, 400 x 3000 pixels in 2 x 21 tiles),
// target under 1 ms: prepare finds the visible lines and queues every glyph,
// the prepare pass fills the jobs, every tile draws the view. The reference
// blits the same glyphs at positions computed in the loop into one bitmap
// of the same size, with no view, records or tiles.

#include "bench/BenchObjects.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/text/SyntheticFont.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

// Glyphs of 7 x 11 with opaque columns, so the blits do real work.
zan::CFont* solidFont()
{
  zan::CFont* font = new zan::CFont;
  for (int32_t c = 32; c < 128; ++c) {
    zantest::Bytes pixels(7 * 11, 0);
    for (int32_t y = 1; y < 10; ++y)
      for (int32_t x = 0; x < 6; ++x)
        if ((c >> (x % 6)) & 1)
          pixels[size_t(y) * 7 + x] = 255;
    auto* image = new zan::CImage;
    zantest::setEncoded(*image->layers.addNew(), 7, 11, 1, zantest::encodePixels(pixels, 7, 11, 1), 0, -10);
    image->layers[0].advance = 7;
    if (zan::CError* e = font->setImage(uint32_t(c), image))
      zan::CError::destroy(e);
  }
  font->ascent = 11.0;
  font->descent = 4.0;
  font->fontHeight = 11.0;
  return font;
}

struct PopupList
{
  std::unique_ptr<zanfuzz::FuzzObjectWorld> world;
  zan::CWindowSharedData* data = nullptr;
  zan::CView* rootView = nullptr;
  zan::CTextView* view = nullptr;
  std::unique_ptr<zan::CFont> font{solidFont()};
  zan::CColor text;

  PopupList()
  {
    static const zan::CCreatorEntry table[] = {
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:textview", &zan::CTextView::createObject, &zan::CTextView::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    world = std::make_unique<zanfuzz::FuzzObjectWorld>();
    static bool registered = false;
    if (!registered)
      must(zan::CCreatorRegistry::registerCreators(table));
    registered = true;
    zan::CObject* ui = make(world->root, "content", "ui", {});
    data = static_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
    auto* palette = static_cast<zan::CDynamicPalette*>(make(ui, "ui:dynamic-palette", "palette", {}));
    text.setLinear(230, 230, 230);
    palette->registerColor(&text, "Text", "");
    auto* items = static_cast<zan::CValueList*>(make(ui, "ui:value-list-manual", "items", {}));
    zan::CStringArray texts;
    for (int i = 0; i < 100; ++i)
      texts.add(("Preset number " + std::to_string(i) + " of the bank").c_str());
    must(items->setValues(texts));
    rootView = static_cast<zan::CView*>(
        make(ui, "ui:view", "root", {{"is-root-view", "1"}, {"width", "200"}, {"height", "1500"}}));
    zan::CViewAreaScale* record = rootView->area()->scaleRecord();
    record->pixelScale = 2.0;
    record->invPixelScale = 0.5;
    record->drawingScale = 2.0;
    record->invDrawingScale = 0.5;
    rootView->area()->setPixelScale(2.0, 2.0);
    view = static_cast<zan::CTextView*>(make(rootView, "ui:textview", "list",
                                             {{"text-source", "ui.items"},
                                              {"text-color", "/Text"},
                                              {"is-read-only", "1"},
                                              {"text-alignment", "left"},
                                              {"text-alignment-v", "top"},
                                              {"placement", "overlay"},
                                              {"width", "200"},
                                              {"height", "1500"}}));
    zan::CFont* fonts[5] = {font.get(), font.get(), font.get(), font.get(), font.get()};
    view->layout()->setFonts(fonts);
    must(rootView->updateLayout());
    const zan::CLayoutRect& r = rootView->area()->clipRect();
    rootView->sectorMap()->resize(rootView, r.width, r.height, 2.0);
  }

  void paint()
  {
    view->prepareColorStates();
    view->prepare();
    data->runPreparePass(0);
    zan::CSectorMap* map = rootView->sectorMap();
    for (int32_t row = 0; row < map->rows(); ++row)
      for (int32_t column = 0; column < map->columns(); ++column) {
        zan::CSector* tile = map->tileAt(column, row);
        tile->clip = tile->local;
        tile->target = &tile->bitmap;
        view->draw(tile);
      }
  }
};

void BM_PopupListPrepareAndDraw(benchmark::State& state)
{
  PopupList list;
  for (auto _ : state)
    list.paint();
  state.counters["lines"] = double(list.view->lineDrawList().count());
}
BENCHMARK(BM_PopupListPrepareAndDraw)->Unit(benchmark::kMicrosecond);

void BM_PopupListReference(benchmark::State& state)
{
  PopupList list;
  list.paint();
  zan::CLinearBitmap bitmap;
  must(bitmap.resize(400, 3000, true));
  const zan::CIntRect clip{0, 0, 400, 3000};
  for (auto _ : state) {
    for (int32_t i = 0; i < list.view->lineDrawList().count(); ++i) {
      const zan::CTextLineDraw& line = list.view->lineDrawList()[i];
      for (int32_t k = 0; k < line.Chars.count(); ++k) {
        const zan::CTextCharDraw& c = line.Chars[k];
        if (c.LayerCount > 0 && c.Layers[0]->info.layer)
          bitmap.drawImage(c.Layers[0]->info, c.PixelX, c.PixelY, clip);
      }
    }
    benchmark::DoNotOptimize(bitmap.getPixels());
  }
}
BENCHMARK(BM_PopupListReference)->Unit(benchmark::kMicrosecond);

} // namespace
