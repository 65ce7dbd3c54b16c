// Definition texts and numbers through the ruler's scale: stepping texts,
// label formats and arbitrary ranges, spans and visible ranges. Every build
// ends; a stepping text either parses into sets of three parts or leaves no
// set at all.
//
// Input: one flag byte (log, waveform, labels linear, vertical, hide
// overlapping), six doubles (min, max, start, end, visible start and end;
// the four pixel positions held to the widest window, as a layout gives them),
// the line count byte, then the stepping text and the label format
// separated by a newline.

#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Ruler/RulerScale.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr size_t kHead = 1 + 6 * sizeof(double) + 1;
  if (size < kHead || size > 4096)
    return 0;
  const uint8_t flags = data[0];
  double numbers[6];
  std::memcpy(numbers, data + 1, sizeof numbers);
  const int32_t lineCount = int32_t(data[1 + sizeof numbers]) - 8;
  const char* text = reinterpret_cast<const char*>(data + kHead);
  const size_t textSize = size - kHead;
  size_t cut = 0;
  while (cut < textSize && text[cut] != '\n')
    ++cut;
  zan::CString stepping;
  stepping.setUTF8(reinterpret_cast<const uint8_t*>(text), int32_t(cut));
  zan::CString format;
  if (cut < textSize)
    format.setUTF8(reinterpret_cast<const uint8_t*>(text + cut + 1), int32_t(textSize - cut - 1));

  zan::CRulerScale scale;
  if (!zan::CRuler::parseStepping(stepping, scale.stepping) && scale.stepping.count() != 0)
    std::abort(); // a failed parse leaves no set
  scale.isLog = flags & 1;
  scale.isWaveform = (flags >> 1) & 1;
  scale.isLabelsLinear = (flags >> 2) & 1;
  scale.isHideOverlappingLabels = (flags >> 4) & 1;
  scale.minValue = numbers[0];
  scale.maxValue = numbers[1];
  // Pixel positions come from a layout: within the widest window either way.
  auto pixels = [](double v) { return std::isnan(v) ? v : std::fmax(-65536.0, std::fmin(65536.0, v)); };
  scale.startPos = pixels(numbers[2]);
  scale.endPos = pixels(numbers[3]);
  scale.visibleStart = pixels(numbers[4]);
  scale.visibleEnd = pixels(numbers[5]);
  scale.lineCount = lineCount;
  scale.labelFormat = format;
  scale.labelSize = 40.0;
  scale.labelSpacing = 64.0;
  scale.build(((flags >> 3) & 1) != 0);
  scale.build(((flags >> 3) & 1) == 0);
  for (double v : numbers) {
    (void)scale.valueToPos(false, true, v);
    (void)zan::formatRulerValue((flags & 1) != 0, format, nullptr, v, numbers[0], numbers[1]);
  }
  return 0;
}
