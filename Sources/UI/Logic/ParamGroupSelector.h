#pragma once
// "ui:param-group-selector": holds the channel group the editor shows.
// The index comes from its declared UI parameter ".ui-param-group" (bound
// to the plug-in parameter that keeps the selected group) or, without one,
// from its own "group-index"; it is then kept to the groups an optional
// value list "active-groups-list" names (each item's text after its last
// ";" is a group number counted from 1). Every change of the index is
// announced once as "group-change" ("index"); UI parameters that name the
// selector follow it. Re-evaluated on the list's "values-changed" and the
// interface client's "update-group-count".
//
// Main thread, inside the editor's object tree. The list, the client and
// the group parameter are not owned.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CValueList;

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler
{
public:
  CParamGroupSelector() = default;
  ~CParamGroupSelector() override = default;

  static CObject* createObject();
  // CObject's names, then "group-index" and "update-group-count".
  static void initObjectClass(CObjectClass* record);

  // Declares ".ui-param-group" (its absence disables nothing) and follows
  // the client's group count and the list's values.
  [[nodiscard]] CError* init() override;
  // Resolves the list, then raises "group-selector-ready".
  [[nodiscard]] CError* initChilds() override;

  [[nodiscard]] virtual CError* attrGroupIndex(CAttrValue& value);
  [[nodiscard]] virtual CError* onUpdateGroupCount();
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;

  // The group parameter's value (rounded) while it is linked and active,
  // else "group-index"; kept to the list's groups when the list has items.
  // A negative "group-index" is returned as it is.
  int32_t getGroupIndex();
  // Writes the group parameter when it is linked and active (its change
  // comes back and is announced), else stores the index and announces it.
  [[nodiscard]] CError* setGroupIndex(int32_t index);
  // The list's distinct valid groups (0-based) in item order; empty
  // without a list.
  void getActiveGroups(CArray<int32_t>& groups);
  // The item's text before its last ";" (all of it without one).
  static CString getItemTitle(const CString& item);
  // The 0-based group of an item: its number after the last ";" minus 1;
  // 0 without ";" and -1 (no group) for what is no number.
  static int32_t parseItemGroup(const CString& item);

private:
  // Announces the index when it differs from the one last announced.
  [[nodiscard]] CError* updateGroup();

  CTarget<CValueList*> mActiveGroupsList;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  int32_t mLastGroup = -1;
  int32_t mGroupIndex = 0;
  int32_t mGroupParamId = -1;
};

} // namespace zan
