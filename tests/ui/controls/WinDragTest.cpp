// Draggable window roots on real renderers of the headless window system's
// 1440 x 900 screen: absolute moves, the pull back onto the screen at the
// release, roots that do not drag, and the error window's copy.

#include "tests/core/AppDataTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/Window/WindowRenderer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zan::CNativeRect;
using zan::CWindowRenderer;
using zantest::firstLine;
using zantest::text;
using Attrs = std::vector<std::pair<const char*, const char*>>;

class WinDragTest : public windowtest::WindowWorld
{
protected:
  void SetUp() override
  {
    appData = std::make_unique<zantest::AppDataWorld>();
    WindowWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"ui:win-error-message", &zan::CWinErrorMessage::createObject, &zan::CWinErrorMessage::initObjectClass},
        {"ui:window-drag", &zan::CWinDrag::createObject, &zan::CFrame::initObjectClass},
        {"ui:window-renderer", &CWindowRenderer::createObject, &CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::headlessWindows().reset();
    probe(ui, "probe");
  }

  void TearDown() override
  {
    WindowWorld::TearDown();
    zan::headlessWindows().reset();
    zan::CClipboard::setService(nullptr);
    appData.reset();
  }

  // A window at (x, y) of width x height points whose root is a draggable
  // window of type; its commands poke "ui.probe" on press, move and release.
  zan::CWinDrag* open(const char* type, const char* x, const char* y, double width, double height, bool draggable)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(ui->addChild(made, type, "win", false)), "");
    auto* root = static_cast<zan::CWinDrag*>(made);
    const std::string w = std::to_string(int(width)), h = std::to_string(int(height));
    for (const auto& a : Attrs{{"is-root-view", "1"},
                               {"width", w.c_str()},
                               {"height", h.c_str()},
                               {"window-alignment", "bottom"},
                               {"window-x", x},
                               {"window-y", y},
                               {"is-window-draggable", draggable ? "1" : "0"}})
      set(root, a.first, a.second, false);
    EXPECT_EQ(firstLine(root->init()), "");
    EXPECT_EQ(firstLine(root->initAttrs()), "");
    for (const char* event : {"mouse-press", "mouse-move", "mouse-release"}) {
      const std::string name = std::string("cmd-") + event;
      command(root, name.c_str(), {{"on-event", event}, {"run-event", "poke"}, {"run-event-target", "ui.probe"}});
    }
    EXPECT_EQ(firstLine(root->addChild(made, "ui:window-renderer", "window-renderer", false)), "");
    renderer = static_cast<CWindowRenderer*>(made);
    EXPECT_EQ(firstLine(renderer->init()), "");
    EXPECT_EQ(firstLine(renderer->initAttrs()), "");
    make(renderer, "ui:update-timer", "render-timer", {});
    make(renderer, "ui:interval-timer", "update-actual-pos-timer", {});
    EXPECT_EQ(firstLine(renderer->initChilds()), "");
    EXPECT_EQ(firstLine(root->initChilds()), "");
    zantest::recorder().take();
    console.lines.clear(); // the opening's log line
    return root;
  }

  CNativeRect frame() const { return renderer->nativeView ? renderer->nativeView->frame() : CNativeRect(); }

  void pointer(double x, double y)
  {
    shared->hidInfo.x = x;
    shared->hidInfo.y = y;
  }

  std::string press(zan::CWinDrag* w, double x, double y)
  {
    pointer(x, y);
    zan::CAttrList p;
    return firstLine(w->runEvent("mouse-press", p));
  }
  std::string move(zan::CWinDrag* w, double x, double y)
  {
    pointer(x, y);
    zan::CAttrList p;
    return firstLine(w->runEvent("mouse-move", p));
  }
  std::string release(zan::CWinDrag* w)
  {
    zan::CAttrList p;
    return firstLine(w->runEvent("mouse-release", p));
  }

  size_t pokes() { return zantest::recorder().take().size(); }

  std::unique_ptr<zantest::AppDataWorld> appData;
  CWindowRenderer* renderer = nullptr;
};

TEST_F(WinDragTest, MovesByThePointersTotalMovementAndBackToTheStartExactly)
{
  zan::CWinDrag* w = open("ui:window-drag", "300", "200", 200, 100, true);
  ASSERT_EQ(frame().x, 300);
  ASSERT_EQ(frame().y, 200);
  ASSERT_EQ(press(w, 410.5, 250.25), "");
  EXPECT_TRUE(w->isDragging());
  for (int i = 1; i <= 7; ++i) {
    ASSERT_EQ(move(w, 410.5 + 13 * i, 250.25 - 9 * i), "");
    EXPECT_EQ(frame().x, 300 + 13 * i);
    EXPECT_EQ(frame().y, 200 - 9 * i);
  }
  ASSERT_EQ(move(w, 410.5, 250.25), "");
  EXPECT_EQ(frame().x, 300);
  EXPECT_EQ(frame().y, 200);
  ASSERT_EQ(release(w), "");
  EXPECT_FALSE(w->isDragging());
  EXPECT_EQ(pokes(), 1u + 8u + 1u); // the commands ran on every event
  // After the release a move does nothing, not even the commands.
  ASSERT_EQ(move(w, 900, 600), "");
  EXPECT_EQ(frame().x, 300);
  EXPECT_EQ(pokes(), 0u);
  // A second drag starts where the window is now, not where the first began.
  ASSERT_EQ(press(w, 410.5, 250.25), "");
  ASSERT_EQ(move(w, 460.5, 260.25), "");
  ASSERT_EQ(release(w), "");
  ASSERT_EQ(press(w, 0, 0), "");
  ASSERT_EQ(move(w, 5, 5), "");
  EXPECT_EQ(frame().x, 355);
  EXPECT_EQ(frame().y, 215);
  EXPECT_TRUE(console.lines.empty()) << (console.lines.empty() ? "" : console.lines[0]);
}

TEST_F(WinDragTest, ReleasePullsSmallWindowsBackOntoTheScreen)
{
  struct Row
  {
    double width, dx, dy;
    double expectedX, expectedY;
    const char* what;
  };
  // From (300, 200); the screen is 1440 x 900.
  const Row rows[] = {
      {200, 0, -250, 300, 0, "dragged above the top"},
      {200, 1040, 0, 1340, 200, "half out at the right stays"},
      {200, 0, 650, 300, 850, "half out at the bottom stays"},
      {200, 1080, 0, 1240, 200, "70 % out at the right comes back"},
      {200, -440, 0, 0, 200, "70 % out at the left comes back"},
      {200, 0, 780, 300, 800, "80 % out at the bottom comes back"},
      {1224, 1000, -260, 1300, -60, "0.85 of the screen wide never moves"},
  };
  for (const Row& row : rows) {
    zan::CWinDrag* w = open("ui:window-drag", "300", "200", row.width, 100, true);
    ASSERT_EQ(press(w, 500, 300), "") << row.what;
    ASSERT_EQ(move(w, 500 + row.dx, 300 + row.dy), "") << row.what;
    ASSERT_EQ(release(w), "") << row.what;
    EXPECT_EQ(frame().x, row.expectedX) << row.what;
    EXPECT_EQ(frame().y, row.expectedY) << row.what;
    zan::CObject::destroyObject(w);
  }
  EXPECT_TRUE(console.lines.empty()) << (console.lines.empty() ? "" : console.lines[0]);
}

TEST_F(WinDragTest, RootThatDoesNotDragOnlyRunsTheCommands)
{
  zan::CWinDrag* w = open("ui:window-drag", "300", "200", 200, 100, false);
  EXPECT_FALSE(w->isDragEnabled());
  ASSERT_EQ(press(w, 500, 300), "");
  EXPECT_FALSE(w->isDragging());
  ASSERT_EQ(move(w, 900, -300), "");
  ASSERT_EQ(release(w), "");
  EXPECT_EQ(frame().x, 300);
  EXPECT_EQ(frame().y, 200);
  EXPECT_EQ(pokes(), 2u); // press and release; a move without a drag runs nothing
}

TEST_F(WinDragTest, InnerViewFollowsItsRootsFlagAndWithoutAWindowNothingDrags)
{
  zan::CWinDrag* w = open("ui:window-drag", "300", "200", 200, 100, false);
  auto* inner = static_cast<zan::CWinDrag*>(make(w, "ui:window-drag", "main", {{"is-window-draggable", "1"}}));
  EXPECT_FALSE(inner->isDragEnabled());

  // A draggable root whose "window" names nothing: no drag, the missing
  // window reported, and the release asks nobody.
  zan::CObject::destroyObject(w);
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(made, "ui:window-drag", "lone", false)), "");
  set(made, "is-root-view", "1", false);
  set(made, "is-window-draggable", "1", false);
  set(made, "window", "ui.nowhere", false);
  ASSERT_EQ(firstLine(made->init()), "");
  auto* lone = static_cast<zan::CWinDrag*>(made);
  EXPECT_TRUE(lone->isDragEnabled());
  console.lines.clear();
  ASSERT_EQ(press(lone, 10, 10), "");
  EXPECT_FALSE(lone->isDragging());
  EXPECT_FALSE(console.lines.empty());
  ASSERT_EQ(release(lone), "");
}

TEST_F(WinDragTest, ErrorWindowCopiesItsMessageAndDragsLikeAnyWindow)
{
  auto* w = static_cast<zan::CWinErrorMessage*>(open("ui:win-error-message", "300", "200", 200, 100, true));
  ASSERT_EQ(firstLine(w->setAttribute("title-message", "Preset 'Hall' could not be read.", true)), "");
  ASSERT_EQ(firstLine(w->runEvent("copy-to-clipboard")), "");
  zan::CString copied;
  zan::CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "Preset 'Hall' could not be read.");
  ASSERT_EQ(firstLine(w->setAttribute("title-message", "", true)), "");
  ASSERT_EQ(firstLine(w->runEvent("copy-to-clipboard")), "");
  zan::CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "");

  ASSERT_EQ(press(w, 500, 300), "");
  ASSERT_EQ(move(w, 520, 310), "");
  EXPECT_EQ(frame().x, 320);
  EXPECT_EQ(frame().y, 210);
  // The record answers the frame's names and the copy.
  EXPECT_NE(w->classEvents->find("copy-to-clipboard"), nullptr);
  EXPECT_NE(w->classEvents->find("caption-changed"), nullptr);
}

} // namespace
