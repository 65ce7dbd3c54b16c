// The main window's texts as a user reads them: a decimal point shows in
// every font.

#include "tests/product/ProductEditorFixture.h"
#include "tests/product/TextInk.h"

#include <string>
#include <vector>

using namespace producteditortest;

namespace {

class ProductTexts : public ProductButtons
{
protected:
  zan::CView* mainView() { return find<zan::CView>(""); }
};

// "199.2" and "5.50k" in each of the product's fonts (every style of every
// font object) at UI scale 1: each point is ink of its own, with a column
// free of ink on either side of it in its rows.
TEST_F(ProductTexts, ADecimalPointShowsInEveryFontAtScaleOne)
{
  build(1.0);
  struct Case
  {
    const char* font;
    const char* style; // markup around the text
    const char* end;
  };
  const Case cases[] = {
      {"base", "", ""},         {"base", "[B]", "[/B]"}, {"base", "[SUP]", "[/SUP]"}, {"compact", "", ""},
      {"compact", "[SUP]", "[/SUP]"}, {"micro", "", ""}, {"micro-sm", "", ""},         {"micro-sm2", "", ""},
      {"small", "", ""},        {"title", "", ""},
  };
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  CTextInkReader reader;
  int32_t n = 0;
  for (const Case& c : cases)
    for (const char* number : {"199.2", "5.50k"}) {
      const std::string title = std::string(c.style) + number + c.end;
      SCOPED_TRACE(std::string(c.font) + " " + title);
      zan::CAttrList attributes;
      for (const auto& a : std::vector<std::pair<const char*, std::string>>{
               {"title", title},
               {"font-name", std::string("shared::font.") + c.font},
               {"text-color", "Text"},
               {"is-read-only", "1"},
               {"placement", "overlay"},
               {"outer-border", "l20 t30"},
               {"width", "200"},
               {"height", "40"}})
        attributes.findOrInsert(a.first)->value.setText(zan::CString(a.second.c_str()));
      zan::CTextView* view = nullptr;
      ASSERT_EQ(firstLine(main->createChild(view, zan::CString("ui:textview"),
                                            zan::CString(("number" + std::to_string(n++)).c_str()), false, nullptr,
                                            &attributes)),
                "");
      ASSERT_EQ(firstLine(main->updateLayout()), "");
      std::string shown;
      const std::vector<CGlyphInk> glyphs = reader.glyphs(view, shown);
      ASSERT_EQ(glyphs.size(), 5u) << shown;
      zan::CLinearBitmap coverage;
      zan::CIntRect area{0, 0, 0, 0};
      reader.drawCoverage(glyphs, coverage, area);
      const CGlyphInk& point = glyphs[glyphs[3].code == '.' ? 3 : 1];
      ASSERT_EQ(point.code, '.');
      ASSERT_FALSE(point.ink.isEmpty()) << "the point has no ink";
      // Ink in column x of the point's rows.
      auto inkIn = [&](int32_t x) {
        for (int32_t y = point.ink.y; y < point.ink.bottom(); ++y)
          if (x >= area.x && x < area.right() && coverage.getPixel(x - area.x, y - area.y).r >= CTextInkReader::kInk)
            return true;
        return false;
      };
      EXPECT_FALSE(inkIn(point.ink.x - 1)) << "the point runs into the digit before it";
      EXPECT_FALSE(inkIn(int32_t(point.ink.right()))) << "the point runs into the digit after it";
      ASSERT_EQ(firstLine(view->setAttribute("is-hidden", "1", true)), "");
    }
}

} // namespace
