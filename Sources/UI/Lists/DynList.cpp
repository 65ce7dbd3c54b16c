/*
 * Supplies the default answers of the dynamic-list interface and the static lookups that consumers
 * use. Value, search and flag lookups fill a list id's record cache on first use by running
 * getListItems into a throwaway array. They then read the per-item records that the list's
 * getListItems wrote through itemRecord. notifyListUpdated empties the whole cache before raising
 * its event, so the next lookup rebuilds from fresh titles. The value-list wrapper turns a value
 * list's items into titles and values, resolveList binds an owner's attribute either through such
 * a wrapper or directly, and the version-history list builds formatted text lines.
 */
#include "Sources/UI/Lists/DynList.h"

#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Text/TextWrapper.h"

namespace zan {

// Interface defaults ------------------------------------------------------------------

int32_t CDynList::getListSelection(int32_t)
{
  return -1;
}

CError* CDynList::getListItemParams(int32_t, int32_t, CStringMap& params)
{
  params.clear();
  return nullptr;
}

int32_t CDynList::getListItemFlags(int32_t parentListId, int32_t)
{
  // Only the top-level request (parent -1) has a child list, number 0; no item of any list opens
  // another list.
  return parentListId == -1 ? 0 : -1;
}

void CDynList::prepareList(int32_t listId)
{
  // The titles are thrown away; the call is made only so that getListItems writes its records into
  // itemCache.
  CStringArray scratch;
  getListItems(listId, scratch);
}

CDynListItem& CDynList::itemRecord(int32_t listId, int32_t item)
{
  // findOrAdd on both levels means even a read creates an empty per-list map and a default record
  // (value -1, available).
  return itemCache.findOrAdd(listId)->value.findOrAdd(item)->value;
}

void CDynList::ensureCached(int32_t listId)
{
  // A list id counts as cached once it has any entry in itemCache; a getListItems that records
  // nothing leaves the id uncached, so every later lookup calls prepareList again.
  if (!itemCache.find(listId))
    prepareList(listId);
}

// Consumer operations --------------------------------------------------------------------

CString CDynList::getItemTitle(CDynList* list, int32_t listId, int32_t index, uint8_t requestMode)
{
  // requestMode stays set on the list after this call, so other callers see it until they set
  // their own.
  list->requestMode = requestMode;
  CStringArray titles;
  list->getListItems(listId, titles);
  // Titles are fetched fresh on each call, not taken from the cache; an index of -1 or one past
  // the end yields an empty string.
  return index >= 0 && index < titles.count() ? titles[index] : CString();
}

int32_t CDynList::getItemValue(CDynList* list, int32_t listId, int32_t item)
{
  list->ensureCached(listId);
  const auto* records = list->itemCache.find(listId);
  const auto* record = records ? records->value.find(item) : nullptr;
  // An item that getListItems never recorded gives -1 here; find adds nothing, unlike itemRecord.
  return record ? record->value.value : -1;
}

int32_t CDynList::findItemByValue(CDynList* list, int32_t listId, int32_t value)
{
  list->ensureCached(listId);
  const auto* records = list->itemCache.find(listId);
  if (!records)
    return -1;
  // The map ascends by item, so the first match is the lowest.
  for (const auto& record : records->value)
    if (record.value.value == value)
      return record.key;
  return -1;
}

bool CDynList::getItemFlag(CDynList* list, int32_t listId, int32_t item)
{
  list->ensureCached(listId);
  const auto* records = list->itemCache.find(listId);
  const auto* record = records ? records->value.find(item) : nullptr;
  // Nothing in this file sets unavailable; a list must set it through itemRecord for this to
  // return true.
  return record && record->value.unavailable;
}

CError* CDynListObject::notifyListUpdated()
{
  // The cache is cleared before the event, so listeners that read values in their handlers rebuild
  // it from the changed source.
  itemCache.clear();
  if (CError* e = runEventBridged("dynamic-list-updated", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Value-list wrapper ------------------------------------------------------------------------

CObject* CDynListValueList::createObject()
{
  return createInPool<CDynListValueList>();
}

void CDynListValueList::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("values-changed", [](CObject* object) -> CError* {
    // The handler receives only a CObject, so the cast relies on this binding being registered on
    // this class's record.
    if (CError* e = static_cast<CDynListValueList*>(object)->onValuesChanged())
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  });
}

CError* CDynListValueList::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The source is required and bound through the wrapper's own "value-list" attribute; its
  // "values-changed" then runs the wrapper's handler of the same name.
  sourceList.required = 1;
  sourceList.init(this, gEmptyString, "values-changed", nullptr, "value-list");
  sourceList.listen("values-changed", "values-changed");
  return nullptr;
}

CError* CDynListValueList::onValuesChanged()
{
  if (CError* e = notifyListUpdated())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CDynListValueList::getListItems(int32_t listId, CStringArray& titles)
{
  // With no source list, no titles are added and no records are written, so the list id stays
  // uncached.
  CValueList* list = sourceList.find();
  if (!list)
    return;
  for (int32_t i = 0; i < list->items.count(); ++i) {
    const CString& text = list->items[i];
    // findLast takes the last occurrence: with separator "|", the item "A|B|7" gives the title
    // "A|B" and the value 7; an item without the separator keeps its index as its value.
    const int32_t at = list->separator.isEmpty() ? -1 : text.findLast(list->separator);
    int32_t value = i;
    if (at >= 0) {
      bool parsed = false;
      // If the text after the separator is not a number, the title is still cut but the value
      // falls back to the index i.
      const int32_t number = text.substr(at + list->separator.length()).toInt(0, &parsed);
      if (parsed)
        value = number;
      titles.add(text.substr(0, uint32_t(at)));
    } else {
      titles.add(text);
    }
    // Records are keyed by the source index, which matches the title index when titles starts
    // empty, as it does in prepareList and getItemTitle.
    itemRecord(listId, i).value = value;
  }
}

CError* CDynListValueList::resolveList(CObject* owner, CTarget<CDynListObject*>& target, const CString& attrName,
                                       const CString& handlerEvent, bool isRequired)
{
  const CString path = owner->getAttrString(attrName);
  // Only a name that resolves to a value list is wrapped; anything else is bound directly through
  // the attribute in the else branch.
  CValueList* valueList = path.isEmpty() ? nullptr : dynamic_cast<CValueList*>(owner->findObject(path));
  if (valueList) {
    CAttrList attributes;
    attributes.findOrInsert("value-list")->value.setText(valueList->getFullName());
    CObject* made = nullptr;
    // The wrapper is made as a child of owner, with its "value-list" attribute set to the value
    // list's full name so that its init can find the list.
    if (CError* e = owner->createChild(made, owner->getAttrString("dynlist-value-list-tag"), "dynlist-value-list",
                                       true, nullptr, &attributes)) {
      // Any partly made child is destroyed before the error is passed on.
      destroyObject(made);
      return ZAN_ERROR_PASS(e, gEmptyString);
    }
    target.required = isRequired;
    // The target is bound by the wrapper's full name, because owner's attribute names the value
    // list, not the wrapper.
    target.init(owner, made->getFullName(), handlerEvent, nullptr, gEmptyString);
  } else {
    target.required = isRequired;
    target.init(owner, gEmptyString, handlerEvent, nullptr, attrName);
  }
  // An optional list that does not resolve still succeeds, and its listener is still registered.
  if (target.find() || !isRequired) {
    if (!handlerEvent.isEmpty())
      target.listen("dynamic-list-updated", handlerEvent);
    return nullptr;
  }
  return ZAN_ERROR_NEW(gEmptyString,
                       "@zanstr_CControlArray_init_NoTag Name attribute '%1' refers to invalid dynamic/value list '%2' "
                       "(in '%3').",
                       attrName, path, owner->getFullName());
}

// Version history -----------------------------------------------------------------------------

CObject* CDynListWhatsNew::createObject()
{
  return createInPool<CDynListWhatsNew>();
}

void CDynListWhatsNew::getListItems(int32_t, CStringArray& titles)
{
  titles.clear();
  CObject* shared = getSharedObject();
  if (!shared)
    return;
  for (int32_t c = 0; c < shared->children.count(); ++c) {
    CObject* entry = shared->children[c];
    if (!entry->getName().matchWildcard("whatsnew*"))
      continue;
    // The rule is left out only when the entry is the shared object's first child; c also counts
    // children that are not version entries.
    if (c != 0)
      titles.add(kRuleParagraphText);
    CString heading = "[B]Version ";
    heading.append(entry->getAttrString("version")).append(", ").append(entry->getAttrString("date")).append("[/B]");
    titles.add(heading);
    // Each child of an entry is a paragraph, and each of its children is one bulleted line taken
    // from its "value" attribute; paragraph boundaries add no separator.
    for (CObject* paragraph : entry->children)
      for (CObject* line : paragraph->children) {
        CString item = "[IMG=is.button#DynListCircle:ListItemMarker] ";
        item.append(line->getAttrString("value"));
        titles.add(item);
      }
  }
}

// Titles ------------------------------------------------------------------------------------------

bool isListItemSelectable(const CString& title)
{
  // Both checks compare text only, so any title equal to the rule text or starting with the prefix
  // is unselectable.
  return !(title == kRuleParagraphText) && !title.startsWith(kUnavailablePrefix);
}

CString setListItemEnabled(const CString& title, bool enabled)
{
  const bool prefixed = title.startsWith(kUnavailablePrefix);
  // Drops the first five characters, the length of "[N/A]".
  if (enabled)
    return prefixed ? title.substr(5) : title;
  // The rule title is never prefixed, so disabling it and then enabling it again leaves it
  // unchanged.
  if (prefixed || title == kRuleParagraphText)
    return title;
  CString out = kUnavailablePrefix;
  out.append(title);
  return out;
}

} // namespace zan
