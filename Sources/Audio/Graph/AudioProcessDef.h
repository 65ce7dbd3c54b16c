#pragma once
// "audio:process-def": the definition of a container: its sub-process
// definitions, links (grouped by link state), link states and bypass states,
// in child order.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"

namespace zan {

class CAudioProcessBypassStateDef;
class CAudioProcessLinkDef;
class CAudioProcessLinkStateDef;

class CAudioProcessDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* initChilds() override;
  // The container process.
  CAudioProcessBase* newProcess() override;

  bool isAutoLinks() const { return mAutoLinks; }
  const CArray<CAudioProcessDefBase*>& processDefs() const { return mProcessDefs; }
  // State id -1: links in force in every state.
  const CMap<int32_t, CArray<CAudioProcessLinkDef*>>& linksByState() const { return mLinks; }
  const CArray<CAudioProcessLinkStateDef*>& linkStates() const { return mLinkStates; }
  const CArray<CAudioProcessBypassStateDef*>& bypassStates() const { return mBypassStates; }

private:
  bool mAutoLinks = false;
  CArray<CAudioProcessDefBase*> mProcessDefs;
  CMap<int32_t, CArray<CAudioProcessLinkDef*>> mLinks;
  CArray<CAudioProcessLinkStateDef*> mLinkStates;
  CArray<CAudioProcessBypassStateDef*> mBypassStates;
};

} // namespace zan
