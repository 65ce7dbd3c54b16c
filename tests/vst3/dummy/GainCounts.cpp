// The gain module's counts of its own objects and entry points; a test that
// watches the module sees them mirrored into its ZanGainWatch.

#include "tests/vst3/dummy/GainEffect.h"
#include "tests/vst3/dummy/GainWatch.h"

namespace zantest {

namespace {

ZanGainWatch gCounts;
ZanGainWatch* gWatch = nullptr;

void publish()
{
  if (gWatch)
    *gWatch = gCounts;
}

} // namespace

void gainObjectMade()
{
  ++gCounts.liveObjects;
  publish();
}

void gainObjectGone()
{
  --gCounts.liveObjects;
  publish();
}

void gainInitializeCalled()
{
  ++gCounts.initializeCalls;
  publish();
}

void gainTerminateCalled()
{
  ++gCounts.terminateCalls;
  publish();
}

void gainModuleEntered()
{
  ++gCounts.moduleEntries;
  publish();
}

void gainModuleExited(bool factoryAlive)
{
  ++gCounts.moduleExits;
  gCounts.liveAtExit = gCounts.liveObjects;
  gCounts.factoryAtExit = factoryAlive ? 1 : 0;
  publish();
}

void setGainWatch(ZanGainWatch* watch)
{
  gWatch = watch;
  publish();
}

} // namespace zantest
