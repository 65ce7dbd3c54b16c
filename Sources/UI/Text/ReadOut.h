#pragma once
// "ui:readout": a text view that shows one element of a UI parameter as
// text (the formatted value next to a knob, say). It makes its parameter
// ("ui-param", from "bridge" or "shared-attribute"), an optional default
// parameter ("ui-param-def", from "bridge-def") whose text stands in while
// the main one has none, and optionally a UI parameter controller
// ("ui-param-controller") through which a drag over the read-out or the
// wheel changes the value. A typed text is written to the parameter as one
// edit gesture; the display then shows the parameter's own formatting.
// Without a parameter it is a plain text view whose typed text becomes its
// title.
//
// "value-unit" (read once) is shown after a value that is a number, as
// "50.0 ms" or, after the converter's prefix, "5.50 kHz"; the host's
// parameter texts stay without it. A typed text may carry it or not.
//
// Ownership: the parameters and the controller are children of the
// read-out; it keeps plain pointers.
// Threads: main thread only, except the text view's draw.
// Failures are reports with a location line and the view's full name.

#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Text/TextView.h"

#include <cstdint>

namespace zan {

class CUIParam;
class CUIParamController;

// Makes the owner's UI parameter child `name` of the owner's "ui-param-tag"
// on bridge or shared (a shared attribute object) in the owner's
// "group-selector"; with a shared attribute and "shared-attribute-name" it
// follows that attribute of the object. Both read-outs make theirs so.
[[nodiscard]] CError* createReadOutParam(CObject* owner, const CString& name, const CString& bridge,
                                         const CString& shared, CObject*& made);

class CReadOut : public CTextView, public CUIParamUpdateHandler
{
public:
  CReadOut() = default;
  ~CReadOut() override = default;

  static CObject* createObject();
  // The text view's names, then "element".
  static void initObjectClass(CObjectClass* record);

  // Makes the children the attributes ask for.
  [[nodiscard]] CError* init() override;
  // The text view's, then the element of "element" (0 when absent).
  [[nodiscard]] CError* initChilds() override;

  // CUIParamUpdateHandler: children by name, activity, changes.
  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  // Shows the value text (the arguments are not used).
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);
  // Switches to another element: activity and text follow.
  [[nodiscard]] CError* setElement(int32_t element);
  // Disabled while there is no element or the parameter is inactive.
  [[nodiscard]] CError* updateActivity();

  // A typed text goes to the parameter; the display returns to the
  // parameter's own text first.
  [[nodiscard]] CError* notifyTextChanged() override;

  // With a controller: press, move and release drag (unless drag is
  // disabled), the wheel steps; then the text view's own handling. A
  // dragging read-out holds the pointer while pressed, as a knob does, and
  // a cancelled press (a host's grab) ends the drag as a release would, so
  // every drag closes its gesture: one undo entry. A double click that opens
  // the edit box does not drag.
  [[nodiscard]] CError* onMouseCancel() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;

  // The value text as shown with unit: a blank and the unit after a number,
  // the converter's prefix moved behind the blank ("5.50k", "Hz": "5.50
  // kHz"); any other text, or no unit, unchanged.
  static CString withUnit(const CString& text, const CString& unit);
  // A typed text as the converter reads it: without surrounding blanks, the
  // unit (letters in any case) and a blank before a prefix; unchanged
  // without a unit.
  static CString withoutUnit(const CString& text, const CString& unit);

  int32_t element() const { return mElement; }
  const CString& valueText() const { return mValueText; }
  CUIParam* uiParam() const { return mUIParam; }
  CUIParam* defaultUIParam() const { return mDefaultUIParam; }
  CUIParamController* controller() const { return mController; }
  bool isDragDisabled() const { return mIsDragDisabled; }

private:
  // The element's text of a parameter: its own formatting, current group.
  CString textOf(CUIParam* param) const;
  // The same with the read-out's unit.
  CString shownTextOf(CUIParam* param) const;
  [[nodiscard]] CError* showText(const CString& text);

  CString mValueText;
  CString mValueUnit;
  int32_t mElement = -1;
  bool mHasSharedAttribute = false;
  bool mIsDragDisabled = false;
  CUIParam* mUIParam = nullptr;
  CUIParam* mDefaultUIParam = nullptr;
  // The "ui-param-controller" child when it is a UI parameter controller.
  CUIParamController* mController = nullptr;
};

} // namespace zan
