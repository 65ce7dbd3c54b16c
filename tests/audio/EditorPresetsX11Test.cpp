// The preset windows under Xvfb (label x11), with the product's editor in a
// host window at (100, 50): "Presets" opens the preset manager as a
// top-level X window right below the button, and XTest clicks on a factory
// preset and on "Activate" bring that preset's values to the host; a click
// on the reverb mode selector opens its list as a popup right above it (the
// selector lies in the editor's lower half), and a click on an entry
// activates that mode. Without a file chooser on PATH, every file dialog of
// the editor opens a message window saying what to install.

#include "tests/audio/EditorTestUtil.h"
#include "tests/core/TempFolder.h"

#include "Sources/Platform/NativeWindow.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Presets/QuickPresetSelector.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "tests/product/ReverbModesFixture.h"
#include "tools/vst3host/ComponentHandler.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

class EditorPresetsX11 : public editortest::EditorX11World
{
protected:
  void TearDown() override
  {
    if (view)
      view->removed();
    view = nullptr;
    EditorX11World::TearDown();
  }

  void clickAt(int x, int y)
  {
    XTestFakeMotionEvent(host, DefaultScreen(host), x, y, CurrentTime);
    XSync(host, False);
    frame->pump(20);
    XTestFakeButtonEvent(host, 1, True, CurrentTime);
    XSync(host, False);
    frame->pump(20);
    XTestFakeButtonEvent(host, 1, False, CurrentTime);
    XSync(host, False);
    frame->pump(20);
  }

  // The corner of a popup's top-level window on the screen, once painted.
  bool popupCorner(zan::CObject* opener, zan::CView*& popup, int& ox, int& oy)
  {
    zan::CWindowRenderer* r = nullptr;
    const bool shown = pumpUntil([&] {
      for (zan::CObject* child : opener->children)
        if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
          popup = dynamic_cast<zan::CView*>(child);
      r = popup ? dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer"))) : nullptr;
      return r && r->paintCount > 0 && r->nativeSurface();
    });
    if (!shown)
      return false;
    const Window w = Window(r->nativeSurface()->id());
    Window rootReturn = 0, parentReturn = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (XQueryTree(host, w, &rootReturn, &parentReturn, &list, &count) == 0)
      return false;
    if (list)
      XFree(list);
    EXPECT_EQ(parentReturn, DefaultRootWindow(host));
    Window child = 0;
    XSync(host, False);
    return XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &ox, &oy, &child);
  }

  // The editor in its host window, told of host calls through handler and
  // painted once.
  bool openEditor(zan::CRecordingComponentHandler* handler)
  {
    EXPECT_EQ(effect->setComponentHandler(handler), kResultOk);
    const Window parent = makeParent();
    view = createEditor();
    EXPECT_EQ(attach(view.get(), parent), kResultOk);
    zan::CWindowRenderer* renderer = view->windowRenderer();
    return renderer && pumpUntil([&] { return renderer->paintCount > 0; });
  }

  // The editor opened; then a click on the middle of its view at path
  // (below "ui.main-window."), which is returned.
  zan::CView* clickOnEditorView(zan::CRecordingComponentHandler* handler, const char* path)
  {
    if (!openEditor(handler))
      return nullptr;
    auto* clicked = dynamic_cast<zan::CView*>(
        view->userInterfaceRoot()->findObject(zan::CString("ui.main-window.") + path));
    if (!clicked)
      return nullptr;
    const zan::CLayoutRect b = clicked->area()->totalRect();
    clickAt(100 + int(b.x + b.width / 2), 50 + int(b.y + b.height / 2));
    return HasFatalFailure() ? nullptr : clicked;
  }

  // Whether a preset's values arrive at the host, as edits or a restart.
  bool hostHearsOfAPreset(zan::CRecordingComponentHandler& handler)
  {
    return pumpUntil([&] {
      for (const auto& c : handler.calls())
        if (c.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit ||
            c.kind == zan::CRecordingComponentHandler::CCall::kRestartComponent)
          return true;
      return false;
    });
  }

  IPtr<zan::CAudioWrapperVST3Editor> view;
};

TEST_F(EditorPresetsX11, FactoryPresetActivatedByClicksReachesTheHost)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  zan::CView* button = clickOnEditorView(handler.get(), "header.presets");
  ASSERT_NE(button, nullptr);
  const zan::CLayoutRect b = button->area()->totalRect();

  zan::CPresetManager* manager = nullptr;
  zan::CWindowRenderer* r = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    for (zan::CObject* child : button->children)
      if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
        manager = dynamic_cast<zan::CPresetManager*>(child);
    r = manager ? dynamic_cast<zan::CWindowRenderer*>(manager->findChild(zan::CString("window-renderer"))) : nullptr;
    return r && r->paintCount > 0 && r->nativeSurface() && manager->factoryNames().count() > 0;
  }));
  // A top-level window whose corner lies right below the button.
  const Window w = Window(r->nativeSurface()->id());
  Window rootReturn = 0, parentReturn = 0;
  Window* list = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(host, w, &rootReturn, &parentReturn, &list, &count), 0);
  if (list)
    XFree(list);
  EXPECT_EQ(parentReturn, DefaultRootWindow(host));
  int ox = 0, oy = 0;
  Window child = 0;
  XSync(host, False);
  ASSERT_TRUE(XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &ox, &oy, &child));
  EXPECT_GE(oy, 50 + int(b.y + b.height) - 1);

  auto clickIn = [&](zan::CView* v, double dy) {
    const zan::CLayoutRect& a = v->area()->totalRect();
    clickAt(ox + int(a.x + a.width / 2), oy + int(a.y + dy));
  };
  // "Factory ROM", then its third preset, then "Activate".
  zan::CTextView* banks = manager->bankList();
  const zan::TextParagraph& rom = banks->layout()->paragraphAt(1);
  ASSERT_NO_FATAL_FAILURE(clickIn(banks, rom.StartY + rom.Height / 2));
  ASSERT_TRUE(pumpUntil([&] { return manager->presetList()->layout()->paragraphCount() == 18; }));
  zan::CTextView* presets = manager->presetList();
  const zan::TextParagraph& third = presets->layout()->paragraphAt(2);
  ASSERT_NO_FATAL_FAILURE(clickIn(presets, third.StartY + third.Height / 2));
  ASSERT_TRUE(pumpUntil([&] { return presets->layout()->SelectedParagraph == 2; }));
  handler->clear();
  zan::CView* activate = manager->button(zan::CPresetManager::kPresetActivate);
  ASSERT_NO_FATAL_FAILURE(clickIn(activate, activate->area()->totalRect().height / 2));
  EXPECT_TRUE(hostHearsOfAPreset(*handler.get()));
}

// With neither zenity nor kdialog on PATH, every path of the editor that
// asks for a file opens the same message window, titled "No file chooser",
// naming both programs and the packages to install: the preset manager and
// a smaller preset window opened by "...", the colour scheme's Save and Load,
// the band area's CSV files.
TEST_F(EditorPresetsX11, WithoutAFileChooserEveryFileDialogSaysWhatToInstall)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  ASSERT_TRUE(openEditor(handler.get()));
  zan::CObject* ui = view->userInterfaceRoot();
  // The requester: below the window a click on opener opened, or, without
  // an opener, in the main window.
  struct Row
  {
    const char* what;
    const char* opener; // below "ui.main-window."; null: nothing to open
    const char* requester; // below the opened window ("" for itself), else the main window
    std::vector<const char*> events;
  };
  const Row rows[] = {
      {"preset manager", "header.presets", "", {"preset-load", "preset-save", "bank-load", "bank-save"}},
      {"reverb mode presets window", "footer.reverb-mode.presets", "", {"preset-load", "preset-save"}},
      {"colour scheme selector", "header.settings", ".rows.color-presets.selector", {"load-preset", "save-preset"}},
      {"band area", nullptr, "slider-panel.slider.control-surface", {"csv-load", "csv-save"}},
  };

  // PATH is an empty folder while the requests are made.
  struct NoPrograms
  {
    zantest::TempFolder empty;
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    NoPrograms() { setenv("PATH", empty.path().c_str(), 1); }
    ~NoPrograms() { setenv("PATH", old.c_str(), 1); }
  } noPrograms;
  // The message window, opened in the editor and painted.
  auto findMessage = [&]() -> zan::CView* {
    zan::CView* message = nullptr;
    std::function<void(zan::CObject*)> look = [&](zan::CObject* o) {
      auto* v = dynamic_cast<zan::CView*>(o);
      auto* r = v ? dynamic_cast<zan::CWindowRenderer*>(v->findChild(zan::CString("window-renderer"))) : nullptr;
      if (r && r->paintCount > 0 && zantest::text(v->getAttrString("title-message")).find("zenity") != std::string::npos)
        message = v;
      for (zan::CObject* child : o->children)
        look(child);
    };
    look(ui);
    return message;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    zan::CObject* requester = nullptr;
    if (row.opener) {
      auto* opener = dynamic_cast<zan::CView*>(ui->findObject(zan::CString("ui.main-window.") + row.opener));
      ASSERT_NE(opener, nullptr);
      const zan::CLayoutRect b = opener->area()->totalRect();
      clickAt(100 + int(b.x + b.width / 2), 50 + int(b.y + b.height / 2));
      zan::CView* window = nullptr;
      int ox = 0, oy = 0;
      ASSERT_TRUE(popupCorner(opener, window, ox, oy));
      requester = *row.requester ? window->findObject(zan::CString(row.requester)) : window;
    } else {
      requester = ui->findObject(zan::CString("ui.main-window.") + row.requester);
    }
    ASSERT_NE(requester, nullptr);
    // The requests' events: a click's place on a window just opened is the
    // other tests' matter.
    for (const char* event : row.events) {
      SCOPED_TRACE(event);
      ASSERT_EQ(zantest::firstLine(requester->runEvent(zan::CString(event))), "");
      zan::CView* message = nullptr;
      EXPECT_TRUE(pumpUntil([&] { return (message = findMessage()) != nullptr; }));
      if (!message)
        break;
      const std::string said = zantest::text(message->getAttrString("title-message"));
      for (const char* part : {"neither zenity nor kdialog", "package zenity", "kdialog (KDE)"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
      zan::CObject* title = message->findChild(zan::CString("title"));
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(zantest::text(title->getAttrString("title")), "No file chooser");
      ASSERT_EQ(zantest::firstLine(message->runEvent(zan::CString("close-window"))), "");
      ASSERT_TRUE(pumpUntil([&] { return findMessage() == nullptr; }));
    }
  }
}

TEST_F(EditorPresetsX11, ReverbModeSelectorOpensItsListAboveAndAClickedEntryIsActivated)
{
  const Window parent = makeParent();
  view = createEditor();
  ASSERT_EQ(attach(view.get(), parent), kResultOk);
  zan::CWindowRenderer* renderer = view->windowRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return renderer->paintCount > 0; }));
  zan::CObject* ui = view->userInterfaceRoot();
  ASSERT_EQ(zantest::storeReverbModes(effect->rootObject, ui, [&] { frame->pump(200); }), "");
  auto* selector = dynamic_cast<zan::CQuickPresetSelector*>(
      ui->findObject(zan::CString("ui.main-window.footer.reverb-mode.selector")));
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return selector->presetNames().count() == 2; }));
  auto* count = dynamic_cast<zan::CParamBridge*>(ui->findObject(zan::CString("ui.opcount-bridge")));
  ASSERT_NE(count, nullptr);
  auto operatorCount = [&] {
    zan::CParamValue v;
    count->getValues(0, 0, v);
    return v[0];
  };
  ASSERT_NE(operatorCount(), zantest::kWideOperatorCount);

  const zan::CLayoutRect b = selector->area()->totalRect();
  const int x = 100 + int(b.x + b.width / 2), y = 50 + int(b.y + b.height / 2);
  // Hints off: the status line moves out of the footer, and back, as the
  // pointer comes and goes.
  auto* main = dynamic_cast<zan::CView*>(ui->findObject(zan::CString("ui.main-window")));
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(zantest::firstLine(main->setAttribute(zan::CString("is-show-hints"), zan::CString("false"), true)), "");
  frame->pump(100);
  clickAt(x, y);
  zan::CView* popup = nullptr;
  int ox = 0, oy = 0;
  ASSERT_TRUE(popupCorner(selector, popup, ox, oy));
  auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  EXPECT_NEAR(oy + popup->area()->totalRect().height, 50 + b.y, 1.0);
  ASSERT_EQ(list->layout()->paragraphCount(), 2);
  const zan::TextParagraph& wide = list->layout()->paragraphAt(1);
  const zan::CLayoutRect& a = list->area()->totalRect();
  clickAt(ox + int(a.x + a.width / 2), oy + int(a.y + wide.StartY + wide.Height / 2));
  ASSERT_TRUE(pumpUntil([&] { return zantest::text(selector->getAttrString("title")) == "Wide"; }));
  EXPECT_EQ(operatorCount(), zantest::kWideOperatorCount);
}

// The quick preset list of the header's "v" opens as a window 180 points
// wide naming the banks; a click on "Factory ROM" opens that bank's presets
// in a window as wide beside it, and a click on one activates it: the host
// hears of it and both windows go.
TEST_F(EditorPresetsX11, QuickPresetListOpensItsBanksAndAClickedFactoryPresetIsActivated)
{
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  zan::CView* button = clickOnEditorView(handler.get(), "header.button-popup-presets-quick");
  ASSERT_NE(button, nullptr);

  auto windowWidth = [&](zan::CView* popup) {
    auto* r = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XSync(host, False);
    if (!r || !r->nativeSurface() ||
        !XGetGeometry(host, Window(r->nativeSurface()->id()), &rootReturn, &x, &y, &w, &h, &border, &depth))
      return 0u;
    return w;
  };
  zan::CView* top = nullptr;
  int ox = 0, oy = 0;
  ASSERT_TRUE(popupCorner(button, top, ox, oy));
  EXPECT_EQ(windowWidth(top), 180u);
  auto* banks = dynamic_cast<zan::CTextView*>(top->findChild(zan::CString("list")));
  ASSERT_NE(banks, nullptr);
  ASSERT_EQ(banks->layout()->paragraphCount(), 2);
  EXPECT_EQ(zantest::text(banks->layout()->paragraphAt(1).RawText), "Factory ROM");
  const zan::CLayoutRect& a = banks->area()->totalRect();
  const zan::TextParagraph& rom = banks->layout()->paragraphAt(1);
  clickAt(ox + int(a.x + a.width / 2), oy + int(a.y + rom.StartY + rom.Height / 2));

  zan::CView* sub = nullptr;
  int sx = 0, sy = 0;
  ASSERT_TRUE(popupCorner(banks, sub, sx, sy));
  EXPECT_EQ(windowWidth(sub), 180u);
  EXPECT_GT(sx, ox + 100);
  auto* presets = dynamic_cast<zan::CTextView*>(sub->findChild(zan::CString("list")));
  ASSERT_NE(presets, nullptr);
  ASSERT_EQ(presets->layout()->paragraphCount(), 18);
  handler->clear();
  const zan::CLayoutRect& p = presets->area()->totalRect();
  const zan::TextParagraph& third = presets->layout()->paragraphAt(2);
  clickAt(sx + int(p.x + p.width / 2), sy + int(p.y + third.StartY + third.Height / 2));
  EXPECT_TRUE(hostHearsOfAPreset(*handler.get()));
  EXPECT_TRUE(pumpUntil([&] {
    for (zan::CObject* child : button->children)
      if (zantest::text(child->getName()).rfind("popup-", 0) == 0)
        return false;
    return true;
  })) << "both lists closed";
}

} // namespace
