// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "Sources/Platform/X11/X11Clipboard.h"
#include "Sources/Platform/X11/X11Display.h"
#include "tests/platform/x11/X11TestUtil.h"

#include <X11/extensions/XRes.h>

#include <dirent.h>
#include <string>

namespace {

// Counts the entries of /proc/self/fd, including "." and ".." and the directory's own descriptor,
// so only differences between two counts mean anything.
int openDescriptors()
{
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir != nullptr && readdir(dir) != nullptr)
    ++n;
  if (dir != nullptr)
    closedir(dir);
  return n;
}

// Every resource the server holds for the client that owns xid.
int serverResources(Display* d, XID xid)
{
  int types = 0;
  XResType* counts = nullptr;
  // Any XID the client created identifies it to the X-Resource extension; -1 marks a failed query.
  if (!XResQueryClientResources(d, xid, &types, &counts))
    return -1;
  int total = 0;
  for (int i = 0; i < types; ++i)
    total += int(counts[i].count);
  XFree(counts);
  return total;
}

// One editor's life: a view under the parent, a frame shown, input read, gone.
void cycle(zan::CX11Windows& windows, Window parent, zantest::RecordingSink& sink)
{
  zan::CNativeSurface* view = windows.createContentView(parent, {0, 0, 160, 90}, &sink);
  ASSERT_NE(view, nullptr);
  std::vector<uint8_t> pixels(160 * 90 * 4, 0x80);
  // A full-size present, so each cycle draws once through the presenter.
  view->presenter().present({pixels.data(), 160 * 4, 160, 90}, {0, 0, 160, 90}, {0, 0, 160, 90});
  // Reads pending events, so whatever the view's creation and drawing brought is processed before
  // it goes.
  windows.onReadable();
  windows.destroySurface(view);
}

class X11Lifecycle : public zantest::X11Fixture
{
};

TEST_F(X11Lifecycle, HundredCyclesLeaveNoServerResourceOrDescriptor)
{
  const Window parent = makeParent();
  zantest::RecordingSink sink;
  // While the connection stays open: the server's count of our resources.
  const XID ours = windows->clipboard().window();
  // One cycle runs before the count, so anything made once on first use is already in the
  // baseline.
  ASSERT_NO_FATAL_FAILURE(cycle(*windows, parent, sink));
  const int before = serverResources(host, ours);
  ASSERT_GT(before, 0);
  for (int i = 0; i < 100; ++i)
    ASSERT_NO_FATAL_FAILURE(cycle(*windows, parent, sink));
  EXPECT_EQ(serverResources(host, ours), before);

  // Opening and closing the connection each time.
  windows.reset();
  EXPECT_EQ(zan::CX11Display::holders(), 0);
  const int descriptors = openDescriptors();
  for (int i = 0; i < 100; ++i) {
    // As the only holder, each w opens a fresh connection and closes it when it goes out of scope,
    // so 100 rounds would show any leaked descriptor.
    zan::CX11Windows w;
    ASSERT_TRUE(w.isOpen());
    ASSERT_NO_FATAL_FAILURE(cycle(w, parent, sink));
  }
  EXPECT_EQ(openDescriptors(), descriptors);
  EXPECT_EQ(zan::CX11Display::holders(), 0);
  EXPECT_EQ(sink.count("close-window"), 0);
}

TEST_F(X11Lifecycle, OneConnectionFromFirstHolderToLast)
{
  Display* first = windows->display();
  {
    zan::CX11Windows second;
    // A second holder shares the first one's Display instead of opening another.
    EXPECT_EQ(second.display(), first);
    EXPECT_EQ(zan::CX11Display::holders(), 2);
  }
  EXPECT_EQ(zan::CX11Display::holders(), 1);
  EXPECT_TRUE(windows->isOpen());
}

TEST_F(X11Lifecycle, TrappedErrorsAreCaughtAndTheOldHandlerComesBack)
{
  static int sHostErrors = 0;
  auto hostHandler = [](Display*, XErrorEvent*) {
    ++sHostErrors;
    return 0;
  };
  // The handler is process-wide, so the trap below must swap it only for its own connection and
  // put this one back.
  XErrorHandler before = XSetErrorHandler(hostHandler);
  {
    zan::CX11Trap trap(windows->display());
    // No window has this id here, so the request fails with BadWindow.
    XMapWindow(windows->display(), 0x3FFFFFF);
    EXPECT_TRUE(trap.failed());
    EXPECT_EQ(trap.errorCode(), BadWindow);
    // The host's own connection still reaches the host's handler meanwhile.
    XMapWindow(host, 0x3FFFFFF);
    XSync(host, False);
    EXPECT_EQ(sHostErrors, 1);
  }
  // XSetErrorHandler returns the handler it replaces, which proves the trap restored the host's
  // handler.
  EXPECT_EQ(XSetErrorHandler(before), hostHandler);
  EXPECT_EQ(sHostErrors, 1);
}

// A scope whose last request waited for its reply knows its errors already:
// neither the check nor the end of the scope asks the server again.
TEST_F(X11Lifecycle, ARequestWithAReplyIsCheckedWithoutAnotherRoundTrip)
{
  Display* d = windows->display();
  const Window missing = 0x3FFFFFF;
  for (const Window w : {DefaultRootWindow(d), missing}) {
    // NextRequest is the serial of the next request, so the difference after the scope counts
    // every request sent in it.
    const unsigned long first = NextRequest(d);
    {
      zan::CX11Trap trap(d);
      int x = 0, y = 0;
      Window child = 0;
      // XTranslateCoordinates waits for a reply, so any error has already arrived when it returns.
      const bool translated = XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
      EXPECT_EQ(translated, w != missing);
      EXPECT_EQ(trap.failedAfterReply(), w == missing);
      EXPECT_EQ(trap.errorCode(), w == missing ? BadWindow : 0);
    }
    EXPECT_EQ(NextRequest(d) - first, 1u) << "a sync followed the request";
  }
}

TEST(X11LostServer, ABrokenConnectionIsMarkedDeadInsteadOfExiting)
{
  // Kept so DISPLAY can be put back once the private server has gone.
  const std::string shared = zantest::sharedXvfb().display();
  zantest::CXvfb own;
  ASSERT_TRUE(own.start());
  {
    zan::CX11Windows windows;
    ASSERT_TRUE(windows.isOpen());
    zantest::RecordingSink sink;
    zan::CNativeSurface* popup = windows.createWindow(zan::CNativeWindowKind::kPopup, {0, 0, 50, 50}, &sink);
    ASSERT_NE(popup, nullptr);
    const int fd = windows.fd();
    // The server stops under an open connection, and the loop below reads until the connection is
    // found broken, for at most 1000 rounds of 10 ms.
    own.stop();
    for (int i = 0; i < 1000 && windows.isOpen(); ++i) {
      pollfd p = {fd, POLLIN, 0};
      poll(&p, 1, 10);
      windows.onReadable();
    }
    EXPECT_FALSE(windows.isOpen());
    EXPECT_TRUE(zan::CX11Display::isDead());
    // Everything still answers, doing nothing on the dead connection.
    EXPECT_EQ(windows.createWindow(zan::CNativeWindowKind::kModal, {0, 0, 10, 10}, &sink), nullptr);
    EXPECT_TRUE(windows.screens().empty());
    std::vector<uint8_t> pixels(50 * 50 * 4, 0);
    // Presenting, showing and creating on the dead connection must return without touching the
    // server.
    popup->presenter().present({pixels.data(), 200, 50, 50}, {0, 0, 50, 50}, {0, 0, 50, 50});
    popup->setVisible(true);
    windows.clipboard().setText("kept", 4);
    std::string text;
    zan::EClipboardEncoding encoding;
    // The in-process text survives the lost connection.
    ASSERT_TRUE(windows.clipboard().getText(text, encoding));
    EXPECT_EQ(text, "kept");
    windows.destroySurface(popup);
  }
  EXPECT_EQ(zan::CX11Display::holders(), 0);
  // With the last holder gone, the dead mark is cleared, so a later connection starts fresh.
  EXPECT_FALSE(zan::CX11Display::isDead());
  setenv("DISPLAY", shared.c_str(), 1);
}

} // namespace
