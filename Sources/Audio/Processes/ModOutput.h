#pragma once
// "audio:modOutput": the plug-in's output stage. It computes nothing (the
// wrapper collects and reads its port 0 itself); each layout change, which a
// change of the input latency is too, sets the audio environment's latency.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"

namespace zan {

class CModOutput : public CAudioProcessBase
{
public:
  void prepare() override;

  // The host's output format and channel count, copied in by the wrapper
  // per host block; the wrapper's output copy reads them.
  bool outputIs64 = false;
  bool outputInterleaved = false;
  uint32_t outputChannelCount = 0;
};

class CModOutputDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
