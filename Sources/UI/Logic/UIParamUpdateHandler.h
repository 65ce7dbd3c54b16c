#pragma once
// The second base of every control and logic object that owns UI parameters
// ("ui:ui-param" children). Each child links itself to its parent's handler
// in its own init and from then on reports activity and value changes here;
// the handler turns them into calls of the owner's virtual operations.
//
// Direct mode (nothing declared): every child is handed to
// performRegisterUIParam, activity goes to onUIParamActivate/Deactivate and
// changes to onUIParamChange. Declared mode: the owner declares in its init,
// before its children exist, the children it expects by path relative to
// itself (registerUIParam(name, required)); linking children are matched by
// full name, `active` tells whether every required one is linked and
// active, the owning view is disabled while one is not, and changes reach
// onRegisteredUIParamChange only while active.
//
// Main thread, inside the editor's object tree. The handler owns its
// declarations, never the UI parameters (they are the owner's children).

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CUIParam;

// One change as onRegisteredUIParamChange receives it. first is in the
// plug-in parameter's element numbering (the UI parameter's "element" not
// taken off); count 0 means every element.
struct CUIParamChange
{
  int32_t first = 0;
  int32_t count = 0;
  CUIParam* param = nullptr;
  int32_t id = -1;
};

class CUIParamUpdateHandler : public CCheckedObject
{
public:
  CUIParamUpdateHandler() = default;
  virtual ~CUIParamUpdateHandler() = default;

  // Declares a child by its path relative to the owner (".ui-param-group")
  // and returns its id, counted from 0 in declaration order. The first
  // declaration selects declared mode.
  int32_t registerUIParam(const CString& name, bool required);
  // A child links itself (from its init). In declared mode a child whose
  // full name matches no declaration stays unlinked: its changes are never
  // delivered.
  [[nodiscard]] CError* registerUIParam(CUIParam* param);

  // Declared mode: recomputes `active` and the owning view's disabled
  // state; onUIParamActivityChange runs when `active` flipped.
  [[nodiscard]] CError* checkUIParamActivity();
  [[nodiscard]] CError* notifyUIParamActivated(CUIParam* param);
  [[nodiscard]] CError* notifyUIParamDeactivated(CUIParam* param);
  // A child's value may have changed; first 0 with count 0 is everything.
  [[nodiscard]] CError* handleUIParam(CUIParam* param, int32_t first, int32_t count);

  // The child linked under a declaration id, or null.
  CUIParam* getRegisteredParam(int32_t id) const;
  bool hasDeclaredParams() const { return mHasDeclaredParams != 0; }

  // The owner's side; every default does nothing and succeeds.
  virtual void performRegisterUIParam(CUIParam* param);
  virtual void onUIParamActivate(CUIParam* param);
  virtual void onUIParamDeactivate(CUIParam* param);
  [[nodiscard]] virtual CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count);
  [[nodiscard]] virtual CError* onRegisteredUIParamChange(CUIParamChange& change);
  [[nodiscard]] virtual CError* onUIParamActivityChange(bool active);

  // Read by the owner: every required declaration is linked (or absence is
  // allowed) and active.
  uint8_t active = 0;
  // Diagnostic: writes the handler's trace lines to the console.
  uint8_t trace = 0;
  // Owners may change these in their constructor or init.
  uint8_t disableWhenAbsent = 1;
  uint8_t disableWhenInactive = 1;
  uint8_t allowAbsent = 0;

private:
  struct CDeclaration
  {
    uint8_t required = 1;
    CString name;
    CUIParam* param = nullptr;
  };

  // The disabled state of the owning view, when there is one, set from its
  // own "is-disabled" and the declarations.
  [[nodiscard]] CError* updateOwnerDisabled();
  void writeTrace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  uint8_t mHasDeclaredParams = 0;
  int32_t mNextParamId = 0;
  CMap<int32_t, CDeclaration> mDeclaredParams;
};

} // namespace zan
