// The editor's frequency-response area as the product's definition gives
// it: the row of time sliders on the band count, its rulers, the scale
// button and its read-out, the surface's templates and the CSV message
// popups. It extends the ProductSurface fixture (the built editor, a
// recording host, pointer records, the undo history).

#include "tests/product/ProductEditorFixture.h"

#include "Sources/UI/Controls/Surface/ControlSurface.h"

#include <cmath>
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
