// The view's drawing helpers in a tile: drawView's opacity and morph
// passes, fills and lines cut to the clip, image lists through the prepare
// pass (plain and tiled), aligned image positions, curves, the debug mark
// and the debug dump.

#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/views/ViewTestUtil.h"

#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Views/ViewStateData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace viewtest;
using zan::CIntRect;
using zan::CLayoutRect;
using zan::CPixel;
using zan::CSector;
using zan::CView;

// Fills its box with the slot 0 colour and notes every draw.
struct RecordingView : CView
{
  // One record per draw call: the bitmap the sector pointed at, its colour state index, and its
  // image set range name.
  struct Call
  {
    zan::CLinearBitmap* target;
    int32_t colorState;
    std::string range;
  };
  std::vector<Call> calls;

  static zan::CObject* createObject() { return createInPool<RecordingView>(); }
  void draw(CSector* context) override
  {
    calls.push_back(Call{context->target, context->colorState, text(context->rangeName)});
    // The fill covers slot 0, the view's own box, at full alpha 255 in slot 0's colour for the
    // sector's colour state.
    fillRect(context, 0, slotColorIn(context, 0), 255);
  }
};

class ViewDrawTest : public ViewObjectWorld
{
protected:
  void SetUp() override
  {
    ViewObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:recording-view", &RecordingView::createObject, &CView::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    ASSERT_EQ(setAttr(rootView, "width", "500"), "");
    ASSERT_EQ(setAttr(rootView, "height", "300"), "");
    white = paint("White", 1.0, 255, 255, 255);
    // This gives White a "hover" variant, the state the morph test's target look names and draws
    // as colour state 1.
    paint("White_hover", 1.0, 255, 255, 255);
    // The view's box covers x 10..110 and y 10..50 in the root, which the pixel checks below rely
    // on.
    v = static_cast<RecordingView*>(make(rootView, "test:recording-view", "v",
                                         {{"placement", "overlay"},
                                          {"outer-border", "l10 t10"},
                                          {"width", "100"},
                                          {"height", "40"},
                                          {"color", "White"}}));
    ASSERT_EQ(firstLine(rootView->updateLayout()), "");
    rootView->sectorMap()->resize(rootView, 500, 300, 1.0);
    tile = rootView->sectorMap()->tileAt(0, 0);
    // The tile clips to its whole local area and draws straight into its own bitmap until drawView
    // redirects it.
    tile->clip = tile->local;
    tile->target = &tile->bitmap;
    clearTile();
  }

  void clearTile()
  {
    // Each row is cleared through row(y), width * 4 bytes at a time, so any stride padding is left
    // as it was.
    for (int32_t y = 0; y < int32_t(tile->bitmap.getHeight()); ++y)
      std::memset(tile->bitmap.row(y), 0, tile->bitmap.getWidth() * 4);
  }

  CPixel at(int32_t x, int32_t y) const { return tile->bitmap.getPixel(x, y); }

  const zan::CColor* white = nullptr;
  RecordingView* v = nullptr;
  CSector* tile = nullptr;
};

TEST_F(ViewDrawTest, OpacityDrawsDirectlyOrThroughOffscreenA)
{
  clearTile();
  // At 0.995 the view counts as opaque: drawView draws straight into the tile's bitmap with no
  // offscreen pass.
  v->setOpacity(0.995);
  v->prepareColorStates();
  v->drawView(tile);
  ASSERT_EQ(v->calls.size(), 1u);
  EXPECT_EQ(v->calls[0].target, &tile->bitmap);
  EXPECT_EQ(at(20, 20).r, 255);
  EXPECT_EQ(at(5, 5).r, 0); // outside the view

  clearTile();
  v->calls.clear();
  // At 0.98 the view draws into offscreenA and is blended back: 0.98 * 255 ≈ 249.9. The tile's
  // target pointer is put back afterwards.
  v->setOpacity(0.98);
  v->drawView(tile);
  ASSERT_EQ(v->calls.size(), 1u);
  EXPECT_EQ(v->calls[0].target, &tile->offscreenA);
  EXPECT_EQ(tile->target, &tile->bitmap); // restored
  EXPECT_NEAR(at(20, 20).r, 0.98 * 255, 1.0);
  EXPECT_EQ(at(5, 5).r, 0);
}

TEST_F(ViewDrawTest, MorphDrawsTheStatesItsProgressShows)
{
  zan::CViewStateData* data = v->createStateData();
  data->currentLook.imageSetRange = "old";
  data->targetLook.colorState = "hover";
  data->targetLook.imageSetRange = "new";
  data->lookMorphRunning = true;
  v->prepareColorStates();
  struct Case
  {
    double t;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {{0.005, {"old"}}, {0.995, {"new"}}, {0.5, {"old", "new"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // At mix 0.005 only the current look ("old", state 0, offscreenB) is drawn. At 0.995 only the
    // target look ("new", state 1, offscreenC) is drawn. At 0.5 both are drawn, old first.
    data->mix = c.t;
    v->calls.clear();
    v->drawView(tile);
    std::vector<std::string> ranges;
    for (const auto& call : v->calls) {
      ranges.push_back(call.range);
      EXPECT_EQ(call.colorState, call.range == "new" ? 1 : 0);
      EXPECT_EQ(call.target, call.range == "new" ? &tile->offscreenC : &tile->offscreenB);
    }
    EXPECT_EQ(ranges, c.ranges);
  }
  // The colour record itself stays in its current state: draws only read it.
  EXPECT_EQ(v->colors()->currentState, 0);
}

TEST_F(ViewDrawTest, LinesFillsAndTheDebugMarkStayInTheirRectangles)
{
  clearTile();
  // Equal start and end points still mark exactly one pixel.
  v->drawLine(tile, 30, 60, 30, 60, white, 255, 1.0); // one pixel, vertical
  EXPECT_EQ(at(30, 60).r, 255);
  EXPECT_EQ(at(30, 61).r, 0);
  v->drawLine(tile, 5, 70, 400, 70, white, 255, 128.0 / 32768); // below 129/32768: nothing
  EXPECT_EQ(at(6, 70).r, 0);
  v->drawLine(tile, 230, 70, 400, 70, white, 255, 1.0); // cut at the tile's last column
  // The line runs to x 400, but only pixels up to the tile's last column, 239, are drawn.
  EXPECT_EQ(at(239, 70).r, 255);

  // A slot outside slot 0 draws nothing.
  const int32_t n = v->addClipArea();
  v->setClipArea(n, CLayoutRect{200, 200, 5, 5});
  clearTile();
  v->fillRect(tile, n, white, 255);
  // The slot's rect is offset by the view's origin at (10, 10), so it spans 100..150 by 40..90.
  // The view's box then trims it to the region checked below.
  v->setClipArea(n, CLayoutRect{90, 30, 50, 50}); // cut to (100..110, 40..50)
  v->fillRect(tile, n, white, 255);
  EXPECT_EQ(at(99, 45).r, 0);
  EXPECT_EQ(at(100, 45).r, 255);
  EXPECT_EQ(at(109, 49).r, 255);
  EXPECT_EQ(at(110, 49).r, 0);

  clearTile();
  ASSERT_EQ(setAttr(v, "debug-area", "1"), "");
  v->prepareColorStates();
  v->calls.clear();
  v->drawView(tile);
  // With debug-area on, the view's box shows the debug mark in pure blue 191 instead of the white
  // fill. Pixels outside the box stay untouched.
  EXPECT_EQ((std::vector<int>{at(20, 20).r, at(20, 20).g, at(20, 20).b}), (std::vector<int>{0, 0, 191}));
  EXPECT_EQ(at(5, 5).b, 0);
}

class ViewImageTest : public ViewDrawTest
{
protected:
  void SetUp() override
  {
    ViewDrawTest::SetUp();
    // Image 0: a 3 x 2 opaque four-byte layer at scale 1; range "second" at 1.
    for (int i = 0; i < 2; ++i) {
      auto* image = new zan::CImage;
      zan::CImageLayer* layer = image->layers.addNew();
      zantest::Bytes px;
      for (int p = 0; p < 6; ++p)
        px.insert(px.end(), {uint8_t(20), uint8_t(i ? 10 : 200), 30, uint8_t(255)});
      zantest::setEncoded(*layer, 3, 2, 4, zantest::encodePixels(px, 3, 2, 4));
      ASSERT_EQ(firstLine(set.setImage(uint32_t(i), image)), "");
    }
    // Range "second" starts at slot 1, so image index 0 read through it resolves to image 1.
    set.insertRange("second").firstSlot = 1;
    v->setImageSet(&set);
  }

  zan::CImageSet set;
};

TEST_F(ViewImageTest, ImageListsDrawPreparedLayersPlainAndTiled)
{
  zan::CViewImageList list;
  // One job is queued, sized to the 3 x 2 layer. runPreparePass must run it before drawImage has
  // pixels to copy.
  v->drawImageSet(list, 0, false, false, nullptr, 1.0);
  ASSERT_EQ(list.jobs.count(), 1);
  EXPECT_EQ(list.width, 3);
  EXPECT_EQ(list.height, 2);
  shared->runPreparePass(0);
  // A plain draw at (12, 12) covers x 12..14 and y 12..13, so x 15 stays empty.
  v->drawImage(tile, list, 12, 12, 1, false, false);
  EXPECT_EQ(at(12, 12).g, 200);
  EXPECT_EQ(at(14, 13).g, 200);
  EXPECT_EQ(at(15, 12).g, 0);

  // Tiled over the view's box: columns from the last start at or before the tile edge.
  clearTile();
  // Copies step back from (11, 11) by the image size until they start at or before the box edge:
  // 11 − 3 = 8 and 11 − 2 = 9. This fills from (10, 10) to the box's far corner.
  v->drawImage(tile, list, 11, 11, 0, true, true);
  EXPECT_EQ(at(10, 10).g, 200);  // the copy starting at (8, 9)
  EXPECT_EQ(at(109, 49).g, 200); // every pixel of the box
  EXPECT_EQ(at(110, 49).g, 0);

  // The range moves the index; a missing image empties the list.
  v->drawImageSet(list, 0, true, false, nullptr, 1.0);
  EXPECT_EQ(list.jobs.count(), 1);
  ASSERT_EQ(setAttr(v, "image-set-range", "second"), "");
  v->drawImageSet(list, 0, true, false, nullptr, 1.0);
  shared->runPreparePass(0);
  clearTile();
  // Through range "second", index 0 now draws image 1, whose green channel is 10.
  v->drawImage(tile, list, 12, 12, 1, false, false);
  EXPECT_EQ(at(12, 12).g, 10);
  // Index 5 has no image, so the list is left with no jobs.
  v->drawImageSet(list, 5, false, false, nullptr, 1.0);
  EXPECT_EQ(list.jobs.count(), 0);
  shared->runPreparePass(0);
}

TEST_F(ViewImageTest, AlignedCoordsAndSizes)
{
  console.lines.clear();
  int32_t x = -7, y = -7;
  // Besides the coordinates, the call logs a CLIP line with the view's path.
  ASSERT_TRUE(v->getAlignedImageCoords(0, false, 0, 1, 0, x, y));
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "getAlignedImageCoords CLIP 0 // ui.root.v");
  // Here x centres the 3-wide image in the 100-wide box, and y puts the 2-high image at the box's
  // bottom: 10 + 40 − 2 = 48.
  EXPECT_EQ(x, 10 + 49); // (100 - 3) / 2 = 48.5, halves away from zero
  EXPECT_EQ(y, 10 + 40 - 2);
  // This time x sits at the box's left edge, 10, and y is centred: (40 − 2) / 2 = 19.
  ASSERT_TRUE(v->getAlignedImageCoords(0, false, -1, 0, 1, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10 + 19);
  x = y = -7;
  // With no image at index 9 the call fails and leaves x and y as they were.
  EXPECT_FALSE(v->getAlignedImageCoords(9, false, 0, 0, 1, x, y));
  EXPECT_EQ(x, -7);

  double w = 0, h = 0;
  v->getImageSize(0, false, w, h, false);
  EXPECT_EQ(w, 3.0);
  EXPECT_EQ(h, 2.0);
  const zan::CColor* colour = nullptr;
  int32_t shade = -1;
  // For an existing image, the frame colour is the view's White. A missing index yields a null
  // colour and shade 0.
  v->getImageFrame(0, false, colour, shade);
  EXPECT_EQ(colour, white);
  v->getImageFrame(9, false, colour, shade);
  EXPECT_EQ(colour, nullptr);
  EXPECT_EQ(shade, 0);
}

TEST_F(ViewDrawTest, CurvesTakeTheRoutineAndTheDrawOpacity)
{
  const zan::CCurvePoint points[] = {{12, 20}, {100, 20}};
  zan::CCurveInfo curve;
  curve.points = points;
  curve.count = 2;
  curve.color = white;
  v->setDrawOpacity(0.5);
  // drawCurve stamps the view's draw opacity, 0.5, into the curve. callDrawer then paints the line
  // at y 20, leaving y 22 clear.
  v->drawCurve(curve, true, false, false, 0, 0, 0, 0);
  EXPECT_EQ(curve.opacity, 0.5);
  clearTile();
  CView::callDrawer(tile, curve);
  EXPECT_GT(at(50, 20).r, 100);
  EXPECT_EQ(at(50, 22).r, 0);

  zan::CCurveInfo gradient;
  gradient.points = points;
  gradient.count = 2;
  // The gradient area comes from the view's box: top 10 and height 40. g2 and mode are copied from
  // the arguments.
  v->drawCurve(gradient, true, true, true, 1, 0.25, 0.5, 0.75);
  EXPECT_EQ(gradient.areaHeight, 40.0);
  EXPECT_EQ(gradient.areaTop, 10.0);
  EXPECT_EQ(gradient.g2, 0.5);
  EXPECT_EQ(gradient.mode, 1);
}

TEST_F(ViewDrawTest, ABorrowerDrawsAfterItsColourOwnerIsGone)
{
  CView* owner = cview(rootView, "owner", {{"color", "White"}});
  auto* borrower = static_cast<RecordingView*>(make(rootView, "test:recording-view", "borrower",
                                                    {{"shared-color", "ui.root.owner"},
                                                     {"placement", "overlay"},
                                                     {"outer-border", "l150 t10"},
                                                     {"width", "20"},
                                                     {"height", "20"}}));
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  // The borrower takes its colour from the owner, yet after the owner is destroyed it still fills
  // its box with white at (155, 15).
  zan::CObject::destroyObject(owner);
  borrower->prepareColorStates();
  borrower->drawView(tile);
  ASSERT_EQ(borrower->calls.size(), 1u);
  EXPECT_EQ(at(155, 15).r, 255);
}

TEST_F(ViewDrawTest, DebugDump)
{
  state(v, "hover", {{"state-name", "hover"}, {"state-attrs", "opacity"}});
  console.lines.clear();
  zan::CStringArray extra;
  extra.add("first extra");
  // The dump opens with the tag and path, prints the extra lines indented by four spaces, then
  // attributes and the state child, and closes with the tag.
  ASSERT_EQ(firstLine(v->dumpDebug(nullptr, 0, &extra)), "");
  ASSERT_GE(console.lines.size(), 6u);
  EXPECT_EQ(console.lines[0], "<test:recording-view> // ui.root.v");
  EXPECT_EQ(console.lines[1], "    first extra");
  EXPECT_EQ(console.lines.back(), "</test:recording-view>");
  auto has = [&](const std::string& line) {
    return std::find(console.lines.begin(), console.lines.end(), line) != console.lines.end();
  };
  EXPECT_TRUE(has("    color=\"White\""));
  EXPECT_TRUE(has("    <ui:view-state>    "));
  EXPECT_TRUE(has("        state-attrs=\"opacity\""));
  EXPECT_TRUE(has("    </ui:view-state>    "));
}

} // namespace
