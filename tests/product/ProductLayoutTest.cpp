// The main window's layout as the product's definition gives it: its size
// at the UI scales, every view inside it at every scale the settings offer,
// the blocks of the window side by side, a face under every pixel so that
// partial repaints equal whole ones, the controls of the band settings and
// the instance's name, each moving its own parameter, and the rulers'
// labels around the sliders. It extends the ProductButtons fixture (the
// built editor, pointer records, clicks, the editor's bridges).

#include "tests/product/ProductEditorFixture.h"

#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Views/SectorMap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

const char* const kLayoutPanels[] = {"reverb", "character", "damping", "eq", "output"};

class ProductLayout : public ProductButtons
{
protected:
  zan::CView* mainView() { return find<zan::CView>(""); }

  // Every shown view of the main window (not the windows it opens), with
  // its path below the window.
  void shownViews(zan::CObject* object, const std::string& path,
                  std::vector<std::pair<std::string, zan::CView*>>& out)
  {
    for (zan::CObject* child : object->children) {
      auto* view = dynamic_cast<zan::CView*>(child);
      const std::string name = path.empty() ? text(child->getName()) : path + "." + text(child->getName());
      if (view && (view->rootViewObject() != mainView() || !view->area()->isEffectivelyVisible()))
        continue;
      if (view)
        out.emplace_back(name, view);
      shownViews(child, name, out);
    }
  }

  // A drag of dy pixels (up is negative) from the middle of view, as the
  // window system sends it.
  void drag(zan::CView* view, double dy)
  {
    ASSERT_NE(view, nullptr);
    const zan::CLayoutRect& r = view->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
    for (int i = 1; i <= 4; ++i)
      pointer(surface, zan::CX11RecordType::kMotion, x, y + dy * i / 4.0, kButton1Held);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y + dy, kButton1Held);
    settle();
  }


  // The parameter's value of group 0 as its text.
  std::string valueText(const char* bridgeName)
  {
    zan::CString out;
    if (zan::CParamBridge* b = bridge(bridgeName))
      b->formatValue(0, 0, 0, out, 0);
    return text(out);
  }

  // Whole-window repaint compared with what the partial ones left.
  void expectWholeRepaintEquals(const std::vector<uint8_t>& partial)
  {
    zan::CView* main = mainView();
    main->invalidate();
    main->invalidateSubtree();
    ASSERT_TRUE(pumpUntilPresented());
    settle();
    const std::vector<uint8_t> whole = surface->framebuffer();
    ASSERT_EQ(whole.size(), partial.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); i += 4)
      differing += std::equal(&whole[i], &whole[i] + 3, &partial[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "of " << whole.size() / 4 << " pixels";
  }
};

const char* const kBandControls = "slider-panel.band-controls";

// The window's size in pixels follows the UI scale.
TEST_F(ProductLayout, WindowIs858By168PointsAtEachUiScale)
{
  struct Case
  {
    double scale;
    int32_t width;
    int32_t height;
  };
  for (const Case& c : {Case{1.0, 858, 168}, Case{1.5, 1287, 252}}) {
    SCOPED_TRACE(c.scale);
    rebuild(c.scale);
    EXPECT_EQ(surface->fbWidth(), c.width);
    EXPECT_EQ(surface->fbHeight(), c.height);
    const zan::CLayoutRect& r = mainView()->area()->totalRect();
    EXPECT_DOUBLE_EQ(r.width, c.width);
    EXPECT_DOUBLE_EQ(r.height, c.height);
  }
}

// At every listed interface size: no shown view reaches outside the window;
// the face, opaque, lies under all of it; the window's blocks (header, the
// knob panels, the frequency-response area, the footer's selectors, the
// status line) lie side by side without overlapping; and inside the area
// the band settings stand beside the sliders.
TEST_F(ProductLayout, EveryViewLiesInsideTheWindowAndTheBlocksDoNotOverlap)
{
  for (double s : kListedScales) {
    SCOPED_TRACE(s);
    rebuild(s);
    zan::CView* main = mainView();
    const zan::CLayoutRect& w = main->area()->totalRect();
    std::vector<std::pair<std::string, zan::CView*>> views;
    shownViews(main, "", views);
    ASSERT_GT(views.size(), 200u);
    const double eps = 1e-6;
    for (const auto& v : views) {
      const zan::CLayoutRect& r = v.second->area()->totalRect();
      EXPECT_TRUE(r.x >= w.x - eps && r.y >= w.y - eps && r.x + r.width <= w.x + w.width + eps &&
                  r.y + r.height <= w.y + w.height + eps)
          << v.first << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }

    zan::CFrame* face = find<zan::CFrame>("face");
    ASSERT_NE(face, nullptr);
    EXPECT_DOUBLE_EQ(face->getContentOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(face->area()->totalRect().width, w.width);
    EXPECT_DOUBLE_EQ(face->area()->totalRect().height, w.height);

    std::vector<std::string> blocks = {"header", "slider-panel", "footer", "window-status.frame"};
    for (const char* panel : kLayoutPanels)
      blocks.push_back(std::string("panels.") + panel);
    for (size_t i = 0; i < blocks.size(); ++i)
      for (size_t j = i + 1; j < blocks.size(); ++j) {
        zan::CView* a = find<zan::CView>(blocks[i]);
        zan::CView* b = find<zan::CView>(blocks[j]);
        ASSERT_TRUE(a && b) << blocks[i] << " " << blocks[j];
        const zan::CLayoutRect& p = a->area()->totalRect();
        const zan::CLayoutRect& q = b->area()->totalRect();
        const bool apart = p.x + p.width <= q.x + eps || q.x + q.width <= p.x + eps ||
                           p.y + p.height <= q.y + eps || q.y + q.height <= p.y + eps;
        EXPECT_TRUE(apart) << blocks[i] << " overlaps " << blocks[j];
      }
    const zan::CLayoutRect& sliders = find<zan::CView>("slider-panel.slider")->area()->totalRect();
    const zan::CLayoutRect& settings = find<zan::CView>(kBandControls)->area()->totalRect();
    EXPECT_LE(sliders.x + sliders.width, settings.x + eps);
  }
}

// The area is shown with its 16 sliders, each wide enough to take the
// pointer; every knob keeps a dial the pointer takes and its read-out
// inside its cell.
TEST_F(ProductLayout, SlidersAndKnobsAreShownAtAUsableSize)
{
  build();
  settle();
  auto* cs = find<zan::CControlSurface>("slider-panel.slider.control-surface");
  ASSERT_NE(cs, nullptr);
  EXPECT_TRUE(cs->area()->isEffectivelyVisible());
  ASSERT_EQ(cs->sliderTracks.size(), 16u);
  EXPECT_GE(cs->plotRect.width / 16.0, 10.0);
  EXPECT_GE(cs->plotRect.height, 60.0);
  for (const auto& k : kKnobs) {
    SCOPED_TRACE(k.first);
    zan::CKnob* knob = find<zan::CKnob>(k.first);
    ASSERT_NE(knob, nullptr);
    const zan::CLayoutRect& r = knob->area()->totalRect();
    EXPECT_GE(r.width, 32.0);
    // The dial is drawn at the knob's size, not at its set's 74 points.
    EXPECT_LT(knob->imageFit(), 1.0);
    // The read-out reaches past the knob (it is wider than the dial) but
    // stays in the cell, below the knob's top.
    auto* readout = find<zan::CReadOut>(std::string(k.first) + ".readout");
    ASSERT_NE(readout, nullptr);
    const zan::CLayoutRect& t = readout->area()->totalRect();
    const zan::CLayoutRect& cell = knob->parentView()->area()->totalRect();
    EXPECT_GE(t.y, r.y);
    EXPECT_GE(t.x, cell.x - 1e-6);
    EXPECT_LE(t.x + t.width, cell.x + cell.width + 1e-6);
    EXPECT_LE(t.y + t.height, cell.y + cell.height + 1e-6);
  }
}

// Hovering the controls and leaving them repaints only parts of the
// window; what those paints leave equals a whole repaint at pixel scales 1
// and 2.
TEST_F(ProductLayout, PartialRepaintsAfterHoversEqualAWholeRepaint)
{
  const char* const targets[] = {
      "panels.reverb.groove.time.knob-base",
      "panels.output.groove.knob#1.knob-base",
      "slider-panel.slider.control-surface",
      "slider-panel.slider.scale",
      "slider-panel.band-controls.bandwidth.param-value-selector",
      "slider-panel.band-controls.seed.field",
      "footer.history.button-undo",
      "footer.instance-name",
      "header.settings",
  };
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    rebuild(s);
    settle();
    for (const char* target : targets) {
      zan::CView* view = find<zan::CView>(target);
      ASSERT_NE(view, nullptr) << target;
      const zan::CLayoutRect& r = view->area()->totalRect();
      moveTo(r.x + r.width / 2, r.y + r.height / 2);
      settle();
    }
    moveTo(2, 2);
    settle();
    ASSERT_NO_FATAL_FAILURE(expectWholeRepaintEquals(surface->framebuffer()));
  }
}

// Each control added for a parameter no other control reaches moves that
// parameter, and only it, through the pointer as the window system sends
// it: a drag on a read-out, a click on a two-value selector, a pick in a
// longer selector's popup, a name typed into the edit box a double click
// opens.
TEST_F(ProductLayout, EachBandControlAndTheInstanceNameMoveTheirOwnParameter)
{
  struct Row
  {
    const char* control;
    const char* path;
    const char* bridge;
    std::function<void(zan::CView*)> act;
    std::string expected; // the parameter's text afterwards; "" a larger number, "*" another text
  };
  auto dragUp = [this](zan::CView* v) { drag(v, -30.0); };
  auto clickIt = [this](zan::CView* v) {
    auto* array = dynamic_cast<zan::CControlArray*>(v);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->objectCount(), 1);
    clickView(dynamic_cast<zan::CView*>(array->object(0)->findChild(zan::CString("button"))));
  };
  auto pickThird = [this](zan::CView* v) {
    auto* array = dynamic_cast<zan::CControlArray*>(v);
    ASSERT_NE(array, nullptr);
    auto* button = dynamic_cast<zan::CView*>(array->object(0)->findChild(zan::CString("button")));
    clickView(button);
    zan::CView* popup = nullptr;
    for (zan::CObject* child : button->children)
      if (text(child->getName()).rfind("popup-", 0) == 0)
        popup = dynamic_cast<zan::CView*>(child);
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
    auto* r = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
    ASSERT_TRUE(list && r);
    auto* on = dynamic_cast<zan::CHeadlessSurface*>(r->nativeSurface());
    ASSERT_NE(on, nullptr);
    ASSERT_EQ(list->layout()->paragraphCount(), 4);
    const zan::CLayoutRect& l = list->area()->totalRect();
    const zan::TextParagraph& third = list->layout()->paragraphAt(2);
    click(on, l.x + l.width / 2, l.y + third.StartY + third.Height / 2);
  };
  auto typeName = [this](zan::CView* v) {
    doubleClick(v);
    auto* box = dynamic_cast<zan::CTextView*>(v->findObject(zan::CString(".temp-editbox.readout")));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(typeIntoEditBox(box, "Hall A"), "");
    settle();
  };
  const std::string band = std::string(kBandControls) + ".";
  const Row rows[] = {
      {"band count", "band-count.field.readout", "band-count-bridge", dragUp, ""},
      {"bandwidth", "bandwidth.param-value-selector", "bandwidth-bridge", pickThird, "Narrow"},
      {"random type", "rnd.param-value-selector", "rnd-bridge", clickIt, "*"},
      {"random variation", "seed.field.readout", "seed-bridge", dragUp, ""},
      {"instance name", "/footer.instance-name.readout", "instance-name-bridge", typeName, "Hall A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    if (root) {
      zan::CObject::destroyObject(root);
      root = nullptr;
      zan::headlessWindows().reset();
    }
    build();
    settle();
    std::vector<std::string> before;
    for (const Row& other : rows)
      before.push_back(valueText(other.bridge));
    const std::string path = row.path[0] == '/' ? std::string(row.path + 1) : band + row.path;
    zan::CView* view = find<zan::CView>(path);
    ASSERT_NE(view, nullptr) << path;
    EXPECT_FALSE(view->getAttrString("hint").isEmpty() && view->parentViewObject()->getAttrString("hint").isEmpty());
    ASSERT_NO_FATAL_FAILURE(row.act(view));
    for (size_t i = 0; i < std::size(rows); ++i) {
      const std::string now = valueText(rows[i].bridge);
      if (&rows[i] != &row) {
        EXPECT_EQ(now, before[i]) << rows[i].control;
      } else if (row.expected == "*") {
        EXPECT_NE(now, before[i]);
        EXPECT_TRUE(now == "R1" || now == "R2") << now;
      } else if (!row.expected.empty()) {
        EXPECT_EQ(now, row.expected);
      } else {
        EXPECT_GT(std::stod(now), std::stod(before[i]));
      }
    }
  }
}

// The band count read-out and the sliders follow one parameter: more bands,
// more sliders.
TEST_F(ProductLayout, TheSlidersFollowTheBandCountTheReadOutShows)
{
  build();
  settle();
  auto* readout = find<zan::CReadOut>(std::string(kBandControls) + ".band-count.field.readout");
  auto* cs = find<zan::CControlSurface>("slider-panel.slider.control-surface");
  ASSERT_TRUE(readout && cs);
  EXPECT_EQ(text(readout->valueText()), "16");
  setValue("band-count-bridge", 20.0);
  settle();
  EXPECT_EQ(text(readout->valueText()), "20");
  EXPECT_EQ(cs->getLayer(0)->pointCount, 20);
}

// A drag on a read-out is one undo step, as a knob's drag is: one history
// entry for each drag, whether a release or a host's grab (which takes the
// pointer, so no release comes) ends it, and Undo brings back the value
// from before each. The drags leave the field: the read-out holds the
// pointer as a knob does. A double click opens the edit box instead.
TEST_F(ProductLayout, ADraggedReadOutIsOneUndoStep)
{
  const std::pair<const char*, const char*> readouts[] = {
      {"slider-panel.band-controls.band-count.field.readout", "band-count-bridge"},
      {"slider-panel.band-controls.seed.field.readout", "seed-bridge"},
      {"panels.reverb.groove.time.knob-base.readout", "time-bridge"},
  };
  build();
  settle();
  zan::CView* history = find<zan::CView>("footer.history");
  ASSERT_NE(history, nullptr);
  for (const auto& [path, bridge] : readouts) {
    SCOPED_TRACE(path);
    auto* readout = find<zan::CView>(path);
    ASSERT_NE(readout, nullptr);
    const zan::CLayoutRect& r = readout->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    std::vector<std::string> values{valueText(bridge)};
    for (const bool grabbed : {false, true}) {
      SCOPED_TRACE(grabbed ? "ended by a host's grab" : "ended by a release");
      int32_t at = 0;
      undoEntries(&at);
      clockMs += 2000; // no double click, which opens the edit box
      pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
      pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
      // One move, out of the field: the drag brings the pointer back to
      // the window's middle after each. Up, then down.
      const double dy = grabbed ? 10.0 : -10.0;
      pointer(surface, zan::CX11RecordType::kMotion, x, y + dy, kButton1Held);
      if (grabbed) {
        zan::CX11Record leave;
        leave.type = zan::CX11RecordType::kLeave;
        leave.pointerTaken = true;
        leave.time = ++clockMs;
        surface->inject(leave);
      } else {
        pointer(surface, zan::CX11RecordType::kButtonRelease, x, y + dy, kButton1Held);
      }
      settle();
      values.push_back(valueText(bridge));
      ASSERT_NE(values.back(), values[values.size() - 2]) << "the drag moves the value";
      int32_t now = 0;
      const int32_t entries = undoEntries(&now);
      EXPECT_EQ(now, at + 1) << "one entry for the drag";
      EXPECT_EQ(entries, now + 1) << "at the history's end";
    }
    for (size_t k = values.size() - 1; k > 0; --k) {
      ASSERT_EQ(firstLine(history->runEvent("undo-clicked")), "");
      settle();
      EXPECT_EQ(valueText(bridge), values[k - 1]) << "undo " << values.size() - k;
    }

    // A double click opens the edit box and drags nothing, whatever moves
    // before its release.
    int32_t at = 0;
    undoEntries(&at);
    clockMs += 2000;
    pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
    pointer(surface, zan::CX11RecordType::kMotion, x, y - 10.0, kButton1Held);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y - 10.0, kButton1Held);
    settle();
    EXPECT_EQ(valueText(bridge), values[0]) << "after the double click";
    auto* box = dynamic_cast<zan::CTextView*>(readout->findObject(zan::CString(".temp-editbox.readout")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(typeIntoEditBox(box, values[0]), "");
    settle();
    int32_t now = 0;
    undoEntries(&now);
    EXPECT_EQ(now, at) << "the same value typed: no entry";
  }
}

// The frequency-response area's rulers at every listed interface size: the
// gain ruler labels the ends of its range and round steps between them
// (every 50 ms); the labels of the three rulers keep apart, and no hairline
// (a ruler's own, or the sliders' grid) reaches into a label's text. A
// label's text is its line's box, as the read-out lays it out.
TEST_F(ProductLayout, RulerLabelsAreRoundApartAndClearOfTheHairlines)
{
  const char* const rulers[] = {"ruler-values", "ruler-freqs", "ruler-gain"};
  for (double s : kListedScales) {
    SCOPED_TRACE(s);
    rebuild(s);
    auto* area = find<zan::CView>("slider-panel.slider");
    ASSERT_NE(area, nullptr);

    // Every hairline below the area, each clipped as its ruler draws it.
    const int32_t w = surface->fbWidth(), h = surface->fbHeight();
    const zan::CPixel unmarked{255, 0, 255, 0};
    zan::CLinearBitmap mask;
    ASSERT_EQ(firstLine(mask.resize(uint32_t(w), uint32_t(h), true)), "");
    for (int32_t y = 0; y < h; ++y)
      std::fill(mask.row(y), mask.row(y) + w, unmarked);
    std::function<void(zan::CObject*)> drawHairlines = [&](zan::CObject* object) {
      for (zan::CObject* child : object->children) {
        auto* ruler = dynamic_cast<zan::CRuler*>(child);
        if (ruler && ruler->area()->isEffectivelyVisible() && ruler->hairlineColor()) {
          zan::CSector sector;
          sector.target = &mask;
          sector.clip = ruler->clipSlot(0).base.intersect(zan::CIntRect{0, 0, w, h});
          ruler->draw(&sector);
        }
        drawHairlines(child);
      }
    };
    drawHairlines(area);

    struct Label
    {
      std::string ruler;
      std::string text;
      zan::CIntRect box;
    };
    std::vector<Label> labels;
    std::vector<std::string> gain;
    for (const char* name : rulers) {
      auto* ruler = find<zan::CRuler>(std::string("slider-panel.slider.") + name);
      ASSERT_NE(ruler, nullptr) << name;
      for (zan::CView* view : ruler->labelViews()) {
        auto* label = dynamic_cast<zan::CTextView*>(view);
        ASSERT_NE(label, nullptr);
        if (!label->area()->isEffectivelyVisible() || label->effectiveOpacity() <= 0.0)
          continue;
        zan::CTextWrapper* layout = label->layout();
        ASSERT_NE(layout, nullptr);
        layout->updateLayout();
        ASSERT_EQ(layout->paragraphCount(), 1);
        const zan::TextParagraph& paragraph = layout->paragraphAt(0);
        ASSERT_EQ(paragraph.Lines.count(), 1) << text(paragraph.Text);
        const zan::TextLine& line = paragraph.Lines[0];
        const zan::CLayoutRect& r = label->area()->totalRect();
        const int32_t x0 = int32_t(std::floor(r.x + line.X)), y0 = int32_t(std::floor(r.y + line.StartY));
        const int32_t x1 = int32_t(std::ceil(r.x + line.X + line.Width));
        const int32_t y1 = int32_t(std::ceil(r.y + line.StartY + line.Height));
        labels.push_back({name, text(paragraph.Text), zan::CIntRect{x0, y0, x1 - x0, y1 - y0}});
        if (std::string(name) == "ruler-gain")
          gain.push_back(text(paragraph.Text));
      }
    }
    EXPECT_EQ(gain, (std::vector<std::string>{"250", "1", "200", "150", "100", "50"}));
    for (size_t i = 0; i < labels.size(); ++i) {
      const Label& a = labels[i];
      const zan::CIntRect in = a.box.intersect(zan::CIntRect{0, 0, w, h});
      int32_t crossed = 0;
      for (int32_t y = in.y; y < in.y + in.height; ++y)
        for (int32_t x = in.x; x < in.x + in.width; ++x)
          crossed += mask.getPixel(x, y) != unmarked ? 1 : 0;
      EXPECT_EQ(crossed, 0) << a.ruler << " \"" << a.text << "\" at " << a.box.x << "," << a.box.y;
      for (size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_TRUE(a.box.intersect(labels[j].box).isEmpty())
            << a.ruler << " \"" << a.text << "\" and " << labels[j].ruler << " \"" << labels[j].text << "\"";
    }
  }
}

} // namespace
