#pragma once
// The third layer of every view: the input events the window renderer
// delivers after its hit test (focus, keys, pointer buttons, wheel) with
// their defaults, and the flags that steer the renderer's routing. Most
// defaults run the view's commands of the event's name; enter and exit also
// switch the state "hover". Controls override what they handle and call
// these when they want the default too. Main thread only.

#include "Sources/UI/Views/ViewBaseState.h"

namespace zan {

class CViewBaseCtlEvents : public CViewBaseState
{
public:
  CViewBaseCtlEvents();
  ~CViewBaseCtlEvents() override;

  // Reads the five routing flags.
  [[nodiscard]] CError* init() override;

  [[nodiscard]] virtual CError* attrIsClickThrough(CAttrValue& value);
  [[nodiscard]] virtual CError* onBlur();
  [[nodiscard]] virtual CError* onFocus(CAttrList& parameters);
  [[nodiscard]] virtual CError* onKeyPress(CAttrList& parameters);
  [[nodiscard]] virtual CError* onKeyRelease(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseCancel();
  [[nodiscard]] virtual CError* onMouseCancelR();
  [[nodiscard]] virtual CError* onMouseEnter();
  [[nodiscard]] virtual CError* onMouseEnterTop();
  [[nodiscard]] virtual CError* onMouseExit();
  [[nodiscard]] virtual CError* onMouseExitTop();
  [[nodiscard]] virtual CError* onMouseTopExit();
  [[nodiscard]] virtual CError* onMouseMove(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMousePress(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMousePressR(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseRelease(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseReleaseR(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseWheel(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseXbuttonPress(CAttrList& parameters);
  [[nodiscard]] virtual CError* onMouseXbuttonRelease(CAttrList& parameters);

  // The state layer's names, then "is-click-through" and the 19 events.
  static void initObjectClass(CObjectClass* record);

  // Tells the window renderer named by the root view's "window" that the
  // focus is gone; nothing when there is none.
  [[nodiscard]] CError* loseFocus();

  bool isClickThrough() const { return mClickThrough; }
  bool isFocusable() const { return mFocusable; }
  bool isIntercepting() const { return mIntercepting; }
  // For a control whose drag needs the pointer past its own area.
  void setIntercepting(bool on) { mIntercepting = on; }
  bool isInterceptingAllowChilds() const { return mInterceptingAllowChilds; }
  bool isInterceptingHoverOther() const { return mInterceptingHoverOther; }
  bool isDebugArea() const { return mDebugArea; }
  void setDebugArea(bool on) { mDebugArea = on; }

private:
  [[nodiscard]] CError* runCommandsOf(const char* event, CAttrList* parameters);

  bool mClickThrough = false;
  bool mFocusable = false;
  bool mIntercepting = false;
  bool mInterceptingAllowChilds = false;
  bool mInterceptingHoverOther = false;
  bool mDebugArea = false;
};

} // namespace zan
