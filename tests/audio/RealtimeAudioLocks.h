#pragma once
// The locks the audio thread may take, each with the rule that gives it to
// the audio thread; any other lock a probe saw there is a fault.

#include "tests/audio/RealtimeProbe.h"

#include <cstring>

namespace zantest {

struct AudioThreadLock
{
  const char* name; // the framework's name of the lock
  const char* why;
};

inline const AudioThreadLock kAudioThreadLocks[] = {
    {"parameter mutex", "host automation sets a parameter under the parameter's own lock, as every change is made"},
    {"collector update spin lock",
     "a parameter lock counts itself in the collector's update counters, and a change made on the audio "
     "thread posts its host notification, under the collector's spin lock"},
    {"collector notifier mutex",
     "a change tells the parameter's listeners (the host parameters, the interface base) on the changing "
     "thread, inside the parameter's lock, under the collector's notifier mutex"},
    {"audio environment spin lock",
     "each sub-block takes the queued parameter changes and the visualisation request under the "
     "environment's spin lock"},
    {"process seed spin lock",
     "a module that starts its noise generator (the one a crossfade brings in) draws its seed from the "
     "process-wide counter under the counter's spin lock"},
};

inline const AudioThreadLock* findAudioThreadLock(const char* name)
{
  if (name)
    for (const AudioThreadLock& lock : kAudioThreadLocks)
      if (std::strcmp(lock.name, name) == 0)
        return &lock;
  return nullptr;
}

// Every lock the probe saw is one of the list; what names the case.
inline void expectOnlyAudioThreadLocks(const RealtimeViolations& v, const char* what)
{
  for (int i = 0; i < v.lockCount; ++i) {
    const RealtimeLock& lock = v.locks[i];
    EXPECT_NE(findAudioThreadLock(lock.name), nullptr)
        << what << ": the audio thread took the " << (lock.name ? lock.name : "unnamed lock") << " at "
        << lock.address << " " << lock.times << " times";
  }
  EXPECT_EQ(v.locksUnlisted, 0) << what << ": more locks than the probe lists";
}

} // namespace zantest
