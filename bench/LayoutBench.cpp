// A drawing-scale change over a tree of 300 view areas (7,502 solver
// variables): every scaled quantity, and what reads it, is evaluated again.
// The reference computes the same formulas once each over flat arrays, the
// floor for any propagation scheme.
//
// Then the whole editor: 300 areas shaped like it (docked header, footer and
// side panel, 13 docked panels each with a label, an inline row of 16 knobs
// and a highlight overlay, one scrolling list of 40 rows with its bar), laid
// out by the update loop: the first full layout (under 2 ms), a UI-scale
// change 1 -> 2 (under 2 ms) and one knob's width changed (under 50 us). The
// reference places the same boxes directly, once, in one recursive walk.

#include "Sources/UI/Layout/ViewArea.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using zan::CViewArea;

constexpr int kPanels = 13;
// Area count: 1 root + 13 panels + 13 * 22 leaves = 300.
constexpr int kLeavesPerPanel = 22; // 1 + 13 + 286 = 300 areas

// Both handlers return null and do nothing, so only the solver's own work is measured.
struct NoOwner : zan::CViewAreaUpdateHandler
{
  zan::CError* handleViewAreaUpdate(const zan::CLayoutRect&, const zan::CLayoutRect&) override { return nullptr; }
  zan::CError* updateCompactSize() override { return nullptr; }
};

// available := parent's width (height) less its inner borders, as the
// layout loop would give it.
void offerParentBox(CViewArea* area)
{
  // The expression reads left to right: the parent's size, minus its inner start border, minus its
  // inner end border. A parent 858 wide with inner borders of 3 and 3 offers 852.
  CViewArea* parent = area->parent();
  for (CViewArea::Axis axis : {CViewArea::kHorizontal, CViewArea::kVertical}) {
    const CViewArea::CAxisQuantities& q = CViewArea::axisQuantities(axis);
    zan::CViewAreaExpr e;
    e.variable(parent->quantityVariable(q.size));
    e.variable(parent->quantityVariable(q.innerStart)).op(zan::kAreaOpSubtract);
    e.variable(parent->quantityVariable(q.innerEnd)).op(zan::kAreaOpSubtract);
    area->solver()->setExpression(area->quantityVariable(q.available), e);
  }
}

void styleArea(CViewArea* area, int i)
{
  // Borders vary with i so that areas differ: i = 4 gives left border 3, bottom border 1 and
  // compact width 24.
  area->setOuterBorderLeft(2 + i % 3);
  area->setOuterBorderRight(2);
  area->setOuterBorderTop(1);
  area->setOuterBorderBottom(1 + i % 2);
  area->setInnerBorderLeft(3);
  area->setInnerBorderRight(3);
  area->setInnerBorderTop(2);
  area->setInnerBorderBottom(2);
  area->setMinWidth(10);
  area->setMinHeight(8);
  area->setCompactWidth(20 + i % 7);
  area->setCompactHeight(12);
}

// Holds a root fixed at 858 x 520 and 13 balanced, full-height panels. In each panel, leaves 0, 3,
// 6 … 21 (8 of 22) take a quarter of the width with compact height; the rest are fixed at 40 + l
// by 40.
struct EditorTree
{
  NoOwner owner;
  std::vector<CViewArea*> areas;

  EditorTree()
  {
    CViewArea* root = new CViewArea(&owner, nullptr, false);
    areas.push_back(root);
    root->setFixedWidth(858);
    root->setFixedHeight(520);
    for (int p = 0; p < kPanels; ++p) {
      CViewArea* panel = new CViewArea(&owner, root, false);
      areas.push_back(panel);
      offerParentBox(panel);
      styleArea(panel, p);
      panel->setWidthBalanced();
      panel->setHeightFull();
      for (int l = 0; l < kLeavesPerPanel; ++l) {
        CViewArea* leaf = new CViewArea(&owner, panel, false);
        areas.push_back(leaf);
        offerParentBox(leaf);
        styleArea(leaf, l);
        if (l % 3 == 0) {
          leaf->setWidthFraction(0.25);
          leaf->setHeightCompact();
        } else {
          leaf->setFixedWidth(40 + l);
          leaf->setFixedHeight(40);
        }
      }
    }
    // The root's flow child count is set to the 13 panels; the reference divides the available
    // width by the same 13.
    root->solver()->setValue(root->quantityVariable(CViewArea::kFlowChildCount), kPanels);
  }
  ~EditorTree()
  {
    // Areas are deleted in reverse creation order, so every child goes before its parent.
    for (size_t i = areas.size(); i-- > 0;)
      delete areas[i];
  }
};

void scaleChange(benchmark::State& state)
{
  EditorTree tree;
  CViewArea* root = tree.areas[0];
  zan::CViewAreaSolver& solver = *root->solver();
  double scale = 1.0;
  for (auto _ : state) {
    // The scale alternates between 1 and 2, so every iteration is a real change.
    scale = scale == 1.0 ? 2.0 : 1.0;
    root->setPixelScale(scale, scale);
    // The layout loop takes the changed areas every tick.
    zan::COwnedPtr<zan::CViewAreaList> changed(solver.detachList(zan::CViewAreaSolver::kChangedList));
    benchmark::DoNotOptimize(changed.get());
  }
  state.counters["areas"] = double(tree.areas.size());
  state.counters["variables"] = double(solver.liveVariableCount());
}
BENCHMARK(scaleChange)->Unit(benchmark::kMicrosecond);

// The same quantities computed straight: each scaled constant times the
// scale, rounded, and each size clamped between its limits.
void scaleChangeReference(benchmark::State& state)
{
  // 1 + 13 * (1 + 22) = 300 areas, as in EditorTree.
  const int areas = 1 + kPanels * (1 + kLeavesPerPanel);
  constexpr int kScaled = 14; // borders, limits, compact sizes, fixed sizes
  std::vector<double> constants(size_t(areas) * kScaled);
  for (size_t i = 0; i < constants.size(); ++i)
    constants[i] = 1.0 + double(i % 37);
  // Each area has 25 value slots. The 14 scaled constants go into slots 4 to 17, and slots 2, 3,
  // 23 and 24 get derived values.
  std::vector<double> values(size_t(areas) * 25);
  double scale = 1.0;
  for (auto _ : state) {
    scale = scale == 1.0 ? 2.0 : 1.0;
    for (int a = 0; a < areas; ++a) {
      const double* c = &constants[size_t(a) * kScaled];
      double* v = &values[size_t(a) * 25];
      for (int k = 0; k < kScaled; ++k)
        v[4 + k] = std::round(c[k] * scale);
      // The root's available size is its own slot 0. Every other area takes the root's slot 0 less
      // two of its own scaled borders (slots 5 and 6).
      const double avail = a == 0 ? v[0] : values[0] - v[5] - v[6];
      v[23] = avail;
      v[24] = avail * 0.5;
      // Width is the available size split 13 ways, less two scaled borders, then clamped between
      // slot 15 and slot 17 and rounded.
      v[2] = std::round(std::fmin(std::fmax(avail / 13.0 - v[9] - v[10], v[15]), v[17]));
      v[3] = std::round(std::fmin(std::fmax(v[14] + v[7] + v[4], v[16]), v[18]));
    }
    // Both calls keep the compiler from dropping the stores, since nothing else reads the values.
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(scaleChangeReference)->Unit(benchmark::kMicrosecond);

// --- the whole editor -----------------------------------------------------------------

// One area of the editor: how it is placed and sized, in layout units.
struct AreaSpec
{
  int parent; // index, -1 for the root
  int32_t kind;
  // Values 0 and -1 are the kFull and kCompact constants below.
  double width;  // > 0 fixed, 0 full, -1 compact
  double height;
  double outer;  // every outer border
  double inner;  // every inner border
  bool scroll;
  // Starts a new inline row before this area. The 40 list rows use it so that each row sits alone
  // on its line.
  bool newRow;
};

constexpr double kFull = 0;
constexpr double kCompact = -1;

// The specs add up to 300 areas: root 1, header 5, footer 3, side panel 1, list 1, scroll bar 1,
// list rows 40, main 1, and 13 panels of 19 each (label, 16 knobs, overlay) = 247.
std::vector<AreaSpec> editorSpecs()
{
  std::vector<AreaSpec> specs;
  auto add = [&](int parent, int32_t kind, double width, double height, double outer = 0, double inner = 0,
                 bool scroll = false, bool newRow = false) {
    specs.push_back({parent, kind, width, height, outer, inner, scroll, newRow});
    // Returns the index of the spec just added. Later specs use it as their parent, so a parent
    // always comes before its children.
    return int(specs.size()) - 1;
  };
  const int root = add(-1, CViewArea::kPlaceFull, 858, 520);
  const int header = add(root, CViewArea::kPlaceTop, kFull, 40, 0, 4);
  for (int i = 0; i < 4; ++i)
    add(header, CViewArea::kPlaceInline, 80, 32, 3);
  const int footer = add(root, CViewArea::kPlaceBottom, kFull, 24, 0, 2);
  for (int i = 0; i < 2; ++i)
    add(footer, CViewArea::kPlaceInline, 120, 20, 2);
  const int side = add(root, CViewArea::kPlaceLeft, 160, kFull, 0, 4);
  const int list = add(side, CViewArea::kPlaceFull, kFull, kFull, 0, 0, true);
  add(list, CViewArea::kPlaceScrollerV, 10, kFull);
  for (int i = 0; i < 40; ++i)
    add(list, CViewArea::kPlaceInline, kFull, 18, 0, 0, false, true);
  const int main = add(root, CViewArea::kPlaceFull, kFull, kFull, 0, 6);
  for (int p = 0; p < 13; ++p) {
    const int panel = add(main, CViewArea::kPlaceTop, kFull, kCompact, 2, 4);
    add(panel, CViewArea::kPlaceTop, kFull, 12);
    for (int k = 0; k < 16; ++k)
      add(panel, CViewArea::kPlaceInline, 36, 44, 2);
    add(panel, CViewArea::kPlaceOverlay, kFull, kFull);
  }
  return specs;
}

// Counts handleViewAreaUpdate calls. The benchmarks report the count as "owner calls".
struct CountingOwner : zan::CViewAreaUpdateHandler
{
  int64_t updates = 0;
  zan::CError* handleViewAreaUpdate(const zan::CLayoutRect&, const zan::CLayoutRect&) override
  {
    ++updates;
    return nullptr;
  }
};

struct Editor
{
  CountingOwner owner;
  std::vector<CViewArea*> areas;

  Editor()
  {
    for (const AreaSpec& shape : editorSpecs()) {
      // Spec order guarantees areas[parent] already exists.
      CViewArea* parent = shape.parent < 0 ? nullptr : areas[size_t(shape.parent)];
      CViewArea* area = new CViewArea(&owner, parent, shape.scroll);
      areas.push_back(area);
      area->setPlacement(shape.kind);
      if (shape.width > 0)
        area->setFixedWidth(shape.width);
      else if (shape.width == kFull)
        area->setWidthFull();
      else
        area->setWidthCompact();
      if (shape.height > 0)
        area->setFixedHeight(shape.height);
      else if (shape.height == kFull)
        area->setHeightFull();
      else
        area->setHeightCompact();
      // Borders are set only when positive; a zero leaves the area's own defaults.
      if (shape.outer > 0) {
        area->setOuterBorderLeft(shape.outer);
        area->setOuterBorderRight(shape.outer);
        area->setOuterBorderTop(shape.outer);
        area->setOuterBorderBottom(shape.outer);
      }
      if (shape.inner > 0) {
        area->setInnerBorderLeft(shape.inner);
        area->setInnerBorderRight(shape.inner);
        area->setInnerBorderTop(shape.inner);
        area->setInnerBorderBottom(shape.inner);
      }
      area->setNewInlineRow(shape.newRow);
      // Scrolling areas get a 10-unit scroller and a ratio of 0.25. The reference reads that ratio
      // as content four times the box height.
      if (shape.scroll) {
        area->setScrollerWidth(10);
        area->setRatioY(0.25);
      }
    }
  }
  ~Editor()
  {
    for (size_t i = areas.size(); i-- > 0;)
      delete areas[i];
  }

  void update()
  {
    // A failed layout prints its error, frees it and aborts the process, so no timing can come
    // from a broken layout.
    if (zan::CError* e = areas[0]->updateLayout()) {
      zan::CError::print(e);
      zan::CError::destroy(e);
      std::abort();
    }
  }
};

void editorFirstLayout(benchmark::State& state)
{
  int64_t updates = 0;
  for (auto _ : state) {
    // Building and deleting the editor happen with the timer paused; only updateLayout is timed.
    // The counter keeps the calls of the last iteration.
    state.PauseTiming();
    {
      Editor* editor = new Editor();
      state.ResumeTiming();
      editor->update();
      state.PauseTiming();
      updates = editor->owner.updates;
      delete editor;
    }
    state.ResumeTiming();
  }
  state.counters["areas"] = double(editorSpecs().size());
  state.counters["owner calls"] = double(updates);
}
BENCHMARK(editorFirstLayout)->Unit(benchmark::kMicrosecond);

void editorScaleChange(benchmark::State& state)
{
  Editor editor;
  editor.update();
  double scale = 1.0;
  const int64_t before = editor.owner.updates;
  for (auto _ : state) {
    scale = scale == 1.0 ? 2.0 : 1.0;
    editor.areas[0]->setPixelScale(scale, 1.0);
    editor.update();
  }
  // kAvgIterations divides the total by the number of iterations, giving owner calls per scale
  // change.
  state.counters["owner calls"] =
    benchmark::Counter(double(editor.owner.updates - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(editorScaleChange)->Unit(benchmark::kMicrosecond);

void editorOneWidth(benchmark::State& state)
{
  Editor editor;
  editor.update();
  // A knob in the middle of the seventh panel's row.
  CViewArea* knob = editor.areas[0]->children()[3]->children()[6]->children()[8];
  // The path goes root child 3 (main, after header, footer and side), then its child 6 (the
  // seventh panel), then child 8 (the eighth knob, after the label). Its width toggles between 36
  // and 40 so that each update has a change to carry.
  double width = 36;
  const int64_t before = editor.owner.updates;
  for (auto _ : state) {
    width = width == 36 ? 40 : 36;
    knob->setFixedWidth(width);
    editor.update();
  }
  state.counters["owner calls"] =
    benchmark::Counter(double(editor.owner.updates - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(editorOneWidth)->Unit(benchmark::kMicrosecond);

// The reference: every box placed once, straight from the specs, in one
// walk with the same kinds, sizes, rows and borders; no expressions, no
// clipping, no change tracking.
struct RefBox
{
  double x, y, w, h;
};

// Children lists are built from the parent indices in spec order, so every parent sees its
// children in the same order as Editor does.
struct RefEditor
{
  std::vector<AreaSpec> specs = editorSpecs();
  std::vector<std::vector<int>> children;
  std::vector<RefBox> boxes;
  double sink = 0;

  RefEditor() : children(specs.size()), boxes(specs.size())
  {
    for (size_t i = 1; i < specs.size(); ++i)
      children[size_t(specs[i].parent)].push_back(int(i));
  }

  double size(double shape, double available, double outer, double compact, double s) const
  {
    // A fixed size is scaled and rounded: a 36-wide knob at scale 2 is 72. Full means the offered
    // size less two outer borders; anything else takes the compact value passed in.
    if (shape > 0)
      return std::round(shape * s);
    return shape == kFull ? std::round(available - 2 * outer) : std::round(compact);
  }

  // Rows plus docked tops: all a compact panel needs.
  double compactHeight(int n, double s) const
  {
    // For a panel at scale 1: docked label 12, knob row 44 + 2 * 2 = 48, inner borders 2 * 4 = 8,
    // total 68. At scale 2 the total is 24 + 96 + 16 = 136.
    double rows = 0;
    double docked = 0;
    for (int c : children[size_t(n)]) {
      const AreaSpec& k = specs[size_t(c)];
      const double outer = std::round(k.outer * s) * 2;
      if (k.kind == CViewArea::kPlaceInline)
        rows = std::fmax(rows, std::round(k.height * s) + outer);
      else if (k.kind == CViewArea::kPlaceTop)
        docked += std::round(k.height * s) + outer;
    }
    return rows + docked + std::round(specs[size_t(n)].inner * s) * 2;
  }

  // The caller sets b.x and b.y before the call. place sets the size and recurses, and docked
  // children take their space from the inner box in order.
  void place(int n, const RefBox& offered, double s)
  {
    const AreaSpec& shape = specs[size_t(n)];
    const double outer = std::round(shape.outer * s);
    RefBox& b = boxes[size_t(n)];
    b.w = size(shape.width, offered.w, outer, 0, s);
    b.h = size(shape.height, offered.h, outer, compactHeight(n, s), s);
    // A bottom-docked area replaces the y its parent gave it with the offered bottom less its
    // height and both outer borders.
    if (shape.kind == CViewArea::kPlaceBottom)
      b.y = offered.y + offered.h - (b.h + 2 * outer);
    sink += b.x + b.y + b.w + b.h;

    const double inner = std::round(shape.inner * s);
    RefBox box{b.x + inner, b.y + inner, b.w - 2 * inner, b.h - 2 * inner};
    if (shape.scroll)
      box.h = b.h / 0.25;
    // Inline children flow left to right from the inner box's top-left corner; each new row drops
    // by the thickest box of the row before.
    double rowY = box.y;
    double cursor = box.x;
    double thickness = 0;
    for (int c : children[size_t(n)]) {
      const AreaSpec& k = specs[size_t(c)];
      const double o = std::round(k.outer * s);
      RefBox& cb = boxes[size_t(c)];
      switch (k.kind) {
      case CViewArea::kPlaceInline:
        if (k.newRow) {
          rowY += thickness;
          cursor = box.x;
          thickness = 0;
        }
        cb.x = cursor + o;
        cb.y = rowY + o;
        place(c, box, s);
        // The cursor moves past the child's right outer border.
        cursor = cb.x + cb.w + o;
        thickness = std::fmax(thickness, cb.h + 2 * o);
        break;
      case CViewArea::kPlaceOverlay:
      case CViewArea::kPlaceScrollerV:
        // Overlays and scroll bars get the parent's whole box, not the inner one.
        cb.x = b.x;
        cb.y = b.y;
        place(c, b, s);
        break;
      default: { // docked: top, bottom, left or full
        cb.x = box.x + o;
        cb.y = box.y + o;
        place(c, box, s);
        const double ow = cb.w + 2 * o;
        const double oh = cb.h + 2 * o;
        if (k.kind == CViewArea::kPlaceTop) {
          box.y += oh;
          box.h -= oh;
        } else if (k.kind == CViewArea::kPlaceBottom) {
          box.h -= oh;
        } else if (k.kind == CViewArea::kPlaceLeft) {
          box.x += ow;
          box.w -= ow;
        }
        // After a docked child, the next inline row starts at the top-left of what remains.
        rowY = box.y;
        cursor = box.x;
        break;
      }
      }
    }
  }
};

void editorLayoutReference(benchmark::State& state)
{
  RefEditor editor;
  double scale = 1.0;
  for (auto _ : state) {
    scale = scale == 1.0 ? 2.0 : 1.0;
    // The root's position is set here, as parents do for their children.
    editor.boxes[0] = RefBox{0, 0, 0, 0};
    // The offered box is the window at this scale: 1716 x 1040 at scale 2.
    editor.place(0, RefBox{0, 0, 858 * scale, 520 * scale}, scale);
    benchmark::DoNotOptimize(editor.sink);
  }
}
BENCHMARK(editorLayoutReference)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
