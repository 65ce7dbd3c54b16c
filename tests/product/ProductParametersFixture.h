#pragma once
// The product's user parameters and the controls that edit them, for the
// sources of test_product_editor: a table naming the control of each
// parameter, and the editor fixture that works each control as a user
// works it (a drag, a click, a pick from its list, typed text) and reads
// the parameters back through bridges of its own.

#include "tests/product/ProductEditorFixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace producteditortest {

// How a row's control is worked.
enum class Drive
{
  kDrag,           // 50 points up from the knob's centre, 30 from a read-out's middle
  kClick,          // one click in its middle
  kPick,           // its list opened by a click, then paragraph `input` clicked
  kClickItem,      // a click on its one item's button, which steps the value
  kTypeOnDblClick, // a double click opens its edit box; `input` typed, Enter
  kTypeOnClick,    // a click gives it the key focus; `input` typed, Enter
  kSlider,         // the slider number `input` dragged 20 points up
};

struct ParamRow
{
  const char* param;   // below "plugin.modMain."
  int32_t element;     // the element the control edits
  const char* control; // below "ui.main-window."
  Drive drive;
  const char* input;
};

// Every parameter a user edits in the editor, with its control.
const ParamRow kParamRows[] = {
    {"modBrindlehall.predelay", 0, "panels.reverb.groove.pre-delay.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.space", 0, "panels.reverb.groove.space.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.time", 0, "panels.reverb.groove.time.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.width", 0, "panels.reverb.groove.width.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.op-count", 0, "panels.character.groove.op-count.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.vol-ramp", 0, "panels.character.groove.vol-ramp.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.delay-ramp", 0, "panels.character.groove.delay-ramp.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.len-ramp", 0, "panels.character.groove.len-ramp.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.cross-gain", 0, "panels.character.groove.cross-gain.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.mode-params.makeup-gain", 0, "panels.character.groove.makeup-gain.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.damplo", 0, "panels.damping.groove.damp-lo.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.damphi", 0, "panels.damping.groove.damp-hi.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.eq-gain", 0, "panels.eq.groove.eq-lo.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.eq-gain", 1, "panels.eq.groove.eq-mid.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.eq-gain", 2, "panels.eq.groove.eq-hi.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.wetgain", 0, "panels.output.groove.knob.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.drygain", 0, "panels.output.groove.knob#1.knob-base", Drive::kDrag, ""},
    {"modBrindlehall.drymute", 0, "header.drymute.button", Drive::kClick, ""},
    {"bypass-enable", 0, "header.bypass.button", Drive::kClick, ""},
    {"modBrindlehall.mode-params.ramp-type", 0, "header.ramp-type.param-value-selector", Drive::kClickItem, ""},
    {"modBrindlehall.diff-params.type", 0, "header.impression.param-value-selector", Drive::kPick, "4"},
    {"preset-name", 0, "footer.instance-preset-selector.preset-name.readout", Drive::kTypeOnClick, "Renamed"},
    // The frequency-response area last: shown, it may lie over the panels.
    {"modBrindlehall.diff-params.time", 5, "slider-panel.slider.control-surface", Drive::kSlider, "5"},
    {"modBrindlehall.param-group-mb.min-freq", 0, "slider-panel.slider.ruler-freqs.readout-min.readout", Drive::kTypeOnDblClick, "100"},
    {"modBrindlehall.param-group-mb.max-freq", 0, "slider-panel.slider.ruler-freqs.readout-max.readout", Drive::kTypeOnDblClick, "12000"},
    {"modBrindlehall.param-group-mb.band-count", 0, "slider-panel.band-controls.band-count.field.readout", Drive::kDrag, ""},
    {"modBrindlehall.param-group-mb.bandwidth", 0, "slider-panel.band-controls.bandwidth.param-value-selector", Drive::kPick, "2"},
    {"modBrindlehall.rnd", 0, "slider-panel.band-controls.rnd.param-value-selector", Drive::kClickItem, ""},
    {"modBrindlehall.diff-params.seed", 0, "slider-panel.band-controls.seed.field.readout", Drive::kDrag, ""},
    {"instance-name", 0, "footer.instance-name.readout", Drive::kTypeOnDblClick, "Hall A"},
};

// Controls the pointer cannot reach, opened as a double click opens them.
// None: the band range's read-outs are the frequency ruler's own, shown and
// reached while the pointer is on its strip.
const std::vector<std::string> kCoveredControls = {};

class ProductParameters : public ProductSettings
{
protected:
  void open()
  {
    build();
    recordHostCalls();
    zan::CObject* ui = root->findObject(zan::CString("ui"));
    ASSERT_NE(ui, nullptr);
    for (const ParamRow& row : kParamRows) {
      if (bridges.count(row.param))
        continue;
      const std::string name = "test-bridge-" + std::to_string(bridges.size());
      bridges[row.param] = dynamic_cast<zan::CParamBridge*>(
          child(ui, "ui:param-bridge", name.c_str(),
                {{"interface-client", "ui.interface-client"},
                 {"param", ("plugin.modMain." + std::string(row.param)).c_str()}}));
      ASSERT_NE(bridges[row.param], nullptr) << row.param;
    }
    settle();
    handler->clear();
  }

  // Each element of the parameter's group 0: its value and its text.
  std::vector<std::string> valuesOf(const std::string& param)
  {
    std::vector<std::string> out;
    zan::CParamBridge* b = bridges[param];
    for (int32_t e = 0; b && e < b->getElementCount(0); ++e) {
      zan::CParamValue v;
      b->getValues(0, e, v);
      zan::CString shown;
      b->formatValue(0, e, 0, shown, 0);
      out.push_back(std::to_string(v[0]) + " " + text(shown));
    }
    return out;
  }

  // A program may hold fewer elements than a control edits: the control's
  // edit adds it.
  static std::string elementOf(const std::vector<std::string>& values, int32_t e)
  {
    return size_t(e) < values.size() ? values[size_t(e)] : "<none>";
  }

  std::map<std::string, std::vector<std::string>> allValues()
  {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& entry : bridges)
      out[entry.first] = valuesOf(entry.first);
    return out;
  }

  // The pointer over the view first: the status line leaves the footer
  // when the pointer arrives, which the next paint lays out.
  void approach(zan::CView* view)
  {
    const zan::CLayoutRect& r = view->area()->totalRect();
    moveTo(r.x + r.width / 2, r.y + r.height / 2);
    settle();
  }

  std::string hovered()
  {
    auto* shared = dynamic_cast<zan::CWindowSharedData*>(root->findObject(zan::CString("ui.window-shared-data")));
    return shared && !shared->hoverChain.isEmpty() ? text(shared->hoverChain[0]) : "nothing";
  }

  // Works row's control as its drive says; the first failure, or "".
  std::string drive(const ParamRow& row)
  {
    // The frequency-response area may wait hidden in the window.
    if (std::string(row.control).rfind("slider-panel.", 0) == 0) {
      zan::CView* panel = find<zan::CView>("slider-panel");
      if (!panel || firstLine(panel->setAttribute("is-hidden", "0", true)) != "" ||
          firstLine(find<zan::CView>("")->updateLayout()) != "")
        return "the area does not show";
      settle();
    }
    auto* view = find<zan::CView>(row.control);
    if (!view)
      return "no control";
    const zan::CLayoutRect& r = view->area()->totalRect();
    switch (row.drive) {
    case Drive::kDrag: {
      // Over the knob's dial (or a read-out's middle) first: a knob's labels
      // fade in, and the press still reaches it.
      auto* knob = dynamic_cast<zan::CKnob*>(view);
      const double x = r.x + (knob ? knob->centerPxX() : r.width / 2);
      const double y = r.y + (knob ? knob->centerPxY() : r.height / 2);
      pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
      settle();
      if (!knob && hovered() != text(view->getFullName()))
        return "covered by " + hovered();
      if (!knob) {
        // A read-out's drag, as a quick hand gives it: no frame between.
        pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
        for (int i = 1; i <= 4; ++i)
          pointer(surface, zan::CX11RecordType::kMotion, x, y - 7.5 * i, kButton1Held);
        pointer(surface, zan::CX11RecordType::kButtonRelease, x, y - 30.0, kButton1Held);
        settle();
        return "";
      }
      pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
      settle();
      for (int i = 1; i <= 5; ++i) {
        pointer(surface, zan::CX11RecordType::kMotion, x, y - 10.0 * i, kButton1Held);
        settle();
      }
      pointer(surface, zan::CX11RecordType::kButtonRelease, x, y - 50.0, kButton1Held);
      settle();
      return "";
    }
    case Drive::kClick:
      approach(view);
      clickView(view);
      return "";
    case Drive::kClickItem:
    case Drive::kPick: {
      auto* array = dynamic_cast<zan::CControlArray*>(view);
      auto* button = array && array->objectCount() == 1
                         ? dynamic_cast<zan::CView*>(array->object(0)->findChild(zan::CString("button")))
                         : nullptr;
      if (!button)
        return "no item button";
      clickView(button);
      if (row.drive == Drive::kClickItem)
        return "";
      zan::CView* popup = popupOf(button);
      auto* list = popup ? dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list"))) : nullptr;
      zan::CHeadlessSurface* on = popup ? surfaceOf(popup) : nullptr;
      const int32_t p = std::stoi(row.input);
      if (!list || !on || p >= list->layout()->paragraphCount())
        return "no list";
      const zan::CLayoutRect& l = list->area()->totalRect();
      const zan::TextParagraph& line = list->layout()->paragraphAt(p);
      click(on, l.x + l.width / 2, l.y + line.StartY + line.Height / 2);
      return "";
    }
    case Drive::kTypeOnDblClick: {
      // The pointer arrives, then rests there: a read-out a ruler shows for
      // the pointer is there once it arrived.
      approach(view);
      const double x = r.x + r.width / 2, y = r.y + r.height / 2;
      pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
      settle();
      const bool covered = std::find(std::begin(kCoveredControls), std::end(kCoveredControls),
                                     std::string(row.control)) != std::end(kCoveredControls);
      auto* readout = dynamic_cast<zan::CTextView*>(view);
      if (covered && readout) {
        if (std::string f = firstLine(readout->requestParagraphEdit(0, true)); !f.empty())
          return f;
      } else if (hovered() == text(view->getFullName()) ||
                 hovered().rfind(text(view->getFullName()) + ".", 0) == 0) {
        // Under the pointer: the control or a click-through child of its own
        // (a knob's read-out holds the notifier of its hover).
        for (int i = 0; i < 2; ++i) {
          pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
          pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
        }
      } else {
        return "covered by " + hovered();
      }
      settle();
      auto* box = dynamic_cast<zan::CTextView*>(view->findObject(zan::CString(".temp-editbox.readout")));
      if (!box)
        return "no edit box; under the pointer: " + hovered();
      const std::string failure = typeIntoEditBox(box, row.input);
      settle();
      return failure;
    }
    case Drive::kTypeOnClick: {
      approach(view);
      clickView(view);
      auto* box = dynamic_cast<zan::CTextView*>(view);
      if (!box)
        return "no text view";
      if (!box->hasKeyFocus())
        return "no key focus; under the pointer: " + hovered();
      const std::string failure = typeIntoEditBox(box, row.input);
      settle();
      return failure;
    }
    case Drive::kSlider: {
      auto* cs = dynamic_cast<zan::CControlSurface*>(view);
      double x = 0.0, y = 0.0;
      if (!cs || !sliderKnobAt(cs, std::stoi(row.input), x, y))
        return "no slider";
      dragFrom(x, y, -20.0);
      return "";
    }
    }
    return "unknown drive";
  }

  // Between two readings of allValues, the element of param alone changed.
  void expectOnlyElementChanged(const std::map<std::string, std::vector<std::string>>& before,
                                const std::map<std::string, std::vector<std::string>>& after, const char* param,
                                int32_t element)
  {
    for (const auto& [name, values] : after) {
      const std::vector<std::string>& was = before.at(name);
      for (size_t e = 0; e < std::max(values.size(), was.size()); ++e) {
        const bool own = name == param && e == size_t(element);
        EXPECT_EQ(elementOf(values, int32_t(e)) != elementOf(was, int32_t(e)), own)
            << name << " [" << e << "]: " << elementOf(values, int32_t(e));
      }
    }
  }

  int32_t undoPosition()
  {
    int32_t position = -1;
    undoEntries(&position);
    return position;
  }

  std::map<std::string, zan::CParamBridge*> bridges;
};

} // namespace producteditortest
