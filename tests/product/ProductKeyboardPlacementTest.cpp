// Where the on-screen keyboard opens for the name box of a new reverb mode
// ("+" in the Reverb Mode Presets window) at UI scale 1.5 on a 1920 x 1200
// screen: below the line the name is typed into, above it when there is no
// room below, wholly on the screen and never over that line.

#include "tests/product/ProductEditorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace producteditortest;

namespace {

class ProductKeyboardPlacement : public ProductQuickSelectors
{
protected:
  static constexpr double kScreenW = 1920.0, kScreenH = 1200.0;

  // A new editor at UI scale 1.5 with the on-screen keyboard on, and its
  // Reverb Mode Presets window with its top moved to y on the screen.
  zan::CPresetManager* openModePresetsAt(double y)
  {
    rebuild(1.5); // which brings back the default screen
    zan::CNativeScreen screen;
    screen.frame = {0.0, 0.0, kScreenW, kScreenH};
    screen.visibleFrame = screen.frame;
    zan::headlessWindows().setScreens({screen});
    settle();
    auto* flag =
        dynamic_cast<zan::CSharedAttribute*>(root->findObject(zan::CString("ui.global-data.show-virtual-keyboard")));
    if (!flag || firstLine(flag->setValue(zan::CString("1"))) != "")
      return nullptr;
    settle();
    zan::CView* button = find<zan::CView>("footer.reverb-mode.presets");
    if (!button)
      return nullptr;
    clickInFooter(button);
    auto* manager = dynamic_cast<zan::CPresetManager*>(newestPopup(button));
    auto* r = manager ? dynamic_cast<zan::CWindowRenderer*>(manager->findChild(zan::CString("window-renderer")))
                      : nullptr;
    if (!r || firstLine(r->setAttrDouble("y", y, true)) != "")
      return nullptr;
    settle();
    return manager;
  }
};

TEST_F(ProductKeyboardPlacement, KeyboardOpensBesideTheNewPresetsNameLine)
{
  struct Row
  {
    const char* what;
    double windowY; // the window's top; its preset list starts 87 pixels lower
    bool below;
  };
  const Row rows[] = {
      {"near the middle, as reported", 473.0, true},
      {"near the top", 0.0, true},
      {"near the bottom, the window partly off the screen", 1040.0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    zan::CPresetManager* manager = openModePresetsAt(row.windowY);
    ASSERT_NE(manager, nullptr);
    zan::CHeadlessSurface* on = surfaceOf(manager);
    ASSERT_NE(on, nullptr);
    ASSERT_EQ(on->frame().y, row.windowY);
    clickIn(on, manager->button(zan::CPresetManager::kPresetAdd));
    settle();
    auto* box = dynamic_cast<zan::CView*>(manager->presetList()->findChild(zan::CString("temp-editbox")));
    ASSERT_NE(box, nullptr) << "the name box opened";
    auto* readout = dynamic_cast<zan::CTextView*>(box->findChild(zan::CString("readout")));
    ASSERT_NE(readout, nullptr);
    zan::CView* keyboard = newestPopup(readout);
    ASSERT_NE(keyboard, nullptr) << "the keyboard opened";
    zan::CHeadlessSurface* keys = surfaceOf(keyboard);
    ASSERT_NE(keys, nullptr);

    // The line typed into: the box sits at the top of its paragraph's row,
    // which is as high as the list's line of the same font.
    zan::CTextView* list = manager->presetList();
    const int32_t p = readout->getAttrInt("paragraph-index");
    ASSERT_GE(p, 0);
    ASSERT_LT(p, list->layout()->paragraphCount());
    const double lineTop = on->frame().y + box->area()->totalRect().y;
    const double lineBottom = lineTop + std::max(box->area()->totalRect().height, list->layout()->paragraphAt(p).Height);
    const zan::CNativeRect k = keys->frame();
    EXPECT_TRUE(k.y >= lineBottom || k.y + k.height <= lineTop)
        << "keyboard " << k.y << " to " << k.y + k.height << " over the line " << lineTop << " to " << lineBottom;
    if (row.below) {
      EXPECT_GE(k.y, lineBottom);
      EXPECT_LT(k.y, lineBottom + 4.0) << "right below the line";
    } else {
      EXPECT_LE(k.y + k.height, lineTop);
      EXPECT_GT(k.y + k.height, lineTop - 4.0) << "right above the line";
    }
    EXPECT_GE(k.x, 0.0);
    EXPECT_GE(k.y, 0.0);
    EXPECT_LE(k.x + k.width, kScreenW);
    EXPECT_LE(k.y + k.height, kScreenH);
  }
}

} // namespace
