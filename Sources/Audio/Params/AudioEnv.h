#pragma once
// "audio:audio-env": the audio-side state an instance's wrapper, parameter
// collector, visualisation collector and output stage share. Its users read
// and write the fields directly: everything but the latency only under
// `lock`, held for a few instructions and never while waiting for anything
// else. The same lock guards the collector's audio change queue. The
// latency belongs to the audio thread.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdint>

namespace zan {

// Marks the calling thread, for the scope, as running an instance's audio
// callback: code that may run there and on other threads takes what it
// needs from memory reserved for the audio thread.
class CAudioThreadScope
{
public:
  CAudioThreadScope();
  ~CAudioThreadScope();
  CAudioThreadScope(const CAudioThreadScope&) = delete;
  CAudioThreadScope& operator=(const CAudioThreadScope&) = delete;

  static bool active();

private:
  bool mPrevious;
};

class CAudioEnv : public CObject
{
public:
  static CObject* createObject();

  CUnfairLock lock{"audio environment spin lock"};
  // Set while the host processes: queued changes then stay one by one, in
  // order; while it is clear they merge.
  bool processingActive = false;
  double sampleRate = 44100.0;
  // Samples; written by the output stage, audio thread only.
  uint32_t latency = 0;
  // Seconds processed: each sub-block adds its length, each reset of
  // processing one sample.
  double processedTime = 0.0;
  // Processed time plus the sub-block's offset, for the visualisation data.
  double positionTime = 0.0;
  // Frames per second of the visualisation: in effect for the block, and
  // last asked for by a user interface (copied over per sub-block).
  double vizRate = 30.0;
  double requestedVizRate = 30.0;
};

} // namespace zan
