/*
 * Builds the container definition: after the base collects the parameter children, each child is
 * sorted by its dynamic type into sub-process definitions, links keyed by their state id, link
 * states or bypass states. Children of any other type are skipped.
 */
#include "Sources/Audio/Graph/AudioProcessDef.h"

#include "Sources/Audio/Graph/AudioProcess.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"

namespace zan {

CObject* CAudioProcessDef::createObject()
{
  return createInPool<CAudioProcessDef>();
}

CError* CAudioProcessDef::initChilds()
{
  if (CError* e = CAudioProcessDefBaseInit::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mAutoLinks = getAttrBool("is-auto-links");
  for (CObject* child : children) {
    if (auto* def = dynamic_cast<CAudioProcessDefBase*>(child))
      mProcessDefs.add(def);
    else if (auto* link = dynamic_cast<CAudioProcessLinkDef*>(child))
      mLinks.findOrAdd(link->stateId())->value.add(link);
    else if (auto* linkState = dynamic_cast<CAudioProcessLinkStateDef*>(child))
      mLinkStates.add(linkState);
    else if (auto* bypass = dynamic_cast<CAudioProcessBypassStateDef*>(child))
      mBypassStates.add(bypass);
  }
  return nullptr;
}

CAudioProcessBase* CAudioProcessDef::newProcess()
{
  return new CAudioProcess;
}

} // namespace zan
