#pragma once
// The test host's Linux run loop for plug-in views: one object that any
// number of frames may hand out (all plug-in windows on one run loop), or
// one per frame. It behaves as Ardour 7's run loop does:
// - registerEventHandler refuses (kInvalidArgument) a null handler and a
//   descriptor it already watches, whoever registered it;
// - a descriptor that reports anything but input (error, hang-up) no longer
//   reaches its handler, but stays in the table until unregistered;
// - unregisterEventHandler goes by handler and drops all its descriptors;
// - queryInterface answers kNoInterface and addRef/release count nothing:
//   its owner keeps it alive beyond every frame and view that uses it.
// Timers become timers of the host's own CMainLoop, whose pending calls the
// pump runs beside the handlers. Every call on that loop's thread (the
// host's main thread). The run loop keeps a reference to each registered
// handler until it is unregistered or the run loop is destroyed.

#include "Sources/Platform/MainLoop.h"
#include "vst3/RunLoop.h"
#include "vst3/helpers/IPtr.h"

#include <memory>
#include <vector>

namespace zan {

class CHostRunLoop : public Steinberg::Linux::IRunLoop
{
public:
  // The loop must outlive the run loop. Made CMainLoop::CBinding::kApart,
  // it is the host's alone: a plug-in in the same process then runs a loop
  // of its own, driven only through the handlers it registers here.
  explicit CHostRunLoop(CMainLoop& loop);
  // Removes the timers from the loop and lets go of every handler.
  virtual ~CHostRunLoop();
  CHostRunLoop(const CHostRunLoop&) = delete;
  CHostRunLoop& operator=(const CHostRunLoop&) = delete;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  // kResultFalse for a handler that is not registered.
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  // kInvalidArgument for a period of 0 ms.
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Waits at most timeoutMs for the loop or a watched descriptor, then runs
  // the handlers of the descriptors with input and the loop's pending calls
  // and due timers. Returns how many handlers and loop calls ran.
  int32_t pump(int32_t timeoutMs);
  // Pumps until durationNs has passed on the loop's clock. With a virtual
  // clock the descriptors are polled without waiting and the loop's timers
  // run as its runFor runs them.
  void runFor(int64_t durationNs);

  CMainLoop& loop() { return mLoop; }
  int32_t timerCount() const { return int32_t(mTimers.size()); }
  // Registered descriptors, silenced ones included.
  int32_t eventHandlerCount() const { return int32_t(mEventHandlers.size()); }
  bool watches(Steinberg::Linux::FileDescriptor fd) const;

private:
  struct CTimer
  {
    Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
    CMainLoop::CTimerId id = 0;
  };
  struct CEventHandler
  {
    Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
    Steinberg::Linux::FileDescriptor fd;
    bool silenced = false; // reported an error or hang-up
  };

  static void onLoopTimer(void* context, uint64_t value);
  CEventHandler* find(Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd);

  CMainLoop& mLoop;
  std::vector<std::unique_ptr<CTimer>> mTimers; // a timer's address is its loop context
  std::vector<CEventHandler> mEventHandlers;
};

} // namespace zan
