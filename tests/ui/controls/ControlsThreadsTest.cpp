// Captions, pictures and frames drawn by the renderer's workers: a window of
// panels (the generated sets), grooves with caption gaps, captions with
// shadows, shadows and tiled pictures painted with no worker, with two and
// with up to eight gives one picture. Several tiles draw one view at once,
// so the draws may only read what prepare left (ThreadSanitizer watches).

#include "tests/ui/controls/ControlsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// Builds one window of eight shadowed panels from the generated frame sets, each holding a
// captioned groove, a shadowed caption and a cropped picture tiled both ways, then repaints it
// with different worker counts and expects identical pixels. build must run before any repaint: it
// sets the scale, palette, pattern font and image sets, then lays the window out at 780 x 420.
// Clearing the renderer's native view makes the frames come from the tiles, and several workers
// drawing one view at once leave ThreadSanitizer to catch any write during a draw.
class ControlsThreads : public ControlsWorld, public testing::WithParamInterface<double>
{
protected:
  void build(double s)
  {
    renderer->nativeView = nullptr; // the frames are read from the tiles
    setScale(s);
    // Starts the paint count at one, as the golden tests do, before any paint happens.
    renderer->paintCount = 1;
    paintSceneColours();
    pattern.reset(texttest::patternFont());
    const std::string font = addFont("pattern", *pattern);
    const std::string panelSet = generatedSet("framex1");
    const std::string grooveSet = generatedSet("framex2");
    const std::string shadowSet = generatedSet("shadow");
    control<zan::CFrame>("ui:frame-base", "face", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                                                   {"color", "Window"}, {"image-set", panelSet.c_str()}});
    for (int i = 0; i < 8; ++i) {
      // Four columns 190 pixels apart and two rows 200 apart: panel 5 sits at l200 t210, and its
      // shadow sits 8 pixels left and 6 up at l192 t204.
      const std::string at = "l" + std::to_string(10 + (i % 4) * 190) + " t" + std::to_string(10 + (i / 4) * 200);
      const std::string shadowAt =
          "l" + std::to_string(2 + (i % 4) * 190) + " t" + std::to_string(4 + (i / 4) * 200);
      const std::string n = std::to_string(i);
      // The 196-pixel shadow overhangs its 180-pixel panel by 8 on the left and right, 6 above and
      // 10 below, so the last column's shadow ends at x 770, inside the 780-pixel window.
      control<zan::CFrame>("ui:shadow", ("shadow" + n).c_str(),
                           {{"placement", "overlay"}, {"outer-border", shadowAt.c_str()}, {"width", "196"},
                            {"height", "196"}, {"color", "Shadow"}, {"image-set", shadowSet.c_str()},
                            {"has-borders", "true"}});
      zan::CFrame* panel = control<zan::CFrame>(
          "ui:frame-base", ("panel" + n).c_str(),
          {{"placement", "overlay"}, {"outer-border", at.c_str()}, {"width", "180"}, {"height", "180"},
           {"color", "Panel"}, {"image-set", panelSet.c_str()}, {"has-borders", "true"}, {"has-center", "true"},
           {"inner-border", "L4 R4 T3"}, {"opaque-border", "6"}});
      control<zan::CFrame>("ui:frame-base", "groove",
                           {{"placement", "overlay"}, {"outer-border", "l4 t8"}, {"width", "172"}, {"height", "168"},
                            {"color", "Groove"}, {"image-set", grooveSet.c_str()}, {"has-borders", "true"},
                            {"path-caption", "^caption"}},
                           panel);
      control<zan::CCaption>("ui:caption", "caption",
                             {{"font-name", font.c_str()}, {"placement", "top"}, {"alignment-h", "center"},
                              {"width", "compact"}, {"height", "compact"}, {"title", ("Panel " + n).c_str()},
                              {"text-color", "/Caption"}, {"shadow-color", "/Shadow"}},
                             panel);
      control<zan::CPicture>("ui:picture", "stripe",
                             {{"placement", "overlay"}, {"outer-border", "l10 t60"}, {"width", "160"},
                              {"height", "20"}, {"image-set", grooveSet.c_str()}, {"color", "Caption"},
                              {"crop", "L2 R2"}, {"is-tiling-x", "true"}, {"is-tiling-y", "true"}},
                             panel);
    }
    layout(780, 420);
  }

  std::unique_ptr<zan::CFont> pattern;
};

TEST_P(ControlsThreads, WorkersPaintTheSamePicture)
{
  build(GetParam());
  // The argument to fullRepaint changes how many workers paint, as lastPaintWorkers shows: none at
  // 2, two at 8, more than two at 24; each picture must equal the one painted alone byte for byte.
  const std::vector<uint8_t> alone = fullRepaint(2);
  EXPECT_EQ(renderer->lastPaintWorkers, 0);
  EXPECT_EQ(fullRepaint(8), alone);
  EXPECT_EQ(renderer->lastPaintWorkers, 2);
  EXPECT_EQ(fullRepaint(24), alone);
  EXPECT_GT(renderer->lastPaintWorkers, 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlsThreads, testing::Values(1.0, 2.0));

} // namespace
