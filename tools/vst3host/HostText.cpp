#include "tools/vst3host/HostText.h"

#include "vst3/helpers/Fuid.h"

namespace zan {

namespace {

void appendUtf8(std::string& out, uint32_t c)
{
  if (c < 0x20 || c == 0x7F) {
    out += '?';
  } else if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

} // namespace

std::string fieldText(const char* field, size_t bytes)
{
  std::string out;
  for (size_t i = 0; i < bytes && field[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    out += c < 0x20 || c == 0x7F ? '?' : char(c);
  }
  return out;
}

std::string fieldText(const char16_t* field, size_t units)
{
  std::string out;
  for (size_t i = 0; i < units && field[i]; ++i) {
    uint32_t c = field[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(field[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string cidText(const Steinberg::TUID cid)
{
  char text[33];
  Steinberg::FUID(cid).toString(text);
  return text;
}

} // namespace zan
