// The effect's editor view on the product's data: createView, the size
// negotiation and the answers that need no display.

#include "tests/audio/EditorTestUtil.h"

#include <cstring>

namespace {

using namespace Steinberg;
using editortest::EditorWorld;

// The constant only exists so that this call runs at static initialisation, registering the
// startup environment before any test here.
const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

// An empty subclass that gives these tests their own fixture name while sharing EditorWorld's
// setup.
class EditorView : public EditorWorld
{
};

TEST_F(EditorView, CreateViewAnswersOnlyTheExactName)
{
  // Null is refused, as is every near miss below: a different case, a trailing space, an empty
  // string or another name.
  EXPECT_EQ(effect->createView(nullptr), nullptr);
  for (const char* name : {"Editor", "EDITOR", "editor ", "", "view"})
    EXPECT_EQ(effect->createView(name), nullptr) << name;
}

TEST_F(EditorView, SizeFollowsTheUiScaleAtEachCreateView)
{
  struct Case
  {
    const char* scale;
    int32 width, height;
  };
  // A comma reads as the decimal point; what is no number reads as 1.
  const Case cases[] = {{"1.0", 858, 168}, {"1,5", 1287, 252}, {"1.5", 1287, 252}, {"2", 1716, 336},
                        {"big", 858, 168}};
  // Sizes are 858×168 times the scale. For example, "1,5" and "1.5" both give 858×1.5 = 1287 by
  // 168×1.5 = 252, "2" gives 1716×336, and "big" falls back to 1.
  for (const Case& c : cases) {
    // The scale is set before createEditor because each view takes its size at creation.
    setScale(c.scale);
    IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
    ASSERT_TRUE(view);
    // Filled with -1 so the checks prove that getSize writes all four edges.
    ViewRect rect{-1, -1, -1, -1};
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.left, 0) << c.scale;
    EXPECT_EQ(rect.top, 0) << c.scale;
    EXPECT_EQ(rect.right, c.width) << c.scale;
    EXPECT_EQ(rect.bottom, c.height) << c.scale;
  }
}

TEST_F(EditorView, FacesAndPlatformTypes)
{
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  void* face = nullptr;
  // queryInterface hands out an added reference, so each face is released at once to keep the
  // view's count balanced.
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &face), kResultOk);
  EXPECT_EQ(face, static_cast<IPlugViewContentScaleSupport*>(view.get()));
  static_cast<IPlugViewContentScaleSupport*>(face)->release();
  ASSERT_EQ(view->queryInterface(IPlugView::iid, &face), kResultOk);
  EXPECT_EQ(face, static_cast<IPlugView*>(view.get()));
  static_cast<IPlugView*>(face)->release();

  // Only this exact string is accepted, and case, padding, other platforms' types, empty and null
  // all answer false.
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  for (const char* type : {"x11embedwindowid", "X11EmbedWindowID ", "NSView", "HWND", ""})
    EXPECT_EQ(view->isPlatformTypeSupported(type), kResultFalse) << type;
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
}

TEST_F(EditorView, ContentScaleIsRefusedAndChangesNothing)
{
  setScale("1.5");
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  // The view stays at the scale read at creation: 1.5 gives a width of 858×1.5 = 1287.
  EXPECT_EQ(view->setContentScaleFactor(2.0f), kResultFalse);
  EXPECT_EQ(view->getScale(), 1.5);
  ViewRect rect{};
  view->getSize(&rect);
  EXPECT_EQ(rect.right, 1287);
}

TEST_F(EditorView, SizeConstraintGrowsToTheScaledMinimumOnly)
{
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ViewRect rect{0, 0, 100, 100};
  // At scale 1 with no minimum set, a 100×100 request is left as it is and reported false.
  EXPECT_EQ(view->checkSizeConstraint(&rect), kResultFalse);
  EXPECT_EQ(rect.right, 100);
  EXPECT_EQ(rect.bottom, 100);
  EXPECT_EQ(view->canResize(), kResultFalse);

  setProject("min-window-width", "300");
  setProject("min-window-height", "100");
  setScale("2");
  view = createEditor();
  rect = {0, 0, 100, 900};
  // The minimum of 300 wide at scale 2 is 600, so width 100 grows to 600. Height 900 already
  // exceeds 100×2 = 200 and stays.
  EXPECT_EQ(view->checkSizeConstraint(&rect), kResultTrue);
  EXPECT_EQ(rect.right, 600);
  EXPECT_EQ(rect.bottom, 900);
}

// Without resizing (this product) the host's size reaches no parameter;
// with it, the size goes back as unscaled pixels.
TEST_F(EditorView, OnSizeWritesTheUnscaledSizeOnlyWithResizing)
{
  setScale("2");
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  ViewRect rect{0, 0, 1000, 400};
  // The view itself takes 1000 wide, but initWindowSize still yields the product size at scale 2,
  // 1716×336.
  EXPECT_EQ(view->onSize(&rect), kResultTrue);
  ViewRect now{};
  view->getSize(&now);
  EXPECT_EQ(now.right, 1000);
  effect->initWindowSize();
  EXPECT_EQ(effect->windowWidth, 1716);
  EXPECT_EQ(effect->windowHeight, 336);

  // With resizing on, initWindowSize reads back the 1000×400 the host gave.
  effect->useWindowResizing = true;
  EXPECT_EQ(view->canResize(), kResultTrue);
  EXPECT_EQ(view->onSize(&rect), kResultTrue);
  effect->initWindowSize();
  EXPECT_EQ(effect->windowWidth, 1000);
  EXPECT_EQ(effect->windowHeight, 400);
  // The parameter is global: the product's size again for later tests.
  rect = {0, 0, 1716, 500};
  view->onSize(&rect);
  effect->useWindowResizing = false;
}

// Refusals that build nothing: no run loop from the frame, another platform,
// already attached. None needs a display.
TEST_F(EditorView, AttachedWithoutRunLoopOrForAnotherPlatformBuildsNothing)
{
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  // An arbitrary value: both attaches here are expected to refuse before any window is built.
  void* parent = reinterpret_cast<void*>(uintptr_t(0x1234));
  EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->userInterfaceRoot(), nullptr);
  EXPECT_FALSE(view->isAttached());

  zan::CMainLoop loop;
  IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
  // With a frame the run loop exists, so this refusal comes from the NSView type alone, and no
  // event handler is added.
  view->setFrame(frame.get());
  EXPECT_EQ(view->attached(parent, "NSView"), kResultFalse);
  EXPECT_EQ(view->userInterfaceRoot(), nullptr);
  EXPECT_EQ(frame->eventHandlerCount(), 0);
  // Cleared before the frame and loop leave this scope.
  view->setFrame(nullptr);
}

TEST_F(EditorView, WheelWithoutUserInterfaceIsAnsweredAndDoesNothing)
{
  IPtr<zan::CAudioWrapperVST3Editor> view = createEditor();
  // With no user interface attached, both steps are still answered OK but no wheel delta is
  // recorded.
  EXPECT_EQ(view->onWheel(-1.0f), kResultOk);
  EXPECT_EQ(view->onWheel(0.5f), kResultOk);
  EXPECT_TRUE(editortest::wheelDeltas().empty());
}

} // namespace
