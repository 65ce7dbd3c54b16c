#pragma once
// Gathers what one gesture changes through several UI parameters (of
// several plug-in parameters and groups) into one undo entry. After init an
// entry is always open at the interface client; every UI parameter added
// hands that entry to its bridge, so its changes are recorded under it;
// submit names the entry after what changed ("Mix change (2)") and opens
// the next one. Owners begin their UI parameters' gestures with skip-undo
// set, so the UI parameters open no entries of their own.
//
// A plain member of its owner (the parameter controller, the control array,
// the response editor); main thread only. Without a client every operation
// does nothing. Destruction sends nothing: an entry still open stays at the
// client.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CUIParam;

class CUIParamUndoGroup
{
public:
  CUIParamUndoGroup() = default;
  CUIParamUndoGroup(const CUIParamUndoGroup&) = delete;
  CUIParamUndoGroup& operator=(const CUIParamUndoGroup&) = delete;

  // Keeps the client and opens an entry.
  void init(CAudioInterfaceClient* client);
  // Opens an entry with merge id -1 and returns its id (-1 without client).
  int32_t open(bool mergeable);
  // Attaches a UI parameter (once; one without a bridge is ignored) and
  // hands it the open entry.
  void addParam(CUIParam* param);
  // Submits the entry under its title (removes it when nothing was sent),
  // detaches every UI parameter and opens the next entry. The title names
  // the parameters whose bridges sent values other than their mirrors held,
  // or, when none did, every one that sent.
  void submit(const CString& defaultName);
  // The same, the next entry mergeable.
  void submitAndReopen();
  // Removes the entry, detaches every UI parameter, opens a fresh entry.
  void reset();
  // Detaches every UI parameter; the entry stays open.
  void detachParams();
  // The title: the first group's one parameter name + " change", else
  // defaultName; then " (group)" for every group unless all parameters are
  // single-group.
  CString buildName(const CString& defaultName) const;

  int32_t getUndoId() const { return mUndoId; }
  int32_t getParamCount() const { return mParams.count(); }

private:
  void submitWith(const CString& defaultName, bool mergeableNext);
  // Fills the changed names from the attached parameters whose bridges
  // changed a value (valuesOnly) or sent anything.
  void collectChangedNames(bool valuesOnly);
  // Removes the entry when nothing changed, else submits it titled.
  void finish(const CString& defaultName);

  CArray<CUIParam*> mParams;
  CAudioInterfaceClient* mClient = nullptr;
  // Group name to the visual names changed in it; filled by submit.
  CMap<CString, CStringArray> mChangedNames;
  uint8_t mSingleGroupOnly = 1;
  int32_t mUndoId = -1;
};

} // namespace zan
