#pragma once
// "audio:modDualMono": the first process of the main graph. Maps the lanes of
// port 0 to output channels, doubles a single (mono) lane into channels 0
// and 1, and with "lr-swap" feeds channel 0 from the second lane and channel 1
// from the first. Buffers are handed on, never copied.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"

namespace zan {

class CModDualMono : public CAudioProcessBase
{
public:
  void bindParams() override;
  void prepare() override;
  void process() override;

  // The lane slot feeding output channel k.
  int32_t feedOf(uint32_t k) const { return mFeed[k]; }

private:
  const CAudioParamStorage* mSwap = nullptr;
  uint32_t mSwapMask = 0;
  int32_t mFeed[CAudioProcessPort::kMaxLanes] = {};
  uint32_t mCount = 0;
};

class CModDualMonoDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
