#pragma once
// Brings the effect's pending host notifications to the host's main thread:
// a timer on the host's run loop offered with the host's context, or else on
// our own main loop of the thread that initialised the effect. Every tick
// asks the effect to deliver; the audio thread only leaves them pending.
// Without either, an open editor delivers them at each round of its own
// loop, so that an idle editor wakes the host only at its frames, and every
// call the host makes into the controller delivers them first.
//
// Threads: everything on the host's main thread.

#include "Sources/Platform/MainLoop.h"
#include "vst3/RunLoop.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

namespace zan {

class CAudioWrapperVST3;

class CHostCallPump : public Steinberg::FObject, public Steinberg::Linux::ITimerHandler
{
public:
  ZAN_VST3_OBJECT(CHostCallPump, FObject)
  ZAN_VST3_REFCOUNT

  static constexpr Steinberg::Linux::TimerInterval kPeriodMs = 10;

  explicit CHostCallPump(CAudioWrapperVST3* owner) : mOwner(owner) {}
  ~CHostCallPump() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // The host's run loop from its context, else the calling thread's main
  // loop; false when neither ticks (delivery then waits for the thread's
  // own updates, the host's next controller call or an open editor's
  // rounds).
  bool start(Steinberg::FUnknown* hostContext);
  // Lets go of every loop; the owner is never called again.
  void stop();
  bool isTicking() const { return mRunLoop || mTimer != 0; }

  void PLUGIN_API onTimer() override;

private:
  bool useRunLoop(Steinberg::Linux::IRunLoop* loop);
  void stopTicking();
  static void onLoopTimer(void* context, uint64_t value);
  static void onLoopClosed(void* context);

  CAudioWrapperVST3* mOwner;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
  CMainLoop* mLoop = nullptr;
  CMainLoop::CTimerId mTimer = 0;
};

} // namespace zan
