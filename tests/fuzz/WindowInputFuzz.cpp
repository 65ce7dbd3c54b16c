// Outside bytes as window input: a key record's text (from the display's
// input method) and a stored window position (from the application data).
// Sent key codes stay in the allowed ranges; a parsed position prints back
// to the same two integers.

#include "Sources/Platform/X11Input.h"
#include "Sources/UI/Window/WindowPlacement.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4 || size > 1 << 12)
    return 0;
  zan::CX11Record record;
  record.type = zan::CX11RecordType::kKeyPress;
  record.keysym = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  record.state = data[2];
  record.text.assign(reinterpret_cast<const char*>(data + 4), size - 4);
  zan::CX11InputTranslator translator;
  zan::CWindowEvent event;
  if (translator.translate(record, event)) {
    const auto* code = event.find("keycode");
    zanfuzz::check(code != nullptr);
    const int64_t c = code->intValue;
    zanfuzz::check((c >= 1 && c <= 0xD7FF) || (c >= 0xE001 && c <= 0xE00E) || (c >= 0xF900 && c <= 0xFFFD));
  }
  int32_t x = 0;
  int32_t y = 0;
  if (zan::parseStoredPosition(record.text, x, y)) {
    int32_t x2 = 0;
    int32_t y2 = 0;
    zanfuzz::check(zan::parseStoredPosition(zan::formatStoredPosition(x, y), x2, y2));
    zanfuzz::check(x2 == x && y2 == y);
  }
  return 0;
}
