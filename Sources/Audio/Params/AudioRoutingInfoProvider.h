#pragma once
// What a registry tells the plug-in wrapper after it applied a state: the
// routing parameters may have changed, so the wrapper refreshes its routing
// and labels, recording into the same undo entry and change list. The
// wrapper sets itself on the master registry; tests fake it.

namespace zan {

class CAudioParamChangeList;
class CAudioParamUndoData;

class CAudioRoutingInfoProvider
{
public:
  // On the thread of the registry operation, under its parameter-list mutex.
  virtual void updateRoutingInfo(CAudioParamUndoData* undoData, CAudioParamChangeList* batch) = 0;

protected:
  ~CAudioRoutingInfoProvider() = default;
};

} // namespace zan
