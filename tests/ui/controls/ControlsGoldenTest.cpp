// Golden pictures of the controls, painted by the window renderer: a panel
// of the generated "framex1" set with a caption in its top edge's gap and a
// status line of the generated "popup" set, on a flat face, at scales 1 and
// 2; a cropped, a centred and an x-tiled picture; a caption with its
// outline and shadow at scale 1.5. Within 1 a channel. A frame naming a set
// that failed to load draws nothing.

#include "Sources/UI/Resources/ImageSetObject.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"
#include "tests/ui/controls/ControlsTestUtil.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

const zantest::GoldenLimits kWithinOne{1, 0.0, 1};

class ControlsGolden : public ControlsWorld
{
protected:
  void SetUp() override
  {
    ControlsWorld::SetUp();
    paintSceneColours();
    paint("HintPanel", 1.0, 196, 186, 120);
    paint("HintText", 1.0, 20, 20, 20);
    paint("Tile", 1.0, 240, 120, 40);
    pattern.reset(texttest::patternFont());
    fontPath = addFont("pattern", *pattern);
  }

  zan::CCaption* caption(const char* name, std::vector<std::pair<const char*, const char*>> attrs,
                         zan::CObject* parent = nullptr)
  {
    attrs.insert(attrs.begin(), {"font-name", fontPath.c_str()});
    return control<zan::CCaption>("ui:caption", name, attrs, parent);
  }

  ::testing::AssertionResult matches(const char* name)
  {
    const std::vector<uint8_t> picture = frame();
    return zantest::matchesGoldenWithin(name, picture.data(), width, height, width * 4, kWithinOne);
  }

  std::unique_ptr<zan::CFont> pattern;
  std::string fontPath;
};

class ControlsGoldenScales : public ControlsGolden, public testing::WithParamInterface<double>
{
};

TEST_P(ControlsGoldenScales, PanelWithCaptionGapAndStatusLine)
{
  const double s = GetParam();
  setScale(s);
  const std::string panelSet = generatedSet("framex1");
  const std::string grooveSet = generatedSet("framex2");
  const std::string popupSet = generatedSet("popup");
  control<zan::CFrame>("ui:frame-base", "face", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                 {"color", "Window"}, {"image-set", panelSet.c_str()}});
  // As the product's panels: a filled panel, inside it a groove whose top
  // line leaves a gap for the caption standing on it (overlays ignore the
  // panel's inner border, which places the caption).
  zan::CFrame* panel = control<zan::CFrame>(
      "ui:frame-base", "panel",
      {{"placement", "overlay"}, {"outer-border", "l8 t4"}, {"width", "144"}, {"height", "64"}, {"color", "Panel"},
       {"image-set", panelSet.c_str()}, {"has-borders", "true"}, {"has-center", "true"}, {"inner-border", "L4 R4 T3"}});
  control<zan::CFrame>("ui:frame-base", "groove",
                       {{"placement", "overlay"}, {"outer-border", "l4 t8"}, {"width", "136"}, {"height", "52"},
                        {"color", "Groove"}, {"image-set", grooveSet.c_str()}, {"has-borders", "true"},
                        {"path-caption", "^caption"}},
                       panel);
  caption("caption", {{"placement", "top"}, {"alignment-h", "center"}, {"width", "compact"},
                      {"height", "compact"}, {"title", "Reverb"}, {"text-color", "/Caption"}},
          panel);
  zan::CFrame* status = control<zan::CStatusLineController>(
      "ui:status-line-controller", "status",
      {{"placement", "bottom"}, {"width", "100%"}, {"height", "18"}, {"color", "HintPanel"},
       {"image-set", popupSet.c_str()}, {"has-borders", "true"}, {"has-center", "true"}, {"inner-border", "L6 T2"}});
  caption("hint", {{"placement", "top"}, {"width", "100%"}, {"height", "14"}, {"title", "Decay time"},
                   {"text-color", "/HintText"}},
          status);
  layout(160, 90);
  renderer->paintCount = 1; // past the first paint, which takes the native view's scale
  ASSERT_EQ(paintEvent(0, 0, 160, 90), "");
  EXPECT_TRUE(matches(s == 1.0 ? "controls_frames_scale1" : "controls_frames_scale2"));
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlsGoldenScales, testing::Values(1.0, 2.0));

// One striped image of 12 x 8: a picture cropped by "L6 R6 T4 B4" and
// centred in what is left (cut on every side), one centred in a larger area, one tiled in x
// from the right edge across its whole width.
TEST_F(ControlsGolden, CroppedCentredAndTiledPictures)
{
  zantest::Bytes pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      pixels.push_back(uint8_t(x < 2 ? 80 : 255 - 12 * y));
      pixels.push_back(uint8_t(x == 11 ? 128 : 255));
    }
  zan::CImageSet set;
  ASSERT_EQ(firstLine(set.setImage(0, rawImage(12, 8, 2, pixels))), "");
  const std::string path = addSet("stripes", set);
  control<zan::CFrame>("ui:frame-base", "face",
                       {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"color", "Window"},
                        {"image-set", path.c_str()}});
  auto picture = [&](const char* name, const char* border, const char* crop, const char* tiling) {
    control<zan::CPicture>("ui:picture", name,
                           {{"placement", "overlay"}, {"outer-border", border}, {"width", "20"}, {"height", "14"},
                            {"image-set", path.c_str()}, {"color", "Tile"}, {"crop", crop},
                            {"pic-alignment-h", *tiling ? "right" : "center"}, {"pic-alignment-v", "center"},
                            {"is-tiling-x", tiling}});
  };
  picture("cropped", "l2 t3", "L6 R6 T4 B4", "");
  picture("centred", "l26 t3", "0", "");
  picture("tiled", "l50 t3", "0", "true");
  layout(72, 20);
  ASSERT_EQ(paintEvent(0, 0, 72, 20), "");
  EXPECT_TRUE(matches("controls_pictures"));
}

TEST_F(ControlsGolden, CaptionWithShadowAtOneAndAHalf)
{
  setScale(1.5);
  renderer->paintCount = 1;
  const std::string set = generatedSet("framex1");
  control<zan::CFrame>("ui:frame-base", "face", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                 {"color", "Panel"}, {"image-set", set.c_str()}});
  caption("shadowed", {{"placement", "overlay"}, {"outer-border", "l4 t4"}, {"width", "compact"},
                       {"height", "compact"}, {"title", "Hall 1.5"}, {"text-color", "/Caption"},
                       {"shadow-color", "/Shadow"}});
  layout(90, 24);
  ASSERT_EQ(paintEvent(0, 0, 90, 24), "");
  EXPECT_TRUE(matches("controls_caption_shadow"));
}

// The product's edit box set cut inside its last layer: its object reports
// the reader's failure and holds no set, and a bordered, filled frame
// naming it leaves the face under it exactly as it was.
TEST_F(ControlsGolden, AFrameOfASetThatFailedToLoadDrawsNothing)
{
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(zantest::readFileBytes(std::string(ZAN_IMAGESET_DIR) + "/editbox.is", bytes));
  ASSERT_GT(bytes.size(), 40u);
  const std::string file = folder.path() + "/damaged.is";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() - 10));
  zan::CObject* holder = add(sets, "damaged", "imageset");
  EXPECT_NE(firstLine(holder->setAttribute("file", file.c_str(), true)), "");
  EXPECT_EQ(dynamic_cast<zan::CImageSetObject*>(holder)->getImageSet(), nullptr);

  control<zan::CFrame>("ui:frame-base", "face", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                 {"color", "Window"}, {"image-set", generatedSet("framex1").c_str()}});
  layout(60, 30);
  const std::vector<uint8_t> face = fullRepaint(1);
  control<zan::CFrame>("ui:frame-base", "box",
                       {{"placement", "overlay"}, {"outer-border", "l8 t6"}, {"width", "40"}, {"height", "16"},
                        {"color", "Panel"}, {"image-set", "shared::is.damaged"}, {"has-borders", "true"},
                        {"has-center", "true"}});
  layout(60, 30);
  EXPECT_EQ(fullRepaint(1), face);
}

} // namespace
