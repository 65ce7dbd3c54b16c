#pragma once
// "audio:modNode": a pass-through junction; every lane of port 0 leaves with
// its id, group and latency, the input's buffer handed on. Also the process
// of "audio:modAbsBias" and "audio:modSatThrust", whose processing nothing
// defines: they pass their input through unchanged.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"

namespace zan {

// One block of a process that routes lanes: output channel k takes the
// buffer of port 0's lane slot feed[k], one more reference per output link.
void passLaneBuffers(CAudioProcessBase& process, const int32_t* feed, uint32_t count);

class CModNode : public CAudioProcessBase
{
public:
  void prepare() override;
  void process() override;

private:
  int32_t mFeed[CAudioProcessPort::kMaxLanes] = {};
  uint32_t mCount = 0;
};

class CModNodeDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

class CModAbsBiasDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

class CModSatThrustDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
