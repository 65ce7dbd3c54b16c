/*
 * Hands the lanes of port 0 on to output channels by buffer, with no copying. prepare rebuilds the
 * output layout and the lane-to-channel table mFeed only when the layout changed or the swap
 * parameter is bound. process then passes each lane's buffer to the channel that mFeed names.
 */
#include "Sources/Audio/Processes/ModDualMono.h"

#include "Sources/Audio/Processes/ModNode.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <new>
#include <utility>

namespace zan {

void CModDualMono::bindParams()
{
  bindParam(0, &mSwap, &mSwapMask);
}

void CModDualMono::prepare()
{
  if (!isLayoutChanged() && mSwapMask == 0)
    return;
  CAudioProcessPort& in = *getPort(0);
  CAudioChannelRecord channels[CAudioProcessPort::kMaxLanes];
  const uint32_t latency = uint32_t(getInputLatency());
  mCount = in.laneCount;
  for (uint32_t k = 0; k < mCount; ++k) {
    channels[k] = {in.slots[k].record.lane(), 0, latency, nullptr};
    mFeed[k] = int32_t(k);
  }
  // The wrapper numbers host channels from 0, so a mono input is lane 0.
  if (mCount == 1) {
    channels[1] = {1, 0, latency, nullptr};
    mFeed[1] = 0;
    mCount = 2;
  }
  setOutputLayout(channels, mCount, getSampleRate());
  // The swap value is rounded half away from zero, so 0.4 keeps the order, while 0.5 or more swaps
  // the feeds of channels 0 and 1.
  if (mSwapMask != 0 && mCount >= 2 && roundHalfAway(paramValue(mSwap, getGroup(), getElement())) != 0.0)
    std::swap(mFeed[0], mFeed[1]);
}

void CModDualMono::process()
{
  if (!collectInputs())
    return;
  passLaneBuffers(*this, mFeed, mCount);
  releaseInputs();
}

CObject* CModDualMonoDef::createObject()
{
  return createInPool<CModDualMonoDef>();
}

CAudioProcessBase* CModDualMonoDef::newProcess()
{
  return new (std::nothrow) CModDualMono;
}

} // namespace zan
