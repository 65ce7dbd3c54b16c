#pragma once
// A frame shown next to a knob or a slider while one drag changes a
// parameter in several channel groups at once: one row per active group,
// the group's name and the parameter's value there. The owning control
// shows it, refreshes it during the drag and hides it again; while shown it
// tells the controller to edit all active groups. Its rows are children
// "item" of its child view "items", made from the template
// "multichange-item-tag" and given "group-name" and "value"; extra rows are
// hidden at once and released later. It keeps itself inside the window,
// centred above its "owner-path" view.
//
// The product declares no instance (no type row); definition data that
// makes one gives the template, the "items" child and the active groups'
// value list ("active-audio-groups": items "name;group", groups counted
// from 1). Controller and owner are not owned. Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/Frame.h"

#include <cstdint>

namespace zan {

class CUIParamController;

class CMultiChangeDisplay : public CFrame
{
public:
  CMultiChangeDisplay();
  ~CMultiChangeDisplay() override;

  static CObject* createObject();
  // The frame's names, then "element".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Kept for positioning, not applied as the view's own offset.
  [[nodiscard]] CError* attrOffsetY(CAttrValue& value) override;
  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);

  // Sets or unsets the view state "show" and the controller's multi-group
  // editing; nothing when already so or without a controller.
  [[nodiscard]] CError* show(bool on);
  // Rebuilds the rows and places the display; nothing while hidden or
  // without an owner.
  [[nodiscard]] CError* refresh();
  // The rows' names and value texts.
  [[nodiscard]] CError* collectRows(CStringArray& names, CStringArray& values);

  bool isShown() const { return mIsShown; }
  int32_t element() const { return mElement; }
  double offsetY() const { return mOffsetY; }

private:
  int32_t mElement = 0;
  bool mIsShown = false;
  double mOffsetY = 0.0;
  CTarget<CView*> mOwner;
  CTarget<CUIParamController*> mController;
};

} // namespace zan
