#include "tools/vst3host/PlugFrame.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

// Xlib last: its macros clash with ordinary names.
#include <X11/Xlib.h>

using namespace Steinberg;

namespace zan {

CHostPlugFrame::CHostPlugFrame(CMainLoop& loop) : mLoop(loop) {}

CHostPlugFrame::~CHostPlugFrame()
{
  for (const std::unique_ptr<CTimer>& timer : mTimers)
    mLoop.removeTimer(timer->id);
}

tresult PLUGIN_API CHostPlugFrame::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPlugFrame>(this, iid, object) || queryFace<Linux::IRunLoop>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CHostPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  ZAN_CHECK_RETURN(view != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(newSize != nullptr, kInvalidArgument);
  mResizes.push_back(*newSize);
  if (mRefusesResize)
    return kResultFalse;
  for (const CParentWindow& parent : mParents)
    if (parent.view == view && newSize->right > newSize->left && newSize->bottom > newSize->top) {
      XResizeWindow(parent.display, parent.window, unsigned(newSize->right - newSize->left),
                    unsigned(newSize->bottom - newSize->top));
      XSync(parent.display, False);
    }
  return view->onSize(newSize);
}

void CHostPlugFrame::setParentWindow(IPlugView* view, _XDisplay* display, unsigned long window)
{
  mParents.erase(std::remove_if(mParents.begin(), mParents.end(),
                                [view](const CParentWindow& p) { return p.view == view; }),
                 mParents.end());
  if (display)
    mParents.push_back({view, display, window});
}

tresult PLUGIN_API CHostPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(fd >= 0, kInvalidArgument);
  mEventHandlers.push_back({IPtr<Linux::IEventHandler>(handler), fd});
  return kResultTrue;
}

tresult PLUGIN_API CHostPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  const auto last = std::remove_if(mEventHandlers.begin(), mEventHandlers.end(),
                                   [handler](const CEventHandler& e) { return e.handler.get() == handler; });
  if (last == mEventHandlers.end())
    return kResultFalse;
  mEventHandlers.erase(last, mEventHandlers.end());
  return kResultTrue;
}

tresult PLUGIN_API CHostPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(milliseconds > 0, kInvalidArgument);
  auto timer = std::make_unique<CTimer>();
  timer->handler.reset(handler);
  const int64_t periodNs = int64_t(std::min<uint64>(milliseconds, uint64(CMainLoop::kMaxTimerNs / 1000000))) * 1000000;
  if (mLoop.addTimer(timer->id, &CHostPlugFrame::onLoopTimer, timer.get(), 0, periodNs, periodNs) != 0)
    return kInternalError;
  mTimers.push_back(std::move(timer));
  return kResultTrue;
}

tresult PLUGIN_API CHostPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  bool found = false;
  // Released after the list is consistent: the last reference may go, and
  // the handler's destructor may call back into the frame.
  std::vector<std::unique_ptr<CTimer>> gone;
  for (auto it = mTimers.begin(); it != mTimers.end();) {
    if ((*it)->handler.get() == handler) {
      mLoop.removeTimer((*it)->id);
      gone.push_back(std::move(*it));
      it = mTimers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kResultTrue : kResultFalse;
}

void CHostPlugFrame::onLoopTimer(void* context, uint64_t)
{
  // The handler may unregister itself and so free its entry: keep it alive
  // for the call.
  IPtr<Linux::ITimerHandler> handler = static_cast<CTimer*>(context)->handler;
  handler->onTimer();
}

int32_t CHostPlugFrame::dispatch(int32_t timeoutMs)
{
  std::vector<pollfd> fds;
  fds.push_back({mLoop.getFd(), POLLIN, 0});
  for (const CEventHandler& e : mEventHandlers)
    fds.push_back({e.fd, POLLIN, 0});
  int ready;
  do
    ready = poll(fds.data(), fds.size(), timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return 0;
  // A handler may register or unregister others: run from a snapshot.
  const std::vector<CEventHandler> handlers = mEventHandlers;
  int32_t ran = 0;
  for (size_t i = 0; i < handlers.size(); ++i) {
    if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
      handlers[i].handler->onFDIsSet(handlers[i].fd);
      ++ran;
    }
  }
  if (fds[0].revents & POLLIN)
    ran += mLoop.runPending();
  return ran;
}

int32_t CHostPlugFrame::pump(int32_t timeoutMs)
{
  return dispatch(timeoutMs);
}

void CHostPlugFrame::runFor(int64_t durationNs)
{
  if (mLoop.clock().isVirtual()) {
    dispatch(0);
    mLoop.runFor(durationNs);
    dispatch(0);
    return;
  }
  const int64_t end = mLoop.clock().nowNs() + durationNs;
  for (int64_t now = mLoop.clock().nowNs(); now < end; now = mLoop.clock().nowNs()) {
    const int64_t leftMs = (end - now + 999999) / 1000000;
    dispatch(int32_t(std::min<int64_t>(leftMs, 100)));
  }
}

} // namespace zan
