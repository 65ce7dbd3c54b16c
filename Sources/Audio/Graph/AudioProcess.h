#pragma once
// The container process: the children of an "audio:process-def", linked as
// an automatic chain in child order, by explicit link definitions grouped by
// link state, or both; bypass states take children and links out. Whenever a
// state changes the container re-resolves its links, makes the processes of
// children that became connected, deletes those no link uses any more and
// orders the rest so that every child runs after the children feeding it.
//
// Threads: init on the creating thread; sequencing (child creation and
// deletion included) in prepare, on the thread that runs the blocks. Nothing
// locks.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

class CAudioParamStorage;
class CAudioProcessBypassStateDef;
class CAudioProcessLinkStateDef;

class CAudioProcess : public CAudioProcessBase
{
public:
  struct CChildRecord;

  // One input of a child or of the container output. source null: the
  // container input (sourcePort is then its port).
  struct CLinkItem
  {
    CChildRecord* source;
    uint32_t sourcePort;
    uint32_t destinationPort;
    uint32_t count;
    uint32_t previousCount;
  };

  struct CChildRecord
  {
    CString fullName;
    bool enabled = true;
    bool node = false; // passes its inputs on; never gets a process
    CAudioProcessDefBase* def = nullptr;
    CAudioProcessBase* process = nullptr; // null while no active link uses it
    CArray<CLinkItem> items;
    int32_t orderIndex = -1;
  };

  struct CLinkStateRecord
  {
    int32_t group = 0;
    int32_t state = kNoState;
    CAudioProcessLinkStateDef* def = nullptr;
    const CAudioParamStorage* value = nullptr;
    uint32_t mask = 0;
  };

  struct CBypassStateRecord
  {
    int32_t group = 0;
    CAudioProcessBypassStateDef* def = nullptr;
    const CAudioParamStorage* value = nullptr;
    uint32_t mask = 0;
    const CAudioParamStorage* andValue = nullptr;
    uint32_t andMask = 0;
  };

  static constexpr int32_t kNoState = -99999;

  CAudioProcess();
  // Deletes every child process without disconnecting it.
  ~CAudioProcess() override;

  [[nodiscard]] CError* init() override;
  void reset() override;
  // Re-reads the link states; re-sequences after any change.
  void prepare() override;
  void process() override;
  void disconnect() override;

  [[nodiscard]] CError* addProcess(CAudioProcessDefBase* def, const CString& name);
  void addLinkState(CAudioProcessLinkStateDef* def);
  void addBypassState(CAudioProcessBypassStateDef* def);
  // The next sequencing removes the named child.
  void disableProcess(const CString& name);
  bool evalBypassState(const CBypassStateRecord& record, int32_t element) const;

  // Inspection.
  int32_t childCount() const { return mChildren.count(); }
  CChildRecord& child(int32_t i) { return mChildren[i]; }
  CChildRecord* findChild(const CString& name) const;
  const CArray<CLinkItem>& outputItems() const { return mOutputItems; }
  const CArray<CAudioProcessBase*>& runOrder() const { return mRunOrder; }
  // Active links using the child's process (null: the container output).
  uint32_t useCount(const CChildRecord* record) const;

private:
  using CItems = CArray<CLinkItem>;

  void updateSequence();
  void resolveLinks();
  void resolveAutoLinks();
  void resolveExplicitLinks();
  bool isBypassed(const CChildRecord* record) const;
  bool isStateActive(int32_t id) const;
  // dest null: the container output.
  void connectThroughNode(CChildRecord* node, CChildRecord* dest, uint32_t destPort, int32_t depth);
  void prune();
  void applyLinks(CChildRecord* dest);
  void endLink(CChildRecord* dest, const CLinkItem& item);
  void startLink(CChildRecord* dest, const CLinkItem& item);
  void acquireProcess(CChildRecord* record);
  void releaseProcess(CChildRecord* record);
  void removeDisabled();
  void computeRunOrder();
  CItems& itemsOf(CChildRecord* dest) { return dest ? dest->items : mOutputItems; }

  COwnedArray<CChildRecord> mChildren;
  CMap<CString, CChildRecord*> mNames;
  CItems mOutputItems;
  COwnedArray<CLinkStateRecord> mLinkStates;
  COwnedArray<CBypassStateRecord> mBypassStates;
  CMap<int32_t, CBypassStateRecord*> mBypassMap;
  // Ordered by record identity; null is the container output.
  CMap<CChildRecord*, uint32_t> mUseCounts;
  CArray<CAudioProcessBase*> mRunOrder;
  bool mResequence = false;
  int32_t mDisabledCount = 0;
};

} // namespace zan
