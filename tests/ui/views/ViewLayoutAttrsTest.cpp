/*
 * Checks how view layout attributes are parsed and applied: border texts, the drawing scale, width
 * and height forms, placement, alignment, opacity, ratio limits and compact sizes. Most tests set
 * an attribute through setAttr, compare the returned error text, and then read the resulting state
 * back from the view's area. The table-driven tests build a fresh view, or reset the console, for
 * each case, so no case sees state left by an earlier one.
 */
#include "tests/ui/views/ViewTestUtil.h"

namespace viewtest {
namespace {

using zan::CViewArea;
using zan::CViewBasePlacement;

// Adds nothing to the fixture: the main root view, the console capture and the drawing scale all
// come from ViewWorld.
class ViewLayoutAttrsTest : public ViewWorld
{
};

// Calls parseBorder directly with no scaling and no rounding, so each expected side is the raw
// parsed number.
TEST_F(ViewLayoutAttrsTest, BorderSyntax)
{
  struct Case
  {
    const char* text;
    double left, top, right, bottom;
    bool consoleLine;
  };
  // "4 *T2": a starred token adds to what is already there, so top is 4+2=6. "  B1   *bB2 ":
  // bottom is 1+2=3, which shows a side letter repeated within one token adds only once. Extra
  // blanks and lowercase letters are accepted.
  const Case cases[] = {
      {"4", 4, 4, 4, 4, false},
      {"L2 R2", 2, 0, 2, 0, false},
      {"4 *T2", 4, 6, 4, 4, false},
      {"tb1.5 lr+3", 3, 1.5, 3, 1.5, false},
      {"  B1   *bB2 ", 0, 0, 0, 3, false},
      {"LT", 0, 0, 0, 0, false},       // letters only: nothing
      {"L1-2 T+", 0, 0, 0, 0, false},  // unparsable and empty numbers are 0
      {"4 L2x", 4, 4, 4, 4, true},     // stops at the second token
      {"x5", 0, 0, 0, 0, true},
  };
  TestView* v = view(main, "v");
  for (const Case& c : cases) {
    // The console is cleared for each case, so a case expecting one line counts only its own
    // messages.
    console.lines.clear();
    // The outputs start at -1, so every expected 0 proves that parseBorder wrote that side, even
    // for "x5", which fails outright.
    double l = -1, t = -1, r = -1, b = -1;
    v->parseBorder(c.text, CViewBasePlacement::BorderScale::kNone, CViewBasePlacement::BorderRound::kNone, l, t, r, b);
    EXPECT_EQ(l, c.left) << c.text;
    EXPECT_EQ(t, c.top) << c.text;
    EXPECT_EQ(r, c.right) << c.text;
    EXPECT_EQ(b, c.bottom) << c.text;
    if (c.consoleLine) {
      ASSERT_EQ(console.lines.size(), 1u) << c.text;
      // The error line quotes the whole text and ends with the view's full name. "4 L2x" keeps the
      // 4 from its first token even though the line is printed.
      EXPECT_EQ(console.lines[0], std::string("Invalid border syntax: '") + c.text + "' (2) // ui.main.v");
    } else {
      EXPECT_TRUE(console.lines.empty()) << c.text;
    }
  }
}

TEST_F(ViewLayoutAttrsTest, BordersFollowTheDrawingScale)
{
  // At scale 2, outer borders are rounded after scaling: L1.25 gives 2.5, which becomes 3, and
  // T1.5 gives exactly 3. Spread keeps 2.5, and inner 2 gives 4.
  setDrawingScale(2.0);
  TestView* v = view(main, "v", {{"outer-border", "L1.25 T1.5"}, {"spread", "L1.25"}, {"inner-border", "2"}});
  ASSERT_EQ(firstLine(main->updateLayout()), "");
  EXPECT_DOUBLE_EQ(v->area()->value(CViewArea::kOuterLeft), 3.0); // 2.5 rounds away from zero
  EXPECT_DOUBLE_EQ(v->area()->value(CViewArea::kOuterTop), 3.0);
  EXPECT_DOUBLE_EQ(v->area()->getSpreadLeft(), 2.5);              // spread is not rounded
  EXPECT_DOUBLE_EQ(v->area()->value(CViewArea::kInnerLeft), 4.0);

  // A value of "0" still turns the opaque border on. Only the empty text turns it off.
  ASSERT_EQ(setAttr(v, "opaque-border", "0"), "");
  EXPECT_TRUE(v->area()->hasOpaqueBorder());
  ASSERT_EQ(setAttr(v, "opaque-border", ""), "");
  EXPECT_FALSE(v->area()->hasOpaqueBorder());
}

TEST_F(ViewLayoutAttrsTest, WidthAndHeightForms)
{
  struct Case
  {
    const char* text;
    CViewArea::SizeMode mode;
    const char* error;
  };
  // Keywords are case-sensitive. "Balanced" and "auto" fall through to a fixed size rather than
  // failing, while "full" on its own is rejected and only "full-simple" selects the full mode.
  const Case cases[] = {
      {"balanced", CViewArea::kModeBalanced, ""},
      {"compact", CViewArea::kModeCompact, ""},
      {"compact 50%", CViewArea::kModeCompactFraction, ""},
      {"full-simple", CViewArea::kModeFull, ""},
      {"50%", CViewArea::kModeFraction, ""},
      {"%", CViewArea::kModeFraction, ""},
      {"auto", CViewArea::kModeFixed, ""},
      {"Balanced", CViewArea::kModeFixed, ""},
      {"12", CViewArea::kModeFixed, ""},
      {"full", CViewArea::kModeNone, "Invalid width syntax 'full'."},
      {"bal", CViewArea::kModeNone, "Invalid width syntax 'bal'."},
      {"compact 50", CViewArea::kModeNone, "Invalid width syntax 'compact 50'."},
      {"", CViewArea::kModeNone, "Width cannot be empty."},
  };
  for (const Case& c : cases) {
    // Each case uses a new view named "v" and destroys it at the end of the loop, so the size mode
    // from one case cannot hide a failure in the next.
    TestView* v = view(main, "v");
    EXPECT_EQ(setAttr(v, "width", c.text), c.error) << c.text;
    if (!*c.error) {
      EXPECT_EQ(v->area()->sizeMode(CViewArea::kHorizontal), c.mode) << c.text;
    }
    zan::CObject::destroyObject(v);
  }
  TestView* v = view(main, "v");
  EXPECT_EQ(setAttr(v, "height", "full"), "Invalid height syntax 'full'.");
  EXPECT_EQ(setAttr(v, "height", ""), "Height cannot be empty.");
  // A malformed compact form gets its own message: two blanks between "compact" and "5%" are not
  // accepted.
  EXPECT_EQ(setAttr(v, "height", "compact  5%"), "Invalid compact height syntax 'compact  5%'.");
}

TEST_F(ViewLayoutAttrsTest, SizesResolveAgainstTheParent)
{
  setDrawingScale(2.0);
  // The box's 100 layout units become 200 at scale 2. The child's 50% is taken from that 200,
  // giving 100, and its height of 10 becomes 20.
  TestView* box = view(main, "box", {{"width", "100"}, {"height", "40"}, {"placement", "top"}});
  TestView* half = view(box, "half", {{"width", "50%"}, {"height", "10"}, {"placement", "top"}});
  ASSERT_EQ(firstLine(main->updateLayout()), "");
  EXPECT_DOUBLE_EQ(box->area()->totalRect().width, 200.0); // layout units × drawing scale
  EXPECT_DOUBLE_EQ(half->area()->totalRect().width, 100.0);
  EXPECT_DOUBLE_EQ(half->area()->totalRect().height, 20.0);
}

TEST_F(ViewLayoutAttrsTest, FillingFormsTurnAnInlineViewDocked)
{
  TestView* w = view(main, "w", {{"placement", "inline"}});
  // A filling width form moves an inline view to a docked placement. The placement attribute text
  // is rewritten to "top" as well.
  ASSERT_EQ(setAttr(w, "width", "compact 50%"), "");
  EXPECT_EQ(text(w->getAttrString("placement")), "top");
  EXPECT_EQ(w->area()->placementKind(), CViewArea::kPlaceTop);
  EXPECT_EQ(w->area()->sizeMode(CViewArea::kHorizontal), CViewArea::kModeCompactFraction);

  TestView* bad = view(main, "bad", {{"placement", "inline"}});
  // The placement has already changed to top by the time the syntax error is reported.
  EXPECT_EQ(setAttr(bad, "width", "compact  50%"), "Invalid compact width syntax 'compact  50%'.");
  EXPECT_EQ(bad->area()->placementKind(), CViewArea::kPlaceTop); // the change stays

  TestView* h = view(main, "h", {{"placement", "inline"}});
  // A filling height form docks the view on the left instead of the top.
  ASSERT_EQ(setAttr(h, "height", "full-simple"), "");
  EXPECT_EQ(h->area()->placementKind(), CViewArea::kPlaceLeft);
  EXPECT_EQ(h->area()->sizeMode(CViewArea::kVertical), CViewArea::kModeFull);
}

TEST_F(ViewLayoutAttrsTest, Placement)
{
  TestView* target = view(main, "target");
  // Creates a view and then destroys it as main's last child, so that "plain", added next, is an
  // object that is not a view.
  view(main, "notview"); // replaced below by a plain object of that name
  zan::CObject::destroyObject(main->children[main->children.count() - 1]);
  add(main, "plain");

  TestView* v = view(main, "v", {{"placement", "left"}});
  EXPECT_EQ(v->area()->placementKind(), CViewArea::kPlaceLeft);
  EXPECT_EQ(setAttr(v, "placement", "sideways"), "Invalid placement 'sideways'.");

  ASSERT_EQ(setAttr(v, "placement-match", "ui.main.plain"), "");
  // The match target is resolved only when placement becomes "match". A target that is not a view
  // fails with the path in the message, and the previous left placement is kept.
  EXPECT_EQ(setAttr(v, "placement", "match"), "Invalid match 'ui.main.plain'.");
  EXPECT_EQ(v->area()->placementKind(), CViewArea::kPlaceLeft);

  ASSERT_EQ(setAttr(v, "placement-match", "^.target"), "");
  ASSERT_EQ(setAttr(v, "placement", "match"), "");
  EXPECT_EQ(v->area()->placementKind(), CViewArea::kPlaceMatch);
  EXPECT_EQ(v->area()->matchTarget(), target->area());
  // "full" is rejected as a width elsewhere, but it is accepted while the view matches a target;
  // so is the empty text.
  ASSERT_EQ(setAttr(v, "width", "full"), ""); // ignored while matching
  ASSERT_EQ(setAttr(v, "width", ""), "");

  ASSERT_EQ(setAttr(main, "placement", "nonsense"), ""); // a root view ignores it
  EXPECT_EQ(main->area()->placementKind(), CViewArea::kPlaceFull);
}

TEST_F(ViewLayoutAttrsTest, AlignmentKeywords)
{
  TestView* v = view(main, "v");
  ASSERT_EQ(setAttr(v, "alignment-h", "right"), "");
  ASSERT_EQ(setAttr(v, "alignment-v", "top"), "");
  ASSERT_EQ(setAttr(v, "inline-alignment-h", "center"), "");
  ASSERT_EQ(setAttr(v, "inline-alignment-v", "bottom"), "");
  // Horizontal and vertical keywords map to -1, 0 or 1: right and bottom give 1, top gives -1,
  // center gives 0.
  EXPECT_EQ(v->area()->alignmentH(), 1);
  EXPECT_EQ(v->area()->alignmentV(), -1);
  EXPECT_EQ(v->area()->inlineAlignmentH(), 0);
  EXPECT_EQ(v->area()->inlineAlignmentV(), 1);

  // Keywords belong to one axis and are case-sensitive. A rejected value leaves the earlier
  // setting in place, as the final check on alignmentH shows.
  EXPECT_EQ(setAttr(v, "alignment-h", "top"), "Invalid alignment-h 'top'.");
  EXPECT_EQ(setAttr(v, "alignment-v", "Left"), "Invalid alignment-v 'Left'.");
  EXPECT_EQ(setAttr(v, "inline-alignment-h", ""), "Invalid inline-alignment-h ''.");
  EXPECT_EQ(setAttr(v, "inline-alignment-v", "left"), "Invalid inline-alignment-v 'left'.");
  EXPECT_EQ(v->area()->alignmentH(), 1);
}

TEST_F(ViewLayoutAttrsTest, OpacityTexts)
{
  struct Case
  {
    const char* attr;
    const char* text;
    double own;
  };
  // Values are clamped to the range 0 to 1, percentages are divided by 100, and a comma works as
  // the decimal mark. Unreadable text gives 0 for opacity but 1 for draw-opacity. setAttr reports
  // no error in any case.
  const Case cases[] = {
      {"opacity", "150%", 1.0},  {"opacity", "-20%", 0.0},     {"opacity", "40%", 0.4},
      {"opacity", "0,25", 0.25}, {"opacity", "cloudy", 0.0},   {"draw-opacity", "1.5", 1.0},
      {"draw-opacity", "-3", 0.0}, {"draw-opacity", "cloudy", 1.0}, {"draw-opacity", "0.3", 0.3},
  };
  for (const Case& c : cases) {
    TestView* v = view(main, "v");
    ASSERT_EQ(setAttr(v, c.attr, c.text), "");
    const double own = std::string(c.attr) == "opacity" ? v->opacity() : v->drawOpacity();
    EXPECT_DOUBLE_EQ(own, c.own) << c.attr << " " << c.text;
    zan::CObject::destroyObject(v);
  }
}

TEST_F(ViewLayoutAttrsTest, LimitsRatiosAndCompactSizes)
{
  // Both the view and its child are made scrollable before the child's ratio attributes are set.
  TestView* v = view(main, "v", {{"is-scrollable", "1"}});
  TestView* s = view(v, "s", {{"is-scrollable", "1"}});
  ASSERT_EQ(setAttr(s, "min-ratio-x", "0.8"), "");
  // A ratio below the minimum is raised to it: 0.5 becomes 0.8.
  ASSERT_EQ(setAttr(s, "ratio-x", "0.5"), "");
  EXPECT_DOUBLE_EQ(s->area()->value(CViewArea::kRatioX), 0.8);
  ASSERT_EQ(setAttr(s, "min-ratio-x", "0"), "");
  // The minimum ratio is kept between 0.0001 and 1: 0 is raised to 0.0001 and 3 is lowered to 1.
  EXPECT_DOUBLE_EQ(s->area()->minRatioX(), 0.0001);
  ASSERT_EQ(setAttr(s, "min-ratio-y", "3"), "");
  EXPECT_DOUBLE_EQ(s->area()->minRatioY(), 1.0);

  ASSERT_EQ(setAttr(v, "min-width", "compact"), "");
  EXPECT_EQ(v->area()->minMode(CViewArea::kHorizontal), CViewArea::kModeCompact);
  ASSERT_EQ(setAttr(v, "min-height", "balanced"), "");
  EXPECT_EQ(v->area()->minMode(CViewArea::kVertical), CViewArea::kModeBalanced);
  ASSERT_EQ(setAttr(v, "max-width", "compact"), ""); // no keyword: a fixed 0
  EXPECT_EQ(v->area()->maxMode(CViewArea::kHorizontal), CViewArea::kModeFixed);
  ASSERT_EQ(setAttr(v, "max-height", "25%"), "");
  EXPECT_EQ(v->area()->maxMode(CViewArea::kVertical), CViewArea::kModeFraction);

  // "auto" leaves the automatic compact width as it is.
  ASSERT_EQ(setAttr(v, "compact-width", "30"), "");
  // An explicit compact width turns the automatic size off, and "auto" does not turn it back on.
  EXPECT_FALSE(v->area()->hasAutoCompactSize(CViewArea::kHorizontal));
  ASSERT_EQ(setAttr(v, "compact-width", "auto"), "");
  EXPECT_FALSE(v->area()->hasAutoCompactSize(CViewArea::kHorizontal));
}

} // namespace
} // namespace viewtest
