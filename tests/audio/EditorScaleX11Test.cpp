// The interface size chosen in the settings window while the product's
// editor is open under Xvfb (label x11): the host's frame resizes the
// editor's host window and runs onSize inside resizeView, as Ardour does;
// the editor then shows what a new view at that size would. A host that
// refuses keeps the editor as it is, and its next view takes the size.

#include "tests/audio/ProductEditorX11Util.h"

#include "Sources/UI/Controls/SelectorScale.h"

#include <X11/extensions/XTest.h>

#include <iterator>
#include <ostream>
#include <vector>

namespace {

using namespace Steinberg;

struct Size
{
  int32_t width;
  int32_t height;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

std::ostream& operator<<(std::ostream& out, const Size& s)
{
  return out << s.width << " x " << s.height;
}

class EditorScaleX11 : public editortest::ProductEditorX11
{
protected:
  void TearDown() override
  {
    if (second) {
      second->removed();
      second = nullptr;
    }
    if (secondEffect) {
      secondEffect->terminate();
      static_cast<Vst::IAudioProcessor*>(secondEffect)->release();
      secondEffect = nullptr;
    }
    ProductEditorX11::TearDown();
  }

  // The product's editor in a new host window, which the frame resizes.
  void openResizable()
  {
    parent = makeParent();
    ASSERT_NO_FATAL_FAILURE(open());
    frame->setParentWindow(view.get(), host, parent);
  }

  Size sizeOf(Window w)
  {
    XSync(host, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(host, w, &attributes) == 0)
      return {-1, -1};
    return {attributes.width, attributes.height};
  }

  // The editor's own X window inside parent.
  Window editorWindow(Window inside)
  {
    const std::vector<Window> children = childrenOf(inside);
    return children.size() == 1 ? children[0] : Window(0);
  }

  static Size viewSize(zan::CAudioWrapperVST3Editor* v)
  {
    ViewRect r{};
    v->getSize(&r);
    return {r.right - r.left, r.bottom - r.top};
  }

  static zan::CSelectorScale* findSelector(zan::CObject* from)
  {
    if (auto* s = dynamic_cast<zan::CSelectorScale*>(from))
      return s;
    for (zan::CObject* child : from->children)
      if (zan::CSelectorScale* s = findSelector(child))
        return s;
    return nullptr;
  }

  // Opens the settings window as its button does, picks entry (as
  // "150%;1.5") as the selector's list does, and once the frame was asked
  // closes the window again: it is open while the editor rescales, as a
  // user's is. The pointer stays away (a hover would change the picture).
  // Nothing resizes while the choice's event runs: the frame hears after.
  void choose(const char* entry)
  {
    auto* button = inMain<zan::CView>(".header.settings");
    ASSERT_NE(button, nullptr);
    zan::CAttrList toggle;
    toggle.findOrInsert("popup-tag")->value.setString(zan::CString("ui:win-settings"));
    const int64_t before = newestWindowNumber(view->userInterfaceRoot());
    ASSERT_EQ(zantest::firstLine(button->runEvent(zan::CString("popup-toggle"), toggle)), "");
    zan::CView* settings = waitForNewWindow({button, main}, before);
    ASSERT_NE(settings, nullptr);
    zan::CSelectorScale* selector = findSelector(settings);
    ASSERT_NE(selector, nullptr);
    const size_t asked = frame->resizeRequests().size();
    zan::CAttrList params;
    params.findOrInsert("text")->value.setString(zan::CString(entry));
    ASSERT_EQ(zantest::firstLine(selector->runEvent(zan::CString("select-scale"), params)), "");
    EXPECT_EQ(frame->resizeRequests().size(), asked);
    pumpUntil([&] { return frame->resizeRequests().size() > asked; });
    ASSERT_EQ(zantest::firstLine(button->runEvent(zan::CString("popup-toggle"), toggle)), "");
    ASSERT_TRUE(pumpUntil([&] { return findSelector(view->userInterfaceRoot()) == nullptr; }));
  }

  // Pumps until the editor's window shows expected (width x height), then
  // counts the pixels that differ.
  size_t differingPixels(Window w, const std::vector<uint32_t>& expected, Size size)
  {
    std::vector<uint32_t> actual;
    pumpUntil([&] {
      actual = readWindow(w, 0, size.width, size.height);
      return actual == expected;
    });
    if (actual.size() != expected.size())
      return expected.size();
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i)
      differing += actual[i] != expected[i] ? 1 : 0;
    return differing;
  }

  IPtr<zan::CAudioWrapperVST3Editor> second;
  zan::CAudioWrapperVST3* secondEffect = nullptr;
};

// 150 % and back to 100 % with the editor open: the host window, the
// editor's own window and the view's size follow, and the editor shows
// what a view made at that scale shows.
TEST_F(EditorScaleX11, ChosenScaleResizesTheOpenEditor)
{
  struct Step
  {
    const char* entry;
    double scale;
    Size size;
  };
  const Step steps[] = {{"150%;1.5", 1.5, {1287, 252}}, {"100%;1.0", 1.0, {858, 168}}};
  std::vector<std::vector<uint32_t>> frames;
  for (const Step& step : steps) {
    frames.emplace_back();
    Size size{};
    ASSERT_NO_FATAL_FAILURE(
        headlessFrame("UserInterface.xml", step.scale, frames.back(), size.width, size.height));
    ASSERT_EQ(size, step.size);
  }

  ASSERT_NO_FATAL_FAILURE(openResizable());
  const Window editor = editorWindow(parent);
  ASSERT_EQ(sizeOf(editor), (Size{858, 168}));
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(step.entry);
    ASSERT_NO_FATAL_FAILURE(choose(step.entry));
    ASSERT_FALSE(frame->resizeRequests().empty());
    const ViewRect& asked = frame->resizeRequests().back();
    EXPECT_EQ((Size{asked.right - asked.left, asked.bottom - asked.top}), step.size);
    EXPECT_EQ(sizeOf(parent), step.size);
    EXPECT_EQ(viewSize(view.get()), step.size);
    EXPECT_EQ(view->getScale(), step.scale);
    EXPECT_EQ(view->userInterfaceRoot()->getAttrDouble("VisualScale"), step.scale);
    EXPECT_TRUE(pumpUntil([&] { return sizeOf(editor) == step.size; })) << sizeOf(editor);
    EXPECT_EQ(differingPixels(editor, frames[i], step.size), 0u);
  }
  EXPECT_EQ(frame->resizeRequests().size(), 2u);
}

// Every editor of the process follows a choice made in one of them: here
// a second instance's, in its own host window.
TEST_F(EditorScaleX11, EveryOpenEditorFollows)
{
  ASSERT_NO_FATAL_FAILURE(openResizable());
  secondEffect = dynamic_cast<zan::CAudioWrapperVST3*>(zan::CAudioWrapperVST3::createInstance(nullptr));
  ASSERT_NE(secondEffect, nullptr);
  ASSERT_EQ(secondEffect->initialize(nullptr), kResultOk);
  second = owned(static_cast<zan::CAudioWrapperVST3Editor*>(secondEffect->createView("editor")));
  ASSERT_TRUE(second);
  const Window secondParent = makeParent();
  ASSERT_EQ(attach(second.get(), secondParent), kResultOk);
  frame->setParentWindow(second.get(), host, secondParent);

  ASSERT_NO_FATAL_FAILURE(choose("150%;1.5"));
  EXPECT_TRUE(pumpUntil([&] { return sizeOf(editorWindow(secondParent)) == Size{1287, 252}; }))
      << sizeOf(editorWindow(secondParent));
  EXPECT_EQ(sizeOf(secondParent), (Size{1287, 252}));
  EXPECT_EQ(viewSize(second.get()), (Size{1287, 252}));
  EXPECT_EQ(sizeOf(editorWindow(parent)), (Size{1287, 252}));
}

// A host that cannot resize: the open editor keeps its size and scale,
// and the next view the host makes has the chosen size.
TEST_F(EditorScaleX11, RefusingHostKeepsTheEditorAndTheNextViewTakesTheSize)
{
  frame->setRefusesResize(true);
  ASSERT_NO_FATAL_FAILURE(openResizable());
  const Window editor = editorWindow(parent);
  ASSERT_NO_FATAL_FAILURE(choose("150%;1.5"));
  ASSERT_EQ(frame->resizeRequests().size(), 1u);
  // Half a second of the editor's ticks later nothing has changed.
  pumpUntil([] { return false; }, 500);
  EXPECT_EQ(sizeOf(editor), (Size{858, 168}));
  EXPECT_EQ(sizeOf(parent), (Size{900, 400}));
  EXPECT_EQ(viewSize(view.get()), (Size{858, 168}));
  EXPECT_EQ(view->getScale(), 1.0);
  EXPECT_EQ(view->userInterfaceRoot()->getAttrDouble("VisualScale"), 1.0);

  view->removed();
  view = createEditor();
  EXPECT_EQ(viewSize(view.get()), (Size{1287, 252}));
  const Window next = makeParent();
  ASSERT_EQ(attach(view.get(), next), kResultOk);
  EXPECT_EQ(sizeOf(editorWindow(next)), (Size{1287, 252}));
}

} // namespace
