// The view object: root and child links, shared and own colour records,
// colour slots and states, gradient animation, pointer helpers without a
// native window, clip slots and the layout result's slot and grid update.

#include "tests/ui/views/ViewTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewtest;
using zan::CIntRect;
using zan::CLayoutRect;
using zan::CView;
using zan::CViewColors;

std::vector<std::string> slotNames(CViewColors* record)
{
  std::vector<std::string> names;
  for (int32_t i = 0; i < record->slotNames.count(); ++i)
    names.push_back(text(record->slotNames[i]));
  return names;
}

class ViewObjectTest : public ViewObjectWorld
{
};

TEST_F(ViewObjectTest, RootAndChildLinks)
{
  ASSERT_NE(rootView->sectorMap(), nullptr);
  EXPECT_EQ(rootView->colors()->rootColors, rootView->colors());
  EXPECT_EQ(rootView->colors()->palette, palette);
  EXPECT_EQ(text(rootView->colors()->colorName), "Panel");
  EXPECT_EQ(rootView->parentViewObject(), nullptr);
  EXPECT_EQ(rootView->clipSlotCount(), 2);

  CView* child = cview(rootView, "child", {{"color", "Knob"}});
  EXPECT_EQ(child->sectorMap(), nullptr);
  EXPECT_EQ(child->parentViewObject(), rootView);
  EXPECT_EQ(child->rootViewObject(), rootView);
  EXPECT_EQ(child->colors()->rootColors, rootView->colors());
  EXPECT_EQ(text(child->colors()->colorName), "Knob");
  EXPECT_EQ(&child->clipSlot(1).parent->base, &child->clipSlot(0).base);
  EXPECT_EQ(child->getWindowRenderer(), renderer);
  EXPECT_TRUE(child->prepare());

  // No native window: neutral answers.
  double x = 5, y = 5;
  EXPECT_FALSE(child->getMousePos(x, y, true, true));
  EXPECT_EQ(x, -1.0);
  EXPECT_EQ(y, -1.0);
  EXPECT_FALSE(child->isPointerInWindow());
  EXPECT_EQ(child->getPointerScale(), 1.0);
  child->getWindowOrigin(x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(child->getMainRootView(), nullptr); // the renderer has no root view yet
  renderer->setRootView(rootView);
  EXPECT_EQ(child->getMainRootView(), rootView);

  // A view under a renderer-less root: still neutral.
  CView* bare = cview(ui, "bare", {{"is-root-view", "1"}});
  EXPECT_EQ(bare->getWindowRenderer(), nullptr);
  EXPECT_FALSE(bare->getMousePos(x, y, false, false));
  EXPECT_EQ(x, -1.0);
}

TEST_F(ViewObjectTest, InitFailures)
{
  std::string failure;
  cview(rootView, "bad", {{"shared-color", "ui.window-shared-data"}}, &failure);
  EXPECT_EQ(failure, "Unable to find shared color.");
  cview(rootView, "missing", {{"shared-color", "ui.nothing"}}, &failure);
  EXPECT_EQ(failure, "Unable to find shared color.");
  // A root view ignores shared-color.
  CView* root2 = cview(ui, "root2", {{"is-root-view", "1"}, {"shared-color", "ui.window-shared-data"}}, &failure);
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(root2->isColorShared());

  // A slot object needs a view above it.
  make(ui, "ui:view-color-slot", "slot", {{"color", "X"}}, true, &failure);
  EXPECT_EQ(failure, "Parent object is not a view.");
}

TEST_F(ViewObjectTest, ColorSlotsAttributeAndSlotObjects)
{
  CView* v = cview(rootView, "v", {{"color-slots", "|.|Text"}});
  EXPECT_EQ(slotNames(v->colors()), (std::vector<std::string>{"", "", "Text"}));

  CView* w = cview(rootView, "w");
  make(w, "ui:view-color-slot", "s3", {{"color", "Accent"}, {"slot-index", "3"}, {"is-color-abs-path", "1"}});
  EXPECT_EQ(slotNames(w->colors()), (std::vector<std::string>{"", "", "", "/Accent"}));
}

TEST_F(ViewObjectTest, SharedRecordOutlivesItsOwner)
{
  CView* owner = cview(rootView, "owner", {{"color", "Knob"}});
  CView* borrower = cview(owner, "borrower", {{"shared-color", "^"}, {"color-slots", "A|B"}, {"color", "Other"}});
  ASSERT_TRUE(borrower->isColorShared());
  CViewColors* record = owner->colors();
  EXPECT_EQ(borrower->colors(), record);
  EXPECT_EQ(text(record->colorName), "Knob"); // color and color-slots ignored
  EXPECT_EQ(slotNames(record), std::vector<std::string>{""});
  borrower->selectColorState("hover");
  EXPECT_EQ(record->stateNames.count(), 1);
  EXPECT_EQ(record->users(), 2);

  // The borrower detached first leaves the owner's record alive.
  const zan::CColor* knob = paint("Knob", 0.25);
  zan::CObject::destroyObject(borrower);
  EXPECT_EQ(record->users(), 1);
  EXPECT_EQ(owner->colors()->getColorBySlot(0), knob);

  // The owner detached first: the borrower still draws with the record.
  CView* owner2 = cview(rootView, "owner2", {{"color", "Knob"}});
  CView* borrower2 = cview(rootView, "borrower2", {{"shared-color", "ui.root.owner2"}});
  zan::CObject::destroyObject(owner2);
  EXPECT_EQ(borrower2->colors()->getColorBySlot(0), knob);
  EXPECT_EQ(CView::getSlotColor(borrower2->colors(), 0), knob);
}

TEST_F(ViewObjectTest, SlotColoursPerState)
{
  const zan::CColor* knobHover = paint("Knob_hover", 0.1);
  const zan::CColor* knobTextHover = paint("KnobText_hover", 0.2);
  const zan::CColor* knob = paint("Knob", 0.3);
  const zan::CColor* knobText = paint("KnobText", 0.4);
  const zan::CColor* accentHover = paint("Accent_hover", 0.5);
  CView* v = cview(rootView, "v", {{"color", "Knob"}, {"color-slots", ".|Text|/Accent"}});
  CViewColors* record = v->colors();

  EXPECT_EQ(record->getColorBySlot(0), knob);
  EXPECT_EQ(record->getColorBySlot(1), knobText);
  const int32_t hover = v->selectColorState("hover");
  EXPECT_EQ(hover, 1);
  EXPECT_EQ(record->getColorBySlot(0), knobHover);
  EXPECT_EQ(record->getColorBySlot(1), knobTextHover);
  EXPECT_EQ(record->getColorBySlot(2), accentHover);
  EXPECT_EQ(record->getColorBySlot(0, 0), knob); // a state passed explicitly
  EXPECT_EQ(text(record->pathOf("Text", hover)), "KnobText_hover");
  EXPECT_EQ(v->selectColorState(""), 0); // states are kept, never re-added
  EXPECT_EQ(record->stateNames.count(), 2);

  // Out of range: a console line and the palette's fallback, grey 69.
  console.lines.clear();
  const zan::CColor* wrong = record->getColorBySlot(7);
  EXPECT_EQ(wrong, &palette->fallbackColor());
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0].rfind("WRONG SLOT INDEX 7 (state 0) // 0x", 0), 0u) << console.lines[0];
  EXPECT_EQ(CView::getSlotColor(record, 3), &palette->fallbackColor());
  EXPECT_EQ(console.lines.back(), "WRONG COLOR INDEX 3");

  // An unknown name: the palette's line and its fallback colour.
  console.lines.clear();
  CView* u = cview(rootView, "u", {{"color", "Nothing"}});
  EXPECT_EQ(u->colors()->getColorBySlot(0), &palette->fallbackColor());
  EXPECT_EQ(console.lines[0], "Color not found: 'Nothing' // ui.palette");
  EXPECT_EQ(palette->fallbackColor().getShade(128).r, palette->fallbackColor().getShade(128).g);
}

// A raw slot: the colour a view supplies, in every state, instead of a
// palette name; a slot named "RAW" that was given no colour is still looked
// up by its name.
TEST_F(ViewObjectTest, RawSlotsTakeTheViewsOwnColour)
{
  const zan::CColor* knobHover = paint("Knob_hover", 0.1);
  const zan::CColor* knob = paint("Knob", 0.3);
  const zan::CColor* knobText = paint("KnobText", 0.4);
  CView* v = cview(rootView, "v", {{"color", "Knob"}, {"color-slots", ".|Text"}});
  CViewColors* record = v->colors();
  const int32_t hover = v->selectColorState("hover");
  EXPECT_EQ(record->getColorBySlot(1, 0), knobText);

  zan::CColor own;
  own.setLinear(1, 2, 3);
  record->setRawSlotColor(3, &own); // beyond the list: it grows
  EXPECT_TRUE(record->needsResolution());
  EXPECT_EQ(slotNames(record), (std::vector<std::string>{"", "Text", "", "RAW"}));
  EXPECT_EQ(record->getColorBySlot(3, 0), &own);
  EXPECT_EQ(record->getColorBySlot(3, hover), &own);
  EXPECT_EQ(record->getColorBySlot(0, 0), knob);
  EXPECT_EQ(record->getColorBySlot(0, hover), knobHover);
  EXPECT_EQ(record->getColorBySlot(1, 0), knobText);

  // Another colour for the slot: marked again even with the name unchanged.
  zan::CColor other;
  record->setRawSlotColor(3, &other);
  EXPECT_TRUE(record->needsResolution());
  EXPECT_EQ(record->getColorBySlot(3, 0), &other);
  // Renamed: the palette's colour again.
  record->setSlotName(3, "Text");
  EXPECT_EQ(record->getColorBySlot(3, 0), knobText);
  record->setRawSlotColor(-1, &own); // no such slot: nothing
  EXPECT_EQ(record->slotNames.count(), 4);

  // "RAW" from the attribute, with no colour given: a name like any other.
  const zan::CColor* knobRaw = paint("KnobRAW", 0.6);
  CView* w = cview(rootView, "w", {{"color", "Knob"}, {"color-slots", ".|RAW"}});
  EXPECT_EQ(w->colors()->getColorBySlot(1), knobRaw);
}

TEST_F(ViewObjectTest, RecordsResolveAgainOnlyWhenMarkedOrWhenThePaletteChanges)
{
  const zan::CColor* first = paint("Panel", 0.1);
  CView* v = cview(rootView, "v");
  EXPECT_EQ(v->colors()->getColorBySlot(0), first);
  const zan::CColor* second = paint("Panel", 0.2); // replaces the name
  EXPECT_EQ(v->colors()->getColorBySlot(0), first); // nothing marked
  ASSERT_EQ(firstLine(palette->notifyUpdated()), "");
  EXPECT_EQ(rootView->colors()->getColorBySlot(0), second); // the root listens
  EXPECT_EQ(v->colors()->getColorBySlot(0), first);
  ASSERT_EQ(setAttr(v, "color", "Panel"), ""); // unchanged: not marked
  EXPECT_EQ(v->colors()->getColorBySlot(0), first);

  // A palette swapped in the root record reaches every record.
  zan::CDynamicPalette* other = static_cast<zan::CDynamicPalette*>(add(ui, "palette2", "ui:dynamic-palette"));
  rootView->colors()->palette = other;
  EXPECT_EQ(v->colors()->getColorBySlot(0), &other->fallbackColor());
}

TEST_F(ViewObjectTest, GradientAnimation)
{
  CView* v = cview(rootView, "v");
  CView* c = cview(v, "c");
  shared->frameTime = 10.0;
  ASSERT_EQ(setAttr(v, "is-gradient-animated", "1"), "");
  EXPECT_TRUE(c->isGradientAnimated()); // passed on to child views
  shared->frameTime = 10.0 + 3.14159265358979 * 3.14159265358979 / 20.0; // half a cycle
  ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
  EXPECT_NEAR(v->colors()->gradientPhase, 1.0, 1e-9);
  EXPECT_TRUE(v->colors()->needsResolution());

  ASSERT_EQ(setAttr(v, "is-gradient-animated", "0"), "");
  EXPECT_FALSE(c->isGradientAnimated());
  EXPECT_NEAR(v->colors()->gradientPhase, 1.0, 1e-9); // until the next tick
  ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
  EXPECT_EQ(v->colors()->gradientPhase, 0.0);
  v->colors()->setPhase(0.5);
  ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), ""); // no longer subscribed
  EXPECT_EQ(v->colors()->gradientPhase, 0.5);
}

// A view's animations share its renderer's ticks: a look morph and the
// gradient, started in either order, each go on while the other starts and
// ends (one subscription per sender and event: a use of its own would be
// dropped or ended by the other's).
TEST_F(ViewObjectTest, AMorphAndTheGradientEachRunWhileTheOtherStartsAndEnds)
{
  constexpr double kHalfCycle = 3.14159265358979 * 3.14159265358979 / 20.0;
  for (const bool morphFirst : {false, true}) {
    SCOPED_TRACE(morphFirst ? "the morph first" : "the gradient first");
    CView* v = cview(rootView, morphFirst ? "m" : "g");
    zan::CViewStateLook look;
    look.names = "hover";
    shared->frameTime = 10.0;
    for (const bool morphTurn : {morphFirst, !morphFirst}) {
      if (morphTurn) {
        ASSERT_EQ(firstLine(v->startLookMorph(look, 0.1)), "");
      } else {
        ASSERT_EQ(setAttr(v, "is-gradient-animated", "1"), "");
      }
    }
    ASSERT_TRUE(v->isMorphRunning());
    // A look morph ends at the tick after the one that reached its end.
    shared->frameTime = 10.2;
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
    EXPECT_FALSE(v->isMorphRunning()) << "the morph stepped";
    shared->frameTime = 10.0 + kHalfCycle;
    ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
    EXPECT_NEAR(v->colors()->gradientPhase, 1.0, 1e-9) << "the gradient stepped after the morph ended";

    // A morph started while the gradient runs, then the gradient ended.
    look.names = "idle";
    ASSERT_EQ(firstLine(v->startLookMorph(look, 0.1)), "");
    ASSERT_EQ(setAttr(v, "is-gradient-animated", "0"), "");
    ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
    EXPECT_EQ(v->colors()->gradientPhase, 0.0);
    shared->frameTime += 0.2;
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(firstLine(renderer->runEventBridged("render", false)), "");
    EXPECT_FALSE(v->isMorphRunning()) << "the morph stepped after the gradient ended";
  }
}

TEST(ViewClipSlots, ToIntRect)
{
  struct Case
  {
    double v;
    int32_t expected;
  };
  const Case cases[] = {{10.4999, 11}, {10.49, 10}, {-10.5, -11}, {-10.49, -10}, {0.0, 0}};
  for (const Case& k : cases)
    EXPECT_EQ(zan::toIntRect(CLayoutRect{k.v, 0, 0, 0}).x, k.expected) << k.v;
  EXPECT_EQ(zan::toIntRect(CLayoutRect{0.4, 0.6, 10.2, 10.3}), (CIntRect{0, 1, 11, 10})); // edges, not sizes
}

TEST_F(ViewObjectTest, ClipSlotsFollowLayout)
{
  ASSERT_EQ(setAttr(rootView, "width", "500"), "");
  ASSERT_EQ(setAttr(rootView, "height", "300"), "");
  CView* v = cview(rootView, "v",
                   {{"placement", "overlay"}, {"outer-border", "l230 t10"}, {"width", "100"}, {"height", "40"},
                    {"opaque-border", "2"}});
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  rootView->sectorMap()->resize(rootView, 500, 300, 1.0);
  EXPECT_EQ(v->clipSlot(0).current, (CIntRect{230, 10, 100, 40}));
  EXPECT_EQ(v->clipSlot(1).current, (CIntRect{230, 10, 100, 40}));
  EXPECT_TRUE(v->clipSlot(1).hasOpaque);
  EXPECT_EQ(v->clipSlot(1).opaque, (CIntRect{232, 12, 96, 36}));

  const int32_t n = v->addClipArea();
  EXPECT_EQ(n, 2);
  v->setClipArea(n, CLayoutRect{90, 30, 50, 50}); // view coordinates, cut to slot 0
  EXPECT_EQ(v->clipSlot(n).base, (CIntRect{320, 40, 50, 50}));
  EXPECT_EQ(v->clipSlot(n).current, (CIntRect{320, 40, 10, 10}));
  v->setClipArea(0, CLayoutRect{0, 0, 1, 1}); // slots 0 and 1 belong to layout
  EXPECT_EQ(v->clipSlot(0).current, (CIntRect{230, 10, 100, 40}));
  v->setClipArea(n, CLayoutRect{500, 500, 5, 5}); // outside slot 0
  EXPECT_EQ(v->clipSlot(n).current.width, 0);

  // In a tile: the slot in tile coordinates, cut to the tile's clip.
  zan::CSector* tile = rootView->sectorMap()->tileAt(1, 0);
  tile->clip = tile->local;
  CIntRect out{-1, -1, -1, -1};
  EXPECT_TRUE(CView::clipSlotToContext(v->clipSlot(1), tile, out));
  EXPECT_EQ(out, (CIntRect{0, 10, 90, 40}));
  EXPECT_FALSE(CView::clipSlotToContext(v->clipSlot(n), tile, out));
  EXPECT_EQ(out, (CIntRect{0, 10, 90, 40})); // unchanged
  EXPECT_TRUE(CView::getOpaqueRectInContext(v->clipSlot(1), tile, out));
  EXPECT_EQ(out, (CIntRect{-8, 12, 96, 36}));

  // A layout change moves the registration in the grid and the slots.
  ASSERT_EQ(setAttr(v, "outer-border", "l10 t10"), "");
  ASSERT_EQ(firstLine(rootView->updateLayout()), "");
  EXPECT_EQ(v->clipSlot(0).current, (CIntRect{10, 10, 100, 40}));
  EXPECT_EQ(v->clipSlot(n).current.width, 0);
  EXPECT_EQ(rootView->sectorMap()->findViewAt(false, false, 250, 20), rootView);
  EXPECT_EQ(rootView->sectorMap()->findViewAt(false, false, 20, 20), v);

  // A detached view leaves the grid.
  zan::CObject::destroyObject(v);
  EXPECT_EQ(rootView->sectorMap()->findViewAt(false, false, 20, 20), rootView);
}

} // namespace
