// The editor's own windows under Xvfb (label x11), with the product's
// editor in a host window at (100, 50): the settings window is a top-level
// X window that an XTest drag on its frame moves and that comes back onto
// the screen when dropped mostly off it; the error window's copy button
// puts the message on CLIPBOARD, where another X client reads it; the
// version history's scroll bar dragged by XTest paints as the headless one.

#include "tests/audio/EditorTestUtil.h"

#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    ASSERT_NE(renderer, nullptr);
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
    ASSERT_NE(v, nullptr);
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
  ASSERT_NO_FATAL_FAILURE(click(settingsButton, 100, 50));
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
  ASSERT_NO_FATAL_FAILURE(click(copy, x, y));
  frame->pump(50);
  EXPECT_EQ(readClipboardFromAnotherClient([&] { frame->pump(10); }), "Bank file could not be written.");
}

// A press on the thumb of the version history's list hides the pointer, a
// move down scrolls, the release shows the pointer again; the window then
// shows what the headless window system paints at the same offset. The
// history fills about two windows, so its thumb is not enlarged and only a
// right-button drag locks the pointer (a left one leaves it visible).
TEST_F(EditorWindowsX11, VersionHistoryScrollBarDragsAndPaintsAsTheHeadlessFrame)
{
  auto openHistory = [](zan::CView* from) {
    zan::CAttrList p;
    p.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-whatsnew"));
    return zantest::firstLine(from->runEvent("popup-toggle", p));
  };
  auto barOf = [](zan::CView* window) -> zan::CScrollerBar* {
    auto* list = dynamic_cast<zan::CTextView*>(window->findChild(zan::CString("list")));
    return list ? dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar()) : nullptr;
  };
  // Shown at its full width once the list has its length.
  auto barReady = [](zan::CScrollerBar* bar) {
    return bar->ratio() < 1.0 && bar->parentViewObject()->area()->totalRect().width == 22.0 && bar->barLength() > 0;
  };
  ASSERT_EQ(openHistory(main), "");
  zan::CView* history = waitForPopup(main);
  ASSERT_NE(history, nullptr);
  zan::CScrollerBar* bar = barOf(history);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return barReady(bar); })) << bar->ratio();
  const Window w = windowOf(history);
  int wx = 0, wy = 0;
  ASSERT_TRUE(screenPos(w, wx, wy));
  XWindowAttributes a{};
  ASSERT_NE(XGetWindowAttributes(host, w, &a), 0);

  // The middle of the thumb.
  const zan::CLayoutRect& r = bar->area()->totalRect();
  const int x = wx + int(r.x + r.width / 2);
  const int y = wy + int(r.y + (bar->thumbStart() + bar->thumbSize() / 2) * bar->barLength());
  XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return bar->hoverPart() == zan::CScrollerBar::kBody; }));
  XTestFakeButtonEvent(host, 3, True, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return bar->draggedPart() == zan::CScrollerBar::kBody; }));
  double offset = bar->offset();
  EXPECT_EQ(offset, 0.0);
  for (int i = 0; i < 3; ++i) {
    XTestFakeRelativeMotionEvent(host, 0, 6, CurrentTime);
    XSync(host, False);
    const double before = offset;
    EXPECT_TRUE(pumpUntil([&] { return bar->offset() > before; })) << i;
    offset = bar->offset();
    EXPECT_TRUE(bar->dragInfo().isPointerHidden()) << i;
  }
  zan::CView* list = bar->scrolledView();
  ASSERT_NE(list, nullptr);
  EXPECT_NEAR(list->getAttrDouble("offset-y"), offset, 1e-9) << "the list moved with the thumb";
  EXPECT_TRUE(bar->dragInfo().isPointerHidden());
  XTestFakeButtonEvent(host, 3, False, CurrentTime);
  XSync(host, False);
  ASSERT_TRUE(pumpUntil([&] { return bar->draggedPart() == zan::CScrollerBar::kNoPart; }));
  EXPECT_FALSE(bar->dragInfo().isPointerHidden());
  offset = bar->offset();
  const double thumb = bar->thumbStart();

  // The pointer off the window: nothing hovered, and once the bar has
  // painted that the frame settles. The release's warp onto the thumb goes
  // out with the editor's next flush and may land after the first move.
  auto drawn = [](zan::CView* v) { return !v->isFullRedrawPending() && v->preparedFrame() > 0; };
  const int awayX = 1439, awayY = 899;
  ASSERT_TRUE(pumpUntil([&] {
    Window rootReturn = 0, childReturn = 0;
    int px = 0, py = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(host, DefaultRootWindow(host), &rootReturn, &childReturn, &px, &py, &winX, &winY, &mask);
    if (px != awayX || py != awayY) {
      XTestFakeMotionEvent(host, DefaultScreen(host), awayX, awayY, CurrentTime);
      XSync(host, False);
      return false;
    }
    return bar->hoverPart() == zan::CScrollerBar::kNoPart && drawn(bar) && drawn(list);
  }));
  const double scale = view->getScale();
  std::vector<uint32_t> actual = readWindow(w, 0, a.width, a.height);
  ASSERT_TRUE(pumpUntil([&] {
    const std::vector<uint32_t> next = readWindow(w, 0, a.width, a.height);
    const bool same = next == actual;
    actual = next;
    return same;
  }));
  view->removed();
  view = nullptr;

  // Headless, the same window at the same offset.
  zan::headlessWindows().reset();
  const uint64_t headlessParent = zan::headlessWindows().addParentWindow();
  zan::CObject* instanceRoot = effect->rootObject;
  zan::CObject* root = nullptr;
  ASSERT_EQ(zantest::firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(root, &instanceRoot, headlessParent,
                                                                               scale, "UserInterface.xml")),
            "");
  auto round = [&] {
    loop.runFor(5 * 1000000);
    zan::headlessWindows().endRound();
  };
  auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i)
      round();
    return done();
  };
  auto* headlessMain = dynamic_cast<zan::CView*>(root->findObject(zan::CString("ui.main-window")));
  ASSERT_NE(headlessMain, nullptr);
  ASSERT_EQ(openHistory(headlessMain), "");
  zan::CView* headlessHistory = nullptr;
  zan::CScrollerBar* headlessBar = nullptr;
  ASSERT_TRUE(until([&] {
    for (zan::CObject* child : headlessMain->children)
      if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
        headlessHistory = dynamic_cast<zan::CView*>(child);
    headlessBar = headlessHistory ? barOf(headlessHistory) : nullptr;
    return headlessBar && barReady(headlessBar);
  }));
  ASSERT_EQ(zantest::firstLine(headlessBar->setOffset(offset, true, true)), "");
  EXPECT_NEAR(headlessBar->thumbStart(), thumb, 1e-9);
  auto* renderer = dynamic_cast<zan::CWindowRenderer*>(headlessHistory->findChild(zan::CString("window-renderer")));
  ASSERT_NE(renderer, nullptr);
  auto* surface = dynamic_cast<zan::CHeadlessSurface*>(renderer->nativeSurface());
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->fbWidth(), a.width);
  ASSERT_EQ(surface->fbHeight(), a.height);
  surface->requestRedraw({0, 0, a.width, a.height});
  auto frameOf = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t py = 0; py < a.height; ++py)
      for (int32_t px = 0; px < a.width; ++px)
        pixels.push_back(surface->pixel(px, py));
    return pixels;
  };
  zan::CView* headlessList = headlessBar->scrolledView();
  ASSERT_NE(headlessList, nullptr);
  const int32_t presented = surface->presentCount();
  ASSERT_TRUE(until([&] { return surface->presentCount() > presented && drawn(headlessBar) && drawn(headlessList); }))
      << surface->presentCount() << " " << presented << " " << headlessBar->isFullRedrawPending() << " "
      << headlessBar->preparedFrame() << " " << headlessList->isFullRedrawPending() << " " << headlessList->preparedFrame();
  std::vector<uint32_t> expected = frameOf();
  EXPECT_TRUE(until([&] {
    const std::vector<uint32_t> next = frameOf();
    const bool same = next == expected;
    expected = next;
    return same;
  }));
  zan::CObject::destroyObject(root);
  zan::headlessWindows().reset();
  ASSERT_EQ(actual.size(), expected.size());
  size_t differing = 0;
  std::string where;
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      if (++differing <= 8)
        where += " (" + std::to_string(i % size_t(a.width)) + "," + std::to_string(i / size_t(a.width)) + ") " +
                 std::to_string(actual[i]) + "/" + std::to_string(expected[i]);
    }
  EXPECT_EQ(differing, 0u) << "of " << actual.size() << " pixels:" << where;
}

} // namespace
