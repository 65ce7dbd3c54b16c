#pragma once
// A native content view for paint tests and benchmarks: it records the
// redraws it is asked for and shows tiles through `target`, by default a
// memory presenter that keeps them.

#include "Sources/Platform/NativeWindow.h"

#include <vector>

namespace windowtest {

struct FakeSurface : zan::CNativeSurface
{
  std::vector<zan::CPresentRect> redraws;
  zan::CMemoryPresenter shown;
  zan::CBitmapPresenter* target = &shown;
  double scale = 1.0; // the backing scale the renderer lays out at

  uint64_t id() const override { return 1; }
  zan::CNativeWindowKind kind() const override { return zan::CNativeWindowKind::kMain; }
  bool isEmbedded() const override { return true; }
  zan::CNativeRect frame() const override { return {}; }
  void setFrame(const zan::CNativeRect&) override {}
  void setVisible(bool) override {}
  double backingScale() const override { return scale; }
  zan::CBitmapPresenter& presenter() override { return *target; }
  void requestRedraw(const zan::CPresentRect& rect) override { redraws.push_back(rect); }
  void setDontNeedDestroyZanWindow() override {}
};

} // namespace windowtest
