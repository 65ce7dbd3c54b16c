#pragma once
// Dynamic lists: objects that supply lists of item titles by list id, with
// a cache of per-item records (a value and an unavailability flag) that
// their consumers read through the static operations here. The popup lists
// of the text view, the popup buttons and the control array use them.
//
// CDynListValueList ("ui:dynlist-value-list") presents a value list as a
// dynamic list; CDynListWhatsNew ("ui:dynlist-whats-new") gives the
// version history of the shared object's "whatsnew*" entries as text
// paragraphs. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CValueList;

struct CDynListItem
{
  int32_t value = -1;
  uint8_t unavailable = 0;
};

class CDynList : public CCheckedObject
{
public:
  virtual ~CDynList() = default;

  // The selected item of a list, -1 for none.
  virtual int32_t getListSelection(int32_t listId);
  // Clears params and succeeds.
  [[nodiscard]] virtual CError* getListItemParams(int32_t listId, int32_t item, CStringMap& params);
  // The list that opens under an item of another list: 0 (the root list)
  // for parent -1, else -1 (none).
  virtual int32_t getListItemFlags(int32_t parentListId, int32_t parentItem);
  // Appends the titles; may record item values in itemCache.
  virtual void getListItems(int32_t listId, CStringArray& titles) = 0;
  // Fills the cache of a list id: getListItems into a scratch array.
  virtual void prepareList(int32_t listId);

  // Consumer operations --------------------------------------------------------

  // Title index of the list (requestMode set first); empty outside the titles.
  static CString getItemTitle(CDynList* list, int32_t listId, int32_t index, uint8_t requestMode);
  // These fill an uncached list id first. The record's value, -1 without one.
  static int32_t getItemValue(CDynList* list, int32_t listId, int32_t item);
  // The lowest item whose value is value, -1 when none.
  static int32_t findItemByValue(CDynList* list, int32_t listId, int32_t value);
  // The item's unavailability flag; false without a record.
  static bool getItemFlag(CDynList* list, int32_t listId, int32_t item);

  // The record of an item, made with the defaults on first access.
  CDynListItem& itemRecord(int32_t listId, int32_t item);

  // 1: the caller only resolves titles of values; 0: it shows or searches.
  uint8_t requestMode = 0;
  CMap<int32_t, CMap<int32_t, CDynListItem>> itemCache;

protected:
  void ensureCached(int32_t listId);
};

class CDynListObject : public CObject, public CDynList
{
public:
  ~CDynListObject() override = default;
  // Clears the cache, then raises "dynamic-list-updated" to the listeners.
  [[nodiscard]] CError* notifyListUpdated();
};

class CDynListValueList : public CDynListObject
{
public:
  ~CDynListValueList() override = default;
  static CObject* createObject();
  // CObject's names, then "values-changed".
  static void initObjectClass(CObjectClass* record);

  // Binds sourceList to "value-list" (required) and follows its changes.
  [[nodiscard]] CError* init() override;
  [[nodiscard]] virtual CError* onValuesChanged();
  // Titles of the value list's items, each cut at the last separator; the
  // value is the number after it, else the item's index.
  void getListItems(int32_t listId, CStringArray& titles) override;

  // Binds target (of owner) to the list named by owner's attribute
  // attrName: through a "dynlist-value-list" child made from the template
  // named by owner's "dynlist-value-list-tag" when the name is a value
  // list, else directly. handlerEvent (when not empty) runs on owner at
  // every "dynamic-list-updated". Fails for a required name that does not
  // resolve.
  [[nodiscard]] static CError* resolveList(CObject* owner, CTarget<CDynListObject*>& target, const CString& attrName,
                                           const CString& handlerEvent, bool isRequired);

  CTarget<CValueList*> sourceList;
};

class CDynListWhatsNew : public CDynListObject
{
public:
  ~CDynListWhatsNew() override = default;
  static CObject* createObject();
  // The version history: per entry a bold "Version …, …" line, then its
  // paragraphs as bulleted lines; a rule between entries.
  void getListItems(int32_t listId, CStringArray& titles) override;
};

// False for the rule title and for titles starting with "[N/A]".
bool isListItemSelectable(const CString& title);
// The title with the "[N/A]" prefix added (disabled) or removed (enabled);
// the rule title and a title already prefixed are not prefixed again.
CString setListItemEnabled(const CString& title, bool enabled);

} // namespace zan
