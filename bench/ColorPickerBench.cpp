// One tick of the product's colour editor after a drag in its square
// (target under 1 ms): a pointer move within the drag, then the update
// timer's tick, which writes the tone into the chosen palette colour (it
// and the ten colours following it recompute, the palette writes its
// parameter and tells its views once, the picker's read-out and selectors
// follow), and what it posted to the loop. The palette parameter is shared
// through the application data: the tick updates the store's cache and
// leaves the file to the store's writer thread (TMPDIR chooses the folder
// the configuration goes to). The repaint is bench_render's.

#include "bench/ProductEditorBench.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Controls/ColorPickerMath.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using zanbench::must;

class ColourEditor : public zanbench::ProductEditor
{
public:
  ColourEditor() : ProductEditor(1.0)
  {
    zan::CAttrList open;
    open.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-color-editor"));
    must(main->runEvent("popup-toggle", open));
    settle();
    zan::CView* window = nullptr;
    for (zan::CObject* child : main->children)
      if (std::string(child->getName().getNarrow().narrow()).rfind("popup-", 0) == 0)
        window = dynamic_cast<zan::CView*>(child);
    if (!window)
      std::abort();
    picker = dynamic_cast<zan::CColorPicker*>(window->findObject(zan::CString(".color-picker")));
    auto* list = dynamic_cast<zan::CTextView*>(window->findObject(zan::CString(".color-picker.color-selector.list")));
    auto* values = dynamic_cast<zan::CValueList*>(root->findObject(zan::CString("ui.palette.color-list")));
    auto* grad = dynamic_cast<zan::CView*>(window->findObject(zan::CString(".color-picker.color-editor.grad-frame.grad")));
    if (!picker || !list || !values || !grad)
      std::abort();
    // The panels' colour, which most of the main window shows.
    for (int32_t i = 0; i < values->items.count(); ++i) {
      const std::string item = values->items[i].getNarrow().narrow();
      if (item.size() > 6 && item.compare(item.size() - 6, 6, ";Panel") == 0)
        list->layout()->SelectedParagraph = i;
    }
    must(list->runEventBridged("selected-paragraph-changed", false));
    if (!picker->color() || !picker->color()->hasFeature(zan::CDynamicColor::kFeatureTone))
      std::abort();
    const zan::CLayoutRect& g = grad->area()->totalRect();
    const zan::CLayoutRect& p = picker->area()->totalRect();
    squareX = g.x - p.x;
    squareY = g.y - p.y;
    pointer("mouse-press", 64, 64);
    if (!picker->isSquareDrag())
      std::abort();
  }

  // A pointer event at (x, y) of the square.
  void pointer(const char* event, double x, double y)
  {
    zan::CAttrList at;
    at.findOrInsert("x")->value.setDouble(squareX + x);
    at.findOrInsert("y")->value.setDouble(squareY + y);
    must(picker->runEvent(event, at));
  }

  zan::CColorPicker* picker = nullptr;
  double squareX = 0.0;
  double squareY = 0.0;
};

void BM_ColourEditorTickAfterDrag(benchmark::State& state)
{
  ColourEditor editor;
  int32_t step = 0;
  for (auto _ : state) {
    // Points whose tones all differ, so that every tick writes.
    const int32_t k = step++ % 64;
    editor.pointer("mouse-move", 40 + 2 * k, 200 - 2 * k);
    must(editor.picker->runEvent("update-timer"));
    editor.loop.runPending();
  }
  zan::CString tone;
  zan::toneFromModel(editor.picker->hueColor(), editor.picker->saturation(), editor.picker->value(), &tone);
  if (!(editor.picker->color()->getAttrString("tone") == tone))
    state.SkipWithError("the tick did not write the dragged tone");
}
BENCHMARK(BM_ColourEditorTickAfterDrag)->Unit(benchmark::kMicrosecond);

} // namespace
