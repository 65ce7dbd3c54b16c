#pragma once
// A row of push buttons, one per entry of a value list ("button-title-list"),
// at most one of them active. The buttons are built at run time from
// "button-tag", each with seven view commands that report its mouse events
// back to the selector with the button's "index"; releasing a button makes
// it the active one. With a "separator-char", an entry is a title and a key
// split at the separator's last occurrence: the button shows the title, and
// the key tells whether the active entry survived a rebuild.
// CSelector has no type of its own; "ui:selector-fps" is the frame-rate
// selector: its active button follows "value" (bound to the frame-rate
// setting) and a button the user releases writes its title into
// "shared-attribute". Main thread only; the buttons belong to the tree.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CSharedAttribute;
class CValueList;

class CSelector : public CView
{
public:
  static constexpr int32_t kNotApplied = -2; // no active button applied yet
  static constexpr int32_t kNone = -1;

  // The view's names, "active-button" and the eight button events.
  static void initObjectClass(CObjectClass* record);

  // Builds the buttons after the view's own children and applies
  // "active-button".
  [[nodiscard]] CError* initChilds() override;

  [[nodiscard]] virtual CError* refreshActiveButton();
  // Makes the button at index the active one; any other index leaves none
  // active. Nothing when index is already the active one.
  [[nodiscard]] virtual CError* setActiveButton(int32_t index, bool byUser);
  [[nodiscard]] virtual CError* attrActiveButton(CAttrValue& value);
  [[nodiscard]] virtual CError* onButtonEnter(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonExit(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonCancelledR(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonPressedR(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonReleased(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonReleasedR(CAttrList& parameters);
  [[nodiscard]] virtual CError* onButtonXbutton(CAttrList& parameters);
  [[nodiscard]] virtual CError* onRebuildButtons();
  // After a rebuild: the entry at the active index must still carry the
  // key of previousTitle, else the first button becomes active.
  [[nodiscard]] virtual CError* restoreActiveButton(const CString& previousTitle);

  // Discards the buttons and builds them again from the title list.
  [[nodiscard]] CError* rebuildButtons();

  // The text of entry before the separator's last occurrence (title) or
  // after it (key); the whole entry without the separator.
  static CString titleOf(const CString& entry, const CString& separator);
  static CString keyOf(const CString& entry, const CString& separator);

  int32_t activeButton() const { return mActive; }
  int32_t buttonCount() const { return mButtons.count(); }
  CView* button(int32_t i) const { return mButtons[i]; }

protected:
  int32_t mActive = kNotApplied;
  CArray<CView*, 8> mButtons; // not owned
  CTarget<CValueList*> mTitleList;
  CString mSeparator;

private:
  // Button i with its parameter holder and seven commands.
  [[nodiscard]] CError* buildButton(int32_t i, CAttrList& attributes);
};

class CSelectorFPS : public CSelector
{
public:
  static CObject* createObject();
  // The selector's names and "value".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* initChilds() override;
  // A change the user made goes into the shared attribute.
  [[nodiscard]] CError* setActiveButton(int32_t index, bool byUser) override;
  [[nodiscard]] virtual CError* attrValue(CAttrValue& value);

  // The first button whose title reads as "value" becomes active; none
  // when no title matches.
  [[nodiscard]] CError* selectButtonByValue();

private:
  CTarget<CSharedAttribute*> mSharedAttribute;
};

} // namespace zan
