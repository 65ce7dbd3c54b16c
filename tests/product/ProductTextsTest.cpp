// The main window's texts as a user reads them: at every interface size of
// the settings' list no two texts overlap, no text crosses a hairline or
// what a knob paints and no text is cut by its view, every hint in the
// status line included; a decimal point shows in every font.

#include "tests/product/ProductEditorFixture.h"
#include "tests/product/TextInk.h"

#include "Sources/Other/Raster/Font.h"
#include "Sources/UI/Resources/FontObject.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

class ProductTexts : public ProductButtons
{
protected:
  zan::CView* mainView() { return find<zan::CView>(""); }

  // The window's texts at UI scale s, built anew; the hairlines drawn.
  std::vector<CTextInk> textsAt(double s, CTextInkReader& reader)
  {
    rebuild(s);
    settle();
    reader.hairlines(mainView(), surface->fbWidth(), surface->fbHeight());
    return reader.texts(mainView());
  }

  // Each text whose pair with another fails keep(a, b) is checked against
  // that other: their ink must not overlap.
  template <class Keep>
  static void expectApart(const std::vector<CTextInk>& texts, Keep keep)
  {
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j)
        if (keep(texts[i], texts[j])) {
          EXPECT_FALSE(overlap(texts[i].ink, texts[j].ink))
              << texts[i].path << " \"" << texts[i].text << "\" at " << describe(texts[i].ink) << " and "
              << texts[j].path << " \"" << texts[j].text << "\" at " << describe(texts[j].ink);
        }
  }

  static void expectWholeAndClear(const CTextInk& t, const CTextInkReader& reader)
  {
    EXPECT_FALSE(t.isCut()) << t.path << " \"" << t.text << "\": ink " << describe(t.ink) << ", visible "
                            << describe(t.visible);
    EXPECT_EQ(reader.hairlinePixelsIn(t.ink), 0) << t.path << " \"" << t.text << "\" at " << describe(t.ink);
  }

  // Runs the loop until the read-out shows another text than before.
  void waitForAnotherText(zan::CReadOut* readout, const std::string& before)
  {
    for (int i = 0; i < 400 && text(readout->valueText()) == before; ++i)
      loop.runFor(1000000);
  }

  // Sets the read-out's parameter to a value in its display unit and waits
  // for the read-out to show it.
  void setDisplay(zan::CReadOut* readout, double display)
  {
    zan::CUIParam* param = readout->uiParam();
    ASSERT_NE(param, nullptr);
    const std::string before = text(readout->valueText());
    zan::CParamValue v;
    v[0] = param->displayToNorm(0, display);
    param->setNormValue(readout->element(), -1, v);
    waitForAnotherText(readout, before);
  }

  // Every hint a view of the main window carries, shown or not.
  static void collectHints(zan::CObject* object, std::set<std::string>& out)
  {
    for (zan::CObject* child : object->children) {
      const std::string hint = text(child->getAttrString("hint"));
      if (!hint.empty())
        out.insert(hint);
      collectHints(child, out);
    }
  }
};

// Every knob is named by a caption centred over it, each name once in its
// panel; the knobs' names and the band area's labels are no smaller than
// the panels' titles.
TEST_F(ProductTexts, EveryKnobIsNamedAtTheSizeOfThePanelsTitles)
{
  build();
  settle();
  auto pixelsPerEm = [](zan::CCaption* c) {
    const zan::CFontObject* font = c->captionText().font;
    const zan::CFont* regular = font ? font->getFont(zan::CFontObject::kRegular) : nullptr;
    return regular ? regular->fontHeight : 0.0;
  };
  auto* title = find<zan::CCaption>("panels.reverb.caption");
  ASSERT_NE(title, nullptr);
  const double titleSize = pixelsPerEm(title);
  ASSERT_GT(titleSize, 0.0);
  std::set<std::string> names;
  for (const auto& k : kKnobs) {
    SCOPED_TRACE(k.first);
    const std::string cell = std::string(k.first).substr(0, std::string(k.first).rfind('.'));
    auto* caption = find<zan::CCaption>(cell + ".caption");
    auto* knob = find<zan::CKnob>(k.first);
    ASSERT_TRUE(caption && knob);
    const std::string name = text(caption->getAttrString("title"));
    EXPECT_FALSE(name.empty());
    EXPECT_GE(pixelsPerEm(caption), titleSize);
    const zan::CLayoutRect& c = caption->area()->totalRect();
    const zan::CLayoutRect& r = knob->area()->totalRect();
    EXPECT_LE(c.y + c.height, r.y + 1e-6) << "over the knob";
    EXPECT_LE(std::abs((c.x + c.width / 2) - (r.x + r.width / 2)), 1.0) << "centred on the knob";
    names.insert(cell.substr(0, cell.find(".groove")) + "/" + name);
  }
  EXPECT_EQ(names.size(), std::size(kKnobs)) << "two knobs of a panel share a name";
  for (const char* label : {"band-count", "bandwidth", "rnd", "seed"}) {
    auto* caption = find<zan::CCaption>(std::string("slider-panel.band-controls.") + label + ".caption");
    ASSERT_NE(caption, nullptr) << label;
    EXPECT_GE(pixelsPerEm(caption), titleSize) << label;
  }
}

// Captions (knob names, panel titles, buttons), read-outs with their units,
// selectors, the band area's labels: whole, apart and off the hairlines
// (rulers and knob ticks) at every listed interface size. The rulers'
// labels are the next case's.
TEST_F(ProductTexts, NoTextIsCutOverlapsAnotherOrCrossesAHairlineAtAnyListedScale)
{
  for (double s : kListedScales) {
    SCOPED_TRACE(s);
    CTextInkReader reader;
    const std::vector<CTextInk> texts = textsAt(s, reader);
    ASSERT_GT(texts.size(), 60u);
    for (const CTextInk& t : texts)
      if (!t.isRulerLabel)
        expectWholeAndClear(t, reader);
    expectApart(texts, [](const CTextInk& a, const CTextInk& b) { return !a.isRulerLabel && !b.isRulerLabel; });
  }
}

// The rulers' labels by the same measure: whole, apart from one another
// and from every other text, off every hairline. Enabled once the rulers'
// steps and labels are mended.
TEST_F(ProductTexts, RulerLabelsAreWholeApartAndOffTheHairlinesAtAnyListedScale)
{
  for (double s : kListedScales) {
    SCOPED_TRACE(s);
    CTextInkReader reader;
    const std::vector<CTextInk> texts = textsAt(s, reader);
    int32_t labels = 0;
    for (const CTextInk& t : texts)
      if (t.isRulerLabel) {
        ++labels;
        expectWholeAndClear(t, reader);
      }
    EXPECT_GE(labels, 6);
    expectApart(texts, [](const CTextInk& a, const CTextInk& b) { return a.isRulerLabel || b.isRulerLabel; });
  }
}

// No text (the knobs' names and read-outs above all) touches what a knob
// paints: its dial, ring, pointer and ticks, nor its drop shadow where that
// is more than a quarter opaque, at every listed interface size and at 2.
TEST_F(ProductTexts, NoTextTouchesAKnobsPaintAtAnyListedScale)
{
  std::vector<double> scales(std::begin(kListedScales), std::end(kListedScales));
  scales.push_back(2.0);
  for (double s : scales) {
    SCOPED_TRACE(s);
    CTextInkReader reader;
    const std::vector<CTextInk> texts = textsAt(s, reader);
    reader.knobPaint(mainView(), surface->fbWidth(), surface->fbHeight());
    int32_t nearKnobs = 0;
    for (const CTextInk& t : texts) {
      EXPECT_EQ(reader.knobPixelsIn(t.ink), 0) << t.path << " \"" << t.text << "\" at " << describe(t.ink);
      nearKnobs += t.path.find(".knob-base.readout") != std::string::npos ? 1 : 0;
    }
    // The read-outs were looked at, and the knobs painted.
    EXPECT_EQ(nearKnobs, int32_t(std::size(kKnobs)));
    for (const auto& k : kKnobs) {
      auto* knob = find<zan::CKnob>(k.first);
      ASSERT_NE(knob, nullptr);
      EXPECT_GT(reader.knobPixelsIn(knob->clipSlot(0).base), 0) << k.first;
    }
  }
}

// The band range's ends, shown by the pointer on the frequency ruler, read
// as the frequency knobs do, with their unit, whole inside their fields'
// frames, each field whole in the window, at every listed interface size
// and at 2.
TEST_F(ProductTexts, TheBandRangeReadOutsShowTheirUnitWholeAtAnyListedScale)
{
  const char* const kRuler = "slider-panel.slider.ruler-freqs";
  std::vector<double> scales(std::begin(kListedScales), std::end(kListedScales));
  scales.push_back(2.0);
  for (double s : scales) {
    SCOPED_TRACE(s);
    rebuild(s);
    settle();
    auto* ruler = find<zan::CView>(kRuler);
    ASSERT_NE(ruler, nullptr);
    const zan::CLayoutRect& strip = ruler->area()->totalRect();
    for (int i = 0; i < 2; ++i) {
      pointer(surface, zan::CX11RecordType::kMotion, strip.x + strip.width / 2, strip.y + strip.height / 2, 0);
      settle();
    }
    CTextInkReader reader;
    struct End
    {
      const char* field;
      double defaultValue;
      const char* defaultText;
    };
    for (const End& end : {End{"readout-min", 40, "40.0 Hz"}, End{"readout-max", 18000, "18.0 kHz"}}) {
      SCOPED_TRACE(end.field);
      auto* field = find<zan::CFrame>(std::string(kRuler) + "." + end.field);
      auto* readout = find<zan::CReadOut>(std::string(kRuler) + "." + end.field + ".readout");
      ASSERT_TRUE(field && readout);
      EXPECT_EQ(readout->effectiveOpacity(), 1.0) << "shown with the pointer on the ruler";
      EXPECT_EQ(text(readout->valueText()), end.defaultText);
      EXPECT_EQ(describe(field->clipSlot(0).base), describe(field->clipSlot(1).base)) << "the field is cut";
      // Across the frame's inside, off its side borders.
      const zan::CIntRect inside = field->clipSlot(field->cellClipSlot(zan::CFrame::kCenterCell)).base;
      // The widest texts either end can show, then the default again.
      const std::pair<double, const char*> shown[] = {{20000, "20.0 kHz"},
                                                      {8880, "8.88 kHz"},
                                                      {888, "888 Hz"},
                                                      {20, "20.0 Hz"},
                                                      {end.defaultValue, end.defaultText}};
      for (const auto& value : shown) {
        ASSERT_NO_FATAL_FAILURE(setDisplay(readout, value.first));
        ASSERT_EQ(firstLine(mainView()->updateLayout()), "");
        const CTextInk t = reader.inkOf(readout);
        EXPECT_EQ(t.text, value.second);
        EXPECT_FALSE(t.isCut()) << t.text << ": ink " << describe(t.ink) << ", visible " << describe(t.visible);
        EXPECT_TRUE(!t.ink.isEmpty() && t.ink.x >= inside.x && t.ink.right() <= inside.right())
            << t.text << ": ink " << describe(t.ink) << ", the field's inside " << describe(inside);
      }
    }
  }
}

// Every hint of the main window shows whole in the status line at every
// listed interface size.
TEST_F(ProductTexts, EveryHintFitsTheStatusLineAtAnyListedScale)
{
  for (double s : kListedScales) {
    SCOPED_TRACE(s);
    rebuild(s);
    settle();
    std::set<std::string> hints;
    collectHints(mainView(), hints);
    ASSERT_GT(hints.size(), 30u);
    auto* label = find<zan::CTextView>("window-status.frame.label");
    ASSERT_NE(label, nullptr);
    CTextInkReader reader;
    for (const std::string& hint : hints) {
      ASSERT_EQ(firstLine(label->setAttribute("title", zan::CString(hint.c_str()), true)), "");
      ASSERT_EQ(firstLine(mainView()->updateLayout()), "");
      const CTextInk t = reader.inkOf(label);
      EXPECT_FALSE(t.ink.isEmpty()) << hint;
      EXPECT_FALSE(t.isCut()) << "\"" << hint << "\": ink " << describe(t.ink) << ", visible "
                              << describe(t.visible);
    }
  }
}

// Each knob's read-out at values across its parameter's range: the
// converter's precision and the read-out's unit. Each shown text typed back
// (after another value) brings the same value and text back.
TEST_F(ProductTexts, EveryReadOutShowsItsUnitAndTakesItsTextBack)
{
  struct Row
  {
    const char* knob; // below "panels."
    double value;     // in the parameter's display unit
    const char* text;
  };
  const Row rows[] = {
      {"reverb.groove.pre-delay", 10, "10.0 ms"},     {"reverb.groove.pre-delay", 150, "150 ms"},
      {"reverb.groove.space", 70, "70.0 ms"},         {"reverb.groove.time", 200, "200 ms"},
      {"reverb.groove.time", 3000, "3000 ms"},        {"reverb.groove.time", 10000, "10000 ms"},
      {"reverb.groove.width", 0, "0.0 %"},            {"reverb.groove.width", 75, "75.0 %"},
      {"reverb.groove.width", 100, "100.0 %"},        {"character.groove.op-count", 3, "3"},
      {"character.groove.op-count", 60, "60"},        {"character.groove.vol-ramp", -18, "-18.0 dB"},
      {"character.groove.vol-ramp", 18, "18.0 dB"},   {"character.groove.delay-ramp", 1.1, "1.10"},
      {"character.groove.delay-ramp", 5, "5.00"},     {"character.groove.len-ramp", 2.25, "2.25"},
      {"character.groove.cross-gain", -36, "-36.0 dB"}, {"character.groove.cross-gain", -1, "-1.0 dB"},
      {"character.groove.makeup-gain", 0, "0.0 dB"},  {"character.groove.makeup-gain", 12, "12.0 dB"},
      {"damping.groove.damp-lo", 5, "5.0 Hz"},        {"damping.groove.damp-lo", 100, "100 Hz"},
      {"damping.groove.damp-lo", 1000, "1.00 kHz"},   {"damping.groove.damp-hi", 2000, "2.00 kHz"},
      {"damping.groove.damp-hi", 5500, "5.50 kHz"},   {"damping.groove.damp-hi", 21000, "21.0 kHz"},
      {"eq.groove.eq-lo", -12, "-12.0 dB"},           {"eq.groove.eq-mid", 0, "0.0 dB"},
      {"eq.groove.eq-hi", 12, "12.0 dB"},             {"output.groove.knob", -30, "-30.0 dB"},
      {"output.groove.knob", -6, "-6.0 dB"},          {"output.groove.knob#1", 12, "12.0 dB"},
  };
  build();
  settle();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.knob) + " " + row.text);
    auto* readout = find<zan::CReadOut>(std::string("panels.") + row.knob + ".knob-base.readout");
    ASSERT_NE(readout, nullptr);
    zan::CUIParam* param = readout->uiParam();
    ASSERT_NE(param, nullptr);
    const int32_t element = readout->element();
    setDisplay(readout, row.value);
    EXPECT_EQ(text(readout->valueText()), row.text);
    EXPECT_EQ(text(readout->getAttrString("title")), row.text);
    // Somewhere else, then the text typed as the edit box hands it over.
    setDisplay(readout, param->normToDisplay(0, param->displayToNorm(0, row.value) < 0.5 ? 0.9 : 0.1));
    const std::string other = text(readout->valueText());
    ASSERT_NE(other, row.text);
    ASSERT_EQ(firstLine(readout->setAttrString("title", row.text, true)), "");
    ASSERT_EQ(firstLine(readout->notifyTextChanged()), "");
    waitForAnotherText(readout, other);
    EXPECT_EQ(text(readout->valueText()), row.text);
    EXPECT_NEAR(param->normToDisplay(0, param->getNormValue(element)[0]), row.value, 1e-6 * (1 + std::abs(row.value)));
  }
}

// "199.2" and "5.50k" in each of the product's fonts (every style of every
// font object) at UI scale 1: each point is ink of its own, with a column
// free of ink on either side of it in its rows.
TEST_F(ProductTexts, ADecimalPointShowsInEveryFontAtScaleOne)
{
  build(1.0);
  struct Case
  {
    const char* font;
    const char* style; // markup around the text
    const char* end;
  };
  const Case cases[] = {
      {"base", "", ""},         {"base", "[B]", "[/B]"}, {"base", "[SUP]", "[/SUP]"}, {"compact", "", ""},
      {"compact", "[SUP]", "[/SUP]"}, {"micro", "", ""}, {"micro-sm", "", ""},         {"micro-sm2", "", ""},
      {"small", "", ""},        {"title", "", ""},
  };
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  CTextInkReader reader;
  int32_t n = 0;
  for (const Case& c : cases)
    for (const char* number : {"199.2", "5.50k"}) {
      const std::string title = std::string(c.style) + number + c.end;
      SCOPED_TRACE(std::string(c.font) + " " + title);
      zan::CAttrList attributes;
      for (const auto& a : std::vector<std::pair<const char*, std::string>>{
               {"title", title},
               {"font-name", std::string("shared::font.") + c.font},
               {"text-color", "Text"},
               {"is-read-only", "1"},
               {"placement", "overlay"},
               {"outer-border", "l20 t30"},
               {"width", "200"},
               {"height", "40"}})
        attributes.findOrInsert(a.first)->value.setText(zan::CString(a.second.c_str()));
      zan::CTextView* view = nullptr;
      ASSERT_EQ(firstLine(main->createChild(view, zan::CString("ui:textview"),
                                            zan::CString(("number" + std::to_string(n++)).c_str()), false, nullptr,
                                            &attributes)),
                "");
      ASSERT_EQ(firstLine(main->updateLayout()), "");
      std::string shown;
      const std::vector<CGlyphInk> glyphs = reader.glyphs(view, shown);
      ASSERT_EQ(glyphs.size(), 5u) << shown;
      zan::CLinearBitmap coverage;
      zan::CIntRect area{0, 0, 0, 0};
      reader.drawCoverage(glyphs, coverage, area);
      const CGlyphInk& point = glyphs[glyphs[3].code == '.' ? 3 : 1];
      ASSERT_EQ(point.code, '.');
      ASSERT_FALSE(point.ink.isEmpty()) << "the point has no ink";
      // Ink in column x of the point's rows.
      auto inkIn = [&](int32_t x) {
        for (int32_t y = point.ink.y; y < point.ink.bottom(); ++y)
          if (x >= area.x && x < area.right() && coverage.getPixel(x - area.x, y - area.y).r >= CTextInkReader::kInk)
            return true;
        return false;
      };
      EXPECT_FALSE(inkIn(point.ink.x - 1)) << "the point runs into the digit before it";
      EXPECT_FALSE(inkIn(int32_t(point.ink.right()))) << "the point runs into the digit after it";
      ASSERT_EQ(firstLine(view->setAttribute("is-hidden", "1", true)), "");
    }
}

} // namespace
