// The frame: piece rectangles (shortage shared, the caption gap, a fixed
// frame), image positions, corners only, the flat fill, content opacity
// and the paint's cover, missing images, the second layer colour, and the
// status line controller built on it.

#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;
using zan::CFrame;

// A cell's clip slot as x, y, width, height in window pixels.
std::vector<int32_t> cellRect(CFrame* f, int32_t cell)
{
  const zan::CIntRect& r = f->clipSlot(f->cellClipSlot(cell)).base;
  return {r.x, r.y, r.width, r.height};
}

class FrameTest : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    paint("Panel", 1.0, 100, 110, 120);
    paint("Glass", 0.99, 100, 110, 120);
    paint("Solid", 0.995, 100, 110, 120);
  }

  // Images 0-8 at layer scale 1: corners w x h of shade 60, edges of
  // shade 120 (1 pixel along the edge), a 4 x 4 centre; image 5's layer
  // carries shade 200 for the fill. missing lists numbers left out.
  std::string frameSet(const char* name, int32_t w, int32_t h, std::vector<uint32_t> missing = {})
  {
    zan::CImageSet set;
    auto put = [&](uint32_t n, zan::CImage* image) {
      if (std::find(missing.begin(), missing.end(), n) != missing.end()) {
        delete image;
        return;
      }
      ASSERT_EQ(firstLine(set.setImage(n, image)), "");
    };
    for (uint32_t corner : {4u, 6u, 7u})
      put(corner, solidImage(w, h, 60));
    put(5, solidImage(w, h, 60, 1.0, 200));
    put(0, solidImage(1, h, 120));
    put(3, solidImage(1, h, 120));
    put(1, solidImage(w, 1, 120));
    put(2, solidImage(w, 1, 120));
    put(8, solidImage(4, 4, 30));
    return addSet(name, set);
  }

  CFrame* frame_(const char* name, const std::string& set, std::vector<std::pair<const char*, const char*>> attrs,
                 const char* tag = "ui:frame-base")
  {
    attrs.insert(attrs.begin(), {{"image-set", set.c_str()}, {"placement", "overlay"}, {"color", "Panel"}});
    return control<CFrame>(tag, name, attrs);
  }
};

// 16-pixel sides in a 20-pixel view give up 6 pixels each: L = R = 10, and
// the middle column has nothing left.
TEST_F(FrameTest, NarrowViewSharesTheShortage)
{
  const std::string set = frameSet("wide", 16, 8);
  CFrame* f = frame_("narrow", set, {{"has-borders", "true"}, {"outer-border", "l5 t5"}, {"width", "20"},
                                     {"height", "40"}});
  layout(100, 60);
  ASSERT_TRUE(f->prepare());
  EXPECT_TRUE(f->arePiecesValid());
  EXPECT_EQ(cellRect(f, 0), (std::vector<int32_t>{5, 5, 10, 8}));
  EXPECT_EQ(cellRect(f, 6), (std::vector<int32_t>{15, 5, 10, 8}));
  EXPECT_EQ(cellRect(f, 1), (std::vector<int32_t>{5, 13, 10, 24}));
  EXPECT_EQ(cellRect(f, 3)[2], 0);
  EXPECT_EQ(cellRect(f, 5)[2], 0);
  // The right column's images align right, the bottom row's bottom.
  EXPECT_EQ(f->cellX(8), 25 - 16);
  EXPECT_EQ(f->cellY(8), 45 - 8);
  shared->runPreparePass(0);
}

// A title splits the top edge around the caption with 5 x scale on each
// side; an empty title gives the whole edge back.
TEST_F(FrameTest, CaptionGapFollowsTheTitle)
{
  setScale(2.0);
  std::unique_ptr<zan::CFont> font(texttest::makeFont(256, 10));
  const std::string fontPath = addFont("gap", *font);
  const std::string set = frameSet("gapped", 8, 8);
  CFrame* f = frame_("panel", set, {{"has-borders", "true"}, {"has-center", "true"}, {"path-caption", ".caption"},
                                    {"width", "200"}, {"height", "60"}});
  zan::CCaption* c = control<zan::CCaption>("ui:caption", "caption",
                                            {{"font-name", fontPath.c_str()}, {"placement", "top"},
                                             {"alignment-h", "center"}, {"width", "compact"}, {"height", "compact"},
                                             {"title", "abc"}},
                                            f);
  layout(220, 80);
  ASSERT_TRUE(f->prepare());
  // W = 400, L = R = 16 (8 pixels at layer scale 1), top edge 368;
  // caption 60 wide: halves of 184 - 30 - 10 = 144.
  ASSERT_DOUBLE_EQ(c->area()->totalRect().width, 60.0);
  EXPECT_EQ(cellRect(f, 3), (std::vector<int32_t>{16, 0, 144, 16}));
  EXPECT_EQ(cellRect(f, CFrame::kTopRightHalf), (std::vector<int32_t>{16 + 144 + 20 + 60, 0, 144, 16}));
  // The gap lies around the caption.
  EXPECT_EQ(int32_t(c->area()->totalRect().x), 16 + 144 + 10);

  ASSERT_EQ(firstLine(c->setAttribute("title", "", true)), "");
  EXPECT_TRUE(f->needsLayout());
  layout(220, 80);
  ASSERT_TRUE(f->prepare());
  EXPECT_EQ(cellRect(f, 3), (std::vector<int32_t>{16, 0, 368, 16}));
  EXPECT_EQ(cellRect(f, CFrame::kTopRightHalf)[2], 0);
  shared->runPreparePass(0);
}

// Only the four corners, and the centre fill that "has-center" asks for.
TEST_F(FrameTest, CornersOnlyDrawsCornersAndTheFill)
{
  const std::string set = frameSet("corners", 4, 4);
  CFrame* f = frame_("corners", set, {{"has-corners-only", "true"}, {"has-center", "true"}, {"width", "20"},
                                      {"height", "20"}});
  layout(20, 20);
  EXPECT_EQ(paintEvent(0, 0, 20, 20), "");
  const std::vector<uint8_t> picture = frame();
  const zan::CColor* panel = f->fillColor();
  ASSERT_NE(panel, nullptr);
  const zan::CPixel corner = panel->getShade(60);
  const zan::CPixel fill = panel->getShade(200);
  auto red = [&](int x, int y) { return picture[(size_t(y) * 20 + x) * 4]; };
  EXPECT_EQ(red(0, 0), corner.r);
  EXPECT_EQ(red(19, 19), corner.r);
  EXPECT_EQ(red(10, 10), fill.r);
  EXPECT_EQ(red(10, 0), 0); // no edges
  EXPECT_EQ(red(0, 10), 0);
  EXPECT_EQ(f->fillShade(), 200u);
}

// A bordered frame below 0.1 pixel lays out nothing and draws nothing; a
// plain fill needs no size and no layout.
TEST_F(FrameTest, TinyFramesAndPlainFills)
{
  const std::string set = frameSet("tiny", 4, 4);
  CFrame* bordered = frame_("bordered", set, {{"has-borders", "true"}, {"width", "0.05"}, {"height", "20"}});
  CFrame* plain = frame_("plain", set, {{"width", "0.05"}, {"height", "20"}});
  layout(20, 20);
  EXPECT_TRUE(bordered->prepare());
  EXPECT_FALSE(bordered->arePiecesValid());
  EXPECT_EQ(bordered->fillColor(), nullptr);
  EXPECT_TRUE(plain->prepare());
  EXPECT_NE(plain->fillColor(), nullptr);
  EXPECT_TRUE(plain->needsLayout()); // a plain fill never lays pieces out
  EXPECT_EQ(plain->cellClipSlot(0), 0);
}

// The fill decides the content opacity: above 0.99 it covers, so a static
// view wholly under it is not drawn.
TEST_F(FrameTest, OpaqueFillCoversWhatLiesUnder)
{
  const std::string set = frameSet("cover", 4, 4);
  struct Case
  {
    const char* colour;
    double opacity;
  };
  for (const Case& c : {Case{"Solid", 1.0}, Case{"Glass", 0.0}}) {
    SCOPED_TRACE(c.colour);
    const std::string under = std::string("under-") + c.colour;
    painttest::PaintView* hidden = box(under.c_str(), 10, 10, 20, 20, "Panel");
    const std::string name = std::string("fill-") + c.colour;
    CFrame* f = frame_(name.c_str(), set, {{"color", c.colour}, {"opaque-border", "0"}, {"width", "100"},
                                           {"height", "50"}});
    layout(100, 50);
    EXPECT_EQ(paintEvent(0, 0, 100, 50), "");
    EXPECT_DOUBLE_EQ(f->getContentOpacity(), c.opacity);
    EXPECT_EQ(hidden->draws, c.opacity > 0 ? 0 : 1);
    zan::CObject::destroyObject(f);
    zan::CObject::destroyObject(hidden);
  }
}

// Without images 0, 4 and 5 the bottom row collapses; without 6 nothing of
// the grid is valid. Neither draws outside what is there.
TEST_F(FrameTest, MissingImagesCollapseTheirRowsAndColumns)
{
  const std::string noBottom = frameSet("nobottom", 4, 4, {0, 4, 5});
  const std::string noCorner = frameSet("nocorner", 4, 4, {4, 6});
  CFrame* a = frame_("a", noBottom, {{"has-borders", "true"}, {"has-center", "true"}, {"width", "30"},
                                     {"height", "30"}});
  CFrame* b = frame_("b", noCorner, {{"has-borders", "true"}, {"outer-border", "l40 t0"}, {"width", "30"},
                                     {"height", "30"}});
  layout(80, 40);
  EXPECT_EQ(paintEvent(0, 0, 80, 40), "");
  EXPECT_TRUE(a->arePiecesValid());
  EXPECT_EQ(cellRect(a, 1), (std::vector<int32_t>{0, 4, 4, 26}));
  EXPECT_EQ(cellRect(a, 2)[3], 0);
  EXPECT_EQ(a->fillColor(), nullptr); // image 5 carries the fill
  EXPECT_FALSE(b->arePiecesValid());
  const std::vector<uint8_t> picture = frame();
  for (int x = 40; x < 80; ++x)
    for (int y = 0; y < 40; ++y)
      ASSERT_EQ(picture[(size_t(y) * 80 + x) * 4], 0) << x << "," << y;
}

TEST_F(FrameTest, SecondLayerColourAndTextureOffset)
{
  const std::string set = frameSet("layered", 4, 4);
  CFrame* f = frame_("layered", set, {{"has-borders", "true"}, {"second-layer-color", "Accent"},
                                      {"textured-background-offset-x", "3"}, {"width", "30"}, {"height", "30"}});
  EXPECT_EQ(text(f->colors()->slotNames[0]), "");
  EXPECT_EQ(text(f->colors()->slotNames[1]), "/Accent");
  setScale(2.0);
  layout(40, 40);
  ASSERT_TRUE(f->prepare());
  // Columns 1 and 3 move by 3 x 2 pixels; the corners stay.
  EXPECT_EQ(f->cellX(3), 8 + 6);
  EXPECT_EQ(f->cellX(5), 8 + 6);
  EXPECT_EQ(f->cellX(0), 0);
  shared->runPreparePass(0);
}

// A fixed frame lies over the visible part: the cells move with the clip.
TEST_F(FrameTest, FixedFrameFollowsTheVisiblePart)
{
  const std::string set = frameSet("fixed", 4, 4);
  CFrame* f = frame_("fixed", set, {{"has-borders", "true"}, {"is-fixed-frame", "true"}, {"outer-border", "l-10 t0"},
                                    {"width", "40"}, {"height", "20"}});
  layout(40, 20);
  ASSERT_TRUE(f->prepare());
  EXPECT_EQ(cellRect(f, 0), (std::vector<int32_t>{0, 0, 4, 4}));
  EXPECT_EQ(cellRect(f, 6), (std::vector<int32_t>{26, 0, 4, 4}));
  shared->runPreparePass(0);
}

TEST_F(FrameTest, StatusLineMovesAwayFromThePointer)
{
  struct Case
  {
    const char* start;
    std::vector<std::string> after; // placement after each entry
  };
  const Case cases[] = {{"bottom", {"top", "bottom", "top"}},
                        {"top", {"bottom", "top"}},
                        {"inline", {"bottom"}},
                        {"", {"bottom"}}};
  zan::CView* holder = control<zan::CView>("ui:view", "holder", {{"placement", "overlay"}, {"width", "100%"},
                                                                  {"height", "100%"}});
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string name = "status" + std::to_string(i++);
    std::vector<std::pair<const char*, const char*>> attrs = {{"width", "100%"}, {"height", "10"}};
    if (*c.start)
      attrs.push_back({"placement", c.start});
    auto* s = control<zan::CStatusLineController>("ui:status-line-controller", name.c_str(), attrs, holder);
    layout(100, 50);
    for (const std::string& expected : c.after) {
      ASSERT_EQ(firstLine(s->runEvent("mouse-enter")), "");
      EXPECT_EQ(text(s->getAttrString("placement")), expected);
      layout(100, 50);
      EXPECT_DOUBLE_EQ(s->area()->totalRect().y, expected == "top" ? 0.0 : 40.0);
    }
    zan::CObject::destroyObject(s);
  }
}

} // namespace
