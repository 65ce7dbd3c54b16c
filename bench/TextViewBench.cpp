// The text view: prepare and draw of a popup list of 100 lines at window
// scale 2 (a 200 x 1500 point view, 400 x 3000 pixels in 2 x 21 tiles),
// target under 1 ms: prepare finds the visible lines and queues every glyph,
// the prepare pass fills the jobs, every tile draws the view. The reference
// blits the same glyphs at positions computed in the loop into one bitmap
// of the same size, with no view, records or tiles.
//
// The read-outs: a parameter read-out's update after a parameter change
// (value text, title, re-wrap, redraw request), target under 30 us, beside
// a plain text view given the same titles; prepare and draw of an editable
// read-out showing 20 characters at scale 2, target under 50 us, beside the
// bare blits of its glyphs.

#include "bench/BenchObjects.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/ReadOutAlt.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/ui/text/SimpleParam.h"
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

// The window part of the benchmarks' worlds: the object world with the
// types they use, the shared data, a palette with "Text" and a root view of
// width x height points at window scale 2.
struct ScaledWindow
{
  std::unique_ptr<zanfuzz::FuzzObjectWorld> world;
  zan::CObject* ui = nullptr;
  zan::CWindowSharedData* data = nullptr;
  zan::CView* rootView = nullptr;
  zan::CColor text;

  ScaledWindow()
  {
    static const zan::CCreatorEntry table[] = {
        {"font", &zan::CFontObject::createObject, &zan::CObject::initObjectClass},
        {"test:ui-param", &texttest::SimpleParam::createObject, &zan::CUIParam::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:readout", &zan::CReadOut::createObject, &zan::CReadOut::initObjectClass},
        {"ui:readout-alt", &zan::CReadOutAlt::createObject, &zan::CReadOutAlt::initObjectClass},
        {"ui:textview", &zan::CTextView::createObject, &zan::CTextView::initObjectClass},
        {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    static bool registered = false;
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    world = std::make_unique<zanfuzz::FuzzObjectWorld>();
    if (!registered)
      must(zan::CCreatorRegistry::registerCreators(table));
    registered = true;
    ui = make(world->root, "content", "ui", {});
    data = static_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
    auto* palette = static_cast<zan::CDynamicPalette*>(make(ui, "ui:dynamic-palette", "palette", {}));
    text.setLinear(230, 230, 230);
    palette->registerColor(&text, "Text", "");
  }

  void openRoot(const char* width, const char* height)
  {
    rootView = static_cast<zan::CView*>(
        make(ui, "ui:view", "root", {{"is-root-view", "1"}, {"width", width}, {"height", height}}));
    zan::CViewAreaScale* record = rootView->area()->scaleRecord();
    record->pixelScale = 2.0;
    record->invPixelScale = 0.5;
    record->drawingScale = 2.0;
    record->invDrawingScale = 0.5;
    rootView->area()->setPixelScale(2.0, 2.0);
  }

  // After the layout: the tiles of the root's area.
  void sizeTiles()
  {
    const zan::CLayoutRect& r = rootView->area()->clipRect();
    rootView->sectorMap()->resize(rootView, r.width, r.height, 2.0);
  }

  // Prepares view and draws it into every tile.
  void paint(zan::CView* view)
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

struct PopupList
{
  std::unique_ptr<ScaledWindow> window;
  zan::CTextView* view = nullptr;
  std::unique_ptr<zan::CFont> font{solidFont()};

  PopupList()
  {
    window = std::make_unique<ScaledWindow>();
    auto* items = static_cast<zan::CValueList*>(make(window->ui, "ui:value-list-manual", "items", {}));
    zan::CStringArray texts;
    for (int i = 0; i < 100; ++i)
      texts.add(("Preset number " + std::to_string(i) + " of the bank").c_str());
    must(items->setValues(texts));
    window->openRoot("200", "1500");
    view = static_cast<zan::CTextView*>(make(window->rootView, "ui:textview", "list",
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
    must(window->rootView->updateLayout());
    window->sizeTiles();
  }

  void paint() { window->paint(view); }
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

// A window at scale 2 holding a parameter read-out, a plain text view and
// an editable read-out, each 160 x 12 points.
struct ReadOuts
{
  std::unique_ptr<ScaledWindow> window;
  zan::CReadOut* readout = nullptr;
  zan::CTextView* plain = nullptr;
  zan::CReadOutAlt* alt = nullptr;
  std::unique_ptr<zan::CFont> font{solidFont()};

  ReadOuts()
  {
    window = std::make_unique<ScaledWindow>();
    zan::CByteBuffer bytes;
    must(font->saveToBuffer(bytes));
    const std::string& path =
        zanfuzz::writeTempFile(reinterpret_cast<const uint8_t*>(bytes.chars()), size_t(bytes.size()));
    zan::CObject* fontObject = nullptr;
    must(window->ui->addChild(fontObject, "font", "font", false));
    must(fontObject->init());
    must(fontObject->initAttrs());
    make(fontObject, "content", "regular", {{"is-font-style", "true"}, {"file", path}});
    must(fontObject->initChilds());

    window->openRoot("160", "36");
    const std::vector<std::pair<std::string, std::string>> box = {
        {"text-color", "/Text"}, {"placement", "top"}, {"width", "160"}, {"height", "12"}};
    auto with = [&box](std::vector<std::pair<std::string, std::string>> extra) {
      extra.insert(extra.end(), box.begin(), box.end());
      return extra;
    };
    zan::CView* root = window->rootView;
    readout = static_cast<zan::CReadOut*>(
        make(root, "ui:readout", "readout", with({{"bridge", "x"}, {"ui-param-tag", "test:ui-param"}})));
    plain = static_cast<zan::CTextView*>(make(root, "ui:textview", "plain", with({})));
    zan::CFont* fonts[5] = {font.get(), font.get(), font.get(), font.get(), font.get()};
    readout->layout()->setFonts(fonts);
    plain->layout()->setFonts(fonts);
    alt = static_cast<zan::CReadOutAlt*>(
        make(root, "ui:readout-alt", "alt", with({{"font-name", "ui.font"}, {"title", "-12.50 dB @ 1.25 kHz"}})));
    must(root->updateLayout());
    window->sizeTiles();
  }

  void paintAlt() { window->paint(alt); }
};

const char* const kValueTexts[2] = {"0.250 ms", "12.50 ms"};

void BM_ReadOutParamChange(benchmark::State& state)
{
  ReadOuts views;
  zan::CObject* param = views.readout->uiParam();
  int i = 0;
  for (auto _ : state)
    must(param->setAttrString("shared-attribute-value", kValueTexts[++i & 1], true));
  if (!(views.readout->valueText() == kValueTexts[i & 1]))
    std::abort();
}
BENCHMARK(BM_ReadOutParamChange)->Unit(benchmark::kMicrosecond);

void BM_ReadOutParamChangeReference(benchmark::State& state)
{
  ReadOuts views;
  int i = 0;
  for (auto _ : state)
    must(views.plain->setAttrString("title", kValueTexts[++i & 1], true));
}
BENCHMARK(BM_ReadOutParamChangeReference)->Unit(benchmark::kMicrosecond);

void BM_ReadOutAltPrepareAndDraw(benchmark::State& state)
{
  ReadOuts views;
  for (auto _ : state)
    views.paintAlt();
  state.counters["glyphs"] = double(views.alt->glyphDraws().count());
}
BENCHMARK(BM_ReadOutAltPrepareAndDraw)->Unit(benchmark::kMicrosecond);

void BM_ReadOutAltReference(benchmark::State& state)
{
  ReadOuts views;
  views.paintAlt();
  zan::CLinearBitmap bitmap;
  must(bitmap.resize(320, 72, true));
  const zan::CIntRect clip{0, 0, 320, 72};
  for (auto _ : state) {
    for (const zan::ReadOutGlyphDraw& g : views.alt->glyphDraws())
      if (g.Job && g.Job->info.layer)
        bitmap.drawImage(g.Job->info, g.X, g.Y, clip);
    benchmark::DoNotOptimize(bitmap.getPixels());
  }
}
BENCHMARK(BM_ReadOutAltReference)->Unit(benchmark::kMicrosecond);

} // namespace
