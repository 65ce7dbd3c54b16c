// The text wrapper: wrapping 200 paragraphs of 80 characters at a width of
// 400 pixels (target under 2 ms), and the re-wrap of one paragraph after a
// typed character (target under 20 us per edit). The reference is a bare
// greedy line breaker over the same advances, with no records kept.

#include "Sources/UI/Text/TextWrapper.h"
#include "tests/ui/text/SyntheticFont.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Owner : zan::CTextWrapperOwner
{
  double textScale() override { return 1.0; }
  void updateHighlightAreas() override {}
  void invalidateTextRect(double, double, double, double) override {}
  void invalidateText() override {}
  void markTextAreaChanged() override {}
};

// 80 characters of words from 2 to 9 letters.
std::vector<std::string> paragraphs()
{
  std::vector<std::string> out;
  uint32_t seed = 12345;
  for (int p = 0; p < 200; ++p) {
    std::string text;
    while (text.size() < 80) {
      seed = seed * 1664525u + 1013904223u;
      const int length = 2 + int((seed >> 24) % 8);
      for (int i = 0; i < length && text.size() < 80; ++i)
        text.push_back(char('a' + (seed >> (i * 3)) % 26));
      if (text.size() < 80)
        text.push_back(' ');
    }
    out.push_back(text);
  }
  return out;
}

struct Text
{
  std::unique_ptr<zan::CFont> font{texttest::makeFont(256, 7)};
  Owner owner;
  zan::CTextWrapper wrapper{&owner};

  Text()
  {
    zan::CFont* fonts[5] = {font.get(), font.get(), font.get(), font.get(), font.get()};
    wrapper.setFonts(fonts);
    wrapper.setTextWrapped(true);
    wrapper.setTextAlignment(zan::CTextWrapper::kJustify);
    wrapper.setWrapWidth(400);
    for (const std::string& p : paragraphs())
      wrapper.addParagraph(p.c_str());
    wrapper.updateLayout();
  }
};

void BM_WrapAll(benchmark::State& state)
{
  Text text;
  for (auto _ : state) {
    text.wrapper.invalidateAll();
    text.wrapper.updateLayout();
    benchmark::DoNotOptimize(text.wrapper.TextHeight);
  }
}
BENCHMARK(BM_WrapAll)->Unit(benchmark::kMicrosecond);

void BM_WrapAllReference(benchmark::State& state)
{
  const std::vector<std::string> texts = paragraphs();
  for (auto _ : state) {
    int lines = 0;
    for (const std::string& t : texts) {
      int pen = 0, lastSpace = -1, penAtSpace = 0;
      for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ') {
          lastSpace = int(i);
          penAtSpace = pen;
        }
        if (pen + 7 > 400 && lastSpace >= 0) {
          ++lines;
          pen -= penAtSpace + 7;
          lastSpace = -1;
        }
        pen += 7;
      }
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_WrapAllReference)->Unit(benchmark::kMicrosecond);

// One typed character in paragraph 100, then the paragraph set back (so
// the history does not grow): two re-wraps of that paragraph only.
void BM_TypeInOneParagraph(benchmark::State& state)
{
  Text text;
  const zan::TextLine& line = text.wrapper.paragraphAt(100).Lines[0];
  text.wrapper.pressAt(false, 100, line.StartY + 1);
  const zan::CString original = text.wrapper.paragraphAt(100).Text;
  const uint32_t index = text.wrapper.Caret.Index;
  bool finished = false;
  for (auto _ : state) {
    text.wrapper.runEditCommand('x', false, false, finished);
    text.wrapper.updateLayout();
    text.wrapper.setParagraphText(100, original);
    text.wrapper.updateLayout();
    text.wrapper.Caret.Index = index;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_TypeInOneParagraph)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
