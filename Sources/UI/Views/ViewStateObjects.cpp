#include "Sources/UI/Views/ViewCommand.h"
#include "Sources/UI/Views/ViewState.h"

#include "Sources/UI/Views/ViewBaseState.h"

namespace zan {

CObject* CViewState::createObject()
{
  return createInPool<CViewState>();
}

CError* CViewState::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mParentView = dynamic_cast<CViewBaseState*>(parent);
  if (!mParentView)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewState_initChilds_InvalidParent Parent object is not a view.");
  mStateName = getAttrString("state-name");
  if (mStateName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewState_initChilds_NoStateName State name is empty.");
  if (CError* e = mParentView->attachViewState(mStateName, this))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CViewState::detach()
{
  if (mParentView)
    mParentView->detachViewState(mStateName);
  mParentView = nullptr;
  CObject::detach();
}

CObject* CViewCommand::createObject()
{
  return createInPool<CViewCommand>();
}

CError* CViewCommand::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mParentView = dynamic_cast<CViewBaseState*>(parent);
  if (!mParentView)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewCommand_init_InvalidParent Parent object is not a view.");
  mEvent = getAttrString("on-event");
  mParentView->addViewCommand(mEvent, this);
  return nullptr;
}

void CViewCommand::detach()
{
  if (mParentView)
    mParentView->removeViewCommand(mEvent, this);
  mParentView = nullptr;
  CObject::detach();
}

} // namespace zan
