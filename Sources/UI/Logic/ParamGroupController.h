#pragma once
// "ui:param-group-controller": acts on a set of plug-in parameters across
// channel groups: "copy-group-from" copies every value of one group into
// the current group, "reset-group" resets the current group to the
// defaults, each as one undo entry titled after the groups (and "title").
// The parameters are the bridges its "item" children name ("bridge"), or
// those of another controller a child names ("object"); the current group
// comes from the selector "group-selector", the undo entries go through
// "interface-client". Without either the actions do nothing.
//
// Main thread, inside the editor's object tree. The bridge references are
// owned from initChilds to detachListeners.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CParamBridge;
class CParamGroupSelector;

class CParamGroupController : public CObject
{
public:
  CParamGroupController() = default;
  ~CParamGroupController() override = default;

  static CObject* createObject();
  // CObject's names, then "copy-group-from", "group-change" and
  // "reset-group".
  static void initObjectClass(CObjectClass* record);

  // The client and selector references, then one bridge reference per
  // child that names a bridge, and copies of another controller's.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  // "text": a group number counted from 1, after its last ";".
  [[nodiscard]] virtual CError* onCopyGroupFrom(CAttrList& parameters);
  [[nodiscard]] virtual CError* onGroupChange(CAttrList& parameters);
  [[nodiscard]] virtual CError* onResetGroup();

  int32_t getBridgeCount() const { return mBridges.count(); }
  // The reference's owner and path, for a controller that copies them.
  const CTarget<CParamBridge*>& getBridgeReference(int32_t i) const { return mBridges[i]; }

private:
  void addBridge(CObject* owner, const CString& path);
  // The client and the current group; false (nothing to do) without them.
  bool resolve(CAudioInterfaceClient*& client, int32_t& group);

  COwnedArray<CTarget<CParamBridge*>> mBridges;
  CTarget<CParamGroupSelector*> mGroupSelector;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
};

} // namespace zan
