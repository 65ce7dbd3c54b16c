// A drawing-scale change over a tree of 300 view areas (7,502 solver
// variables): every scaled quantity, and what reads it, is evaluated again.
// The reference computes the same formulas once each over flat arrays, the
// floor for any propagation scheme.

#include "Sources/UI/Layout/ViewArea.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using zan::CViewArea;

constexpr int kPanels = 13;
constexpr int kLeavesPerPanel = 22; // 1 + 13 + 286 = 300 areas

struct NoOwner : zan::CViewAreaUpdateHandler
{
  zan::CError* handleViewAreaUpdate(const zan::CLayoutRect&, const zan::CLayoutRect&) override { return nullptr; }
  zan::CError* updateCompactSize() override { return nullptr; }
};

// available := parent's width (height) less its inner borders, as the
// layout loop would give it.
void offerParentBox(CViewArea* area)
{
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
    root->solver()->setValue(root->quantityVariable(CViewArea::kFlowChildCount), kPanels);
  }
  ~EditorTree()
  {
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
  const int areas = 1 + kPanels * (1 + kLeavesPerPanel);
  constexpr int kScaled = 14; // borders, limits, compact sizes, fixed sizes
  std::vector<double> constants(size_t(areas) * kScaled);
  for (size_t i = 0; i < constants.size(); ++i)
    constants[i] = 1.0 + double(i % 37);
  std::vector<double> values(size_t(areas) * 25);
  double scale = 1.0;
  for (auto _ : state) {
    scale = scale == 1.0 ? 2.0 : 1.0;
    for (int a = 0; a < areas; ++a) {
      const double* c = &constants[size_t(a) * kScaled];
      double* v = &values[size_t(a) * 25];
      for (int k = 0; k < kScaled; ++k)
        v[4 + k] = std::round(c[k] * scale);
      const double avail = a == 0 ? v[0] : values[0] - v[5] - v[6];
      v[23] = avail;
      v[24] = avail * 0.5;
      v[2] = std::round(std::fmin(std::fmax(avail / 13.0 - v[9] - v[10], v[15]), v[17]));
      v[3] = std::round(std::fmin(std::fmax(v[14] + v[7] + v[4], v[16]), v[18]));
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(scaleChangeReference)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
