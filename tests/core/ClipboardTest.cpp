/*
 * Tests CClipboard both without a service and with an installed CClipboardService. In the first
 * test no service is set, and pasted text equals the copied text, narrow while every character
 * fits in a byte and wide otherwise. With FakeClipboard installed, setText hands over UTF-8 and
 * getText decodes the owner's bytes by the encoding it reports, replacing the target string even
 * when nothing is offered.
 */
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Platform/ClipboardService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A clipboard owner offering fixed content.
class FakeClipboard : public zan::CClipboardService
{
public:
  // When false, getText reports no text, as for a clipboard holding only other data.
  bool hasText = false;
  std::string bytes;
  zan::EClipboardEncoding encoding = zan::EClipboardEncoding::kUtf8;
  std::string written;

  bool getText(std::string& out, zan::EClipboardEncoding& outEncoding) override
  {
    if (!hasText)
      return false;
    out = bytes;
    outEncoding = encoding;
    return true;
  }
  void setText(const char* utf8, size_t count) override { written.assign(utf8, count); }
};

zan::CString fromUtf8(const std::string& text)
{
  zan::CString s;
  s.setUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  return s;
}

TEST(Clipboard, InProcessRoundTrip)
{
  struct Case
  {
    const char* utf8;
    bool wide;
  };
  // é and ÿ fit in one byte and stay narrow; ā and the emoji need a wide string.
  for (const Case c : {Case{"abc", false}, Case{"caf\xC3\xA9 \xC3\xBF", false}, Case{"\xC4\x81 and \xF0\x9F\x98\x80", true},
                       Case{"line\r\nbreak", false}}) {
    SCOPED_TRACE(c.utf8);
    const zan::CString copied = fromUtf8(c.utf8);
    zan::CClipboard::setText(copied);
    // Prefilled so the test shows getText replaces the contents.
    zan::CString pasted("stale");
    zan::CClipboard::getText(pasted);
    EXPECT_TRUE(pasted == copied);
    EXPECT_EQ(pasted.isWide(), c.wide);
  }
}

TEST(Clipboard, InstalledServiceIsUsedAndItsEncodingsRead)
{
  FakeClipboard fake;
  zan::CClipboard::setService(&fake);

  zan::CClipboard::setText(fromUtf8("\xC4\x81"));
  EXPECT_EQ(fake.written, "\xC4\x81") << "UTF-8 without the terminating zero";

  struct Case
  {
    bool hasText;
    std::string bytes;
    zan::EClipboardEncoding encoding;
    std::string expectedUtf8;
  };
  const Case cases[] = {
      {false, "", zan::EClipboardEncoding::kUtf8, ""},                             // only other data
      {true, "", zan::EClipboardEncoding::kUtf8, ""},                              // empty text
      {true, "x\xC3\xA9", zan::EClipboardEncoding::kUtf8, "x\xC3\xA9"},            // decoded
      {true, "caf\xE9", zan::EClipboardEncoding::kLatin1, "caf\xC3\xA9"},          // bytes as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedUtf8);
    fake.hasText = c.hasText;
    fake.bytes = c.bytes;
    fake.encoding = c.encoding;
    zan::CString pasted("stale");
    zan::CClipboard::getText(pasted);
    const zan::CByteBuffer utf8 = pasted.toUTF8();
    // toUTF8 ends with a terminating zero, which size() - 1 leaves out.
    EXPECT_EQ(std::string(utf8.chars(), utf8.size() - 1), c.expectedUtf8);
  }

  // Uninstalls the fake before it goes out of scope, so later clipboard calls don't reach a
  // destroyed object.
  zan::CClipboard::setService(nullptr);
}

} // namespace
