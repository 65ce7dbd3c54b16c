// The wrapper's layout: markup, glyph lookup, wrapping, alignment,
// placement, line lookup by height and the diagnostic listing.

#include "tests/ui/text/TextTestUtil.h"

#include <cmath>
#include <memory>

using texttest::wide;
using zan::CString;
using zan::CTextWrapper;
using zan::TextLine;
using zan::TextParagraph;

namespace {

// Fixture with image sets for the [IMG=...] tests and five fonts of different advances. Record
// widths then show which style laid a glyph out: bold 12, bold italic 13, italic 11, regular 10,
// superscript 6.
class TextLayout : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    sets.addSets(*this, shared);
    bold.reset(texttest::makeFont(256, 12));
    boldItalic.reset(texttest::makeFont(256, 13));
    italic.reset(texttest::makeFont(256, 11));
    regular.reset(texttest::makeFont(256, 10));
    sup.reset(texttest::makeFont(256, 6));
    // The array order gives the style slots: bold, bold italic, italic, regular, superscript. Slot
    // 3, regular, is what the other checks compare against.
    zan::CFont* fonts[5] = {bold.get(), boldItalic.get(), italic.get(), regular.get(), sup.get()};
    wrapper.setFonts(fonts);
    wrapper.setTextAlignment(CTextWrapper::kLeft);
    wrapper.setWrapWidth(400);
    // Console lines are cleared so the message checks see only this test's output.
    console.lines.clear();
  }

  // The records of paragraph 0's first line.
  const zan::CArray<zan::TextChar, 1>& records(int32_t paragraph = 0, int32_t line = 0)
  {
    return wrapper.paragraphAt(paragraph).Lines[line].Chars;
  }

  texttest::ImageSetFixtures sets;
  std::unique_ptr<zan::CFont> bold, boldItalic, italic, regular, sup;
  texttest::FakeOwner owner;
  CTextWrapper wrapper{&owner};
};

// A record width tells which font laid a glyph out, and a tag that is not taken is laid out as
// text, one record per character. In "[I]a[B]b[/I]c", "b" is bold italic (13), and "c" stays bold
// (12) after the italic ends.
TEST_F(TextLayout, MarkupSwitchesStylesAndUnknownBracketsShowAsText)
{
  struct Case
  {
    const char* text;
    std::vector<double> widths; // of the records in order
  };
  // In "[IMG=x]y]" the set "x" is unknown, so all nine characters, the tag and "y]", become
  // regular glyphs.
  const Case cases[] = {
      {"a[B]b[/B]c", {10, 12, 10}},
      {"[b]", {10, 10, 10}},        // names are case-sensitive
      {"[B", {10, 10}},             // no closing bracket
      {"[X]", {10, 10, 10}},        // unknown tag: every unit laid out
      {"[I]a[B]b[/I]c", {11, 13, 12}},
      {"[SUP]a[/SUP]a", {6, 10}},
      {"a[C1]b[C2]c[/C2]d", {10, 10, 10, 10}},
      {"[[[B]x", {10, 10, 12}},     // each "[" tried up to the first "]"
      {"[IMG=x]y]", {10, 10, 10, 10, 10, 10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wrapper.clearParagraphs();
    wrapper.addParagraph(c.text);
    const auto& chars = records();
    ASSERT_EQ(chars.count(), int32_t(c.widths.size()));
    for (int32_t i = 0; i < chars.count(); ++i)
      EXPECT_EQ(chars[i].Width, c.widths[size_t(i)]) << "record " << i;
  }
  wrapper.clearParagraphs();
  wrapper.addParagraph("a[C1]b[C2]c[/C2]d");
  const auto& chars = records();
  EXPECT_EQ(chars[0].ColorIndex, 0u);
  EXPECT_EQ(chars[1].ColorIndex, 1u);
  // Inside C1, C2 sets colour index 2, and closing C2 goes back to C1's index 1.
  EXPECT_EQ(chars[2].ColorIndex, 2u); // C2 wins over C1
  EXPECT_EQ(chars[3].ColorIndex, 1u);
  EXPECT_EQ(chars[1].Image, regular->getImage('b'));
  // TextIndex counts the markup too: "d" sits at offset 16 of "a[C1]b[C2]c[/C2]d".
  EXPECT_EQ(chars[3].TextIndex, 16);
}

TEST_F(TextLayout, SuperscriptRisesByHalfTheFontHeight)
{
  wrapper.addParagraph("a[SUP]b");
  const auto& chars = records();
  ASSERT_EQ(chars.count(), 2);
  EXPECT_EQ(chars[1].Image, sup->getImage('b'));
  EXPECT_DOUBLE_EQ(chars[0].ShiftY - chars[1].ShiftY, wrapper.FontHeight / 2);
  // With FontAscent 14.997 and FontDescent 5, ceil(19.997) − ceil(5) gives a base ShiftY of 15;
  // the superscript's is 6 less, half the FontHeight of 12.
  EXPECT_DOUBLE_EQ(chars[0].ShiftY, std::ceil(wrapper.FontAscent + wrapper.FontDescent) - std::ceil(wrapper.FontDescent));
}

TEST_F(TextLayout, InlineImagesStatesAndMissingSets)
{
  wrapper.addParagraph("[IMG=set#r:on]x[IMG=set#r:on][IMG=set#r:off][IMG=set#r]");
  const TextParagraph& p = wrapper.paragraphAt(0);
  // Repeated state names are kept once, so the two "on" images share index 0 and "off" takes index
  // 1.
  ASSERT_EQ(p.StateNames.count(), 2);
  EXPECT_EQ(texttest::text(p.StateNames[0]), "on");
  const auto& chars = p.Lines[0].Chars;
  ASSERT_EQ(chars.count(), 5);
  EXPECT_EQ(chars[0].StateIndex, 0);
  EXPECT_EQ(chars[0].HasNoState, 0);
  EXPECT_EQ(chars[0].IsGlyph, 0);
  EXPECT_EQ(chars[0].Width, 11);
  EXPECT_EQ(chars[2].StateIndex, 0);
  EXPECT_EQ(chars[3].StateIndex, 1);
  // An image tag with no state part gets StateIndex -1 and HasNoState set.
  EXPECT_EQ(chars[4].StateIndex, -1);
  EXPECT_EQ(chars[4].HasNoState, 1);
  // "[IMG=set#r:on]" is 14 characters and "x" is at 14, so the second image starts at offset 15.
  EXPECT_EQ(chars[2].TextIndex, 15);
  EXPECT_TRUE(console.lines.empty());

  // A missing set shows the tag as text; a missing range the set's first image.
  wrapper.clearParagraphs();
  wrapper.addParagraph("[IMG=nosuchset#x]");
  // "[IMG=nosuchset#x]" is 17 characters, and each one becomes a record.
  EXPECT_EQ(records().count(), 17);
  wrapper.clearParagraphs();
  wrapper.addParagraph("[IMG=set#nosuchrange]");
  ASSERT_EQ(records().count(), 1);
  // An unknown range still shows one image, 8 wide, and writes the one console message checked
  // below.
  EXPECT_EQ(records()[0].Width, 8);
  EXPECT_EQ(console.lines, std::vector<std::string>{"Range not found <nosuchrange>"});
}

TEST_F(TextLayout, ATallImageRaisesTheLineAndShiftsItsBase)
{
  wrapper.addParagraph("a[IMG=is.button#IconRMB]");
  const TextLine& line = wrapper.paragraphAt(0).Lines[0];
  EXPECT_EQ(line.NaturalHeight, 30);
  // The line's natural height is 30. With FontHeight 12 and FontAscent 14.997, BaseShift = 15 + 6
  // − 14.997 = 6.003.
  EXPECT_DOUBLE_EQ(line.BaseShift, 15 + wrapper.FontHeight / 2 - wrapper.FontAscent);
  // The image's ShiftY is (14.997 + 5) × 0.5 − 15 = −5.0015, moving it up relative to the text.
  EXPECT_DOUBLE_EQ(line.Chars[1].ShiftY, (wrapper.FontAscent + wrapper.FontDescent) * 0.5 - 15);
  EXPECT_EQ(line.Height, 30);
}

TEST_F(TextLayout, UnavailablePrefixAndLengthCut)
{
  wrapper.addParagraph("[N/A]abc");
  wrapper.addParagraph("[N/A");
  // The limit is set after the first two paragraphs, so only "abcdef" is cut. Its Text becomes
  // "abcd" while RawText keeps all six characters.
  wrapper.MaxParagraphLength = 4;
  wrapper.addParagraph("abcdef");
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(0).Text), "abc");
  EXPECT_EQ(wrapper.paragraphAt(0).IsUnavailable, 1);
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(0).RawText), "[N/A]abc");
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(1).Text), "[N/A");
  EXPECT_EQ(wrapper.paragraphAt(1).IsUnavailable, 0);
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(2).Text), "abcd");
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(2).RawText), "abcdef");
  // setParagraphText returns false when the new text equals what paragraph 2 already shows.
  EXPECT_FALSE(wrapper.setParagraphText(2, "abcd"));
  // It also returns false for index 3, one past the last paragraph.
  EXPECT_FALSE(wrapper.setParagraphText(3, "x"));
}

TEST_F(TextLayout, LineBreaksEndLinesAndATrailingBreakLeavesAnEmptyLine)
{
  struct Case
  {
    CString text;
    int32_t lines;
    int32_t lastRecords;
  };
  // Each case gives the text, its line count and the record count of its last line. A trailing
  // "[BR]" or "\n" leaves an empty last line, and empty text still has one line.
  const Case cases[] = {{"ab[BR]", 2, 0}, {"ab\n", 2, 0}, {"a[BR]b", 2, 1}, {"", 1, 0}, {"a\n\nb", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(texttest::text(c.text));
    wrapper.clearParagraphs();
    wrapper.addParagraph(c.text);
    const TextParagraph& p = wrapper.paragraphAt(0);
    ASSERT_EQ(p.Lines.count(), c.lines);
    EXPECT_EQ(p.Lines[c.lines - 1].Chars.count(), c.lastRecords);
  }
  // The glyph before a newline rounds its advance, the others floor it.
  std::unique_ptr<zan::CFont> fractional(texttest::makeFont(256, 7.6));
  zan::CFont* fonts[5] = {fractional.get(), fractional.get(), fractional.get(), fractional.get(), fractional.get()};
  wrapper.setFonts(fonts);
  wrapper.clearParagraphs();
  wrapper.addParagraph("aa\nb");
  const TextParagraph& p = wrapper.paragraphAt(0);
  EXPECT_EQ(p.Lines[0].Chars[0].Width, 7);
  EXPECT_EQ(p.Lines[0].Chars[1].Width, 8);
  EXPECT_EQ(p.Lines[1].Chars[0].Width, 8);
  EXPECT_EQ(p.Lines[0].Width, 15);
}

TEST_F(TextLayout, WrappingBreaksAtSpacesAndJustifiesAllButTheLastLine)
{
  wrapper.setTextWrapped(true);
  wrapper.setTextAlignment(CTextWrapper::kJustify);
  wrapper.setWrapWidth(80);
  wrapper.addParagraph("a b c d efghijk");
  const TextParagraph& p = wrapper.paragraphAt(0);
  ASSERT_EQ(p.Lines.count(), 2);
  // 7 records and one pixel after the last glyph before the break space;
  // three spaces share the 9 pixels left.
  EXPECT_EQ(p.Lines[0].Chars.count(), 7);
  EXPECT_EQ(p.Lines[0].Width, 71);
  EXPECT_DOUBLE_EQ(p.Lines[0].JustifyExtra, 3);
  EXPECT_EQ(p.Lines[1].StartIndex, 8);
  EXPECT_EQ(p.Lines[1].Chars[0].TextIndex, 8);
  EXPECT_EQ(p.Lines[1].JustifyExtra, 0);

  // A word longer than the width overflows on its own line.
  wrapper.clearParagraphs();
  wrapper.addParagraph("abcdefghijkl mn");
  const TextParagraph& q = wrapper.paragraphAt(0);
  ASSERT_EQ(q.Lines.count(), 2);
  EXPECT_EQ(q.Lines[0].Chars.count(), 12);
  // 121 is 12 glyphs of 10 plus the one pixel, past the width of 80. "mn" starts at 13, after the
  // space at 12.
  EXPECT_EQ(q.Lines[0].Width, 121);
  EXPECT_EQ(q.Lines[1].StartIndex, 13);

  // The styles rewind to the break with the pen: "b" stays regular.
  wrapper.clearParagraphs();
  wrapper.setTextAlignment(CTextWrapper::kLeft);
  wrapper.addParagraph("aaaaaa b[B]c");
  const TextParagraph& r = wrapper.paragraphAt(0);
  ASSERT_EQ(r.Lines.count(), 2);
  ASSERT_EQ(r.Lines[1].Chars.count(), 2);
  EXPECT_EQ(r.Lines[1].Chars[0].Width, 10);
  EXPECT_EQ(r.Lines[1].Chars[1].Width, 12);

  // No room at all: the paragraph keeps no line.
  wrapper.setWrapWidth(0.5);
  EXPECT_EQ(wrapper.paragraphAt(0).Lines.count(), 0);
}

TEST_F(TextLayout, AlignmentPlacesLines)
{
  wrapper.BorderLeft = 3;
  wrapper.BorderRight = 5;
  struct Case
  {
    uint32_t alignment;
    double x;
    double emptyX;
  };
  // Each case gives an alignment with the expected X of "ab" (20 wide) and of the empty line.
  // Centred lines have their middle at 50 (50 − 10 = 40), right-aligned lines end at 93 (93 − 20 =
  // 73), and left and justify both start at the left border, 3.
  const Case cases[] = {{CTextWrapper::kCentre, 40, 50}, {CTextWrapper::kLeft, 3, 3}, {CTextWrapper::kRight, 73, 93},
                        {CTextWrapper::kJustify, 3, 3}};
  wrapper.setWrapWidth(100);
  wrapper.addParagraph("ab");
  wrapper.addParagraph("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    wrapper.setTextAlignment(c.alignment);
    EXPECT_DOUBLE_EQ(wrapper.paragraphAt(0).Lines[0].X, c.x);
    EXPECT_DOUBLE_EQ(wrapper.paragraphAt(1).Lines[0].X, c.emptyX);
  }
}

TEST_F(TextLayout, GlyphFallbackBySlotCount)
{
  const CString text = wide({300});
  wrapper.addParagraph(text);
  ASSERT_EQ(records().count(), 1);
  // Code 300 is past the 256 slots, so slot 164 is drawn instead.
  EXPECT_EQ(records()[0].Image, regular->getImage(164));

  std::unique_ptr<zan::CFont> small(texttest::makeFont(100, 10));
  zan::CFont* fonts[5] = {small.get(), small.get(), small.get(), small.get(), small.get()};
  // setFonts re-lays out the paragraph. With only 100 slots neither 300 nor 164 is there, so no
  // record is made.
  wrapper.setFonts(fonts);
  EXPECT_EQ(records().count(), 0);
  // Control characters make no record either.
  wrapper.setParagraphText(0, wide({'a', 9, 'b'}));
  EXPECT_EQ(records().count(), 2);
}

TEST_F(TextLayout, RuleParagraphIsFlatAndNeverHoldsTheCaret)
{
  wrapper.addParagraph("x");
  wrapper.addParagraph(zan::kRuleParagraphText);
  const TextParagraph& rule = wrapper.paragraphAt(1);
  ASSERT_EQ(rule.Lines.count(), 1);
  const TextLine& line = rule.Lines[0];
  EXPECT_EQ(line.X, 0);
  // The rule line is 3 high at X 0 and holds one record, zero wide and flagged as a rule.
  EXPECT_EQ(line.Height, 3);
  ASSERT_EQ(line.Chars.count(), 1);
  EXPECT_EQ(line.Chars[0].Width, 0);
  EXPECT_EQ(line.Chars[0].IsRule, 1);
  const double y = line.StartY + 1;
  // Only with the second argument true does findLine return the rule's line.
  EXPECT_EQ(wrapper.findLine(y, false), nullptr);
  EXPECT_EQ(wrapper.findLine(y, true), &line);
}

TEST_F(TextLayout, PlacementStacksLinesAndFindsThemByHeight)
{
  // A spacing of 4 goes between paragraphs, not between the lines of one paragraph.
  wrapper.setParagraphSpacing(4);
  wrapper.addParagraph("a[BR]b");
  wrapper.addParagraph("c");
  const TextParagraph& p0 = wrapper.paragraphAt(0);
  const TextParagraph& p1 = wrapper.paragraphAt(1);
  // Ascent 15 x 0.9998 + descent 5: lines of 20, each centred in its box.
  EXPECT_EQ(p0.Lines[0].Height, 20);
  // The 19.997 of text is centred in a 20 box: (20 − 19.997) / 2 = 0.0015.
  EXPECT_NEAR(p0.Lines[0].StartY, 0.0015, 1e-9);
  EXPECT_NEAR(p0.Lines[1].StartY, 20.0015, 1e-9);
  // Paragraph 1 starts after paragraph 0's two lines of 20, at 40, and its line after the spacing,
  // at 44.0015.
  EXPECT_EQ(p1.StartY, 40);
  EXPECT_NEAR(p1.Lines[0].StartY, 44.0015, 1e-9);
  EXPECT_EQ(p0.Lines[1].Next, &p1.Lines[0]);
  EXPECT_EQ(p1.Lines[0].Prev, &p0.Lines[1]);
  // 64 = 40 for paragraph 0 + 4 of spacing + 20 for paragraph 1.
  EXPECT_EQ(wrapper.TextHeight, 64);
  EXPECT_EQ(wrapper.findLine(25, false), &p0.Lines[1]);
  EXPECT_EQ(wrapper.findLine(42, false), nullptr); // the spacing gap
  EXPECT_EQ(wrapper.findLine(-1, false), nullptr);
  EXPECT_EQ(wrapper.findLine(100, false), nullptr);

  // The modifier re-places without re-wrapping: the records stay.
  const TextLine* first = &wrapper.paragraphAt(0).Lines[0];
  // The modifier is added to the line height, 20 + 4 = 24, and the test checks that the line
  // records keep their address.
  wrapper.setLineHeightModifier(4);
  EXPECT_EQ(&wrapper.paragraphAt(0).Lines[0], first);
  EXPECT_EQ(first->Height, 24);
  // A new window scale re-wraps with new metrics.
  owner.scale = 2;
  EXPECT_EQ(wrapper.paragraphAt(1).Lines[0].Chars[0].Width, 20);
  // At scale 2 every metric doubles: glyphs 20 wide, ascent 2 × 14.997.
  EXPECT_NEAR(wrapper.FontAscent, 29.994, 1e-9);
}

TEST_F(TextLayout, CentredTextStartsMidwayAndItsLinesAreFound)
{
  wrapper.setTopAligned(false);
  // Not top-aligned, the text is centred in the available 100: one line of 20 starts at (100 − 20)
  // / 2 = 40.
  wrapper.setAvailableHeight(100);
  wrapper.addParagraph("a");
  EXPECT_NEAR(wrapper.paragraphAt(0).Lines[0].StartY, 40, 0.01);
  wrapper.addParagraph("b");
  wrapper.addParagraph("c");
  for (int32_t i = 0; i < 3; ++i) {
    const TextLine& line = wrapper.paragraphAt(i).Lines[0];
    EXPECT_EQ(wrapper.findLine(line.StartY, false), &line) << i;
    EXPECT_EQ(wrapper.findLine(line.StartY + line.Height - 0.5, false), &line) << i;
  }
  // Three lines take 60, so the first starts at (100 − 60) / 2 = 20, and y 10 above it finds
  // nothing.
  EXPECT_NEAR(wrapper.paragraphAt(0).Lines[0].StartY, 20, 0.01);
  EXPECT_EQ(wrapper.findLine(10, false), nullptr);
}

TEST_F(TextLayout, ParagraphListKeepsLineNumbersAndSizes)
{
  wrapper.addParagraph("one");
  wrapper.addParagraph("three");
  // Inserting at 1 and then at 3 gives the order one, two, three, four, and each line's
  // ParagraphIndex follows its paragraph's new place.
  wrapper.insertParagraph(1, "two");
  wrapper.insertParagraph(3, "four");
  ASSERT_EQ(wrapper.paragraphCount(), 4);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(wrapper.paragraphAt(i).Lines[0].ParagraphIndex, i);
  wrapper.removeParagraph(0);
  EXPECT_EQ(texttest::text(wrapper.paragraphAt(0).Text), "two");
  EXPECT_EQ(wrapper.paragraphAt(2).Lines[0].ParagraphIndex, 2);
  double w, h;
  // The size after removing "one": width 50 from "three", 5 × 10, and height 60 from three lines
  // of 20.
  wrapper.getTextSize(w, h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 60);
  // An index past the end returns the wrapper's shared EmptyParagraph rather than failing.
  EXPECT_EQ(&wrapper.paragraphAt(7), &wrapper.EmptyParagraph);

  // Without paragraphs one empty paragraph appears unless refused.
  wrapper.clearParagraphs();
  EXPECT_EQ(wrapper.paragraphAt(0).Lines.count(), 1);
  wrapper.clearParagraphs();
  wrapper.AllowNoParagraphs = 1;
  wrapper.getTextSize(w, h);
  EXPECT_EQ(wrapper.paragraphCount(), 0);
  // With AllowNoParagraphs set there are no paragraphs, yet the height is one line's unboxed
  // ascent plus descent, 14.997 + 5.
  EXPECT_NEAR(h, 19.997, 1e-9);
}

TEST_F(TextLayout, ActiveParagraphShowsItsPrefixAndPasswordsShowStars)
{
  wrapper.addParagraph("ab");
  wrapper.addParagraph("cd");
  // The prefix "> " is laid out only in front of the active paragraph, adding two records to it;
  // setting the active paragraph tells the owner once about the area change.
  wrapper.setActivePrefix("> ");
  wrapper.setActiveParagraph(1);
  EXPECT_EQ(owner.areaChanges, 1);
  EXPECT_EQ(wrapper.paragraphAt(1).Lines[0].Chars.count(), 4);
  EXPECT_EQ(wrapper.paragraphAt(0).Lines[0].Chars.count(), 2);
  wrapper.setActiveParagraph(-1);
  EXPECT_EQ(wrapper.paragraphAt(1).Lines[0].Chars.count(), 2);
  wrapper.IsPassword = 1;
  // IsPassword is a plain field, so invalidateAll lays the paragraphs out again, and each glyph is
  // then drawn with the font's '*' image.
  wrapper.invalidateAll();
  EXPECT_EQ(wrapper.paragraphAt(0).Lines[0].Chars[0].Image, regular->getImage('*'));
}

TEST_F(TextLayout, SetFontObjectRefusesNullAndFillsMissingStylesWithRegular)
{
  // A null font object gives an error whose first line holds the message checked next, and the
  // regular slot, Fonts[3], keeps its font.
  const std::string line = zantest::firstLine(wrapper.setFontObject(nullptr));
  EXPECT_NE(line.find("Font object is empty."), std::string::npos) << line;
  EXPECT_EQ(wrapper.Fonts[3], regular.get());
}

TEST_F(TextLayout, DumpListsMetricsAndPositions)
{
  // The listing shows both the effective modifier and the one set here, along with the window
  // scale.
  wrapper.setLineHeightModifier(3);
  wrapper.addParagraph("ab");
  zan::CStringArray out;
  wrapper.dumpLayout(out);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < out.count(); ++i)
    lines.push_back(texttest::text(out[i]));
  const std::vector<std::string> expected = {
      "FontAscent 15.00", // 14.997 rounded to two decimals
      "FontDescent 5.00",
      "FontHeight 12.00",
      "LineHeightModifier 4.00 (original 3.00, winscale 1.00)",
      "TextSize 20.00 x 24.00",
      "AvailableHeight 0.00",
      "AlignOffsetY 0.00",
      "Paragraph[0].StartY 0.00",
      "Paragraph[0].Line[0].StartY 0.00",
      "Paragraph[0].Line[0].Height 24.00",
      "Paragraph[0].Line[0].Char[0].ShiftY 17.00",
      "Paragraph[0].Line[0].Char[1].ShiftY 17.00",
  };
  EXPECT_EQ(lines, expected);
  // With every font slot null, dumpLayout writes no lines.
  zan::CFont* none[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  wrapper.setFonts(none);
  out.clear();
  wrapper.dumpLayout(out);
  EXPECT_EQ(out.count(), 0);
}

} // namespace
