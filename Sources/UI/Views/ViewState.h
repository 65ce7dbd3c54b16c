#pragma once
// "ui:view-state": a named state of its parent view. Its "state-attrs" list
// the view attributes it sets; its attributes of those names hold the
// values, "duration" and "morph-duration" the animation times. Registers
// with the view in initChilds and withdraws when detached.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CViewBaseState;

class CViewState : public CObject
{
public:
  CViewState() = default;
  ~CViewState() override = default;

  [[nodiscard]] CError* initChilds() override;
  void detach() override;

  static CObject* createObject();

  const CString& stateName() const { return mStateName; }

private:
  CViewBaseState* mParentView = nullptr; // not owned
  CString mStateName;
};

} // namespace zan
