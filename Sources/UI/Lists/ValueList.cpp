/*
 * Builds a value list's entries in a fixed order: an optional "---" entry, the manual items, then
 * whatever generateValues supplies. The result is trimmed to the capacity and kept both as full
 * items and as titles cut before the last separator. Rebuilds run once after the children are
 * initialised, on the "update-values" event, and when "max-capacity" changes. A rebuild raises
 * "values-changed" only when it changes something, while setValues always raises it.
 */
#include "Sources/UI/Lists/ValueList.h"

namespace zan {

CObject* CValueList::createObject()
{
  return createInPool<CValueList>();
}

void CValueList::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("max-capacity", [](CObject* object, CAttrValue& value) -> CError* {
    if (CError* e = static_cast<CValueList*>(object)->attrMaxCapacity(value))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  });
  record->events.bindPlain("update-values", [](CObject* object) -> CError* {
    if (CError* e = static_cast<CValueList*>(object)->onUpdateValues())
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  });
}

CError* CValueList::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  addEmptyValue = getAttrBool("add-empty-value");
  addManualItems = getAttrBool("is-add-manual-items");
  separator = getAttrString("separator-char");
  return nullptr;
}

CError* CValueList::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged("value-list-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CValueList::collectItems(CObject* object, CStringArray& target)
{
  CString pending;
  for (CObject* child : object->children) {
    // Texts gather in pending until a paragraph closes them, so neighbouring content and breaks
    // form one item: content "a", a break, then content "b" yield the single item "a[BR]b".
    if (child->tag == "content") {
      pending.append(child->getAttrString("value"));
    } else if (child->tag == "ui:textview-br") {
      pending.append("[BR]");
    } else if (child->tag == "ui:textview-p") {
      pending.append(child->getAttrString("content"));
      if (!pending.isEmpty()) {
        target.add(pending);
        pending = CString();
      }
      // A paragraph's children are collected after its own item, so nested items follow it; text
      // left pending at the end of the nested walk is flushed there, not carried back up.
      collectItems(child, target);
    }
  }
  if (!pending.isEmpty())
    target.add(pending);
}

CError* CValueList::generateValues(CStringArray& target)
{
  collectItems(this, target);
  return nullptr;
}

CError* CValueList::updateValues()
{
  CStringArray all;
  if (addEmptyValue)
    all.add("---");
  if (addManualItems)
    collectItems(this, all);
  // fixedCount covers the empty entry and the manual items, which the capacity limit never trims.
  fixedCount = all.count();
  if (CError* e = generateValues(all))
    return ZAN_ERROR_PASS(e, getFullName());
  // The limit applies to generated entries only: with fixedCount 2 and max-capacity 3, at most 5
  // entries stay, dropped from the end; 0 or less means no limit.
  if (maxCapacity > 0)
    while (all.count() > maxCapacity + fixedCount)
      all.removeAt(all.count() - 1);
  CStringArray full = all;
  if (!separator.isEmpty())
    for (int32_t i = 0; i < all.count(); ++i) {
      const int32_t at = all[i].findLast(separator);
      if (at >= 0)
        all[i] = all[i].substr(0, uint32_t(at));
    }
  // Comparing both arrays skips the event on a rebuild that produced the same list.
  if (titles == all && items == full)
    return nullptr;
  titles = all;
  items = full;
  if (CError* e = runEventBridged("values-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueList::setValues(const CStringArray& values)
{
  // items is copied from titles, so both arrays keep any separator text.
  titles = values;
  items = titles;
  if (CError* e = runEventBridged("values-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueList::attrMaxCapacity(CAttrValue& value)
{
  const int32_t capacity = value.getInt();
  // An unchanged capacity skips the rebuild and its possible event.
  if (capacity == maxCapacity)
    return nullptr;
  maxCapacity = capacity;
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueList::onUpdateValues()
{
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
