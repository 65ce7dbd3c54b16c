// The product's lists as a user meets them: every popup list, the preset
// windows' lists and the colour list show their items whole at interface
// sizes 1 and 2, however narrow the button that opens a list; the colour
// list shows the colours' titles; and the item under the pointer is marked,
// the selected one excepted.

#include "tests/product/ProductEditorFixture.h"
#include "tests/product/TextInk.h"

#include "Sources/UI/Views/ViewColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

constexpr const char* kListsPopupTag = "ui:window-app-popup-list";

class ProductLists : public ProductPresets
{
protected:
  struct Opener
  {
    zan::CView* view = nullptr;
    std::string tag;
  };

  // Every view below root that opens a popup through its "popup" record,
  // with the popup's tag.
  static void collectOpeners(zan::CObject* object, std::vector<Opener>& out)
  {
    for (zan::CObject* child : object->children) {
      auto* view = dynamic_cast<zan::CView*>(object);
      if (view && text(child->getName()) == "popup" && !dynamic_cast<zan::CView*>(child))
        for (zan::CObject* data : child->children)
          if (text(data->getAttrString("attr")) == "popup-tag")
            out.push_back(Opener{view, text(data->getAttrString("value"))});
      collectOpeners(child, out);
    }
  }

  static bool opensWindowWithLists(const std::string& tag)
  {
    return tag == "ui:win-settings" || tag == "ui:win-global-settings" || tag == "ui:win-color-editor" ||
           tag.rfind("ui:win-preset-manager", 0) == 0;
  }

  zan::CHeadlessSurface* surfaceOfView(zan::CView* view)
  {
    auto* windowRoot = dynamic_cast<zan::CView*>(view->rootViewObject());
    return windowRoot ? surfaceOf(windowRoot) : nullptr;
  }

  // The window named "popup-N" with the largest N below object (each
  // opened window gets the next N, whichever view owns it); its N in number.
  static zan::CView* newestWindow(zan::CObject* object, int64_t& number)
  {
    zan::CView* found = nullptr;
    for (zan::CObject* child : object->children) {
      const std::string name = text(child->getName());
      auto* view = dynamic_cast<zan::CView*>(child);
      if (view && name.rfind("popup-", 0) == 0 && name.size() > 6 &&
          name.find_first_not_of("0123456789", 6) == std::string::npos && std::stoll(name.substr(6)) > number) {
        number = std::stoll(name.substr(6));
        found = view;
      }
      if (zan::CView* below = newestWindow(child, number))
        found = below;
    }
    return found;
  }

  zan::CView* newestWindow()
  {
    int64_t number = 0;
    return newestWindow(root, number);
  }

  // Opens the popup of opener as a user does: the pointer over it (the
  // footer's status line makes way for it), then a click. Null when no
  // window opened.
  zan::CView* open(zan::CView* opener)
  {
    zan::CHeadlessSurface* on = opener ? surfaceOfView(opener) : nullptr;
    if (!on)
      return nullptr;
    zan::CView* before = newestWindow();
    const zan::CLayoutRect& r = opener->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    zan::CView* window = nullptr;
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
      if (attempt > 0) {
        pointer(on, zan::CX11RecordType::kMotion, x, y, 0);
        settle();
      }
      click(on, x, y);
      window = newestWindow();
      if (window == before)
        window = nullptr;
    }
    if (zan::CHeadlessSurface* shown = window ? surfaceOf(window) : nullptr) {
      shown->requestRedraw({0, 0, shown->fbWidth(), shown->fbHeight()});
      settle();
    }
    return window;
  }

  // A button of fewer than three items steps to the next on a click and
  // opens no list.
  static bool stepsInstead(zan::CView* opener)
  {
    auto* button = dynamic_cast<zan::CButton*>(opener);
    return button && !button->getAttrString("item-list").isEmpty() && button->itemCount() < 3;
  }

  // The next opening lets the closing finish.
  void close(zan::CView* window) { ASSERT_EQ(firstLine(window->runEvent("close-window")), ""); }

  // Every list of the window shows its items whole from left to right (a
  // long list scrolls, so lines below its end count as shown); the number
  // of lists with text.
  int32_t expectListsWhole(zan::CView* windowRoot, const std::string& where)
  {
    CTextInkReader reader;
    int32_t lists = 0;
    for (const CTextInk& t : reader.texts(windowRoot)) {
      auto* list = dynamic_cast<zan::CTextView*>(t.view);
      if (!list || !list->getAttrBool("is-paragraph-hoverable"))
        continue;
      ++lists;
      EXPECT_GE(t.ink.x, t.visible.x) << where << ": " << t.path << " \"" << t.text << "\" ink " << describe(t.ink)
                                      << " shown " << describe(t.visible);
      EXPECT_LE(t.ink.right(), t.visible.right()) << where << ": " << t.path << " \"" << t.text << "\" ink "
                                                  << describe(t.ink) << " shown " << describe(t.visible);
    }
    return lists;
  }

  // The lists of windowRoot, then those of every popup list and list
  // window its views open, and so on below them.
  void visit(zan::CView* windowRoot, const std::string& where, int depth, int32_t& popupLists)
  {
    expectListsWhole(windowRoot, where);
    std::vector<Opener> openers;
    collectOpeners(windowRoot, openers);
    for (const Opener& o : openers) {
      const bool isList = o.tag == kListsPopupTag;
      if ((!isList && (!opensWindowWithLists(o.tag) || depth >= 2)) || (isList && stepsInstead(o.view)))
        continue;
      const std::string name = where + " > " + text(o.view->getFullName()) + " (" + o.tag + ")";
      zan::CView* window = open(o.view);
      EXPECT_NE(window, nullptr) << name << " opened nothing";
      if (!window)
        continue;
      if (isList) {
        EXPECT_EQ(expectListsWhole(window, name), 1) << name;
        ++popupLists;
      } else {
        visit(window, name, depth + 1, popupLists);
      }
      close(window);
    }
  }

  zan::CTextView* popupList(zan::CView* popup)
  {
    return popup ? dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list"))) : nullptr;
  }

  // A list of titles opened as a popup list by opener (as wide as it plus
  // widthModif), painted once as the server's first Expose would have it
  // painted. Null, with the failure, when it did not open.
  zan::CView* openPopupList(zan::CView* opener, const char* name, const zan::CStringArray& titles, double widthModif)
  {
    zan::CObject* ui = root->findObject(zan::CString("ui"));
    zan::CObject* values = nullptr;
    EXPECT_EQ(firstLine(ui->addChild(values, "ui:value-list-manual", name, false)), "");
    if (!values)
      return nullptr;
    EXPECT_EQ(firstLine(values->init()), "");
    EXPECT_EQ(firstLine(values->initChilds()), "");
    EXPECT_EQ(firstLine(static_cast<zan::CValueList*>(values)->setValues(titles)), "");
    zan::CAttrList toggle;
    toggle.findOrInsert("popup-tag")->value.setString(zan::CString(kListsPopupTag));
    toggle.findOrInsert("text-source")->value.setString(values->getFullName());
    toggle.findOrInsert("is-same-width")->value.setInt(1);
    toggle.findOrInsert("width-modif")->value.setDouble(widthModif);
    toggle.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
    EXPECT_EQ(firstLine(opener->runEvent("popup-toggle", toggle)), "");
    settle();
    zan::CView* popup = newestPopup(opener);
    zan::CHeadlessSurface* on = popupList(popup) ? surfaceOf(popup) : nullptr;
    EXPECT_NE(on, nullptr) << name << " did not open";
    if (!on)
      return nullptr;
    on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
    settle();
    return popup;
  }
};

// Every popup and selector list the editor opens (the panels' and the
// header's selectors, the quick preset list, the footer's lists, the
// settings' lists) and the lists of the preset windows, the settings and
// the colour editor, at interface sizes 1 and 2.
TEST_F(ProductLists, EveryListShowsItsItemsWholeAtScalesOneAndTwo)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE("interface size " + std::to_string(s));
    rebuild(s);
    int32_t popupLists = 0;
    visit(mainView(), "main window", 0, popupLists);
    // Bandwidth, Impression, the quick preset list, the footer's two, the
    // interface size and the colour schemes at least (Random and Ramp Type
    // have two items each: a click steps them).
    EXPECT_GE(popupLists, 7);
  }
}

// A list opened by a button narrower than its items is as wide as its
// widest item, and keeps a strip for its bar only while the bar shows; the
// opener's width still sets the list's when it is wider.
TEST_F(ProductLists, APopupListIsAtLeastAsWideAsItsWidestItem)
{
  build();
  zan::CView* opener = find<zan::CView>("header.product-name");
  ASSERT_NE(opener, nullptr);
  struct Case
  {
    const char* name;
    int32_t entries;   // short entries besides the long one
    double widthModif; // added to the opener's width
    bool widened;      // the opener's width alone would cut the long entry
    bool scrolls;
  };
  const Case cases[] = {
      {"short list, narrow opener", 2, -150.0, true, false},
      {"short list, wide opener", 2, 200.0, false, false},
      {"long list, narrow opener", 40, -150.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zan::CStringArray titles;
    titles.add(zan::CString("A rather long entry of this list"));
    for (int32_t i = 0; i < c.entries; ++i)
      titles.add(zan::CString(("Entry " + std::to_string(i)).c_str()));
    zan::CView* popup = openPopupList(opener, c.name, titles, c.widthModif);
    ASSERT_NE(popup, nullptr);
    zan::CTextView* list = popupList(popup);

    const double asked = std::max(0.0, opener->area()->totalRect().width + c.widthModif);
    const double width = popup->area()->totalRect().width;
    if (c.widened)
      EXPECT_GT(width, asked + 20);
    else
      EXPECT_EQ(width, asked);
    EXPECT_EQ(expectListsWhole(popup, c.name), 1);
    auto* bar = dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentViewObject()->isStateActive("shown"), c.scrolls);
    const zan::CLayoutRect& clip = list->area()->clipRect();
    const double windowRight = popup->area()->totalRect().x + width - 3; // inside the frame's border
    if (c.scrolls) {
      const zan::CLayoutRect& strip = bar->parentViewObject()->area()->totalRect();
      EXPECT_NEAR(strip.width, 22.0, 0.5);
      EXPECT_LE(clip.x + clip.width, strip.x + 0.5) << "the list leaves the bar its room";
      EXPECT_NEAR(strip.x + strip.width, windowRight, 0.5) << "and the bar lies inside the window";
    } else {
      EXPECT_NEAR(clip.x + clip.width, windowRight, 0.5) << "no strip without a bar";
    }
    close(popup);
    settle();
  }
}

// A list whose widest item is wider than the screen opens no wider than the
// screen's visible part and wholly on it; its list then fits the window,
// the bar's strip too when it scrolls, and cuts the long item.
TEST_F(ProductLists, APopupListIsNeverWiderThanTheScreen)
{
  struct Case
  {
    const char* name;
    double scale;
    int32_t entries;    // short entries besides the long one
    double visibleLeft; // the visible part's left edge, from the opener's centre
  };
  const Case cases[] = {
      {"opener in the middle", 1.0, 2, -150.0},
      {"opener near the left edge, size 2", 2.0, 2, -20.0},
      {"long list, opener near the right edge", 1.0, 40, -280.0},
  };
  constexpr double kVisibleWidth = 300.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild(c.scale);
    zan::CView* opener = find<zan::CView>("header.product-name");
    ASSERT_NE(opener, nullptr);
    const zan::CLayoutRect& o = opener->area()->totalRect();
    zan::CNativeScreen screen;
    screen.frame = {-2000.0, 0.0, 6000.0, 1200.0};
    const double left = std::round(surface->frame().x + o.x + o.width / 2 + c.visibleLeft);
    screen.visibleFrame = {left, 0.0, kVisibleWidth, 1200.0};
    zan::headlessWindows().setScreens({screen});

    zan::CStringArray titles;
    std::string longest;
    for (int i = 0; i < 6; ++i)
      longest += "A very long entry, longer than the screen is wide. ";
    titles.add(zan::CString(longest.c_str()));
    for (int32_t i = 0; i < c.entries; ++i)
      titles.add(zan::CString(("Entry " + std::to_string(i)).c_str()));
    zan::CView* popup = openPopupList(opener, "wide-items", titles, 0.0);
    ASSERT_NE(popup, nullptr);
    zan::CTextView* list = popupList(popup);
    zan::CHeadlessSurface* on = surfaceOf(popup);

    const zan::CNativeRect f = on->frame();
    const zan::CNativeRect& v = screen.visibleFrame;
    EXPECT_GT(f.width, kVisibleWidth - 1.0) << "as wide as the screen lets it";
    EXPECT_LE(f.width, kVisibleWidth);
    EXPECT_GE(f.x, v.x);
    EXPECT_LE(f.x + f.width, v.x + v.width);
    EXPECT_GE(f.y, v.y);
    EXPECT_LE(f.y + f.height, v.y + v.height);
    // Its list inside the window's frame, the bar's strip too.
    const double windowRight = popup->area()->totalRect().x + popup->area()->totalRect().width;
    const zan::CLayoutRect& clip = list->area()->clipRect();
    EXPECT_LE(clip.x + clip.width, windowRight - 2.5) << "the list within the window's border";
    auto* bar = dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentViewObject()->isStateActive("shown"), c.entries > 20);
    if (c.entries > 20) {
      const zan::CLayoutRect& strip = bar->parentViewObject()->area()->totalRect();
      EXPECT_LE(strip.x + strip.width, windowRight - 2.5) << "the bar inside the window";
      EXPECT_LE(clip.x + clip.width, strip.x + 0.5) << "the list leaves the bar its room";
    }
    // The long item stays on its line, which the list cuts.
    const zan::TextParagraph& item = list->layout()->paragraphAt(0);
    ASSERT_EQ(item.Lines.count(), 1);
    EXPECT_GT(item.Lines[0].Width, clip.width);
    close(popup);
    settle();
  }
}

// The colour editor's list shows each colour's title, never the name after
// the ";" of its item, and the longest title whole at sizes 1 and 2.
TEST_F(ProductLists, TheColourListShowsTheTitlesWholeAtScalesOneAndTwo)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE("interface size " + std::to_string(s));
    rebuild(s);
    zan::CView* settings = open(find<zan::CView>("header.settings"));
    ASSERT_NE(settings, nullptr);
    zan::CView* editor = open(dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".buttons.colors"))));
    ASSERT_NE(editor, nullptr);
    auto* list = dynamic_cast<zan::CTextView*>(editor->findObject(zan::CString(".color-picker.color-selector.list")));
    ASSERT_NE(list, nullptr);
    auto* values = dynamic_cast<zan::CValueList*>(root->findObject(zan::CString("ui.palette.color-list")));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(list->layout()->paragraphCount(), values->items.count());
    bool longestShown = false;
    for (int32_t i = 0; i < values->items.count(); ++i) {
      // Items are "[IMG=…] title;name"; headings carry the unavailability
      // prefix, which the list takes off.
      std::string item = text(values->items[i]);
      if (item.rfind("[N/A]", 0) == 0)
        item.erase(0, 5);
      const std::string shown = text(list->layout()->paragraphAt(i).Text);
      EXPECT_EQ(shown, item.substr(0, item.rfind(';'))) << item;
      const std::string longest = "] Highlighted ruler label text";
      longestShown = longestShown || (shown.size() > longest.size() &&
                                      shown.compare(shown.size() - longest.size(), longest.size(), longest) == 0);
    }
    EXPECT_TRUE(longestShown);
    CTextInkReader reader;
    const CTextInk ink = reader.inkOf(list);
    EXPECT_GE(ink.ink.x, ink.visible.x);
    EXPECT_LE(ink.ink.right(), ink.visible.right()) << describe(ink.ink) << " shown " << describe(ink.visible);
  }
}

// The pointer over an item that is not the selected one lays the list's
// hover colour over that item's background, in a popup list and in the
// preset manager's list; over the selected item it adds nothing, and the
// mark follows the pointer.
TEST_F(ProductLists, TheItemUnderThePointerIsMarkedExceptTheSelectedOne)
{
  build();
  auto checkHover = [&](zan::CTextView* list, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(list, nullptr);
    zan::CHeadlessSurface* on = surfaceOfView(list);
    ASSERT_NE(on, nullptr);
    const int32_t count = list->layout()->paragraphCount();
    const int32_t selected = list->layout()->SelectedParagraph;
    ASSERT_GE(count, 3);
    ASSERT_GE(selected, 0);
    const int32_t hovered = (selected + 1) % count, other = (selected + 2) % count;
    // A point of each item left of its text, in the list's inner border.
    const zan::CLayoutRect& l = list->area()->totalRect();
    auto spot = [&](int32_t p, double& x, double& y) {
      const zan::TextParagraph& at = list->layout()->paragraphAt(p);
      x = l.x + 1;
      y = l.y + at.StartY + at.Height / 2;
    };
    auto pixelOf = [&](int32_t p) {
      double x = 0, y = 0;
      spot(p, x, y);
      return on->pixel(int32_t(x), int32_t(y));
    };
    const uint32_t before[3] = {pixelOf(selected), pixelOf(hovered), pixelOf(other)};

    double x = 0, y = 0;
    spot(hovered, x, y);
    pointer(on, zan::CX11RecordType::kMotion, x + 20, y, 0);
    settle();
    EXPECT_EQ(list->layout()->HoverParagraph, hovered);
    // Slot 0 of the list's colour record in the state the view shows.
    zan::CViewColors* record = list->colors();
    ASSERT_NE(record, nullptr);
    record->resolve();
    ASSERT_GE(record->slotNames.count(), 1);
    EXPECT_EQ(text(record->slotNames[0]), "/HoveredParagraph");
    const int32_t index = record->currentState * record->slotNames.count();
    ASSERT_LT(index, record->slotColors.count());
    const zan::CColor* hover = record->slotColors[index];
    ASSERT_NE(hover, nullptr) << "the list has a hover colour";
    const zan::CPixel full = hover->getShade(255);
    const double a = hover->getOpacity();
    ASSERT_GT(a, 0.0);
    const uint32_t marked = pixelOf(hovered);
    const int32_t shifts[3] = {16, 8, 0};
    const uint8_t channels[3] = {full.r, full.g, full.b};
    for (int c = 0; c < 3; ++c) {
      const double bg = double((before[1] >> shifts[c]) & 0xff);
      const double want = bg + (double(channels[c]) - bg) * a;
      EXPECT_NEAR(double((marked >> shifts[c]) & 0xff), want, 3.0)
          << "channel " << c << ": colour " << int(channels[c]) << " at " << a << " over " << bg;
    }
    EXPECT_NE(marked, before[1]);
    EXPECT_EQ(pixelOf(selected), before[0]);
    EXPECT_EQ(pixelOf(other), before[2]);

    // Over the selected item: its own background only, the old mark gone.
    spot(selected, x, y);
    pointer(on, zan::CX11RecordType::kMotion, x + 20, y, 0);
    settle();
    EXPECT_EQ(list->layout()->HoverParagraph, selected);
    EXPECT_EQ(pixelOf(selected), before[0]);
    EXPECT_EQ(pixelOf(hovered), before[1]);
  };

  // The Impression selector's popup list.
  auto* selector = find<zan::CControlArray>("header.impression.param-value-selector");
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->objectCount(), 1);
  auto* button = dynamic_cast<zan::CView*>(selector->object(0)->findChild(zan::CString("button")));
  ASSERT_NE(button, nullptr);
  zan::CView* popup = open(button);
  checkHover(popupList(popup), "popup list");
  if (popup)
    close(popup);

  // The preset manager's list of the factory bank's presets.
  zan::CPresetManager* manager = openManager();
  ASSERT_NE(manager, nullptr);
  if (zan::CHeadlessSurface* shown = surfaceOf(manager)) {
    shown->requestRedraw({0, 0, shown->fbWidth(), shown->fbHeight()});
    settle();
  }
  select(manager, 1, 0);
  settle();
  checkHover(manager->presetList(), "preset list");
}

} // namespace
