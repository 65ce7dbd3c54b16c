/*
 * Implements how processes are wired together: ports found or added by index, input links held by
 * the destination's ports, output links a leaf keeps in a table, and forwards by which a non-leaf
 * passes its port 0 straight on. A non-leaf's outputs are carried either by its output children,
 * each linked to every destination, or by forwards when it has none. Every link change reaches the
 * destination's layout change counter, through setLayout or deleteInputLink, and rebuilds the flat
 * lists that collectInputs reads each block.
 */
#include "Sources/Audio/Graph/AudioProcessBase.h"

#include <cassert>

namespace zan {

namespace {

// Matches the port's index field, not its position, since getPort appends ports in whatever order
// they are asked for; null when no port has that index.
CAudioProcessPort* findPort(COwnedArray<CAudioProcessPort>& ports, int32_t index)
{
  for (int32_t i = 0; i < ports.count(); ++i)
    if (ports[i].index == index)
      return &ports[i];
  return nullptr;
}

// The port's lane slots as a layout for its forwards.
void laneLayout(const CAudioProcessPort& port, CAudioChannelRecord* records)
{
  for (uint32_t k = 0; k < port.laneCount; ++k) {
    // Forwards get the slots' id, group and latency but never a block, so buffer is cleared.
    records[k] = port.slots[k].record;
    records[k].buffer = nullptr;
  }
}

} // namespace

CAudioProcessLink::~CAudioProcessLink()
{
  // Records hold buffers only within a block; a link deleted between a
  // source's publish and its destination's release gives them back here.
  releaseBuffers();
}

void CAudioProcessLink::setLayout(const CAudioChannelRecord* records, uint32_t count, double rate)
{
  assert(count <= uint32_t(kMaxChannels));
  // Only id, group and latency are compared, and buffers are ignored, so re-pushing the same
  // two-channel layout at the same rate returns here without disturbing the destination.
  if (rate == mRate && count == mCount) {
    bool same = true;
    for (uint32_t i = 0; i < count && same; ++i)
      same = records[i].id == mRecords[i].id && records[i].group == mRecords[i].group &&
             records[i].latency == mRecords[i].latency;
    if (same)
      return;
  }
  // The counter belongs to the destination process (see addInputLink); old buffers go back and the
  // id index is emptied before the records are rewritten, so no id from the old layout is still
  // found.
  ++*mChangeCounter;
  releaseBuffers();
  for (CAudioChannelRecord*& entry : mById)
    entry = nullptr;
  mRate = rate;
  mCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    CAudioChannelRecord& r = mRecords[i];
    r.id = records[i].id;
    r.group = records[i].group;
    r.latency = records[i].latency;
    r.buffer = nullptr;
    // Ids index mById directly, so they must fit below kMaxChannels.
    assert(r.id >= 0 && r.id < kMaxChannels);
    mById[r.id] = &r;
  }
}

CAudioProcessBase::CAudioProcessBase()
{
  // Port 0 exists from construction, with its change counter already at 1.
  mPorts.addNew(0)->changeCounter = 1;
}

CAudioProcessBase::~CAudioProcessBase()
{
  releaseBinding();
}

void CAudioProcessBase::configure(const CString& fullName, CAudioProcessDefBase* def, CAudioProcessContext* context,
                                  int32_t group, bool copy, int32_t element, CAudioBufferPool* pool)
{
  mFullName = fullName;
  mDef = def;
  mContext = context;
  mGroup = group;
  mCopy = copy;
  mElement = element;
  mPoolSet = context ? context->poolSet : nullptr;
  mPool = pool;
}

void CAudioProcessBase::reset()
{
  for (int32_t i = 0; i < mCompList.count(); ++i)
    mCompList[i]->delay.clear();
}

CAudioProcessPort* CAudioProcessBase::getPort(int32_t index)
{
  if (CAudioProcessPort* port = findPort(mPorts, index))
    return port;
  return mPorts.addNew(index);
}

CAudioProcessLink* CAudioProcessBase::addInputLink(int32_t port, int32_t set)
{
  // The link's counter points at this process's mLayoutChangeCounter, so each later layout change
  // on it flags this process.
  CAudioProcessLink* link = getPort(port)->links.addNew(set, &mLayoutChangeCounter);
  rebuildInputLinks();
  return link;
}

void CAudioProcessBase::rebuildInputLinks()
{
  mInputLinks.clear();
  for (int32_t i = 0; i < mPorts.count(); ++i)
    for (int32_t k = 0; k < mPorts[i].links.count(); ++k)
      mInputLinks.add(&mPorts[i].links[k]);
}

void CAudioProcessBase::rebuildForwards()
{
  mForwardList.clear();
  mForwardPorts.clear();
  for (int32_t i = 0; i < mPorts.count(); ++i)
    for (const CAudioProcessForward& f : mPorts[i].forwards) {
      mForwardList.add(f);
      mForwardPorts.add(&mPorts[i]);
    }
  noteInputWork();
}

void CAudioProcessBase::deleteInputLink(int32_t portIndex, CAudioProcessLink* link)
{
  CAudioProcessPort* port = getPort(portIndex);
  const int32_t at = port->links.indexOf(link);
  // A link not found is left alone, but the counter still rises and the list is still rebuilt.
  if (at >= 0)
    port->links.removeAt(at);
  ++mLayoutChangeCounter;
  rebuildInputLinks();
}

void CAudioProcessBase::setOutputLayout(const CAudioChannelRecord* records, uint32_t count, double rate)
{
  assert(count <= uint32_t(CAudioProcessLink::kMaxChannels));
  mOutRate = rate;
  mOutCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    mOutRecords[i] = records[i];
    mOutRecords[i].buffer = nullptr;
  }
  // A non-leaf keeps the layout without pushing it anywhere.
  if (!mLeaf)
    return; // its output links are its children's or its forwards
  for (int32_t i = 0; i < mOutputs.count(); ++i)
    mOutputTable[i]->setLayout(mOutRecords, mOutCount, mOutRate);
}

void CAudioProcessBase::linkOutput(CAudioProcessBase* dest, int32_t port, int32_t set)
{
  if (mLeaf) {
    assert(mOutputs.count() < kMaxOutputLinks);
    // The new link sits at the table slot equal to its index in mOutputs, keeping table and list
    // parallel; it gets the current layout at once.
    CAudioProcessLink* link = dest->addInputLink(port, set);
    mOutputTable[mOutputs.count()] = link;
    mOutputs.add({dest, port, set});
    link->setLayout(mOutRecords, mOutCount, mOutRate);
    return;
  }
  mOutputs.add({dest, port, set});
  // Without output children the output is carried by a forward from port 0; the set is not passed
  // on, as forwards always make set 0 links.
  if (mOutputChildren.isEmpty())
    addForward(0, dest, port);
  else
    for (CAudioProcessBase* child : mOutputChildren)
      child->linkOutput(dest, port, set);
}

void CAudioProcessBase::unlinkOutput(CAudioProcessBase* dest, int32_t port, int32_t set)
{
  int32_t at = 0;
  // Outputs are matched on the whole destination, port and set triple; no match does nothing.
  while (at < mOutputs.count() &&
         !(mOutputs[at].destination == dest && mOutputs[at].port == port && mOutputs[at].set == set))
    ++at;
  if (at == mOutputs.count())
    return;
  mOutputs.removeAt(at);
  if (mLeaf) {
    CAudioProcessLink* link = mOutputTable[at];
    // Shifts the table to stay parallel with mOutputs: outputs A, B, C with B removed at 1 leave
    // the table A, C, null.
    for (int32_t i = at; i < kMaxOutputLinks - 1; ++i)
      mOutputTable[i] = mOutputTable[i + 1];
    mOutputTable[kMaxOutputLinks - 1] = nullptr;
    dest->deleteInputLink(port, link);
  } else if (mOutputChildren.isEmpty()) {
    removeForward(0, dest, port);
  } else {
    for (CAudioProcessBase* child : mOutputChildren)
      child->unlinkOutput(dest, port, set);
  }
}

void CAudioProcessBase::pushForwardLayout(CAudioProcessPort& port)
{
  CAudioChannelRecord records[CAudioProcessPort::kMaxLanes];
  laneLayout(port, records);
  for (const CAudioProcessForward& f : port.forwards)
    f.link->setLayout(records, port.laneCount, mSampleRate);
}

void CAudioProcessBase::addForward(int32_t port, CAudioProcessBase* dest, int32_t destPort)
{
  CAudioProcessLink* link = dest->addInputLink(destPort, 0);
  CAudioProcessPort* p = getPort(port);
  p->forwards.add({dest, uint32_t(destPort), link});
  CAudioChannelRecord records[CAudioProcessPort::kMaxLanes];
  laneLayout(*p, records);
  link->setLayout(records, p->laneCount, mSampleRate);
  rebuildForwards();
}

void CAudioProcessBase::removeForward(int32_t port, CAudioProcessBase* dest, int32_t destPort)
{
  CAudioProcessPort* p = findPort(mPorts, port);
  if (!p)
    return;
  int32_t at = 0;
  while (at < p->forwards.count() &&
         !(p->forwards[at].destination == dest && p->forwards[at].destinationPort == uint32_t(destPort)))
    ++at;
  if (at == p->forwards.count())
    return;
  dest->deleteInputLink(destPort, p->forwards[at].link);
  p->forwards.removeAt(at);
  // Only a port other than 0 that is left with no links and no forwards raises this process's
  // counter.
  if (p->index != 0 && p->links.isEmpty() && p->forwards.isEmpty())
    ++mLayoutChangeCounter;
  rebuildForwards();
}

void CAudioProcessBase::addOutputChild(CAudioProcessBase* child)
{
  mOutputChildren.add(child);
  const bool only = mOutputChildren.count() == 1;
  for (int32_t i = 0; i < mOutputs.count(); ++i) {
    const COutputLink out = mOutputs[i];
    // The first child takes over from the port 0 forwards; later children only add their own
    // links.
    if (only)
      removeForward(0, out.destination, out.port);
    child->linkOutput(out.destination, out.port, out.set);
  }
}

void CAudioProcessBase::removeOutputChild(CAudioProcessBase* child)
{
  if (mOutputChildren.indexOf(child) < 0)
    return;
  for (int32_t i = 0; i < mOutputs.count(); ++i)
    child->unlinkOutput(mOutputs[i].destination, mOutputs[i].port, mOutputs[i].set);
  mOutputChildren.removeFirst(child);
  // When the last child goes, forwards from port 0 carry the outputs again.
  if (mOutputChildren.isEmpty())
    for (int32_t i = 0; i < mOutputs.count(); ++i)
      addForward(0, mOutputs[i].destination, mOutputs[i].port);
}

CAudioChannelRecord* CAudioProcessBase::findInputChannel(int32_t port, int32_t lane, uint32_t group)
{
  CAudioProcessPort* p = findPort(mPorts, port);
  if (!p)
    return nullptr;
  for (uint32_t k = 0; k < p->laneCount; ++k)
    if (p->slots[k].record.id == lane && p->slots[k].record.group == group)
      return p->laneSources[k];
  return nullptr;
}

void CAudioProcessBase::disconnect()
{
  // Each pass removes mOutputs[0], so the loop ends; on a non-leaf this also unlinks the
  // children's links before they are forgotten.
  while (!mOutputs.isEmpty())
    unlinkOutput(mOutputs[0].destination, mOutputs[0].port, mOutputs[0].set);
  mOutputChildren.clear();
  for (int32_t i = 0; i < mPorts.count(); ++i) {
    CAudioProcessPort& p = mPorts[i];
    for (const CAudioProcessForward& f : p.forwards)
      f.destination->deleteInputLink(int32_t(f.destinationPort), f.link);
    p.forwards.clear();
  }
  rebuildForwards();
}

} // namespace zan
