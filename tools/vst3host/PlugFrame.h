#pragma once
// The test host's frame around a plug-in view. It offers a Linux run loop
// (CHostRunLoop): its own over a CMainLoop, or one that several frames
// share, as hosts that give all plug-in windows one run loop do. Every call
// on the loop's thread (the host's main thread).

#include "Sources/Platform/MainLoop.h"
#include "tools/vst3host/HostRunLoop.h"
#include "vst3/PlugView.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

#include <memory>
#include <vector>

struct _XDisplay;

namespace zan {

class CHostPlugFrame : public Steinberg::FObject, public Steinberg::IPlugFrame
{
public:
  ZAN_VST3_OBJECT(CHostPlugFrame, FObject)
  ZAN_VST3_REFCOUNT

  // A run loop of the frame's own over loop, which must outlive the frame.
  explicit CHostPlugFrame(CMainLoop& loop);
  // Hands out runLoop, which must outlive the frame and its views.
  explicit CHostPlugFrame(CHostRunLoop& runLoop);
  // Its own run loop goes with it (timers removed, handlers let go).
  ~CHostPlugFrame() override;

  // IPlugFrame, and Linux::IRunLoop as the run loop (not counted).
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

  CHostRunLoop& runLoop() { return *mRunLoop; }
  // The run loop's (CHostRunLoop::pump, runFor and counts).
  int32_t pump(int32_t timeoutMs) { return mRunLoop->pump(timeoutMs); }
  void runFor(int64_t durationNs) { mRunLoop->runFor(durationNs); }
  int32_t timerCount() const { return mRunLoop->timerCount(); }
  int32_t eventHandlerCount() const { return mRunLoop->eventHandlerCount(); }
  const std::vector<Steinberg::ViewRect>& resizeRequests() const { return mResizes; }

private:
  struct CParentWindow
  {
    Steinberg::IPlugView* view;
    _XDisplay* display;
    unsigned long window;
  };

  std::unique_ptr<CHostRunLoop> mOwnRunLoop;
  CHostRunLoop* mRunLoop;
  std::vector<Steinberg::ViewRect> mResizes;
  std::vector<CParentWindow> mParents;
  bool mRefusesResize = false;
};

} // namespace zan
