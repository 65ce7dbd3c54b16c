#pragma once
// The test host's frame around a plug-in view, offering the Linux run loop
// over a CMainLoop: plug-in timers become loop timers, and registered file
// descriptors are watched beside the loop's own when the host pumps it.
// Every call on the loop's thread (the host's main thread). The frame keeps
// a reference to each registered handler until it is unregistered or the
// frame is destroyed.

#include "Sources/Platform/MainLoop.h"
#include "vst3/PlugView.h"
#include "vst3/RunLoop.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

#include <memory>
#include <vector>

struct _XDisplay;

namespace zan {

class CHostPlugFrame : public Steinberg::FObject, public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
  ZAN_VST3_OBJECT(CHostPlugFrame, FObject)
  ZAN_VST3_REFCOUNT

  // The loop must outlive the frame.
  explicit CHostPlugFrame(CMainLoop& loop);
  // Removes the timers from the loop and lets go of every handler.
  ~CHostPlugFrame() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // Records the size. Refusing: kResultFalse and nothing else. Otherwise,
  // as Ardour does, the view's host window (setParentWindow) takes the new
  // size, then the view's onSize runs inside this call and its answer is
  // the answer.
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  // The X window view is attached to, on display (Xlib's Display); a null
  // display forgets the view's window.
  void setParentWindow(Steinberg::IPlugView* view, _XDisplay* display, unsigned long window);
  // A host that cannot resize its plug-in windows.
  void setRefusesResize(bool refuses) { mRefusesResize = refuses; }

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  // kResultFalse for a handler that is not registered.
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  // kInvalidArgument for a period of 0 ms.
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Waits at most timeoutMs for the loop or a registered descriptor, then
  // runs the handlers of the readable descriptors and the loop's pending
  // calls and due timers. Returns how many handlers and loop calls ran.
  int32_t pump(int32_t timeoutMs);
  // Pumps until durationNs has passed on the loop's clock. With a virtual
  // clock the descriptors are polled without waiting and the loop's timers
  // run as its runFor runs them.
  void runFor(int64_t durationNs);

  int32_t timerCount() const { return int32_t(mTimers.size()); }
  int32_t eventHandlerCount() const { return int32_t(mEventHandlers.size()); }
  const std::vector<Steinberg::ViewRect>& resizeRequests() const { return mResizes; }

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
  };

  static void onLoopTimer(void* context, uint64_t value);
  // Runs the handlers of the descriptors readable within timeoutMs and,
  // when the loop's descriptor is readable, the loop's pending work.
  int32_t dispatch(int32_t timeoutMs);

  struct CParentWindow
  {
    Steinberg::IPlugView* view;
    _XDisplay* display;
    unsigned long window;
  };

  CMainLoop& mLoop;
  std::vector<std::unique_ptr<CTimer>> mTimers; // a timer's address is its loop context
  std::vector<CEventHandler> mEventHandlers;
  std::vector<Steinberg::ViewRect> mResizes;
  std::vector<CParentWindow> mParents;
  bool mRefusesResize = false;
};

} // namespace zan
