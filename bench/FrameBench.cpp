// The draw pass of a 480 x 288 framed panel at drawing scale 2 into its 16
// tiles of 240 x 144: the panel of the generated "framex1" set with its
// flat fill, the "framex2" groove whose top edge leaves a gap for the
// caption, and the caption in the generated regular font, each view drawn
// through drawView as the renderer's workers draw them. The reference blits
// the same pixels as one prepared image into the same tiles. "tile" is the
// time per tile (target: under 100 microseconds).

#include "bench/BenchObjects.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/Other/Raster/Renditions.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/Frame.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/views/TilePreparation.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using zanbench::make;
using zanbench::must;

// Used for both the pixel and the drawing scale of the root view, and for the scale of the
// reference image.
constexpr double kScale = 2.0;

// Builds the whole object world for one framed panel in its constructor, draws or blits it tile by
// tile, and tears the world down in its destructor. A new panel is created per benchmark, outside
// the timed loop.
class FramedPanel
{
public:
  FramedPanel()
  {
    // Maps each type name passed to make to its create and init functions; the entry with an empty
    // name and null functions ends the table.
    static const zan::CCreatorEntry table[] = {
        {"font", &zan::CFontObject::createObject, &zan::CObject::initObjectClass},
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"ui:caption", &zan::CCaption::createObject, &zan::CCaption::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:frame-base", &zan::CFrame::createObject, &zan::CFrame::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zanbench::openObjectWorld(shared, root, table);
    // Paired with teardownRenditionStates in the destructor.
    zan::setupRenditionStates();
    zan::CObject* sets = make(shared, "content", "is", {});
    make(sets, "imageset", "framex1", {{"file", std::string(ZAN_IMAGESET_DIR) + "/framex1.is"}});
    make(sets, "imageset", "framex2", {{"file", std::string(ZAN_IMAGESET_DIR) + "/framex2.is"}});
    zan::CObject* fonts = make(shared, "content", "font", {});
    zan::CObject* font = nullptr;
    // The font object is created, initialised and given its attributes before its regular style
    // child is made, and initChilds runs only once that child exists.
    must(fonts->addChild(font, "font", "base", false));
    must(font->init());
    must(font->initAttrs());
    make(font, "content", "regular", {{"is-font-style", "true"}, {"file", std::string(ZAN_FONT_DIR) + "/base.fnt"}});
    must(font->initChilds());

    zan::CObject* ui = make(root, "content", "ui", {});
    windowData = static_cast<zan::CWindowSharedData*>(make(ui, "ui:window-shared-data", "window-shared-data", {}));
    auto* palette = static_cast<zan::CDynamicPalette*>(make(ui, "ui:dynamic-palette", "palette", {}));
    // The colours are registered by address, so they are members: they stay alive until after the
    // destructor body has destroyed root and the palette under it.
    panelColor.setCurved(246, 237, 206, 0.5, 1.0, 0.0);
    borderColor.setCurved(200, 190, 160, 0.5, 1.0, 0.0);
    textColor.setCurved(0, 0, 0, 0.5, 1.0, 0.0);
    palette->registerColor(&panelColor, "Panel", "");
    palette->registerColor(&borderColor, "PanelBorder", "");
    palette->registerColor(&textColor, "PanelText", "");
    main = static_cast<zan::CView*>(make(ui, "ui:view", "main", {{"is-root-view", "1"}}));
    // Pixel and drawing scales and their inverses are all set to 2 before setPixelScale and before
    // any size is given.
    zan::CViewAreaScale* record = main->area()->scaleRecord();
    record->pixelScale = kScale;
    record->invPixelScale = 1.0 / kScale;
    record->drawingScale = kScale;
    record->invDrawingScale = 1.0 / kScale;
    main->area()->setPixelScale(kScale, kScale);
    must(main->setAttribute("width", "480", true));
    must(main->setAttribute("height", "288", true));
    zan::CObject* panel = make(main, "ui:frame-base", "panel",
                               {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"color", "Panel"},
                                {"image-set", "shared::is.framex1"}, {"has-borders", "true"}, {"has-center", "true"},
                                {"inner-border", "L4 R4 T3"}});
    // The groove names the caption sibling through path-caption, and the caption is created after
    // it in the same panel.
    make(panel, "ui:frame-base", "groove",
         {{"placement", "overlay"}, {"outer-border", "l4 t9"}, {"width", "472"}, {"height", "275"},
          {"color", "PanelBorder"}, {"image-set", "shared::is.framex2"}, {"has-borders", "true"},
          {"path-caption", "^caption"}});
    make(panel, "ui:caption", "caption",
         {{"placement", "top"}, {"alignment-h", "center"}, {"width", "compact"}, {"height", "compact"},
          {"font-name", "shared::font.base"}, {"color", "Panel"}, {"text-color", "Text"}, {"title", "Reverb"}});
    // Layout must be complete before clipRect is read and the sector map is sized from it; prepare
    // relies on that map.
    must(main->updateLayout());
    const zan::CLayoutRect& r = main->area()->clipRect();
    width = int32_t(r.width);
    height = int32_t(r.height);
    main->sectorMap()->resize(main, r.width, r.height, kScale);
    prepare();
  }

  ~FramedPanel()
  {
    // Deleting picture is a no-op when prepareReference never ran. The objects go first, then the
    // shared object, the creator registry and the rendition states.
    delete picture;
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
    zan::teardownRenditionStates();
  }

  // Every tile's views prepared once, then the prepare pass.
  void prepare()
  {
    // One draw list per tile, each with the views that tile draws.
    tiles = viewtest::prepareTiles(main);
    windowData->runPreparePass(0);
  }

  // Each tile's clip and target are reset before its views draw, so every pass starts from the
  // same state whatever the previous pass left.
  void drawTiles()
  {
    for (viewtest::TileDrawList& list : tiles) {
      list.tile->clip = list.tile->local;
      list.tile->target = &list.tile->bitmap;
      for (zan::CView* v : list.views)
        v->drawView(list.tile);
    }
  }

  // The drawn panel as one raw image at the drawing scale, prepared.
  void prepareReference()
  {
    // Draws once so the tile bitmaps hold the panel, which is then copied into one image.
    drawTiles();
    picture = new zan::CImage;
    zan::CImageLayer* layer = picture->layers.addNew();
    layer->setScale(kScale);
    layer->width = width;
    layer->height = height;
    layer->bytesPerPixel = 4;
    // The image needs four bytes per pixel for width times height pixels.
    layer->ownedPixels.setSize(uint32_t(width) * uint32_t(height) * 4);
    for (const viewtest::TileDrawList& list : tiles)
      for (int32_t y = 0; y < list.tile->local.height; ++y) {
        const zan::CSector* tile = list.tile;
        // A tile row lands at pixel (originY + y) * width + originX of the image: for a tile at
        // origin (240, 144) and y = 2, that is row 146, column 240.
        uint8_t* out = layer->ownedPixels.data() + (size_t(tile->originY + y) * size_t(width) + tile->originX) * 4;
        std::memcpy(out, tile->bitmap.getPixels() + size_t(y) * tile->bitmap.getStride(),
                    size_t(tile->local.width) * 4);
        // Opaque, as the panel's pixels are.
        for (int32_t x = 0; x < tile->local.width; ++x)
          out[x * 4 + 3] = 255;
      }
    // The image is queued as a prepare job and prepared at once by the pass below, so its info is
    // ready before any blit.
    job = windowData->takePrepareJob();
    // A request without a colour draws nothing; four-byte pixels use none.
    windowData->addPrepareJob(job, layer, &panelColor, false, 1.0, kScale);
    windowData->runPreparePass(0);
  }

  void blitReference()
  {
    // Drawing at the negated tile origin puts the tile's part of the full image at the tile's own
    // (0, 0), clipped to its local rectangle.
    for (viewtest::TileDrawList& list : tiles)
      list.tile->bitmap.drawImage(job->info, -list.tile->originX, -list.tile->originY, list.tile->local);
  }

  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
  zan::CWindowSharedData* windowData = nullptr;
  zan::CView* main = nullptr;
  zan::CColor panelColor;
  zan::CColor borderColor;
  zan::CColor textColor;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<viewtest::TileDrawList> tiles;
  zan::CImage* picture = nullptr;
  zan::CPrepareJob* job = nullptr;
};

// A rate counter, inverted, gives elapsed time per tile: 1000 iterations over 16 tiles in 0.8 s
// report 50 microseconds.
void perTile(benchmark::State& state, size_t tiles)
{
  state.counters["tile"] =
      benchmark::Counter(double(state.iterations()) * double(tiles), benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
}

void BM_FramedPanelDraw(benchmark::State& state)
{
  // The panel is built outside the loop, so only drawing is timed.
  FramedPanel panel;
  for (auto _ : state)
    panel.drawTiles();
  perTile(state, panel.tiles.size());
}
BENCHMARK(BM_FramedPanelDraw)->Unit(benchmark::kMicrosecond);

void BM_FramedPanelPreparedImage(benchmark::State& state)
{
  FramedPanel panel;
  // The reference image is prepared outside the loop, so only blitting is timed.
  panel.prepareReference();
  for (auto _ : state)
    panel.blitReference();
  perTile(state, panel.tiles.size());
}
BENCHMARK(BM_FramedPanelPreparedImage)->Unit(benchmark::kMicrosecond);

} // namespace
