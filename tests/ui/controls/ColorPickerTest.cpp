// The colour editor's controller, headless, over a small palette of three
// editable colours ("tco", "be", "bcot"): its start, what a colour's
// features show, pointer drags over the square and the strip, the read-out,
// the tick that writes the flagged changes (driven by hand), and list
// entries that load nothing.

#include "tests/ui/text/ReadOutTestUtil.h"

#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/SimpleSlider.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Text/TextWrapper.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace readouttest;

// Hands every palette update straight back as "palette-updated-from-param",
// as a parameter bridge that answers within the write would.
struct PaletteEcho : zan::CObject
{
  // Registered under "test:palette-echo" in SetUp and made by the tests through the ui tree.
  static zan::CObject* createObject() { return createInPool<PaletteEcho>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    // The "echo" event counts each call, then raises "palette-updated-from-param" on "ui.palette"
    // inside the same dispatch. The picker therefore sees a reload while its own write is still
    // running.
    record->events.bindPlain("echo", [](zan::CObject* o) -> zan::CError* {
      auto* self = static_cast<PaletteEcho*>(o);
      self->count += 1;
      return self->findObject(zan::CString("ui.palette"))->runEventBridged("palette-updated-from-param", false);
    });
  }
  // The number of echoes; one tick's write must produce exactly one.
  int count = 0;
};

class ColorPickerTest : public ReadOutWorld
{
protected:
  // Registers every control type the picker's build needs, plus the echo helper, before any of
  // them is made.
  void SetUp() override
  {
    ReadOutWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:button-base", &zan::CButton::createObject, &zan::CButton::initObjectClass},
        {"ui:color-fill", &zan::CColorFill::createObject, &zan::CView::initObjectClass},
        {"ui:color-picker", &zan::CColorPicker::createObject, &zan::CColorPicker::initObjectClass},
        {"ui:dynamic-color", &zan::CDynamicColor::createObject, &zan::CDynamicColor::initObjectClass},
        {"ui:picture", &zan::CPicture::createObject, &zan::CView::initObjectClass},
        {"test:palette-echo", &PaletteEcho::createObject, &PaletteEcho::initObjectClass},
        {"ui:simple-slider", &zan::CSimpleSlider::createObject, &zan::CSimpleSlider::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // A 400 by 400 root holds the picker, its square at (10, 10) and its strip at (280, 10).
    ASSERT_EQ(setAttr(troot, "width", "400"), "");
    ASSERT_EQ(setAttr(troot, "height", "400"), "");
    // Three palette colours, each editable in brightness from -10 to 20. Tco carries tone,
    // contrast and opacity. Be carries brightness and the enabled check box. Bcot carries all four
    // sliders.
    colour("Tco", "tco", "336699", "0");
    colour("Be", "be", "808080", "5");
    colour("Bcot", "bcot", "c08040", "3");
    // Each list entry is "title;colour name". Entries without exactly one ';' load nothing, as
    // BadEntriesOrNoSelectionLoadNothing checks.
    list = static_cast<zan::CValueList*>(make(ui, "ui:value-list-manual", "colors", {}));
    setEntries({"Tone;Tco", "Switch;Be", "All;Bcot"});
    // The console is cleared, so tests that count its lines see only what happens after setup.
    console.lines.clear();
  }

  // The features string is what FeaturesDecideWhatIsShown exercises. With "t" the square, strip
  // and tone group are shown. With "b" the brightness and enabled groups are shown. With "c" and
  // "o" their sliders are shown, and with "e" the check box is shown in place of the brightness
  // slider.
  void colour(const char* name, const char* features, const char* tone, const char* brightness)
  {
    make(palette, "ui:dynamic-color", name,
         {{"palette", "ui.palette"}, {"tone", tone}, {"brightness", brightness}, {"contrast", "0.5"},
          {"opacity", "1"}, {"gradient-size", "1"}, {"editable-features", features},
          {"editable-brightness-min", "-10"}, {"editable-brightness-max", "20"}});
  }

  void setEntries(std::vector<const char*> entries)
  {
    zan::CStringArray items;
    for (const char* e : entries)
      items.add(e);
    // Replacing the values changes the entries the list view shows after "text-source-update".
    ASSERT_EQ(firstLine(list->setValues(items)), "");
  }

  // Adds a child with overlay placement at (x, y) of its parent, sets its size and any extra
  // attributes, then runs init and initAttrs. Failures are recorded with EXPECT, so the build goes
  // on and the test reports them all.
  zan::CView* overlay(zan::CObject* parent, const char* type, const char* name, int x, int y, int w, int h,
                      Attrs extra = {})
  {
    const std::string border = "l" + std::to_string(x) + " t" + std::to_string(y);
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
    for (const auto& a : std::vector<std::pair<const char*, const char*>>{
             {"placement", "overlay"}, {"outer-border", border.c_str()}, {"width", ws.c_str()}, {"height", hs.c_str()}})
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "");
    for (const auto& a : extra)
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "");
    EXPECT_EQ(firstLine(made->init()), "") << name;
    EXPECT_EQ(firstLine(made->initAttrs()), "") << name;
    return dynamic_cast<zan::CView*>(made);
  }

  // A slider of the group with its simple-attribute parameter.
  zan::CObject* param(zan::CView* group, const char* def)
  {
    // A 50 by 20 slider holding a simple-attribute ui-param from 0 to 1. The tests drive
    // "shared-attribute-value" on this param directly.
    zan::CView* slider = overlay(group, "ui:simple-slider", "slider", 0, 0, 50, 20);
    zan::CObject* made = make(slider, "ui:ui-param", "ui-param",
                              {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"},
                               {"simple-def-value", def}});
    return made; // the slider's controller plays no part here
  }

  // The picker as the product's editor holds it: square at (10, 10), strip
  // at (280, 10), read-out, sliders' parameters, groups, check box, list
  // view and the tick source, then initChilds.
  void build(int selected = 0)
  {
    // The picker's attributes name the children built below by their paths under it, so all of
    // them must exist before its initChilds runs.
    picker = dynamic_cast<zan::CColorPicker*>(
        overlay(troot, "ui:color-picker", "picker", 0, 0, 400, 400,
                {{"brightness-param", ".brightness.slider.ui-param"}, {"color-fill", ".grad.color-fill"},
                 {"color-list", "ui.colors"}, {"color-list-object", ".list"}, {"color-readout", ".readout"},
                 {"contrast-param", ".contrast.slider.ui-param"}, {"edit-group-brightness", ".brightness"},
                 {"edit-group-contrast", ".contrast"}, {"edit-group-enabled", ".enabled"},
                 {"edit-group-opacity", ".opacity"}, {"edit-group-tone", ".tone"},
                 {"enabled-checkbox", ".enabled.checkbox.button"}, {"grad", ".grad"},
                 {"grad-selector", ".grad.selector"}, {"opacity-param", ".opacity.slider.ui-param"}, {"spectrum", ".spectrum"},
                 {"spectrum-selector", ".spectrum.selector"}, {"update-timer", ".ticker"}, {"is-intercepting", "true"}}));
    ASSERT_NE(picker, nullptr);
    // All views inside the picker are click-through, so pointer presses reach the picker's own
    // handlers.
    grad = overlay(picker, "ui:picture", "grad", 10, 10, 256, 256, {{"is-click-through", "true"}});
    // A 30-unit selector, so its corner sits 15 units before the model point on each axis.
    gradSelector = overlay(grad, "ui:picture", "selector", 0, 0, 30, 30, {{"is-click-through", "true"}});
    fill = dynamic_cast<zan::CColorFill*>(
        overlay(grad, "ui:color-fill", "color-fill", 0, 0, 256, 256, {{"is-click-through", "true"}}));
    spectrum = overlay(picker, "ui:picture", "spectrum", 280, 10, 32, 256, {{"is-click-through", "true"}});
    // The selector is 512 tall, twice the strip, so its middle row lands on the hue's point. Its
    // top is 0 for hue 0 and -256 for hue 1.
    spectrumSelector = overlay(spectrum, "ui:picture", "selector", 0, 0, 32, 512, {{"is-click-through", "true"}});
    for (const char* g : {"brightness", "contrast", "enabled", "opacity", "tone"})
      groups[g] = overlay(picker, "ui:view", g, 0, 300, 50, 20);
    brightness = param(groups["brightness"], "0.5");
    contrast = param(groups["contrast"], "0.5");
    opacity = param(groups["opacity"], "1.0");
    zan::CView* holder = overlay(groups["enabled"], "ui:view", "checkbox", 0, 0, 20, 20);
    checkbox = dynamic_cast<zan::CButton*>(overlay(holder, "ui:button-base", "button", 0, 0, 20, 20));
    ASSERT_NE(checkbox, nullptr);
    // The read-out accepts only hex digits, up to six, the length of a tone text.
    readout = static_cast<zan::CReadOut*>(
        textChild("ui:readout", "readout", {{"placement", "overlay"}, {"width", "60"}, {"height", "20"},
                                            {"accept-chars", "0123456789ABCDEFabcdef"},
                                            {"max-paragraph-length", "6"}},
                  picker, nullptr));
    listView = static_cast<zan::CTextView*>(textChild(
        "ui:textview", "list",
        {{"text-source", "ui.colors"}, {"is-paragraph-selectable", "1"}, {"placement", "overlay"}, {"width", "80"},
         {"height", "60"}},
        picker, nullptr));
    ticker = overlay(picker, "ui:view", "ticker", 0, 0, 1, 1);
    // The inner views are initialised first. The picker's initChilds comes last, after the list's
    // selection is set, and loads the selected entry; build(2) shows c08040 in the read-out at
    // once.
    for (zan::CObject* o : std::vector<zan::CObject*>{gradSelector, fill, grad, spectrumSelector, spectrum, checkbox,
                                                      holder, ticker})
      ASSERT_EQ(firstLine(o->initChilds()), "");
    listView->layout()->SelectedParagraph = selected;
    ASSERT_EQ(firstLine(picker->initChilds()), "");
    // The layout pass applies the selector borders the load computed.
    ASSERT_EQ(firstLine(troot->updateLayout()), "");
  }

  // The colours recompute on each write and the palette, as if read from
  // its definition, raises "dynamic-palette-updated" for each.
  void liveColours()
  {
    // Marking the palette read and each colour ready makes writes recompute the colours and raise
    // "dynamic-palette-updated".
    palette->initState = zan::CObject::kNodeRead;
    for (const char* name : {"Tco", "Be", "Bcot"})
      color(name)->setReady(true);
  }

  zan::CDynamicColor* color(const char* name)
  {
    return dynamic_cast<zan::CDynamicColor*>(palette->findChild(name));
  }

  // The ticker is the picker's update-timer. Changes flagged by drags and slider updates are
  // written only when it ticks.
  std::string tick() { return firstLine(ticker->runEventBridged("tick", false)); }

  void select(int i)
  {
    // The paragraph is set first, because the changed event makes the picker load whatever entry
    // is selected then.
    listView->layout()->SelectedParagraph = i;
    ASSERT_EQ(firstLine(listView->runEventBridged("selected-paragraph-changed", false)), "");
  }

  // Pointer events at (x, y) of the picker's view coordinates.
  std::string pointer(const char* event, double x, double y)
  {
    // Coordinates are in the picker's view, which sits at the root's origin, so the square's point
    // (px, py) is at (10 + px, 10 + py).
    zan::CAttrList list;
    list.findOrInsert("x")->value.setDouble(x);
    list.findOrInsert("y")->value.setDouble(y);
    return firstLine(picker->runEvent(event, list));
  }

  // The offset from the parent's rectangle, matching the "l" and "t" borders the picker sets.
  double outerLeft(zan::CView* v) { return v->area()->totalRect().x - v->parentViewObject()->area()->totalRect().x; }
  double outerTop(zan::CView* v) { return v->area()->totalRect().y - v->parentViewObject()->area()->totalRect().y; }
  std::string attr(zan::CObject* o, const char* name) { return zantest::text(o->getAttrString(name)); }

  zan::CValueList* list = nullptr;
  zan::CColorPicker* picker = nullptr;
  zan::CView* grad = nullptr;
  zan::CView* gradSelector = nullptr;
  zan::CColorFill* fill = nullptr;
  zan::CView* spectrum = nullptr;
  zan::CView* spectrumSelector = nullptr;
  std::map<std::string, zan::CView*> groups;
  zan::CObject* brightness = nullptr;
  zan::CObject* contrast = nullptr;
  zan::CObject* opacity = nullptr;
  zan::CButton* checkbox = nullptr;
  zan::CReadOut* readout = nullptr;
  zan::CTextView* listView = nullptr;
  zan::CView* ticker = nullptr;
};

TEST_F(ColorPickerTest, StartsAtTheTopLeftOfTheSquareWithRedAndNoMissingReference)
{
  // Passing -1 selects nothing, so the start state shows: saturation 0 and value 1 at the top-left
  // corner, and hue 1 at the strip's top, which is red.
  build(-1); // no colour yet: the selectors stay where initChilds put them
  EXPECT_EQ(console.lines.size(), 0u) << console.lines.front();
  EXPECT_DOUBLE_EQ(picker->saturation(), 0.0);
  EXPECT_DOUBLE_EQ(picker->value(), 1.0);
  EXPECT_DOUBLE_EQ(outerLeft(gradSelector), -15.0);
  EXPECT_DOUBLE_EQ(outerTop(gradSelector), -15.0);
  EXPECT_DOUBLE_EQ(outerTop(spectrumSelector), -256.0);
  const zan::CPixel p = fill->fillColor().getShade(255);
  EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{255, 0, 0}));
}

TEST_F(ColorPickerTest, FeaturesDecideWhatIsShown)
{
  build(0);
  struct Case
  {
    int entry;
    int t, b, c, o, brightnessHidden, enabledHidden;
  };
  // The fields are entry, t, b, c, o, then whether brightness and enabled are hidden. "tco" shows
  // tone, contrast and opacity. "be" shows brightness and the check box. "bcot" shows everything
  // but the check box.
  for (const Case& k : {Case{0, 1, 0, 1, 1, 0, 1}, Case{1, 0, 1, 0, 0, 1, 0}, Case{2, 1, 1, 1, 1, 0, 1}}) {
    SCOPED_TRACE(k.entry);
    select(k.entry);
    EXPECT_EQ(grad->getAttrInt("opacity"), k.t);
    EXPECT_EQ(spectrum->getAttrInt("opacity"), k.t);
    EXPECT_EQ(gradSelector->getAttrInt("is-hidden"), 1 - k.t);
    EXPECT_EQ(spectrumSelector->getAttrInt("is-hidden"), 1 - k.t);
    EXPECT_EQ(groups["tone"]->getAttrInt("opacity"), k.t);
    EXPECT_EQ(groups["brightness"]->getAttrInt("opacity"), k.b);
    EXPECT_EQ(groups["enabled"]->getAttrInt("opacity"), k.b);
    EXPECT_EQ(groups["contrast"]->getAttrInt("opacity"), k.c);
    EXPECT_EQ(groups["opacity"]->getAttrInt("opacity"), k.o);
    EXPECT_EQ(groups["brightness"]->getAttrInt("is-hidden"), k.brightnessHidden);
    EXPECT_EQ(groups["enabled"]->getAttrInt("is-hidden"), k.enabledHidden);
  }
}

TEST_F(ColorPickerTest, LoadingShowsTheToneInTheReadOutSelectorsAndSliders)
{
  // For c08040 the maximum channel is 0xc0 and the minimum 0x40, so s = 1 - 0x40/0xc0 and v =
  // 0xc0/255. Brightness 3 in -10..20 puts the slider at (3 + 10) / 30 = 13/30.
  build(2); // "c08040", brightness 3 in -10..20, contrast 0.5
  EXPECT_EQ(attr(readout, "title"), "c08040");
  EXPECT_NEAR(brightness->getAttrDouble("shared-attribute-value"), 13.0 / 30.0, 1e-9);
  EXPECT_NEAR(contrast->getAttrDouble("shared-attribute-value"), 0.5, 1e-9);
  EXPECT_NEAR(picker->saturation(), 1.0 - 0x40 / double(0xc0), 1e-9);
  EXPECT_NEAR(picker->value(), 0xc0 / 255.0, 1e-9);
  // Borders land on whole pixels.
  EXPECT_NEAR(outerLeft(gradSelector), 256 * picker->saturation() - 15, 0.5);
  EXPECT_NEAR(outerTop(gradSelector), 256 * (1 - picker->value()) - 15, 0.5);
  EXPECT_EQ(picker->colorPath(), zan::CString("ui.palette.Bcot"));
}

TEST_F(ColorPickerTest, DragOutsideTheSquareClampsAndWritesTheToneOncePerTick)
{
  build(0);
  // A first tick clears whatever the load flagged, so the next write comes only from this test's
  // drag.
  ASSERT_EQ(tick(), "");
  zan::CDynamicColor* tco = color("Tco");
  // The press at (128, 64) of the square starts a square drag at s 128/256 = 0.5 and v 1 - 64/256
  // = 0.75.
  ASSERT_EQ(pointer("mouse-press", 10 + 128, 10 + 64), "");
  EXPECT_TRUE(picker->isSquareDrag());
  EXPECT_NEAR(picker->saturation(), 0.5, 1e-9);
  EXPECT_NEAR(picker->value(), 0.75, 1e-9);
  // The moves run right of and above the square, so each one clamps.
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(pointer("mouse-move", 10 + 300 + i, 10 - 40 - i), "");
  // Beyond the right and top edges: s 1, v 1, the selector on the corner.
  EXPECT_DOUBLE_EQ(picker->saturation(), 1.0);
  EXPECT_DOUBLE_EQ(picker->value(), 1.0);
  // The selector borders apply only after a layout pass.
  ASSERT_EQ(firstLine(troot->updateLayout()), "");
  EXPECT_DOUBLE_EQ(outerLeft(gradSelector), 256 - 15);
  EXPECT_DOUBLE_EQ(outerTop(gradSelector), -15);
  EXPECT_EQ(attr(tco, "tone"), "336699"); // nothing written before the tick
  ASSERT_EQ(tick(), "");
  // The hue of 336699 (210 degrees) at full saturation and value.
  EXPECT_EQ(attr(tco, "tone"), "0080ff");
  EXPECT_EQ(attr(readout, "title"), "0080ff");
  // Releasing anywhere ends the drag, so the later move inside the square leaves the model alone.
  ASSERT_EQ(pointer("mouse-release", 500, 500), "");
  EXPECT_FALSE(picker->isSquareDrag());
  ASSERT_EQ(pointer("mouse-move", 10, 10), "");
  EXPECT_DOUBLE_EQ(picker->saturation(), 1.0);
}

// Each write of a colour recomputes it and raises "dynamic-palette-updated"
// once: twenty moves inside one tick make one write.
TEST_F(ColorPickerTest, TwentyMovesWithinOneTickWriteTheToneOnce)
{
  build(0);
  liveColours();
  ASSERT_EQ(tick(), "");
  // Counts each "dynamic-palette-updated" the palette raises, which is once per colour write.
  auto* writes = static_cast<WriteCounter*>(make(ui, "test:write-counter", "writes", {}));
  writes->listenObject("ui.palette", "dynamic-palette-updated", "seen");
  ASSERT_EQ(pointer("mouse-press", 10 + 20, 10 + 20), "");
  // The twenty moves end at (220, 120) of the square.
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(pointer("mouse-move", 10 + 20 + 10 * i, 10 + 20 + 5 * i), "");
  EXPECT_EQ(writes->count, 0);
  ASSERT_EQ(tick(), "");
  EXPECT_EQ(writes->count, 1);
  ASSERT_EQ(tick(), "");
  EXPECT_EQ(writes->count, 1) << "a tick without moves writes nothing";
  // The last move: x 220, y 120 of the square, at the hue of 336699.
  zan::CString expected;
  zan::toneFromModel(picker->hueColor(), 220 / 256.0, 1 - 120 / 256.0, &expected);
  EXPECT_EQ(attr(color("Tco"), "tone"), zantest::text(expected));
}

// Colours that follow the edited one recompute with it; the palette still
// writes and tells once per tick, after every colour has its new ramps.
TEST_F(ColorPickerTest, ATickTellsThePaletteOnceForTheColourAndItsFollowers)
{
  build(0);
  // Shade and Tint are children of Tco whose tone follows Tco's, as the checks after the tick
  // require.
  for (const char* name : {"Shade", "Tint"})
    make(color("Tco"), "ui:dynamic-color", name,
         {{"palette", "ui.palette"}, {"tone", "{*/^ tone}"}, {"brightness", "-5"}, {"contrast", "0.5"},
          {"opacity", "1"}, {"gradient-size", "1"}});
  liveColours();
  zan::CDynamicColor* followers[] = {dynamic_cast<zan::CDynamicColor*>(color("Tco")->findChild("Shade")),
                                     dynamic_cast<zan::CDynamicColor*>(color("Tco")->findChild("Tint"))};
  for (zan::CDynamicColor* follower : followers) {
    ASSERT_NE(follower, nullptr);
    follower->setReady(true);
  }
  ASSERT_EQ(tick(), "");
  auto* writes = static_cast<WriteCounter*>(make(ui, "test:write-counter", "writes", {}));
  writes->listenObject("ui.palette", "dynamic-palette-updated", "seen");
  std::vector<uint32_t> changes;
  for (zan::CDynamicColor* follower : followers)
    changes.push_back(follower->data()->rampAt(0)->getChangeCount());

  ASSERT_EQ(pointer("mouse-press", 10 + 40, 10 + 30), "");
  ASSERT_EQ(tick(), "");
  EXPECT_EQ(writes->count, 1);
  const std::string tone = attr(color("Tco"), "tone");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(attr(followers[i], "tone"), tone);
    EXPECT_GT(followers[i]->data()->rampAt(0)->getChangeCount(), changes[i]) << "recomputed within the tick";
  }
}

// The tick's own tone write comes back as a palette reload; the selectors
// stay where the drag put them instead of jumping to the rounded tone.
TEST_F(ColorPickerTest, TheReloadOfTheTicksOwnToneWriteLeavesTheSelectors)
{
  build(0);
  liveColours();
  ASSERT_EQ(tick(), "");
  auto* echo = static_cast<PaletteEcho*>(make(ui, "test:palette-echo", "echo", {}));
  // From here on, each palette update is answered at once by the echo's reload.
  echo->listenObject("ui.palette", "dynamic-palette-updated", "echo");
  // The press fixes a saturation of 77/256 and a value of 1 - 101/256, which the six-digit tone
  // text cannot hold exactly.
  ASSERT_EQ(pointer("mouse-press", 10 + 77, 10 + 101), "");
  ASSERT_EQ(firstLine(troot->updateLayout()), "");
  const double s = picker->saturation(), v = picker->value();
  const double left = outerLeft(gradSelector), top = outerTop(gradSelector);
  ASSERT_EQ(tick(), "");
  ASSERT_EQ(echo->count, 1);
  zan::CHSV rounded;
  ASSERT_TRUE(zan::hsvFromToneText(color("Tco")->getAttrString("tone"), rounded));
  // This confirms that the stored tone differs from the model, so the checks below show the reload
  // being skipped rather than agreeing by chance.
  ASSERT_NE(rounded.s, s) << "the tone text rounds the model";
  ASSERT_EQ(firstLine(troot->updateLayout()), "");
  EXPECT_EQ(picker->saturation(), s);
  EXPECT_EQ(picker->value(), v);
  EXPECT_EQ(outerLeft(gradSelector), left);
  EXPECT_EQ(outerTop(gradSelector), top);
  // Any other reload places them from the tone again.
  ASSERT_EQ(firstLine(palette->runEventBridged("palette-updated-from-param", false)), "");
  EXPECT_DOUBLE_EQ(picker->saturation(), rounded.s);
}

TEST_F(ColorPickerTest, StripDragSetsTheHueAndTheFill)
{
  build(0);
  // The press at (5, 200) of the strip starts a strip drag. The move 400 units down clamps to hue
  // 0, which is red, and puts the selector's top at 0.
  ASSERT_EQ(pointer("mouse-press", 280 + 5, 10 + 200), "");
  EXPECT_TRUE(picker->isStripDrag());
  ASSERT_EQ(pointer("mouse-move", 280 + 5, 10 + 400), ""); // below: hue 0, red
  const zan::CPixel p = fill->fillColor().getShade(255);
  EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{255, 0, 0}));
  ASSERT_EQ(firstLine(troot->updateLayout()), "");
  EXPECT_DOUBLE_EQ(outerTop(spectrumSelector), 0.0);
}

TEST_F(ColorPickerTest, WithoutAToneFeatureAPressInsideDoesNothing)
{
  // Be has no "t", so the presses on the square and on the strip start no drag and write no tone.
  build(1);
  ASSERT_EQ(tick(), "");
  const double s = picker->saturation();
  ASSERT_EQ(pointer("mouse-press", 10 + 200, 10 + 200), "");
  ASSERT_EQ(pointer("mouse-press", 285, 100), "");
  EXPECT_FALSE(picker->isSquareDrag());
  EXPECT_FALSE(picker->isStripDrag());
  EXPECT_EQ(picker->saturation(), s);
  ASSERT_EQ(tick(), "");
  EXPECT_EQ(attr(color("Be"), "tone"), "808080");
}

TEST_F(ColorPickerTest, ATypedToneIsWrittenAtOnceAndTheSelectorsWait)
{
  build(0);
  const double s = picker->saturation();
  const double v = picker->value();
  // Text typed in the read-out is written to the colour on "text-changed", without waiting for a
  // tick. The selectors keep their model.
  ASSERT_EQ(firstLine(readout->setAttribute("title", "ff0000", true)), "");
  ASSERT_EQ(firstLine(readout->runEventBridged("text-changed", false)), "");
  EXPECT_EQ(attr(color("Tco"), "tone"), "ff0000");
  EXPECT_EQ(picker->saturation(), s);
  EXPECT_EQ(picker->value(), v);
  // No tone: written as typed, the selectors and the fill stay.
  const zan::CPixel before = fill->fillColor().getShade(255);
  // "zz" is not a tone, so updateFromReadout, called directly, leaves the model and the fill as
  // they were.
  ASSERT_EQ(firstLine(readout->setAttribute("title", "zz", true)), "");
  picker->updateFromReadout();
  EXPECT_EQ(picker->saturation(), s);
  const zan::CPixel after = fill->fillColor().getShade(255);
  EXPECT_EQ(before.r, after.r);
  EXPECT_EQ(before.b, after.b);
}

TEST_F(ColorPickerTest, TheFirstTickWritesTheBrightnessFromTheSliderOrTheCheckBox)
{
  build(2); // "bcot": from the slider
  // 0.51 of the -10..20 range is 5.3, stored as 5.
  ASSERT_EQ(firstLine(brightness->setAttrDouble("shared-attribute-value", 0.51, true)), "");
  ASSERT_EQ(tick(), "");
  EXPECT_EQ(color("Bcot")->getAttrInt("brightness"), 5); // -10 + 15.3
  // For Be, the check box wins over the slider. On, it writes the range's top, 20, even with the
  // slider at 0. Off, it writes the bottom, -10.
  select(1); // "be": the check box moves it between the range's ends
  ASSERT_EQ(firstLine(checkbox->setActive(true, false)), "");
  ASSERT_EQ(firstLine(picker->runEvent("enabled-update")), "");
  ASSERT_EQ(firstLine(brightness->setAttrDouble("shared-attribute-value", 0.0, true)), "");
  ASSERT_EQ(tick(), "");
  EXPECT_DOUBLE_EQ(color("Be")->getAttrDouble("brightness"), 20.0);
  ASSERT_EQ(firstLine(checkbox->setActive(false, false)), "");
  ASSERT_EQ(firstLine(picker->runEvent("enabled-update")), "");
  ASSERT_EQ(tick(), "");
  EXPECT_DOUBLE_EQ(color("Be")->getAttrDouble("brightness"), -10.0);
}

TEST_F(ColorPickerTest, SlidersAreWrittenOnTheTickOnlyForTheirFeatures)
{
  build(0);
  ASSERT_EQ(tick(), "");
  // The update events flag the changes, and nothing reaches the colour before the tick.
  ASSERT_EQ(firstLine(contrast->setAttrDouble("shared-attribute-value", 0.25, true)), "");
  ASSERT_EQ(firstLine(opacity->setAttrDouble("shared-attribute-value", 0.4, true)), "");
  ASSERT_EQ(firstLine(picker->runEvent("contrast-update")), "");
  ASSERT_EQ(firstLine(picker->runEvent("opacity-update")), "");
  EXPECT_DOUBLE_EQ(color("Tco")->getAttrDouble("contrast"), 0.5);
  ASSERT_EQ(tick(), "");
  // The contrast slider at 0.25 writes 1 - 0.25 = 0.75. Opacity is written as is, and brightness
  // keeps its 0 because "tco" has no "b".
  EXPECT_DOUBLE_EQ(color("Tco")->getAttrDouble("contrast"), 0.75);
  EXPECT_DOUBLE_EQ(color("Tco")->getAttrDouble("opacity"), 0.4);
  EXPECT_DOUBLE_EQ(color("Tco")->getAttrDouble("brightness"), 0.0); // no "b"
}

TEST_F(ColorPickerTest, BadEntriesOrNoSelectionLoadNothing)
{
  build(0);
  // Only the third entry has exactly one ';'.
  setEntries({"no separator", "two;se;parators", "Tone;Tco"});
  ASSERT_EQ(firstLine(listView->runEvent("text-source-update")), "");
  // The two malformed entries, no selection (-1) and an index past the end (7) each leave Tco
  // loaded from build(0), and none of them prints to the console.
  for (int i : {0, 1, -1, 7}) {
    SCOPED_TRACE(i);
    select(i);
    EXPECT_EQ(picker->colorPath(), zan::CString("ui.palette.Tco"));
    EXPECT_EQ(attr(readout, "title"), "336699");
  }
  EXPECT_EQ(console.lines.size(), 0u);
}

} // namespace
