#pragma once
// The stacked process of a definition with "is-stacked": for every parameter
// group on its port 0 a chain of N copies of the definition's own process
// (N from "stack-param", 1 without one). Copy 0 takes the group's input
// lanes, each copy feeds the next one's port 0, the last copy's outputs are
// the stacked process's outputs; copy k reads element k (plus the
// definition's index shift) and its group's values. With "is-channel-stack"
// every lane of a group has a chain of its own (one slot per lane).
//
// Copies that come or go while the stack sounds would switch the output at
// once: a new copy enters smoothly (its output fades in from its input), and
// the copies a smaller count leaves out first fade to their inputs and go
// when that is done; a count change meanwhile waits for it.
//
// Threads: init on the creating thread; groups, copies and routes change in
// prepare, on the thread that runs the blocks, and only after a layout
// change, a change of the stack parameter or the end of copies' leaving
// fades. A block hands each routed input buffer on by reference. Nothing
// locks.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioParamStorage;

class CAudioProcessStack : public CAudioProcessBase
{
public:
  static constexpr int32_t kMaxLanes = 16;

  // One port of the stacked process seen from one group.
  struct CSource
  {
    int32_t portIndex = 0;
    CAudioProcessPort* port = nullptr;
    int32_t lanes[kMaxLanes] = {};
    uint32_t laneCount = 0;
    bool seen = false;
  };

  struct CSlotEntry
  {
    ~CSlotEntry() { delete process; }
    // Copy 0 only: per source, the input link carrying its lanes (null while
    // it has none in this group, or when the copy could not be made).
    CArray<CAudioProcessLink*> links;
    CAudioProcessBase* process = nullptr;
  };

  struct CCopy
  {
    COwnedArray<CSlotEntry> slots;
  };

  struct CGroupRecord
  {
    int32_t group = 0;
    COwnedArray<CSource> sources;
    int32_t laneSlot[kMaxLanes] = {};
    int32_t totalLaneRefs = 0;
    int32_t laneRefs[kMaxLanes] = {};
    int32_t slotLane[kMaxLanes] = {};
    int32_t slotCount = 0;
    COwnedArray<CCopy> copies;
    // The copies from this one on fade to their inputs before they go (-1:
    // none); the timer sets leaveDone.
    int32_t leavingFrom = -1;
    uint8_t leaveDone = 0;
  };

  CAudioProcessStack();
  // Deletes the copies without disconnecting them.
  ~CAudioProcessStack() override;

  [[nodiscard]] CError* init() override;
  void reset() override;
  void prepare() override;
  void process() override;
  void disconnect() override;

  int32_t groupCount() const { return mGroups.count(); }
  CGroupRecord& groupRecord(int32_t i) { return mGroups[i]; }
  const CArray<CAudioProcessBase*>& runList() const { return mRunList; }
  // The first half of process: this block's inputs collected and handed to
  // copy 0's links by reference; then the run list runs in order.
  void routeInputs();

private:
  struct CRoute
  {
    CAudioProcessLink* link;
    CAudioChannelRecord** laneSource;
  };

  void syncGroups();
  void syncSources(CGroupRecord& record);
  void syncSource(CGroupRecord& record, CAudioProcessPort& port);
  void acquireLane(CGroupRecord& record, int32_t lane);
  void releaseLane(CGroupRecord& record, int32_t lane);
  void setCopyCount(CGroupRecord& record);
  // The chain of n copies, made and taken out at once.
  void resizeChain(CGroupRecord& record, int32_t n);
  // Groups, sources, copies, run list and routing, as prepare makes them.
  void rebuild();
  // Copies on their way out leave now (a layout change, a reset).
  void endLeaving();
  void updateRouting();
  void createCopyProcess(CSlotEntry* entry, int32_t group, int32_t copy);
  // Takes the link of source index s out of every slot entry of copy 0.
  void dropSourceLinks(CGroupRecord& record, int32_t s);
  void removeGroup(int32_t index);
  // Copy k-1's process of each slot feeds copy k's.
  void chain(CCopy& from, CCopy& to, bool link);
  void setOutputChildren(CCopy& copy, bool add);

  const CAudioParamStorage* mStackValue = nullptr;
  uint32_t mStackMask = 0;
  COwnedArray<CGroupRecord> mGroups;
  CArray<CAudioProcessBase*> mRunList;
  CArray<CRoute> mRouting;
  // Blocks ran since the last reset or layout change: copies that come or
  // go are heard.
  bool mSounding = false;
};

} // namespace zan
