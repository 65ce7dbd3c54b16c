// The picture: its crop slot, alignments (exact texts, centre rounding),
// the alignment target, tiling over the slot's left edge, the compact size
// in layout units, and a range without an image.

#include "tests/ui/controls/ControlsTestUtil.h"

#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;
using zan::CPicture;

class PictureTest : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    paint("Ink", 1.0, 250, 250, 250);
    // Image 0: 10 x 6 at layer scale 1; image 1 (range "big"): 32 x 16.
    zan::CImageSet set;
    ASSERT_EQ(firstLine(set.setImage(0, solidImage(10, 6, 255))), "");
    ASSERT_EQ(firstLine(set.setImage(1, solidImage(32, 16, 255))), "");
    set.insertRange("big").firstSlot = 1;
    set.insertRange("empty").firstSlot = 7;
    path = addSet("pics", set);
  }

  CPicture* picture(const char* name, std::vector<std::pair<const char*, const char*>> attrs)
  {
    attrs.insert(attrs.begin(), {{"image-set", path.c_str()}, {"placement", "overlay"}, {"color", "Ink"}});
    return control<CPicture>("ui:picture", name, attrs);
  }

  void lay(int w = 200, int h = 100) { layout(w, h); }

  zan::CIntRect slotRect(CPicture* p) { return p->clipSlot(p->imageClipSlot()).base; }

  std::string path;
};

TEST_F(PictureTest, CropSlots)
{
  setScale(2.0);
  CPicture* none = picture("none", {{"crop", "0"}, {"outer-border", "l10 t10"}, {"width", "40"}, {"height", "20"}});
  CPicture* absent = picture("absent", {{"outer-border", "l60 t10"}, {"width", "40"}, {"height", "20"}});
  CPicture* tb = picture("tb", {{"crop", "TB2"}, {"outer-border", "l110 t10"}, {"width", "40"}, {"height", "20"}});
  lay();
  EXPECT_FALSE(none->hasCrop());
  EXPECT_EQ(none->imageClipSlot(), 1);
  // No crop text still gets a slot of its own, equal to the area.
  EXPECT_TRUE(absent->hasCrop());
  EXPECT_GE(absent->imageClipSlot(), 2);
  const zan::CIntRect a = slotRect(absent);
  EXPECT_EQ((std::vector<int32_t>{a.x, a.y, a.width, a.height}), (std::vector<int32_t>{120, 20, 80, 40}));
  // "TB2" at scale 2: 4 device pixels off the top and off the bottom.
  const zan::CIntRect t = slotRect(tb);
  EXPECT_EQ((std::vector<int32_t>{t.x, t.y, t.width, t.height}), (std::vector<int32_t>{220, 24, 80, 32}));
  // The image aligns in the cropped slot: top left at its corner.
  EXPECT_EQ(tb->imageX(), 220);
  EXPECT_EQ(tb->imageY(), 24);
}

// 3 pixels of slack centre at 1.5, rounded half away: 2 pixels in. Only
// the exact keywords align; anything else is left and top.
TEST_F(PictureTest, AlignmentsAndTheirTexts)
{
  struct Case
  {
    const char* h;
    const char* v;
    int32_t x;
    int32_t y;
  };
  const Case cases[] = {{"center", "center", 2, 2}, {"right", "bottom", 3, 4}, {"left", "top", 0, 0},
                        {"Center", "Bottom", 0, 0}, {"", "", 0, 0}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.h) + "/" + c.v);
    const std::string name = "p" + std::to_string(i);
    const std::string border = "l" + std::to_string(20 * i) + " t0";
    CPicture* p = picture(name.c_str(), {{"crop", "0"},
                                         {"pic-alignment-h", c.h},
                                         {"pic-alignment-v", c.v},
                                         {"outer-border", border.c_str()},
                                         {"width", "13"},
                                         {"height", "10"}});
    lay();
    EXPECT_EQ(p->imageX(), 20 * i + c.x);
    EXPECT_EQ(p->imageY(), c.y);
    ++i;
  }
}

// With a target the picture stands where the target's own first image
// would, in the target's slot of the same number.
TEST_F(PictureTest, AlignmentTargetGivesThePlace)
{
  CPicture* knob = picture("knob", {{"crop", "0"}, {"pic-alignment-h", "center"}, {"pic-alignment-v", "center"},
                                    {"outer-border", "l50 t20"}, {"width", "41"}, {"height", "31"}});
  CPicture* label = picture("label", {{"crop", "0"}, {"pic-alignment-h", "center"}, {"pic-alignment-v", "center"},
                                      {"pic-alignment-target", "^knob"}, {"width", "10"}, {"height", "10"}});
  lay();
  EXPECT_EQ(knob->imageX(), 50 + 16);
  EXPECT_EQ(knob->imageY(), 20 + 13);
  EXPECT_EQ(label->imageX(), knob->imageX());
  EXPECT_EQ(label->imageY(), knob->imageY());
}

// Tiling in x from an image placed right of the slot's left edge still
// covers that edge; without tiling the edge stays empty.
TEST_F(PictureTest, TilingCoversTheSlotsLeftEdge)
{
  CPicture* tiled = picture("tiled", {{"crop", "0"}, {"pic-alignment-h", "right"}, {"is-tiling-x", "true"},
                                      {"outer-border", "l0 t0"}, {"width", "37"}, {"height", "6"}});
  CPicture* single = picture("single", {{"crop", "0"}, {"pic-alignment-h", "right"}, {"outer-border", "l0 t20"},
                                        {"width", "37"}, {"height", "6"}});
  lay(60, 40);
  EXPECT_EQ(tiled->imageX(), 27);
  EXPECT_EQ(paintEvent(0, 0, 60, 40), "");
  const std::vector<uint8_t> f = frame();
  auto red = [&](int x, int y) { return f[(size_t(y) * 60 + x) * 4]; };
  EXPECT_EQ(red(0, 2), 250);
  EXPECT_EQ(red(36, 2), 250);
  EXPECT_EQ(red(37, 2), 0);
  EXPECT_EQ(red(0, 22), 0);
  EXPECT_EQ(red(27, 22), 250);
  (void)single;
}

TEST_F(PictureTest, CompactSizeIsTheImageInLayoutUnitsAtEveryScale)
{
  for (double s : {1.0, 2.0, 1.5}) {
    SCOPED_TRACE(s);
    setScale(s);
    const std::string name = "big" + std::to_string(int(s * 10));
    CPicture* p = picture(name.c_str(), {{"image-set-range", "big"}, {"width", "compact"}, {"height", "compact"}});
    lay();
    EXPECT_DOUBLE_EQ(p->getAttrDouble("compact-width"), 32.0);
    EXPECT_DOUBLE_EQ(p->getAttrDouble("compact-height"), 16.0);
    EXPECT_DOUBLE_EQ(p->area()->totalRect().width, 32.0 * s);
    EXPECT_DOUBLE_EQ(p->area()->totalRect().height, 16.0 * s);
  }
}

// A range past the images: nothing to measure, place or draw.
TEST_F(PictureTest, RangeWithoutAnImageDrawsNothing)
{
  CPicture* p = picture("nothing", {{"image-set-range", "empty"}, {"pic-alignment-h", "center"},
                                    {"is-tiling-x", "true"}, {"is-tiling-y", "true"}, {"width", "compact"},
                                    {"height", "compact"}});
  CPicture* unset = control<CPicture>("ui:picture", "unset", {{"placement", "overlay"}, {"width", "compact"}});
  lay(60, 40);
  EXPECT_EQ(p->getAttrDouble("compact-width"), 0.0);
  EXPECT_EQ(p->getAttrDouble("compact-height"), 0.0);
  EXPECT_EQ(unset->getAttrDouble("compact-width"), 0.0);
  EXPECT_EQ(p->imageX(), 0);
  EXPECT_EQ(paintEvent(0, 0, 60, 40), "");
  for (uint8_t byte : frame())
    ASSERT_EQ(byte, 0);
}

} // namespace
