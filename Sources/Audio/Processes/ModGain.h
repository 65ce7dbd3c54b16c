#pragma once
// "audio:modGain": gain, mute and phase inversion per channel. A factor within
// two units in the last place of 1 passes the input buffer on; mute writes
// denormal-guard noise, never zeros.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Core/Runtime/MokHash.h"

namespace zan {

class CModGainModule : public CAudioModule
{
public:
  void init() override;
  void prepare() override;
  void process() override;
  void bindParams() override;

  bool isMuted() const { return mMuted; }
  bool isActive() const { return mActive; }
  double factor() const { return mFactor; }

  // Whether factor differs from 1 by more than the pass-through tolerance.
  static bool scales(double factor);

private:
  const CAudioParamStorage* mGain = nullptr;
  const CAudioParamStorage* mMute = nullptr;
  const CAudioParamStorage* mPhaseInvert = nullptr;
  uint8_t mGainChanged = 0;
  uint8_t mMuteChanged = 0;
  uint8_t mPhaseInvertChanged = 0;
  uint8_t mMuted = 0;
  uint8_t mActive = 0;
  double mFactor = 1.0;
  CMokHash mNoise = {};
};

class CModGain : public CAudioProcessTerminal<CModGainModule>
{
};

class CModGainDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
