#pragma once
// What the gain module tells a test that watches it: the module exports
// zanGainWatch(watch), and from then on keeps *watch up to date until it is
// unloaded (or until zanGainWatch(nullptr)).

#include <cstdint>

struct ZanGainWatch
{
  int32_t moduleEntries = 0;
  int32_t moduleExits = 0;
  int32_t liveObjects = 0;     // effects and views not yet destroyed
  int32_t liveAtExit = -1;     // liveObjects when ModuleExit ran
  int32_t factoryAtExit = -1;  // 1 when the factory was still alive then
  int32_t initializeCalls = 0;
  int32_t terminateCalls = 0;
};

using ZanGainWatchFunction = void (*)(ZanGainWatch* watch);
