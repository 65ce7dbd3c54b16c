#pragma once
// "audio:modBypass": per channel the main input, the dry signal reaching input
// port 1, or silence (denormal-guard noise), as "enable" and the solo state of
// the parameter groups decide.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Core/Runtime/MokHash.h"

namespace zan {

class CModBypassModule : public CAudioModule
{
public:
  void init() override;
  void prepare() override;
  void process() override;
  void bindParams() override;

  bool passesMain() const { return mMain; }
  bool isSilent() const { return mSilent; }
  const CAudioChannelRecord* drySource(uint32_t c) const { return mDry[c]; }

private:
  const CAudioParamStorage* mEnable = nullptr;
  const CAudioParamStorage* mGroupSolo = nullptr;
  uint8_t mEnableChanged = 0;
  uint8_t mGroupSoloChanged = 0;
  uint8_t mMain = 1;
  uint8_t mSilent = 0;
  CAudioChannelRecord* mDry[kMaxChannels] = {};
  CMokHash mNoise = {};
};

class CModBypass : public CAudioProcessTerminal<CModBypassModule>
{
};

class CModBypassDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
