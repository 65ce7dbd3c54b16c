#include "tools/vst3host/HostRunLoop.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

using namespace Steinberg;

namespace zan {

CHostRunLoop::CHostRunLoop(CMainLoop& loop) : mLoop(loop) {}

CHostRunLoop::~CHostRunLoop()
{
  for (const std::unique_ptr<CTimer>& timer : mTimers)
    mLoop.removeTimer(timer->id);
}

tresult PLUGIN_API CHostRunLoop::queryInterface(const TUID, void** object)
{
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  *object = nullptr;
  return kNoInterface;
}

bool CHostRunLoop::watches(Linux::FileDescriptor fd) const
{
  return std::any_of(mEventHandlers.begin(), mEventHandlers.end(), [fd](const CEventHandler& e) { return e.fd == fd; });
}

tresult PLUGIN_API CHostRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  ZAN_CHECK_RETURN(fd >= 0, kInvalidArgument);
  if (!handler || watches(fd))
    return kInvalidArgument;
  mEventHandlers.push_back({IPtr<Linux::IEventHandler>(handler), fd});
  return kResultTrue;
}

tresult PLUGIN_API CHostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  // Released after the list is consistent: the last reference may go.
  std::vector<CEventHandler> gone;
  for (auto it = mEventHandlers.begin(); it != mEventHandlers.end();) {
    if (it->handler.get() == handler) {
      gone.push_back(std::move(*it));
      it = mEventHandlers.erase(it);
    } else {
      ++it;
    }
  }
  return gone.empty() ? kResultFalse : kResultTrue;
}

tresult PLUGIN_API CHostRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(milliseconds > 0, kInvalidArgument);
  auto timer = std::make_unique<CTimer>();
  timer->handler.reset(handler);
  const int64_t periodNs = int64_t(std::min<uint64>(milliseconds, uint64(CMainLoop::kMaxTimerNs / 1000000))) * 1000000;
  if (mLoop.addTimer(timer->id, &CHostRunLoop::onLoopTimer, timer.get(), 0, periodNs, periodNs) != 0)
    return kInternalError;
  mTimers.push_back(std::move(timer));
  return kResultTrue;
}

tresult PLUGIN_API CHostRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  ZAN_CHECK_RETURN(handler != nullptr, kInvalidArgument);
  bool found = false;
  // Released after the list is consistent: the last reference may go, and
  // the handler's destructor may call back into the run loop.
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

void CHostRunLoop::onLoopTimer(void* context, uint64_t)
{
  // The handler may unregister itself and so free its entry: keep it alive
  // for the call.
  IPtr<Linux::ITimerHandler> handler = static_cast<CTimer*>(context)->handler;
  handler->onTimer();
}

CHostRunLoop::CEventHandler* CHostRunLoop::find(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  for (CEventHandler& e : mEventHandlers)
    if (e.handler.get() == handler && e.fd == fd)
      return &e;
  return nullptr;
}

int32_t CHostRunLoop::pump(int32_t timeoutMs)
{
  std::vector<pollfd> fds;
  // What the poll covers; a handler may register or unregister others.
  std::vector<CEventHandler> polled;
  fds.push_back({mLoop.getFd(), POLLIN, 0});
  for (const CEventHandler& e : mEventHandlers)
    if (!e.silenced) {
      fds.push_back({e.fd, POLLIN, 0});
      polled.push_back(e);
    }
  int ready;
  do
    ready = poll(fds.data(), fds.size(), timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return 0;
  int32_t ran = 0;
  for (size_t i = 0; i < polled.size(); ++i) {
    const short events = fds[i + 1].revents;
    if (events == 0)
      continue;
    // Unregistered by a handler that ran before it: not called.
    CEventHandler* entry = find(polled[i].handler.get(), polled[i].fd);
    if (!entry || entry->silenced)
      continue;
    if (events != POLLIN) {
      entry->silenced = true;
      continue;
    }
    polled[i].handler->onFDIsSet(polled[i].fd);
    ++ran;
  }
  if (fds[0].revents & POLLIN)
    ran += mLoop.runPending();
  return ran;
}

void CHostRunLoop::runFor(int64_t durationNs)
{
  if (mLoop.clock().isVirtual()) {
    pump(0);
    mLoop.runFor(durationNs);
    pump(0);
    return;
  }
  const int64_t end = mLoop.clock().nowNs() + durationNs;
  for (int64_t now = mLoop.clock().nowNs(); now < end; now = mLoop.clock().nowNs()) {
    const int64_t leftMs = (end - now + 999999) / 1000000;
    pump(int32_t(std::min<int64_t>(leftMs, 100)));
  }
}

} // namespace zan
