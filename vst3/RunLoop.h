#pragma once
// The host's run loop on Linux, offered by its IPlugFrame: the plug-in's
// timers and file-descriptor handlers run on the host's main thread.

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64; // milliseconds

// The plug-in's side: called on the host's main thread.
class IEventHandler : public FUnknown
{
public:
  virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

// The plug-in's side: called on the host's main thread.
class ITimerHandler : public FUnknown
{
public:
  virtual void PLUGIN_API onTimer() = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// The host's side. Host main thread.
class IRunLoop : public FUnknown
{
public:
  virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Linux
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
