#pragma once
// "ui:button-ab": the button that switches the plug-in between its states A
// and B. A click flips the state, writes it to ".ui-param-ab-state" (0.0 A,
// 1.0 B) and runs "on-ab" on "ui.plugin-control", which exchanges the
// current and the shadow preset. The face shows the state by its two labels
// (".labels.a", ".labels.b": the selected one in "Selection") and by the
// view state "b-state", also set on the companion copy button
// ("copy-button-path"), found again when it raises "view-ready".
//
// The plug-in control is looked up at each click, so a button made before
// it (or without it) loads quietly; a click then still writes the state and
// the lookup prints its one missing-target line.
// Threads: main thread, except draw.

#include "Sources/UI/Controls/Button.h"

namespace zan {

class CButtonAB : public CButton
{
public:
  CButtonAB();
  ~CButtonAB() override;

  static CObject* createObject();
  // The button's names, then "copy-button-ready".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;
  [[nodiscard]] CError* onPushedChanged(bool pushed) override;
  [[nodiscard]] virtual CError* onCopyButtonReady();

  // Stores the state (A true); with write, the parameter and "on-ab" when
  // it changed. The look is applied in every case.
  [[nodiscard]] CError* setABState(bool a, bool write);

  bool isA() const { return mIsA; }

private:
  CTarget<CButton*> mCopyButton;
  CTarget<CObject*> mPluginControl;
  CView* mLabels = nullptr;
  CView* mLabelA = nullptr;
  CView* mLabelB = nullptr;
  int32_t mABStateId = -1;
  bool mIsA = true;
};

} // namespace zan
