#include "Sources/Audio/Processes/ModNode.h"

#include <new>

namespace zan {

void passLaneBuffers(CAudioProcessBase& process, const int32_t* feed, uint32_t count)
{
  CAudioProcessPort& in = *process.getPort(0);
  for (uint32_t k = 0; k < count; ++k) {
    const CAudioChannelRecord* source = in.laneSources[feed[k]];
    process.setOutputBuffer(k, source ? source->buffer : nullptr, false);
  }
  process.publishOutputs();
}

void CModNode::prepare()
{
  if (!isLayoutChanged())
    return;
  CAudioProcessPort& in = *getPort(0);
  CAudioChannelRecord channels[CAudioProcessPort::kMaxLanes];
  mCount = in.laneCount;
  for (uint32_t k = 0; k < mCount; ++k) {
    const CAudioChannelRecord& slot = in.slots[k].record;
    channels[k].id = slot.lane();
    channels[k].group = slot.group;
    channels[k].latency = slot.latency;
    mFeed[k] = int32_t(k);
  }
  setOutputLayout(channels, mCount, getSampleRate());
}

void CModNode::process()
{
  if (!collectInputs())
    return;
  passLaneBuffers(*this, mFeed, mCount);
  releaseInputs();
}

CObject* CModNodeDef::createObject()
{
  return createInPool<CModNodeDef>();
}

CAudioProcessBase* CModNodeDef::newProcess()
{
  return new (std::nothrow) CModNode;
}

CObject* CModAbsBiasDef::createObject()
{
  return createInPool<CModAbsBiasDef>();
}

CAudioProcessBase* CModAbsBiasDef::newProcess()
{
  return new (std::nothrow) CModNode;
}

CObject* CModSatThrustDef::createObject()
{
  return createInPool<CModSatThrustDef>();
}

CAudioProcessBase* CModSatThrustDef::newProcess()
{
  return new (std::nothrow) CModNode;
}

} // namespace zan
