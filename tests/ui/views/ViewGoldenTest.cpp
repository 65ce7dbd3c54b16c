// A 480 x 288 view tree painted by tiles as the window renderer will: views
// prepared once, the prepare pass with L = 0 and L = 2 workers, every tile
// drawn through drawView and shown through the memory presenter. Both worker
// limits give the same picture, at pixel scales 1 and 2, equal to the
// committed goldens.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Platform/BitmapPresenter.h"
#include "Sources/UI/Views/ViewStateData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace viewtest;
using zan::CSector;
using zan::CView;

// Fills its box with the colour of slot 0.
struct FillView : CView
{
  static zan::CObject* createObject() { return createInPool<FillView>(); }
  void draw(CSector* context) override { fillRect(context, 0, slotColorIn(context, 0), 255); }
};

// Tiles image 0 of its image set over its box.
struct TileView : CView
{
  zan::CViewImageList list;
  static zan::CObject* createObject() { return createInPool<TileView>(); }
  bool prepare() override
  {
    drawImageSet(list, 0, false, false, nullptr, 1.0);
    return true;
  }
  void draw(CSector* context) override
  {
    drawImage(context, list, int32_t(area()->totalRect().x), int32_t(area()->totalRect().y), 0, true, true);
  }
};

// One period of a sine across its box, one pixel wide.
struct CurveView : CView
{
  std::vector<zan::CCurvePoint> points;
  zan::CCurveInfo curve;
  static zan::CObject* createObject() { return createInPool<CurveView>(); }
  bool prepare() override
  {
    const zan::CLayoutRect& r = area()->totalRect();
    points.clear();
    for (int i = 0; i <= 64; ++i)
      points.push_back({r.x + r.width * i / 64.0, r.y + r.height * (0.5 - 0.4 * std::sin(i * M_PI / 32))});
    curve = zan::CCurveInfo();
    curve.points = points.data();
    curve.count = int32_t(points.size());
    curve.color = colors()->getColorBySlot(0);
    drawCurve(curve, true, false, false, 0, 0, 0, 0);
    return true;
  }
  void draw(CSector* context) override { callDrawer(context, curve); }
};

class ViewGoldenTest : public ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:fill", &FillView::createObject, &CView::initObjectClass},
                                               {"test:tiles", &TileView::createObject, &CView::initObjectClass},
                                               {"test:curve", &CurveView::createObject, &CView::initObjectClass},
                                               {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    paint("Back", 1.0, 40, 44, 52);
    paint("Red", 1.0, 230, 40, 30);
    paint("Green", 1.0, 40, 200, 80);
    paint("Blue", 1.0, 50, 90, 240);
    paint("Blue_hover", 1.0, 250, 220, 40);
    paint("Line", 1.0, 255, 255, 255);
    makeImage();
  }

  // Two raw layers of 48 x 32 at scale 1, a gradient and a dotted mask. A
  // new image has new layers, which no prepared map knows yet.
  void makeImage()
  {
    auto* image = new zan::CImage;
    for (int l = 0; l < 2; ++l) {
      zan::CImageLayer* layer = image->layers.addNew();
      layer->setScale(1.0);
      layer->width = 48;
      layer->height = 32;
      layer->bytesPerPixel = 4;
      layer->ownedPixels.setSize(48 * 32 * 4);
      uint8_t* p = layer->ownedPixels.data();
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x, p += 4) {
          const bool dot = (x - 24) * (x - 24) + (y - 16) * (y - 16) < 80;
          p[0] = uint8_t(l ? 255 : 5 * x);
          p[1] = uint8_t(l ? 255 : 7 * y);
          p[2] = uint8_t(l ? 255 : 120);
          p[3] = uint8_t(l ? (dot ? 200 : 0) : 255);
        }
    }
    ASSERT_EQ(firstLine(set.setImage(0, image)), "");
  }

  void build(double scale)
  {
    viewtest::setWindowScale(rootView, scale);
    ASSERT_EQ(setAttr(rootView, "width", "480"), "");
    ASSERT_EQ(setAttr(rootView, "height", "288"), "");
    auto box = [&](const char* tag, const char* name, int x, int y, int w, int h, const char* colour) {
      return static_cast<CView*>(make(rootView, tag, name,
                                      {{"placement", "overlay"},
                                       {"outer-border", ("l" + std::to_string(x) + " t" + std::to_string(y)).c_str()},
                                       {"width", std::to_string(w).c_str()},
                                       {"height", std::to_string(h).c_str()},
                                       {"color", colour}}));
    };
    box("test:fill", "back", 0, 0, 480, 288, "Back");
    box("test:fill", "solid", 20, 20, 200, 100, "Red");
    box("test:fill", "half", 150, 60, 200, 120, "Green")->setOpacity(0.6);
    box("test:fill", "faint", 300, 30, 150, 200, "Red")->setOpacity(0.3);
    auto* tiles = static_cast<TileView*>(box("test:tiles", "tiles", 30, 150, 220, 110, "Blue"));
    tiles->setImageSet(&set);
    box("test:curve", "curve", 260, 190, 200, 80, "Line");
    CView* morph = box("test:fill", "morph", 380, 140, 80, 40, "Blue");
    zan::CViewStateData* data = morph->createStateData();
    data->targetLook.colorState = "hover";
    data->lookMorphRunning = true;
    data->mix = 0.5;
    ASSERT_EQ(setAttr(box("test:fill", "marked", 60, 200, 40, 40, "Green"), "debug-area", "1"), "");
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    const zan::CLayoutRect& r = rootView->area()->clipRect();
    width = int32_t(r.width);
    height = int32_t(r.height);
    rootView->sectorMap()->resize(rootView, r.width, r.height, scale);
  }

  std::vector<uint8_t> paintAll(int32_t limit, double scale)
  {
    return viewtest::paintTiles(rootView, shared, limit, scale, width, height);
  }

  zan::CImageSet set;
  int32_t width = 0;
  int32_t height = 0;
};

// A fresh world per scale: each test paints with L = 0, then with a new
// image (new layers, so the pass has work again) with L = 2.
class ViewGoldenScales : public ViewGoldenTest, public testing::WithParamInterface<double>
{
};

TEST_P(ViewGoldenScales, SamePictureForBothWorkerLimits)
{
  const double scale = GetParam();
  build(scale);
  ASSERT_EQ(width, int32_t(480 * scale));
  const std::vector<uint8_t> serial = paintAll(0, scale);
  EXPECT_EQ(shared->prepareGroups()[0]->lastWorkers, 0);
  makeImage();
  const std::vector<uint8_t> parallel = paintAll(2, scale);
  // At scale 2 the two renditions are work enough for one worker; at
  // scale 1 the layers are drawn as they are and need none.
  EXPECT_EQ(shared->prepareGroups()[0]->lastWorkers, scale == 2.0 ? 1 : 0);
  EXPECT_TRUE(serial == parallel);
  const std::string name = scale == 2.0 ? "view_tiles_scale2" : "view_tiles_scale1";
  EXPECT_TRUE(zantest::matchesGolden(name, serial.data(), width, height, width * 4, {{0, 0, width, height, 1}}));
}

INSTANTIATE_TEST_SUITE_P(PixelScales, ViewGoldenScales, testing::Values(1.0, 2.0));

} // namespace
