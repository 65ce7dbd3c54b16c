// Windows a text view opens through the view system's popup toggle: the
// popup list of a sub-list and the on-screen keyboard of an edit box, each
// from its window template with a real renderer on the headless window
// system, clicked through that renderer as a user would. Also the edit box
// built from definition data, which keeps a typed text as it is.

#include "tests/ui/text/TextViewTestUtil.h"

#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/UI/Layout/ViewArea.h"

#include <gtest/gtest.h>

namespace {

using namespace textviewtest;
using Strings = std::vector<std::string>;

class TextViewWindows : public TextViewWorld
{
protected:
  // The root view of the window the view opened last (its popup path names
  // the window's renderer), with the native window checked.
  zan::CView* openedWindow(zan::CTextView* opener)
  {
    zan::CObject* named = opener->findObject(opener->lastPopupName());
    zan::CView* window = named ? dynamic_cast<zan::CView*>(named->parent) : nullptr;
    EXPECT_NE(window, nullptr) << texttest::text(opener->lastPopupName());
    if (!window)
      return nullptr;
    zan::CWindowRenderer* renderer = window->getWindowRenderer();
    EXPECT_NE(renderer, nullptr);
    EXPECT_NE(renderer ? renderer->nativeSurface() : nullptr, nullptr);
    return window;
  }

  // A left click at (x, y) of view's area, in the window's pixels, through
  // the window's renderer.
  void click(zan::CView* window, zan::CView* view, double x, double y)
  {
    zan::CWindowRenderer* renderer = window->getWindowRenderer();
    ASSERT_NE(renderer, nullptr);
    const zan::CLayoutRect content = renderer->getContentRect();
    const zan::CLayoutRect& area = view->area()->totalRect();
    const double inverse = 1.0 / window->area()->pixelScale();
    for (bool down : {true, false}) {
      zan::CAttrList button;
      button.findOrInsert("button")->value.setInt('L');
      button.findOrInsert("is-button-down")->value.setInt(down ? 1 : 0);
      button.findOrInsert("is-button-l")->value.setInt(down ? 1 : 0);
      button.findOrInsert("x")->value.setDouble(content.x + (area.x + x) * inverse);
      button.findOrInsert("y")->value.setDouble(content.y + (area.y + y) * inverse);
      ASSERT_EQ(firstLine(renderer->runEvent("mouse-button", button)), "");
    }
  }

  // What the user sees after the window's next frame (a tick, then the
  // paint of the whole window into its native window): for each paragraph
  // of list, "s" where the selection colour shows on its row, else "-".
  std::string seen(zan::CView* window, zan::CTextView* list)
  {
    zan::CWindowRenderer* renderer = window->getWindowRenderer();
    const zan::CLayoutRect& size = window->area()->totalRect();
    EXPECT_EQ(firstLine(renderer->runEvent("render-timer")), "");
    zan::CAttrList paint;
    paint.findOrInsert("x")->value.setDouble(0.0);
    paint.findOrInsert("y")->value.setDouble(0.0);
    paint.findOrInsert("width")->value.setDouble(size.width);
    paint.findOrInsert("height")->value.setDouble(size.height);
    EXPECT_EQ(firstLine(renderer->runEvent("paint", paint)), "");
    const zan::CHeadlessSurface* surface = zan::headlessWindows().surface(renderer->nativeSurface()->id());
    std::string out;
    for (int32_t p = 0; p < list->layout()->paragraphCount(); ++p) {
      const zan::TextParagraph& para = list->layout()->paragraphAt(p);
      const int32_t top = int32_t(list->area()->totalRect().y + para.StartY);
      bool selection = false;
      for (int32_t y = top; y < top + int32_t(para.Height); ++y)
        for (int32_t x = 0; x < surface->fbWidth(); ++x)
          selection |= surface->pixel(x, y) == 0x286EC8;
      out += selection ? "s" : "-";
    }
    return out;
  }

  static std::string lines(zan::CTextView* v)
  {
    std::string out;
    for (const std::string& p : paragraphs(v))
      out += (out.empty() ? "" : "|") + p;
    return out;
  }
};

// A release on an item with a sub-list opens the popup list window; it shows
// the sub-list's items, and a click on one sends the choice to the receiver
// the opener names.
TEST_F(TextViewWindows, PopupListShowsTheSubListAndSendsTheClickedItem)
{
  TestDynList* list = dynList("dyn");
  list->lists[0] = {"A", "B", "C"};
  list->lists[7] = {"B1", "B2", "B3"};
  list->subLists[{0, 1}] = 7;
  zan::CTextView* view = tv("list", {{"text-source", "ui.dyn"},
                                     {"dynamic-list-parent-id", "-1"},
                                     {"is-read-only", "1"},
                                     {"is-paragraph-selectable", "1"},
                                     {"is-paragraph-hoverable", "1"},
                                     {"original-opener", "ui.sink"},
                                     {"placement", "overlay"},
                                     {"width", "150"},
                                     {"height", "60"}});
  lay();
  const zan::TextParagraph& b = view->layout()->paragraphAt(1);
  const std::string y = std::to_string(b.StartY + b.Height / 2);
  ASSERT_EQ(run(view, "mouse-release", {{"x", "5"}, {"y", y.c_str()}}), "");
  EXPECT_TRUE(view->isLocalPopupOpen());
  zan::CView* window = openedWindow(view);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(texttest::text(window->getAttrString("window-alignment")), "right");
  auto* popupList = dynamic_cast<zan::CTextView*>(window->findChild("list"));
  ASSERT_NE(popupList, nullptr);
  EXPECT_EQ(lines(popupList), "B1|B2|B3");
  EXPECT_EQ(seen(window, popupList), "s--");
  takeLog();

  const zan::TextParagraph& b2 = popupList->layout()->paragraphAt(1);
  click(window, popupList, 5, b2.StartY + b2.Height / 2);
  EXPECT_EQ(popupList->layout()->SelectedParagraph, 1);
  EXPECT_EQ(seen(window, popupList), "-s-");
  const std::string source = texttest::text(window->getFullName());
  EXPECT_EQ(takeLog(), (Strings{"list:popup-toggle", "sink:popup-result index=1 item-tag=701 list-id=7 source-popup=" +
                                                         source + " text=B2"}));
}

class TextViewEditBoxWindows : public TextViewWindows
{
protected:
  void SetUp() override
  {
    TextViewWindows::SetUp();
    set(zan::CObject::getSharedObject(), "app-name", "Brindlehall Plus");
    set(root, "app-name", "Brindlehall Plus");
    values("items", {"{/ app-name}", "x"});
    view = tv("list", {{"text-source", "ui.items"},
                       {"is-read-only", "1"},
                       {"is-editbox-full", "1"},
                       {"editbox-popup-tag", "test:editbox-template"},
                       {"editbox-placement", "overlay"},
                       {"placement", "overlay"},
                       {"width", "150"},
                       {"height", "60"}});
    lay();
    listen(view, "paragraph-text-changed");
  }

  zan::CTextView* openBox(int32_t paragraph)
  {
    EXPECT_EQ(firstLine(view->requestParagraphEdit(paragraph, false)), "");
    lay();
    auto* readout = dynamic_cast<zan::CTextView*>(view->findObject(".temp-editbox.readout"));
    EXPECT_NE(readout, nullptr);
    takeLog();
    return readout;
  }

  zan::CTextView* view = nullptr;
};

// The paragraph's text reaches the box and its readout as it is, typed
// braces stay braces, and Enter brings the text back unexpanded.
TEST_F(TextViewEditBoxWindows, TypedBracesStayAsTypedThroughTheEditBox)
{
  zan::CTextView* readout = openBox(0);
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(texttest::text(view->findObject(".temp-editbox")->getAttrString("title")), "{/ app-name}");
  EXPECT_EQ(lines(readout), "{/ app-name}");
  ASSERT_EQ(run(readout, "focus"), "");
  ASSERT_EQ(key(readout, zan::CTextWrapper::kKeyEnd), "");
  for (int32_t code : {int32_t('{'), int32_t('}')})
    ASSERT_EQ(key(readout, code), "");
  ASSERT_EQ(key(readout, zan::CTextWrapper::kKeyReturn), "");
  ASSERT_EQ(run(readout, "blur"), "");
  EXPECT_EQ(takeLog(), (Strings{"window:change-key-focus is-tab=0 key-focus-view=",
                                "sink:paragraph-text-changed paragraph-index=0"}));
  EXPECT_EQ(lines(view), "{/ app-name}{}|x");
}

// Focus on the box's readout opens the keyboard window; its keys, clicked
// in that window, type into the readout, and "OK" accepts the text.
TEST_F(TextViewEditBoxWindows, KeyboardKeysClickedInItsWindowReachTheEditBox)
{
  settings->showVirtualKeyboard = true;
  zan::CTextView* readout = openBox(1);
  ASSERT_NE(readout, nullptr);
  ASSERT_EQ(run(readout, "focus"), "");
  ASSERT_EQ(key(readout, zan::CTextWrapper::kKeyEnd), "");
  lay();
  zan::CView* keyboard = openedWindow(readout);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(texttest::text(keyboard->getAttrString("window-alignment")), "bottom-local-center");
  EXPECT_EQ(texttest::text(trenderer->getAttrString("last-virtual-keyboard")),
            texttest::text(keyboard->getWindowRenderer()->getFullName()));
  EXPECT_TRUE(readout->isLocalPopupOpen());

  auto* keyN = dynamic_cast<zan::CView*>(keyboard->findChild("key-n"));
  auto* keyOk = dynamic_cast<zan::CView*>(keyboard->findChild("key-ok"));
  ASSERT_NE(keyN, nullptr);
  ASSERT_NE(keyOk, nullptr);
  click(keyboard, keyN, 20, 15);
  click(keyboard, keyN, 20, 15);
  EXPECT_EQ(lines(readout), "xnn");
  takeLog();
  click(keyboard, keyOk, 20, 15);
  EXPECT_EQ(takeLog(), Strings{"window:change-key-focus is-tab=0 key-focus-view="});
  // The window's focus change ends in the readout's blur: the keyboard
  // closes and the text returns to its paragraph.
  ASSERT_EQ(run(readout, "blur"), "");
  EXPECT_FALSE(readout->isLocalPopupOpen());
  EXPECT_EQ(lines(view), "{/ app-name}|xnn");
}

} // namespace
