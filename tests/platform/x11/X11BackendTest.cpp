// The façade code outside the platform folder uses: deliberately without
// any X11 header, so it also proves the header needs none.
#include "Sources/Platform/X11/X11Backend.h"
#include "tests/platform/x11/XvfbLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(X11Backend, ServesTheDisplayOrIsNullWithoutOne)
{
  // The shared Xvfb makes DISPLAY name a running server, which create() needs to connect.
  ASSERT_TRUE(zantest::sharedXvfb().start());
  {
    // Made inside its own scope, so the backend and its connection are gone before DISPLAY is
    // unset below.
    std::unique_ptr<zan::CX11Backend> backend = zan::CX11Backend::create();
    ASSERT_NE(backend, nullptr);
    EXPECT_GE(backend->fd(), 0);
    ASSERT_EQ(backend->windows().screens().size(), 1u);
    zan::CNativeSurface* popup = backend->windows().createWindow(zan::CNativeWindowKind::kPopup, {0, 0, 10, 10}, nullptr);
    ASSERT_NE(popup, nullptr);
    backend->windows().warpPointer(7, 9);
    zan::CPointerState state;
    // true asks for the position as well, so the warp to (7, 9) must read back exactly.
    backend->pointer().readState(state, true);
    EXPECT_EQ(state.x, 7.0);
    EXPECT_EQ(state.y, 9.0);
    backend->clipboard().setText("abc", 3);
    std::string text;
    zan::EClipboardEncoding encoding;
    ASSERT_TRUE(backend->clipboard().getText(text, encoding));
    EXPECT_EQ(text, "abc");
    // Both hooks are called once with nothing pending, to show that each one returns.
    backend->onReadable();
    backend->afterRound();
    backend->windows().destroySurface(popup);
  }
  // Kept before unsetting, so DISPLAY can be put back for later tests in this process.
  const std::string display = zantest::sharedXvfb().display();
  unsetenv("DISPLAY");
  // With no DISPLAY there is no server to reach, and create() returns null.
  EXPECT_EQ(zan::CX11Backend::create(), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
