// The editor's frequency-response area as the product's definition gives
// it: the row of time sliders on the band count, its rulers, the scale
// button and its read-out, the surface's templates and the CSV message
// popups, and the picture it shows once what it is bound to changed
// elsewhere. It extends the ProductSurface fixture (the built editor, a
// recording host, pointer records, the undo history).

#include "tests/product/ProductEditorFixture.h"

#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "tools/vst3host/MemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

class ProductSliderArea : public ProductSurface
{
protected:
  static constexpr const char* kArea = "ui.main-window.slider-panel.slider";

  // The editor built with the area shown, and a reader of the times beside
  // the editor's own bridges.
  void open()
  {
    build();
    recordHostCalls();
    child(root->findObject(zan::CString("ui")), "ui:param-bridge", "test-time-bridge",
          {{"interface-client", "ui.interface-client"}, {"param", kTime}});
    auto* panel = find<zan::CView>("slider-panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->area()->isEffectivelyVisible());
    settle();
    cs = object<zan::CControlSurface>("control-surface");
    ASSERT_NE(cs, nullptr);
    ASSERT_NE(cs->getLayer(0), nullptr);
    ASSERT_EQ(cs->getLayer(0)->pointCount, 16);
    handler->calls();
  }

  template <class T>
  T* object(const std::string& path)
  {
    return dynamic_cast<T*>(root->findObject(zan::CString((std::string(kArea) + "." + path).c_str())));
  }

  // The console holds the start-up's timing reports only.
  void expectNoComplaint()
  {
    for (const std::string& line : console.lines)
      if (line.find(" s @ ") == std::string::npos && line.rfind("Open window on", 0) != 0)
        ADD_FAILURE() << line;
  }

  zan::CView* scaleReadout() { return object<zan::CView>("scale-readout-anchor.scale-readout"); }
};

// Built and shown, the area writes no console line (no missing colour,
// target or range) and lays its surface out with a plot.
TEST_F(ProductSliderArea, LoadsAndShowsWithoutConsoleLines)
{
  open();
  expectNoComplaint();
  EXPECT_GT(cs->plotRect.width, 100.0);
  EXPECT_GT(cs->plotRect.height, 50.0);
  EXPECT_EQ(cs->sliderTracks.size(), 16u);
}

// One row per fact of the area's definition, named after the fact.
TEST_F(ProductSliderArea, DefinitionFacts)
{
  build();
  struct Fact
  {
    const char* fact;
    const char* path; // below the area's view; "/" for a full name
    const char* attribute;
    const char* value;
  };
  const Fact facts[] = {
      {"the surface is a row of sliders", "control-surface", "is-slider-mode", "true"},
      {"CSV files are wired up but inactive", "control-surface", "csv-table-format", "0"},
      {"the surface moves three rulers", "control-surface", "ruler", "^ruler-gain ^ruler-values ^ruler-freqs"},
      {"held updates are released after 0.2 s", "control-surface", "unhold-time", "0.2"},
      {"update timer template", "control-surface", "timer-tag", "ui:update-timer"},
      {"interval timer template", "control-surface", "interval-timer-tag", "ui:interval-timer"},
      {"popup list template", "control-surface", "popup-list-tag", "ui:window-app-popup-list"},
      {"no current graph point", "control-surface", "current-graph-point", "-1"},
      {"segment hover radius", "control-surface", "max-dist-to-segment", "6.0"},
      {"segment end radius", "control-surface", "min-dist-to-segment-vertex", "11.0"},
      {"segment brush", "control-surface", "brush-size-segment", "1.8"},
      {"hovered segment brush", "control-surface", "brush-size-hovered-segment", "2.5"},
      {"no point numbers shown", "control-surface", "max-point-number-shown", "0"},
      {"no point numbers shown for groups", "control-surface", "max-point-number-shown-groups", "0"},
      {"freehand right button delta", "control-surface", "freehand-right-button-delta", "3"},
      {"point number template", "control-surface", "point-num-tag", "ui:control-surface-point-num"},
      {"hairlines template", "control-surface", "hairlines-tag", "ui:control-surface-hairlines"},
      {"hairlines stepping", "control-surface", "ruler-stepping", "25/50"},
      {"frequency notification template", "control-surface", "freq-notify-tag", "ui:control-surface-freq-notify"},
      {"the surface's own swatch", "control-surface", "color-swatch", "ui.main-window.slider-panel.slider.color-swatch"},
      {"swatch 0 is the slider bar", "color-swatch.color-0", "color", "CSSliderBar"},
      {"swatch 1 is the slider underlay", "color-swatch.color-1", "color", "CSSliderBarUnderlay"},
      {"layer numbers from 1", "control-surface.sliders", "base-point-num", "1"},
      {"layer points", "control-surface.sliders", "kind", "point"},
      {"layer is vertical", "control-surface.sliders", "is-vertical", "true"},
      {"layer is fixed in x", "control-surface.sliders", "is-fixed-x", "true"},
      {"layer is balanced", "control-surface.sliders", "is-balanced", "true"},
      {"layer is editable", "control-surface.sliders", "is-editable", "true"},
      {"freeform point count", "control-surface.sliders", "freeform-drawing-point-count", "60"},
      {"freeform distance threshold", "control-surface.sliders", "freeform-drawing-distance-threshold", "0.05"},
      {"no minimum distance", "control-surface.sliders", "min-distance", "-1"},
      {"linked layer", "control-surface.sliders", "linked-layer", "underlays"},
      {"slider count from the band count", "control-surface.sliders.ui-param-count", "bridge", "ui.band-count-bridge"},
      {"slider values from the times", "control-surface.sliders.ui-param-y", "bridge", "ui.diff-time-bridge"},
      {"count follows the group", "control-surface.sliders.ui-param-count", "group-selector", "ui.groupsel"},
      {"values follow the group", "control-surface.sliders.ui-param-y", "group-selector", "ui.groupsel"},
      {"band count bridge", "/ui.band-count-bridge", "param", "plugin.modMain.modBrindlehall.param-group-mb.band-count"},
      {"scale controller scales about zero", "scale-controller", "is-axis-zero", "true"},
      {"scale controller works on the surface", "scale-controller", "control-surface", "^control-surface"},
      {"scale controller's read-out", "scale-controller", "scale-readout", "^scale-readout-anchor.scale-readout.label"},
      {"scale button starts", "scale.start", "run-event", "start-scale"},
      {"scale button advances", "scale.advance", "run-event", "advance-scale"},
      {"scale button passes Shift", "scale.advance", "run-event-forward-params", "is-shift"},
      {"scale button finishes", "scale.finish", "run-event", "finish-scale"},
      {"scale button holds the pointer", "scale", "is-intercepting", "true"},
      {"bottom ruler's minimum read-out", "ruler-freqs", "readout-min", ".readout-min"},
      {"bottom ruler's maximum read-out", "ruler-freqs", "readout-max", ".readout-max"},
      {"bottom ruler watches the minimum's edit box", "ruler-freqs", "readout-min-title", ".readout-min.readout"},
      {"bottom ruler watches the maximum's edit box", "ruler-freqs", "readout-max-title", ".readout-max.readout"},
      {"minimum read-out edits min-freq", "ruler-freqs.readout-min.readout", "bridge", "ui.min-freq-bridge"},
      {"maximum read-out edits max-freq", "ruler-freqs.readout-max.readout", "bridge", "ui.max-freq-bridge"},
      {"top ruler's labels from a list", "ruler-values", "titles", "^band-freqs"},
      {"ruler labels as read-outs", "ruler-gain", "label-readout-tag", "ui:ruler-label-readout"},
      {"CSV load error title", "control-surface.csv-load-error.title", "value", "Loading CSV file"},
      {"CSV load error message", "control-surface.csv-load-error.title-message", "value", "File open error."},
      {"CSV save error title", "control-surface.csv-save-error.title", "value", "Saving CSV file"},
      {"CSV save error message", "control-surface.csv-save-error.title-message", "value", "File write error."},
  };
  for (const Fact& f : facts) {
    const std::string path = f.path[0] == '/' ? std::string(f.path + 1) : std::string(kArea) + "." + f.path;
    zan::CObject* o = root->findObject(zan::CString(path.c_str()));
    if (!o) {
      ADD_FAILURE() << f.fact << ": no " << path;
      continue;
    }
    EXPECT_EQ(text(o->getAttrString(f.attribute)), f.value) << f.fact;
  }
  // Made from the area's templates: the frequency notification and a
  // ruler label read-out.
  zan::CView* area = object<zan::CView>("");
  ASSERT_NE(area, nullptr);
  zan::CObject* notice = nullptr;
  ASSERT_EQ(firstLine(area->createChild(notice, zan::CString("ui:control-surface-freq-notify"),
                                        zan::CString("freq-notify"), false, nullptr, nullptr)),
            "");
  EXPECT_EQ(text(notice->findChild(zan::CString("label"))->getAttrString("title")),
            "[B]Freq was copied to the clipboard.[/B]");
  EXPECT_EQ(text(notice->findChild(zan::CString("timer"))->getAttrString("interval")), "2.0");
  expectNoComplaint();
}

// A drag on one slider changes its time only, in one undo entry and
// without a host parameter; the scale button, held and dragged up, scales
// all 16 times about zero in one more entry, showing the factor while
// held, and hides it on the release.
TEST_F(ProductSliderArea, SliderDragAndScaleButtonEditTheTimes)
{
  open();
  const std::vector<double> start = times();
  const int32_t entries = undoEntries();
  dragBy(4, -20.0, 0);
  const std::vector<double> dragged = times();
  for (int32_t k = 0; k < 16; ++k)
    if (k != 4) {
      EXPECT_EQ(dragged[size_t(k)], start[size_t(k)]) << k;
    }
  EXPECT_GT(dragged[4], start[4] + 0.01);
  EXPECT_EQ(undoEntries(), entries + 1);
  EXPECT_EQ(hostEdits(), 0);

  auto* button = object<zan::CView>("scale");
  ASSERT_NE(button, nullptr);
  const zan::CLayoutRect& r = button->area()->totalRect();
  const double x = r.x + r.width / 2;
  const double y = r.y + r.height / 2;
  pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
  pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
  settle();
  // One move: the controller hides the pointer and brings it back to the
  // window's middle after each, so a second one would count from there.
  pointer(surface, zan::CX11RecordType::kMotion, x, y - 10.0, kButton1Held);
  settle();
  zan::CView* shown = scaleReadout();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->getAttrBool("is-hidden"));
  // 10 points up at the drag precision of the global settings.
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  const double factor = 1.0 + 10.0 * settings->dragPrecision;
  const std::string percent = text(object<zan::CObject>("scale-readout-anchor.scale-readout.label")->getAttrString("title"));
  EXPECT_EQ(percent, std::to_string(int(std::lround(100.0 * factor))) + "%");

  pointer(surface, zan::CX11RecordType::kButtonRelease, x, y - 10.0, kButton1Held);
  settle();
  EXPECT_TRUE(shown->getAttrBool("is-hidden"));

  // Nothing selected: every slider, about zero.
  const std::vector<double> scaled = times();
  for (int32_t k = 0; k < 16; ++k)
    EXPECT_NEAR(scaled[size_t(k)], dragged[size_t(k)] * factor, 1e-4) << k;
  EXPECT_EQ(undoEntries(), entries + 2);
  EXPECT_EQ(hostEdits(), 0);
}

// A CSV file the surface cannot read or write opens the product's message
// window with the matching title and text.
TEST_F(ProductSliderArea, CsvErrorsOpenTheirMessages)
{
  open();
  struct Row
  {
    const char* event;
    const char* title;
    const char* message;
  };
  for (const Row& row : {Row{"error-csv-load", "Loading CSV file", "File open error."},
                         Row{"error-csv-save", "Saving CSV file", "File write error."}}) {
    ASSERT_EQ(firstLine(cs->runCommand(zan::CString(row.event), nullptr)), "") << row.event;
    settle();
    ASSERT_TRUE(cs->hasOpenPopup(zan::CString("ui:win-message"))) << row.event;
    zan::CView* window = nullptr;
    for (zan::CObject* c : cs->children)
      if (text(c->getName()).rfind("popup-", 0) == 0)
        window = dynamic_cast<zan::CView*>(c);
    if (!window)
      for (zan::CObject* c : find<zan::CView>("")->children)
        if (text(c->getName()).rfind("popup-", 0) == 0)
          window = dynamic_cast<zan::CView*>(c);
    ASSERT_NE(window, nullptr) << row.event;
    EXPECT_EQ(text(window->findChild(zan::CString("title"))->getAttrString("title")), row.title);
    EXPECT_EQ(text(window->getAttrString("title-message")), row.message);
    ASSERT_EQ(firstLine(window->runEvent("close-window")), "");
    settle();
  }
}

// Each end of the band range shows while the pointer is on the frequency
// ruler's strip, stays while the pointer rests on it (it is the ruler's own)
// and while its edit box is open with the pointer gone; a double click opens
// that box and a typed value sets the end.
TEST_F(ProductSliderArea, TheBandRangeReadOutsShowForThePointerAndTheirEditBoxes)
{
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case
  {
    const char* readout;
    const char* typed;
    const char* bridge;
    double value;
  };
  const Case cases[] = {{"ruler-freqs.readout-min.readout", "100", "ui.min-freq-bridge", 100.0},
                        {"ruler-freqs.readout-max.readout", "12000", "ui.max-freq-bridge", 12000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readout);
    auto* readout = object<zan::CTextView>(c.readout);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->effectiveOpacity(), 0.0) << "hidden before the pointer comes";
    const zan::CLayoutRect& r = readout->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    for (int i = 0; i < 2; ++i) {
      pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
      settle();
    }
    EXPECT_EQ(readout->effectiveOpacity(), 1.0) << "shown with the pointer resting on it";
    for (int i = 0; i < 2; ++i) {
      pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
      pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    }
    settle();
    auto* box = dynamic_cast<zan::CTextView*>(readout->findObject(zan::CString(".temp-editbox.readout")));
    ASSERT_NE(box, nullptr) << "a double click opens the edit box";
    moveTo(5, 5);
    settle();
    EXPECT_EQ(readout->effectiveOpacity(), 1.0) << "shown while its box is open";
    EXPECT_EQ(typeIntoEditBox(box, c.typed), "");
    settle();
    auto* bridge = dynamic_cast<zan::CParamBridge*>(root->findObject(zan::CString(c.bridge)));
    ASSERT_NE(bridge, nullptr);
    zan::CParamValue v;
    bridge->getValues(0, 0, v);
    EXPECT_NEAR(v[0], c.value, 0.5);
    EXPECT_EQ(readout->effectiveOpacity(), 0.0) << "hidden once the box closed with the pointer away";
  }
}

} // namespace

namespace {

// What the band area shows against what it is bound to, after each way its
// times or count change without the pointer on it: programs from the
// editor's arrows both ways, a count typed into the band count's read-out,
// undo of that count and of a drag, and a state load carrying times and
// count. After each, the surface's display points stand
// at the times' values, one per band, and the area's pixels equal those of
// a freshly built editor over the same instance (the pointer away from both).
class ProductBandAreaFollows : public ProductSliderArea
{
protected:
  // A click on the editor's view, the pointer taken away afterwards.
  void clickOn(const char* path)
  {
    zan::CView* view = find<zan::CView>(path);
    ASSERT_NE(view, nullptr) << path;
    const zan::CLayoutRect& r = view->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    settle();
  }

  int32_t bandCount()
  {
    zan::CParamValue v;
    bridgeNamed("ui.band-count-bridge")->getValues(0, 0, v);
    return int32_t(std::lround(v[0]));
  }

  zan::CParamBridge* bridgeNamed(const char* name)
  {
    return dynamic_cast<zan::CParamBridge*>(root->findObject(zan::CString(name)));
  }

  // Each band's time as the surface's display point shows it: its slider
  // knob's height in the plot, from the parameter and as drawn.
  void expectPointsAtTheValues()
  {
    const int32_t n = bandCount();
    EXPECT_EQ(cs->getLayer(0)->pointCount, n);
    std::vector<const zan::CControlSurfaceStructs::CDisplayPoint*> shown(size_t(n), nullptr);
    size_t layerPoints = 0;
    for (const auto& d : cs->displayPoints)
      if (d.ref.layer == 0) {
        ++layerPoints;
        if (d.ref.point >= 0 && d.ref.point < n)
          shown[size_t(d.ref.point)] = &d;
      }
    EXPECT_EQ(layerPoints, size_t(n)) << "display points";
    EXPECT_EQ(cs->sliderTracks.size(), size_t(n)) << "slider tracks";
    zan::CParamBridge* times = bridgeNamed("ui.diff-time-bridge");
    ASSERT_NE(times, nullptr);
    for (int32_t k = 0; k < n; ++k) {
      if (!shown[size_t(k)]) {
        ADD_FAILURE() << "band " << k << " not shown";
        continue;
      }
      zan::CParamValue v;
      times->getNormValues(0, k, v);
      const double y = std::clamp(cs->paramToDisplay(1, 0, v[0]), 0.0, 1.0);
      EXPECT_NEAR(shown[size_t(k)]->y, (1.0 - y) * cs->plotRect.height + cs->plotRect.y, 1e-6) << "band " << k;
    }
  }

  // The band area's pixels of a window at UI scale 1.
  std::vector<uint8_t> areaPixels(zan::CObject* editor, zan::CHeadlessSurface* on)
  {
    auto* area = dynamic_cast<zan::CView*>(editor->findObject(zan::CString(kArea)));
    EXPECT_NE(area, nullptr);
    std::vector<uint8_t> out;
    if (!area)
      return out;
    const zan::CLayoutRect& r = area->area()->totalRect();
    const std::vector<uint8_t>& fb = on->framebuffer();
    for (int32_t y = int32_t(r.y); y < int32_t(r.y + r.height) && y < on->fbHeight(); ++y)
      for (int32_t x = int32_t(r.x); x < int32_t(r.x + r.width) && x < on->fbWidth(); ++x)
        out.insert(out.end(), &fb[(size_t(y) * size_t(on->fbWidth()) + size_t(x)) * 4],
                   &fb[(size_t(y) * size_t(on->fbWidth()) + size_t(x)) * 4 + 3]);
    return out;
  }

  // Pixels of the band area that differ from a freshly built editor's over
  // the same instance, both painted whole with the pointer away.
  size_t pixelsDifferingFromAFreshEditor()
  {
    moveTo(2, 2);
    settle();
    const std::vector<uint8_t> old = areaPixels(root, surface);
    zan::CObject* instance = effect->rootObject;
    zan::CObject* fresh = nullptr;
    EXPECT_EQ(firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(
                  fresh, &instance, zan::headlessWindows().addParentWindow(), 1.0, "UserInterface.xml")),
              "");
    if (!fresh)
      return SIZE_MAX;
    auto* r = dynamic_cast<zan::CWindowRenderer*>(fresh->findObject(zan::CAudioWrapperVST3Editor::kRendererPath));
    auto* on = r ? dynamic_cast<zan::CHeadlessSurface*>(r->nativeSurface()) : nullptr;
    EXPECT_NE(on, nullptr);
    size_t differing = SIZE_MAX;
    if (on) {
      on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
      const int32_t before = on->presentCount();
      for (int i = 0; i < 2000 && on->presentCount() == before; ++i) {
        loop.runFor(5 * 1000000);
        zan::headlessWindows().endRound();
      }
      settle();
      const std::vector<uint8_t> now = areaPixels(fresh, on);
      EXPECT_EQ(now.size(), old.size());
      differing = 0;
      for (size_t i = 0; i + 2 < std::min(now.size(), old.size()); i += 3)
        differing += std::equal(&now[i], &now[i] + 3, &old[i]) ? 0 : 1;
    }
    zan::CObject::destroyObject(fresh);
    settle();
    return differing;
  }
};

TEST_F(ProductBandAreaFollows, AfterProgramsCountUndoAndStateLoadTheAreaShowsTheParameters)
{
  ASSERT_NO_FATAL_FAILURE(open());
  Steinberg::IPtr<zan::CMemoryStream> state = Steinberg::owned(new zan::CMemoryStream);
  const struct
  {
    const char* what;
    std::function<void()> act;
    bool timesMove; // the step changes the times
  } steps[] = {
      {"> to the second program", [&] { clickOn("footer.instance-preset-selector.next"); }, true},
      {"< back to the first", [&] { clickOn("footer.instance-preset-selector.prev"); }, true},
      {"> to the second again", [&] { clickOn("footer.instance-preset-selector.next"); }, true},
      {"8 typed into the band count",
       [&] {
         auto* readout = find<zan::CView>("slider-panel.band-controls.band-count.field.readout");
         ASSERT_NE(readout, nullptr);
         doubleClick(readout);
         auto* box = dynamic_cast<zan::CTextView*>(readout->findObject(zan::CString(".temp-editbox.readout")));
         ASSERT_NE(box, nullptr);
         ASSERT_EQ(typeIntoEditBox(box, "8"), "");
         settle();
         ASSERT_EQ(bandCount(), 8);
         ASSERT_EQ(effect->getState(state.get()), Steinberg::kResultOk);
       },
       false},
      {"undo of the typed count",
       [&] {
         clickOn("footer.history.button-undo");
         EXPECT_EQ(bandCount(), 16);
       },
       false},
      {"undo of a slider's drag",
       [&] {
         const std::vector<double> undragged = times();
         dragBy(4, -20.0, 0);
         ASSERT_NE(times(), undragged);
         clickOn("footer.history.button-undo");
         EXPECT_EQ(times(), undragged);
       },
       false},
      {"< to the first program", [&] { clickOn("footer.instance-preset-selector.prev"); }, true},
      {"the state saved at the second with 8 bands loaded",
       [&] {
         state->rewind();
         ASSERT_EQ(effect->setState(state.get()), Steinberg::kResultOk);
         settle();
         EXPECT_EQ(bandCount(), 8);
       },
       true},
  };
  std::vector<double> before = times();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_NO_FATAL_FAILURE(step.act());
    const std::vector<double> after = times();
    if (step.timesMove) {
      EXPECT_NE(after, before) << "the step should move the times";
    }
    before = after;
    expectPointsAtTheValues();
    EXPECT_EQ(pixelsDifferingFromAFreshEditor(), 0u) << "band count " << bandCount();
  }
}

} // namespace
