#pragma once
// How many framework locks the calling thread holds: the recursive mutexes
// taken through CMutexGuard, the parameter and registry mutexes, the update
// notifier's stripes and the spin locks count themselves here, so code that
// must never run under one of them (a call into the host) can tell, and
// tests can check it.

#include <cstdint>

namespace zan {

class CHeldLocks
{
public:
  static void taken() { ++sCount; }
  static void released() { --sCount; }
  static int32_t count() { return sCount; }

private:
  static inline thread_local int32_t sCount = 0;
};

} // namespace zan
