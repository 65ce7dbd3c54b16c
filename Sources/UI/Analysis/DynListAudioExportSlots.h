#pragma once
// The list of visualisation export slots: a "---" item and one item per
// slot in the range of the UI parameter "ui-param-export-slot", titled with
// the slot names the exchange received from the audio side, optionally
// with a colour marker from the colour swatch. An import list ("is-import")
// leaves unnamed slots out and flags nothing.
//
// Slot names carry options after '`': "opt1=<colour index>",
// "opt2=<integer>".
//
// Main thread, inside the editor's object tree.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Analysis/DynListAudio.h"

#include <cstdint>

namespace zan {

class CColorSwatch;
class CVizExchange;

class CDynListAudioExportSlots : public CDynListAudio
{
public:
  CDynListAudioExportSlots() = default;
  ~CDynListAudioExportSlots() override = default;

  static CObject* createObject();
  // CObject's names, then the event "update-slot-names".
  static void initObjectClass(CObjectClass* record);

  // The colour swatch and exchange references (both required), "is-import"
  // and the declared slot parameter.
  [[nodiscard]] CError* init() override;

  [[nodiscard]] virtual CError* onUpdateSlotNames();
  void getListItems(int32_t listId, CStringArray& titles) override;

  // The name of slot index at the exchange, cut before its options; opt1
  // and opt2 (when asked for) get their option's integer, -1 when absent or
  // not a number. A null exchange gives the empty name.
  static void getSlotNameOptions(CVizExchange* exchange, int32_t index, CString& name, int32_t* opt1, int32_t* opt2);

  // Titles by slot number instead of slot names (not in import lists).
  bool compactTitles = false;

private:
  CTarget<CColorSwatch*> mColorSwatch;
  CTarget<CVizExchange*> mExchange;
  bool mIsImport = false;
};

} // namespace zan
