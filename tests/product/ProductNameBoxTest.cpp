// The name box a preset window's list opens on one of its rows ("+" or a
// rename): it covers that row, as wide as the list less its margins and at
// least as tall as the row's line, and what is typed shows whole inside it
// as it is typed, at interface sizes 1 and 2.

#include "tests/product/ProductEditorFixture.h"
#include "tests/product/TextInk.h"

#include <gtest/gtest.h>

#include <string>

using namespace producteditortest;

namespace {

class ProductNameBox : public ProductQuickSelectors
{
protected:
  struct Opened
  {
    zan::CView* window = nullptr;
    zan::CTextView* list = nullptr;
    zan::CView* box = nullptr;
    zan::CTextView* readout = nullptr;
  };

  enum class Where { kBanks, kPresets, kReverbModes };

  // The window of where with a name box opened on its list as a user opens
  // one; its parts stay null when something did not open.
  Opened openNameBox(Where where)
  {
    Opened o;
    zan::CPresetManager* manager = nullptr;
    if (where == Where::kReverbModes) {
      zan::CView* button = find<zan::CView>("footer.reverb-mode.presets");
      if (!button)
        return o;
      clickInFooter(button);
      manager = dynamic_cast<zan::CPresetManager*>(newestPopup(button));
    } else {
      manager = openManager();
    }
    zan::CHeadlessSurface* on = manager ? surfaceOf(manager) : nullptr;
    if (!on)
      return o;
    o.window = manager;
    if (where == Where::kBanks) {
      o.list = manager->bankList();
      clickIn(on, manager->button(zan::CPresetManager::kBankAdd));
    } else {
      o.list = manager->presetList();
      clickIn(on, manager->button(zan::CPresetManager::kPresetAdd));
    }
    settle(); // the store's notice rebuilds the lists and opens the box
    o.box = dynamic_cast<zan::CView*>(o.list->findChild(zan::CString("temp-editbox")));
    o.readout = o.box ? dynamic_cast<zan::CTextView*>(o.box->findChild(zan::CString("readout"))) : nullptr;
    return o;
  }

  // Keys typed into the box, without the Return that would close it.
  static std::string type(zan::CTextView* readout, const std::string& typed)
  {
    for (char c : typed) {
      zan::CAttrList key;
      key.findOrInsert("keycode")->value.setInt(c);
      if (std::string f = firstLine(readout->runEvent("key-press", key)); !f.empty())
        return f;
    }
    return "";
  }
};

TEST_F(ProductNameBox, TheNameBoxCoversItsRowAndShowsTheTypedNameWhole)
{
  struct Case
  {
    const char* what;
    Where where;
    const char* typed;
  };
  const Case cases[] = {
      {"Preset Manager, a new bank", Where::kBanks, "My bank 15 ch"},
      {"Preset Manager, a new preset", Where::kPresets, "Bright plate, long tail"},
      {"Reverb Mode Presets, a new mode", Where::kReverbModes, "Wide hall with gy"},
  };
  for (double s : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at interface size " + std::to_string(s));
      rebuild(s);
      Opened o = openNameBox(c.where);
      ASSERT_NE(o.window, nullptr);
      ASSERT_NE(o.readout, nullptr) << "the name box opened";
      ASSERT_TRUE(o.readout->hasKeyFocus());
      ASSERT_EQ(type(o.readout, c.typed), "");
      ASSERT_EQ(o.readout->layout()->paragraphCount(), 1);
      ASSERT_EQ(text(o.readout->layout()->paragraphAt(0).RawText), c.typed);
      zan::CHeadlessSurface* on = surfaceOf(o.window);
      ASSERT_NE(on, nullptr);
      on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
      settle();

      // Window pixels throughout.
      const zan::CLayoutRect& list = o.list->area()->totalRect();
      const double left = o.list->area()->value(zan::CViewArea::kInnerLeft);
      const double right = o.list->area()->value(zan::CViewArea::kInnerRight);
      const zan::CLayoutRect& box = o.box->area()->totalRect();
      const int32_t p = o.readout->getAttrInt("paragraph-index");
      ASSERT_GE(p, 0);
      ASSERT_LT(p, o.list->layout()->paragraphCount());
      const zan::TextParagraph& row = o.list->layout()->paragraphAt(p);
      ASSERT_GT(row.Lines.count(), 0);
      EXPECT_NEAR(box.x, list.x + left, 1.0) << "from the list's left margin";
      EXPECT_GE(box.width, list.width - left - right - 1.0) << "to its right one";
      EXPECT_LE(box.x + box.width, list.x + list.width + 0.5) << "within the list";
      EXPECT_GE(box.height, row.Lines[0].Height) << "as tall as the row's line at least";
      EXPECT_NEAR(box.y, list.y + row.StartY, 1.0) << "on the row it edits";

      CTextInkReader reader;
      const CTextInk ink = reader.inkOf(o.readout);
      ASSERT_FALSE(ink.ink.isEmpty()) << "the typed name has ink";
      const zan::CIntRect boxPixels{int32_t(box.x), int32_t(box.y), int32_t(box.width), int32_t(box.height)};
      EXPECT_EQ(ink.ink.intersect(boxPixels), ink.ink)
          << "ink " << describe(ink.ink) << " outside the box " << describe(boxPixels);
      EXPECT_FALSE(ink.isCut()) << "ink " << describe(ink.ink) << " shown " << describe(ink.visible);
      ASSERT_EQ(firstLine(o.window->runEvent("close-window")), "");
      settle();
    }
  }
}

} // namespace
