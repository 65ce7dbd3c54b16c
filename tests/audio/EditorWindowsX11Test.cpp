// The editor's own windows under Xvfb (label x11), with the product's
// editor in a host window at (100, 50): the settings window is a top-level
// X window that an XTest drag on its frame moves and that comes back onto
// the screen when dropped mostly off it; the error window's copy button
// puts the message on CLIPBOARD, where another X client reads it.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace Steinberg;

class EditorWindowsX11 : public editortest::EditorX11World
{
protected:
  void SetUp() override
  {
    EditorX11World::SetUp();
    if (HasFatalFailure())
      return;
    parent = makeParent();
    view = createEditor();
    ASSERT_EQ(attach(view.get(), parent), kResultOk);
    zan::CWindowRenderer* renderer = view->windowRenderer();
    ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
    main = dynamic_cast<zan::CView*>(view->userInterfaceRoot()->findObject(zan::CString("ui.main-window")));
    ASSERT_NE(main, nullptr);
  }

  void TearDown() override
  {
    if (view)
      view->removed();
    view = nullptr;
    EditorX11World::TearDown();
  }

  // The newest window root owned by owner, once it has painted.
  zan::CView* waitForPopup(zan::CObject* owner)
  {
    zan::CView* popup = nullptr;
    zan::CWindowRenderer* r = nullptr;
    pumpUntil([&] {
      for (zan::CObject* child : owner->children)
        if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
          popup = dynamic_cast<zan::CView*>(child);
      r = popup ? dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer"))) : nullptr;
      return r && r->paintCount > 0 && r->nativeSurface();
    });
    return r && r->nativeSurface() ? popup : nullptr;
  }

  static Window windowOf(zan::CView* root)
  {
    auto* r = dynamic_cast<zan::CWindowRenderer*>(root->findChild(zan::CString("window-renderer")));
    return Window(r->nativeSurface()->id());
  }

  // Where w's top-left corner lies on the screen.
  bool screenPos(Window w, int& x, int& y)
  {
    Window child = 0;
    XSync(host, False);
    return XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &x, &y, &child);
  }

  void moveTo(int x, int y)
  {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  void button(bool down)
  {
    XTestFakeButtonEvent(host, 1, down ? True : False, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  // A click in the middle of v, whose window's corner is at (ox, oy).
  void click(zan::CView* v, int ox, int oy)
  {
    const zan::CLayoutRect& r = v->area()->totalRect();
    moveTo(ox + int(r.x + r.width / 2), oy + int(r.y + r.height / 2));
    button(true);
    button(false);
  }

  Window parent = 0;
  IPtr<zan::CAudioWrapperVST3Editor> view;
  zan::CView* main = nullptr;
};

TEST_F(EditorWindowsX11, SettingsWindowDragsAndComesBackOntoTheScreen)
{
  auto* settingsButton = dynamic_cast<zan::CView*>(main->findObject(zan::CString(".header.settings")));
  ASSERT_NE(settingsButton, nullptr);
  click(settingsButton, 100, 50);
  zan::CView* settings = waitForPopup(settingsButton);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(dynamic_cast<zan::CWinDrag*>(settings), nullptr);
  const Window w = windowOf(settings);
  // A top-level window of its own.
  Window rootReturn = 0, parentReturn = 0;
  Window* list = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(host, w, &rootReturn, &parentReturn, &list, &count), 0);
  if (list)
    XFree(list);
  EXPECT_EQ(parentReturn, DefaultRootWindow(host));
  int x0 = 0, y0 = 0;
  ASSERT_TRUE(screenPos(w, x0, y0));
  XWindowAttributes a{};
  ASSERT_NE(XGetWindowAttributes(host, w, &a), 0);
  const int width = a.width;

  // A drag on the title, which lets the pointer through to the window's root.
  auto* title = dynamic_cast<zan::CView*>(settings->findChild(zan::CString("title")));
  ASSERT_NE(title, nullptr);
  const int gx = int(title->area()->totalRect().x) + 30, gy = int(title->area()->totalRect().y) + 5;
  moveTo(x0 + gx, y0 + gy);
  button(true);
  EXPECT_TRUE(dynamic_cast<zan::CWinDrag*>(settings)->isDragging());
  for (int i = 1; i <= 6; ++i)
    moveTo(x0 + gx + 15 * i, y0 + gy + 10 * i);
  button(false);
  int x1 = 0, y1 = 0;
  EXPECT_TRUE(pumpUntil([&] { return screenPos(w, x1, y1) && x1 == x0 + 90 && y1 == y0 + 60; }, 3000))
      << x1 << "," << y1 << " from " << x0 << "," << y0;

  // Dropped with more than two thirds of it beyond the right edge: back inside.
  moveTo(x1 + gx, y1 + gy);
  button(true);
  const int dx = 1439 - (x1 + gx);
  for (int i = 1; i <= 4; ++i)
    moveTo(x1 + gx + dx * i / 4, y1 + gy);
  ASSERT_GT(x1 + dx + width - 1440, width * 2 / 3);
  button(false);
  int x2 = 0, y2 = 0;
  EXPECT_TRUE(pumpUntil([&] { return screenPos(w, x2, y2) && x2 == 1440 - width; }, 3000))
      << x2 << "," << y2 << " width " << width;
  EXPECT_EQ(y2, y1);
}

// The peer program of the X11 clipboard tests, reading CLIPBOARD.
std::string readClipboardFromAnotherClient(const std::function<void()>& pump)
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return "<no pipe>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::string program = ZAN_CLIPBOARD_PEER;
  std::string mode = "get";
  char* argv[] = {&program[0], &mode[0], nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return "<no peer>";
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string output;
  int status = -1;
  for (int i = 0; i < 1000 && status < 0; ++i) {
    pump(); // our side answers the peer's request
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
      output.append(buffer, size_t(n));
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid)
      status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
  }
  if (status < 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
    output.append(buffer, size_t(n));
  close(fds[0]);
  return status == 0 ? output : "<peer failed>";
}

TEST_F(EditorWindowsX11, ErrorWindowCopiesItsMessageToTheClipboard)
{
  ASSERT_TRUE(main->showErrorWindow(ZAN_ERROR_NEW(zan::CString(), "Bank file could not be written."),
                                    zan::CString("Bank file save"), true));
  zan::CView* error = waitForPopup(main);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(dynamic_cast<zan::CWinErrorMessage*>(error), nullptr);
  int x = 0, y = 0;
  ASSERT_TRUE(screenPos(windowOf(error), x, y));
  auto* copy = dynamic_cast<zan::CView*>(error->findObject(zan::CString(".buttons.copy")));
  ASSERT_NE(copy, nullptr);
  click(copy, x, y);
  frame->pump(50);
  EXPECT_EQ(readClipboardFromAnotherClient([&] { frame->pump(10); }), "Bank file could not be written.");
}

} // namespace
