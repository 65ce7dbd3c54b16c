// The global-settings window opened from the settings window, and the label
// copy-and-paste window.

#include "tests/product/ProductEditorFixture.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "Sources/UI/Palette/Style.h"
#include "Sources/UI/Presets/History.h"
#include "Sources/UI/Presets/QuickPresetSelector.h"

#include <gtest/gtest.h>

#include <string>

using namespace producteditortest;

namespace productglobalsettings {

// A fixture on top of ProductSettings. openGlobalSettings fills the two fields below, and the
// tests click through them afterwards, so it must run before either field is read.
class GlobalSettingsWindow : public ProductSettings
{
protected:
  // The global-settings window opened through the settings window's
  // "General" button, painted once; null when it did not open.
  zan::CView* openGlobalSettings()
  {
    // The clicks are sent to settingsSurface, so a settings window without a surface counts as a
    // failure to open.
    zan::CView* settings = openSettings();
    if (!settings || !settingsSurface)
      return nullptr;
    // A full-frame redraw and a settle paint the settings window before its "General" button is
    // clicked.
    settingsSurface->requestRedraw({0, 0, settingsSurface->fbWidth(), settingsSurface->fbHeight()});
    settle();
    general = in(settings, "buttons.global");
    if (!general)
      return nullptr;
    clickIn(settingsSurface, general);
    settle();
    // The global-settings window is the newest popup of the settings window. Its own surface is
    // where its rows get clicked.
    zan::CView* window = newestPopup(settings);
    globalSurface = window ? surfaceOf(window) : nullptr;
    if (!globalSurface)
      return nullptr;
    globalSurface->requestRedraw({0, 0, globalSurface->fbWidth(), globalSurface->fbHeight()});
    settle();
    return window;
  }

  // Reads one switch from the shared object "ui.global-data.<name>", whose attribute carries the
  // same name. For example, "tablet-mode" is read as attribute "tablet-mode" of
  // "ui.global-data.tablet-mode". A missing object reads as false.
  bool globalSwitch(const std::string& name)
  {
    zan::CObject* data = root->findObject(zan::CString(("ui.global-data." + name).c_str()));
    return data && data->getAttrBool(name.c_str());
  }

  // Kept so a second click on the same button can close the window again.
  zan::CView* general = nullptr;
  zan::CHeadlessSurface* globalSurface = nullptr;
};

// Every switch a reader uses and the style's three, each a checkbox whose
// click flips the shared switch and whose caption acts as the box.
TEST_F(GlobalSettingsWindow, EachCheckboxFlipsItsSwitch)
{
  build();
  zan::CView* window = openGlobalSettings();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(text(window->getAttrString("title")), "General settings");
  EXPECT_NE(dynamic_cast<zan::CWinDrag*>(window), nullptr);
  EXPECT_TRUE(window->getAttrBool("is-window-draggable"));
  // Nine switches are checked; the last three belong to the style.
  for (const char* name : {"radial-knob-mode", "show-knob-labels", "show-virtual-keyboard", "is-mouse-wheel-on-lists",
                           "tablet-mode", "is-curve-drag-adds-points", "ui-shadows", "ui-spotlight", "ui-textures"}) {
    SCOPED_TRACE(name);
    zan::CView* box = in(window, (std::string("rows.") + name + ".button").c_str());
    zan::CView* caption = in(window, (std::string("rows.") + name + ".caption").c_str());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(caption, nullptr);
    // Every caption must carry a non-empty hint.
    EXPECT_FALSE(text(caption->getAttrString("hint")).empty());
    // The starting value is read rather than assumed. The box click must give !before, and the
    // caption click must bring back before. Each switch therefore ends as it began, which the
    // tablet-mode check below relies on.
    const bool before = globalSwitch(name);
    EXPECT_EQ(box->getAttrBool("is-active"), before);
    clickIn(globalSurface, box);
    EXPECT_EQ(globalSwitch(name), !before);
    EXPECT_EQ(box->getAttrBool("is-active"), !before);
    clickIn(globalSurface, caption);
    EXPECT_EQ(globalSwitch(name), before);
  }
  // A reader of the switches follows the window.
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  // CGlobalSettings::tabletMode starts false here because the loop restored every switch; each
  // click on the box must be mirrored in the field.
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->tabletMode);
  clickIn(globalSurface, in(window, "rows.tablet-mode.button"));
  EXPECT_TRUE(settings->tabletMode);
  clickIn(globalSurface, in(window, "rows.tablet-mode.button"));
  EXPECT_FALSE(settings->tabletMode);
  // A second click on "General" closes it (other popups, such as the
  // hint's, may stay).
  const zan::CString name = window->getName();
  // Only the window's name is used after this click: it is taken first and then looked up among
  // the settings window's children.
  clickIn(settingsSurface, general);
  settle();
  // The settings window is fetched again as the newest popup of the header's settings button.
  zan::CView* settingsWindow = newestPopup(find<zan::CView>("header.settings"));
  ASSERT_NE(settingsWindow, nullptr);
  // Only the global window's absence is checked, so other popups may remain open.
  EXPECT_EQ(settingsWindow->findChild(name), nullptr);
}

// The style's switches change "ui.style", which redraws every open window:
// the main window and both settings windows are shown again.
TEST_F(GlobalSettingsWindow, StyleSwitchesChangeTheStyleAndRedrawTheOpenWindows)
{
  build();
  zan::CView* window = openGlobalSettings();
  ASSERT_NE(window, nullptr);
  zan::CObject* style = root->findObject("ui.style");
  ASSERT_NE(style, nullptr);
  // The shadows start hidden. The loop flips each style switch once and never flips it back, so
  // toggling "ui-shadows" takes "is-shadow-hidden" from 1.0 to the 0.0 checked at the end.
  EXPECT_EQ(style->getAttrDouble("is-shadow-hidden"), 1.0);
  for (const char* name : {"ui-shadows", "ui-spotlight", "ui-textures"}) {
    SCOPED_TRACE(name);
    // Settling before the counts are read keeps earlier presents out of the comparison.
    settle();
    const int32_t mainBefore = surface->presentCount();
    const int32_t settingsBefore = settingsSurface->presentCount();
    const bool before = style->getAttrBool(name);
    clickIn(globalSurface, in(window, (std::string("rows.") + name + ".button").c_str()));
    EXPECT_EQ(style->getAttrBool(name), !before);
    settle();
    // A style change must present both the main surface and the settings surface again.
    EXPECT_GT(surface->presentCount(), mainBefore);
    EXPECT_GT(settingsSurface->presentCount(), settingsBefore);
  }
  EXPECT_EQ(style->getAttrDouble("is-shadow-hidden"), 0.0);
}

// The label window shows the label it was opened with and puts all of it
// on the clipboard; it drags and closes.
TEST_F(ProductWindows, LabelWindowCopiesItsLabel)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  // The clipboard is filled with other text first, so the copy is seen to replace it.
  zan::CClipboard::setText(zan::CString("before"));
  zan::CAttrList p;
  p.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-label-copy-paste"));
  p.findOrInsert("title-message")->value.setText(zan::CString("1000 Hz; 2000 Hz"));
  // "popup-toggle" opens the popup named by "popup-tag" and shows "title-message" as its label; an
  // empty first line means the event reported no error.
  ASSERT_EQ(zantest::firstLine(main->runEvent("popup-toggle", p)), "");
  settle();
  // The label window is a CWinErrorMessage, which is why isDragEnabled can be checked on it.
  auto* window = dynamic_cast<zan::CWinErrorMessage*>(newestPopup(main));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isDragEnabled());
  EXPECT_EQ(text(window->findChild(zan::CString("title"))->getAttrString("title")), "Label");
  EXPECT_EQ(text(window->findChild(zan::CString("label"))->getAttrString("title")), "1000 Hz; 2000 Hz");
  zan::CHeadlessSurface* on = surfaceOf(window);
  ASSERT_NE(on, nullptr);
  // The leading dot makes the button path relative to the window.
  clickIn(on, dynamic_cast<zan::CView*>(window->findObject(zan::CString(".buttons.copy"))));
  zan::CString copied;
  zan::CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "1000 Hz; 2000 Hz");
  clickIn(on, dynamic_cast<zan::CView*>(window->findObject(zan::CString(".buttons.close"))));
  settle();
  // After the close click the main view has no popup left.
  EXPECT_EQ(newestPopup(main), nullptr);
  // Any console line with "not found" fails the test, so a lookup inside the label window that
  // misses also fails it.
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

// Lets each table row hold its class test as a plain function pointer.
template <class T>
bool isA(zan::CObject* object)
{
  return dynamic_cast<T*>(object) != nullptr;
}

// The objects the editor's views and readers reach by path, each of its
// class, in the tree the view builds.
TEST_F(ProductEditor, NamedPathsResolveToTheirClasses)
{
  build();
  // Each row pairs a path with a class test and the class's name for the failure message.
  struct Row
  {
    const char* path;
    bool (*is)(zan::CObject*);
    const char* klass;
  };
  const Row rows[] = {
    {"ui.interface-client", isA<zan::CAudioInterfaceClient>, "CAudioInterfaceClient"},
    {"ui.window-shared-data", isA<zan::CWindowSharedData>, "CWindowSharedData"},
    {"ui.global-settings", isA<zan::CGlobalSettings>, "CGlobalSettings"},
    {"ui.palette", isA<zan::CDynamicPalette>, "CDynamicPalette"},
    {"ui.style", isA<zan::CStyle>, "CStyle"},
    {"ui.plugin-control", isA<zan::CPluginControl>, "CPluginControl"},
    {"ui.groupsel", isA<zan::CParamGroupSelector>, "CParamGroupSelector"},
    {"ui.viz-exchange", isA<zan::CVizExchange>, "CVizExchange"},
    {"ui.diff-time-bridge", isA<zan::CParamBridge>, "CParamBridge"},
    {"ui.main-window.window-renderer", isA<zan::CWindowRenderer>, "CWindowRenderer"},
    {"ui.main-window.window-status.frame", isA<zan::CStatusLineController>, "CStatusLineController"},
    {"ui.main-window.header.ab-pair.ab", isA<zan::CButtonAB>, "CButtonAB"},
    {"ui.main-window.header.impression.param-value-selector", isA<zan::CControlArray>, "CControlArray"},
    {"ui.main-window.header.ramp-type.param-value-selector", isA<zan::CControlArray>, "CControlArray"},
    {"ui.main-window.panels.reverb.groove.time.knob-base", isA<zan::CKnob>, "CKnob"},
    {"ui.main-window.footer.history", isA<zan::CHistory>, "CHistory"},
    {"ui.main-window.footer.reverb-mode.selector", isA<zan::CQuickPresetSelector>, "CQuickPresetSelector"},
    {"ui.main-window.footer.spatial-mode.selector", isA<zan::CQuickPresetSelector>, "CQuickPresetSelector"},
  };
  for (const Row& row : rows) {
    zan::CObject* object = root->findObject(zan::CString(row.path));
    // A missing path stops the test, while a wrong class is only reported and the remaining rows
    // are still checked.
    ASSERT_NE(object, nullptr) << row.path;
    EXPECT_TRUE(row.is(object)) << row.path << " is no " << row.klass;
  }
}

} // namespace productglobalsettings
