#pragma once
// "ui:view-command": an action of its parent view for the event named by
// "on-event" (switch states, set or toggle attributes, reset a shared
// attribute, run an event on other objects). Every other attribute is read
// afresh each time the command runs. Registers with the view in init and
// withdraws when detached.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CViewBaseState;

class CViewCommand : public CObject
{
public:
  CViewCommand() = default;
  ~CViewCommand() override = default;

  [[nodiscard]] CError* init() override;
  void detach() override;

  static CObject* createObject();

private:
  CViewBaseState* mParentView = nullptr; // not owned
  // The event registered under: "on-event" may change later, and the view's
  // table must not keep this command once it is gone.
  CString mEvent;
};

} // namespace zan
