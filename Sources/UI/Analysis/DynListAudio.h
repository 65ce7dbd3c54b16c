#pragma once
// A dynamic list whose items depend on declared UI parameters: it tracks
// whether every tracked one is attached and active and tells its users
// ("dynamic-list-updated") whenever that changes or a value changes. Its
// item query is left to derived classes.
//
// Main thread, inside the editor's object tree; the UI parameters are its
// children.

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CUIParam;

class CDynListAudio : public CDynListObject, public CUIParamUpdateHandler
{
public:
  struct CDeclaredParam
  {
    bool active = false;
    bool tracked = true;
    bool required = true;
    CUIParam* param = nullptr;
    CString name;
  };

  CDynListAudio() = default;
  ~CDynListAudio() override = default;

  // Fails when a required parameter is not attached.
  [[nodiscard]] CError* initChilds() override;

  // The parameter the list expects as a child of that name.
  void declareParam(int32_t key, const CString& name, bool tracked, bool required);

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  bool isAllActive() const { return mAllActive; }
  const CDeclaredParam* findDeclared(int32_t key) const;

protected:
  // Sets the active field of the entries of param; the users are told when
  // "all active" flipped.
  [[nodiscard]] CError* updateActivity(CUIParam* param, bool active);

  CMap<int32_t, CDeclaredParam> mDeclaredParams;
  bool mAllActive = false;
};

} // namespace zan
