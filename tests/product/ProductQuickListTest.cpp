// The quick preset list of the header's "v" button, worked with the pointer
// and the keys as a user works it: its top list of banks at a usable size,
// each bank's presets in a sub-list and a pick activating one, and the list
// closing as the other lists close while the button's lit state follows it.

#include "tests/product/ProductEditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace producteditortest;

namespace {

constexpr uint32_t kKeysymEscape = 0xff1b;

class ProductQuickList : public ProductPresets
{
protected:
  zan::CButton* quickButton() { return find<zan::CButton>("header.button-popup-presets-quick"); }

  static zan::CTextView* listOf(zan::CView* popup)
  {
    return popup ? dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list"))) : nullptr;
  }

  // A press and release on paragraph p of the list in popup's window.
  void clickItem(zan::CView* popup, int32_t p)
  {
    zan::CTextView* list = listOf(popup);
    zan::CHeadlessSurface* on = surfaceOf(popup);
    ASSERT_TRUE(list && on);
    ASSERT_LT(p, list->layout()->paragraphCount());
    const zan::CLayoutRect& l = list->area()->totalRect();
    const zan::TextParagraph& line = list->layout()->paragraphAt(p);
    click(on, l.x + l.width / 2, l.y + line.StartY + line.Height / 2);
  }

  // The Escape key as the server sends it to the window of surface on. The
  // press may close that window: its release then goes nowhere.
  void escape(zan::CHeadlessSurface* on)
  {
    const uint64_t id = on->id();
    for (zan::CX11RecordType type : {zan::CX11RecordType::kKeyPress, zan::CX11RecordType::kKeyRelease}) {
      zan::CHeadlessSurface* target = zan::headlessWindows().surface(id);
      if (!target)
        break;
      zan::CX11Record record;
      record.type = type;
      record.keysym = kKeysymEscape;
      record.time = ++clockMs;
      target->inject(record);
    }
    settle();
  }

  // A user bank "Mine" in the shared store, holding one preset "Bright Room"
  // with the states of factory preset 5 and the registry's prefix.
  zan::CAudioPreset storeUserBank()
  {
    zan::CAudioPreset made = factoryPreset(5);
    const std::string name = text(made.getName());
    made.setName(zan::CString((name.substr(0, name.find(':') + 1) + "Bright Room").c_str()));
    zan::CPresetBankStore store;
    store.attach(zan::gAppDataLocal, zan::CString("shared-banks"));
    zan::CAudioPresetBank* bank = store.banks().addNew();
    bank->setName(zan::CString("Mine"));
    bank->addPresetCopy(made);
    store.save(nullptr);
    settle();
    return made;
  }

  // Whether every state of wanted is the live state; the name is the
  // preset's own, whatever its states say.
  bool stateIs(const zan::CAudioPreset& wanted)
  {
    zan::CAudioPreset now;
    registry()->capturePreset(now, -1);
    for (const auto& entry : wanted.getStates()) {
      if (entry.key == "preset-name")
        continue;
      const zan::CAudioPreset::CEntry* live = now.findEntry(entry.key);
      if (!live || bytesOf(live->value) != bytesOf(entry.value))
        return false;
    }
    return true;
  }

  zan::CAudioPreset factoryPreset(int32_t index)
  {
    zan::CWriteSeqBuffer bytes;
    EXPECT_EQ(firstLine(registry()->acquirePreset(true, index, -1, bytes)), "");
    zan::CByteBuffer data;
    bytes.getData(data);
    zan::CMemoryReader reader(data.data(), int32_t(data.size()));
    zan::CAudioPreset preset;
    EXPECT_EQ(firstLine(preset.load(reader)), "");
    return preset;
  }

  // The registry's preset names as a list shows them: after the first ':'.
  std::vector<std::string> presetNames(bool factory)
  {
    zan::CStringArray names;
    registry()->getPresetNames(factory, names);
    std::vector<std::string> out;
    for (const zan::CString* n : names) {
      const std::string s = text(*n);
      const std::string::size_type colon = s.find(':');
      out.push_back(colon == std::string::npos ? s : s.substr(colon + 1));
    }
    return out;
  }
};

// The top list opens 180 points wide below its button, every bank's name in
// it and inside its window; without a user bank it still names the first
// two.
TEST_F(ProductQuickList, TheTopListNamesTheBanksAtAUsableSize)
{
  struct Case
  {
    const char* name;
    bool userBank;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"no user bank", false, {"Session Bank", "Factory ROM"}},
      {"a user bank", true, {"Session Bank", "Factory ROM", "Mine"}},
  };
  build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.userBank)
      storeUserBank();
    zan::CButton* button = quickButton();
    ASSERT_NE(button, nullptr);
    clickView(button);
    zan::CView* popup = newestPopup(button);
    zan::CTextView* list = listOf(popup);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(button->isActive());
    EXPECT_EQ(titles(list), c.titles);
    zan::CHeadlessSurface* on = surfaceOf(popup);
    ASSERT_NE(on, nullptr);
    EXPECT_DOUBLE_EQ(on->frame().width, 180.0);
    const zan::CLayoutRect& b = button->area()->totalRect();
    EXPECT_GE(on->frame().y, surface->frame().y + b.y + b.height - 1);
    const zan::CLayoutRect& l = list->area()->totalRect();
    EXPECT_GE(l.width, 120.0);
    const zan::TextParagraph& last = list->layout()->paragraphAt(list->layout()->paragraphCount() - 1);
    EXPECT_LE(l.y + last.StartY + last.Height, on->frame().height) << "the last bank shows whole";
    clickView(button);
    EXPECT_EQ(newestPopup(button), nullptr);
  }
}

// Each bank of the top list opens its presets beside it, no preset picked
// yet but the session's current program; a click on one activates it and
// closes both lists, and the button is no longer lit.
TEST_F(ProductQuickList, EachBankOpensItsPresetsAndAPickActivatesOne)
{
  build();
  const zan::CAudioPreset mine = storeUserBank();
  struct Case
  {
    const char* bank;
    int32_t item;
    int32_t pick;
  };
  const Case cases[] = {{"Session Bank", 0, 1}, {"Factory ROM", 1, 3}, {"Mine", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank);
    zan::CButton* button = quickButton();
    ASSERT_NE(button, nullptr);
    clickView(button);
    zan::CView* top = newestPopup(button);
    ASSERT_NE(listOf(top), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickItem(top, c.item));
    ASSERT_EQ(newestPopup(button), top) << "the top list stays open";
    zan::CView* sub = newestPopup(listOf(top));
    zan::CTextView* presets = listOf(sub);
    ASSERT_NE(presets, nullptr) << "no sub-list";
    zan::CHeadlessSurface* topSurface = surfaceOf(top);
    zan::CHeadlessSurface* subSurface = surfaceOf(sub);
    ASSERT_TRUE(topSurface && subSurface);
    EXPECT_DOUBLE_EQ(subSurface->frame().width, 180.0);
    EXPECT_GT(subSurface->frame().x, topSurface->frame().x + 100.0) << "beside the top list";

    const zan::CAudioPreset wanted = c.item == 1 ? factoryPreset(c.pick) : mine;
    switch (c.item) {
    case 0:
      EXPECT_EQ(titles(presets), presetNames(false));
      EXPECT_EQ(presets->layout()->ActiveParagraph, registry()->getCurrentProgram());
      break;
    case 1:
      EXPECT_EQ(titles(presets), presetNames(true));
      EXPECT_EQ(presets->layout()->SelectedParagraph, -1);
      break;
    default:
      EXPECT_EQ(titles(presets), std::vector<std::string>{"Bright Room"});
      EXPECT_EQ(presets->layout()->SelectedParagraph, -1);
      break;
    }
    if (c.item > 0) {
      EXPECT_FALSE(stateIs(wanted)) << "the pick must change the state";
    }

    ASSERT_NO_FATAL_FAILURE(clickItem(sub, c.pick));
    settle();
    if (c.item == 0) {
      EXPECT_EQ(registry()->getCurrentProgram(), c.pick);
    } else {
      EXPECT_TRUE(stateIs(wanted));
    }
    EXPECT_EQ(newestPopup(button), nullptr) << "both lists closed";
    EXPECT_FALSE(button->isActive());
  }
}

// A second press on the button closes the list and puts its light out. Escape
// and a press elsewhere in the editor treat the quick list as they treat the
// Impression list, a list of a selector: once lists are popup windows both
// close, the quick list with its sub-list open too.
TEST_F(ProductQuickList, TheListClosesAsAListDoesAndTheButtonFollowsIt)
{
  build();
  zan::CButton* quick = quickButton();
  ASSERT_NE(quick, nullptr);
  clickView(quick);
  ASSERT_NE(newestPopup(quick), nullptr);
  ASSERT_TRUE(quick->isActive());
  clickView(quick);
  EXPECT_EQ(newestPopup(quick), nullptr);
  EXPECT_FALSE(quick->isActive());
  settle();
  clickView(quick);
  EXPECT_NE(newestPopup(quick), nullptr) << "a third press opens it again";
  clickView(quick);

  auto* selector = find<zan::CControlArray>("header.impression.param-value-selector");
  ASSERT_TRUE(selector && selector->objectCount() == 1);
  auto* impression = dynamic_cast<zan::CButton*>(selector->object(0)->findChild(zan::CString("button")));
  ASSERT_NE(impression, nullptr);
  zan::CView* elsewhere = find<zan::CView>("header.product-name");
  ASSERT_NE(elsewhere, nullptr);

  struct Outcome
  {
    bool open;
    bool lit;
    bool popupWindow;
  };
  // Opens the list of button (and the quick list's "Factory ROM" when
  // withSubList), closes it by how, and tells what is left.
  auto run = [&](zan::CButton* button, const char* how, bool withSubList) -> Outcome {
    settle();
    clickView(button);
    zan::CView* popup = newestPopup(button);
    EXPECT_NE(popup, nullptr);
    if (!popup)
      return {false, false, false};
    auto* renderer = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
    const bool popupWindow = renderer && renderer->isPopupWindow;
    zan::CHeadlessSurface* on = surfaceOf(popup);
    if (withSubList) {
      clickItem(popup, 1);
      zan::CView* sub = newestPopup(listOf(popup));
      EXPECT_NE(sub, nullptr);
      if (sub)
        on = surfaceOf(sub);
    }
    if (std::string(how) == "Escape")
      escape(on);
    else
      clickView(elsewhere);
    const Outcome out{newestPopup(button) != nullptr, button->isActive(), popupWindow};
    // Whatever is left open goes, for the next case.
    if (zan::CView* left = newestPopup(button)) {
      EXPECT_EQ(firstLine(left->runEvent("close-window")), "");
      EXPECT_EQ(firstLine(button->runEvent("popup-closed")), "");
    }
    return out;
  };
  for (const char* how : {"Escape", "a press elsewhere"}) {
    SCOPED_TRACE(how);
    const Outcome reference = run(impression, how, false);
    for (bool withSubList : {false, true}) {
      SCOPED_TRACE(withSubList ? "with its sub-list open" : "top list only");
      const Outcome seen = run(quick, how, withSubList);
      EXPECT_EQ(seen.popupWindow, reference.popupWindow);
      EXPECT_EQ(seen.open, reference.open);
      EXPECT_EQ(seen.lit, reference.lit);
      if (seen.popupWindow) {
        EXPECT_FALSE(seen.open);
        EXPECT_FALSE(seen.lit);
      }
    }
  }
}

} // namespace
