#pragma once
// "ui:selector-scale": the editor's size as a percentage. Its drop-down
// button (".button" through "dropdown-button-path") shows the stored scale
// ("scale", bound to "shared-attribute") as "125%" and selects the matching
// entry of the child list ".ui-scale-titles" ("<title>;<scale>" entries);
// the popup's choice ("select-scale" with "text") stores the scale as text
// with four decimals. Without a fixed "VisualScale" on the tree's root (a
// stand-alone editor) every open window records its position before the
// store and applies the new scale after it. The plug-in's editor sets
// "VisualScale" and follows the stored scale itself, once its host has
// resized it (or at its next opening when the host cannot).
// "shared-attribute2" and "scale2" are bound and refresh the button only.
// Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

namespace zan {

class CButton;
class CSharedAttribute;

class CSelectorScale : public CView
{
public:
  static CObject* createObject();
  // The view's names, "scale", "scale2", "scale-usesr" and "select-scale".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] virtual CError* attrScale(CAttrValue& value);
  [[nodiscard]] virtual CError* attrScale2(CAttrValue& value);
  // Refreshes the button and applies the current "scale" again.
  [[nodiscard]] virtual CError* attrScaleUsesr(CAttrValue& value);
  [[nodiscard]] virtual CError* onSelectScale(CAttrList& parameters);

  // The button's "title" and "selected-item" from "scale".
  [[nodiscard]] CError* updateButton();
  // Stores scale and tells the windows; a scale that is not finite or not
  // above 0 is refused (it would zero every layout from now on).
  [[nodiscard]] CError* applyScale(double scale);

  // "125%" for 1.25: percent rounded half away from zero.
  static CString percentTitle(double scale);

private:
  // "update-window-scale" with mode on every open window not closing.
  [[nodiscard]] CError* tellWindows(int32_t mode);

  CTarget<CButton*> mButton;
  CTarget<CSharedAttribute*> mShared;
  CTarget<CSharedAttribute*> mShared2;
};

} // namespace zan
