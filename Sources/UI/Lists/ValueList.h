#pragma once
// "ui:value-list-manual": an ordered list of texts for the list-like
// controls, each entry both as its full item text and as its title (the
// item cut before the last separator). Manual items come from the
// definition children; other parts of the editor fill the list directly
// with setValues. Consumers read titles and items and listen to
// "values-changed". Main thread, inside the editor's object tree.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CValueList : public CObject
{
public:
  CValueList() = default;
  ~CValueList() override = default;

  static CObject* createObject();
  // CObject's names, then "max-capacity" and "update-values".
  static void initObjectClass(CObjectClass* record);

  // Reads "add-empty-value", "is-add-manual-items" and "separator-char".
  [[nodiscard]] CError* init() override;
  // Rebuilds the list, then raises "value-list-ready".
  [[nodiscard]] CError* initChilds() override;

  // Rebuilds both arrays; raises "values-changed" when they changed.
  [[nodiscard]] CError* updateValues();
  // Appends the manual items among the definition children of object:
  // "content" values and "ui:textview-br" breaks gather into a pending
  // text that each "ui:textview-p" (with its "content") ends; its own
  // children are collected in turn.
  static void collectItems(CObject* object, CStringArray& target);
  // The entries the list supplies itself: here its manual items.
  [[nodiscard]] virtual CError* generateValues(CStringArray& target);
  // Both arrays become values (no cut, no empty entry, no limit); raises
  // "values-changed" even when nothing changed.
  [[nodiscard]] CError* setValues(const CStringArray& values);
  [[nodiscard]] virtual CError* attrMaxCapacity(CAttrValue& value);
  [[nodiscard]] virtual CError* onUpdateValues();

  int32_t fixedCount = 0;
  uint8_t addEmptyValue = 0;
  uint8_t addManualItems = 0;
  int32_t maxCapacity = 0;
  CString separator;
  CStringArray titles;
  CStringArray items;
};

} // namespace zan
