#pragma once
// A private Xvfb, a "host" connection that owns the parent windows, our
// window system on the process's connection, a main loop, and a pump that
// drives both as a host's run loop would (X descriptor, loop descriptor,
// then what Xlib queued) until a condition holds.

// gtest before Xlib, which defines None and Bool as macros.
#include <gtest/gtest.h>

#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/Platform/X11/X11Windows.h"
#include "tests/platform/x11/XvfbLauncher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <vector>

namespace zantest {

struct RecordingSink : zan::CWindowEventSink
{
  std::vector<zan::CWindowEvent> events;
  std::function<void(const zan::CWindowEvent&)> onEvent;
  void windowEvent(const zan::CWindowEvent& event) override
  {
    events.push_back(event);
    if (onEvent)
      onEvent(event);
  }
  int count(const char* name) const
  {
    int n = 0;
    for (const auto& e : events)
      n += e.name == name ? 1 : 0;
    return n;
  }
  const zan::CWindowEvent* last(const char* name) const
  {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name)
        return &*it;
    return nullptr;
  }
};

inline int64_t intParam(const zan::CWindowEvent& e, const char* name)
{
  const zan::CWindowEventParam* p = e.find(name);
  return p != nullptr ? p->intValue : -999;
}

inline double doubleParam(const zan::CWindowEvent& e, const char* name)
{
  const zan::CWindowEventParam* p = e.find(name);
  return p != nullptr ? p->doubleValue : -999.0;
}

// A mapped top-level window of the host connection at (100, 50), listed
// for closeHost.
inline Window makeHostWindow(Display* host, std::vector<Window>& list, unsigned width, unsigned height)
{
  const Window w = XCreateSimpleWindow(host, DefaultRootWindow(host), 100, 50, width, height, 0, 0, 0x202020);
  XMapWindow(host, w);
  XSync(host, False);
  list.push_back(w);
  return w;
}

// Destroys the listed windows (children were listed after their parents)
// and closes the host connection.
inline void closeHost(Display*& host, std::vector<Window>& list)
{
  if (host == nullptr)
    return;
  // A test that stopped between a fake press and its release leaves the
  // button down on the server, and the next test's press would be lost.
  Window rootReturn = 0, childReturn = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (XQueryPointer(host, DefaultRootWindow(host), &rootReturn, &childReturn, &rootX, &rootY, &x, &y, &mask))
    for (unsigned button = 1; button <= 5; ++button)
      if (mask & (Button1Mask << (button - 1)))
        XTestFakeButtonEvent(host, button, False, CurrentTime);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    XDestroyWindow(host, *it);
  list.clear();
  XCloseDisplay(host);
  host = nullptr;
}

class X11Fixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(sharedXvfb().start()) << "Xvfb did not start";
    host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    windows.reset(new zan::CX11Windows);
    ASSERT_TRUE(windows->isOpen());
  }

  void TearDown() override
  {
    windows.reset();
    closeHost(host, hostWindows);
  }

  // A mapped top-level of the host at (100, 50).
  Window makeParent(unsigned width = 400, unsigned height = 300) { return makeHostWindow(host, hostWindows, width, height); }

  // Runs the X descriptor and the loop until done() or about 10 s.
  bool pump(const std::function<bool()>& done, int timeoutMs = 10000)
  {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      windows->afterRound();
      if (done())
        return true;
      pollfd fds[2] = {{windows->fd(), POLLIN, 0}, {loop.getFd(), POLLIN, 0}};
      poll(fds, 2, 10);
      windows->onReadable();
      loop.runPending();
      windows->afterRound();
      if (done())
        return true;
    }
    return false;
  }

  zan::CMainLoop loop;
  Display* host = nullptr;
  std::vector<Window> hostWindows;
  std::unique_ptr<zan::CX11Windows> windows;
};

} // namespace zantest
