// Golden pictures of three rulers around a 400 x 200 ruled view with the
// product's font: a log ruler on top whose labels name items of a value
// list, a linear ruler on the left with captions, and a ruler below whose
// labels are read-out views; at scales 1 and 1.5.

#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"
#include "tests/ui/controls/ruler/RulerTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace rulertest;

class RulerGolden : public RulerWorld, public testing::WithParamInterface<double>
{
protected:
  zan::CFont* labelFont() override
  {
    std::vector<uint8_t> bytes;
    if (!zantest::readFileBytes(std::string(ZAN_FONT_DIR) + "/base.fnt", bytes))
      return nullptr;
    zan::CByteBuffer buffer;
    buffer.setSize(uint32_t(bytes.size()));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    auto* loaded = new zan::CFont;
    EXPECT_EQ(firstLine(loaded->loadFromMemory(buffer)), "");
    return loaded;
  }
};

TEST_P(RulerGolden, ThreeRulersAroundAView)
{
  const double s = GetParam();
  setScale(s);
  renderer->paintCount = 1; // past the first paint, which takes the native view's scale
  valueList(ui, "bands", {"Sub", "Bass", "Low mid", "Mid", "Presence", "Air"});
  // Each caption ruler fills an area of its own.
  control<zan::CRulerArea>("ui:ruler-area", "top-labels", {{"placement", "window-overlay"}, {"text-color", "/Label"}});
  zan::CRuler* top =
      ruler("top", "top", {{"titles", "ui.bands"}, {"label-size", "50"}, {"label-area-path", "ui.root.top-labels"}});
  range(top, 20.0, 20000.0, true);
  zan::CRuler* left = ruler("left", "left", {{"ruler-stepping", "1/3/6"}, {"label-format", "%+.0f"}});
  range(left, -18.0, 18.0);
  zan::CRuler* bottom = ruler("bottom", "bottom",
                              {{"is-label-readout", "true"}, {"label-readout-tag", "test:label-readout"},
                               {"is-hairline-inward", "true"}, {"label-format", "%.1f"}});
  range(bottom, 0.0, 10.0);
  layout(600, 320);
  ASSERT_FALSE(captions().empty());
  ASSERT_FALSE(bottom->labelViews().isEmpty());
  const std::vector<uint8_t> picture = fullRepaint(1);
  EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "ruler_scale1" : "ruler_scale1_5", picture.data(), width,
                                           height, width * 4));
}

INSTANTIATE_TEST_SUITE_P(Scales, RulerGolden, testing::Values(1.0, 1.5));

} // namespace
