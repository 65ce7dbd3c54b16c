// The knob headless: the radial value and the press zones, geometry and
// the zero tick, the layers each style draws, the hover glow's fade, the
// labels it shows and the knob labels' placement.

#include "tests/ui/controls/knob/KnobTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace knobtest;

class Knob : public KnobWorld
{
};

// The product's zones: the arc starts at 0.89 of a turn (lower left) and
// ends at 0.60 (lower right); the dead zone between snaps to the nearer end.
TEST(KnobRadial, ValueOfTurn)
{
  struct Case
  {
    double a;
    double expected;
  } cases[] = {{0.89, 0.0}, {0.60, 1.0}, {0.0, 0.11 / 0.71}, {0.25, 0.36 / 0.71}, {0.7, 1.0},
               {0.8, 0.0},  {0.745, 1.0}, {0.95, 0.06 / 0.71}};
  for (const Case& c : cases)
    EXPECT_NEAR(zan::CKnob::radialValueOfTurn(c.a, 0.89, 0.60), c.expected, 1e-12) << c.a;
  EXPECT_NEAR(zan::CKnob::radialValueOfTurn(0.0, 0.89, 0.60), 0.1549, 5e-5);
}

TEST(KnobZeroTick, FractionOfTheDisplayRange)
{
  struct Case
  {
    double d0, d1, t;
  } cases[] = {
      {-18.0, 6.0, 0.75},  // a gain range: the tick right of the top
      {-12.0, 12.0, -1.0}, // zero in the middle: none
      {0.0, 100.0, -1.0},  // zero at an end: none
      {-100.0, 0.0, -1.0},
      {-60.0, 12.0, 60.0 / 72.0},
      {-3.0, 3.0, -1.0},
      // An empty or broken range has no zero on it (and no division by it).
      {5.0, 5.0, -1.0},
      {0.0, 0.0, -1.0},
      {NAN, 1.0, -1.0},
      {-INFINITY, 6.0, -1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(zan::CKnob::zeroTickFraction(c.d0, c.d1), c.t, 1e-12) << c.d0 << ".." << c.d1;
}

// The pointer's highlight ramp, worked by hand: shade k of the colour
// times k / 255, its saturation up to 1.65 times in the dark shades
// (through shade 193) and its value up to 1.35 times from shade 242 on.
TEST(KnobPointerColor, HighlightRampShades)
{
  struct Case
  {
    double r, g, b;
    uint32_t shade;
    zan::CPixel expected;
  } cases[] = {
      // Hue 1/18, saturation 0.75: at the top the value 1.08 passes 1.
      {0.8, 0.4, 0.2, 255, zan::CPixel{255, 138, 69, 255}},
      // Saturation 1.2375: the smallest channel goes below 0 and is limited.
      {0.8, 0.4, 0.2, 193, zan::CPixel{154, 27, 0, 255}},
      {0.8, 0.4, 0.2, 0, zan::CPixel{0, 0, 0, 255}},
      // The mirror image on the blue side (sector 3).
      {0.2, 0.4, 0.8, 255, zan::CPixel{69, 138, 255, 255}},
      // Greys only brighten: 0.5 x 1.35, and half way up the top shades.
      {0.5, 0.5, 0.5, 255, zan::CPixel{172, 172, 172, 255}},
      {0.5, 0.5, 0.5, 217, zan::CPixel{127, 127, 127, 255}},
      {1.0, 1.0, 1.0, 128, zan::CPixel{128, 128, 128, 255}},
      {1.0, 1.0, 1.0, 255, zan::CPixel{255, 255, 255, 255}},
      // Pure red at hue 1 after the conversion's wrap: sector 0 again.
      {1.0, 0.0, 0.0, 255, zan::CPixel{255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    zan::CColor color;
    color.setOpacity(0.3);
    zan::CKnob::fillHighlightRamp(color, c.r, c.g, c.b);
    EXPECT_EQ(color.getOpacity(), 1.0);
    EXPECT_EQ(color.getChangeCount(), 1u);
    ASSERT_NE(color.getRamp(), nullptr);
    EXPECT_EQ(color.getRamp()[c.shade], c.expected) << c.r << "," << c.g << "," << c.b << " shade " << c.shade;
  }
}

TEST(KnobRange, FramesRoundHalfAwayAndStayInside)
{
  const zan::CKnobRange r{11, 71};
  EXPECT_EQ(r.frameAt(0.0), 11);
  EXPECT_EQ(r.frameAt(0.5), 41);
  EXPECT_EQ(r.frameAt(1.0), 71);
  EXPECT_EQ(r.frameAt(-1.0), 11);
  EXPECT_EQ(r.frameAt(7.0), 71);
  EXPECT_EQ((zan::CKnobRange{0, 3}).frameAt(0.5), 2); // 1.5 rounds away from zero
  EXPECT_EQ((zan::CKnobRange{0, -1}).frameAt(0.5), -1);
}

TEST_F(Knob, GeometryZonesAndZeroTickAtScaleOne)
{
  zan::CKnob* k = knob("k", 10, 20);
  lay();
  EXPECT_EQ(k->style(), zan::CKnob::kStyleLayered);
  EXPECT_DOUBLE_EQ(k->centerPxX(), 37.0);
  EXPECT_NEAR(k->centerPxY(), 33.5, 1e-12);
  EXPECT_NEAR(k->innerRadiusPx(), 19.98, 1e-12);
  EXPECT_NEAR(k->outerRadiusPx(), 32.56, 1e-12);
  // Zones by the distance from the centre (0.3 of the width lies in the ring).
  EXPECT_EQ(k->pressZone(37.0 + 0.3 * 74.0, 33.5), 2);
  EXPECT_EQ(k->pressZone(37.0, 33.5 + 10.0), 1);
  EXPECT_EQ(k->pressZone(37.0 + 33.0, 33.5), 0);
  // The radial value of a point straight left of the centre.
  EXPECT_NEAR(k->radialValue(37.0 - 20.0, 33.5), 0.11 / 0.71, 1e-12);
  EXPECT_NEAR(k->radialValue(37.0, 33.5 - 20.0), (0.25 + 0.11) / 0.71, 1e-12);

  k->placeZeroTick(-18.0, 6.0);
  EXPECT_EQ(k->zeroTickX() - k->imageX(), 30);
  EXPECT_EQ(k->zeroTickY() - k->imageY(), -12);
  k->placeZeroTick(-12.0, 12.0);
  EXPECT_EQ(k->zeroTickX(), 0);
  EXPECT_EQ(k->zeroTickY(), 0);
  k->placeZeroTick(0.0, 100.0);
  EXPECT_EQ(k->zeroTickX(), 0);
  k->placeZeroTick(3.0, 3.0);
  EXPECT_EQ(k->zeroTickX(), 0);
  EXPECT_EQ(k->zeroTickY(), 0);
}

// Which images and layers the layered dial queues, by value and fade.
TEST_F(Knob, LayeredDialFrames)
{
  zan::CKnob* k = knob("k", 0, 0);
  lay();
  const zan::CKnobRange base = k->range(zan::CKnob::kBase);
  const zan::CKnobRange led = k->range(zan::CKnob::kLed);
  const zan::CKnobRange indicator = k->range(zan::CKnob::kIndicator);
  ASSERT_EQ(base.last - base.first, 9);
  ASSERT_FALSE(led.isEmpty());
  auto images = [&] {
    std::vector<int32_t> out;
    for (const auto& l : k->drawnLayers())
      out.push_back(l.image);
    return out;
  };
  const int32_t hair = k->range(zan::CKnob::kHairlines).first;
  const int32_t color = k->range(zan::CKnob::kColor).first;

  k->setShownValue(0.5); // 135 degrees: base frame 0, LED and indicator half way
  k->prepare();
  EXPECT_EQ(images(), (std::vector<int32_t>{hair, 0, base.first, led.frameAt(0.5), color, indicator.frameAt(0.5)}));

  k->setShownValue(0.0037); // 1 degree: the texture's frame at 46 mod 10 / 9
  k->prepare();
  EXPECT_EQ(images()[2], base.frameAt(6.0 / 9.0));
  EXPECT_EQ(images()[2], base.first + 6);

  // The hover layer at the fade times the glow colour's opacity.
  k->setShownValue(0.5);
  k->setFadeLevel(0.5);
  k->prepare();
  ASSERT_EQ(k->drawnLayers().count(), 7);
  EXPECT_EQ(k->drawnLayers()[2].image, k->range(zan::CKnob::kColorHover).first);
  EXPECT_NEAR(k->drawnLayers()[2].opacity, 0.4, 1e-12);

  // With a zero tick the zero hairline follows the hairlines, at the tick.
  k->setFadeLevel(0.0);
  k->placeZeroTick(-18.0, 6.0);
  k->prepare();
  EXPECT_EQ(images()[1], k->range(zan::CKnob::kHairlineZero).first);
  EXPECT_EQ(k->drawList()[1].x, k->zeroTickX());
  EXPECT_EQ(k->drawList()[1].y, k->zeroTickY());
}

// The toothed dial: pointer frames 0..99, teeth 100..104.
TEST_F(Knob, ToothedDialTeethCycleWithThePointer)
{
  zan::CImageSet set;
  for (uint32_t i = 0; i < 107; ++i)
    ASSERT_EQ(firstLine(set.setImage(i, controlstest::solidImage(4, 4, uint8_t(i)))), "");
  auto range = [&](const char* name, uint32_t first, uint32_t last) {
    zan::CImageRange& r = set.insertRange(zan::CString(name));
    r.firstSlot = first;
    r.lastSlot = last;
  };
  range("KnobPointer", 0, 99);
  range("KnobTeeth", 100, 104);
  range("KnobStatic", 105, 105);
  range("KnobStaticColor", 106, 106);
  const std::string path = addSet("toothed", set);
  zan::CKnob* k = knob("k", 0, 0, {{"image-set", path.c_str()}});
  lay();
  ASSERT_EQ(k->style(), zan::CKnob::kStyleToothed);
  auto images = [&] {
    std::vector<int32_t> out;
    for (const auto& l : k->drawnLayers())
      out.push_back(l.image);
    return out;
  };
  k->setShownValue(0.5); // s = 49.5 -> 50, teeth 100 + 50 mod 5
  k->prepare();
  EXPECT_EQ(images(), (std::vector<int32_t>{105, 100, 50, 106}));
  k->setShownValue(0.52); // s = 51.48 -> 51
  k->prepare();
  EXPECT_EQ(images(), (std::vector<int32_t>{105, 101, 51, 106}));
  // Before the first value: the pointer at its first frame, the teeth from
  // a negative s (-99 mod 5 = -4) give an image below the range, skipped.
  k->setShownValue(-1.0);
  k->prepare();
  EXPECT_EQ(images(), (std::vector<int32_t>{105, 96, 0, 106}));
}

TEST_F(Knob, PlainSetsUseTheViewRange)
{
  zan::CImageSet set;
  for (uint32_t i = 0; i < 5; ++i) {
    zan::CImage* image = controlstest::solidImage(4, 4, uint8_t(40 * i));
    const zantest::Bytes pixels(32, 200);
    for (int l = 1; l < 3; ++l) {
      zan::CImageLayer* layer = image->layers.addNew();
      layer->setData(0, 4, 4, 0, 0, 0, 0, 0, 2, 255, pixels.data(), 16, 1.0, 0.0);
      layer->ownedPixels.setSize(32);
      std::memcpy(layer->ownedPixels.data(), pixels.data(), 32);
    }
    ASSERT_EQ(firstLine(set.setImage(i, image)), "");
  }
  zan::CImageRange& r = set.insertRange(zan::CString("Frames"));
  r.firstSlot = 0;
  r.lastSlot = 4;
  const std::string path = addSet("plain", set);
  zan::CKnob* k = knob("k", 0, 0, {{"image-set", path.c_str()}, {"image-set-range", "Frames"}});
  lay();
  ASSERT_EQ(k->style(), zan::CKnob::kStylePlain);
  k->setShownValue(0.5);
  k->prepare();
  ASSERT_EQ(k->drawnLayers().count(), 3);
  EXPECT_EQ(k->drawnLayers()[0].image, 2);
  EXPECT_EQ(k->drawnLayers()[0].layer, 0);
  EXPECT_EQ(k->drawnLayers()[1].layer, 1);
  EXPECT_EQ(k->drawnLayers()[2].image, 0);
  EXPECT_EQ(k->drawnLayers()[2].layer, 2);
}

// "is-use-knob-pointer-color": slot 2 becomes the knob's own highlight
// colour of the swatch colour, rebuilt only when that colour changes.
TEST_F(Knob, PointerColourFollowsTheSwatchColour)
{
  zan::CKnob* plain = knob("plain", 80, 0);
  zan::CKnob* k = knob("k", 0, 0, {{"is-use-knob-pointer-color", "true"}});
  zan::CViewColors* record = k->colors();
  EXPECT_EQ(text(plain->colors()->slotNames[2]), "/Knob1");
  EXPECT_EQ(text(record->slotNames[2]), ""); // left to the pointer colour
  EXPECT_EQ(k->pointerColorStamp(), -1);
  lay();
  auto* knob1 = const_cast<zan::CColor*>(palette->getColor("Knob1", 0.0));
  ASSERT_EQ(knob1->getShade(255), (zan::CPixel{240, 150, 40, 255}));

  k->setShownValue(0.5);
  k->prepare();
  plain->setShownValue(0.5);
  plain->prepare();
  EXPECT_EQ(text(record->slotNames[2]), "RAW");
  EXPECT_EQ(record->getColorBySlot(2), &k->pointerColor());
  EXPECT_EQ(k->pointerColorStamp(), int32_t(knob1->getChangeCount()));
  zan::CColor wanted;
  zan::CKnob::fillHighlightRamp(wanted, 240 / 255.0, 150 / 255.0, 40 / 255.0);
  EXPECT_EQ(std::memcmp(k->pointerColor().getRamp(), wanted.getRamp(), 1024), 0);
  // The layers of slot 2 (LED and colour ring) take it; the plain knob's
  // take the swatch colour itself.
  const int32_t led = k->range(zan::CKnob::kLed).frameAt(0.5);
  int32_t seen = 0;
  for (int32_t i = 0; i < k->drawnLayers().count(); ++i)
    if (k->drawnLayers()[i].image == led) {
      EXPECT_EQ(k->drawList()[i].job->info.requestedColor, &k->pointerColor());
      EXPECT_EQ(plain->drawList()[i].job->info.requestedColor, knob1);
      ++seen;
    }
  EXPECT_EQ(seen, 1);

  // Unchanged: not rebuilt.
  const uint32_t builds = k->pointerColor().getChangeCount();
  k->prepare();
  EXPECT_EQ(k->pointerColor().getChangeCount(), builds);

  // The palette colour changes: the next prepare follows it.
  knob1->setLinear(40, 200, 90);
  k->prepare();
  EXPECT_EQ(k->pointerColor().getChangeCount(), builds + 1);
  zan::CKnob::fillHighlightRamp(wanted, 40 / 255.0, 200 / 255.0, 90 / 255.0);
  EXPECT_EQ(std::memcmp(k->pointerColor().getRamp(), wanted.getRamp(), 1024), 0);
  EXPECT_EQ(record->getColorBySlot(2), &k->pointerColor());

  // Another colour under the name whose count happens to match.
  const zan::CColor* replaced = paint("Knob1", 1.0, 10, 10, 250);
  const_cast<zan::CColor*>(replaced)->setLinear(10, 10, 250);
  ASSERT_EQ(replaced->getChangeCount(), knob1->getChangeCount());
  k->prepare();
  EXPECT_EQ(k->pointerColor().getChangeCount(), builds + 2);
  EXPECT_EQ(k->pointerColor().getShade(255).b, 255); // 250 x 1.35, limited

  // A colour index the swatch lacks: the palette's fallback grey, quietly.
  zan::CKnob* other = knob("other", 0, 80, {{"is-use-knob-pointer-color", "true"}, {"color-index", "7"}});
  lay();
  console.lines.clear();
  other->prepare();
  other->prepare();
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("''"), std::string::npos) << line;
  const zan::CPixel grey = palette->fallbackColor().getShade(255);
  zan::CKnob::fillHighlightRamp(wanted, grey.r / 255.0, grey.g / 255.0, grey.b / 255.0);
  EXPECT_EQ(std::memcmp(other->pointerColor().getRamp(), wanted.getRamp(), 1024), 0);
}

TEST_F(Knob, WithoutAnImageSetNothingIsQueued)
{
  zan::CKnob* k = knob("k", 0, 0, {{"image-set", ""}});
  lay();
  k->setShownValue(0.5);
  EXPECT_TRUE(k->prepare());
  EXPECT_EQ(k->drawList().count(), 0);
}

// The glow: 0.15 s in; leaving after 0.05 s fades from 1/3 back to 0 in
// 0.05 s, listening to the renderer only while it runs.
TEST_F(Knob, HoverGlowFadesLinearly)
{
  zan::CKnob* k = knob("k", 0, 0, {{"is-knob-labels", "false"}});
  lay();
  at(10.0);
  ASSERT_EQ(move(k, 37.0, 33.5), "");
  EXPECT_TRUE(k->isHovered());
  EXPECT_DOUBLE_EQ(k->fadeLevel(), 0.0);
  EXPECT_TRUE(k->isRenderListening());
  at(10.075);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 0.5, 1e-9);
  at(10.15);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 1.0, 1e-9);
  EXPECT_FALSE(k->isFading());
  EXPECT_FALSE(k->isRenderListening());

  // In again, out after 0.05 s.
  ASSERT_EQ(move(k, 150.0, 100.0), "");
  at(10.30);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 0.0, 1e-9);
  ASSERT_EQ(move(k, 37.0, 33.5), "");
  at(10.35);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 1.0 / 3.0, 1e-9);
  ASSERT_EQ(move(k, 150.0, 100.0), "");
  EXPECT_NEAR(k->fadeLevel(), 1.0 / 3.0, 1e-9);
  at(10.375);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 1.0 / 6.0, 1e-9);
  at(10.40);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_NEAR(k->fadeLevel(), 0.0, 1e-9);
  EXPECT_FALSE(k->isRenderListening());
}

TEST_F(Knob, LabelsShowOnHoverAndStayWhileTheReadoutIsHovered)
{
  zan::CKnob* k = knob("k", 60, 20);
  lay(240, 160);
  at(1.0);
  ASSERT_EQ(move(k, 37.0, 33.5), "");
  zan::CKnobLabels* labels = k->knobLabels();
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->labels().count(), 7);
  lay(240, 160);
  // Centred on the knob, on whole pixels.
  const zan::CLayoutRect& kr = k->area()->totalRect();
  const zan::CLayoutRect& lr = labels->area()->totalRect();
  EXPECT_NEAR(lr.x + lr.width / 2.0, kr.x + 37.0, 0.5 + 1e-9);
  EXPECT_EQ(lr.x, std::floor(lr.x));

  // Over the read-out: the glow fades out, the labels stay.
  ASSERT_EQ(firstLine(k->onReadoutEnter()), "");
  ASSERT_EQ(move(k, 37.0, 72.0), "");
  EXPECT_FALSE(k->isHovered());
  EXPECT_EQ(k->knobLabels(), labels);
  at(1.2);
  ASSERT_EQ(firstLine(k->onWindowRender()), "");
  EXPECT_DOUBLE_EQ(k->fadeLevel(), 0.0);
  ASSERT_EQ(firstLine(k->onReadoutExit()), "");
  EXPECT_EQ(k->knobLabels(), nullptr);
}

TEST_F(Knob, LabelsFollowTheGlobalSettingAndTheKnobsFlag)
{
  settings->showKnobLabels = false;
  zan::CKnob* k = knob("k", 0, 0);
  lay();
  ASSERT_EQ(move(k, 37.0, 33.5), "");
  EXPECT_EQ(k->knobLabels(), nullptr);
  settings->showKnobLabels = true;
  zan::CKnob* off = knob("off", 100, 0, {{"is-knob-labels", "false"}});
  lay();
  ASSERT_EQ(move(off, 37.0, 33.5), "");
  EXPECT_EQ(off->knobLabels(), nullptr);
}

TEST_F(Knob, DisabledKnobDropsItsHoverAndLabels)
{
  zan::CKnob* k = knob("k", 0, 0);
  lay();
  ASSERT_EQ(move(k, 37.0, 33.5), "");
  ASSERT_NE(k->knobLabels(), nullptr);
  zan::CAttrValue minusOne;
  minusOne.setText("-1");
  ASSERT_EQ(firstLine(k->attrElement(minusOne)), "");
  EXPECT_TRUE(k->isDisabled());
  ASSERT_EQ(firstLine(k->onMouseEnter()), "");
  EXPECT_FALSE(k->isHovered());
  EXPECT_EQ(k->knobLabels(), nullptr);
  // The same element again changes nothing.
  ASSERT_EQ(firstLine(k->attrElement(minusOne)), "");
  EXPECT_TRUE(k->isDisabled());
  zan::CAttrValue zero;
  zero.setText("0");
  ASSERT_EQ(firstLine(k->attrElement(zero)), "");
  EXPECT_FALSE(k->isDisabled());
}

TEST_F(Knob, LabelMinAndMaxTakeTheTwoValues)
{
  make(ui, "ui:value-list-manual", "ends", {});
  zan::CCaption* low = control<zan::CCaption>("ui:caption", "low", {{"font-name", fontPath.c_str()}});
  zan::CCaption* high = control<zan::CCaption>("ui:caption", "high", {{"font-name", fontPath.c_str()}});
  knob("k", 0, 0, {{"knob-path-label-min", "ui.root.low"}, {"knob-path-label-max", "ui.root.high"},
                   {"knob-path-label-values", "ui.ends"}});
  zan::CStringArray values;
  values.add("-inf");
  values.add("+12");
  auto* list = dynamic_cast<zan::CValueList*>(ui->findChild("ends"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(firstLine(list->setValues(values)), "");
  EXPECT_EQ(text(low->getAttrString("title")), "-inf");
  EXPECT_EQ(text(high->getAttrString("title")), "+12");
}

// The labels on their own: seven values on radius 38.5 around a 74 x 74
// parent at scale 1.
class KnobLabels : public KnobWorld
{
protected:
  zan::CKnobLabels* labels(const AttrVector& extra = {})
  {
    zan::CView* parent = cview(rootView, "knob",
                               {{"placement", "overlay"}, {"outer-border", "l40 t30"}, {"width", "74"},
                                {"height", "74"}, {"center-x", "0.5"}, {"center-y", "0.4527027027027027"}});
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->createChild(made, "ui:knob-labels", "knob-labels", true, nullptr, nullptr)), "");
    for (const auto& a : extra)
      EXPECT_EQ(setAttr(made, a.first, a.second), "");
    return dynamic_cast<zan::CKnobLabels*>(made);
  }

  // A caption's centre relative to the knob's centre, in pixels.
  static void centreOf(zan::CCaption* c, zan::CKnobLabels* l, double& x, double& y)
  {
    const zan::CLayoutRect& r = c->area()->totalRect();
    const zan::CLayoutRect& p = static_cast<zan::CView*>(l->parentView())->area()->totalRect();
    double w = 0, h = 0;
    c->getTextSize(w, h, true);
    x = r.x + w / 2.0 - (p.x + 37.0);
    y = r.y + h / 2.0 - (p.y + 33.5);
  }
};

TEST_F(KnobLabels, SevenValuesOnTheArc)
{
  zan::CKnobLabels* l = labels();
  ASSERT_NE(l, nullptr);
  lay(200, 160);
  ASSERT_EQ(l->labels().count(), 7);
  double x = 0, y = 0;
  centreOf(l->labels()[0], l, x, y);
  EXPECT_NEAR(x, -31.15, 1.0);
  EXPECT_NEAR(y, 22.63, 1.0);
  centreOf(l->labels()[3], l, x, y);
  EXPECT_NEAR(x, 0.0, 1.0);
  EXPECT_NEAR(y, -38.5, 1.0);
  centreOf(l->labels()[6], l, x, y);
  EXPECT_NEAR(x, 31.15, 1.0);
  EXPECT_NEAR(y, 22.63, 1.0);
  EXPECT_EQ(text(l->labels()[0]->getAttrString("title")), "-18");
  EXPECT_EQ(text(l->labels()[6]->getAttrString("title")), "6");
}

TEST_F(KnobLabels, FewerValuesReleaseCaptionsAndOneSitsAbove)
{
  zan::CKnobLabels* l = labels();
  lay(200, 160);
  zan::CCaption* first = l->labels()[0];
  auto* scale = dynamic_cast<zan::CValueList*>(l->findChild("scale"));
  ASSERT_NE(scale, nullptr);
  zan::CStringArray five;
  for (const char* t : {"a", "b", "c", "d", "e"})
    five.add(t);
  ASSERT_EQ(firstLine(scale->setValues(five)), "");
  ASSERT_EQ(l->labels().count(), 5);
  EXPECT_EQ(l->labels()[0], first);
  lay(200, 160);
  double x = 0, y = 0;
  centreOf(l->labels()[2], l, x, y);
  EXPECT_NEAR(x, 0.0, 1.0);
  EXPECT_NEAR(y, -38.5, 1.0);

  zan::CStringArray one;
  one.add("only");
  ASSERT_EQ(firstLine(scale->setValues(one)), "");
  lay(200, 160);
  ASSERT_EQ(l->labels().count(), 1);
  centreOf(l->labels()[0], l, x, y);
  EXPECT_NEAR(x, 0.0, 1.0);
  EXPECT_NEAR(y, -38.5, 1.0);
}

TEST_F(KnobLabels, SmallCirclesKeepEveryThirdCaptionAndNoBackground)
{
  zan::CObject* t = root->templates.find("ui:knob-labels")->value;
  static_cast<LabelsBody*>(t->templateBody.get())->attrs.emplace_back("use-small-circles", "true");
  zan::CKnobLabels* l = labels();
  lay(200, 160);
  ASSERT_EQ(l->labels().count(), 7);
  for (int32_t i = 0; i < 7; ++i)
    EXPECT_EQ(l->labels()[i] != nullptr, i % 3 == 0) << i;
}

} // namespace
