#pragma once
// A view's colour record: names resolved against the palette per colour
// state, never stored pixel colours. The record is rebuilt lazily: a change
// marks it and the next lookup resolves it.
//
// Ownership: made by the view's init; a view naming another in
// "shared-color" borrows that record. The record counts its users (the
// owner and every borrower) and the last release frees it, so a borrower
// outliving the owner still draws with valid names. Colours from the palette
// belong to the palette, raw colours to the view that supplies them.
// Resolution runs on the main thread (prepare); tile workers only read the
// arrays of a resolved record, passing the state index explicitly.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CColor;
class CDynamicPalette;

class CViewColors : public CCheckedObject
{
public:
  // A record with one user, owned by the view named ownerName.
  static CViewColors* create(const CString& ownerName);
  void retain() { ++mUsers; }
  // Drops one user; the last one frees the record.
  static void release(CViewColors* record);

  // Brings the colour arrays up to date when marked or when the root
  // record's palette changed.
  void resolve();
  // The colour of slot in state (-1: the current state); out of range
  // "WRONG SLOT INDEX …" and the palette's default colour.
  const CColor* getColorBySlot(int32_t slot, int32_t state = -1);
  // The colour of suffix index in state (-1: the current state); out of
  // range "WRONG COLOR INDEX …" and the palette's default colour.
  const CColor* getSlotColor(int32_t index, int32_t state = -1);
  // The index of a state name, appended (and marked) when new.
  int32_t findOrAddState(const CString& name);
  // Slot name index, growing the list with empty names; marks on change.
  void setSlotName(int32_t index, const CString& name);
  // Names slot index "RAW" and resolves it to color in every state; the
  // view that supplies the colour keeps it alive. Always marks.
  void setRawSlotColor(int32_t index, const CColor* color);
  void setColorName(const CString& name);
  void setPhase(double phase);
  // The palette path of a name in a state.
  CString pathOf(const CString& name, int32_t state) const;
  void markForResolution() { mNeedsResolution = true; }
  // Links the root view's record (itself in a root view), holding a use of
  // it so that it outlives every record linked to it.
  void setRootColors(CViewColors* root);

  CString colorName;
  CArray<const CColor*, 8> colors;
  CStringArray suffixes;
  CStringArray slotNames;
  CStringArray stateNames;
  int32_t currentState = 0;
  const CColor* disabledColor = nullptr;
  CString disabledColorName;
  const CColor* disabledTextColor = nullptr;
  CString disabledTextColorName;
  CDynamicPalette* palette = nullptr;
  double gradientPhase = 0.0;
  double resolveTime = 0.0;
  CArray<const CColor*, 8> rawColors;
  // Indexed like the slot names; a slot named "RAW" without an entry here
  // is looked up in the palette as any other name.
  CArray<const CColor*, 8> rawSlotColors;
  CViewColors* rootColors = nullptr;
  CArray<const CColor*, 8> slotColors;
  CString ownerName;

  bool needsResolution() const { return mNeedsResolution; }
  int32_t users() const { return mUsers; }

private:
  explicit CViewColors(const CString& owner);
  ~CViewColors() = default;
  const CColor* defaultColor() const;
  const CColor* lookUp(const CString& name, int32_t state, double phase) const;

  bool mNeedsResolution = true;
  int32_t mUsers = 1;
};

} // namespace zan
