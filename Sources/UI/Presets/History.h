#pragma once
// "ui:history": the editor's undo and redo buttons over the interface
// client's copy of the audio side's undo history. It keeps no history of its
// own: it mirrors the copy into its value list, enables the buttons from it
// and moves the position through the client. Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CValueList;

class CHistory : public CView
{
public:
  static CObject* createObject();
  // The view's names, then "history-change", "redo-clicked", "undo-clicked".
  static void initObjectClass(CObjectClass* record);

  // Finds ".button-undo", ".button-redo", ".history-list" and, with
  // "is-log-enabled", ".button-select"; follows the client's history.
  [[nodiscard]] CError* initChilds() override;

  [[nodiscard]] virtual CError* onHistoryChange();
  [[nodiscard]] virtual CError* onRedoClicked();
  [[nodiscard]] virtual CError* onUndoClicked();
  // Moves to the entry "index" (0 when missing or not a number).
  [[nodiscard]] CError* onPopupResult(CAttrList& parameters) override;

private:
  [[nodiscard]] CError* updateButtons(uint32_t position);
  void moveTo(uint32_t position);

  CObject* mUndoButton = nullptr;
  CObject* mRedoButton = nullptr;
  CObject* mSelectButton = nullptr;
  CValueList* mHistoryList = nullptr;
  CTarget<CParamInterfaceClient*> mInterfaceClient;
};

} // namespace zan
