/*
 * Runs a definition's process as a chain of copies for each channel group on the input. Groups
 * come from input port 0's lanes. Each group record tracks its sources (input ports), the lanes
 * each source carries, and its slots. A channel stack has one slot per lane; otherwise one slot is
 * shared by all lanes. The stack parameter sets the number of copies. Copy 0's slots take the
 * input links, each copy links slot by slot into the next, and the last copy's processes are the
 * output children. Shrinking while sounding lets the leaving copies fade, ending when a timer
 * flags the leave as done.
 */
#include "Sources/Audio/Graph/AudioProcessStack.h"

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>

namespace zan {

CAudioProcessStack::CAudioProcessStack()
{
  mLeaf = false;
}

CAudioProcessStack::~CAudioProcessStack() = default;

CError* CAudioProcessStack::init()
{
  // The stack parameter is optional; without it the mask stays 0 and each group has a single copy.
  const CString& name = getDef()->stackParam();
  if (!name.isEmpty()) {
    bindParamByName(CAudioProcessDefBaseInit::resolveParamName(name, getFullName()), &mStackValue, &mStackMask, false,
                    false);
  } else {
    mStackValue = nullptr;
    mStackMask = 0;
  }
  mRunList.clear();
  mRouting.clear();
  return nullptr;
}

// A copy whose process could not be made stays in its record without a
// process; it is left out of the links, the run list and the routing.
void CAudioProcessStack::createCopyProcess(CSlotEntry* entry, int32_t group, int32_t copy)
{
  CError* e = CAudioProcessDefBase::createProcess(getDef(), entry->process, getFullName(), getContext(), group, copy,
                                                  getPool(), true, false);
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CAudioProcessStack::prepare()
{
  bool leaveDone = false;
  // leaveDone is set by the leave timer, and a finished leave triggers a rebuild.
  for (int32_t g = 0; g < mGroups.count(); ++g)
    leaveDone = leaveDone || (mGroups[g].leavingFrom >= 0 && mGroups[g].leaveDone);
  if (!isLayoutChanged() && !mStackMask && !leaveDone)
    return;
  // A layout change cuts every leave short and clears mSounding, so copy changes apply at once
  // without smoothing.
  if (isLayoutChanged()) {
    endLeaving();
    mSounding = false;
  }
  rebuild();
}

void CAudioProcessStack::endLeaving()
{
  bool any = false;
  for (int32_t g = 0; g < mGroups.count(); ++g)
    if (mGroups[g].leavingFrom >= 0) {
      mGroups[g].leaveDone = 1;
      any = true;
    }
  // The flags the timers would have set are set.
  if (any)
    clearTimers();
}

void CAudioProcessStack::rebuild()
{
  // Groups are synced first, then each group's sources (which acquire and release slots), then its
  // copy count. The run list is built in group, copy, slot order, and the routing is rebuilt last.
  syncGroups();
  mRunList.clear();
  for (int32_t g = 0; g < mGroups.count(); ++g) {
    CGroupRecord& record = mGroups[g];
    syncSources(record);
    setCopyCount(record);
    for (int32_t c = 0; c < record.copies.count(); ++c)
      for (int32_t s = 0; s < record.copies[c].slots.count(); ++s)
        if (CAudioProcessBase* p = record.copies[c].slots[s].process)
          mRunList.add(p);
  }
  updateRouting();
}

void CAudioProcessStack::setOutputChildren(CCopy& copy, bool add)
{
  // Only the last copy's processes are output children, so this is called on the copy at the end
  // of the chain.
  for (int32_t s = 0; s < copy.slots.count(); ++s)
    if (CAudioProcessBase* p = copy.slots[s].process) {
      if (add)
        addOutputChild(p);
      else
        removeOutputChild(p);
    }
}

void CAudioProcessStack::chain(CCopy& from, CCopy& to, bool link)
{
  // Links slot by slot up to the shorter copy, output 0 to input 0, skipping slots without a
  // process.
  for (int32_t s = 0; s < from.slots.count() && s < to.slots.count(); ++s) {
    CAudioProcessBase* a = from.slots[s].process;
    CAudioProcessBase* b = to.slots[s].process;
    if (!a || !b)
      continue;
    if (link)
      a->linkOutput(b, 0, 0);
    else
      a->unlinkOutput(b, 0, 0);
  }
}

void CAudioProcessStack::removeGroup(int32_t index)
{
  CGroupRecord& record = mGroups[index];
  // Its timer would set a flag in the deleted record.
  if (record.leavingFrom >= 0)
    endLeaving();
  // The last copy's processes leave the output children and are disconnected before the record is
  // removed.
  if (!record.copies.isEmpty()) {
    CCopy& last = record.copies[record.copies.count() - 1];
    setOutputChildren(last, false);
    for (int32_t s = 0; s < last.slots.count(); ++s)
      if (CAudioProcessBase* p = last.slots[s].process)
        p->disconnect();
  }
  mGroups.removeAt(index);
}

void CAudioProcessStack::syncGroups()
{
  uint32_t present = 0;
  const CAudioProcessPort* in = getPort(0);
  // Groups are folded into 32 bits by & 31, so group 33 counts as group 1.
  for (uint32_t k = 0; k < in->laneCount; ++k)
    present |= 1u << (in->slots[k].record.group & 31);
  // Runs from the end so that removals do not shift the indexes still to be visited.
  for (int32_t i = mGroups.count() - 1; i >= 0; --i)
    if (!(present & (1u << (mGroups[i].group & 31))))
      removeGroup(i);
  for (int32_t g = 0; g < 32; ++g) {
    if (!(present & (1u << g)))
      continue;
    bool found = false;
    for (int32_t i = 0; i < mGroups.count() && !found; ++i)
      found = mGroups[i].group == g;
    if (!found)
      mGroups.addNew()->group = g;
  }
}

void CAudioProcessStack::dropSourceLinks(CGroupRecord& record, int32_t s)
{
  // Deletes source s's input link from every slot of copy 0.
  if (record.copies.isEmpty())
    return;
  CCopy& first = record.copies[0];
  for (int32_t e = 0; e < first.slots.count(); ++e) {
    CSlotEntry& entry = first.slots[e];
    if (CAudioProcessLink* link = entry.links[s]) {
      entry.process->deleteInputLink(record.sources[s].portIndex, link);
      entry.links[s] = nullptr;
    }
  }
}

void CAudioProcessStack::syncSources(CGroupRecord& record)
{
  // A mark-and-sweep pass: sources left unmarked after matching every port are removed.
  for (int32_t s = 0; s < record.sources.count(); ++s)
    record.sources[s].seen = false;
  for (int32_t p = 0; p < portCount(); ++p)
    syncSource(record, port(p));
  for (int32_t s = record.sources.count() - 1; s >= 0; --s) {
    if (record.sources[s].seen)
      continue;
    // Its lanes go too, so the slots they hold are released.
    CSource& gone = record.sources[s];
    while (gone.laneCount > 0) {
      const int32_t lane = gone.lanes[--gone.laneCount];
      releaseLane(record, lane);
    }
    dropSourceLinks(record, s);
    if (!record.copies.isEmpty())
      for (int32_t e = 0; e < record.copies[0].slots.count(); ++e)
        record.copies[0].slots[e].links.removeAt(s);
    record.sources.removeAt(s);
  }
}

void CAudioProcessStack::syncSource(CGroupRecord& record, CAudioProcessPort& port)
{
  int32_t index = -1;
  for (int32_t s = 0; s < record.sources.count() && index < 0; ++s)
    if (record.sources[s].portIndex == port.index)
      index = s;
  // A new source gets a null link column in every existing copy-0 slot.
  if (index < 0) {
    index = record.sources.count();
    record.sources.addNew()->portIndex = port.index;
    if (!record.copies.isEmpty())
      for (int32_t e = 0; e < record.copies[0].slots.count(); ++e)
        record.copies[0].slots[e].links.add(nullptr);
  }
  CSource* source = &record.sources[index];
  source->port = &port;
  source->seen = true;
  // present holds the lane ids of this group on the port. For example, with lanes {0, 2} and the
  // port now carrying ids 2 and 3, lane 0 is released, lane 2 is kept, and lane 3 is appended and
  // acquired, giving {2, 3}.
  uint32_t present = 0;
  for (uint32_t k = 0; k < port.laneCount; ++k)
    if (int32_t(port.slots[k].record.group) == record.group)
      present |= 1u << (port.slots[k].record.id & 15);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < source->laneCount; ++i) {
    const int32_t lane = source->lanes[i];
    if (present & (1u << lane)) {
      source->lanes[kept++] = lane;
      present &= ~(1u << lane);
    } else {
      releaseLane(record, lane);
    }
  }
  source->laneCount = kept;
  for (int32_t lane = 0; lane < kMaxLanes; ++lane)
    if (present & (1u << lane)) {
      source->lanes[source->laneCount++] = lane;
      acquireLane(record, lane);
    }
  if (record.copies.isEmpty())
    return;
  CCopy& first = record.copies[0];
  // Copy 0's link for this source is created when the first lane appears and deleted when none are
  // left.
  for (int32_t e = 0; e < first.slots.count(); ++e) {
    CSlotEntry& entry = first.slots[e];
    if (!entry.process)
      continue;
    CAudioProcessLink*& link = entry.links[index];
    if (source->laneCount == 0 && link) {
      entry.process->deleteInputLink(port.index, link);
      link = nullptr;
    } else if (source->laneCount > 0 && !link) {
      link = entry.process->addInputLink(port.index, 0);
    }
  }
}

void CAudioProcessStack::acquireLane(CGroupRecord& record, int32_t lane)
{
  ++record.totalLaneRefs;
  const bool firstRef = record.laneRefs[lane]++ == 0;
  // Lane refs are counted across sources. A channel stack makes a slot on a lane's first ref; any
  // other stack makes one only on the group's very first ref.
  if (!firstRef || !(getDef()->isChannelStack() || record.totalLaneRefs == 1))
    return;
  // Slots are capped at kMaxLanes; past the cap the lane gets no slot.
  if (record.slotCount >= kMaxLanes)
    return;
  const int32_t s = record.slotCount++;
  record.laneSlot[lane] = s;
  record.slotLane[s] = lane;
  // Every existing copy gets a process for the new slot. In copy 0 it links to every source with
  // lanes, in later copies it is linked from the previous copy's slot, and in the last copy it
  // becomes an output child.
  for (int32_t k = 0; k < record.copies.count(); ++k) {
    CSlotEntry* entry = record.copies[k].slots.addNew();
    createCopyProcess(entry, record.group, k);
    if (k == 0) {
      for (int32_t src = 0; src < record.sources.count(); ++src)
        entry->links.add(entry->process && record.sources[src].laneCount > 0
                             ? entry->process->addInputLink(record.sources[src].portIndex, 0)
                             : nullptr);
    } else {
      CAudioProcessBase* previous = record.copies[k - 1].slots[s].process;
      if (previous && entry->process)
        previous->linkOutput(entry->process, 0, 0);
    }
    if (k == record.copies.count() - 1 && entry->process)
      addOutputChild(entry->process);
  }
}

void CAudioProcessStack::releaseLane(CGroupRecord& record, int32_t lane)
{
  --record.totalLaneRefs;
  const bool lastRef = --record.laneRefs[lane] == 0;
  // This mirrors acquireLane, releasing the slot on the matching last ref.
  if (!lastRef || !(getDef()->isChannelStack() || record.totalLaneRefs == 0))
    return;
  const int32_t s = record.laneSlot[lane];
  // Later slots shift down one place. For example, slots holding lanes 1, 4 and 6 become lanes 4
  // and 6 at slots 0 and 1 once lane 1 is released.
  for (int32_t t = s + 1; t < record.slotCount; ++t) {
    --record.laneSlot[record.slotLane[t]];
    record.slotLane[t - 1] = record.slotLane[t];
  }
  --record.slotCount;
  for (int32_t k = 0; k < record.copies.count(); ++k) {
    CCopy& copy = record.copies[k];
    if (s >= copy.slots.count())
      continue;
    if (CAudioProcessBase* p = copy.slots[s].process) {
      // Only the last copy's process is removed from the output children, and each process is
      // disconnected before its entry goes.
      if (k == record.copies.count() - 1)
        removeOutputChild(p);
      p->disconnect();
    }
    copy.slots.removeAt(s);
  }
}

void CAudioProcessStack::setCopyCount(CGroupRecord& record)
{
  // Rounded half away and clamped to 0 .. INT32_MAX; for example, 2.5 gives 3 copies. An
  // uninitialised holder counts as 1.
  int32_t n = 1;
  if (!getDef()->stackParam().isEmpty()) {
    const double v = mStackValue && mStackValue->isInitialised() ? paramValue(mStackValue, record.group, 0) : 1.0;
    // The data model has no negative count: one below 0 counts as 0.
    n = int32_t(std::max<int64_t>(0, std::min<int64_t>(roundHalfAwayToInt64(v), INT32_MAX)));
  }
  if (record.leavingFrom >= 0) {
    // A count change waits for copies on their way out; done, they go.
    if (!record.leaveDone)
      return;
    // The finished leave is applied first, and then the new count is handled normally.
    resizeChain(record, record.leavingFrom);
    record.leavingFrom = -1;
    record.leaveDone = 0;
  }
  const int32_t old = record.copies.count();
  if (n < old && mSounding) {
    // The longest time any leaving process asks for, in samples, sets the timer. For example, 4800
    // at 48000 Hz gives 0.1 s. When no process needs time, the chain shrinks at once.
    uint32_t longest = 0;
    for (int32_t k = n; k < old; ++k)
      for (int32_t s = 0; s < record.copies[k].slots.count(); ++s)
        if (CAudioProcessBase* p = record.copies[k].slots[s].process)
          longest = std::max(longest, p->leaveSmoothly());
    if (longest > 0) {
      record.leavingFrom = n;
      record.leaveDone = 0;
      addTimer(double(longest) / getSampleRate(), &record.leaveDone);
      return;
    }
  }
  resizeChain(record, n);
}

void CAudioProcessStack::resizeChain(CGroupRecord& record, int32_t n)
{
  const int32_t old = record.copies.count();
  if (n == old)
    return;
  // The old last copy leaves the output children first, because the chain's end may move.
  if (old > 0)
    setOutputChildren(record.copies[old - 1], false);
  if (n < old) {
    // Unlinks the new last copy from the first removed copy before the removed copies are dropped.
    if (n > 0)
      chain(record.copies[n - 1], record.copies[n], false);
    while (record.copies.count() > n)
      record.copies.removeAt(record.copies.count() - 1);
  } else {
    for (int32_t k = old; k < n; ++k) {
      CCopy* copy = record.copies.addNew();
      for (int32_t s = 0; s < record.slotCount; ++s) {
        CSlotEntry* entry = copy->slots.addNew();
        createCopyProcess(entry, record.group, k);
        // Copies added while sounding fade in.
        if (mSounding && entry->process)
          entry->process->enterSmoothly();
        if (k == 0)
          for (int32_t src = 0; src < record.sources.count(); ++src)
            entry->links.add(nullptr);
      }
      if (k > 0)
        chain(record.copies[k - 1], *copy, true);
    }
  }
  if (n == 0)
    return;
  // When starting from no copies, copy 0's input links are created for every source with lanes.
  if (old == 0) {
    CCopy& first = record.copies[0];
    for (int32_t s = 0; s < first.slots.count(); ++s) {
      CSlotEntry& entry = first.slots[s];
      if (!entry.process)
        continue;
      for (int32_t src = 0; src < record.sources.count(); ++src)
        if (record.sources[src].laneCount > 0)
          entry.links[src] = entry.process->addInputLink(record.sources[src].portIndex, 0);
    }
  }
  setOutputChildren(record.copies[n - 1], true);
}

void CAudioProcessStack::updateRouting()
{
  mRouting.clear();
  const bool perLane = getDef()->isChannelStack();
  for (int32_t g = 0; g < mGroups.count(); ++g) {
    CGroupRecord& record = mGroups[g];
    if (record.copies.isEmpty())
      continue;
    CCopy& first = record.copies[0];
    for (int32_t src = 0; src < record.sources.count(); ++src) {
      CSource& source = record.sources[src];
      if (source.laneCount == 0)
        continue;
      CAudioChannelRecord channels[kMaxLanes];
      CAudioChannelRecord** addresses[kMaxLanes] = {};
      for (uint32_t j = 0; j < source.laneCount; ++j) {
        const int32_t lane = source.lanes[j];
        channels[j].id = lane;
        channels[j].group = uint32_t(record.group);
        channels[j].latency = uint32_t(getInputLatency());
        for (uint32_t k = 0; k < source.port->laneCount; ++k)
          if (source.port->slots[k].record.id == lane && int32_t(source.port->slots[k].record.group) == record.group) {
            addresses[j] = &source.port->laneSources[k];
            break;
          }
      }
      for (uint32_t j = 0; j < source.laneCount; ++j) {
        // A channel stack gives each lane its own slot's link with a one-channel layout. Otherwise
        // all lanes share slot 0's link, whose layout is set once from the whole lane list.
        const int32_t slot = perLane ? record.laneSlot[source.lanes[j]] : 0;
        if (slot >= first.slots.count())
          continue;
        CAudioProcessLink* link = first.slots[slot].links[src];
        if (!link)
          continue;
        if (perLane)
          link->setLayout(&channels[j], 1, getSampleRate());
        else if (j == 0)
          link->setLayout(channels, source.laneCount, getSampleRate());
        // A route is added only where the port has a lane source for the lane.
        if (addresses[j])
          mRouting.add({link, addresses[j]});
      }
    }
  }
}

void CAudioProcessStack::process()
{
  routeInputs();
  for (CAudioProcessBase* p : mRunList)
    p->process();
  // Set after the first block, so that later copy changes enter and leave smoothly.
  mSounding = true;
}

void CAudioProcessStack::routeInputs()
{
  if (collectInputs()) {
    const uint32_t n = getBlockLength();
    for (const CRoute& route : mRouting) {
      // A lane source that is currently null, or a lane the link has no record for, is skipped for
      // this block.
      const CAudioChannelRecord* r = *route.laneSource;
      CAudioChannelRecord* to = r ? route.link->recordOfId(r->lane()) : nullptr;
      if (!to)
        continue;
      shareBuffer(*to, r->buffer);
      route.link->blockLength = n;
    }
    releaseInputs();
  }
}

void CAudioProcessStack::reset()
{
  CAudioProcessBase::reset();
  bool leaving = false;
  for (int32_t g = 0; g < mGroups.count(); ++g)
    leaving = leaving || mGroups[g].leavingFrom >= 0;
  // Pending leaves are cut short and applied, so reset runs only on copies that stay. Clearing
  // mSounding then makes the next changes immediate.
  if (leaving) {
    endLeaving();
    rebuild();
  }
  mSounding = false;
  for (CAudioProcessBase* p : mRunList)
    p->reset();
}

void CAudioProcessStack::disconnect()
{
  // Every copy's processes are disconnected before the stack itself.
  for (int32_t g = 0; g < mGroups.count(); ++g)
    for (int32_t c = 0; c < mGroups[g].copies.count(); ++c)
      for (int32_t s = 0; s < mGroups[g].copies[c].slots.count(); ++s)
        if (CAudioProcessBase* p = mGroups[g].copies[c].slots[s].process)
          p->disconnect();
  CAudioProcessBase::disconnect();
}

} // namespace zan
