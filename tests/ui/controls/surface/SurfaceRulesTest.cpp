// The surface's small rules alone: the layer's spread and point building,
// the display order, "add-band-auto-types", the shared axis mapping and
// band colours.

#include "Sources/UI/Controls/ColorPickerMath.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"
#include "Sources/UI/Logic/MinMax.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zan::CControlSurfaceLayer;
using CStructs = zan::CControlSurfaceStructs;

// Builds count points from a default point with an empty extra list and keeps only their x
// positions.
std::vector<double> builtX(int32_t count, bool vertical, bool balanced)
{
  std::vector<CStructs::CPointData> points;
  CControlSurfaceLayer::buildPoints(count, CStructs::CPointData(), vertical, balanced, {}, points);
  std::vector<double> out;
  for (const auto& p : points)
    out.push_back(p.baseX);
  return out;
}

TEST(SurfaceRules, LayerSpreadsCountedPointsAcrossTheAxis)
{
  struct Case
  {
    int32_t count;
    bool vertical, balanced;
    std::vector<double> x;
  } cases[] = {
      {1, true, true, {0.5}},
      {4, true, true, {0.0, 1.0 / 3, 2.0 / 3, 1.0}},
      {2, true, true, {0.0, 1.0}},
      {3, true, false, {0.0, 0.0, 0.0}},
      {3, false, true, {0.0, 0.0, 0.0}}, // horizontal layers spread y
  };
  for (const Case& c : cases) {
    const std::vector<double> x = builtX(c.count, c.vertical, c.balanced);
    ASSERT_EQ(x.size(), c.x.size()) << c.count;
    for (size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.count << " " << i;
  }
  std::vector<CStructs::CPointData> points;
  CControlSurfaceLayer::buildPoints(3, CStructs::CPointData(), false, true, {}, points);
  // For three horizontal points the middle one gets y = 1/2, and both baseY and liveY are set.
  EXPECT_DOUBLE_EQ(points[1].baseY, 0.5);
  EXPECT_DOUBLE_EQ(points[1].liveY, 0.5);
}

TEST(SurfaceRules, SortedOrderKeepsEqualKeysInIndexOrder)
{
  std::vector<int32_t> order;
  // Indices come out sorted by key: 0.2 at index 1, 0.2 at index 4, 0.5, 0.7, 0.9. The two 0.2
  // keys keep their index order. An empty input leaves the order empty.
  zan::sortedOrder({0.7, 0.2, 0.9, 0.5, 0.2}, order);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 4, 3, 0, 2}));
  zan::sortedOrder({}, order);
  EXPECT_TRUE(order.empty());
}

TEST(SurfaceRules, AutoTypesComeInWholeTriples)
{
  struct Case
  {
    const char* text;
    size_t rules;
  } cases[] = {{"100,200,3,5000", 1}, {"100,200", 0}, {"", 0}, {" 1 , 2 , 3 ,, 4,5,6", 2}};
  for (const Case& c : cases) {
    std::vector<zan::CAutoType> rules;
    zan::parseAutoTypes(zan::CString(c.text), rules);
    EXPECT_EQ(rules.size(), c.rules) << c.text;
  }
  std::vector<zan::CAutoType> rules;
  zan::parseAutoTypes(zan::CString("100,200,3,150,400,7"), rules);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].low, 100);
  EXPECT_EQ(rules[0].high, 200);
  EXPECT_EQ(rules[0].filterMode, 3);
  // The value is rounded half away from zero before the lookup. 199.5 becomes 200, which lies in
  // both [100, 200] and [150, 400], and the first rule gives 3. 200.5 becomes 201, so only the
  // second rule applies, giving 7. 99.4 becomes 99, which matches no rule, and 0 is returned.
  EXPECT_EQ(zan::autoTypeFor(rules, 199.5), 3); // 200: both hold it, the first wins
  EXPECT_EQ(zan::autoTypeFor(rules, 200.5), 7); // 201
  EXPECT_EQ(zan::autoTypeFor(rules, 99.4), 0);
}

TEST(SurfaceRules, IntegerValuesRoundHalfAwayFromZero)
{
  EXPECT_EQ(zan::surfaceRound(7.5), 8);
  EXPECT_EQ(zan::surfaceRound(-2.5), -3);
  EXPECT_EQ(zan::surfaceRound(2.4999), 2);
}

TEST(SurfaceRules, AxisMappingAndItsInverse)
{
  // Unclamped beyond the range, and the inverse of the same shape.
  EXPECT_DOUBLE_EQ(zan::mapMinMaxUnclamped(1.5, 0, 10, 1, false), 15.0);
  // The linear map puts 1.5 at 15; the clamped map stops at the top, 10.
  EXPECT_DOUBLE_EQ(zan::mapMinMax(1.5, 0, 10, 1, false), 10.0);
  struct Case
  {
    double lo, hi, power;
    bool log;
  } cases[] = {{0, 10, 1, false}, {20, 20000, 1, true}, {0, 1, 2, false}, {200, 2000, 0.5, true}};
  // Each shape is checked as a round trip over t in 0..1: linear, logarithmic, power 2, and power
  // 0.5 with a log scale.
  for (const Case& c : cases)
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
      const double v = zan::mapMinMax(t, c.lo, c.hi, c.power, c.log);
      EXPECT_NEAR(zan::unmapMinMax(v, c.lo, c.hi, c.power, c.log), t, 1e-12) << c.lo << " " << t;
    }
  // Degenerate input maps to 0: an empty range of 3..3, a log scale whose low end is 0, and a
  // value below a power-2 range.
  EXPECT_EQ(zan::unmapMinMax(5, 3, 3, 1, false), 0.0);
  EXPECT_EQ(zan::unmapMinMax(5, 0, 10, 1, true), 0.0);
  EXPECT_EQ(zan::unmapMinMax(-5, 0, 10, 2, false), 0.0);
}

// This is the hue of the colour's full shade, found by scaling each 0..255 channel to 0..1.
double topHue(const zan::CColor& c)
{
  const zan::CPixel p = c.getShade(255);
  return zan::convertRGBToHSV({p.r / 255.0, p.g / 255.0, p.b / 255.0}).h;
}

TEST(SurfaceRules, BandColourAddsTheModifiersHue)
{
  double r = 0, g = 0, b = 0;
  zan::CColor modifier;
  zan::CColor::fromHue(0.6, r, g, b);
  modifier.setLinear(int32_t(r * 255 + 0.5), int32_t(g * 255 + 0.5), int32_t(b * 255 + 0.5));
  modifier.setOpacity(0.5);
  double band[3];
  zan::CColor::fromHue(0.5, band[0], band[1], band[2]);
  CStructs::CBandColor color;
  color.update(band, &modifier, true);
  // The hues add and wrap around: the band's 0.5 plus the modifier's 0.6 gives 1.1, which becomes
  // 0.1. The opacity is the modifier's 0.5.
  EXPECT_NEAR(topHue(color.color), 0.1, 0.005);
  EXPECT_DOUBLE_EQ(color.color.getOpacity(), 0.5);

  // Without a modifier: the (normalised) colour itself, opaque.
  CStructs::CBandColor plain;
  const double red[3] = {1.0, 0.0, 0.0};
  plain.update(red, nullptr, false);
  EXPECT_EQ(plain.color.getShade(255).r, 255);
  EXPECT_EQ(plain.color.getShade(255).g, 0);
  EXPECT_DOUBLE_EQ(plain.color.getOpacity(), 1.0);
}

TEST(SurfaceRules, EqualBandColourInputsBuildOnce)
{
  zan::CColor modifier;
  modifier.setLinear(200, 100, 50);
  const double rgb[3] = {0.2, 0.4, 0.6};
  CStructs::CBandColor color;
  color.update(rgb, &modifier, true);
  color.update(rgb, &modifier, true);
  // Equal inputs rebuild only once. A new modifier value, a changed flag, or a change of 0.01 in
  // one channel each force a rebuild.
  EXPECT_EQ(color.builds, 1u);
  modifier.setLinear(10, 100, 50); // the modifier changed: its counter moved
  color.update(rgb, &modifier, true);
  EXPECT_EQ(color.builds, 2u);
  color.update(rgb, &modifier, false);
  EXPECT_EQ(color.builds, 3u);
  const double other[3] = {0.2, 0.4, 0.61};
  color.update(other, &modifier, false);
  EXPECT_EQ(color.builds, 4u);
}

} // namespace
